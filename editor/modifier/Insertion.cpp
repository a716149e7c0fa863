// CSchematicModifier: new components entering a module (a toolbox item, a
// type id, a keyboard insertion at the next place) and the rules that keep
// one-of-a-kind components single.
#include "editor/modifier/SchematicModifier.h"

#include "audio/Synth.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "window/ToolboxPanel.h"

#include <algorithm>

namespace
{
constexpr int kNoRule = -1;
constexpr int kRefused = 0;
constexpr int kAllowed = 1;
constexpr float kRowStart = 6.0f;       // grid units in from the visible edge
constexpr float kRowHeight = 10.0f;     // grid units between rows
constexpr float kItemGap = 4.0f;        // grid units after the new component

// Module inputs and outputs of every connector kind and the module wireless
// output: they serve a module's outer connectors, which the top module has
// none of.
constexpr short kModuleConnectorKinds[] = { 2,   3,   4,   5,   23,  24,  60,  61,  73,  74,
                                            75,  76,  80,  81,  82,  83,  91,  92,  112, 113,
                                            114, 115, 122, 123, 135, 136, 138, 139, 419 };

int Allowed(bool yes)
{
    return yes ? kAllowed : kRefused;
}

// A direct component of the module of that kind.
bool HoldsKind(CInstCustom* pModule, short typeId)
{
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        if (CInstRef(pContents->GetInstAt(i)).GetTypeId() == typeId)
            return true;
    }
    return false;
}

// The engine's registration slot of a kind that exists once per document;
// false when the kind has none.
bool EngineSlotTaken(CSynth& synth, short typeId, bool* pTaken)
{
    switch (typeId)
    {
    case 6:
        *pTaken = synth.GetMidiExtIn() || synth.GetPcKeyboardIn();
        return true;
    case 9:
        *pTaken = synth.GetLeftOut() != nullptr;
        return true;
    case 10:
        *pTaken = synth.GetRightOut() != nullptr;
        return true;
    case 158:
        *pTaken = synth.GetAsioIn() != nullptr;
        return true;
    case 160:
        *pTaken = synth.GetAsioOut() != nullptr;
        return true;
    case 169:
        *pTaken = synth.GetDirectSoundOut() != nullptr;
        return true;
    case 552:
        *pTaken = synth.GetDirectSoundIn() != nullptr;
        return true;
    case 486:
    case 1019:
        *pTaken = synth.GetHostVoices() != nullptr;
        return true;
    case 487:
        *pTaken = synth.GetHostOut() != nullptr;
        return true;
    case 500:
        *pTaken = synth.GetHostIn() != nullptr;
        return true;
    case 594:
        *pTaken = synth.GetX10() != nullptr;
        return true;
    default:
        return false;
    }
}

// Kinds a module holds once: inside a module only, and only while the
// module has none (its registration, or a component of the kind in it).
bool ModuleSlotFree(CInstCustom* pModule, short typeId, bool* pFree)
{
    switch (typeId)
    {
    case 16:
        *pFree = pModule->CountGuiStarts() == 0 || pModule->IsGuiEnabled();
        return true;
    case 400:
        *pFree = !pModule->HasPropsStart() || pModule->IsPropertiesEnabled();
        return true;
    case 170:
        *pFree = pModule->FindMHelp() == nullptr;
        return true;
    case 187:
        *pFree = !pModule->GetViewChildren() && !HoldsKind(pModule, typeId);
        return true;
    case 188:
        *pFree = !HoldsKind(pModule, typeId);
        return true;
    case 190:
        *pFree = !pModule->GetOwnPresetManager() && !HoldsKind(pModule, typeId);
        return true;
    case 202:
        *pFree = !pModule->GetPresetChildren() && !HoldsKind(pModule, typeId);
        return true;
    case 427:
    case 453:
        // One in the module's whole tree.
        *pFree = pModule->FindInstByType(typeId) == nullptr;
        return true;
    default:
        return false;
    }
}
}

int CSchematicModifier::GetInsertRule(short typeId) const
{
    if (!m_pSynth)
        return kRefused;
    CInstCustom* pCurrent = ShownModule();
    const bool inside = pCurrent && pCurrent != m_pSynth->GetRootModule();
    if (std::find(std::begin(kModuleConnectorKinds), std::end(kModuleConnectorKinds), typeId) !=
        std::end(kModuleConnectorKinds))
        return inside ? kNoRule : kRefused;
    bool taken = false;
    if (EngineSlotTaken(*m_pSynth, typeId, &taken))
        return Allowed(!taken);
    bool free = false;
    if (inside && ModuleSlotFree(pCurrent, typeId, &free))
        return Allowed(free);
    if (!inside && ModuleSlotFree(m_pSynth->GetRootModule(), typeId, &free))
        return kRefused;
    return kNoRule;
}

bool CSchematicModifier::CanInsertType(short typeId) const
{
    return GetInsertRule(typeId) != kRefused;
}

// ---- Insertion

CInstRef CSchematicModifier::InsertTypeAt(const CInstRef& module, float x, float y, int typeId)
{
    // Without a document nothing is inserted, whatever module is named.
    if (!m_pSynth || !module.IsModule())
        return CInstRef();
    auto* pModule = static_cast<CInstCustom*>(module.Get());
    CInst* pNew = pModule->AddNewInstAt(static_cast<int>(x), static_cast<int>(y), typeId, module.GetZoom());
    // A module input or output just added gives the module a connector.
    if (pNew)
        pModule->UpdateConnectors();
    return CInstRef(pNew);
}

CInstRef CSchematicModifier::InsertItemIntoModule(const CInstRef& module, float x, float y, const ToolboxItem* pItem)
{
    if (!m_pSynth || !pItem || !module.IsModule())
        return CInstRef();
    if (!pItem->pModule)
        return InsertTypeAt(module, x, y, pItem->GetTypeId());
    auto* pModule = static_cast<CInstCustom*>(module.Get());
    CInst* pNew = pItem->pModule->CreateInstance(pModule, static_cast<int>(x), static_cast<int>(y), module.GetZoom());
    if (pNew)
        pModule->UpdateConnectors();
    return CInstRef(pNew);
}

CInstRef CSchematicModifier::InsertItemAt(float x, float y, const ToolboxItem* pItem)
{
    if (!m_pSynth)
        return CInstRef();
    return InsertItemIntoModule(GetCurrentModule(), x, y, pItem);
}

CInstRef CSchematicModifier::AddItemAtNextPlace(const ToolboxItem* pItem, const CRect& visible)
{
    if (!m_pSynth)
        return CInstRef();
    const gfx::RectF v = ClientRectToView(visible.left, visible.top, visible.right, visible.bottom);
    const float z = GetZoom();
    gfx::PointF p(m_nextPlace.X * z, m_nextPlace.Y * z);
    // Off the visible part sideways: a new row at the left edge; off it
    // vertically: back to the top.
    if (p.X > v.GetRight() || p.X < v.X)
    {
        p.X = v.X + kRowStart * z;
        p.Y += kRowHeight * z;
    }
    if (p.Y > v.GetBottom() || p.Y < v.Y)
        p.Y = v.Y + kRowStart * z;
    const CInstRef added = InsertItemAt(static_cast<float>(static_cast<int>(p.X + 0.5f)),
                                        static_cast<float>(static_cast<int>(p.Y + 0.5f)), pItem);
    // An empty reference has no width: the place still moves on.
    m_nextPlace = gfx::PointF((p.X + added.GetRect(z).Width + kItemGap * z) / z, p.Y / z);
    return added;
}
