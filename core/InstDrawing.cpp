// CInst in the schematic: its box at a scale, hit tests of the box and of
// the connectors, and the standard drawing of a component (shadows, symbol,
// frame, connector glyphs, caption bubble). Links draw themselves
// (LinkDrawing.cpp); modules have their own box (InstCustomDrawing.cpp).
#include "core/Inst.h"

#include "catalogue/Symbol.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "drawing/GraphicsQualityGuard.h"
#include "drawing/LabelBubble.h"
#include "drawing/RoundRect.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"

namespace
{
constexpr gfx::ARGB kCaptionColour = 0x80FFFFFF;
constexpr float kCaptionRise = 1.5f;            // grid units above the box
constexpr float kCaptionSize = 1.1f;            // text size in grid units
constexpr float kFrameWidth = 0.25f;            // "sup" frame pen, grid units
constexpr gfx::ARGB kFrameInk = 0xA0C8A040;     // the frame's texture colours
constexpr gfx::ARGB kFrameGround = 0x60FFFFFF;

// The frame of "sup" kinds: a rounded box whose pen is a fine diagonal
// texture (the program carries no picture for it, so a hatch stands in).
void DrawSupFrame(gfx::Graphics& graphics, const CSymbol& symbol, float px, float py, float s)
{
    gfx::HatchBrush texture(gfx::HatchStyleForwardDiagonal, gfx::Color(kFrameInk), gfx::Color(kFrameGround));
    gfx::Pen pen(&texture, kFrameWidth * s);
    DrawRoundRect(graphics, &pen, px, py, static_cast<float>((symbol.m_bounds[2] - 2) * s),
                  static_cast<float>(symbol.m_bounds[3] * s), s);
}

// Strictly inside the square of half-side s around the connector's point.
bool NearPoint(CInstConnector* pConnector, int px, int py, float s)
{
    const float cx = pConnector->GetGridX() * s;
    const float cy = pConnector->GetGridY() * s;
    return cx - s < px && px < cx + s && cy - s < py && py < cy + s;
}
}

void CInst::GetRect(int* pX, int* pY, int* pW, int* pH, float scale)
{
    if (!m_pSymbol)
        return;
    const double s = scale;
    const double* b = m_pSymbol->m_bounds;
    *pX = static_cast<int>(m_x * s + s * b[0]);
    *pY = static_cast<int>(m_y * s + s * b[1]);
    *pW = static_cast<int>(s * b[2]);
    *pH = static_cast<int>(s * b[3]);
}

bool CInst::HitTest(int px, int py, float scale)
{
    int x = 0, y = 0, w = -1, h = -1;
    GetRect(&x, &y, &w, &h, scale);
    return px >= x && px <= x + w && py >= y && py <= y + h;
}

CInstOutput* CInst::OutputAtPoint(int px, int py, float scale)
{
    for (int i = 0; i < GetOutputCount(); i++)
    {
        auto* pOutput = static_cast<CInstOutput*>(m_outputs[i]);
        if (NearPoint(pOutput, px, py, scale))
            return pOutput;
    }
    return nullptr;
}

CInstInput* CInst::InputAtPoint(int px, int py, float scale)
{
    for (int i = 0; i < GetInputCount(); i++)
    {
        auto* pInput = static_cast<CInstInput*>(m_inputs[i]);
        if (NearPoint(pInput, px, py, scale))
            return pInput;
    }
    return nullptr;
}

void CInst::DrawConnectors(gfx::Graphics& graphics, float scale)
{
    DrawConnectorsAt(graphics, scale, m_x, m_y);
}

void CInst::DrawConnectorsAt(gfx::Graphics& graphics, float scale, float gx, float gy)
{
    for (int i = 0; i < GetOutputCount(); i++)
        static_cast<CInstOutput*>(m_outputs[i])->Draw(graphics, scale, gx, gy);
    for (int i = 0; i < GetInputCount(); i++)
        static_cast<CInstInput*>(m_inputs[i])->Draw(graphics, scale, gx, gy);
}

void CInst::DrawShadows(gfx::Graphics& graphics, float scale)
{
    if (m_pSymbol)
        m_pSymbol->DrawShadow(&graphics, scale, m_x, m_y);
    const float gx = m_x;
    const float gy = m_y;
    for (int i = 0; i < GetOutputCount(); i++)
        static_cast<CInstOutput*>(m_outputs[i])->DrawShadow(graphics, scale, gx, gy);
    for (int i = 0; i < GetInputCount(); i++)
        static_cast<CInstInput*>(m_inputs[i])->DrawShadow(graphics, scale, gx, gy);
}

void CInst::DrawSelection(gfx::Graphics& graphics, float scale, int x, int y)
{
    if (m_pSymbol)
        m_pSymbol->DrawSelection(&graphics, scale, x, y);
}

void CInst::Draw(gfx::Graphics& graphics, float scale, CInst* /*pHost*/, const gfx::RectF* /*pClip*/)
{
    DrawStandardBox(graphics, scale, m_x * scale, m_y * scale, m_x, m_y, true);
}

void CInst::DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom)
{
    if (zoom == 0.0f)
        return;
    DrawStandardBox(graphics, zoom, px, py, px / zoom, py / zoom, true);
}

void CInst::DrawStandardBox(gfx::Graphics& graphics, float s, float px, float py, float gx, float gy, bool supFrame)
{
    if (!m_pSymbol)
        return;
    GraphicsQualityGuard quality(graphics);
    DrawShadows(graphics, s);
    m_pSymbol->Draw(&graphics, s, static_cast<int>(gx), static_cast<int>(gy));
    if (supFrame && m_pSymbol->HasTag("sup"))
        DrawSupFrame(graphics, *m_pSymbol, px, py, s);
    DrawConnectorsAt(graphics, s, gx, gy);
    DrawLabelBubble(graphics, kCaptionColour, m_caption, px, py - kCaptionRise * s, kCaptionSize * s,
                    static_cast<int>(m_pSymbol->m_bounds[2] * s));
}
