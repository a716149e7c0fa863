// CSchematicWnd's editing keys: the key table that runs while the shown
// module is edited as a schematic, quick insert of a component by letter,
// and the keyboard's edits of the selection (move, delete, make module).
// Each edit is an action through the window's edit entry.
#include "editor/actions/ActmakeModule.h"
#include "editor/actions/ComponentActions.h"
#include "editor/modifier/SchematicModifier.h"
#include "window/SchematicWnd.h"
#include "window/ToolboxPanel.h"

#include "audio/Synth.h"
#include "platform/ui/MessageService.h"
#include "platform/window/KeyState.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
// The board's side in grid units.
constexpr float kBoard = static_cast<float>(kGridExtent);
// Kinds that line up under the selected item with no gap: Module Input and
// Wireless In; a module keeps a gap of two grid units.
constexpr int kModuleType = 1;
constexpr int kModuleInputType = 138;
constexpr int kWirelessInType = 402;
// Arrow keys scroll the view by this many grid units when the selection
// already sticks out of the client area.
constexpr float kArrowScroll = 1.5f;
constexpr unsigned kKeyEqual = 187;
constexpr unsigned kKeyMinus = 189;
constexpr unsigned kFirstFunctionKey = 112;
constexpr unsigned kLastFunctionKey = 135;

struct QuickInsertKey
{
    unsigned vk;
    int typeId;
};
// The letters that place a component, and the kind each places.
constexpr QuickInsertKey kQuickInsertKeys[] = {
    { 'A', 236 }, { 'B', 406 }, { 'C', 154 }, { 'D', 29 },  { 'E', 1110 }, { 'F', 11 }, { 'G', 16 },
    { 'I', 138 }, { 'M', 1 },   { 'O', 139 }, { 'P', 400 }, { 'R', 402 },  { 'S', 88 }, { 'T', 401 },
    { 'Z', 17 },
};

bool IsDown(unsigned vk)
{
    return GetKeyState(vk) < 0;
}

// The kind a letter places; -1 for any other key.
int QuickInsertType(unsigned vk)
{
    for (const QuickInsertKey& key : kQuickInsertKeys)
        if (key.vk == vk)
            return key.typeId;
    return -1;
}

// Gap between the selected item's left edge and the new component's, in
// grid units.
float QuickInsertGap(int typeId)
{
    if (typeId == kModuleInputType || typeId == kWirelessInType)
        return 0.0f;
    return typeId == kModuleType ? 2.0f : 1.0f;
}

int RoundPixel(float v)
{
    return static_cast<int>(v + 0.5f);
}
}

bool CSchematicWnd::IsEditingSchematic() const
{
    return CanEdit() && !m_pModel->IsApplicationMode();
}

bool CSchematicWnd::InsertComponent(int typeId)
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!pModifier || !IsEditingSchematic())
        return false;
    // With a MIDI In the computer keyboard plays notes instead.
    if (!pModifier->CanInsertType(static_cast<short>(typeId)) || pModifier->HasMidiInComponent())
        return false;
    const float z = pModifier->GetZoom();
    const std::vector<CInstRef> selection = pModifier->GetSelection();
    gfx::PointF at;
    if (selection.size() == 1)
    {
        // Below the selected item, lined up with it.
        const gfx::RectF r = selection.front().GetRect(z);
        at = gfx::PointF(r.X + QuickInsertGap(typeId) * z, r.Y + r.Height + z);
    }
    else
    {
        const gfx::PointF v = pModifier->ClientPointToView(m_mousePos.x, m_mousePos.y);
        const float last = kBoard * z - z;
        at = gfx::PointF(std::min(v.X, last), std::min(v.Y, last));
    }
    const CInstRef added = pModifier->InsertTypeAt(pModifier->GetCurrentModule(), static_cast<float>(RoundPixel(at.X)),
                                                   static_cast<float>(RoundPixel(at.Y)), typeId);
    if (added.IsEmpty())
        return true;
    // Kept on the board: a component reaching past its end moves back.
    const gfx::RectF g = added.GetRect(1.0f);
    const float overX = std::max(0.0f, g.X + g.Width - kBoard);
    const float overY = std::max(0.0f, g.Y + g.Height - kBoard);
    if (overX > 0.0f || overY > 0.0f)
        added.MoveBy(static_cast<int16_t>(-std::ceil(overX)), static_cast<int16_t>(-std::ceil(overY)), 1.0f);
    PerformAction(std::make_unique<ActDropItems>(pModifier, 0, 0, std::vector<CInstRef> { added }));
    if (m_toolbox)
        m_toolbox->UseItemOfType(typeId);
    ReplaceSelection({ added });
    RedrawAllNow();
    m_pModel->UpdateNavigator(true);
    RedrawToolbox();
    return true;
}

void CSchematicWnd::DeleteSelection()
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!pModifier || !IsEditingSchematic() || m_pModel->GetSelection().empty())
        return;
    EndSyncPainter();
    PerformAction(std::make_unique<ActDeleteSelected>(pModifier));
    RedrawAllNow();
    m_pModel->UpdateNavigator(true);
    RedrawToolbox();
}

void CSchematicWnd::MakeModuleOfSelection()
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!pModifier || !IsEditingSchematic() || m_pModel->GetSelection().empty())
        return;
    EndSyncPainter();
    PerformAction(std::make_unique<ActmakeModule>(pModifier));
    RedrawAllNow();
}

void CSchematicWnd::MoveSelectionByKey(unsigned vk)
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!pModifier || !IsEditingSchematic() || m_pModel->GetSelection().empty())
        return;
    const float z = pModifier->GetZoom();
    float dx = vk == VK_LEFT ? -z : (vk == VK_RIGHT ? z : 0.0f);
    float dy = vk == VK_UP ? -z : (vk == VK_DOWN ? z : 0.0f);
    const gfx::RectF view = pModifier->GetSelectionRect(false, false, false);
    const gfx::PointF origin = pModifier->GetScrollOrigin();
    const CRect client = GetClientRect();
    const float end = kBoard * z;
    // One axis: the view follows a selection sticking out of the client
    // area; a step that would leave the board is dropped.
    auto follow = [&](float viewLow, float size, float o, float clientSize, float& step) {
        float newOrigin = o;
        if (viewLow - o < 0.0f)
            newOrigin = std::max(o - kArrowScroll * z, 0.0f);
        else if (viewLow + size - o > clientSize)
            newOrigin = std::max(o + kArrowScroll * z, 0.0f);
        if (viewLow + step < 0.0f || viewLow + size + step > end)
            step = 0.0f;
        return newOrigin;
    };
    const float ox = follow(view.X, view.Width, origin.X, static_cast<float>(client.Width()), dx);
    const float oy = follow(view.Y, view.Height, origin.Y, static_cast<float>(client.Height()), dy);
    const bool scrolled = ox != origin.X || oy != origin.Y;
    m_suppressItemRedraws = true;
    if (scrolled)
    {
        m_dragStart.x += RoundPixel(ox - origin.X);
        m_dragStart.y += RoundPixel(oy - origin.Y);
        pModifier->SetScrollOrigin(ox, oy);
    }
    const bool stepped = dx != 0.0f || dy != 0.0f;
    if (stepped)
        PerformAction(std::make_unique<ActOffsetSelected>(pModifier, dx, dy));
    m_suppressItemRedraws = false;
    if (scrolled || stepped)
    {
        m_pModel->UpdateNavigator(false);
        RedrawAllNow();
    }
}

bool CSchematicWnd::RunKeyTable(unsigned vk)
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!pModifier)
        return true;
    const bool shift = IsDown(VK_SHIFT);
    const bool ctrl = IsDown(VK_CONTROL);
    const bool alt = IsDown(VK_MENU);
    const std::vector<CInstRef> selection = m_pModel->GetSelection();
    // Going up one module level, the toolbox following.
    auto goUp = [&] {
        if (pModifier->GoToParentModule())
        {
            RedrawAllNow();
            RedrawToolbox();
        }
    };
    auto openSelectedOrNextLevel = [&] {
        if (selection.size() == 1 && selection.front().IsModule())
            pModifier->OpenItem(selection.front());
        else
            pModifier->GoDownPathLevel();
        RedrawAllNow();
        RedrawToolbox();
    };
    auto toggleMidiIn = [&] {
        pModifier->ToggleMidiIn();
        RedrawAllNow();
        m_pModel->UpdateNavigator(false);
    };
    const bool pgUpOut = CAppSettings::Instance().m_pgUpOutOfModule != 0;
    switch (vk)
    {
    case VK_TAB:
        if (selection.size() == 1 && selection.front().IsWireless())
        {
            if (shift)
                pModifier->ShowPreviousWirelessPartner(selection.front());
            else
                pModifier->ShowNextWirelessPartner(selection.front());
            RedrawAllNow();
        }
        else
        {
            CInst* pFrom = selection.empty() ? nullptr : selection.front().Get();
            if (shift)
                pModifier->SelectPreviousItem(pFrom);
            else
                pModifier->SelectNextItem(pFrom);
        }
        return true;
    case VK_RETURN:
        toggleMidiIn();
        return true;
    case VK_ESCAPE:
        if (shift)
            toggleMidiIn();
        else if (m_syncPainter)
            EndSyncPainter();
        else if (!selection.empty() && !m_dropping)
        {
            ClearSelectionAndWireless();
            RedrawAllNow();
        }
        return true;
    case VK_PRIOR:
        if (pgUpOut)
            openSelectedOrNextLevel();
        else
            goUp();
        return true;
    case VK_NEXT:
        if (ctrl && shift && alt)
        {
            m_snapshotMode = !m_snapshotMode;
            RedrawAllNow();
        }
        else if (pgUpOut)
            goUp();
        else
            openSelectedOrNextLevel();
        return true;
    case VK_HOME:
        ResetView();
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        // With nothing selected the arrows are not the engine's either.
        if (selection.empty())
            return false;
        if (IsSelectedPanelModule(m_panelOverlay.GetModule()) && m_panelOverlay.GetSelectionCount() > 0)
            NudgePanelSelection(vk);
        else
            MoveSelectionByKey(vk);
        return true;
    case VK_DELETE:
        DeleteSelection();
        return true;
    case kKeyEqual:
        ZoomIn();
        return true;
    case kKeyMinus:
        ZoomOut();
        return true;
    default:
        break;
    }
    if (vk >= '1' && vk <= '9')
    {
        // With a MIDI In the digits play notes.
        if (!pModifier->HasMidiInComponent())
        {
            pModifier->GoToPathLevelClamped(static_cast<int>(vk - '1'));
            RedrawAllNow();
        }
        return true;
    }
    if (vk >= kFirstFunctionKey && vk <= kLastFunctionKey)
    {
        if (shift)
            pModifier->BookmarkCurrentModule(static_cast<int>(vk));
        else
            pModifier->GoToBookmark(static_cast<int>(vk));
        RedrawAllNow();
        return true;
    }
    if (vk == 'T' && ctrl && shift && alt)
    {
        // The trigger-limit dialog's key: never a key component's, never a
        // quick insert.
        OpenTriggerLimitDialog();
        return false;
    }
    if (vk == 'S' && ctrl && shift)
    {
        if (ShowMessage("Clear all module synchronisation?", MB_YESNO) == IDYES)
        {
            if (CSynth* pSynth = GetSynth())
                pSynth->ClearModuleIds();
            RedrawAllNow();
            m_pModel->UpdateNavigator(true);
        }
        return true;
    }
    // Shift with C, D, F and X takes snapshots (not the letters' kinds).
    const bool snapshotKey = shift && (vk == 'C' || vk == 'D' || vk == 'F' || vk == 'X');
    if (snapshotKey)
    {
        TakeSnapshot();
        return true;
    }
    const int typeId = QuickInsertType(vk);
    if (typeId >= 0 && !snapshotKey)
        InsertComponent(typeId);
    return true;
}
