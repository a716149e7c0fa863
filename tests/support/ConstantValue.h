// A stand-in for the Float and Int constants: one output whose value pulls
// answer a fixed number (on a stream input, a stream constant, written into
// the voice groups once). For the stream tests and the benches that build
// schematics of real components.
#pragma once
#include "core/Inst.h"

class CConstantValue : public CInst
{
public:
    CConstantValue(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, float value)
        : CInst(pSynth, pParent, pSymbol, x, y), m_value(value) {}
    float R2L_GetFloat(uint32_t, int) override { return m_value; }
    int R2L_GetInt(uint32_t, int) override { return int(m_value); }

private:
    float m_value;
};
