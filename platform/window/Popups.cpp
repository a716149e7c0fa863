// The tool tip and drag image windows.
#include "platform/window/Popups.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"
#include "platform/window/Pointer.h"

#include <algorithm>
#include <cmath>

namespace
{
// Two frameless popups that get their place on the screen from the caller and paint themselves on
// demand. The tool tip measures its text before it has a window, makes or moves the window to that
// size, and later draws with the same font and wrap width, so measuring and drawing must stay
// alike. The drag image copies a picture once, then only moves a window over the screen until the
// drag ends. Both windows are made on first use and afterwards hidden, so that showing them again
// reuses them.
constexpr gfx::ARGB kTipBackground = 0xFFFFFFE1;
constexpr gfx::ARGB kTipBorder = 0xFF767676;
constexpr gfx::ARGB kTipText = 0xFF000000;
constexpr float kTipTextSize = 12.0f;       // pixels
constexpr int kTipPadding = 4;
constexpr int kTipGap = 2;                  // below the owner's rectangle

gfx::Font TipFont()
{
    return gfx::Font("Arial", kTipTextSize, gfx::FontStyleRegular, gfx::UnitPixel);
}
}

// ---- CToolTipWindow

CToolTipWindow::~CToolTipWindow()
{
    DestroyWindow();
}

void CToolTipWindow::Show(CWnd* pOwner, const CString& text, const CRect& clientRect)
{
    if (text.IsEmpty() || !pOwner || !pOwner->IsCreated())
    {
        Hide();
        return;
    }
    m_text = text;
    CPoint at = pOwner->ClientToScreen(CPoint(clientRect.left, clientRect.bottom + kTipGap));
    // A text wider than the monitor wraps at its width; a long one near the
    // right edge moves left to show whole.
    const CRect monitor = GetMonitorRectAt(at);
    // Padding on both sides comes off the width: a 1920-pixel monitor leaves 1912 for the text,
    // and the floor of 1 keeps the layout width positive on a very narrow one.
    m_wrapWidth = static_cast<float>(std::max(monitor.Width() - 2 * kTipPadding, 1));
    // Measured on a scratch surface: the size comes before the window.
    gfx::Bitmap scratch(1, 1, gfx::PixelFormat32bppPARGB);
    gfx::Graphics g(&scratch);
    const gfx::Font font = TipFont();
    gfx::RectF bounds;
    g.MeasureString(text.GetString(), -1, &font, gfx::RectF(0, 0, m_wrapWidth, 1.0e6f), &bounds);
    const int w = static_cast<int>(std::ceil(bounds.Width)) + 2 * kTipPadding;
    const int h = static_cast<int>(std::ceil(bounds.Height)) + 2 * kTipPadding;
    // The left edge wins over the right: with a monitor from 0 to 1920 and a tip 200 wide, 1800
    // becomes 1720, while a tip wider than the monitor starts at its left.
    at.x = std::max(monitor.left, std::min(at.x, monitor.right - w));
    const CRect place(at.x, at.y, at.x + w, at.y + h);
    if (!IsCreated() && !CreatePopup(pOwner, place))
        return;
    MoveWindow(place);
    ShowWindow(true);
    Invalidate(true);
}

void CToolTipWindow::ShowForPart(CWnd* pOwner, int part, const CString& text, const CRect& clientRect)
{
    if (part < 0 || !pOwner)
    {
        Hide();
        return;
    }
    // Pointer moves within one part end here, so the tip neither repaints nor takes a new text
    // until the part changes or the tip is hidden.
    if (part == m_part && IsShown())
        return;
    Show(pOwner, text, clientRect);
    // Show hides on an empty text and can fail to make a window; -1 then lets the next call for
    // this part try again.
    m_part = IsShown() ? part : -1;
    pOwner->TrackMouseLeave();
}

void CToolTipWindow::Hide()
{
    m_part = -1;
    if (IsCreated())
        ShowWindow(false);
}

void CToolTipWindow::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* g = paint.Get();
    if (!g)
        return;
    const CRect r = GetClientRect();
    gfx::SolidBrush back{gfx::Color(kTipBackground)};
    g->FillRectangle(&back, gfx::Rect(0, 0, r.Width(), r.Height()));
    gfx::Pen border{gfx::Color(kTipBorder), 1.0f};
    g->DrawRectangle(&border, gfx::Rect(0, 0, r.Width() - 1, r.Height() - 1));
    const gfx::Font font = TipFont();
    gfx::SolidBrush ink{gfx::Color(kTipText)};
    g->DrawString(m_text.GetString(), -1, &font,
                  gfx::RectF(float(kTipPadding), float(kTipPadding), m_wrapWidth, float(r.Height())), nullptr, &ink);
}

// ---- CDragImageWindow

CDragImageWindow::CDragImageWindow() = default;

CDragImageWindow::~CDragImageWindow()
{
    DestroyWindow();
}

void CDragImageWindow::SetImage(const gfx::Bitmap& image, gfx::ARGB transparent)
{
    // The drag ends first, as its window is sized for the picture about to be replaced.
    EndDrag();
    const int w = static_cast<int>(image.GetWidth());
    const int h = static_cast<int>(image.GetHeight());
    m_image.reset();
    if (w == 0 || h == 0)
        return;
    m_image = std::make_unique<gfx::Bitmap>(w, h, gfx::PixelFormat32bppARGB);
    for (int y = 0; y < h; y++)
    {
        for (int x = 0; x < w; x++)
        {
            gfx::Color c;
            image.GetPixel(x, y, &c);
            // Only red, green and blue are compared; a match becomes fully transparent, other
            // pixels keep their own alpha.
            const bool masked = (c.GetValue() & 0x00FFFFFF) == (transparent & 0x00FFFFFF);
            m_image->SetPixel(x, y, masked ? gfx::Color(0x00000000) : c);
        }
    }
}

void CDragImageWindow::BeginDrag(CWnd* pOwner, CPoint hotSpot, CPoint screen)
{
    if (!m_image || !pOwner || !pOwner->IsCreated())
        return;
    m_hotSpot = hotSpot;
    // With hotSpot (5, 5) and the pointer at (100, 200) the window's corner goes to (95, 195).
    const CPoint at = screen - hotSpot;
    const CRect place(at.x, at.y, at.x + static_cast<int>(m_image->GetWidth()),
                      at.y + static_cast<int>(m_image->GetHeight()));
    if (!IsCreated() && !CreatePopup(pOwner, place))
        return;
    // A window left from an earlier drag may still have another picture's size.
    MoveWindow(place);
    ShowWindow(true);
    Invalidate(true);
    m_dragging = true;
}

void CDragImageWindow::DragMove(CPoint screen)
{
    if (!m_dragging)
        return;
    const CPoint at = screen - m_hotSpot;
    const CRect r = GetPlacement();
    MoveWindow(CRect(at.x, at.y, at.x + r.Width(), at.y + r.Height()));
}

void CDragImageWindow::EndDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    ShowWindow(false);
}

void CDragImageWindow::ShowImage(bool show)
{
    if (m_dragging)
        ShowWindow(show);
}

void CDragImageWindow::OnPaint()
{
    CPaintGraphics paint(this);
    if (paint.Get() && m_image)
        paint.Get()->DrawImage(m_image.get(), 0.0f, 0.0f);
}
