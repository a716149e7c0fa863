// CNavigatorPanel: the module path and current level the navigator keeps,
// and its link to the editing model.
#include "editor/modifier/NavigatorPanel.h"

#include "editor/modifier/SchematicModifier.h"
#include "editor/modifier/TwoWayLink.h"

#include <algorithm>
#include <cstdlib>

CNavigatorPanel::~CNavigatorPanel()
{
    // Clears the model's pointer to this panel; the model itself is not owned and lives on.
    SetModifier(nullptr);
}

void CNavigatorPanel::SetModifier(CSchematicModifier* pModifier)
{
    const bool changed = SwitchLink(m_pModifier, pModifier, [this](CSchematicModifier* pOld) {
        // The old model may already point to another panel, and that link must survive, so it is
        // cleared just when it still names this one.
        if (pOld->GetNavigator() == this)
            pOld->SetNavigator(nullptr);
    });
    // SetNavigator calls back into SetModifier with this same model; no change is reported then,
    // which ends the mutual calls.
    if (changed && pModifier)
        pModifier->SetNavigator(this);
}

void CNavigatorPanel::SetModulePath(const std::vector<CInstCustom*>& path, int level)
{
    // Another document's modules may sit where the old ones were.
    ModuleChanged(nullptr);
    m_path = path;
    m_level = level;
    // Scrolling is worked out from the strip's start, not from where the old path stood. With 5
    // places, level 3 leaves the start at 0, while level 6 gives 6 - 5 + 2 = 3.
    m_firstShown = 0;
    m_firstShown = FirstShownKeepingCurrent();
    Refresh(false);
}

bool CNavigatorPanel::SetCurrentLevel(int level, bool keepVisible)
{
    if (level < 0 || level >= static_cast<int>(m_path.size()) || level == m_level)
        return false;
    // Must be taken before m_level is overwritten; it decides between a slide and a jump.
    const bool byOne = std::abs(level - m_level) == 1;
    m_level = level;
    if (keepVisible)
        ScrollToCurrent(byOne);
    else if (m_firstShown >= static_cast<int>(m_path.size()) && m_firstShown > 0)
        m_firstShown = static_cast<int>(m_path.size()) - 1;
    Refresh(false);
    return true;
}

void CNavigatorPanel::PushLevel(CInstCustom* pModule, bool redraw)
{
    // With path A, B, C at level 0, pushing B moves to level 1 and keeps C; pushing X cuts the
    // path to A and makes it A, X. An empty path ends at level 0.
    const size_t next = static_cast<size_t>(m_level) + 1;
    if (next < m_path.size() && m_path[next] == pModule)
        m_level = static_cast<int>(next);   // back into a module left before: the deeper path stays
    else
    {
        if (next < m_path.size())
            m_path.resize(next);
        m_path.push_back(pModule);
        m_level = static_cast<int>(m_path.size()) - 1;
    }
    if (!redraw)
        return;
    ScrollToCurrent(true);
    Refresh(false);
}

void CNavigatorPanel::LevelUp(bool redraw)
{
    if (m_level <= 0)
        return;
    // The path is not shortened, so PushLevel can step back into the module just left.
    m_level--;
    if (!redraw)
        return;
    ScrollToCurrent(true);
    Refresh(false);
}

void CNavigatorPanel::TruncatePath(int level)
{
    if (level < 0 || level >= static_cast<int>(m_path.size()))
        return;
    m_path.resize(static_cast<size_t>(level));
    // Index of the last level left. Cutting a path of 5 at level 2 leaves levels 0 and 1, so a
    // current level of 4 becomes 1. Cutting at 0 empties the path and puts both positions at 0.
    const int last = std::max(0, level - 1);
    m_level = std::max(0, std::min(m_level, last));
    m_firstShown = std::max(0, std::min(m_firstShown, last));
    Refresh(false);
}

// ---- The strip

void CNavigatorPanel::Layout(int width, int height)
{
    m_clientWidth = std::max(0, width);
    m_itemHeight = std::max(0, height);
    m_itemWidth = static_cast<int>(m_itemHeight * 1.2);
    // A height of 100 gives items 120 wide; a width of 500 then has 4 whole places and a fifth cut
    // off. No height means no places, and no division by zero.
    m_visibleCount = m_itemWidth < 1 ? 0 : m_clientWidth / m_itemWidth + 1;
}

int CNavigatorPanel::LevelAtPoint(int x, int y) const
{
    if (m_itemWidth < 1 || x < 0 || y < 0 || y >= m_itemHeight)
        return -1;
    const int place = x / m_itemWidth;
    const int level = m_firstShown + place;
    return place < m_visibleCount && level < static_cast<int>(m_path.size()) ? level : -1;
}

bool CNavigatorPanel::HasRightButton() const
{
    // A level in the cut-off last place already counts: 5 levels from 0 with 5 places show the
    // button, and one step on hides it.
    return m_visibleCount > 0 && static_cast<int>(m_path.size()) - m_firstShown >= m_visibleCount;
}

int CNavigatorPanel::ScrollButtonAt(int x, int y) const
{
    constexpr int kSide = 19;
    if (y < m_itemHeight - kSide || y >= m_itemHeight)
        return 0;
    if (HasLeftButton() && x >= -2 && x < kSide - 2)
        return -1;
    if (HasRightButton() && x >= m_clientWidth - 20 && x < m_clientWidth - 20 + kSide)
        return 1;
    return 0;
}

bool CNavigatorPanel::ScrollStrip(int direction)
{
    if ((direction < 0 && !HasLeftButton()) || (direction > 0 && !HasRightButton()) || direction == 0)
        return false;
    SlideOneItem(direction < 0);
    Refresh(false);
    return true;
}

void CNavigatorPanel::SlideOneItem(bool backward)
{
    m_firstShown += backward ? -1 : 1;
}

int CNavigatorPanel::FirstShownKeepingCurrent() const
{
    // The last place is cut off: the current level sits at most on the one
    // before it.
    if (m_visibleCount <= 1)
        return m_level;
    if (m_level < m_firstShown)
        return m_level;
    // With 5 places from 0, level 4 falls in the cut-off place; 4 - 5 + 2 = 1 puts it in the
    // fourth, the last whole one.
    if (m_level - m_firstShown >= m_visibleCount - 1)
        return m_level - m_visibleCount + 2;
    return m_firstShown;
}

void CNavigatorPanel::ScrollToCurrent(bool slide)
{
    const int target = FirstShownKeepingCurrent();
    if (slide && std::abs(target - m_firstShown) == 1)
        SlideOneItem(target < m_firstShown);
    // Set even after a slide, so the strip ends at the target whatever an override of SlideOneItem
    // does.
    m_firstShown = target;
}

void CNavigatorPanel::Refresh(bool /*currentOnly*/)
{
}

void CNavigatorPanel::Render(bool /*currentOnly*/)
{
}

void CNavigatorPanel::ModuleChanged(const CInstCustom* /*pModule*/)
{
}
