// CModuleContents: the loops the engine runs over the shown module's
// components when it changes the view, and the search for a MIDI In to
// switch on.
#include "core/ModuleContents.h"

#include "catalogue/Symbol.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstOptionSelector.h"

namespace
{

constexpr int kMidiInKind = 144;

// The count is read afresh on each pass and empty slots are skipped, so f never gets null. The
// index always moves on: if f took its component out of the list, the one after it would be
// missed.
template <class F>
void ForEachInst(const CModuleContents& contents, F f)
{
    for (int i = 0; i < contents.GetInstCount(); i++)
        if (CInst* p = contents.GetInstAt(i))
            f(p);
}

}

void CModuleContents::NotifyLeaveView()
{
    ForEachInst(*this, [](CInst* p) { p->OnLeaveView(); });
}

void CModuleContents::NotifyEnterView()
{
    ForEachInst(*this, [](CInst* p) { p->OnEnterView(); });
}

void CModuleContents::CreateControlWindows(CWnd* pParent, float scale, int scrollX, int scrollY)
{
    ForEachInst(*this, [&](CInst* p) { p->CreateControlWindow(pParent, scale, scrollX, scrollY); });
}

void CModuleContents::DestroyControlWindows()
{
    ForEachInst(*this, [](CInst* p) { p->DestroyControlWindow(); });
}

// Searches depth first in stored order, going into a sub-module before its later siblings. One
// already on is passed over: with [MIDI In on, module { MIDI In off }] the first call switches on
// the nested one and returns true, a second finds none and returns false.
bool CModuleContents::EnableFirstMidiIn()
{
    for (int i = 0; i < GetInstCount(); i++)
    {
        CInst* p = GetInstAt(i);
        if (!p)
            continue;
        if (p->IsModule())
        {
            if (static_cast<CInstCustom*>(p)->GetContents()->EnableFirstMidiIn())
                return true;
            continue;
        }
        auto* pSelector = p->GetSymbol() && p->GetSymbol()->m_kindId == kMidiInKind
                              ? dynamic_cast<CInstOptionSelector*>(p)
                              : nullptr;
        // ToggleOption flips the option, so without the IsSelected test a selected one would go
        // off.
        if (pSelector && !pSelector->IsSelected(0))
        {
            pSelector->ToggleOption(0);
            return true;
        }
    }
    return false;
}
