// CSchematicWnd's painting: WM_PAINT through the back buffer, the one
// routine that renders the view, the immediate redraws the engine and the
// editor ask for, and the picture of the whole board for fast panning.
#include "window/SchematicWnd.h"

#include "audio/Synth.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "drawing/GraphicsQualityGuard.h"
#include "drawing/RoundRect.h"
#include "drawing/TextHelpers.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/Clipboard.h"
#include "settings/ProcessFlags.h"

#include <algorithm>
#include <cmath>

namespace
{
// Shown during a pan wherever the pan picture does not reach the edge of the client area.
constexpr gfx::ARGB kPanBackground = 0xFFD8D8D8;
// The top byte of these colours is the alpha: 0x32 is 50 of 255, so the button under the fill
// stays visible, while the outline's 0xFF is opaque.
constexpr gfx::ARGB kHoverButtonFill = 0x32404040;
constexpr gfx::ARGB kHoverButtonOutline = 0xFFBEBEBE;
constexpr gfx::ARGB kBandColour = 0x64000000;
constexpr float kBandWidth = 1.3f;
// A hover rectangle no larger than this in either direction counts as empty, so a float that is
// zero or almost zero draws no button.
constexpr float kMinExtent = 1.1920929e-7f;
// The pan picture is a square whose side grows with the zoom, so its memory grows with the zoom
// squared. This limit caps the side at 4 * (kGridExtent + 2) pixels; above it a pan redraws the
// view at each step.
constexpr float kPanImageMaxZoom = 4.0f;

// The host badge: a black strip with a round left end in the lower right
// corner, wide when the client area leaves room for it.
constexpr int kBadgeWideWidth = 166;
constexpr int kBadgeNarrowWidth = 55;
constexpr int kBadgeWideMinClient = 162;
constexpr int kBadgeStripMaxWidth = 120;
constexpr int kBadgeStripHeight = 16;
constexpr gfx::ARGB kBadgeBlack = 0xFF000000;
constexpr gfx::ARGB kBadgeInk = 0xFFFFFFFF;

// Immediate redraws take the engine's trigger lock when there is an engine.
class CTriggerLock
{
public:
    // The redraws nest: RedrawAllNow holds this lock while it reaches RenderView, which takes it
    // again on the same thread. The engine's lock must therefore be re-entrant, and each level
    // must release exactly once.
    explicit CTriggerLock(CSynth* pSynth) : m_pSynth(pSynth)
    {
        if (m_pSynth)
            m_pSynth->LockTriggers();
    }
    ~CTriggerLock()
    {
        if (m_pSynth)
            m_pSynth->UnlockTriggers();
    }
    // A copy would release the lock a second time when it is destroyed.
    CTriggerLock(const CTriggerLock&) = delete;
    CTriggerLock& operator=(const CTriggerLock&) = delete;

private:
    CSynth* m_pSynth;
};

gfx::Rect ToGfx(const CRect& r)
{
    return gfx::Rect(r.left, r.top, r.Width(), r.Height());
}
}

// ---- Helpers

bool CSchematicWnd::IsGestureRunning() const
{
    // OnPaint skips its work while this holds. A placed drop no longer counts, so normal painting
    // resumes although m_dropping is still set.
    return (m_dropping && !m_dropPlaced) || m_resizing || m_linkDragging || m_bandSelecting || m_bendDragging ||
        m_mouseCaptured || m_panelPress || m_panelKeyMove;
}

bool CSchematicWnd::AreItemRedrawsBlocked(const CInstRef& item) const
{
    // Differs from IsGestureRunning on purpose-relevant points: a captured component or a panel
    // press does not block, so a knob being turned can still redraw itself, while any drop, placed
    // or not, and a running pan do block. An item drawn straight to the screen then would land on
    // top of the gesture's picture.
    return m_dropping || m_resizing || m_linkDragging || m_bandSelecting || m_panActive || m_bendDragging ||
        m_suppressItemRedraws || item.IsEmpty();
}

CRect CSchematicWnd::ToClientRect(const gfx::RectF& viewRect) const
{
    const gfx::RectF c = m_pModel->ViewRectToClient(viewRect.X, viewRect.Y, viewRect.Width, viewRect.Height);
    // Each edge is rounded by itself, not the width, so rectangles that touch in the view still
    // touch in pixels. A left of 10.4 and a width of 5.3 give 10 and, from 15.7, 16: six pixels
    // wide.
    return CRect(static_cast<int>(c.X + 0.5f), static_cast<int>(c.Y + 0.5f), static_cast<int>(c.GetRight() + 0.5f),
                 static_cast<int>(c.GetBottom() + 0.5f));
}

void CSchematicWnd::ReportSurfaceFailure(const CachedSurface& surface)
{
    if (m_surfaceFailureReported)
        return;
    // Set before the message is posted and not cleared here, so a surface that fails at every
    // paint is reported once and does not bury the user in boxes.
    m_surfaceFailureReported = true;
    CString text;
    text.Format("CSchematicWnd::OnPaint> cannot make a drawing surface of %d x %d pixels", surface.GetWidth(),
                surface.GetHeight());
    // Not from inside the paint: a message box runs the loop.
    PostToMainThread([text] { ShowMessage(text, MB_OK | MB_ICONERROR); });
}

bool CSchematicWnd::PresentBackBuffer(gfx::Graphics& target)
{
    // The first Present fails whenever there is no picture yet; a second
    // failure means no surface can be made, and trying again would not end.
    if (m_backBuffer.Present(target))
        return true;
    // A null clip renders the whole view, since a buffer without a picture has no old part worth
    // keeping.
    if (gfx::Graphics* pGraphics = m_backBuffer.GetGraphics())
        RenderView(*pGraphics, nullptr);
    if (m_backBuffer.Present(target))
        return true;
    ReportSurfaceFailure(m_backBuffer);
    return false;
}

void CSchematicWnd::PresentContentCache(gfx::Graphics& target, const gfx::RectF& view)
{
    // The modules are drawn only when the cache has no picture. Whoever changes them must reset
    // m_contentCache first, or the old picture is shown again.
    if (m_contentCache.Present(target))
        return;
    if (gfx::Graphics* pGraphics = m_contentCache.GetGraphics())
    {
        // While the selection moves the cache holds everything else: the
        // moving items are drawn over it where they are at each step.
        if (m_dropping)
            m_pModel->DrawModuleViewWithoutSelection(*pGraphics, view);
        else
            m_pModel->DrawModuleView(*pGraphics, view);
    }
    if (!m_contentCache.Present(target))
        ReportSurfaceFailure(m_contentCache);
}

// ---- WM_PAINT and rendering

bool CSchematicWnd::OnEraseBkgnd(gfx::Graphics& /*graphics*/)
{
    // Everything is painted from the back buffer: erasing would flicker.
    return true;
}

void CSchematicWnd::OnPaint()
{
    // Constructed before the early return, so that path goes through it too: Windows sends
    // WM_PAINT again and again while the update region is not validated.
    CPaintGraphics paint(this);
    if (!m_forcePaint && !m_pModel->IsApplicationMode() && IsGestureRunning())
        return;     // the gestures paint through the immediate redraws
    // The flag lets one paint through in the middle of a gesture. Losing the focus and a left
    // press without the focus set it.
    m_forcePaint = false;
    if (m_backBufferStale)
    {
        // Item redraws go to the screen alone and leave the buffer behind. It is rebuilt here
        // before it is presented, or the item's old look would come back.
        RepaintBackBuffer();
        m_backBufferStale = false;
    }
    if (paint.Get())
        PresentBackBuffer(*paint.Get());
}

void CSchematicWnd::RenderView(gfx::Graphics& target, const CRect* pClip)
{
    // The first render starts the clock timer; later ones find m_clockTimer set and leave it
    // alone.
    if (m_clockTimer == 0)
        StartTimer(kTimerClock, kClockMs);
    CTriggerLock lock(GetSynth());
    // The clip set below must not outlive this call, because the back buffer's graphics is used
    // again. Both ways out, the pan picture's early return and the normal end, restore this state.
    const gfx::GraphicsState state = target.Save();
    if (pClip)
        target.IntersectClip(gfx::RectF(ToGfx(*pClip)));
    const CRect client = GetClientRect();
    const gfx::RectF view(0, 0, static_cast<float>(client.Width()), static_cast<float>(client.Height()));
    const float z = m_pModel->GetZoom();

    if (m_panImageMode)
    {
        gfx::SolidBrush back{gfx::Color(kPanBackground)};
        target.FillRectangle(&back, view);
        if (m_panImage)
        {
            const gfx::PointF o = m_pModel->GetScrollOrigin();
            CRect part;
            // Cuts the visible window out of the board's picture. With the origin at (300, 200), a
            // client of 800 x 600 and a picture of 1000 x 1000, the part runs from (300, 200) to
            // (1000, 800): 700 x 600 pixels are drawn and the last 100 columns keep the
            // background. No overlap leaves only the background.
            if (part.IntersectRect(CRect(int(o.X), int(o.Y), int(o.X) + client.Width(), int(o.Y) + client.Height()),
                                   CRect(0, 0, int(m_panImage->GetWidth()), int(m_panImage->GetHeight()))))
            {
                std::unique_ptr<gfx::Bitmap> pPart(
                    m_panImage->Clone(part.left, part.top, part.Width(), part.Height(), gfx::PixelFormat32bppPARGB));
                if (pPart)
                    target.DrawImage(pPart.get(), 0.0f, 0.0f);
            }
        }
        DrawHostBadge(target);
        target.Restore(state);
        return;
    }

    const bool application = m_pModel->IsApplicationMode();
    // During these gestures the modules are copied from the cache, only inside the clip, and the
    // moving part is drawn over them below. That keeps each step cheap on a large schematic.
    if ((m_dropping && !m_dropPlaced) || m_resizing || m_linkDragging || m_bandSelecting || m_bendDragging ||
        m_panelBand)
    {
        const CRect clip = pClip ? *pClip : client;
        m_contentCache.PresentRect(target, &clip);
    }
    else if (application)
    {
        // Application mode bypasses the cache: its modules are drawn afresh at every render.
        m_pModel->DrawModuleView(target, view);
    }
    else
    {
        PresentContentCache(target, view);
    }
    // The cache was filled without the selection while a drop runs, so the moving items must be
    // added here or they would vanish.
    if (m_dropping && !application)
        m_pModel->DrawSelectedItems(target);

    if (!application)
        DrawEditingLayer(target, view);
    if (m_linkDragging)
        DrawDraggedLink(target);
    if (m_bandSelecting || m_panelBand)
    {
        GraphicsQualityGuard quality(target);
        gfx::Pen band(gfx::Color(kBandColour), kBandWidth);
        // The dashes follow the zoom: at a zoom of 8 the pattern is 4 on and 2 off.
        const gfx::REAL dashes[] = { z * 0.5f, z * 0.25f };
        band.SetDashPattern(dashes, 2);
        const gfx::PointF o = m_pModel->GetScrollOrigin();
        // The band is kept in view coordinates, so the scroll origin is taken off to place it in
        // the client area. It therefore stays on the same spot of the board when the view scrolls.
        target.DrawRectangle(&band, gfx::RectF(m_bandRect.left - o.X, m_bandRect.top - o.Y,
                                               static_cast<float>(m_bandRect.Width()),
                                               static_cast<float>(m_bandRect.Height())));
    }
    if (m_linkHover && !application)
        DrawHoveredLink(target);
    if (!application)
        DrawLinkCandidates(target);
    // Drawn last, so that nothing of the schematic covers it. The pan picture's branch does the
    // same before it returns.
    DrawHostBadge(target);
    target.Restore(state);
}

// ---- Host badge

bool CSchematicWnd::ShowsHostBadge() const
{
    CSynth* pSynth = GetSynth();
    return pSynth && !pSynth->GetRunFlag() && GetHXHostFlag() != 0;
}

CRect CSchematicWnd::HostBadgeStrip() const
{
    // The empty rectangle intersects nothing, so PaintRegionToScreen needs no test of its own for
    // a hidden badge.
    if (!ShowsHostBadge())
        return CRect();
    const CRect client = GetClientRect();
    // At most 120 pixels, and 4 less than the client when that is narrower: a client of 300 gives
    // 120, one of 100 gives 96.
    const int width = std::min(kBadgeStripMaxWidth, client.Width() - 4);
    return CRect(client.right - width, client.bottom - kBadgeStripHeight, client.right, client.bottom);
}

void CSchematicWnd::DrawHostBadge(gfx::Graphics& graphics)
{
    if (!ShowsHostBadge())
        return;
    const CRect client = GetClientRect();
    const bool wide = client.Width() >= kBadgeWideMinClient;
    const float a = static_cast<float>(wide ? kBadgeWideWidth : kBadgeNarrowWidth);
    const float right = static_cast<float>(client.right);
    const float bottom = static_cast<float>(client.bottom);
    const gfx::GraphicsState state = graphics.Save();
    graphics.IntersectClip(gfx::RectF(right - a, bottom - 14, a, 16));
    gfx::SolidBrush black{gfx::Color(kBadgeBlack)};
    graphics.SetSmoothingMode(gfx::SmoothingModeNone);
    // The rectangle begins at the circle's centre, so the two join without a gap. In a client 400
    // wide the wide badge's clip starts at 234, the circle spans 236 to 268 and the rectangle
    // starts at 252. Smoothing is off here to keep the straight edges sharp.
    graphics.FillRectangle(&black, gfx::RectF(right - a + 18, bottom - 14, a, 16));
    // The clip cuts the circle's left end off as the badge's round end.
    graphics.SetSmoothingMode(gfx::SmoothingModeHighQuality);
    graphics.FillEllipse(&black, right - a + 2, bottom - 15, 32.0f, 32.0f);
    // The maker's picture: the program's name on the wide badge, its
    // initial on the narrow one.
    const gfx::RectF picture = wide ? gfx::RectF(right - 148, bottom - 12, 140, 12)
                                    : gfx::RectF(right - 39, bottom - 12, 32, 12);
    DrawTextInRect(graphics, wide ? "Schematic Runtime" : "SR", "Arial", 10.0f, kBadgeInk, 0, 1, &picture,
                   gfx::FontStyleBold, true);
    // The clip goes back; the smoothing stays on, as callers expect.
    graphics.Restore(state);
    graphics.SetSmoothingMode(gfx::SmoothingModeHighQuality);
}

void CSchematicWnd::DrawEditingLayer(gfx::Graphics& target, const gfx::RectF& view)
{
    const float z = m_pModel->GetZoom();
    // While a placed drop is still pending the schematic layer is left out; the hover button and
    // the highlights below are drawn regardless.
    if (!(m_dropping && m_dropPlaced && m_dropPending))
    {
        // The rubber band's base selection is drawn by the band's own work.
        m_pModel->DrawSchematic(target, view, !m_bandSelecting, IsToolboxHandOverHovered(), !m_dropping,
                                m_bandSelecting);
    }
    if (m_hoverRect.Width > kMinExtent && m_hoverRect.Height > kMinExtent)
    {
        GraphicsQualityGuard quality(target);
        gfx::SolidBrush fill{gfx::Color(kHoverButtonFill)};
        FillRoundRectPath(target, fill, m_hoverRect.X, m_hoverRect.Y, m_hoverRect.Width, m_hoverRect.Height, z * 0.25f);
        gfx::Pen outline(gfx::Color(kHoverButtonOutline), z * 0.125f);
        DrawRoundRectPath(target, &outline, m_hoverRect.X, m_hoverRect.Y, m_hoverRect.Width, m_hoverRect.Height,
                          z * 0.25f);
    }
    if (m_labelHover)
        DrawLabelHighlight(target, false);
    if (m_connectorBandActive)
        DrawConnectorHighlight(target, m_connectorBand);
    if (m_targetBand.IsActive())
        DrawConnectorHighlight(target, m_targetBand.GetRect());
}

void CSchematicWnd::RepaintBackBuffer()
{
    // A picture nobody sees is not drawn: a console run draws no text, so
    // it never starts the font machinery.
    if (m_backBuffer.GetWidth() < 1 || m_backBuffer.GetHeight() < 1 || !KeepsPicture())
        return;
    // Both surfaces are dropped, so the modules are drawn anew as well. Only the buffer is
    // updated: the caller still has to present it, as SelectPressedItem does with RedrawRectNow.
    m_backBuffer.Reset();
    m_contentCache.Reset();
    m_backBuffer.Allocate();
    if (gfx::Graphics* pGraphics = m_backBuffer.GetGraphics())
        RenderView(*pGraphics, nullptr);
}

// ---- Immediate redraws

void CSchematicWnd::RedrawAllNow()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || !IsCreated())
        return;
    if (!IsMainThread())
    {
        // The engine asked from another thread: paint from the loop.
        std::weak_ptr<bool> alive = m_alive;
        // The window may be destroyed before the loop runs this. The weak pointer is checked
        // before the window is touched, and the call then starts again from the top on the main
        // thread.
        PostToMainThread([this, alive] {
            if (auto p = alive.lock(); p && *p)
                RedrawAllNow();
        });
        return;
    }
    CTriggerLock lock(pSynth);
    if (m_panImageMode)
    {
        // A pan step changes only the scroll origin, so the surfaces are kept and the new part of
        // the pan picture is copied through the buffer.
        RedrawRectNow(GetClientRect());
    }
    else
    {
        CClientGraphics client(this);
        // With both pictures gone the Present below fails at first, which is what makes
        // PresentBackBuffer render everything again.
        m_backBuffer.Reset();
        m_contentCache.Reset();
        if (client.Get())
            PresentBackBuffer(*client.Get());
    }
    // The scroll bars are set after the painting, from the origin just drawn, so they follow every
    // full redraw, pans included.
    const gfx::PointF o = m_pModel->GetScrollOrigin();
    SetScrollPos(SB_HORZ, static_cast<int>(o.X), true);
    SetScrollPos(SB_VERT, static_cast<int>(o.Y), true);
}

void CSchematicWnd::RedrawRectNow(const CRect& rect)
{
    CTriggerLock lock(GetSynth());
    CClientGraphics client(this);
    gfx::Graphics* pBuffer = m_backBuffer.GetGraphics();
    if (!pBuffer || !client.Get())
        return;
    // The rectangle is in client pixels. The modules may still come from the content cache, so a
    // changed module shows here only if that cache was reset before; changes in the editing layer
    // show at once.
    RenderView(*pBuffer, &rect);
    m_backBuffer.PresentRect(*client.Get(), &rect);
}

void CSchematicWnd::PaintRegionToScreen(const CInstRef& item, const CRect& region, const CRect* pClip)
{
    // A bitmap without width or height cannot be made, so an empty region ends here.
    if (region.IsRectEmpty())
        return;
    gfx::Bitmap bitmap(region.Width(), region.Height(), gfx::PixelFormat32bppPARGB);
    {
        gfx::Graphics g(&bitmap);
        // Moves the region's corner to the bitmap's origin: with a region starting at x = 120,
        // what belongs at client x 125 lands in column 5. The inner scope ends this graphics
        // before the bitmap is drawn from.
        g.TranslateTransform(static_cast<float>(-region.left), static_cast<float>(-region.top));
        m_pModel->DrawItemRegion(g, gfx::RectF(ToGfx(region)), item);
    }
    CClientGraphics client(this);
    if (!client.Get())
        return;
    if (pClip)
        client.Get()->SetClip(ToGfx(*pClip));
    CRect underBadge;
    if (underBadge.IntersectRect(region, HostBadgeStrip()))
    {
        // The badge lies over everything: a region under it keeps it.
        gfx::Graphics g(&bitmap);
        g.TranslateTransform(static_cast<float>(-region.left), static_cast<float>(-region.top));
        DrawHostBadge(g);
    }
    // This reaches the screen and not the back buffer, which is why the callers mark the buffer
    // stale afterwards.
    client.Get()->DrawImage(&bitmap, static_cast<float>(region.left), static_cast<float>(region.top));
    if (m_snapshotMode)
    {
        // The snapshot goes to the clipboard on a white ground.
        gfx::Bitmap copy(region.Width(), region.Height(), gfx::PixelFormat32bppARGB);
        gfx::Graphics g(&copy);
        g.Clear(gfx::Color(0xFFFFFFFF));
        g.DrawImage(&bitmap, 0.0f, 0.0f);
        SetClipboardBitmap(copy);
    }
}

void CSchematicWnd::RedrawItemNow(const CInstRef& item)
{
    if (AreItemRedrawsBlocked(item) || !IsCreated())
        return;
    const float z = m_pModel->GetZoom();
    gfx::RectF r = item.GetRect(z);
    if (m_snapshotMode)
    {
        // The snapshot takes in what belongs to the item outside its box. At a zoom of 8 a caption
        // adds 16 pixels on top, and an item without inputs loses 8 at the left, where no
        // connectors stand.
        if (!item.GetCaption().IsEmpty())
        {
            r.Y -= 2 * z;
            r.Height += 2 * z;
        }
        if (!item.IsModule())
            r.Height += 0.6f * z;
        if (item.GetInputCount() == 0)
        {
            r.X += z;
            r.Width -= z;
        }
    }
    else
    {
        // At a zoom of 8 an item at (100, 50) of 80 x 40 grows to (98, 48) of 84 x 44, and the
        // line after the branch widens it to 88.
        r.Inflate(z / 4, z / 4);
    }
    r.Width += z / 2;
    CTriggerLock lock(GetSynth());
    PaintRegionToScreen(item, ToClientRect(r), nullptr);
    // Set after the direct drawing so that the next WM_PAINT rebuilds the buffer with the item's
    // new look.
    m_backBufferStale = true;
}

void CSchematicWnd::RedrawItemAreaNow(const CInstRef& item, const CRect& area)
{
    if (AreItemRedrawsBlocked(item) || !IsCreated())
        return;
    const float z = m_pModel->GetZoom();
    // The margin takes in soft edges around the area. It follows the zoom, 5 pixels at 40, and is
    // 1 below a zoom of 16.
    int margin = static_cast<int>(z / 8);
    if (margin < 2)
        margin = 1;
    CRect grown = area;
    grown.InflateRect(margin, margin);
    CRect part;
    // The area is in client pixels, so the item's view rectangle is converted before the two are
    // compared. The part never leaves the item, and an area wholly outside it paints nothing.
    if (!part.IntersectRect(grown, ToClientRect(item.GetRect(z))))
        return;
    CTriggerLock lock(GetSynth());
    PaintRegionToScreen(item, part, &part);
    m_backBufferStale = true;
}

void CSchematicWnd::RedrawConnectorLabelsNow(const CInstRef& item, bool wide)
{
    if (item.IsEmpty() || !IsCreated())
        return;
    const float z = m_pModel->GetZoom();
    const float g = z / 4;
    const gfx::RectF r = item.GetRect(z);
    // The strips cover the item's two ends with a margin. At a zoom of 8, for an item from x = 100
    // to 180, the left one runs from 98 to 118 and the right one from 162 to 186.
    gfx::RectF left(r.X - g, r.Y - g, 2 * z + 2 * g, r.Height + 2 * g);
    gfx::RectF right(r.X + r.Width - 2 * z - g, r.Y - g, 2 * z + 2 * g + z / 2, r.Height + 2 * g);
    const std::vector<CInstRef> selection = m_pModel->GetSelection();
    if (selection.size() == 1 && selection.front() == item)
    {
        // Only an item selected alone has its label areas added, so the strips grow to cover them.
        gfx::RectF::Union(left, left, m_pModel->GetInputLabelsRect(item));
        gfx::RectF::Union(right, right, m_pModel->GetOutputLabelsRect(item));
    }
    CRect leftStrip = ToClientRect(left);
    CRect rightStrip = ToClientRect(right);
    if (wide)
    {
        // Wide strips reach outwards to 25 grid steps but stay inside the client. With a right
        // edge of 118 and a zoom of 8 the left one would start at -82 and is held at 0, which also
        // limits the bitmap made below.
        leftStrip.left = std::max(0, std::min(leftStrip.left, leftStrip.right - static_cast<int>(25 * z)));
        rightStrip.right = std::min(GetClientRect().right,
                                    std::max(rightStrip.right, rightStrip.left + static_cast<int>(25 * z)));
    }
    CTriggerLock lock(GetSynth());
    for (const CRect& strip : { leftStrip, rightStrip })
    {
        if (strip.IsRectEmpty())
            continue;
        gfx::Bitmap bitmap(strip.Width(), strip.Height(), gfx::PixelFormat32bppPARGB);
        {
            gfx::Graphics gr(&bitmap);
            gr.TranslateTransform(static_cast<float>(-strip.left), static_cast<float>(-strip.top));
            m_pModel->DrawRegion(gr, gfx::RectF(ToGfx(strip)), 1);
        }
        CClientGraphics client(this);
        if (client.Get())
            client.Get()->DrawImage(&bitmap, static_cast<float>(strip.left), static_cast<float>(strip.top));
    }
}

// ---- The engine's requests

bool CSchematicWnd::IsVisible()
{
    return IsWindowVisible();
}

void CSchematicWnd::RedrawItemNow(CInst* pItem)
{
    if (!IsMainThread())
    {
        RedrawAllNow();     // posted; the item may be gone by then
        return;
    }
    RedrawItemNow(CInstRef(pItem));
}

void CSchematicWnd::RedrawItemAreaNow(CInst* pItem, const RedrawRect& rect)
{
    if (!IsMainThread())
    {
        // The pointer is dropped rather than posted, as the item could be deleted before the main
        // loop gets to it; a full redraw needs no item.
        RedrawAllNow();
        return;
    }
    const CRect area(rect.left, rect.top, rect.right, rect.bottom);
    // Without an item the area is rendered from the whole view, through the back buffer.
    if (pItem)
        RedrawItemAreaNow(CInstRef(pItem), area);
    else
        RedrawRectNow(area);
}

void CSchematicWnd::UpdateNavigator(int flag)
{
    // Components ask for this when their look changed.
    m_pModel->ShownModuleChanged();
    m_pModel->UpdateNavigator(flag == 1);
}

// ---- Fast pan

void CSchematicWnd::BeginPan(bool capture)
{
    if (!CanEdit() && !CanNavigate())
        return;
    if (capture)
        SetCapture();
    // Set even when the zoom is too high for a picture: PanBy then scrolls through full redraws,
    // and EndPan still has a pan to end.
    m_panActive = true;
    if (!m_panImageMode && m_pModel->GetZoom() <= kPanImageMaxZoom)
    {
        m_panImageMode = true;
        const gfx::PointF o = m_pModel->GetScrollOrigin();
        m_panStartOrigin = CPoint(static_cast<int>(o.X), static_cast<int>(o.Y));
        SetPanImage(true);
    }
}

void CSchematicWnd::EndPan()
{
    // Releases, focus loss and right-button releases all call this, whether or not a pan runs, so
    // without one it must do nothing.
    if (!m_panActive)
        return;
    m_panActive = false;
    // A component that holds the mouse keeps the window's capture; releasing it here would cut its
    // drag short.
    if (GetCapture() == this && !m_mouseCaptured)
        ReleaseCapture();
    if (m_panImageMode)
    {
        // Cleared before the redraw: with the mode still on and the picture gone, RenderView would
        // paint only the background and the badge.
        m_panImageMode = false;
        SetPanImage(false);
        RedrawAllNow();
    }
}

void CSchematicWnd::SetPanImage(bool on)
{
    // The old picture is freed before a new one is made, so two of these large bitmaps never exist
    // together.
    m_panImage.reset();
    if (!on)
        return;
    const float z = m_pModel->GetZoom();
    // Room for the whole grid plus two grid steps, at the current zoom. The picture holds for this
    // zoom only and has to be made again for another.
    const int side = static_cast<int>(z * kGridExtent + 2 * z);
    m_panImage = std::make_unique<gfx::Bitmap>(side, side, gfx::PixelFormat32bppPARGB);
    gfx::Graphics g(m_panImage.get());
    g.SetSmoothingMode(gfx::SmoothingModeHighSpeed);
    m_pModel->DrawCanvas(g, 1);
}
