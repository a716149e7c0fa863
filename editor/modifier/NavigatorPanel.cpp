// CNavigatorPanel: the module path and current level the navigator keeps,
// and its link to the editing model.
#include "editor/modifier/NavigatorPanel.h"

#include "editor/modifier/SchematicModifier.h"
#include "editor/modifier/TwoWayLink.h"

#include <algorithm>

CNavigatorPanel::~CNavigatorPanel()
{
    SetModifier(nullptr);
}

void CNavigatorPanel::SetModifier(CSchematicModifier* pModifier)
{
    const bool changed = SwitchLink(m_pModifier, pModifier, [this](CSchematicModifier* pOld) {
        if (pOld->GetNavigator() == this)
            pOld->SetNavigator(nullptr);
    });
    if (changed && pModifier)
        pModifier->SetNavigator(this);
}

void CNavigatorPanel::SetModulePath(const std::vector<CInstCustom*>& path, int level)
{
    m_path = path;
    m_level = level;
    Refresh(false);
}

bool CNavigatorPanel::SetCurrentLevel(int level, bool /*keepVisible*/)
{
    if (level < 0 || level >= static_cast<int>(m_path.size()) || level == m_level)
        return false;
    m_level = level;
    Refresh(false);
    return true;
}

void CNavigatorPanel::PushLevel(CInstCustom* pModule, bool redraw)
{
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
    if (redraw)
        Refresh(false);
}

void CNavigatorPanel::LevelUp(bool redraw)
{
    if (m_level <= 0)
        return;
    m_level--;
    if (redraw)
        Refresh(false);
}

void CNavigatorPanel::TruncatePath(int level)
{
    if (level < 0 || level >= static_cast<int>(m_path.size()))
        return;
    m_path.resize(static_cast<size_t>(level));
    m_level = std::max(0, std::min(m_level, level - 1));
    Refresh(false);
}

void CNavigatorPanel::Refresh(bool /*currentOnly*/)
{
}

void CNavigatorPanel::Render(bool /*currentOnly*/)
{
}
