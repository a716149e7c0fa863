// Colour conversions: Int to Colour, Colour To Int, HSV to Colour, Colour
// To HSV. Pull-driven: triggers are only passed on.
#pragma once
#include "core/Inst.h"

class CInstFactory;

// Hue 0..360, saturation and value 0..255; alpha is always 255.
ArgbColour HsvToColour(float hue, float saturation, float value);
// Alpha ignored; each of H, S, V rounded to the nearest integer.
void ColourToHsv(ArgbColour colour, int* pH, int* pS, int* pV);

// ---- CInstIntToColour ----
class CInstIntToColour : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Int to Colour"; }
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // Only the low 8 bits of each number count (no clamping).
    ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) override;

private:
    ArgbColour m_colour = 0xFF000000;
};

// ---- CInstColourToInt ----
class CInstColourToInt : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Colour To Int"; }
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
};

// ---- CInstHSVToColour ----
class CInstHSVToColour : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "HSV to Colour"; }
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // 'h,s,v' at input 0 when it has exactly three pieces, else inputs 1-3.
    ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) override;

private:
    ArgbColour m_colour = 0xFF000000;
};

// ---- CInstColourToHSV ----
class CInstColourToHSV : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Colour To HSV"; }
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
};

void RegisterColourConversionKinds(CInstFactory& factory);
