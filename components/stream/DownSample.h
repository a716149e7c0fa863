// Down-sample (type id 368): closes an oversampled section. Its per-sample
// code runs everything upstream of its input twice and passes on the value
// the input holds after the second run.
#pragma once
#include "codegen/InstDynBase2.h"

#include <cstdint>
#include <vector>

class CInstFactory;

// Main thread; the audio thread only runs the bytes it writes.
class CInstOSdown : public CInstDynBase2
{
public:
    // The bytes this component writes in the per-sample section around its
    // input's code.
    static constexpr int kOwnBytes = 36;

    CInstOSdown(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    CString GetDisplayName() override { return "Down-sample"; }
    CString GetDescription() override
    {
        return "Use when down-sampling from an oversampled section of the schematic";
    }

// ---- Stream walks: sections other than the per-sample one are the
// input's alone; the per-sample one wraps the input's code in a two-turn
// loop. Offsets and lanes are the base's.
    void R2L_Compile(uint32_t passId, int dataBase, int section, uint8_t* pCode, int& writePos,
                     int outIndex) override;
    int R2L_GetCodeSize(uint32_t passId, int section, int outIndex) override;
    // The loop is not the plain "inputs, then own bytes" order.
    bool HasPlainCodeStages() const override { return false; }
};

// The loop's bytes around upstream bytes already written: head, then
// upstream, then tail (the back jump reaches over upstream). in and out are
// the data offsets of the input's and the output's blocks.
std::vector<uint8_t> DownSampleHead();
std::vector<uint8_t> DownSampleTail(int upstreamBytes, int32_t in, int32_t out);

// Main thread, once at start-up (tests may call it again: it replaces).
void RegisterDownSampleKinds(CInstFactory& factory);
