// The custom dialog window.
#include "core/VQCustomDlg.h"

#include "core/ModuleSmallComponents.h"
#include "core/MouseEvent.h"
#include "platform/graphics/Graphics.h"

namespace
{
constexpr gfx::ARGB kBackground = 0xFFF0F0F0;
}

CVQCustomDlg::CVQCustomDlg(CWnd* pParent) : CDialog("Custom Dialog", kDefaultSize, kDefaultSize, pParent)
{
    SetBackgroundColour(kBackground);
}

// Redraw requests can arrive while the window does not exist, so they are dropped then; OnPaint
// draws the whole view anyway, so nothing has to be remembered.
void CVQCustomDlg::InvalidateAll()
{
    if (IsCreated())
        Invalidate(true);
}

void CVQCustomDlg::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* pGraphics = paint.Get();
    if (!pGraphics)
        return;
    pGraphics->SetSmoothingMode(gfx::SmoothingModeHighQuality);
    pGraphics->SetTextRenderingHint(gfx::TextRenderingHintAntiAliasGridFit);
    // The whole view is drawn each time on the window's own surface, so
    // filling first gives a clean picture without flicker.
    pGraphics->Clear(gfx::Color(kBackground));
    // Without a component the window stays a plain fill.
    if (m_pComponent)
        m_pComponent->DrawForDialog(*pGraphics);
}

// Dividing by kScale turns client pixels into grid units: pixel (20, 12) becomes (2.5, 1.5). The
// panel position is the same, as the view starts at the window's corner.
void CVQCustomDlg::SendMouse(int kind, CPoint point)
{
    if (!m_pComponent)
        return;
    // The event points at this local array, so both are valid only until OnEditMouse returns.
    int32_t pixel[2] = { point.x, point.y };
    MouseEvent event;
    event.m_graphics = nullptr;
    event.m_x = static_cast<float>(point.x) / kScale;
    event.m_y = static_cast<float>(point.y) / kScale;
    event.m_panelX = event.m_x;
    event.m_panelY = event.m_y;
    event.m_zoom = kScale;
    event.m_pixel = pixel;
    event.m_kind = kind;
    m_pComponent->OnEditMouse(&event);
}

bool CVQCustomDlg::HitsControl(CPoint point) const
{
    return m_pComponent &&
           m_pComponent->HitTestControl(static_cast<float>(point.x) / kScale, static_cast<float>(point.y) / kScale);
}

void CVQCustomDlg::OnLButtonDown(unsigned, CPoint point)
{
    SendMouse(MouseLDown, point);
    // Tested after the component has handled the press, so the answer reflects any change the
    // press made.
    if (HitsControl(point))
    {
        m_pressed = 1;
        // The release comes here even when it happens outside.
        SetCapture();
    }
}

void CVQCustomDlg::OnLButtonUp(unsigned, CPoint point)
{
    // The kind depends on m_pressed, so the flag is cleared only after sending.
    SendMouse(m_pressed ? MouseLUpCaptured : MouseLUp, point);
    // Capture may have passed to another window meanwhile; only our own is released.
    if (m_pressed && GetCapture() == this)
        ReleaseCapture();
    m_pressed = 0;
}

void CVQCustomDlg::OnMouseMove(unsigned, CPoint point)
{
    SendMouse(m_pressed ? MouseMoveCaptured : MouseMove, point);
    SetCursor(HitsControl(point) ? CursorShape::Hand : CursorShape::Arrow);
}
