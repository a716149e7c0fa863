// Preset Section, To Child Presets and To Parent Manager.
#include "components/data/InstPresetRouting.h"

#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

// ---- CInstPresetSection ----

void CInstPresetSection::L2R_GetPresetInsts(CObArray* pList, int)
{
    // Relays preset operations from one schematic link to others, so a manager reaches parameters
    // it is not wired to directly. The section hands three operations straight to its output 0.
    // The children relay instead asks its module for the matching components on each call and
    // repeats the operation on output 0 of those that have one. Change reports travel the other
    // way: the in-parent component looks upward for a target and passes the value and its source
    // to that target's input 0.
    GetOutputAt(0)->L2R_GetPresetInsts(pList);
}

int CInstPresetSection::L2R_SetNProgs(int count, int)
{
    return GetOutputAt(0)->L2R_SetNProgs(count);
}

void CInstPresetSection::L2R_SetCurrentProg(int program, bool force, int)
{
    GetOutputAt(0)->L2R_SetCurrentProg(program, force);
}

// ---- CInstPresetChildren ----

CInstPresetChildren::CInstPresetChildren(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    // Registers at construction as well as in Enable, so the module knows this component before
    // Enable has run.
    if (GetParent())
        GetParent()->SetPresetChildren(this);
}

CInstPresetChildren::~CInstPresetChildren()
{
    // Covers destruction without a preceding Disable; otherwise the module could keep a pointer to
    // a destroyed object.
    if (GetParent())
        GetParent()->ClearPresetChildren(this);
}

CString CInstPresetChildren::GetDescription()
{
    return "The Preset Manager component will automatically link to presets contained within child modules that are "
           "attached to a From Parent Manager component. The To Child Presets component is provided to allow you to "
           "control when those links are establised.\nThis is an advanced component and is not usually needed";
}

void CInstPresetChildren::Enable()
{
    CInst::Enable();
    if (GetParent())
        GetParent()->SetPresetChildren(this);
}

void CInstPresetChildren::Disable()
{
    CInst::Disable();
    if (GetParent())
        GetParent()->ClearPresetChildren(this);
}

template <class F>
void CInstPresetChildren::EachChild(F f)
{
    if (GetParent() == nullptr)
        return;
    // The list is built afresh on each call and never kept, so no pointer to a child component has
    // to stay valid between operations.
    CObArray children;
    GetParent()->CollectPresetInParent(children);
    for (CObject* p : children)
    {
        auto* pInst = static_cast<CInst*>(p);
        // A component without outputs is skipped, since there is no output 0 to forward through.
        if (pInst->GetOutputCount() > 0)
            f(pInst->GetOutputAt(0));
    }
}

void CInstPresetChildren::L2R_GetPresetInsts(CObArray* pList, int)
{
    EachChild([&](CInstOutput* o) { o->L2R_GetPresetInsts(pList); });
}

int CInstPresetChildren::L2R_SetNProgs(int count, int)
{
    EachChild([&](CInstOutput* o) { o->L2R_SetNProgs(count); });
    // The children's own results are dropped: several may answer, so the caller gets 0, unlike the
    // section, which returns its output's result.
    return 0;
}

void CInstPresetChildren::L2R_SetCurrentProg(int program, bool force, int)
{
    EachChild([&](CInstOutput* o) { o->L2R_SetCurrentProg(program, force); });
}

void CInstPresetChildren::L2R_PresetUpdate(int value, int)
{
    EachChild([&](CInstOutput* o) { o->L2R_PresetUpdate(value); });
}

int CInstPresetChildren::L2R_SaveCurrentProg(int)
{
    EachChild([&](CInstOutput* o) { o->L2R_SaveCurrentProg(); });
    return 0;
}

void CInstPresetChildren::L2R_SetLock(bool lock, int)
{
    EachChild([&](CInstOutput* o) { o->L2R_SetLock(lock); });
}

// ---- CInstPresetInParent ----

CString CInstPresetInParent::GetDescription()
{
    return "Attach this to the Preset input of a Preset Parameter component if you want to automatically link to the "
           "Preset Manager without having to create any links. This can be useful when you have many modules that "
           "make up your synth and you want to avoid cluttering your schematic by linking the Preset Manager to "
           "every module";
}

int CInstPresetInParent::R2L_PresetChange(float value, CInst* pSource, int)
{
    // The search starts one level above the module that holds this component. Without a target the
    // report ends here with 0.
    CInstCustom* pModule = GetParent() ? GetParent()->GetParent() : nullptr;
    CInst* pTarget = CInstCustom::FindPresetTargetUp(pModule);
    return pTarget ? pTarget->GetInputConnector(0)->R2L_PresetChange(value, pSource) : 0;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstPresetSection", &CreateInst<CInstPresetSection> },       // 192
    { "CInstPresetChildren", &CreateInst<CInstPresetChildren> },     // 202
    { "CInstPresetInParent", &CreateInst<CInstPresetInParent> },     // 203
};
}

void RegisterPresetRoutingKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
