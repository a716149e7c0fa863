// CVQDHtmlDialog: the plain-text page window.
#include "platform/window/DHtmlDialog.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"

CVQDHtmlDialog::~CVQDHtmlDialog()
{
    DestroyWindow();
}

bool CVQDHtmlDialog::CreateDialog()
{
    if (IsCreated())
        return true;
    if (!CreateTopLevel("DHtml Dialog", CRect(100, 100, 100 + kWidth, 100 + kHeight)))
        return false;
    ShowWindow(false);
    return true;
}

void CVQDHtmlDialog::SetText(const CString& text)
{
    m_text = text;
    if (IsCreated())
        Invalidate(true);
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
    const gfx::Font font("Arial", 13.0f, gfx::FontStyleRegular, gfx::UnitPixel);
    gfx::SolidBrush ink{gfx::Color(0xFF000000)};
    const gfx::RectF layout(8.0f, 8.0f, static_cast<float>(r.Width() - 16), static_cast<float>(r.Height() - 16));
    g->DrawString(m_text.GetString(), -1, &font, layout, nullptr, &ink);
}
