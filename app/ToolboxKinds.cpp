// CToolboxKinds: the insertable kinds of the catalogue and their template
// components.
#include "app/ToolboxKinds.h"

#include "catalogue/SymbolLibrary.h"
#include "core/Inst.h"
#include "core/InstFactory.h"

#include <algorithm>

bool IsToolboxKind(const CSymbol* pSymbol)
{
    if (!pSymbol || pSymbol->m_title.IsEmpty() || pSymbol->HasTag("notool"))
        return false;
    const CInstKindRow* pRow = CInstFactory::FindRow(pSymbol->m_kindId);
    return pRow && CInstFactory::Instance().FindClass(pRow->className);
}

CToolboxKinds::CToolboxKinds()
{
    for (int id = 1; id < kSymbolKindCapacity; id++)
    {
        CSymbol* pSymbol = GetSymbolByKind(id);
        if (!IsToolboxKind(pSymbol))
            continue;
        m_templates.push_back(std::make_unique<CInst>(nullptr, nullptr, pSymbol, 0, 0));
        ToolboxItem entry;
        entry.pSymbol = pSymbol;
        entry.pInst = m_templates.back().get();
        m_entries.push_back(entry);
    }
    // By name, as a user looks for them; equal names by type id.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const ToolboxItem& a, const ToolboxItem& b) {
        const int order = a.GetName().CompareNoCase(b.GetName().GetString());
        return order != 0 ? order < 0 : a.GetTypeId() < b.GetTypeId();
    });
}

CToolboxKinds::~CToolboxKinds() = default;
