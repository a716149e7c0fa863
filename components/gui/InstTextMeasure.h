// System Fonts lists the font families installed on the machine; Measure
// Text works out the area a text covers when drawn with a font and string
// format inside a maximum area, so that panels can size boxes around text.
// Main thread.
#pragma once
#include "core/Area.h"
#include "core/Inst.h"

#include <vector>

class CInstFactory;

class CInstSystemFonts : public CInst
{
public:
    CInstSystemFonts(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    // The family names again, in the installed collection's order.
    void RefreshFontList();
    const StringVector& GetFontNames() const { return m_fontNames; }

    // Refreshes, then sends the trigger out of outputs 0, 1 and 2.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // Output 1: every name followed by CR LF.
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    CString GetDisplayName() override { return "System Fonts"; }
    CString GetDescription() override { return "Provides information about the fonts installed on the system"; }

private:
    StringVector m_fontNames;
};

class CInstMeasureText : public CInst
{
public:
    using CInst::CInst;

    // Measures once per trigger id (the previous area without a schematic
    // window; the zero area for an empty text or no maximum area).
    void Measure(uint32_t triggerId);
    int GetMeasureCount() const { return m_measures; }

    // A trigger at any input goes on once per id.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;
    CString GetDisplayName() override { return "Measure Text"; }
    CString GetDescription() override;

private:
    Area m_area {};
    uint32_t m_measuredPullId = 0xFFFFFFFF;
    uint32_t m_lastTrigger = 0xFFFFFFFF;
    int m_measures = 0;
};

void RegisterTextMeasureKinds(CInstFactory& factory);
