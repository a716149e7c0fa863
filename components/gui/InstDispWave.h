// "Wave Display" (51): a float array scaled to its peak, drawn bipolar;
// "Envelope" (49): the first quarter of a Graph value over 80 grid units
// on the standard box.
#pragma once
#include "components/gui/InstDispBase.h"

#include <memory>

class CInstFactory;
struct Graph;

class CInstDispWave : public CInstDispBase
{
public:
    CInstDispWave(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    CString GetDisplayName() override { return "Wave Display"; }
    CString GetDescription() override { return "Displays a graph of an array of points"; }
    // Pulls the array from input 0 and scales it by 1 / peak: the peak is
    // "Max" when linked, else the larger of the largest value and minus the
    // smallest. A peak that is not above 0 leaves the values unscaled.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
};

class CInstDispEnvelope : public CInst
{
public:
    using CInst::CInst;
    ~CInstDispEnvelope() override;

    CString GetDisplayName() override { return "Envelope"; }
    CString GetDescription() override { return CString(); }
    // Keeps a copy of the pulled Graph (at least one value).
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    const Graph* GetCopy() const { return m_pCopy.get(); }

private:
    std::unique_ptr<Graph> m_pCopy;
};

void RegisterWaveDisplayKinds(CInstFactory& factory);
