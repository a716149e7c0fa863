// The host transport streams' text, which spreads each value to the four
// lanes with one vector store, against the text that stored lane by lane
// with x87 stores (kept here as the reference): every lane bit for bit.
#include "components/io/HostTransportStreams.h"
#include "platform/mem/LowMemory.h"
#include "tests/components/stream/FormerTextRun.h"

#include <gtest/gtest.h>

namespace
{

CString FormerTransportStreamText(const float* pFirst, const float* pSecond)
{
    CString text;
    int outIndex = 0;
    for (const float* pValue : { pFirst, pSecond })
    {
        text.AppendFormat("mov eax,%d;fld [eax];", static_cast<int32_t>(LowAddress32(pValue)));
        for (int lane = 0; lane < 3; lane++)
            text.AppendFormat("fst out%d[%d];", outIndex, lane);
        text.AppendFormat("fstp out%d[3];", outIndex);
        outIndex++;
    }
    return text;
}

// Two values (as Time Signature has) taking every kind of float the host
// may hand over, signalling NaNs and signed zeros among them.
TEST_F(FormerTextRun, TransportStreamsMatchTheTextThatStoredLaneByLaneBitForBit)
{
    auto* pValues = static_cast<float*>(LowCalloc(2, sizeof(float)));
    ASSERT_NE(nullptr, pValues);
    Build(TransportStreamText({ pValues, pValues + 1 }), FormerTransportStreamText(pValues, pValues + 1), 0, 2);
    const float values[] = { 0.0f, -0.0f, 120.0f, 4.0f, 3.75f, 1e-40f, -1e-40f, 3e38f, kInf, -kInf, kNan,
                             FromBits(0x7F800001u), FromBits(0xFFA00005u), FromBits(0x7FC00001u) };
    for (float first : values)
    {
        for (float second : values)
        {
            pValues[0] = first;
            pValues[1] = second;
            h.Run(1, 0);
            ASSERT_EQ("", Difference()) << Bits(first) << " " << Bits(second);
        }
    }
    float lane3;
    std::memcpy(&lane3, h.Data() + m_pPresent->R2L_GetOffset(0) + 12, 4);
    EXPECT_EQ(Bits(values[std::size(values) - 1]), Bits(lane3)) << "the last value reached lane 3";
    LowFree(pValues);
}

}
