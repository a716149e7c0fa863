// CVQDHtmlDialog: the page window, as HTML through the page view or as
// plain text; the page view's hook.
#include "platform/window/DHtmlDialog.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/window/HtmlPageView.h"

namespace
{
HtmlPageViewFactory s_factory = nullptr;
}

void SetHtmlPageViewFactory(HtmlPageViewFactory factory)
{
    s_factory = factory;
}

HtmlPageViewFactory GetHtmlPageViewFactory()
{
    return s_factory;
}

CVQDHtmlDialog::CVQDHtmlDialog() = default;

CVQDHtmlDialog::~CVQDHtmlDialog()
{
    // The view lives inside the window: it goes first.
    m_pView.reset();
    DestroyWindow();
}

bool CVQDHtmlDialog::CreateDialog()
{
    if (IsCreated())
        return true;
    if (!CreateTopLevel("DHtml Dialog", CRect(100, 100, 100 + kWidth, 100 + kHeight)))
        return false;
    ShowWindow(false);
    if (s_factory && !IsHeadless())
        m_pView = s_factory(*this, [this](const CString& elementId) { OnPageButton(elementId); });
    if (m_pView)
    {
        const CRect client = GetClientRect();
        m_pView->Resize(client.Width(), client.Height());
        m_pView->Load(m_text);
    }
    return true;
}

void CVQDHtmlDialog::SetText(const CString& text)
{
    m_text = text;
    m_endCode = 0;
    if (m_pView)
        m_pView->Load(text);
    if (IsCreated())
        Invalidate(true);
}

void CVQDHtmlDialog::OnPageButton(const CString& elementId)
{
    if (elementId == "ButtonOK")
        OnOK();
    else if (elementId == "ButtonCancel")
        OnCancel();
}

void CVQDHtmlDialog::OnOK()
{
    EndDialog(kEndedOK);
}

void CVQDHtmlDialog::OnCancel()
{
    EndDialog(kEndedCancel);
}

void CVQDHtmlDialog::OnClose()
{
    // Closed by the window manager: as Cancel, the window is kept for the
    // next page.
    OnCancel();
}

void CVQDHtmlDialog::EndDialog(int code)
{
    m_endCode = code;
    if (IsCreated())
        ShowWindow(false);
}

void CVQDHtmlDialog::OnSize(int width, int height)
{
    if (m_pView)
        m_pView->Resize(width, height);
}

void CVQDHtmlDialog::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* g = paint.Get();
    if (!g)
        return;
    const CRect r = GetClientRect();
    gfx::SolidBrush back{gfx::Color(0xFFFFFFFF)};
    g->FillRectangle(&back, gfx::Rect(0, 0, r.Width(), r.Height()));
    // The page view draws the page over the window.
    if (m_pView)
        return;
    const gfx::Font font("Arial", 13.0f, gfx::FontStyleRegular, gfx::UnitPixel);
    gfx::SolidBrush ink{gfx::Color(0xFF000000)};
    const gfx::RectF layout(8.0f, 8.0f, static_cast<float>(r.Width() - 16), static_cast<float>(r.Height() - 16));
    g->DrawString(m_text.GetString(), -1, &font, layout, nullptr, &ink);
}
