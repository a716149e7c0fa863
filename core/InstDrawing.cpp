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
#include "drawing/PictureCache.h"
#include "drawing/RoundRect.h"
#include "drawing/TextHelpers.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"

#include <cmath>
#include <string>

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

template <class T>
void AppendBytes(std::string& key, const T& value)
{
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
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
    const float px = m_x * scale;
    const float py = m_y * scale;
    const auto paint = [&](gfx::Graphics& g) { DrawStandardBox(g, scale, px, py, m_x, m_y, true); };
    // The "sup" frame's texture is fixed to device pixels, so its boxes
    // differ from place to place: they are painted each time.
    if (!m_pSymbol || m_pSymbol->HasTag("sup"))
    {
        paint(graphics);
        return;
    }
    std::string key;
    if (!GetStandardBoxKey(scale, &key))
    {
        paint(graphics);
        return;
    }
    // The caption bubble may be wider than the box: its text, at most about
    // an em a character, is centred over it.
    const double* b = m_pSymbol->m_bounds;
    const float text = 0.6f * kCaptionSize * scale * float(m_caption.GetLength());
    const gfx::RectF reach(float(b[0]) * scale - 4 * scale - text, float(b[1]) * scale - 4 * scale,
                           float(b[2]) * scale + 8 * scale + 2 * text, float(b[3]) * scale + 8 * scale);
    if (!CPictureCache::ForThread().Draw(graphics, key, px, py, reach, paint))
        paint(graphics);
}

bool CInst::GetStandardBoxKey(float scale, std::string* pKey)
{
    std::string& key = *pKey;
    key.reserve(64 + size_t(m_caption.GetLength()));
    AppendBytes(key, m_pSymbol);
    // A descriptor of its own may be resized in place.
    AppendBytes(key, m_pSymbol->m_bounds);
    AppendBytes(key, scale);
    // Near the top the caption's text centre is below zero, where rounding
    // to whole pixels goes the other way: those rows get pictures of their own.
    const int row = m_y < 8 ? int(m_y) : -1;
    AppendBytes(key, row);
    AppendBytes(key, GetOutputCount());
    AppendBytes(key, GetInputCount());
    for (int i = 0; i < GetOutputCount(); i++)
    {
        auto* pOutput = static_cast<CInstOutput*>(m_outputs[i]);
        AppendBytes(key, pOutput->GetDesc());
        AppendBytes(key, pOutput->GetXOffset());
        AppendBytes(key, pOutput->GetYOffset());
    }
    for (int i = 0; i < GetInputCount(); i++)
    {
        auto* pInput = static_cast<CInstInput*>(m_inputs[i]);
        AppendBytes(key, pInput->GetDesc());
        AppendBytes(key, pInput->GetXOffset());
        AppendBytes(key, pInput->GetYOffset());
    }
    key.append(m_caption.GetString(), size_t(m_caption.GetLength()));
    return std::isfinite(scale) && scale > 0;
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

void CInst::DrawConnectorLabelsAt(gfx::Graphics& graphics, float s, float gx, float gy, int firstOutput)
{
    constexpr gfx::ARGB kNameColour = 0xC0FFFFFF;
    constexpr float kNameSize = 0.9f;       // grid units
    const float width = 12.0f * s;
    for (int i = 0; i < GetInputCount(); i++)
    {
        CInstInput* pInput = GetInputAt(short(i));
        const gfx::RectF r((gx + pInput->GetXOffset() - 1.0f) * s - width, (gy + pInput->GetYOffset() - 1.0f) * s,
                           width, 2.0f * s);
        DrawTextInRect(graphics, pInput->GetLabel(), "Arial", kNameSize * s, kNameColour, 2, 1, &r,
                       gfx::FontStyleRegular, true);
    }
    for (int i = firstOutput; i < GetOutputCount(); i++)
    {
        CInstOutput* pOutput = GetOutputAt(short(i));
        const gfx::RectF r((gx + pOutput->GetXOffset() + 1.0f) * s, (gy + pOutput->GetYOffset() - 1.0f) * s, width,
                           2.0f * s);
        DrawTextInRect(graphics, pOutput->GetLabel(), "Arial", kNameSize * s, kNameColour, 0, 1, &r,
                       gfx::FontStyleRegular, true);
    }
}
