// The glyphs of input and output connectors in the schematic and their
// shadows. The glyph shapes themselves are the catalogue's.
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include "catalogue/Symbol.h"

namespace
{
// A connector's shadow sits at whole grid units: each coordinate plus 0.5,
// truncated.
int WholeGrid(float value)
{
    return static_cast<int>(value + 0.5f);
}
}

void CInstInput::Draw(gfx::Graphics& graphics, float scale, float gx, float gy)
{
    if (m_pDesc)
        m_pDesc->Draw(&graphics, scale, gx + m_xOffset, gy + m_yOffset);
}

void CInstInput::DrawShadow(gfx::Graphics& graphics, float scale, float gx, float gy)
{
    if (m_pDesc)
        m_pDesc->DrawShadow(&graphics, scale, WholeGrid(gx) + m_xOffset, WholeGrid(gy) + m_yOffset);
}

void CInstOutput::Draw(gfx::Graphics& graphics, float scale, float gx, float gy)
{
    if (m_pDesc)
        m_pDesc->Draw(&graphics, scale, gx + m_xOffset, gy + m_yOffset);
}

void CInstOutput::DrawShadow(gfx::Graphics& graphics, float scale, float gx, float gy)
{
    if (m_pDesc)
        m_pDesc->DrawShadow(&graphics, scale, WholeGrid(gx) + m_xOffset, WholeGrid(gy) + m_yOffset);
}
