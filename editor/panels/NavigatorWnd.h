// CNavigatorWnd: the navigator panel's window: a strip of thumbnails of the
// module path (caption tab, bookmark key, the marker of the way on, circles
// on the wireless source and partner joined by a line, the frame of what
// the schematic window shows on the current level) over the
// path and levels CNavigatorPanel keeps. A click on an item shows its level;
// the round buttons at the bottom corners scroll the strip. Main thread.
#pragma once
#include "editor/modifier/NavigatorPanel.h"
#include "platform/base/String.h"
#include "platform/graphics/Types.h"
#include "platform/window/Window.h"

#include <map>
#include <memory>

namespace gfx
{
class Bitmap;
class Graphics;
}

class CNavigatorWnd : public CWnd, public CNavigatorPanel
{
public:
    CNavigatorWnd();
    // Detaches from the model before the window goes.
    ~CNavigatorWnd() override;

    // Not only: the whole strip; currentOnly: the current item when shown.
    void Refresh(bool currentOnly) override;
    // The items (all, or the current one over the kept others), the view
    // frame, then the picture on the window at once.
    void Render(bool currentOnly) override;
    // Drops the module's kept thumbnail (null: all of them).
    void ModuleChanged(const CInstCustom* pModule) override;
    // "Top" for the top module, else the module's caption.
    CString GetItemCaption(int level) const;
    // "F<n>" when the level's module is stored under function key n, else
    // empty.
    CString GetItemBookmark(int level) const;
    // What a lone empty top module's item says: "<empty>" once it is 55
    // pixels wide, "<empty schematic>" from 110; empty otherwise.
    CString GetEmptyText() const;
    // The composed picture; null before the first render.
    const gfx::Bitmap* GetPicture() const { return m_back.get(); }

// Overrides of CWnd
    void OnSize(int width, int height) override;
    void OnPaint() override;
    void OnLButtonDown(unsigned flags, CPoint point) override;

protected:
    // The strip moves one item on the window, in steps, before the level
    // moves.
    void SlideOneItem(bool backward) override;

private:
    // The kept items layer (made at the client size when missing).
    void RenderItems(bool currentOnly);
    // Items from place 0 of the target, levels from first on, at most count.
    void DrawItems(gfx::Graphics& g, int first, int count, bool currentOnly) const;
    void DrawItem(gfx::Graphics& g, int level, int x) const;
    // The level's kept thumbnail at x, drawn first when there is none of the
    // item size.
    void DrawThumbnail(gfx::Graphics& g, int level, int x) const;
    // Lets go of the thumbnails of modules no longer on the path.
    void ForgetThumbnailsOffPath();
    void DrawCaption(gfx::Graphics& g, int level, int x) const;
    void DrawChildMarker(gfx::Graphics& g, int level, int x) const;
    // The circle on the wireless partner (blue) or, without it, the source
    // (grey) on the deepest level that holds it.
    void DrawWirelessMarker(gfx::Graphics& g, int level, int x) const;
    // The white line from the first level's wireless marker to the next
    // one's, stopping at their circles; levels from first at x = 0.
    void DrawWirelessLine(gfx::Graphics& g, int first) const;
    // The level's marker of the engine's wireless source (or partner) in
    // item pixels (the item at x = 0), grown like the child marker; empty
    // when the next level holds it too, or without a model.
    gfx::RectF WirelessMarkerRect(int level, bool partner) const;
    void DrawViewFrame(gfx::Graphics& g) const;
    void DrawScrollButtons(gfx::Graphics& g) const;
    void DrawEmptyText(gfx::Graphics& g) const;
    // The picture on the window at x.
    void Present(const gfx::Bitmap& picture, int x);
    // The level's module's scale in its thumbnail.
    float ThumbnailScale(int level) const;

    // Each module's contents at its thumbnail scale, transparent around
    // them: drawing a large module is costly, and a scroll or a zoom of the
    // schematic redraws the current item with an unchanged thumbnail.
    mutable std::map<const CInstCustom*, std::unique_ptr<gfx::Bitmap>> m_thumbnails;
    std::unique_ptr<gfx::Bitmap> m_items;
    std::unique_ptr<gfx::Bitmap> m_back;
};
