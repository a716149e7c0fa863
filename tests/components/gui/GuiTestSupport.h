// Sources for the graphics-value and bitmap tests: the data tests' source
// answering colours, pictures, stored pictures and colour matrices too.
#pragma once
#include "tests/components/data/DataTestSupport.h"

#include "core/ColourMatrix.h"

class CGuiSource : public CTestSource
{
public:
    using CTestSource::CTestSource;

    ArgbColour* R2L_GetColor(uint32_t, int) override { return m_hasColour ? &m_colour : nullptr; }
    gfx::Bitmap* R2L_GetBitmap(uint32_t, int) override { return m_pBitmap; }
    CVQBitmap* R2L_GetVQBitmap(uint32_t, int) override { return m_pVQBitmap; }
    ColourMatrix* R2L_GetColourMatrix(uint32_t, int) override { m_pulls++; m_matrix = m_fresh; return &m_matrix; }

    bool m_hasColour = true;
    ArgbColour m_colour = 0;
    gfx::Bitmap* m_pBitmap = nullptr;
    CVQBitmap* m_pVQBitmap = nullptr;
    ColourMatrix m_fresh = ColourMatrix::Identity();    // what every pull starts from
    ColourMatrix m_matrix;
};

class CGuiTest : public CDataTest
{
protected:
    CGuiSource* GuiSource(int type) { return s.Add<CGuiSource>(s.MakeKind({}, { type }, 903)); }
    // A source of the type linked to input inIndex of p.
    CGuiSource* Feed(CInst* p, int inIndex, int type)
    {
        CGuiSource* pSource = GuiSource(type);
        Link(pSource, 0, p, inIndex);
        return pSource;
    }
    CGuiSource* FeedText(CInst* p, int inIndex, const char* text)
    {
        CGuiSource* pSource = Feed(p, inIndex, ConnString);
        pSource->m_text = text;
        return pSource;
    }
    CGuiSource* FeedInt(CInst* p, int inIndex, int value)
    {
        CGuiSource* pSource = Feed(p, inIndex, ConnInt);
        pSource->m_int = value;
        return pSource;
    }
    CGuiSource* FeedFloat(CInst* p, int inIndex, float value)
    {
        CGuiSource* pSource = Feed(p, inIndex, ConnFloat);
        pSource->m_float = value;
        return pSource;
    }
    // A trigger-recording sink on output outIndex of p.
    CTestSink* Watch(CInst* p, int outIndex)
    {
        CTestSink* pSink = Sink();
        Link(p, outIndex, pSink, 0);
        return pSink;
    }
};
