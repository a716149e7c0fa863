// ToolboxItem: the type id and name of the item chosen in the toolbox.
#include "window/ToolboxPanel.h"

#include "catalogue/Symbol.h"
#include "core/Inst.h"

int ToolboxItem::GetTypeId() const
{
    if (pSymbol)
        return pSymbol->m_kindId;
    if (pInst && pInst->GetSymbol())
        return pInst->GetSymbol()->m_kindId;
    return -1;
}

CString ToolboxItem::GetName() const
{
    if (pSymbol)
        return pSymbol->m_title;
    if (pModule)
        return pModule->GetName();
    if (pInst)
        return pInst->GetDisplayName();
    return CString();
}
