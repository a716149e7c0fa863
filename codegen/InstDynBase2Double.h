// CInstDynBase2Double: the stream base of components that compute in double
// precision. Their StreamDouble connectors become Stream connectors (so they
// link with ordinary streams) and are drawn with the double glyphs; outputs
// that carry doubles take 32-byte lane blocks. Code building is the base's.
#pragma once
#include "codegen/InstDynBase2.h"

class CInstDynBase2Double : public CInstDynBase2
{
public:
    // Bit 0 of doubleSides: the inputs carry doubles; bit 1: the outputs.
    static constexpr int kDoubleInputs = 1;
    static constexpr int kDoubleOutputs = 2;

    CInstDynBase2Double(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, int doubleSides);

    int GetDoubleSides() const { return m_doubleSides; }
    // Whether the connector is drawn with the double glyph of its kind:
    // its side carries doubles and it is a Stream, Poly, Mono or Mono4
    // connector. The drawing layer asks.
    bool IsDoubleInput(int inIndex);
    bool IsDoubleOutput(int outIndex);
    // The double glyph's connector type for a stream type (StreamDouble,
    // PolyDouble, MonoDouble, Mono4Double); 0 for any other type.
    static int DoubleGlyphType(int type);

// Overrides of CInst
    // The standard box without the "sup" frame, the double side's stream
    // connectors with the double glyphs.
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom) override;
    void DrawConnectorsAt(gfx::Graphics& graphics, float scale, float gx, float gy) override;
    // As the stream base, with 32 bytes per output when the outputs carry
    // doubles.
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    bool HasPlainOffsets() const override { return false; }

private:
    int m_doubleSides;
};
