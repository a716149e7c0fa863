// The wave readers saved and loaded into a fresh engine play as the edited
// ones. An edited reader follows its buffer and asks its index's upstream
// for a type as each link is made; a loaded one does both in its
// after-load, once the buffer's producer has its samples back from the
// record. The array readers have no after-load of their own: they follow
// the array component's announcement at the end of the load. Each case
// reads a Mem Create whose bytes the test wrote (saved with the schematic)
// at an index counting through the wave in every voice.
#include "components/wave/InstMemBuffers.h"
#include "tests/support/LoadAsEdited.h"

#include <cmath>

namespace
{
using namespace load_as_edited;

constexpr int kBooleanKind = 406;
constexpr int kMemCreateKind = 344;
constexpr int kWaveReadStereoKind = 342;
constexpr int kWaveReadMonoKind = 349;
constexpr int kWaveReadByteKind = 379;
constexpr int kWaveReadNibblesKind = 482;
constexpr int kWaveReadIntKind = 491;
constexpr int kWaveRead2Kind = 451;
constexpr int kWaveReadHopKind = 532;
constexpr int kMipmapKind = 448;
constexpr int kMemToMemArrayKind = 362;
constexpr int kWaveArraySetKind = 537;
constexpr int kWaveArrayMonoReadKind = 363;
constexpr int kWaveArrayReadKind = 452;
constexpr int kTableReadKind = 528;

constexpr int kWaveBytes = 512;         // also a wave table of 16 points (2 x 16² bytes)
constexpr int kIndexLoop = 64;          // indices 0..63, then again

// What the test writes into the Mem's bytes.
enum class EFill
{
    Floats,     // a sine of amplitude 0.8, one period over the block
    Bytes,      // byte k is 1 + (k * 37) % 250, no zero: every byte reader hears it
};

// A Mem Create of kWaveBytes holding fill, stereo when asked.
CInst* WaveMem(CInstCustom* pTop, EFill fill, bool stereo)
{
    CInst* pMem = Place(pTop, kMemCreateKind, 10, 2);
    LinkOrFail(pTop, Constant(pTop, kIntKind, std::to_string(kWaveBytes).c_str()), 0, pMem, 0);
    if (stereo)
        LinkOrFail(pTop, Constant(pTop, kBooleanKind, "True"), 0, pMem, 3);
    if (!pMem)
        return nullptr;
    pMem->L2R_TriggerId(pMem->NewTriggerId(), 1);
    MemBuffer* pBlock = pMem->R2L_GetMem(pMem->NewTriggerId(), 0);
    EXPECT_TRUE(pBlock && pBlock->data && pBlock->size == kWaveBytes);
    if (!pBlock || !pBlock->data || pBlock->size != kWaveBytes)
        return nullptr;
    EXPECT_EQ(stereo ? 2 : 1, pBlock->channels);
    if (fill == EFill::Floats)
    {
        auto* pFloats = static_cast<float*>(pBlock->data);
        for (int i = 0; i < kWaveBytes / 4; i++)
            pFloats[i] = float(0.8 * std::sin(2.0 * M_PI * i / (kWaveBytes / 4)));
    }
    else
    {
        auto* pBytes = static_cast<uint8_t*>(pBlock->data);
        for (int k = 0; k < kWaveBytes; k++)
            pBytes[k] = uint8_t(1 + (k * 37) % 250);
    }
    return pMem;
}

// The reader of the kind over its Mem (input 0), the counter on input 1.
template <int kind, EFill fill, bool stereo>
CInst* Reader(CInstCustom* pTop, CInst* /*pVoices*/)
{
    CInst* pRead = Place(pTop, kind, 20, 2);
    LinkOrFail(pTop, WaveMem(pTop, fill, stereo), 0, pRead, 0);
    LinkOrFail(pTop, Counter(pTop, kIndexLoop), 1, pRead, 1);
    return pRead;
}

// An integer reader over bytes, its index made a poly int, its output a
// poly stream again.
template <int kind>
CInst* IntReader(CInstCustom* pTop, CInst* /*pVoices*/)
{
    CInst* pRead = Place(pTop, kind, 20, 2);
    LinkOrFail(pTop, WaveMem(pTop, EFill::Bytes, false), 0, pRead, 0);
    CInst* pIndex = Place(pTop, kPolyToPolyIntKind, 15, 10);
    LinkOrFail(pTop, Counter(pTop, kIndexLoop), 1, pIndex, 0);
    LinkOrFail(pTop, pIndex, 0, pRead, 1);
    return Then(pTop, pRead, kPolyIntToPolyKind);
}

// Wave Read Hop over a stereo wave, reading every second sample.
CInst* HopReader(CInstCustom* pTop, CInst* pVoices)
{
    CInst* pRead = Reader<kWaveReadHopKind, EFill::Floats, true>(pTop, pVoices);
    LinkOrFail(pTop, Constant(pTop, kIntKind, "1"), 0, pRead, 2);
    return pRead;
}

// The array reader of the kind on array (its input 0), wave 0 of it (the
// wave index unlinked), the counter on input 2.
CInst* ArrayReader(CInstCustom* pTop, CInst* pArray, int kind)
{
    CInst* pRead = Place(pTop, kind, 30, 2);
    LinkOrFail(pTop, pArray, 0, pRead, 0);
    LinkOrFail(pTop, Counter(pTop, kIndexLoop), 1, pRead, 2);
    return pRead;
}

// The wave split into waves of 32 samples, read by Wave Array Mono Read.
CInst* SplitThenArrayRead(CInstCustom* pTop, CInst* /*pVoices*/)
{
    CInst* pSplit = Place(pTop, kMemToMemArrayKind, 20, 2);
    LinkOrFail(pTop, WaveMem(pTop, EFill::Floats, false), 0, pSplit, 0);
    LinkOrFail(pTop, Constant(pTop, kIntKind, "32"), 0, pSplit, 1);
    return ArrayReader(pTop, pSplit, kWaveArrayMonoReadKind);
}

// The wave's mipmap (waves of 64 samples, one level an octave), read by
// Wave Array Mono Read.
CInst* MipmapThenArrayRead(CInstCustom* pTop, CInst* /*pVoices*/)
{
    CInst* pMipmap = Place(pTop, kMipmapKind, 20, 2);
    LinkOrFail(pTop, WaveMem(pTop, EFill::Floats, false), 0, pMipmap, 0);
    LinkOrFail(pTop, Constant(pTop, kIntKind, "64"), 0, pMipmap, 1);
    LinkOrFail(pTop, Constant(pTop, kFloatKind, "0.5"), 0, pMipmap, 2);
    LinkOrFail(pTop, Constant(pTop, kFloatKind, "1"), 0, pMipmap, 3);
    return ArrayReader(pTop, pMipmap, kWaveArrayMonoReadKind);
}

// Wave Array Set with one slot holding the wave (copied in as the editor's
// triggers do), read by the stereo Wave Array Read.
CInst* ArraySetThenRead(CInstCustom* pTop, CInst* /*pVoices*/)
{
    CInst* pArray = Place(pTop, kWaveArraySetKind, 20, 2);
    LinkOrFail(pTop, Constant(pTop, kIntKind, "1"), 0, pArray, 0);
    LinkOrFail(pTop, WaveMem(pTop, EFill::Floats, false), 0, pArray, 4);
    if (!pArray)
        return nullptr;
    pArray->L2R_TriggerId(pArray->NewTriggerId(), 1);
    pArray->L2R_TriggerId(pArray->NewTriggerId(), 5);
    EXPECT_EQ(1u, pArray->R2L_GetMemArray(pArray->NewTriggerId(), 0)->size());
    return ArrayReader(pTop, pArray, kWaveArrayReadKind);
}

// The table reader over the wave at the note's frequency.
CInst* TableReader(CInstCustom* pTop, CInst* pVoices)
{
    CInst* pRead = Place(pTop, kTableReadKind, 20, 2);
    LinkOrFail(pTop, pVoices, 0, pRead, 0);
    LinkOrFail(pTop, WaveMem(pTop, EFill::Floats, false), 0, pRead, 2);
    return pRead;
}

class WaveLoadAsEditedTest : public CLoadAsEditedTest
{
};

TEST_P(WaveLoadAsEditedTest, TheLoadedReaderRendersTheSamplesOfTheEditedOne)
{
    ExpectTheLoadRendersAsEdited();
}

const CLinkCase kCases[] =
{
    { "WaveReadStereo", Reader<kWaveReadStereoKind, EFill::Floats, true>, true },
    { "WaveReadStereoRight", Reader<kWaveReadStereoKind, EFill::Floats, true>, true, 1 },
    { "WaveReadMono", Reader<kWaveReadMonoKind, EFill::Floats, false>, true },
    { "WaveReadByte", Reader<kWaveReadByteKind, EFill::Bytes, false>, true },
    { "WaveReadNibbles", IntReader<kWaveReadNibblesKind>, true },
    { "WaveReadInt", IntReader<kWaveReadIntKind>, true },
    { "WaveRead2Mono", Reader<kWaveRead2Kind, EFill::Floats, false>, true },
    { "WaveRead2Stereo", Reader<kWaveRead2Kind, EFill::Floats, true>, true },
    { "WaveReadHopStereo", HopReader, true },
    { "MemSplitThenArrayRead", SplitThenArrayRead, true },
    { "MipmapThenArrayRead", MipmapThenArrayRead, true },
    { "WaveArraySetThenRead", ArraySetThenRead, true },
    { "TableRead", TableReader, true },
};

INSTANTIATE_TEST_SUITE_P(WaveReaders, WaveLoadAsEditedTest, testing::ValuesIn(kCases), CaseName);

}
