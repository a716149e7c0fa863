// CNavigatorPanel: what the editor keeps of the navigator panel: the module
// path it shows (root first) and its current level, with the two-way link to
// the editing model. The panel window (thumbnails, scrolling, bookmark
// numbers) derives from it and draws in Refresh and Render.
#pragma once
#include <cstdint>
#include <vector>

class CInstCustom;
class CSchematicModifier;

class CNavigatorPanel
{
public:
    CNavigatorPanel() = default;
    // Detaches from the model, so that it never calls a panel that is gone.
    virtual ~CNavigatorPanel();
    CNavigatorPanel(const CNavigatorPanel&) = delete;
    CNavigatorPanel& operator=(const CNavigatorPanel&) = delete;

    // Two-way: the model is told (SetNavigator) of the new panel and the old
    // model of none; null detaches. The same model again does nothing.
    void SetModifier(CSchematicModifier* pModifier);
    CSchematicModifier* GetModifier() const { return m_pModifier; }

// ---- The module path (main thread)
    // Stores the path and the current level, then renders the whole panel.
    void SetModulePath(const std::vector<CInstCustom*>& path, int level);
    const std::vector<CInstCustom*>& GetModulePath() const { return m_path; }
    int GetCurrentLevel() const { return m_level; }
    // Selects a level of the path (keepVisible: the panel scrolls it into
    // view); false, nothing changed, when it is out of the path or already
    // current.
    bool SetCurrentLevel(int level, bool keepVisible);
    // One level deeper into pModule: appended when the current level is the
    // last; kept when the next level already holds it; otherwise the deeper
    // levels go and it is appended. The level then grows by 1.
    void PushLevel(CInstCustom* pModule, bool redraw);
    // One level up (nothing at level 0).
    void LevelUp(bool redraw);
    // Drops the levels from level on; the current level stays inside.
    void TruncatePath(int level);

// ---- Drawing, the window's (nothing here)
    // currentOnly: only the current level, and only when it is shown.
    virtual void Refresh(bool currentOnly);
    virtual void Render(bool currentOnly);

    // Set by the window when a drag ends, cleared on the next press.
    uint8_t m_hold = 0;

private:
    CSchematicModifier* m_pModifier = nullptr;  // not owned
    std::vector<CInstCustom*> m_path;           // not owned
    int m_level = 0;
};
