// CNavigatorWnd: the navigator strip's drawing, its slide and its mouse.
#include "editor/panels/NavigatorWnd.h"

#include "core/InstCustom.h"
#include "drawing/TextHelpers.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/Region.h"
#include "window/InstRef.h"
#include "window/SchematicWnd.h"

#include <algorithm>
#include <vector>

namespace
{
// Draws the strip in two layers. RenderItems puts the items, the wireless line and the scroll
// buttons into m_items; Render copies that into m_back, adds the view frame and shows the result
// at once, so a moved view needs no redrawing of every item. OnPaint only copies m_back and never
// renders. Thumbnails are kept per module and outlive both layers until the module changes, leaves
// the path or the item size differs. A slide uses a picture of its own and leaves the layers
// alone.
constexpr gfx::ARGB kStripColour = 0xFFCCCCCC;
constexpr gfx::ARGB kCurrentItemColour = 0xFFE6E6E6;
constexpr gfx::ARGB kItemColour = 0xFFD3D3D3;
constexpr gfx::ARGB kSeparatorColour = 0xFF696969;
constexpr gfx::ARGB kTextColour = 0xFF404040;
constexpr gfx::ARGB kEmptyTextColour = 0xFF808080;
constexpr gfx::ARGB kTabEdgeColour = 0xFFBEBEBE;
constexpr gfx::ARGB kMarkerEdgeColour = 0xFFA0A0A0;
// The first byte is the alpha: 0x60 lets the thumbnail show through the marker, while the 0xFF
// colours cover what is under them.
constexpr gfx::ARGB kMarkerFillColour = 0x60FFFFFF;
constexpr gfx::ARGB kBorderColour = 0xFFA4A4A4;
constexpr gfx::ARGB kCurrentFrameColour = 0x4B4078FF;
constexpr gfx::ARGB kOutsideViewColour = 0x19808080;
constexpr gfx::ARGB kWirelessSourceFill = 0x32808080;
constexpr gfx::ARGB kWirelessPartnerFill = 0x324078FF;
constexpr gfx::ARGB kWirelessEdgeColour = 0xFFFFFFFF;
constexpr float kWirelessPenWidth = 1.8f;
constexpr float kMinScale = 0.00001f;
// Grid units around the next level's module in its marker.
constexpr float kMarkerGrowth = 5.0f;
constexpr int kButtonSide = 19;
// An empty top module says so once its item has room for the text.
constexpr int kEmptyTextMinWidth = 55;
constexpr int kLongEmptyTextMinWidth = 110;
constexpr int kEmptyTextMinHeight = 12;

// The circle around the rectangle's centre whose radius is half its larger
// side.
gfx::RectF MarkerCircle(const gfx::RectF& r)
{
    // The corners may stick out of the circle: a 10 by 20 rectangle gives radius 10, while its
    // corners lie about 11.2 from the centre.
    const float radius = std::max(r.Width, r.Height) / 2;
    return gfx::RectF(r.X + r.Width / 2 - radius, r.Y + r.Height / 2 - radius, 2 * radius, 2 * radius);
}

gfx::PointF CentreOf(const gfx::RectF& r)
{
    return gfx::PointF(r.X + r.Width / 2, r.Y + r.Height / 2);
}

bool IsEmptyRect(const gfx::RectF& r)
{
    // WirelessMarkerRect returns such a rectangle to say that the level has no marker.
    return r.Width <= 0 || r.Height <= 0;
}

std::unique_ptr<gfx::Bitmap> NewPicture(int width, int height)
{
    // Sizes below 1 are raised to 1. A bitmap that reports width 0 counts as failed and comes back
    // as null, so callers must test the result.
    auto p = std::make_unique<gfx::Bitmap>(std::max(1, width), std::max(1, height), gfx::PixelFormat32bppPARGB);
    return p->GetWidth() == 0 ? nullptr : std::move(p);
}

// A text's box in Arial of size (pixels), laid out 1000 wide.
gfx::RectF MeasureArialPixels(gfx::Graphics& g, const CString& text, float size)
{
    gfx::RectF r;
    MeasureTextRect(&r, g, text, "Arial", size, gfx::FontStyleRegular, 1000.0f);
    return r;
}

// The arrow of a scroll button, 10 x 11 pixels at (x, y), pointing left or
// right.
void DrawButtonArrow(gfx::Graphics& g, float x, float y, bool left)
{
    gfx::SolidBrush ink{ gfx::Color(0xFF505050) };
    const gfx::PointF right[] = { { x + 2.5f, y + 1.0f }, { x + 8.5f, y + 5.5f }, { x + 2.5f, y + 10.0f } };
    // The right arrow mirrored about x + 5: 2.5 becomes 7.5 and the tip at 8.5 becomes 1.5.
    const gfx::PointF leftward[] = { { x + 7.5f, y + 1.0f }, { x + 1.5f, y + 5.5f }, { x + 7.5f, y + 10.0f } };
    g.FillPolygon(&ink, left ? leftward : right, 3);
}
}

CNavigatorWnd::CNavigatorWnd() = default;

// Detaching here, and not only in a base destructor, means that virtual calls made meanwhile still
// reach this class's overrides and find its members alive.
CNavigatorWnd::~CNavigatorWnd()
{
    SetModifier(nullptr);
}

// ---- Refresh and render

void CNavigatorWnd::Refresh(bool currentOnly)
{
    const int level = GetCurrentLevel();
    // A single item can only be redrawn over a kept layer, so without one the whole strip is
    // rendered. With a layer, a current level outside the tested range needs no drawing.
    if (!currentOnly || !m_items)
        Render(false);
    else if (level >= GetFirstShown() && level <= GetFirstShown() + GetVisibleCount())
        Render(true);
}

void CNavigatorWnd::Render(bool currentOnly)
{
    if (!IsCreated() || !KeepsPicture())
        return;
    const CRect client = GetClientRect();
    if (client.Width() < 1 || client.Height() < 1)
        return;
    RenderItems(currentOnly && m_items);
    if (!m_items)
        return;
    // The composed picture follows the client size. When a new one can't be made, nothing is
    // presented.
    if (!m_back || int(m_back->GetWidth()) != client.Width() || int(m_back->GetHeight()) != client.Height())
        m_back = NewPicture(client.Width(), client.Height());
    if (!m_back)
        return;
    {
        // The block ends this Graphics before Present reads the bitmap it draws on.
        gfx::Graphics g(m_back.get());
        // Copying replaces each pixel, so the view frame of the last render vanishes. The mode
        // then goes back to blending, because the new frame's colours are translucent.
        g.SetCompositingMode(gfx::CompositingModeSourceCopy);
        g.DrawImage(m_items.get(), 0.0f, 0.0f);
        g.SetCompositingMode(gfx::CompositingModeSourceOver);
        DrawViewFrame(g);
    }
    Present(*m_back, 0);
}

// Only the cache entry goes; nothing is redrawn here. The next DrawThumbnail for the module finds
// no picture and makes a new one.
void CNavigatorWnd::ModuleChanged(const CInstCustom* pModule)
{
    if (pModule)
        m_thumbnails.erase(pModule);
    else
        m_thumbnails.clear();
}

void CNavigatorWnd::ForgetThumbnailsOffPath()
{
    const auto& path = GetModulePath();
    for (auto it = m_thumbnails.begin(); it != m_thumbnails.end();)
    {
        // The kept keys are only compared as addresses, never followed, so an entry whose module
        // no longer exists can be dropped too.
        if (std::find(path.begin(), path.end(), it->first) == path.end())
            it = m_thumbnails.erase(it);
        else
            ++it;
    }
}

void CNavigatorWnd::RenderItems(bool currentOnly)
{
    const CRect client = GetClientRect();
    // A new layer holds none of the other items, so a request for the current item alone turns
    // into a full drawing.
    if (!m_items || int(m_items->GetWidth()) != client.Width() || int(m_items->GetHeight()) != client.Height())
    {
        m_items = NewPicture(client.Width(), client.Height());
        currentOnly = false;
    }
    if (!m_items)
        return;
    gfx::Graphics g(m_items.get());
    gfx::SolidBrush strip{ gfx::Color(kStripColour) };
    const int w = GetItemWidth();
    // Clears just the current item's place: with level 4 current, level 2 shown first and items
    // 100 wide, that is x 200 to 300.
    if (currentOnly)
        g.FillRectangle(&strip, gfx::Rect(w * (GetCurrentLevel() - GetFirstShown()), 0, w, GetItemHeight()));
    else
    {
        ForgetThumbnailsOffPath();
        g.FillRectangle(&strip, gfx::Rect(0, 0, client.Width(), client.Height()));
    }
    // The order is the stacking: the line crosses finished items, and the scroll buttons lie on
    // top of both. Clearing one item also wipes its part of these, so they are drawn again even
    // for the current item alone.
    DrawItems(g, GetFirstShown(), GetVisibleCount(), currentOnly);
    DrawWirelessLine(g, GetFirstShown());
    DrawScrollButtons(g);
    DrawEmptyText(g);
}

void CNavigatorWnd::DrawItems(gfx::Graphics& g, int first, int count, bool currentOnly) const
{
    const int levels = static_cast<int>(GetModulePath().size());
    const int w = GetItemWidth();
    const int h = GetItemHeight();
    // Never runs past the path: with 5 levels, first 3 and count 4, two items are drawn. A first
    // beyond the path gives 0.
    const int shown = std::max(0, std::min(count, levels - first));
    for (int i = 0; i < shown; i++)
    {
        const int level = first + i;
        if (currentOnly && level != GetCurrentLevel())
            continue;
        // Keeps long captions and large marker circles from spilling into the neighbouring items.
        g.SetClip(gfx::Rect(i * w, 0, w, h));
        DrawItem(g, level, i * w);
        g.ResetClip();
        if (level == levels - 1)
        {
            // The end of the path.
            gfx::Pen separator(gfx::Color(kSeparatorColour), 1.0f);
            // One pixel past the item's right edge, so it must be drawn after the item's clip is
            // lifted. For the third place with items 100 wide, x is 301.
            const float x = static_cast<float>((i + 1) * w + 1);
            g.DrawLine(&separator, x, 0.0f, x, static_cast<float>(h));
        }
    }
}

float CNavigatorWnd::ThumbnailScale(int level) const
{
    // The level must lie on the path; it is not checked here. An empty extent gets the smallest
    // scale, which also avoids dividing by zero.
    const gfx::Rect box = CInstRef(GetModulePath()[static_cast<size_t>(level)]).GetThumbnailExtent();
    if (box.Width <= 0 || box.Height <= 0)
        return kMinScale;
    // The smaller ratio lets the whole module fit: an extent of 400 by 200 in an item of 120 by 80
    // gives 0.3 and 0.4, so 0.3 is used.
    return std::max(kMinScale, std::min(static_cast<float>(GetItemWidth()) / box.Width,
                                         static_cast<float>(GetItemHeight()) / box.Height));
}

void CNavigatorWnd::DrawItem(gfx::Graphics& g, int level, int x) const
{
    const int w = GetItemWidth();
    const int h = GetItemHeight();
    if (w < 1 || h < 1)
        return;
    const bool current = level == GetCurrentLevel();
    gfx::SolidBrush face{ gfx::Color(current ? kCurrentItemColour : kItemColour) };
    g.FillRectangle(&face, gfx::Rect(x, 0, w, h));
    // Drawn from the bottom up. The thumbnail is transparent around its contents, so the face and
    // the caption under it still show, and the markers come after it to stay visible.
    DrawCaption(g, level, x);
    DrawThumbnail(g, level, x);
    DrawChildMarker(g, level, x);
    DrawWirelessMarker(g, level, x);
    gfx::Pen border(gfx::Color(kBorderColour), 1.0f);
    // The line lies on the rectangle's right and bottom edges, so one pixel less keeps it inside
    // the item's clip.
    g.DrawRectangle(&border, gfx::Rect(x, 0, w - 1, h - 1));
    if (current)
    {
        gfx::Pen frame(gfx::Color(kCurrentFrameColour), 2.0f);
        // Inset puts both pixels of the line inside the rectangle. Centred on its edge, the right
        // and bottom sides would be half cut off by the clip.
        frame.SetAlignment(gfx::PenAlignmentInset);
        g.DrawRectangle(&frame, gfx::Rect(x + 1, 1, w - 1, h - 1));
    }
}

void CNavigatorWnd::DrawThumbnail(gfx::Graphics& g, int level, int x) const
{
    const int w = GetItemWidth();
    const int h = GetItemHeight();
    CInstCustom* pModule = GetModulePath()[static_cast<size_t>(level)];
    // Looking the module up adds a null entry when it has none. The reference lets the new bitmap
    // go straight into the map; if making it fails, the entry stays null and the next drawing
    // tries again.
    std::unique_ptr<gfx::Bitmap>& kept = m_thumbnails[pModule];
    if (!kept || int(kept->GetWidth()) != w || int(kept->GetHeight()) != h)
    {
        kept = NewPicture(w, h);
        if (!kept)
            return;
        // Drawn at the picture's own origin. The item's x is applied only when it is copied, so
        // the same thumbnail serves any place in the strip and the slide.
        gfx::Graphics thumbnail(kept.get());
        CInstRef(pModule).DrawThumbnail(thumbnail, 0, 0, w, h);
    }
    g.DrawImage(kept.get(), static_cast<float>(x), 0.0f);
}

void CNavigatorWnd::DrawCaption(gfx::Graphics& g, int level, int x) const
{
    const int w = GetItemWidth();
    const int h = GetItemHeight();
    const bool current = level == GetCurrentLevel();
    const CString caption = GetItemCaption(level);
    // The text grows with the item up to 11 pixels: a height of 100 gives 7, and from about 158 on
    // it stays at 11.
    const float size = std::min(11.0f, h * 0.07f);
    const gfx::RectF text = MeasureArialPixels(g, caption.IsEmpty() ? CString("Test") : caption, size);
    // On the current item the row moves up and the tab moves right by 2 pixels, to clear the frame
    // drawn around it.
    const float top = h - text.Height - 3.0f - (current ? 2.0f : 0.0f);
    const float left = static_cast<float>(x + (current ? 2 : 0));
    const float strip = w * 0.02f;
    if (!caption.IsEmpty())
    {
        // A tab: a rectangle with a quarter disc at its right.
        const float tabHeight = text.Height + 3.0f;
        const gfx::RectF box(left, top, strip + text.Width + 1.0f, tabHeight);
        // The brush spans the box and the quarter disc together, so the shade has no seam between
        // them. At 270 degrees it runs upwards, from the darker grey at the bottom to the lighter
        // at the top.
        gfx::LinearGradientBrush shade(gfx::RectF(box.X, box.Y, box.Width + tabHeight, tabHeight),
                                       gfx::Color(0xFFD8D8D8), gfx::Color(0xFFE8E8E8), 270.0f);
        g.FillRectangle(&shade, box);
        // The bounds of a full circle centred on the box's lower right corner. The quarter from
        // -90 to 0 degrees then continues the box's top edge and curves down to its bottom.
        const gfx::RectF disc(box.GetRight() - tabHeight, box.Y, 2 * tabHeight, 2 * tabHeight);
        g.FillPie(&shade, disc, -90.0f, 90.0f);
        gfx::Pen edge(gfx::Color(kTabEdgeColour), 1.0f);
        g.DrawLine(&edge, box.X, box.Y, box.GetRight(), box.Y);
        g.DrawArc(&edge, disc, -90.0f, 90.0f);
        const gfx::RectF at(x + strip + 1.0f, top, 1000.0f, tabHeight);
        DrawTextInRect(g, caption, "Arial", size, kTextColour, 0, 0, &at, gfx::FontStyleRegular, true);
    }
    const CString key = GetItemBookmark(level);
    if (!key.IsEmpty())
    {
        // Where the key's box ends: in an item 100 wide that is 95 pixels from its left, or 91
        // when current, which leaves room for the frame.
        const float right = x + w * 0.98f - 1.0f - (current ? 6.0f : 2.0f);
        const gfx::RectF at(static_cast<float>(x), top, right - x, text.Height + 3.0f);
        DrawTextInRect(g, key, "Arial", size, kTextColour, 2, 0, &at, gfx::FontStyleRegular, true);
    }
}

CString CNavigatorWnd::GetItemCaption(int level) const
{
    if (level < 0 || static_cast<size_t>(level) >= GetModulePath().size())
        return CString();
    const CInstRef module(GetModulePath()[static_cast<size_t>(level)]);
    return module.IsTopModule() ? CString("Top") : module.GetCaption();
}

CString CNavigatorWnd::GetItemBookmark(int level) const
{
    CSchematicModifier* pModel = GetModifier();
    if (!pModel || level < 0 || static_cast<size_t>(level) >= GetModulePath().size())
        return CString();
    // Zero or less counts as no key, and the name stays empty.
    const int key = pModel->GetBookmarkNumber(CInstRef(GetModulePath()[static_cast<size_t>(level)]));
    CString name;
    if (key > 0)
        name.Format("F%d", key);
    return name;
}

CString CNavigatorWnd::GetEmptyText() const
{
    const auto& path = GetModulePath();
    const int w = GetItemWidth();
    // The size test comes first, so front() is never called on an empty path.
    if (path.size() != 1 || !CInstRef(path.front()).HasNoComponents() || GetItemHeight() < kEmptyTextMinHeight ||
        w < kEmptyTextMinWidth)
        return CString();
    return w >= kLongEmptyTextMinWidth ? "<empty schematic>" : "<empty>";
}

void CNavigatorWnd::DrawChildMarker(gfx::Graphics& g, int level, int x) const
{
    const auto& path = GetModulePath();
    if (static_cast<size_t>(level) + 1 >= path.size())
        return;
    const float scale = ThumbnailScale(level);
    const gfx::Rect child = CInstRef(path[static_cast<size_t>(level) + 1]).GetGridRect();
    const float grow = kMarkerGrowth * scale;
    // Example: at scale 0.3, a child at (10, 20) of 40 by 30 units grows by 1.5 pixels a side,
    // giving 15 by 12 at (x + 1.5, 4.5) and a circle of radius 7.5.
    const gfx::RectF r(x + child.X * scale - grow, child.Y * scale - grow, child.Width * scale + 2 * grow,
                       child.Height * scale + 2 * grow);
    if (r.Width <= 0 || r.Height <= 0)
        return;
    const gfx::RectF circle = MarkerCircle(r);
    const float radius = circle.Width / 2;
    const gfx::PointF centre = CentreOf(r);
    const gfx::SmoothingMode before = g.GetSmoothingMode();
    g.SetSmoothingMode(gfx::SmoothingModeAntiAlias);
    gfx::SolidBrush fill{ gfx::Color(kMarkerFillColour) };
    gfx::Pen edge(gfx::Color(kMarkerEdgeColour), 1.0f);
    g.FillEllipse(&fill, circle);
    g.DrawEllipse(&edge, circle);
    // A line to the item's edge, towards the next level's item, ending in
    // an arrow.
    const float end = static_cast<float>(x + GetItemWidth());
    // The arrow takes the last 4 pixels: with the circle ending at 90 and the item at 100, the
    // line runs to 96. A circle ending at 98 leaves 2 pixels for the arrow, and one past the edge
    // leaves none.
    const float arrowFrom = std::max(centre.X + radius, end - 4.0f);
    g.DrawLine(&edge, centre.X + radius, centre.Y, arrowFrom, centre.Y);
    // The arrow cap grows with the pen's width, hence a thicker pen than the line's.
    gfx::Pen arrow(gfx::Color(kMarkerEdgeColour), 4.0f);
    arrow.SetEndCap(gfx::LineCapArrowAnchor);
    if (end > arrowFrom)
        g.DrawLine(&arrow, arrowFrom, centre.Y, end, centre.Y);
    g.SetSmoothingMode(before);
}

gfx::RectF CNavigatorWnd::WirelessMarkerRect(int level, bool partner) const
{
    const auto& path = GetModulePath();
    if (!GetModifier() || level < 0 || static_cast<size_t>(level) >= path.size())
        return gfx::RectF();
    const auto gridRect = [partner](CInstCustom* pModule) {
        const CInstRef module(pModule);
        return partner ? module.GetWirelessPartnerGridRect() : module.GetWirelessSourceGridRect();
    };
    const gfx::Rect here = gridRect(path[static_cast<size_t>(level)]);
    if (here.Width <= 0 || here.Height <= 0)
        return gfx::RectF();
    // Shown on the deepest level that holds it.
    if (static_cast<size_t>(level) + 1 < path.size())
    {
        // Asking the next level is enough to choose: if levels 0 to 2 all hold it, 0 and 1 each
        // see it one deeper and return empty, and only 2 keeps it.
        const gfx::Rect deeper = gridRect(path[static_cast<size_t>(level) + 1]);
        if (deeper.Width > 0 && deeper.Height > 0)
            return gfx::RectF();
    }
    const float scale = ThumbnailScale(level);
    const float grow = kMarkerGrowth * scale;
    // Relative to the item's own left edge; the callers add the item's place in the strip.
    return gfx::RectF(here.X * scale - grow, here.Y * scale - grow, here.Width * scale + 2 * grow,
                      here.Height * scale + 2 * grow);
}

void CNavigatorWnd::DrawWirelessMarker(gfx::Graphics& g, int level, int x) const
{
    bool partner = true;
    // The partner wins: a level that has both markers shows just the partner's circle.
    gfx::RectF r = WirelessMarkerRect(level, true);
    if (IsEmptyRect(r))
    {
        partner = false;
        r = WirelessMarkerRect(level, false);
    }
    if (IsEmptyRect(r))
        return;
    r.X += x;
    const gfx::RectF circle = MarkerCircle(r);
    const gfx::SmoothingMode before = g.GetSmoothingMode();
    g.SetSmoothingMode(gfx::SmoothingModeAntiAlias);
    gfx::SolidBrush fill{ gfx::Color(partner ? kWirelessPartnerFill : kWirelessSourceFill) };
    gfx::Pen edge(gfx::Color(kWirelessEdgeColour), kWirelessPenWidth);
    g.FillEllipse(&fill, circle);
    g.DrawEllipse(&edge, circle);
    g.SetSmoothingMode(before);
}

void CNavigatorWnd::DrawWirelessLine(gfx::Graphics& g, int first) const
{
    // Every level's marker, the source's before the partner's, where its
    // item lies (or would lie) in the strip.
    std::vector<gfx::RectF> markers;
    const int levels = static_cast<int>(GetModulePath().size());
    for (int level = 0; level < levels && markers.size() < 2; level++)
    {
        // A level adds at most one marker, so a source and a partner that share a level give no
        // line between them.
        gfx::RectF r = WirelessMarkerRect(level, false);
        if (IsEmptyRect(r))
            r = WirelessMarkerRect(level, true);
        if (IsEmptyRect(r))
            continue;
        // Levels scrolled off to the left get a negative place: level 0 with level 2 first and
        // items 100 wide starts at -200, and the line enters from the strip's edge.
        r.X += static_cast<float>(GetItemWidth() * (level - first));
        markers.push_back(r);
    }
    if (markers.size() < 2)
        return;
    gfx::GraphicsPath circles;
    circles.AddEllipse(MarkerCircle(markers[0]));
    circles.AddEllipse(MarkerCircle(markers[1]));
    const gfx::Region outside(&circles);
    // The circles' fill is translucent, so a line running to their centres would show through it.
    // Taking both out of the clip ends it at their rims.
    g.ExcludeClip(&outside);
    const gfx::SmoothingMode before = g.GetSmoothingMode();
    g.SetSmoothingMode(gfx::SmoothingModeAntiAlias);
    gfx::Pen line(gfx::Color(kWirelessEdgeColour), kWirelessPenWidth);
    const gfx::PointF from = CentreOf(markers[0]);
    const gfx::PointF to = CentreOf(markers[1]);
    g.DrawLine(&line, from.X, from.Y, to.X, to.Y);
    g.SetSmoothingMode(before);
    // This drops the whole clip, including one a caller might have set, so call this with none in
    // force.
    g.ResetClip();
}

void CNavigatorWnd::DrawViewFrame(gfx::Graphics& g) const
{
    CSchematicModifier* pModel = GetModifier();
    const int level = GetCurrentLevel();
    const int place = level - GetFirstShown();
    // The empty path must be ruled out before ThumbnailScale, which indexes it unchecked.
    if (!pModel || GetModulePath().empty() || place < 0 || place > GetVisibleCount())
        return;
    const float scale = ThumbnailScale(level);
    const gfx::RectF view = pModel->GetVisibleGridRect();
    const float x = static_cast<float>(place * GetItemWidth());
    const gfx::RectF box(x, 0.0f, static_cast<float>(GetItemWidth()), static_cast<float>(GetItemHeight()));
    // The visible grid part in item pixels: at scale 0.3, a view of 200 by 100 units at (100, 50)
    // becomes 60 by 30 at (x + 30, 15).
    const gfx::RectF frame(x + view.X * scale, view.Y * scale, view.Width * scale, view.Height * scale);
    g.SetClip(box);
    // With the frame cut out of the clip, filling the item tints only what the window does not
    // show.
    g.ExcludeClip(frame);
    gfx::SolidBrush outside{ gfx::Color(kOutsideViewColour) };
    g.FillRectangle(&outside, box);
    // Setting the clip again replaces the one with the hole, so the frame's edge can be drawn
    // while a view larger than the item is still cut off at its sides.
    g.SetClip(box);
    gfx::Pen edge(gfx::Color(kCurrentFrameColour), 1.0f);
    edge.SetAlignment(gfx::PenAlignmentInset);
    g.DrawRectangle(&edge, frame);
    g.ResetClip();
}

void CNavigatorWnd::DrawScrollButtons(gfx::Graphics& g) const
{
    const CRect client = GetClientRect();
    const float bottom = static_cast<float>(client.Height());
    const gfx::SmoothingMode before = g.GetSmoothingMode();
    g.SetSmoothingMode(gfx::SmoothingModeHighQuality);
    gfx::SolidBrush face{ gfx::Color(kCurrentItemColour) };
    gfx::Pen edge(gfx::Color(0xFFC3C3C3), 1.0f);
    for (const bool left : { true, false })
    {
        if (left ? !HasLeftButton() : !HasRightButton())
            continue;
        // The left circle begins 2 pixels outside the window and is cut there; the right one ends
        // 1 pixel before the edge: in a window 300 wide it spans 280 to 299.
        const float x = left ? -2.0f : client.Width() - 20.0f;
        const gfx::RectF circle(x, bottom - kButtonSide, kButtonSide, kButtonSide);
        g.FillEllipse(&face, circle);
        g.DrawEllipse(&edge, circle);
        DrawButtonArrow(g, left ? 2.0f : client.Width() - 14.0f, bottom - 14.0f, left);
    }
    g.SetSmoothingMode(before);
}

void CNavigatorWnd::DrawEmptyText(gfx::Graphics& g) const
{
    const CString text = GetEmptyText();
    // The text belongs to the top module's item, which sits at place 0 only while the strip starts
    // at level 0.
    if (text.IsEmpty() || GetFirstShown() != 0)
        return;
    const gfx::RectF box(0.0f, 0.0f, static_cast<float>(GetItemWidth()), static_cast<float>(GetItemHeight()));
    DrawTextInRect(g, text, "Tahoma", 10.5f, kEmptyTextColour, 1, 1, &box, gfx::FontStyleRegular, true);
}

void CNavigatorWnd::Present(const gfx::Bitmap& picture, int x)
{
    CClientGraphics client(this);
    if (gfx::Graphics* pGraphics = client.Get())
    {
        // Goes straight to the window, outside of painting; copying replaces what is there instead
        // of blending with it.
        pGraphics->SetCompositingMode(gfx::CompositingModeSourceCopy);
        pGraphics->DrawImage(const_cast<gfx::Bitmap*>(&picture), static_cast<float>(x), 0.0f);
    }
}

// ---- The slide

void CNavigatorWnd::SlideOneItem(bool backward)
{
    const int w = GetItemWidth();
    const int h = GetItemHeight();
    const int first = GetFirstShown() + (backward ? -1 : 1);
    if (IsCreated() && KeepsPicture() && w >= 1 && h >= 1 && first >= 0)
    {
        // The lower of the old and new first levels, so one picture a single item wider holds both
        // end positions: going from 3 to 2 or from 2 to 3, it starts at level 2.
        const int from = std::min(first, GetFirstShown());
        auto wide = NewPicture(w * (GetVisibleCount() + 1), h);
        if (wide)
        {
            {
                gfx::Graphics g(wide.get());
                gfx::SolidBrush strip{ gfx::Color(kStripColour) };
                g.FillRectangle(&strip, gfx::Rect(0, 0, static_cast<int>(wide->GetWidth()), h));
                DrawItems(g, from, GetVisibleCount() + 1, false);
                DrawWirelessLine(g, from);
            }
            // Larger items move in larger steps, which limits the number of copies: 120 by 100
            // gives 2 pixels and 60 steps, while 60 by 40 rounds to 0 and is raised to 1.
            const int step = std::max(1, w * h / 6000);
            // Forward the picture goes from 0 towards -w, backward from -w towards 0. The loop
            // stops short of the end position, and the call returns only once the slide is over.
            for (int moved = 0; moved < w; moved += step)
                Present(*wide, backward ? -(w - moved) : -moved);
        }
    }
    // Runs even when the slide was skipped, for instance because the wide picture could not be
    // made.
    SetFirstShown(first);
}

// ---- Window

void CNavigatorWnd::OnSize(int width, int height)
{
    Layout(width, height);
    // If Render returns early, the missing layer makes the next Refresh draw the whole strip, not
    // one item over a layer of the old layout.
    m_items.reset();
    Render(false);
}

void CNavigatorWnd::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* pGraphics = paint.Get();
    if (!pGraphics)
        return;
    // Before the first render there is no picture, so the window shows the bare strip.
    if (!m_back)
    {
        gfx::SolidBrush strip{ gfx::Color(kStripColour) };
        const CRect client = GetClientRect();
        pGraphics->FillRectangle(&strip, gfx::Rect(0, 0, client.Width(), client.Height()));
        return;
    }
    pGraphics->SetCompositingMode(gfx::CompositingModeSourceCopy);
    pGraphics->DrawImage(m_back.get(), 0.0f, 0.0f);
}

void CNavigatorWnd::OnLButtonDown(unsigned /*flags*/, CPoint point)
{
    // The buttons lie over the items, so they are tried first; otherwise a click on one would also
    // open the level beneath.
    const int direction = ScrollButtonAt(point.x, point.y);
    if (direction != 0)
    {
        ScrollStrip(direction);
        return;
    }
    const int level = LevelAtPoint(point.x, point.y);
    CSchematicModifier* pModel = GetModifier();
    if (level < 0 || !pModel)
        return;
    pModel->GoToPathLevelClamped(level);
    // The keys stay the schematic's.
    if (CSchematicWnd* pWnd = pModel->GetWindow())
        pWnd->SetFocus();
}
