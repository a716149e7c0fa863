// CSynth's services to the schematic window that walk the shown module:
// its control windows and the switch of the module shown.
#include "audio/Synth.h"

#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"

namespace
{

// True when pInst is pOuter or lies somewhere inside it.
bool IsWithin(const CInst* pInst, CInst* pOuter)
{
    for (const CInst* p = pInst; p; p = p->GetParent())
        if (p == pOuter)
            return true;
    return false;
}

}

void CSynth::CreateControlWindows(CWnd* pParent, float zoom, int scrollX, int scrollY)
{
    CInstCustom* pShown = GetCurrentModule();
    if (!pShown || !pParent)
        return;
    pShown->GetContents()->CreateControlWindows(pParent, zoom, scrollX, scrollY);
}

void CSynth::ShowModule(CInstCustom* pModule, CWnd* pWindow, float zoom, int scrollX, int scrollY)
{
    if (!pModule)
        return;
    CInstCustom* pOld = m_pCurrentModule;
    if (pOld)
    {
        pOld->UpdateConnectors();
        pOld->GetContents()->DestroyControlWindows();
        pOld->GetContents()->NotifyLeaveView();
    }
    if (pOld && pModule->GetParent() == pOld)
        m_moduleOffset += pModule->GetBoxOffsetX();
    if (pModule == GetRootModule())
    {
        m_pShownStart = nullptr;
        m_moduleOffset = -1;
    }
    else if (m_pShownStart && pModule == m_pShownStart->GetParent())
        m_moduleOffset = 0;
    m_pCurrentModule = pModule;
    pModule->GetContents()->NotifyEnterView();
    CreateControlWindows(pWindow, zoom, scrollX, scrollY);
}

void CSynth::ShowModuleAt(CInst* pObject, CWnd* pWindow, float zoom, int scrollX, int scrollY)
{
    if (!pObject)
        return;
    CInstCustom* pModule = pObject->GetReferencedModule();
    if (!pModule)
        pModule = pObject->GetParent();
    if (!pModule)
        return;
    ShowModule(pModule, pWindow, zoom, scrollX, scrollY);
    m_pShownStart = pObject;
    m_moduleOffset = 0;
}

void CSynth::ForgetShownWithin(CInst* pInst)
{
    if (!pInst)
        return;
    if (IsWithin(m_pShownStart, pInst))
        m_pShownStart = nullptr;
    if (!IsWithin(m_pCurrentModule, pInst))
        return;
    // The shown module goes: the root is shown, without the view walks of a
    // switch (the components that would be told are on their way out).
    CInstCustom* pRoot = IsClosing() ? nullptr : GetRootModule();
    m_pCurrentModule = pRoot == pInst ? nullptr : pRoot;
    m_pShownStart = nullptr;
    m_moduleOffset = -1;
}
