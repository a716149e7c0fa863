// Wave arrays: Wave File Array and Wave Array Set fill slots under one
// layout (resize, load, add, delete, clear, the mono switch), save and load
// at the old versions, and release what they drop; the two array readers
// pick a wave per lane through the engine.
#include "WaveTestSupport.h"

#include "components/wave/InstWaveArray.h"
#include "components/wave/InstWaveArrayRead.h"
#include "platform/base/Exception.h"

#include <cmath>

namespace
{
// Offers an array of the test's on a MemArray output.
class CWaveArraySource : public CInst
{
public:
    using CInst::CInst;
    // Hands out the pointer as it stands, whatever output is asked for. The test keeps ownership,
    // so the array and its records have to stay alive while a reader works on them.
    MemBufferArray* R2L_GetMemArray(uint32_t, int) override { return m_pArray; }
    // Changing the array in place tells a linked reader nothing. A test that reassigns it calls
    // this, which sends a fresh trigger through output 0 so that the reader takes the array again.
    void Announce() { GetOutputAt(0)->L2R_TriggerId(NewTriggerId()); }
    MemBufferArray* m_pArray = nullptr;
};

// Records the inputs that triggers reach, in order (an array's four outputs).
class CArrayLog : public CInst
{
public:
    using CInst::CInst;
    // The fixture links output i of the array to input i here, so a logged number is also the
    // number of the output that fired.
    void L2R_TriggerId(uint32_t, int inIndex) override { m_inputs.push_back(inIndex); }
    // Linking must leave the log empty, because the first test compares it right after Resize
    // without clearing it.
    bool TriggerOnConnect(int) override { return false; }
    std::vector<int> m_inputs;
};

// The saved record of a slot list, as a writer at version would lay it out.
Bytes SavedArray(int version, int channels, const std::vector<std::vector<float>>& slots, bool rates,
                 const std::vector<int32_t>& extra = {})
{
    // Integers take four bytes in the machine's own byte order. One stereo slot { 1, 2 } at
    // version 131 gives channels 2, slot count 1, value count 2, eight bytes of samples, rate 0
    // and length 1, 28 bytes in all. The damaged records further down are cut and patched at these
    // offsets.
    Bytes out;
    auto put = [&out](int32_t v) {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), p, p + 4);
    };
    // At version 84 neither this count nor a length is written, so the channels argument leaves no
    // trace in the record.
    if (version > 84)
        put(channels);
    put(int32_t(slots.size()));
    for (size_t i = 0; i < slots.size(); i++)
    {
        put(int32_t(slots[i].size()));
        const auto* p = reinterpret_cast<const uint8_t*>(slots[i].data());
        out.insert(out.end(), p, p + slots[i].size() * 4);
        if (version >= 88)
        {
            // Slots past the end of extra get rate 0, so a test names rates only where it needs
            // them.
            if (rates)
                put(i < extra.size() ? extra[i] : 0);
            // The length counts frames, while the number in front of the samples counts floats:
            // four floats in stereo give 4 there and 2 here.
            put(int32_t(slots[i].size()) / channels);
        }
    }
    return out;
}

// Drives one Wave File Array by hand. The sources feed its inputs, the helpers set a source and
// then fire the trigger input that makes the array read it, and the log shows which outputs
// answered. Delete (input 2) and clear (input 7) have no helper; the tests fire them directly.
class WaveArrayTest : public CWaveTest
{
protected:
    WaveArrayTest()
    {
        m_pArray = dynamic_cast<CInstWaveFileMemArray*>(Make(364));
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function in a way
        // that a constructor does not allow.
        EXPECT_NE(nullptr, m_pArray);
        m_pCount = Value(ConnInt);
        m_pIndex = Value(ConnInt);
        m_pPath = Value(ConnString);
        m_pMono = Value(ConnBoolean);
        m_pNoSave = Value(ConnBoolean);
        Link(m_pCount, 0, m_pArray, 0);
        Link(m_pIndex, 0, m_pArray, 3);
        Link(m_pPath, 0, m_pArray, 4);
        Link(m_pMono, 0, m_pArray, 6);
        // The no-save switch is read while saving: the test that uses it sets the source and fires
        // no trigger.
        Link(m_pNoSave, 0, m_pArray, 8);
        m_pLog = h.Add<CArrayLog>(h.MakeKind({ ConnMemArray, ConnIntArray, ConnIntArray, ConnInt }, {}, 908));
        for (int i = 0; i < 4; i++)
            Link(m_pArray, i, m_pLog, i);
    }
    void Resize(int n)
    {
        // The count goes in before the trigger, because input 1 makes the array fetch it.
        m_pCount->m_int = n;
        m_pArray->L2R_TriggerId(Id(), 1);
    }
    void Load(int index, const std::string& path)
    {
        // Index and path are both set before input 5 fires, since the load uses the pair as it
        // stands at that moment.
        m_pIndex->m_int = index;
        m_pPath->m_text = path.c_str();
        m_pArray->L2R_TriggerId(Id(), 5);
    }
    void SetMono(bool mono)
    {
        // Unlike the count and the path, the switch has no separate trigger: input 6 carries the
        // value and also starts the conversion.
        m_pMono->m_bool = mono;
        m_pArray->L2R_TriggerId(Id(), 6);
    }
    // Asks the array again on each call, so a test sees the current slots. A MemBuffer pointer
    // kept from an earlier call must not be used once its slot has been cut or cleared.
    MemBufferArray& Waves() { return *m_pArray->R2L_GetMemArray(Id(), 0); }
    // Frames of stereo 16-bit values (left, right) as a file.
    std::string StereoFile(const char* name, const std::vector<std::pair<int, int>>& frames, int rate = 22050)
    {
        WaveBytes data;
        for (const auto& f : frames)
        {
            // The mask keeps the low 16 bits, which is the two's complement form of a negative
            // value: -100 becomes 0xFF9C.
            Put16(data, uint32_t(f.first) & 0xFFFF);
            Put16(data, uint32_t(f.second) & 0xFFFF);
        }
        return m_folder.Write(name, SimpleWave(1, 2, rate, 16, data));
    }
    std::string MonoFile(const char* name, const std::vector<int>& values)
    {
        WaveBytes data;
        for (int v : values)
            Put16(data, uint32_t(v) & 0xFFFF);
        return m_folder.Write(name, SimpleWave(1, 1, 8000, 16, data));
    }
    static std::vector<float> Floats(const MemBuffer* p)
    {
        // The size counts bytes, so 16 bytes give four floats. p must not be null, so a slot that
        // may be empty needs a check first.
        const auto* f = static_cast<const float*>(p->data);
        return std::vector<float>(f, f + p->size / 4);
    }

    CInstWaveFileMemArray* m_pArray = nullptr;
    CWaveValueSource* m_pCount = nullptr;
    CWaveValueSource* m_pIndex = nullptr;
    CWaveValueSource* m_pPath = nullptr;
    CWaveValueSource* m_pMono = nullptr;
    CWaveValueSource* m_pNoSave = nullptr;
    CArrayLog* m_pLog = nullptr;
};
}

TEST_F(WaveArrayTest, AStereoFileLoadsIntoSlotOneOfThree)
{
    Resize(3);
    // Output 3 is missing because it carries the channel count, and neither a resize nor a load
    // changes the stereo layout.
    EXPECT_EQ((std::vector<int>{ 0, 1, 2 }), m_pLog->m_inputs);
    m_pLog->m_inputs.clear();
    Load(1, StereoFile("two.wav", { { 100, -100 }, { 200, -200 } }, 22050));
    EXPECT_EQ((std::vector<int>{ 0, 1, 2 }), m_pLog->m_inputs);
    ASSERT_EQ(3u, Waves().size());
    EXPECT_EQ(nullptr, Waves()[0]);
    ASSERT_NE(nullptr, Waves()[1]);
    EXPECT_EQ(nullptr, Waves()[2]);
    EXPECT_EQ(2, Waves()[1]->channels);
    // Two frames of two channels at four bytes each make 16 bytes; float 3 is the right value of
    // frame 1.
    EXPECT_EQ(16, Waves()[1]->size);
    EXPECT_FLOAT_EQ(-200 / 32767.0f, Floats(Waves()[1])[3]);
    EXPECT_EQ((IntVector{ 0, 22050, 0 }), m_pArray->GetRates());
    EXPECT_EQ((IntVector{ 0, 2, 0 }), m_pArray->GetLengths());
    EXPECT_EQ(2, m_pArray->R2L_GetInt(Id(), 3));
    // The samples column counts frames, so 16 stereo bytes show as 2. Empty slots keep their row,
    // which keeps the row number equal to the slot index.
    EXPECT_STREQ("3 Waves\r\nindex\tbytes\tsamples\tchannels\trate\r\n0\t\t<empty>\r\n1\t\t16\t2\t2\t22050\r\n"
                 "2\t\t<empty>\r\n",
                 m_pArray->R2L_GetString(Id(), 0, nullptr).GetString());

    // Out of range, missing and unreadable files change nothing.
    Load(3, StereoFile("more.wav", { { 1, 1 } }));
    // Valid indices are 0 to 2, so 3 and -1 miss by one on either side. The size check below shows
    // that such a load does not grow the array.
    Load(-1, StereoFile("more.wav", { { 1, 1 } }));
    Load(0, m_folder.File("absent.wav"));
    EXPECT_EQ(nullptr, Waves()[0]);
    EXPECT_EQ(3u, Waves().size());
}

TEST_F(WaveArrayTest, MonoLayoutTakesTheMeanAndTheSwitchConvertsEveryWave)
{
    // The switch goes first, so that the stereo file is mixed down while it loads rather than
    // converted afterwards.
    SetMono(true);
    Resize(2);
    Load(0, StereoFile("pair.wav", { { 1000, 3000 }, { -32768, 32767 } }));
    ASSERT_NE(nullptr, Waves()[0]);
    EXPECT_EQ(1, Waves()[0]->channels);
    ASSERT_EQ(2u, Floats(Waves()[0]).size());
    // The mean of 1000 and 3000 is 2000, and 2000 / 32767 equals 4000 / 65534.
    EXPECT_FLOAT_EQ(float(4000 / 65534.0), Floats(Waves()[0])[0]);
    // The two extremes nearly cancel and leave about -0.000015. The rounding of the large terms is
    // big against so small a result, hence an absolute tolerance instead of EXPECT_FLOAT_EQ.
    EXPECT_NEAR(-1 / 65534.0, Floats(Waves()[0])[1], 1e-7);
    Load(1, MonoFile("one.wav", { 500 }));
    EXPECT_EQ((IntVector{ 2, 1 }), m_pArray->GetLengths());

    // Back to stereo: every value twice, one announcement on the array and
    // one on the channel count.
    m_pLog->m_inputs.clear();
    SetMono(false);
    // Rates and lengths (outputs 1 and 2) stay silent: lengths count frames, and doubling each
    // value leaves the number of frames alone.
    EXPECT_EQ((std::vector<int>{ 0, 3 }), m_pLog->m_inputs);
    EXPECT_EQ(2, m_pArray->GetChannels());
    EXPECT_EQ((std::vector<float>{ float(500 / 32767.0), float(500 / 32767.0) }), Floats(Waves()[1]));
    EXPECT_EQ(2, Waves()[1]->channels);
    EXPECT_EQ((IntVector{ 2, 1 }), m_pArray->GetLengths());
    m_pLog->m_inputs.clear();
    // Asking for the layout the array already has must not announce anything.
    SetMono(false);
    EXPECT_TRUE(m_pLog->m_inputs.empty());
}

TEST_F(WaveArrayTest, ShrinkingReleasesTheCutSlotsAndClearKeepsTheCount)
{
    Resize(4);
    for (int i = 0; i < 4; i++)
        Load(i, MonoFile("w.wav", { 100 * (i + 1), 7 }));
    // The reader is linked after the loads and fills its table on connection, without a trigger
    // from the test.
    auto* pRead = dynamic_cast<CInstWaveArrayReaderBase*>(Make(452));
    ASSERT_NE(nullptr, pRead);
    Link(m_pArray, 0, pRead, 0);
    ASSERT_EQ(4u, pRead->GetTableSize());
    EXPECT_NE(0u, pRead->GetBaseEntry(3));
    MemBuffer* pThird = Waves()[2];
    // The reader is registered as a user of the record it points into. The resize below cuts slot
    // 2, so pThird must not be touched after it.
    EXPECT_TRUE(pThird->HasUser(pRead));
    Resize(2);
    EXPECT_EQ(2u, Waves().size());
    EXPECT_EQ(2u, pRead->GetTableSize());
    EXPECT_EQ((IntVector{ 2, 2 }), m_pArray->GetLengths());

    // Clearing drops the waves but keeps the two slots. The reader's base entry falls to 0, its
    // mark for a slot without samples.
    m_pArray->L2R_TriggerId(Id(), 7);
    EXPECT_EQ(2u, Waves().size());
    EXPECT_EQ(nullptr, Waves()[0]);
    EXPECT_EQ(0u, pRead->GetBaseEntry(0));
    EXPECT_EQ((IntVector{ 0, 0 }), m_pArray->GetRates());

    // A negative size empties the array.
    Resize(-5);
    EXPECT_TRUE(Waves().empty());
    EXPECT_STREQ("Empty wave array", m_pArray->R2L_GetString(Id(), 0, nullptr).GetString());
}

TEST_F(WaveArrayTest, DeleteEmptiesOneSlot)
{
    Resize(2);
    Load(0, MonoFile("a.wav", { 1, 2, 3 }));
    Load(1, MonoFile("b.wav", { 4 }));
    // Deleting empties slot 0 without moving slot 1 down, so the lengths go from { 3, 1 } to { 0,
    // 1 } and other indices stay valid.
    m_pIndex->m_int = 0;
    m_pArray->L2R_TriggerId(Id(), 2);
    EXPECT_EQ(nullptr, Waves()[0]);
    EXPECT_NE(nullptr, Waves()[1]);
    EXPECT_EQ((IntVector{ 0, 1 }), m_pArray->GetLengths());
    // Index 9 lies beyond the two slots, so this delete has to leave slot 1 alone.
    m_pIndex->m_int = 9;
    m_pArray->L2R_TriggerId(Id(), 2);
    EXPECT_NE(nullptr, Waves()[1]);
}

TEST_F(WaveArrayTest, SavedSlotsReloadAtEachVersionAndNoSaveKeepsOnlyTheCount)
{
    Resize(3);
    Load(2, StereoFile("s.wav", { { 10, 20 }, { 30, 40 } }, 44100));
    // The record takes 60 bytes: 8 for channels and slot count, 12 for each of the two empty
    // slots, and 28 for slot 2 with its four floats, rate and length.
    const Bytes saved = SavedData(m_pArray);
    EXPECT_EQ(SavedArray(131, 2, { {}, {}, Floats(Waves()[2]) }, true, { 0, 0, 44100 }), saved);

    auto* pCopy = dynamic_cast<CInstWaveFileMemArray*>(Make(364));
    ASSERT_NE(nullptr, pCopy);
    LoadSavedData(pCopy, saved, 131);
    MemBufferArray* pWaves = pCopy->R2L_GetMemArray(Id(), 0);
    ASSERT_EQ(3u, pWaves->size());
    ASSERT_NE(nullptr, (*pWaves)[2]);
    EXPECT_EQ(Floats(Waves()[2]), Floats((*pWaves)[2]));
    EXPECT_EQ((IntVector{ 0, 0, 44100 }), pCopy->GetRates());
    EXPECT_EQ((IntVector{ 0, 0, 2 }), pCopy->GetLengths());

    // Version 84: no layout (stereo) and no rates or lengths; 86: a mono
    // layout, lengths from the samples.
    LoadSavedData(pCopy, SavedArray(84, 2, { { 1, 2, 3, 4 } }, true), 84);
    // The load has replaced the three slots from before. Four floats in the assumed stereo layout
    // make 2 frames, and the unknown rate reads as 0.
    EXPECT_EQ(2, pCopy->GetChannels());
    EXPECT_EQ((IntVector{ 0 }), pCopy->GetRates());
    EXPECT_EQ((IntVector{ 2 }), pCopy->GetLengths());
    // Version 86 carries the channel count but no lengths yet, so three mono floats have to be
    // counted as 3 frames.
    LoadSavedData(pCopy, SavedArray(86, 1, { { 1, 2, 3 }, {} }, true), 86);
    EXPECT_EQ(1, pCopy->GetChannels());
    EXPECT_EQ((IntVector{ 3, 0 }), pCopy->GetLengths());
    EXPECT_EQ(1, (*pCopy->R2L_GetMemArray(Id(), 0))[0]->channels);

    // pCopy holds two slots at this point, so the 3 found below can only come from the record,
    // which carries the count with empty slots.
    m_pNoSave->m_bool = true;
    LoadSavedData(pCopy, SavedData(m_pArray), 131);
    EXPECT_EQ(3u, pCopy->R2L_GetMemArray(Id(), 0)->size());
    EXPECT_EQ(nullptr, (*pCopy->R2L_GetMemArray(Id(), 0))[2]);
    EXPECT_EQ((IntVector{ 0, 0, 0 }), pCopy->GetLengths());
}

TEST_F(WaveArrayTest, DamagedCountsFailTheLoadAndKeepTheArray)
{
    auto* pCopy = dynamic_cast<CInstWaveFileMemArray*>(Make(364));
    ASSERT_NE(nullptr, pCopy);
    // A good record goes in first, so that a failed load has something to spoil: each case below
    // must leave { 1, 2 } in place.
    LoadSavedData(pCopy, SavedArray(131, 2, { { 1, 2 } }, true), 131);
    // The cases patch the layout that SavedArray writes, low byte first. Bytes 4 and 5 claim 65535
    // slots with nothing behind them. Taking 12 of the 28 bytes away leaves one of the two floats.
    // The last four bytes are the length, and 9 stereo frames need more than two floats.
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "three channels", SavedArray(131, 3, { { 1, 2, 3 } }, true) },
        { "slots beyond the bytes", [] { Bytes b = SavedArray(131, 2, {}, true); b[4] = 0xFF; b[5] = 0xFF; return b; }() },
        // Erased rather than resized: GCC 12's sanitizer build reads a resize
        // to size - 12 as a possible huge fill.
        { "samples beyond the bytes", [] { Bytes b = SavedArray(131, 2, { { 1, 2 } }, true); b.erase(b.end() - 12, b.end()); return b; }() },
        { "length above the samples", [] { Bytes b = SavedArray(131, 2, { { 1, 2 } }, true); b[b.size() - 4] = 9; return b; }() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(LoadSavedData(pCopy, c.bytes, 131), CException);
        ASSERT_EQ(1u, pCopy->R2L_GetMemArray(Id(), 0)->size());
        EXPECT_EQ((std::vector<float>{ 1, 2 }), Floats((*pCopy->R2L_GetMemArray(Id(), 0))[0]));
    }
}

TEST_F(WaveArrayTest, WaveArraySetCopiesBuffersIntoTheLayout)
{
    auto* pSet = dynamic_cast<CInstMemArraySetAt*>(Make(537));
    ASSERT_NE(nullptr, pSet);
    CTestBlock mono(8, 1);
    mono.Floats()[0] = 0.5f;
    mono.Floats()[1] = -0.25f;
    CWaveMemSource* pSource = MemSource(&mono.record);
    Link(m_pCount, 0, pSet, 0);
    Link(m_pIndex, 0, pSet, 3);
    Link(pSource, 0, pSet, 4);
    m_pCount->m_int = 2;
    // The set uses the same trigger inputs as the file array: 1 for the size, 5 to take the buffer
    // into the slot.
    pSet->L2R_TriggerId(Id(), 1);
    m_pIndex->m_int = 1;
    pSet->L2R_TriggerId(Id(), 5);
    const MemBufferArray& waves = *pSet->R2L_GetMemArray(Id(), 0);
    ASSERT_NE(nullptr, waves[1]);
    EXPECT_EQ((std::vector<float>{ 0.5f, 0.5f, -0.25f, -0.25f }), Floats(waves[1]));
    // The slot must own a copy, because the source block belongs to someone else and may change or
    // go away.
    EXPECT_NE(mono.record.data, waves[1]->data);
    EXPECT_EQ((IntVector{ 0, 2 }), *pSet->R2L_GetIntArray(Id(), 1));
    // Without rates the channel count moves up to output 2, where the file array has an integer
    // array. Asking that output for an array gives null.
    EXPECT_EQ(nullptr, pSet->R2L_GetIntArray(Id(), 2));
    EXPECT_EQ(2, pSet->R2L_GetInt(Id(), 2));
    EXPECT_STREQ("2 Waves\r\nindex\tbytes\tsamples\tchannels\r\n0\t\t<empty>\r\n1\t\t16\t2\t2\r\n",
                 pSet->R2L_GetString(Id(), 0, nullptr).GetString());
    // Saved without rates; loads back.
    auto* pCopy = dynamic_cast<CInstMemArraySetAt*>(Make(537));
    LoadSavedData(pCopy, SavedData(pSet), 131);
    EXPECT_EQ(Floats(waves[1]), Floats((*pCopy->R2L_GetMemArray(Id(), 0))[1]));
}

// ---- The array readers

namespace
{
// Tests the readers through compiled code: Reader() wires the array, four wave indices and one
// sample index, and RunOne() compiles and runs a single step. Since each lane has its own wave
// index, one run covers four cases.
class WaveArrayReadTest : public CWaveTest
{
protected:
    // A reader of typeId over the array, wave index lanes from values and
    // a constant sample index.
    CInstWaveArrayReaderBase* Reader(int typeId, MemBufferArray* pArray, const float (&waveLanes)[4],
                                     double sampleIndex)
    {
        auto* p = dynamic_cast<CInstWaveArrayReaderBase*>(Make(typeId));
        EXPECT_NE(nullptr, p);
        m_pSource = h.Add<CWaveArraySource>(h.MakeKind({}, { ConnMemArray }, 909));
        // The pointer is set before the link, since the reader takes the array on connection. A
        // null array leaves input 0 open.
        m_pSource->m_pArray = pArray;
        if (pArray)
            Link(m_pSource, 0, p, 0);
        CString text;
        // Nine significant digits bring a float back exactly, so the code gets the very index the
        // test gave.
        for (int lane = 0; lane < 4; lane++)
            text.AppendFormat("float v%d=%.9g;", lane, double(waveLanes[lane]));
        for (int lane = 0; lane < 4; lane++)
            text.AppendFormat("fld v%d[0];fstp out0[%d];", lane, lane);
        Link(h.AddCode(text, 0, 1), 0, p, 1);
        Link(Constant(sampleIndex), 0, p, 2);
        for (int i = 0; i < p->GetOutputCount(); i++)
            Link(p, i, h.AddSink(), 0);
        return p;
    }
    CLanes RunOne(CInst* p, int outIndex)
    {
        // EXPECT, because ASSERT cannot be used in a function that returns a value. After this run
        // a test may read the other output with h.OutputLanes without running again.
        EXPECT_TRUE(h.Compile());
        h.Run(1, 0);
        return h.OutputLanes(p, outIndex);
    }

    CWaveArraySource* m_pSource = nullptr;
};

// Wave w, frame f holds 10w + f on the left and its negative on the right.
void FillStereo(CTestBlock& block, int wave)
{
    // A stereo frame takes 8 bytes, so a block of 32 holds frames 0 to 3. Wave 2, frame 1 becomes
    // 21 and -21.
    for (int i = 0; i < block.record.size / 8; i++)
    {
        block.Floats()[2 * i] = float(10 * wave + i);
        block.Floats()[2 * i + 1] = -float(10 * wave + i);
    }
}
}

TEST_F(WaveArrayReadTest, LanesOutsideTheArrayAreSilentForTheStereoReader)
{
    CTestBlock w0(32, 2), w1(32, 2), w2(32, 2);
    FillStereo(w0, 0);
    FillStereo(w1, 1);
    FillStereo(w2, 2);
    MemBufferArray array;
    array.assign({ &w0.record, &w1.record, &w2.record });
    // The lanes ask for waves -1, 0, 2 and 3 at frame 1. Only 0 and 2 exist in the array, so the
    // outer lanes give 0 instead of the nearest wave.
    CInst* p = Reader(452, &array, { -1.0f, 0.0f, 2.0f, 3.0f }, 1.0);
    const CLanes left = RunOne(p, 0);
    const CLanes right = h.OutputLanes(p, 1);
    EXPECT_EQ((CLanes{ 0.0f, 1.0f, 21.0f, 0.0f }), left);
    EXPECT_EQ((CLanes{ 0.0f, -1.0f, -21.0f, 0.0f }), right);
}

TEST_F(WaveArrayReadTest, TheMonoReaderClampsTheWaveIndexAndTheSampleIndex)
{
    CTestBlock w0(16, 1), w1(16, 1), w2(16, 1);
    for (int i = 0; i < 4; i++)
    {
        w0.Floats()[i] = float(i);
        w1.Floats()[i] = float(10 + i);
        w2.Floats()[i] = float(20 + i);
    }
    MemBufferArray array;
    array.assign({ &w0.record, &w1.record, &w2.record });
    // Here -1 becomes wave 0, 3 becomes wave 2, and sample 99 becomes 3, the last of four, which
    // gives 3 and 23.
    CInst* p = Reader(363, &array, { -1.0f, 0.0f, 2.0f, 3.0f }, 99.0);
    EXPECT_EQ((CLanes{ 3.0f, 3.0f, 23.0f, 23.0f }), RunOne(p, 0));
}

TEST_F(WaveArrayReadTest, TheMonoReaderStartsOnItsBuiltInWaves)
{
    CInst* p = Reader(363, nullptr, { 1.0f, 1.0f, 0.0f, 0.0f }, 64.0);
    const CLanes out = RunOne(p, 0);
    // The short 3.1415 has to stay: with full pi the expected value would move by about 0.000016,
    // more than EXPECT_FLOAT_EQ allows.
    EXPECT_FLOAT_EQ(float(std::sin(3.1415 * 64 / 256)), out[0]);
    EXPECT_FLOAT_EQ(0.25f, out[2]);
}

TEST_F(WaveArrayReadTest, ARecordTwiceInTheArrayIsDroppedFromBothSlots)
{
    CTestBlock shared(32, 2), other(32, 2);
    FillStereo(shared, 3);
    FillStereo(other, 4);
    MemBufferArray array;
    array.assign({ &shared.record, &other.record, &shared.record });
    auto* p = Reader(452, &array, { 0.0f, 1.0f, 2.0f, 2.0f }, 2.0);
    EXPECT_EQ((CLanes{ 32.0f, 42.0f, 32.0f, 32.0f }), RunOne(p, 0));
    // The reader must clear both slots that point at the released record, not just the first one
    // it finds. Slot 1 holds another record and stays.
    ReleaseMemUsers(&shared.record);
    EXPECT_EQ(0u, p->GetBaseEntry(0));
    EXPECT_NE(0u, p->GetBaseEntry(1));
    EXPECT_EQ(0u, p->GetBaseEntry(2));
}

TEST_F(WaveArrayReadTest, TheStereoReaderFollowsTheLastWavesChannelsWithBoundsOfItsStride)
{
    CTestBlock mono(32, 1), stereo(32, 2), tiny(4, 1);
    for (int i = 0; i < 8; i++)
        mono.Floats()[i] = float(i);
    FillStereo(stereo, 5);
    MemBufferArray array;
    array.assign({ &mono.record, &stereo.record });
    auto* p = dynamic_cast<CInstMemArrayToStream2*>(Reader(452, &array, { 0.0f, 0.0f, 1.0f, 1.0f }, 99.0));
    ASSERT_NE(nullptr, p);
    // Stereo variant: the mono wave of 8 floats is read as 4 frames.
    EXPECT_EQ(2, p->GetChannels());
    // In steps of 8 bytes, 32 bytes end at index 32 / 8 - 1 = 3. Sample 99 is held there, so the
    // mono wave gives its float 6.
    EXPECT_FLOAT_EQ(3.0f, p->GetMaxEntry(0));
    EXPECT_EQ((CLanes{ 6.0f, 6.0f, 53.0f, 53.0f }), RunOne(p, 0));

    // A last wave that is mono switches to the mono variant once; a record
    // smaller than one step reads as an empty slot.
    array.assign({ &stereo.record, &tiny.record, &mono.record });
    m_pSource->Announce();
    EXPECT_EQ(1, p->GetChannels());
    EXPECT_EQ(1, p->GetVariantSwitches());
    // In steps of 4 bytes the same 32 bytes now end at index 7.
    EXPECT_FLOAT_EQ(7.0f, p->GetMaxEntry(2));
    EXPECT_FLOAT_EQ(0.0f, p->GetMaxEntry(1));
    // The same array announced again keeps the variant, so the count of switches stays at 1.
    m_pSource->Announce();
    EXPECT_EQ(1, p->GetVariantSwitches());
    const CLanes left = RunOne(p, 0);
    // The mono variant puts its single value on both outputs.
    EXPECT_EQ(left, h.OutputLanes(p, 1));
    // Float 7 of the stereo block is the right value of its frame 3, -(10 * 5 + 3).
    EXPECT_FLOAT_EQ(-53.0f, left[0]);   // wave 0 read as 8 mono floats
}
