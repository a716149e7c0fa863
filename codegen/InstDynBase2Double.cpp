// CInstDynBase2Double: retyping the double connectors, the double-glyph
// queries and the 32-byte output blocks.
#include "codegen/InstDynBase2Double.h"

#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

CInstDynBase2Double::CInstDynBase2Double(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                         int doubleSides)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y),
      m_doubleSides(doubleSides)
{
    // A double connector must link with ordinary streams: it becomes a
    // Stream connector, and only its drawing shows the doubles.
    for (int i = 0; i < CInst::GetOutputCount(); i++)
    {
        CInstOutput* pOutput = GetOutputAt(short(i));
        if (pOutput && pOutput->GetType() == ConnStreamDouble)
            pOutput->SetType(ConnStream);
    }
    for (int i = 0; i < GetInputCount(); i++)
    {
        CInstInput* pInput = GetInputAt(short(i));
        if (pInput && pInput->GetType() == ConnStreamDouble)
            pInput->SetType(ConnStream);
    }
}

int CInstDynBase2Double::DoubleGlyphType(int type)
{
    switch (type)
    {
    case ConnStream:
        return ConnStreamDouble;
    case ConnPoly:
        return ConnPolyDouble;
    case ConnMono:
        return ConnMonoDouble;
    case ConnMono4:
        return ConnMono4Double;
    default:
        return 0;
    }
}

bool CInstDynBase2Double::IsDoubleInput(int inIndex)
{
    CInstInput* pInput = GetInputAt(short(inIndex));
    return pInput && (m_doubleSides & kDoubleInputs) != 0 && DoubleGlyphType(pInput->GetType()) != 0;
}

bool CInstDynBase2Double::IsDoubleOutput(int outIndex)
{
    CInstOutput* pOutput = GetOutputAt(short(outIndex));
    return pOutput && (m_doubleSides & kDoubleOutputs) != 0 && DoubleGlyphType(pOutput->GetType()) != 0;
}

void CInstDynBase2Double::Draw(gfx::Graphics& graphics, float scale, CInst* /*pHost*/, const gfx::RectF* /*pClip*/)
{
    DrawStandardBox(graphics, scale, m_x * scale, m_y * scale, m_x, m_y, false);
}

void CInstDynBase2Double::DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom)
{
    if (zoom == 0.0f)
        return;
    DrawStandardBox(graphics, zoom, px, py, px / zoom, py / zoom, false);
}

void CInstDynBase2Double::DrawConnectorsAt(gfx::Graphics& graphics, float scale, float gx, float gy)
{
    // The connectors are Stream connectors since construction: only the
    // glyph tells the user which side carries doubles.
    for (int i = 0; i < GetOutputCount(); i++)
    {
        CInstOutput* pOutput = GetOutputAt(short(i));
        CSymbOutput* pGlyph = IsDoubleOutput(i) ? GetOutputTemplate(DoubleGlyphType(pOutput->GetType())) : nullptr;
        if (pGlyph)
            pGlyph->Draw(&graphics, scale, gx + pOutput->GetXOffset(), gy + pOutput->GetYOffset());
        else
            pOutput->Draw(graphics, scale, gx, gy);
    }
    for (int i = 0; i < GetInputCount(); i++)
    {
        CInstInput* pInput = GetInputAt(short(i));
        CSymbInput* pGlyph = IsDoubleInput(i) ? GetInputTemplate(DoubleGlyphType(pInput->GetType())) : nullptr;
        if (pGlyph)
            pGlyph->Draw(&graphics, scale, gx + pInput->GetXOffset(), gy + pInput->GetYOffset());
        else
            pInput->Draw(graphics, scale, gx, gy);
    }
}

void CInstDynBase2Double::R2L_AllocateOffsets(uint32_t passId, int& offset, int /*outIndex*/)
{
    // Four 8-byte lanes per output value when the outputs carry doubles.
    AllocateOffsets(passId, offset, (m_doubleSides & kDoubleOutputs) != 0 ? 32 : 16);
}
