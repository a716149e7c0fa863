// CSchematicModifier: switching the shown module (open, up, path levels,
// bookmarks) with the module path and the navigator kept in step, and the
// Tab walk through a wireless component's partners.
#include "editor/modifier/SchematicModifier.h"

#include "audio/Synth.h"
#include "audio/SynthLists.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstWirelessIn.h"
#include "core/WirelessSender.h"
#include "editor/modifier/NavigatorPanel.h"
#include "editor/modifier/ZoomBar.h"
#include "window/SchematicWnd.h"

#include <algorithm>

namespace
{
constexpr int kFirstBookmarkKey = 112;      // F1; the number shown is key - 111
constexpr int16_t kWirelessInKind = 402;
constexpr int16_t kModuleWirelessOutKind = 419;

// True when pInst is pOuter or lies inside it.
bool IsWithin(const CInst* pInst, const CInst* pOuter)
{
    // Climbs the parents from pInst itself, so a module counts as within itself. A null pInst
    // gives false.
    for (const CInst* p = pInst; p; p = p->GetParent())
    {
        if (p == pOuter)
            return true;
    }
    return false;
}

}

// ---- The module path

void CSchematicModifier::RebuildModulePath()
{
    // Climbs from the shown module and inserts each parent in front, so index 0 is the outermost
    // module and the last entry is the shown one. With no module shown the path is empty, and the
    // navigator is given level 0 rather than -1.
    m_modulePath.clear();
    for (CInstCustom* p = ShownModule(); p; p = p->GetParent())
        m_modulePath.insert(m_modulePath.begin(), p);
    if (m_pNavigator)
        m_pNavigator->SetModulePath(m_modulePath, std::max(0, static_cast<int>(m_modulePath.size()) - 1));
}

int CSchematicModifier::LevelOnPath(const CInst* pModule) const
{
    const auto at = std::find(m_modulePath.begin(), m_modulePath.end(), pModule);
    return at == m_modulePath.end() ? -1 : static_cast<int>(at - m_modulePath.begin());
}

// Needs m_pSynth to be set. It changes only what the window shows; the path, the navigator level
// and the selection are left to the caller. Adding 0.5 before the cast rounds the scroll origin:
// 12.6 becomes 13.
void CSchematicModifier::ShowInWindow(CInstCustom* pModule)
{
    if (m_pWnd)
        m_pWnd->DropToolTip();
    const gfx::PointF o = GetScrollOrigin();
    m_pSynth->ShowModule(pModule, m_pWnd, GetZoom(), static_cast<int>(o.X + 0.5f), static_cast<int>(o.Y + 0.5f));
}

// Modules are shown directly, references through ShowModuleAt. For anything else it returns false
// before touching the window, so OpenItem can stop with its state unchanged.
bool CSchematicModifier::ShowInWindowAt(CInst* pItem)
{
    if (!m_pSynth || !pItem)
        return false;
    if (pItem->IsModule())
    {
        ShowInWindow(static_cast<CInstCustom*>(pItem));
        return true;
    }
    if (!pItem->IsReference())
        return false;
    if (m_pWnd)
        m_pWnd->DropToolTip();
    const gfx::PointF o = GetScrollOrigin();
    m_pSynth->ShowModuleAt(pItem, m_pWnd, GetZoom(), static_cast<int>(o.X + 0.5f), static_cast<int>(o.Y + 0.5f));
    return true;
}

// ---- Switching the shown module

void CSchematicModifier::ShowModule(const CInstRef& module)
{
    // Asking for the module already shown returns early and keeps the selection, so callers
    // wanting it cleared must do that themselves.
    if (!m_pSynth || !module.IsModule() || module.Get() == ShownModule())
        return;
    auto* pModule = static_cast<CInstCustom*>(module.Get());
    ShowInWindow(pModule);
    // A module on the path keeps the path (its deeper levels lead back to
    // where the user was); any other gets a path of its own.
    const int level = LevelOnPath(pModule);
    // RebuildModulePath reads the shown module, so the window has to be switched first. With the
    // path Root, A, B, showing A only moves the navigator to level 1, and B stays on the path to
    // go down to again.
    if (level < 0)
        RebuildModulePath();
    else if (m_pNavigator)
        m_pNavigator->SetCurrentLevel(level, true);
    m_selection.clear();
    if (m_pWnd)
        m_pWnd->RedrawAllNow();
}

bool CSchematicModifier::GoToParentModule()
{
    CInstCustom* pShown = ShownModule();
    CInstCustom* pParent = pShown ? pShown->GetParent() : nullptr;
    if (!pParent)
        return false;
    ShowInWindow(pParent);
    ClearSelection(false);
    // The module just left is selected in its parent, so the user sees where they came from.
    // pShown was read before the switch because ShownModule now gives the parent.
    SetItemSelected(CInstRef(pShown), true);
    if (m_pNavigator)
        m_pNavigator->LevelUp(true);
    return true;
}

bool CSchematicModifier::OpenItem(const CInstRef& item)
{
    if (!ShowInWindowAt(item.Get()))
        return false;
    ClearSelection(false);
    const gfx::PointF o = GetScrollOrigin();
    SetScrollOrigin(o.X, o.Y);
    if (!m_pNavigator)
    {
        RebuildModulePath();
        return true;
    }
    m_pNavigator->PushLevel(ShownModule(), true);
    // The navigator's path may run on past the level just pushed, so it is copied back instead of
    // being rebuilt from parents, which would lose the deeper levels.
    m_modulePath = m_pNavigator->GetModulePath();
    // Back into a module left before: the module the path goes on through
    // is where the user came from.
    const size_t next = static_cast<size_t>(m_pNavigator->GetCurrentLevel()) + 1;
    if (next < m_modulePath.size())
        SetItemSelected(CInstRef(m_modulePath[next]), true);
    return true;
}

// Returns the level shown, or the path's size when nothing was done, a value that is never a valid
// level: asking for 5 on a path of three gives 3. The navigator's own level is not moved here;
// GoToPathLevelClamped and GoDownPathLevel do that.
int CSchematicModifier::GoToPathLevel(unsigned level)
{
    if (!m_pNavigator || !m_pSynth || level >= m_modulePath.size())
        return static_cast<int>(m_modulePath.size());
    ShowInWindow(m_modulePath[level]);
    ClearSelection(true);
    if (level + 1 < m_modulePath.size())
        SetItemSelected(CInstRef(m_modulePath[level + 1]), true);
    // Runs after the path's choice because an active wireless highlight replaces that selection.
    SelectWirelessEndShown();
    if (m_pWnd)
    {
        m_pWnd->RedrawAllNow();
        m_pWnd->RedrawToolbox();
    }
    ShowZoomOnBar();
    return static_cast<int>(level);
}

void CSchematicModifier::GoToPathLevelClamped(int level)
{
    // Level 9 on a path of three becomes 2. An empty path gives -1, caught by the next test before
    // the cast to unsigned.
    level = std::min(level, static_cast<int>(m_modulePath.size()) - 1);
    if (level < 0 || !m_pNavigator)
        return;
    GoToPathLevel(static_cast<unsigned>(level));
    m_pNavigator->SetCurrentLevel(level, true);
}

bool CSchematicModifier::GoDownPathLevel()
{
    if (!m_pNavigator)
        return false;
    const int level = m_pNavigator->GetCurrentLevel() + 1;
    // The navigator decides whether a deeper level exists; if it refuses, the window stays as it
    // is.
    if (!m_pNavigator->SetCurrentLevel(level, true))
        return false;
    GoToPathLevel(static_cast<unsigned>(level));
    return true;
}

// ---- Bookmarks

void CSchematicModifier::SetBookmark(int key, const CInstRef& module)
{
    if (!module.IsModule())
        return;
    const auto held = m_bookmarks.find(key);
    // Worked out before the erase, which invalidates held. Setting the same key on the same module
    // again thus removes the bookmark.
    const bool again = held != m_bookmarks.end() && held->second == module;
    if (held != m_bookmarks.end())
        m_bookmarks.erase(held);
    if (!again)
    {
        // A module keeps at most one key: with M on 112, setting it on 113 drops 112. One erase is
        // therefore enough, and GetBookmarkNumber can stop at its first match.
        const auto other = std::find_if(m_bookmarks.begin(), m_bookmarks.end(),
                                        [&](const auto& entry) { return entry.second == module; });
        if (other != m_bookmarks.end())
            m_bookmarks.erase(other);
        m_bookmarks[key] = module;
    }
    UpdateNavigator(true);
}

void CSchematicModifier::BookmarkCurrentModule(int key)
{
    SetBookmark(key, GetCurrentModule());
}

void CSchematicModifier::GoToBookmark(int key)
{
    const auto held = m_bookmarks.find(key);
    if (held == m_bookmarks.end())
        return;
    CInstRef target = held->second;
    const CInstRef shown = GetCurrentModule();
    // Pressing the key of the module already shown jumps back. From A, the key for B shows B and
    // remembers A; pressed again, it shows A and remembers B, so the key toggles between them.
    if (target == shown && !m_previousModule.IsEmpty())
        target = m_previousModule;
    m_previousModule = shown;
    ShowModule(target);
}

void CSchematicModifier::ForgetBookmarksWithin(const CInstRef& module)
{
    for (auto it = m_bookmarks.begin(); it != m_bookmarks.end();)
    {
        // Takes in bookmarks on modules nested at any depth. Erase returns the next entry, so the
        // iterator is advanced by hand only when the entry stays.
        if (IsWithin(it->second.Get(), module.Get()))
            it = m_bookmarks.erase(it);
        else
            ++it;
    }
}

int CSchematicModifier::GetBookmarkNumber(const CInstRef& module) const
{
    // 0 means no number to show, and a module without components gets it even when bookmarked.
    if (!module.IsModule() || module.HasNoComponents())
        return 0;
    for (const auto& [key, held] : m_bookmarks)
    {
        if (held == module)
            return key - kFirstBookmarkKey + 1;
    }
    return 0;
}

void CSchematicModifier::ForgetNavigationWithin(const CInstRef& module)
{
    if (!module.IsModule())
        return;
    // The path, the bookmarks and the jump back must not name a module
    // that left the tree: the action holding it may delete it.
    const int level = LevelOnPath(module.Get());
    if (level >= 0)
    {
        // Cuts the module and all below it: with Root, A, B, removing A at level 1 leaves just
        // Root. The navigator is cut at the same level to stay in step.
        m_modulePath.resize(static_cast<size_t>(level));
        if (m_pNavigator)
            m_pNavigator->TruncatePath(level);
    }
    ForgetBookmarksWithin(module);
    if (IsWithin(m_previousModule.Get(), module.Get()))
        m_previousModule.Clear();
}

// ---- Wireless partners

void CSchematicModifier::ShowNextWirelessPartner(const CInstRef& item)
{
    StepWirelessPartner(item, true);
}

void CSchematicModifier::ShowPreviousWirelessPartner(const CInstRef& item)
{
    StepWirelessPartner(item, false);
}

void CSchematicModifier::StepWirelessPartner(const CInstRef& item, bool forward)
{
    if (!m_pSynth)
        return;
    CSynthLists& lists = m_pSynth->GetLists();
    // A wireless item starts a new walk with itself as both source and partner. Any other item
    // continues the walk already highlighted.
    if (item.IsWireless())
        lists.SetWirelessHighlight(item.Get(), item.Get());
    CInst* pSource = lists.GetWirelessSource();
    if (!pSource || !lists.GetWirelessPartner())
        return;
    const CInstRef partner = forward ? CInstRef::NextWirelessPartner(CInstRef(pSource), CInstRef(lists.GetWirelessPartner()))
                                    : CInstRef::PreviousWirelessPartner(CInstRef(pSource), CInstRef(lists.GetWirelessPartner()));
    // The source stays fixed while the partner moves, so the next call steps on from here.
    lists.SetWirelessHighlight(pSource, partner.Get());
    // Cleared here because ShowModule leaves the selection alone when the partner's module is
    // already shown.
    ClearSelection(true);
    CInstCustom* pHolder = partner.IsEmpty() ? nullptr : partner.Get()->GetParent();
    if (!pHolder)
        return;
    // A module wireless output sends from the module holding it: that
    // module is what the user sees, in its own parent.
    if (partner.GetTypeId() == kModuleWirelessOutKind)
    {
        ShowModule(CInstRef(pHolder->GetParent()));
        SetItemSelected(CInstRef(pHolder), true);
        return;
    }
    ShowModule(CInstRef(pHolder));
    // Selected after ShowModule, which clears the selection when it switches modules.
    SetItemSelected(partner, true);
}

void CSchematicModifier::SelectWirelessEndShown()
{
    // Without a highlight the selection is left as GoToPathLevel made it. Both ends are
    // dereferenced below, relying on this test.
    if (!HasWirelessHighlight())
        return;
    CInst* pSource = m_pSynth->GetLists().GetWirelessSource();
    CInst* pPartner = m_pSynth->GetLists().GetWirelessPartner();
    CInstCustom* pShown = ShownModule();
    const auto holderShown = [pShown](CInst* pEnd) {
        // A module wireless output is seen as the module holding it.
        CInstCustom* pHolder = pEnd->GetParent();
        return CInstRef(pEnd).GetTypeId() == kModuleWirelessOutKind && pHolder && pHolder->GetParent() == pShown;
    };
    ClearSelection(true);
    // Selects one end at most. An end lying directly in the shown module comes before one seen
    // through its holder, and if neither is visible the selection stays empty.
    if (pSource->GetParent() == pShown)
        SetItemSelected(CInstRef(pSource), true);
    else if (pPartner->GetParent() == pShown)
        SetItemSelected(CInstRef(pPartner), true);
    else if (holderShown(pPartner))
        SetItemSelected(CInstRef(pPartner->GetParent()), true);
    else if (holderShown(pSource))
        SetItemSelected(CInstRef(pSource->GetParent()), true);
}
