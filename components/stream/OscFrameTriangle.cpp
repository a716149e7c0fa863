// Frames Triangle: state allocation, lane reset and the per-frame sine.
#include "components/stream/OscFrameTriangle.h"

#include "core/InstInput.h"

#include <cmath>
#include <cstring>

// Keeps a running phase, one float per lane, in the data area at the offset OnFrameAllocate
// reserves. OnFrameInit zeroes one lane's float, and OnFrame carries lane 0's value from frame to
// frame. Both do nothing until that offset is above 0, so allocation comes first.
CInstFrameTriangle::CInstFrameTriangle(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstFrameBase(pSynth, pParent, pSymbol, x, y)
{
}

CInstFrameTriangle::~CInstFrameTriangle() = default;

void CInstFrameTriangle::OnFrameAllocate(int& offset)
{
    m_stateOffset = offset;
    // Four lanes of one 4-byte float; the next allocation starts behind them.
    offset += 16;
}

void CInstFrameTriangle::OnFrameInit(uint8_t* pDataArea, int lane)
{
    const float zero = 0.0f;
    if (pDataArea && m_stateOffset > 0 && lane >= 0 && lane < 4)
        std::memcpy(pDataArea + m_stateOffset + 4 * lane, &zero, sizeof zero);
}

void CInstFrameTriangle::OnFrame()
{
    uint8_t* pData = GetFrameData();
    if (!pData || m_stateOffset <= 0 || GetInputCount() < 2 || GetOutputCount() < 1)
        return;
    // An input without a link reads as a frame of zeros.
    auto inputLane = [&](int index) -> const float* {
        const int offset = GetInputAt(short(index))->R2L_GetOffset();
        return offset > 0 ? FrameLane(pData, offset, 0) : nullptr;
    };
    const float* pFreq = inputLane(0);
    const float* pPhase = inputLane(1);
    float* pOut = FrameLane(pData, R2L_GetOffset(0), 0);
    float state;
    std::memcpy(&state, pData + m_stateOffset, sizeof state);
    for (int n = 0; n < kFrameSamples; n++)
    {
        const double phase = pPhase ? double(pPhase[n]) : 0.0;
        // The sine is taken before the step: from state 0 with no phase link and freq 0.25, the
        // outputs run 0, 1, 0, -1, up to rounding.
        pOut[n] = static_cast<float>(std::sin(2.0 * M_PI * (phase + double(state))));
        state += pFreq ? pFreq[n] : 0.0f;
    }
    std::memcpy(pData + m_stateOffset, &state, sizeof state);
}
