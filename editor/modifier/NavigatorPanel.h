// CNavigatorPanel: what the editor keeps of the navigator panel: the module
// path it shows (root first), its current level, the strip's item size and
// the first level shown, with the two-way link to the editing model. The
// panel window (thumbnails, bookmark numbers, the mouse) derives from it and
// draws in Refresh and Render.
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
    // Stores the path and the current level, shows the strip from its start
    // or so that the level is the last whole item, then renders it all.
    void SetModulePath(const std::vector<CInstCustom*>& path, int level);
    const std::vector<CInstCustom*>& GetModulePath() const { return m_path; }
    int GetCurrentLevel() const { return m_level; }
    // Selects a level of the path (keepVisible: the strip scrolls so that
    // it is a whole item, sliding when it moved by one); false, nothing
    // changed, when it is out of the path or already current.
    bool SetCurrentLevel(int level, bool keepVisible);
    // One level deeper into pModule: appended when the current level is the
    // last; kept when the next level already holds it; otherwise the deeper
    // levels go and it is appended. The level then grows by 1 (redraw: the
    // strip slides on when the level reached its last whole item).
    void PushLevel(CInstCustom* pModule, bool redraw);
    // One level up (nothing at level 0); redraw: the strip slides back when
    // the level left it.
    void LevelUp(bool redraw);
    // Drops the levels from level on; the current and the first shown level
    // stay inside.
    void TruncatePath(int level);

// ---- The strip: items of the client height, 1.2 times as wide; one more
// place than whole items fit (the last one cut off).
    // Item size and place count from the client size; the strip is not drawn.
    void Layout(int width, int height);
    int GetItemWidth() const { return m_itemWidth; }
    int GetItemHeight() const { return m_itemHeight; }
    int GetVisibleCount() const { return m_visibleCount; }
    int GetFirstShown() const { return m_firstShown; }
    // The level whose item holds the client point; -1 outside every shown one.
    int LevelAtPoint(int x, int y) const;
    // The strip's scroll buttons: shown when there are levels before the
    // first shown (left) or from the last place on (right).
    bool HasLeftButton() const { return m_firstShown > 0; }
    bool HasRightButton() const;
    // -1 on the left button, 1 on the right one, 0 elsewhere (the buttons
    // are 19 pixels round at the bottom corners).
    int ScrollButtonAt(int x, int y) const;
    // One item on (1) or back (-1) when that button is shown; true when the
    // strip moved.
    bool ScrollStrip(int direction);

// ---- Drawing, the window's (nothing here)
    // currentOnly: only the current level, and only when it is shown.
    virtual void Refresh(bool currentOnly);
    virtual void Render(bool currentOnly);
    // The contents of pModule changed (null: of any module): the window
    // draws its thumbnail again on the next render; until then the kept one
    // serves (scrolling and zooming change no thumbnail).
    virtual void ModuleChanged(const CInstCustom* pModule);

    // Set by the window when a drag ends, cleared on the next press.
    uint8_t m_hold = 0;

protected:
    // The first shown level moves by one item (backward: -1); the window
    // animates the move.
    virtual void SlideOneItem(bool backward);
    void SetFirstShown(int first) { m_firstShown = first; }

private:
    // The first shown level that makes the current level a whole item,
    // moving the strip as little as possible.
    int FirstShownKeepingCurrent() const;
    // Slides one item at a time (or jumps when farther) until the current
    // level is a whole item.
    void ScrollToCurrent(bool slide);

    CSchematicModifier* m_pModifier = nullptr;  // not owned
    std::vector<CInstCustom*> m_path;           // not owned
    int m_level = 0;
    int m_firstShown = 0;
    int m_itemWidth = 0;
    int m_itemHeight = 0;
    int m_visibleCount = 0;
    int m_clientWidth = 0;
};
