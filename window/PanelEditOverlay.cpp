// CPanelEditOverlay: contents, selection, hit tests, geometry and the live
// drag of a module's panel objects (the drawing is PanelEditOverlayDraw.cpp).
#include "window/PanelEditOverlay.h"

#include "core/InstCustom.h"
#include "core/InstGuiObject.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/WirelessSender.h"
#include "drawing/TextHelpers.h"
#include "platform/base/Collections.h"
#include "platform/window/KeyState.h"
#include "settings/AppSettings.h"
#include "window/PanelObjects.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kEdgeReach = 3.0f;      // pixels round the area that still take its edges
constexpr unsigned kShiftFlag = 0x0004; // MK_SHIFT
constexpr float kNoArea = 1.1920929e-7f;

// v + 0.5 cut to an integer: the rounding of pixel positions.
int RoundPixel(float v)
{
    // The cast cuts toward zero, so below zero this differs from RoundHalfAway: -1.2 gives 0 here
    // and -1 there.
    return static_cast<int>(v + 0.5f);
}

int RoundHalfAway(float v)
{
    return static_cast<int>(v + (v < 0.0f ? -0.5f : 0.5f));
}

CInstCustom* AsModule(const CInstRef& module)
{
    // The static_cast relies on the IsModule test before it; callers take null as "no module".
    return module.IsModule() ? static_cast<CInstCustom*>(module.Get()) : nullptr;
}

std::vector<CInst*> PanelObjectsOf(CInstCustom* pModule)
{
    std::vector<CInst*> objects;
    CObArray list;
    if (!pModule || !pModule->GetPanelGuiInsts(list))
        return objects;
    for (int i = 0; i < list.GetSize(); i++)
    {
        auto* p = static_cast<CInst*>(list[i]);
        // List order is kept because it is also the stacking order: FindItemAt searches from the
        // back. Dropping repeats lets a later toggle of every item touch each object just once.
        if (IsGuiObject(p) && std::find(objects.begin(), objects.end(), p) == objects.end())
            objects.push_back(p);
    }
    return objects;
}

// Layers exist when exactly one wireless output takes the panel start's
// output 0: its receivers, in its list's order.
std::vector<CGuiItemRef> PanelLayersOf(CInstCustom* pModule)
{
    std::vector<CGuiItemRef> layers;
    CInstModStart* pStart = pModule ? pModule->GetShownPanel() : nullptr;
    CInstOutput* pOut = pStart && pStart->GetOutputCount() > 0 ? pStart->GetOutputAt(0) : nullptr;
    if (!pOut)
        return layers;
    std::vector<CWirelessSender*> senders;
    for (int i = 0; i < pOut->GetLinkCount(); i++)
    {
        CLink* pLink = pOut->GetLink(i);
        CInst* pOwner = pLink && pLink->GetInput() ? pLink->GetInput()->GetOwner() : nullptr;
        auto* pSender = dynamic_cast<CWirelessSender*>(pOwner);
        // Several links into the same sender count once, so the size test below asks for one
        // distinct sender, not one link.
        if (pSender && std::find(senders.begin(), senders.end(), pSender) == senders.end())
            senders.push_back(pSender);
    }
    if (senders.size() != 1)
        return layers;
    CObArray receivers;
    senders.front()->GetReceivers(receivers);
    // Each layer pairs a receiver with its sender. ClickLayer walks this list from the back, so
    // later receivers are hit first.
    for (int i = 0; i < receivers.GetSize(); i++)
        layers.emplace_back(static_cast<CInst*>(receivers[i]), senders.front());
    return layers;
}

bool SameLayer(const CGuiItemRef& a, const CGuiItemRef& b)
{
    // The place in the list is not compared, so a layer that was only reordered still counts as
    // the same one.
    return a.GetItem() == b.GetItem() && a.GetOwner() == b.GetOwner();
}

gfx::RectF Joined(const gfx::RectF& a, const gfx::RectF& b)
{
    gfx::RectF c;
    gfx::RectF::Union(c, a, b);
    return c;
}

bool ContainsHalfOpen(const gfx::RectF& r, int x, int y)
{
    return r.Contains(static_cast<float>(x), static_cast<float>(y));
}
}

float RoundReadoutValue(float value)
{
    // Scales, rounds and scales back: 1.236 becomes 123.6, then 124, then 1.24, and -1.236 becomes
    // -1.24.
    return static_cast<float>(RoundHalfAway(value * 100.0f)) / 100.0f;
}

CPanelEditOverlay::CPanelEditOverlay(const CInstRef& module)
{
    SetModule(module);
}

bool CPanelEditOverlay::SetModule(const CInstRef& module)
{
    CInstCustom* pModule = AsModule(module);
    if (!pModule)
        return false;
    // Must be taken before m_module is overwritten at the end; it decides whether the selection is
    // filtered or emptied.
    const bool same = module == m_module;
    m_items = PanelObjectsOf(pModule);
    m_layers = PanelLayersOf(pModule);
    if (same)
    {
        // Walks the old selection, not m_items, so the order of selecting survives. Objects are
        // compared by pointer only, so one that has left the panel is dropped without being
        // accessed.
        std::vector<CInst*> kept;
        for (CInst* p : m_selection)
            if (std::find(m_items.begin(), m_items.end(), p) != m_items.end())
                kept.push_back(p);
        m_selection = kept;
        const bool layerKept = std::any_of(m_layers.begin(), m_layers.end(),
                                           [&](const CGuiItemRef& l) { return SameLayer(l, m_clickedLayer); });
        if (!layerKept)
            m_clickedLayer = CGuiItemRef();
    }
    else
    {
        m_selection.clear();
        m_clickedLayer = CGuiItemRef();
    }
    m_module = module;
    return true;
}

// ---- Selection

bool CPanelEditOverlay::IsSelected(CInst* pItem) const
{
    return std::find(m_selection.begin(), m_selection.end(), pItem) != m_selection.end();
}

void CPanelEditOverlay::ToggleSelected(CInst* pItem)
{
    auto it = std::find(m_selection.begin(), m_selection.end(), pItem);
    // Removal comes first and needs no type test; only an object about to be added must be a panel
    // object.
    if (it != m_selection.end())
        m_selection.erase(it);
    else if (IsGuiObject(pItem))
        m_selection.push_back(pItem);
}

void CPanelEditOverlay::ReplaceSelection(const std::vector<CInst*>& items)
{
    // The list passed in must not be this overlay's own selection, which is emptied here before it
    // is read.
    m_selection.clear();
    for (CInst* p : items)
        if (!IsSelected(p))
            ToggleSelected(p);
}

void CPanelEditOverlay::SelectItems(const std::vector<CInst*>& items, bool add)
{
    if (!add)
        m_selection.clear();
    // An object listed twice would cancel itself out. The band selection cannot cause that, since
    // it collects from m_items, where each object occurs once.
    for (CInst* p : items)
        ToggleSelected(p);
}

std::vector<CInst*> CPanelEditOverlay::CollectItemsInRect(const gfx::RectF& rect, float zoom, bool enclose) const
{
    std::vector<CInst*> found;
    // Negative sizes fail here as well, so a band has to be given with its top-left corner first
    // to find anything.
    if (rect.Width <= kNoArea || rect.Height <= kNoArea)
        return found;
    for (CInst* p : m_items)
    {
        const gfx::RectF r = GuiObjectGetScaledRect(p, zoom);
        if (enclose ? rect.Contains(r) : rect.IntersectsWith(r))
            found.push_back(p);
    }
    return found;
}

void CPanelEditOverlay::SelectByBand(int x1, int y1, int x2, int y2, float zoom, bool add, bool enclose)
{
    int px = x1, py = y1;
    // Only the first corner is converted. The mapping shifts without scaling, so the width and
    // height are the same in view and panel pixels.
    ViewToPanel(px, py, zoom);
    const gfx::RectF band(static_cast<float>(px), static_cast<float>(py), static_cast<float>(x2 - x1),
                          static_cast<float>(y2 - y1));
    SelectItems(CollectItemsInRect(band, zoom, enclose), add);
}

void CPanelEditOverlay::SelectItemsInsideBand(int x1, int y1, int x2, int y2, float zoom, bool add)
{
    SelectByBand(x1, y1, x2, y2, zoom, add, true);
}

void CPanelEditOverlay::SelectItemsTouchingBand(int x1, int y1, int x2, int y2, float zoom, bool add)
{
    SelectByBand(x1, y1, x2, y2, zoom, add, false);
}

bool CPanelEditOverlay::ClickItem(unsigned keyFlags, int x, int y, float zoom)
{
    ViewToPanel(x, y, zoom);
    CInst* pHit = nullptr;
    // A miss leaves the selection as it was; the caller decides whether a press on empty ground
    // clears it.
    if (!FindItemAt(x, y, &pHit, zoom))
        return false;
    if (keyFlags & kShiftFlag)
    {
        ToggleSelected(pHit);
        return true;
    }
    // A plain press on an object already selected falls through with the selection unchanged, so
    // pressing one of several keeps them all selected.
    if (!IsSelected(pHit))
    {
        ReplaceSelection({ pHit });
        return true;
    }
    // Alt reaches the objects a selected one covers.
    CInst* pBelow = nullptr;
    // A negative GetKeyState means the key is down. The search wraps round to pHit itself when
    // nothing else lies at the point, and a multiple selection then shrinks to pHit.
    if (GetKeyState(VK_MENU) < 0 && FindItemAt(x, y, &pBelow, zoom, pHit))
        ReplaceSelection({ pBelow });
    return true;
}

bool CPanelEditOverlay::ClickLayer(int x, int y, float zoom)
{
    ViewToPanel(x, y, zoom);
    // From the back, so that where layers overlap the later one wins.
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it)
    {
        const CInstRef layer(it->GetItem());
        if (!layer.HitTestGuiRects(x, y, zoom))
            continue;
        m_clickedLayer = *it;
        m_selection.clear();
        // Filtering m_items gives the selection in panel order and leaves out layer objects that
        // are not among this panel's items.
        for (CInst* p : m_items)
            if (layer.HasGuiItem(p))
                m_selection.push_back(p);
        return true;
    }
    // A miss forgets the clicked layer but leaves the object selection alone.
    m_clickedLayer = CGuiItemRef();
    return false;
}

bool CPanelEditOverlay::ClickedLayerHasNext() const
{
    const int order = m_clickedLayer.GetOrder();
    // Orders count from 0, and a negative one means there is no place in a list. With a maximum of
    // 2, orders 0 and 1 have a next layer and 2 has none.
    return order >= 0 && order < m_clickedLayer.GetMaxOrder();
}

bool CPanelEditOverlay::ClickedLayerHasPrevious() const
{
    return m_clickedLayer.GetOrder() > 0;
}

// ---- Hit tests

bool CPanelEditOverlay::FindItemAt(int x, int y, CInst** ppItem, float zoom, CInst* pStart) const
{
    const int count = static_cast<int>(m_items.size());
    int from = count - 1;
    if (pStart)
    {
        auto it = std::find(m_items.begin(), m_items.end(), pStart);
        // For the lowest object this is -1, so the first search finds nothing and the wrapped one
        // takes over. A start object not in the list leaves the search beginning at the top.
        if (it != m_items.end())
            from = static_cast<int>(it - m_items.begin()) - 1;
    }
    const auto search = [&](int top) {
        for (int i = top; i >= 0; i--)
        {
            // The output pointer is written only on a hit; callers must go by the return value.
            if (ContainsHalfOpen(GuiObjectGetScaledRect(m_items[i], zoom), x, y))
            {
                *ppItem = m_items[i];
                return true;
            }
        }
        return false;
    };
    // Below the start first; then round from the top again.
    return search(from) || (pStart && search(count - 1));
}

bool CPanelEditOverlay::HasItemAt(int x, int y, float zoom) const
{
    CInst* pHit = nullptr;
    return FindItemAt(x, y, &pHit, zoom);
}

gfx::RectF CPanelEditOverlay::AreaRect(float zoom) const
{
    const gfx::RectF p = m_module.GetPanelRect(zoom);
    // Moved to (0, 0) because panel pixels count from the area's corner, while GetPanelRect
    // carries its own offset.
    return gfx::RectF(0.0f, 0.0f, p.Width, p.Height);
}

bool CPanelEditOverlay::HitTestPanelArea(int x, int y, float zoom) const
{
    if (!AsModule(m_module))
        return false;
    ViewToPanel(x, y, zoom);
    gfx::RectF reach = AreaRect(zoom);
    reach.Inflate(kEdgeReach, kEdgeReach);
    return ContainsHalfOpen(reach, x, y);
}

int CPanelEditOverlay::HitTestPanelEdge(int x, int y, float zoom) const
{
    if (!AsModule(m_module))
        return kPanelEdgeNone;
    ViewToPanel(x, y, zoom);
    const gfx::RectF a = m_module.GetPanelRect(zoom);
    // ViewToPanel has taken the area's offset off; it is added back so that the point and the
    // rectangle share one origin.
    const float px = static_cast<float>(x) + a.X, py = static_cast<float>(y) + a.Y;
    gfx::RectF reach = a;
    reach.Inflate(kEdgeReach, kEdgeReach);
    // The distances below are to endless lines, so without this test a point far below the panel
    // but in line with its left side would count as on that edge.
    if (!reach.Contains(px, py))
        return kPanelEdgeNone;
    const float dl = std::fabs(px - a.X), dt = std::fabs(py - a.Y);
    const float dr = std::fabs(px - a.GetRight()), db = std::fabs(py - a.GetBottom());
    // Called only when the top or bottom is at least as near as a side already within reach, so
    // falling back to the bottom never names an edge out of reach.
    const auto topOrBottom = [&] { return dt < db && dt < kEdgeReach ? kPanelEdgeTop : kPanelEdgeBottom; };
    if (dl < kEdgeReach)
        return dl < dt && dl < db ? kPanelEdgeLeft : topOrBottom();
    if (dr < kEdgeReach)
        return dr < dt && dr < db ? kPanelEdgeRight : topOrBottom();
    if (dt < kEdgeReach)
        return kPanelEdgeTop;
    if (db < kEdgeReach)
        return kPanelEdgeBottom;
    return kPanelEdgeNone;
}

bool CPanelEditOverlay::HitTestResizeHandle(int x, int y, float zoom) const
{
    ViewToPanel(x, y, zoom);
    // Without a selection the handle rectangle is empty, and a half-open test on it contains no
    // point.
    return ContainsHalfOpen(GetResizeHandleRect(zoom), x, y);
}

bool CPanelEditOverlay::HitTestReadout(int x, int y, float zoom, gfx::Graphics& graphics) const
{
    if (m_selection.empty())
        return false;
    gfx::RectF box = GetReadoutRect(zoom);
    gfx::RectF text;
    // GetReadoutRect gives only a nominal width. The measured one replaces it, while position and
    // height stay, so clicks beside a short text miss.
    MeasureTextRect(&text, graphics, GetReadoutText(zoom), "Arial", ReadoutEmSize(zoom), 1, 1000.0f);
    box.Width = text.Width;
    ViewToPanel(x, y, zoom);
    return ContainsHalfOpen(box, x, y);
}

// ---- Geometry

void CPanelEditOverlay::ViewToPanel(int& x, int& y, float zoom) const
{
    // The box's corner is rounded to a whole pixel first, then the fractional inset and panel
    // offset come off and the cast cuts the rest. With r.X 10.6, inset 2.25 and p.X 3, view x 50
    // gives 50 - 11 - 5.25 = 33.75, so 33.
    const gfx::RectF r = m_module.GetRect(zoom);
    const gfx::PointF inset = m_module.GetPanelInset(zoom);
    const gfx::RectF p = m_module.GetPanelRect(zoom);
    x = static_cast<int>(static_cast<float>(x - RoundPixel(r.X)) - inset.X - p.X);
    y = static_cast<int>(static_cast<float>(y - RoundPixel(r.Y)) - inset.Y - p.Y);
}

void CPanelEditOverlay::PanelToView(int& x, int& y, float zoom) const
{
    // Adds the same three terms that ViewToPanel subtracts, with the same rounding of the box's
    // corner; the two must be changed together.
    const gfx::RectF r = m_module.GetRect(zoom);
    const gfx::PointF inset = m_module.GetPanelInset(zoom);
    const gfx::RectF p = m_module.GetPanelRect(zoom);
    x = static_cast<int>(static_cast<float>(RoundPixel(r.X) + x) + inset.X + p.X);
    y = static_cast<int>(static_cast<float>(RoundPixel(r.Y) + y) + inset.Y + p.Y);
}

gfx::PointF CPanelEditOverlay::ViewToPanelF(gfx::PointF view, float zoom) const
{
    const gfx::RectF r = m_module.GetRect(zoom);
    const gfx::PointF inset = m_module.GetPanelInset(zoom);
    const gfx::RectF p = m_module.GetPanelRect(zoom);
    // Unlike the integer version this does not round the box's corner or cut the result, so
    // fractions of a pixel survive.
    return gfx::PointF(view.X - r.X - inset.X - p.X, view.Y - r.Y - inset.Y - p.Y);
}

gfx::RectF CPanelEditOverlay::GetSelectionBounds(float zoom) const
{
    if (m_selection.empty())
        return gfx::RectF();
    // Starts from a real object, since an empty rectangle would draw the bounds toward the panel's
    // origin.
    gfx::RectF bounds = GuiObjectGetScaledRect(m_selection.front(), zoom);
    for (CInst* p : m_selection)
        bounds = Joined(bounds, GuiObjectGetScaledRect(p, zoom));
    return bounds;
}

gfx::RectF CPanelEditOverlay::GetReadoutRect(float zoom) const
{
    if (m_selection.empty())
        return gfx::RectF();
    const gfx::RectF b = GetSelectionBounds(zoom);
    const float h = 1.4f * zoom;
    // Above the selection when it fits there, else below it.
    const float top = h <= b.Y ? b.Y - h : b.GetBottom();
    return gfx::RectF(b.X, top, 20.0f * zoom, h);
}

gfx::RectF CPanelEditOverlay::GetResizeHandleRect(float zoom) const
{
    if (m_selection.empty())
        return gfx::RectF();
    const gfx::RectF b = GetSelectionBounds(zoom);
    // Half the side, so the square reaches a quarter of a grid unit beyond the selection's corner;
    // GetSelectionClientRect must grow by at least that.
    const float a = zoom * 0.25f;
    return gfx::RectF(b.GetRight() - a, b.GetBottom() - a, 2 * a, 2 * a);
}

CPoint CPanelEditOverlay::GetSelectionClientOrigin(float zoom, float scrollX, float scrollY) const
{
    const gfx::RectF b = GetSelectionBounds(zoom);
    // Scrolling is taken off in panel pixels before the shift to the window. Without a selection
    // this yields the position of the panel's origin.
    int x = RoundPixel(b.X - scrollX), y = RoundPixel(b.Y - scrollY);
    PanelToView(x, y, zoom);
    return CPoint(x, y);
}

CRect CPanelEditOverlay::GetSelectionClientRect(float zoom, float scrollX, float scrollY) const
{
    gfx::RectF u = Joined(GetSelectionBounds(zoom), GetReadoutRect(zoom));
    for (const CGuiItemRef& layer : m_layers)
    {
        const CInstRef ref(layer.GetItem());
        // Only layers with two or more objects have a frame. It spans all of them, so moving one
        // selected object changes the whole frame and its full bounds need repainting.
        if (!ref.HasSeveralGuiRects())
            continue;
        if (std::any_of(m_selection.begin(), m_selection.end(), [&](CInst* p) { return ref.HasGuiItem(p); }))
            u = Joined(u, ref.GetGuiBounds(zoom));
    }
    // Outside the area the marks at its edge change too.
    const gfx::RectF p = m_module.GetPanelRect(zoom);
    // The area drawn in by one grid unit on each side, so a selection lying only in the outer
    // strip is also handled as being outside.
    const gfx::RectF a(zoom, zoom, p.Width - 2 * zoom, p.Height - 2 * zoom);
    if (!u.IntersectsWith(a))
    {
        // Stretches the rectangle until it meets the inner area. With that area spanning 16 to
        // 384, a selection from 500 to 540 becomes 384 to 540, which takes in the strip along the
        // right edge.
        const float left = std::min(u.X, a.GetRight()), top = std::min(u.Y, a.GetBottom());
        const float right = std::max(u.GetRight(), a.X), bottom = std::max(u.GetBottom(), a.Y);
        u = gfx::RectF(left, top, right - left, bottom - top);
    }
    CRect rect(RoundPixel(u.X - scrollX), RoundPixel(u.Y - scrollY), RoundPixel(u.GetRight() - scrollX),
               RoundPixel(u.GetBottom() - scrollY));
    int ox = 0, oy = 0;
    // Converting the origin once gives a single whole-pixel shift for the rectangle, so its
    // rounded size is not changed by a second rounding.
    PanelToView(ox, oy, zoom);
    rect.OffsetRect(ox, oy);
    // Covers the part of the resize handle outside the selection, a quarter of the zoom, and at
    // least 2 pixels at small zooms.
    const int grow = std::max(2, static_cast<int>(zoom * 0.25f));
    rect.InflateRect(grow, grow);
    return rect;
}

CString CPanelEditOverlay::GetReadoutText(float zoom) const
{
    CString text;
    // A zoom of zero would divide by zero in both branches below.
    if (m_selection.empty() || zoom == 0.0f)
        return text;
    for (size_t i = 0; i < m_selection.size(); i++)
    {
        const CString caption = GuiObjectGetParentCaption(m_selection[i]);
        if (caption.IsEmpty())
            continue;
        text += caption;
        text += i + 1 < m_selection.size() ? ", " : " ";
    }
    const gfx::RectF b = GetSelectionBounds(zoom);
    CString position;
    const CAppSettings& settings = CAppSettings::Instance();
    if (settings.m_showMeasurementsInPixels)
    {
        // Converts from the current zoom to the default one: with a default of 16 and a zoom of
        // 32, an X of 64 reads as 32.
        const float scale = settings.m_defaultZoom / zoom;
        position.Format("(%.6g,%.6g) pxl", RoundReadoutValue(b.X * scale), RoundReadoutValue(b.Y * scale));
    }
    else
    {
        position.Format("(%.6g,%.6g) sqr", RoundReadoutValue(b.X / zoom), RoundReadoutValue(b.Y / zoom));
    }
    return text + position;
}

// ---- Dragging

void CPanelEditOverlay::StoreAnchor(float zoom)
{
    // The anchor is the selection's corner in panel pixels at this zoom. SnapOffset measures from
    // it, so it has to be stored before the objects move.
    const gfx::RectF b = GetSelectionBounds(zoom);
    m_anchor = gfx::PointF(b.X, b.Y);
}

void CPanelEditOverlay::SnapOffset(float& dx, float& dy, float step, bool snap, bool clamp) const
{
    const float ax = m_anchor.X, ay = m_anchor.Y;
    if (snap && step > 0.0f)
    {
        const auto onGrid = [step](float v) { return step * static_cast<float>(RoundHalfAway(v / step)); };
        // Anchor and offset are snapped separately, and the sum of two multiples of step is again
        // one. With step 8, anchor 10 and offset 9, dx becomes 8 - 10 + 8 = 6 and the corner lands
        // on 16.
        dx = onGrid(ax) - ax + onGrid(dx);
        dy = onGrid(ay) - ay + onGrid(dy);
    }
    if (clamp)
    {
        // Comes after snapping, which can itself carry the corner below zero. The corner then sits
        // at exactly 0, still a grid line. Nothing limits the right or bottom.
        if (ax + dx < 0.0f)
            dx = -ax;
        if (ay + dy < 0.0f)
            dy = -ay;
    }
}

void CPanelEditOverlay::OffsetSelection(float dx, float dy, float zoom)
{
    // The offset is applied as given; a caller that wants it snapped or clamped runs SnapOffset
    // first.
    OffsetGuiItems(m_selection, dx, dy, zoom);
}

void CPanelEditOverlay::ResizeSingleSelection(float width, float height, float zoom)
{
    // Does nothing for an empty or multiple selection.
    if (m_selection.size() == 1)
        GuiObjectResize(m_selection.front(), width, height, zoom);
}
