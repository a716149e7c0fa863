// Wave File, the looping wave player and Save Wave: loads of files the test
// writes, the status and trigger order, the samples saved in the schematic,
// and the saved file's name, folder, values and refusals.
#include "WaveTestSupport.h"

#include "components/wave/InstWaveFile.h"
#include "components/wave/InstWaveFileMem.h"
#include "components/wave/InstWaveRead.h"
#include "components/wave/InstWriteWave.h"
#include "platform/base/Exception.h"
#include "platform/wave/WaveFile.h"
#include "tests/support/FileSizeLimit.h"

#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace
{
// Tests of one block whose outputs are 0 the samples, 1 the rate, 2 the channels, 3 the frames and
// 4 the status. They write a file, point the path source at it, trigger, and read the outputs
// back.
class WaveFileTest : public CWaveTest
{
protected:
    // Wave File with a path source; Load() triggers input 1.
    CInstWaveFileMem* WaveFile(const std::string& path)
    {
        auto* p = dynamic_cast<CInstWaveFileMem*>(Make(340));
        EXPECT_NE(nullptr, p);
        // m_pPath follows the newest source, so after a second call a test steers only the newest
        // instance.
        m_pPath = Value(ConnString);
        m_pPath->m_text = path.c_str();
        Link(m_pPath, 0, p, 0);
        return p;
    }
    // The path is read again on each trigger, so a test can change m_pPath->m_text and load
    // another file into the same instance.
    void Load(CInst* p) { p->L2R_TriggerId(Id(), 1); }

    CWaveValueSource* m_pPath = nullptr;
};

WaveBytes Stereo16(int frames)
{
    // Frame j holds j * 100 on the left and its negative on the right, four bytes in all. Many
    // tests put these bytes into a mono file, where a frame counts as two samples: Stereo16(2)
    // then gives 0, 0, 100, -100.
    WaveBytes data;
    for (int j = 0; j < frames; j++)
    {
        Put16(data, uint32_t(j * 100) & 0xFFFF);
        Put16(data, uint32_t(-j * 100) & 0xFFFF);
    }
    return data;
}
}

TEST_F(WaveFileTest, StereoFileGivesRateChannelsFramesAndABlockOfEightBytesAFrame)
{
    const int frames = 37;
    const std::string path = m_folder.Write("s.wav", SimpleWave(1, 2, 22050, 16, Stereo16(frames)));
    CInstWaveFileMem* p = WaveFile(path);
    // The log is attached before the load, so that it also catches the early status trigger.
    CTriggerLog* pLog = LogOutputs(p, 5);
    Load(p);
    EXPECT_EQ(22050, p->R2L_GetInt(Id(), 1));
    EXPECT_EQ(2, p->R2L_GetInt(Id(), 2));
    EXPECT_EQ(frames, p->R2L_GetInt(Id(), 3));
    EXPECT_EQ(kWaveLoaded, p->R2L_GetInt(Id(), 4));
    MemBuffer* pMem = p->R2L_GetMem(Id(), 0);
    ASSERT_NE(nullptr, pMem);
    // Samples are kept as floats whatever the depth of the file: 37 frames of two channels at four
    // bytes make 296 bytes, twice the 16-bit data.
    EXPECT_EQ(8 * frames, pMem->size);
    EXPECT_EQ(2, pMem->channels);
    const float* pSamples = static_cast<const float*>(pMem->data);
    // Floats 6 and 7 are the left and right values of frame 3, which the file holds as 300 and
    // -300.
    EXPECT_FLOAT_EQ(float(300 / 32767.0), pSamples[6]);
    EXPECT_FLOAT_EQ(float(-300 / 32767.0), pSamples[7]);
    // "loading" first, then the four values, then the final status.
    EXPECT_EQ((std::vector<int>{ 4, 0, 1, 2, 3, 4 }), pLog->m_inputs);
}

TEST_F(WaveFileTest, StatusOfRefusedFilesAndThePreviousWaveStays)
{
    WaveBytes cut = SimpleWave(1, 1, 8000, 16, Stereo16(4));
    // Twenty bytes end inside the header, before any sample.
    cut.resize(20);
    // A "data" chunk that claims more bytes than the file holds.
    WaveBytes truncated = SimpleWave(1, 2, 8000, 16, Stereo16(64));
    // The 64 frames take 256 bytes. Cutting 100 off the end leaves 156, while the chunk's size
    // field still says 256.
    truncated.resize(truncated.size() - 100);
    // Builds a mono file of format tag 3, 32-bit floats. memcpy takes the bits unchanged, so NaN
    // and infinity reach the file as they are; the integer formats have no way to express them.
    auto floats = [](std::initializer_list<float> values) {
        WaveBytes data;
        for (float v : values)
        {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            Put32(data, bits);
        }
        return SimpleWave(3, 1, 8000, 32, data);
    };
    // The status tells two refusals apart: a readable header with a depth that is not supported
    // gives kWaveBadFormat, and broken or senseless content gives kWaveBadFile.
    const struct
    {
        const char* name;
        WaveBytes file;
        int status;
    } cases[] = {
        { "8-bit", SimpleWave(1, 1, 8000, 8, { 1, 2, 3 }), kWaveBadFormat },
        { "cut in the header", cut, kWaveBadFile },
        { "not a wave", { 'h', 'e', 'l', 'l', 'o' }, kWaveBadFile },
        { "truncated data", truncated, kWaveBadFile },
        { "NaN sample", floats({ 0.5f, std::nanf(""), 0.25f }), kWaveBadFile },
        { "infinite sample", floats({ 0.5f, -HUGE_VALF }), kWaveBadFile },
        { "0 Hz", SimpleWave(1, 1, 0, 16, Stereo16(2)), kWaveBadFile },
        { "65,535 channels", SimpleWave(1, 65535, 8000, 16, WaveBytes(65535 * 2, 0)), kWaveBadFile },
    };
    CInstWaveFileMem* p = WaveFile(m_folder.Write("good.wav", SimpleWave(1, 1, 8000, 16, Stereo16(2))));
    Load(p);
    // The pointer is kept to compare identity: a refused file must leave this very block in place,
    // not an equal copy.
    MemBuffer* pGood = p->R2L_GetMem(Id(), 0);
    ASSERT_NE(nullptr, pGood);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pPath->m_text = m_folder.Write(std::string("bad-") + c.name + ".wav", c.file).c_str();
        Load(p);
        EXPECT_EQ(c.status, p->R2L_GetInt(Id(), 4));
        EXPECT_EQ(pGood, p->R2L_GetMem(Id(), 0));
        // The good file is mono, so its two stereo pairs count as 4 frames. Only the status
        // changes on a refusal.
        EXPECT_EQ(4, p->R2L_GetInt(Id(), 3));
    }
    // A path without a file gives the same status as a damaged file.
    m_pPath->m_text = m_folder.File("missing.wav").c_str();
    Load(p);
    EXPECT_EQ(kWaveBadFile, p->R2L_GetInt(Id(), 4));
}

// Files whose depth, data size or sample count sit at the edges: the depth
// is the file's own (a 12-bit file is refused, not read as its 16-bit
// container), an empty "data" chunk is an empty wave, and every sample of
// the chunk loads, the last of a cut frame too. A refused file keeps the
// previous wave.
TEST_F(WaveFileTest, EdgeFilesLoadOrAreRefusedByTheFilesOwnFields)
{
    // The 16-bit container of a 12-bit file, as a recorder writes it.
    auto inContainer = [](int channels, int bits, const WaveBytes& data) {
        WaveBytes fmt = FmtBody(1, channels, 8000, bits);
        // Byte 12 of the format body is the low byte of the block size. A 12-bit sample sits in
        // two bytes, so mono needs 2 and stereo 4, while the depth field still says 12.
        fmt[12] = uint8_t(2 * channels);
        WaveBytes chunks;
        PutChunk(chunks, "fmt ", fmt);
        PutChunk(chunks, "data", data);
        return Riff(chunks);
    };
    const struct
    {
        const char* name;
        WaveBytes file;
        int status;
        int channels;                   // of the loaded wave
        std::vector<float> samples;     // of the loaded wave
    } cases[] = {
        { "empty data chunk", SimpleWave(1, 1, 8000, 16, {}), kWaveLoaded, 1, {} },
        { "empty stereo data chunk", SimpleWave(1, 2, 8000, 16, {}), kWaveLoaded, 2, {} },
        { "12-bit mono", inContainer(1, 12, { 0x10, 0x00, 0x20, 0x00 }), kWaveBadFormat, 0, {} },
        { "12-bit stereo", inContainer(2, 12, { 0x10, 0x00, 0x20, 0x00 }), kWaveBadFormat, 0, {} },
        { "stereo, three samples", SimpleWave(1, 2, 8000, 16, { 1, 0, 2, 0, 3, 0 }), kWaveLoaded, 2,
          { float(1 / 32767.0), float(2 / 32767.0), float(3 / 32767.0) } },
        { "24-bit stereo, one sample", SimpleWave(1, 2, 8000, 24, { 0, 0, 0x40 }), kWaveLoaded, 2, { 0.5f } },
    };
    const std::string previous = m_folder.Write("previous.wav", SimpleWave(1, 1, 8000, 16, Stereo16(2)));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new instance that loads the previous wave first, so no case depends on
        // the outcome of the one before.
        CInstWaveFileMem* p = WaveFile(previous);
        Load(p);
        MemBuffer* pPrevious = p->R2L_GetMem(Id(), 0);
        ASSERT_NE(nullptr, pPrevious);
        m_pPath->m_text = m_folder.Write(std::string(c.name) + ".wav", c.file).c_str();
        Load(p);
        EXPECT_EQ(c.status, p->R2L_GetInt(Id(), 4));
        MemBuffer* pMem = p->R2L_GetMem(Id(), 0);
        // An empty wave still has a block, of size 0; a null here would mean that no wave is
        // loaded.
        ASSERT_NE(nullptr, pMem);
        if (c.status != kWaveLoaded)
        {
            EXPECT_EQ(pPrevious, pMem) << "the previous wave stays";
            // The previous wave is mono with 4 samples, so its frame count must still be there
            // after the refusal.
            EXPECT_EQ(4, p->R2L_GetInt(Id(), 3));
            continue;
        }
        EXPECT_EQ(c.channels, p->R2L_GetInt(Id(), 2));
        // The division drops a cut frame: three stereo samples count as 1 frame, and the single
        // 24-bit sample as 0.
        EXPECT_EQ(int(c.samples.size()) / c.channels, p->R2L_GetInt(Id(), 3));
        EXPECT_EQ(c.channels, pMem->channels);
        // The block size does count the cut frame: three samples take 12 bytes although the frame
        // count covers only 8 of them.
        EXPECT_EQ(int(c.samples.size() * 4), pMem->size);
        // EXPECT does not stop the test, so a block of the wrong size is skipped here; the
        // comparison below could read past its end.
        if (pMem->size != int(c.samples.size() * 4))
            continue;
        const float* pSamples = static_cast<const float*>(pMem->data);
        EXPECT_EQ(c.samples, std::vector<float>(pSamples, pSamples + c.samples.size()));
    }
}

// A FIFO named as the wave is no file to read: refused at once as a bad
// file, where opening it would wait for a writer.
TEST_F(WaveFileTest, AFifoIsRefusedAtOnceAsABadFile)
{
    const std::string fifo = m_folder.File("pipe.wav");
    // Asserted, because without the pipe the path would just be missing, which gives the same
    // status and would prove nothing.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    CInstWaveFileMem* p = WaveFile(fifo);
    Load(p);
    EXPECT_EQ(kWaveBadFile, p->R2L_GetInt(Id(), 4));
    // Nothing was loaded before, so there is no previous wave to keep.
    EXPECT_EQ(nullptr, p->R2L_GetMem(Id(), 0));
}

TEST_F(WaveFileTest, FixedLayoutFallbackLoadsWhatLibsndfileRefuses)
{
    // A "fmt " of 18 bytes then a "fact": the fixed layout's own case. It
    // opens either way; its values come out the same.
    WaveBytes chunks;
    // The last argument makes the body 18 bytes instead of the usual 16, which moves the chunks
    // behind it by two bytes.
    PutChunk(chunks, "fmt ", FmtBody(1, 1, 11025, 16, 18));
    WaveBytes fact;
    // The count in "fact" agrees with the data: Stereo16(1) is two mono samples.
    Put32(fact, 2);
    PutChunk(chunks, "fact", fact);
    PutChunk(chunks, "data", Stereo16(1));
    CInstWaveFileMem* p = WaveFile(m_folder.Write("fact.wav", Riff(chunks)));
    Load(p);
    EXPECT_EQ(kWaveLoaded, p->R2L_GetInt(Id(), 4));
    EXPECT_EQ(11025, p->R2L_GetInt(Id(), 1));
    EXPECT_EQ(2, p->R2L_GetInt(Id(), 3));
}

TEST_F(WaveFileTest, BareNameLoadsFromTheDocumentFolder)
{
    m_folder.Write("take.wav", SimpleWave(1, 1, 8000, 16, Stereo16(3)));
    // Only the folder of this path matters: song.schematic itself is not written. The path is set
    // before the load, because a bare name is looked up next to the document.
    h.Synth().SetDocumentPath(WindowsForm(m_folder.File("song.schematic")).c_str());
    CInstWaveFileMem* p = WaveFile("take.wav");
    Load(p);
    EXPECT_EQ(kWaveLoaded, p->R2L_GetInt(Id(), 4));
    EXPECT_EQ(6, p->R2L_GetInt(Id(), 3));
}

TEST_F(WaveFileTest, DeleteSendsTheValuesBeforeTheStatusAndReadersDropTheBlock)
{
    CInstWaveFileMem* p = WaveFile(m_folder.Write("d.wav", SimpleWave(1, 2, 8000, 16, Stereo16(8))));
    Load(p);
    CInst* pReader = Make(342);
    // The reader is linked after the load and takes the block on connection, so it holds something
    // that the delete has to take away.
    Link(p, 0, pReader, 0);
    auto* pRead = dynamic_cast<CInstWaveReaderBase*>(pReader);
    ASSERT_NE(nullptr, pRead);
    EXPECT_NE(nullptr, pRead->GetHeldMem());
    // Attached only now, so that the log holds the triggers of the delete and not those of the
    // load.
    CTriggerLog* pLog = LogOutputs(p, 5);
    p->L2R_TriggerId(Id(), 2);
    // Unlike a load there is no status trigger in front: whoever hears the final status finds the
    // values already emptied.
    EXPECT_EQ((std::vector<int>{ 0, 1, 2, 3, 4 }), pLog->m_inputs);
    EXPECT_EQ(nullptr, p->R2L_GetMem(Id(), 0));
    EXPECT_EQ(kWaveEmpty, p->R2L_GetInt(Id(), 4));
    // The reader must let go of both the block and the address taken from it, or its code would go
    // on reading released memory.
    EXPECT_EQ(nullptr, pRead->GetHeldMem());
    EXPECT_EQ(0u, pRead->GetDataAddress());
}

TEST_F(WaveFileTest, SavedSamplesReloadWithoutTheFileAndDamagedCountsFailTheLoad)
{
    const std::string path = m_folder.Write("r.wav", SimpleWave(1, 2, 44100, 16, Stereo16(5)));
    CInstWaveFileMem* p = WaveFile(path);
    Load(p);
    const Bytes saved = SavedData(p);
    // Three integers take 12 bytes, and five stereo frames of floats take 5 * 8 = 40.
    ASSERT_EQ(12u + 40u, saved.size());
    // The file goes before the copy loads, and the copy has no path source either, so its samples
    // can only come from the record.
    std::filesystem::remove(path);
    auto* pCopy = dynamic_cast<CInstWaveFileMem*>(Make(340));
    LoadSavedData(pCopy, saved, 131);
    EXPECT_EQ(kWaveLoaded, pCopy->R2L_GetInt(Id(), 4));
    EXPECT_EQ(44100, pCopy->R2L_GetInt(Id(), 1));
    EXPECT_EQ(5, pCopy->R2L_GetInt(Id(), 3));
    MemBuffer* pMem = pCopy->R2L_GetMem(Id(), 0);
    ASSERT_NE(nullptr, pMem);
    // The floats follow the three integers unchanged, so the bytes can be compared directly.
    EXPECT_EQ(0, std::memcmp(saved.data() + 12, pMem->data, 40));
    // A count beyond the bytes present fails the load; nothing is published.
    Bytes damaged = saved;
    // Bytes 8 and 9 are the low half of the third integer, the count. Set to 0xFF they claim 65535
    // where 40 bytes of samples follow.
    damaged[8] = 0xFF;
    damaged[9] = 0xFF;
    auto* pBad = dynamic_cast<CInstWaveFileMem*>(Make(340));
    EXPECT_THROW(LoadSavedData(pBad, damaged, 131), CException);
    EXPECT_EQ(nullptr, pBad->R2L_GetMem(Id(), 0));
    // No wave: three integers, no data.
    auto* pEmpty = dynamic_cast<CInstWaveFileMem*>(Make(340));
    EXPECT_EQ(12u, SavedData(pEmpty).size());
}

// ---- The looping wave player

TEST_F(WaveFileTest, LoopingPlayerReadsSixteenBitPairsAndPlaysThemInALoop)
{
    auto* p = dynamic_cast<CInstWaveFile*>(Make(156));
    ASSERT_NE(nullptr, p);
    CWaveValueSource* pPath = Value(ConnString);
    // A mono file: pairs of consecutive samples become left and right.
    WaveBytes data;
    // Five samples make two pairs, (100, 200) and (300, 400). The last one, 500, has no partner
    // and is left out.
    for (int v : { 100, 200, 300, 400, 500 })
        Put16(data, uint32_t(v));
    pPath->m_text = m_folder.Write("m.wav", SimpleWave(1, 1, 8000, 16, data)).c_str();
    Link(pPath, 0, p, 0);
    // Input 0 carries the path and is also the trigger, unlike Wave File with its separate input
    // 1.
    p->L2R_TriggerId(Id(), 0);
    ASSERT_EQ(2, p->GetFrameCount());
    EXPECT_FLOAT_EQ(float(100 / 32767.0), p->Left(0));
    EXPECT_FLOAT_EQ(float(200 / 32767.0), p->Right(0));
    EXPECT_FLOAT_EQ(float(400 / 32767.0), p->Right(1));
    // Frame 2 lies past the loaded frames and reads as silence.
    EXPECT_EQ(0.0f, p->Left(2));
    // The code plays frame (counter AND 65535) and advances the counter.
    CTestStreamSink* pLeft = h.AddSink();
    Link(p, 0, pLeft, 0);
    ASSERT_TRUE(h.Compile());
    // The third step gives 0 rather than the first frame again, because the loop runs over 65536
    // frames and not over the length of the wave.
    const std::vector<CLanes> lanes = h.RunAndRecordSink(pLeft, 3, 0);
    EXPECT_FLOAT_EQ(float(100 / 32767.0), lanes[0][0]);
    EXPECT_FLOAT_EQ(float(300 / 32767.0), lanes[1][0]);
    EXPECT_EQ(0.0f, lanes[2][0]);
    // Saved frame by frame; a count above 65536 is refused.
    const Bytes saved = SavedData(p);
    // Four bytes of count, then two frames of two floats each.
    ASSERT_EQ(4u + 16u, saved.size());
    Bytes damaged = saved;
    damaged[2] = 0x02;          // 0x20002 frames
    auto* pCopy = dynamic_cast<CInstWaveFile*>(Make(156));
    EXPECT_THROW(LoadSavedData(pCopy, damaged, 131), CException);
    // The instance that refused the damaged record still takes a good one afterwards.
    LoadSavedData(pCopy, saved, 131);
    EXPECT_EQ(2, pCopy->GetFrameCount());
    EXPECT_FLOAT_EQ(p->Right(1), pCopy->Right(1));
}

// ---- Save Wave

namespace
{
// Feeds Save Wave two stereo frames with both full-scale values. The rate stays at 32000 for all
// tests; Save() varies the path and the format text.
class SaveWaveTest : public CWaveTest
{
protected:
    SaveWaveTest() : m_block(16, 2)
    {
        // Interleaved values: frame 0 is 0.5 and -0.5, frame 1 is 1 and -1. They fill the 16 bytes
        // of the block exactly.
        const float values[] = { 0.5f, -0.5f, 1.0f, -1.0f };
        std::memcpy(m_block.Floats(), values, sizeof values);
        m_pSave = Make(539);
        Link(MemSource(&m_block.record), 0, m_pSave, 0);
        m_pPath = Value(ConnString);
        Link(m_pPath, 0, m_pSave, 2);
        m_pRate = Value(ConnInt);
        m_pRate->m_int = 32000;
        Link(m_pRate, 0, m_pSave, 3);
        m_pFormat = Value(ConnString);
        Link(m_pFormat, 0, m_pSave, 4);
    }
    void Save(const std::string& path, const char* format)
    {
        // Path and format have to be in place before input 1 fires, as the save reads both at that
        // moment.
        m_pPath->m_text = path.c_str();
        m_pFormat->m_text = format;
        m_pSave->L2R_TriggerId(Id(), 1);
    }

    CTestBlock m_block;
    CInst* m_pSave = nullptr;
    CWaveValueSource* m_pPath = nullptr;
    CWaveValueSource* m_pRate = nullptr;
    CWaveValueSource* m_pFormat = nullptr;
};
}

TEST_F(SaveWaveTest, WritesIntoTheFolderItMakesWithTheExtensionReplaced)
{
    const std::string folder = m_folder.File("new/deeper");
    Save(WindowsForm(folder + "/take.aif"), "float32");
    const WaveBytes bytes = ReadAll(folder + "/take.wav");
    // The float file starts its samples at byte 58, where the integer files below start at 44. The
    // samples themselves are stored bit for bit.
    ASSERT_EQ(58u + 16u, bytes.size());
    EXPECT_EQ(0, std::memcmp(bytes.data() + 58, m_block.Floats(), 16));
    EXPECT_FALSE(std::filesystem::exists(folder + "/take.aif"));
    // The copy reads back equal through the wave reader.
    CWaveFile file;
    ASSERT_EQ(kWaveOk, file.Open(WindowsForm(folder + "/take.wav").c_str()));
    EXPECT_EQ(32000u, file.GetFormat()->samplesPerSec);
    EXPECT_EQ(2, file.GetFormat()->channels);
    // Tag 3 marks float samples; the integer files of the other tests are written without it.
    EXPECT_EQ(3, file.GetFormat()->formatTag);
}

TEST_F(SaveWaveTest, IntegerFormatsSaturateAndUnknownTextsAreSixteenBit)
{
    Save(WindowsForm(m_folder.File("a.wav")), "int32");
    WaveBytes bytes = ReadAll(m_folder.File("a.wav"));
    ASSERT_EQ(44u + 16u, bytes.size());
    // Bytes 52 to 55 are the third sample, 1.0. Scaled by 2^31 it would be one more than an int32
    // can hold, so it has to stop at 0x7FFFFFFF, stored low byte first.
    EXPECT_EQ((WaveBytes{ 0xFF, 0xFF, 0xFF, 0x7F }), WaveBytes(bytes.begin() + 52, bytes.begin() + 56));
    Save(WindowsForm(m_folder.File("b.wav")), "INT24");
    bytes = ReadAll(m_folder.File("b.wav"));
    // Byte 34 of the 44-byte header is the depth. The upper-case text counts as unknown, so four
    // samples take 8 bytes at 16 bits.
    EXPECT_EQ(16u, bytes[34]);
    EXPECT_EQ(44u + 8u, bytes.size());
}

TEST_F(SaveWaveTest, RefusalsWriteNothingAndAFailedWriteKeepsTheOldFile)
{
    // A bare name gives no folder to write to, and the save must not fall back on the working
    // directory.
    Save("no-folder.wav", "int16");
    EXPECT_FALSE(std::filesystem::exists("no-folder.wav"));
    // Nothing is left of this name once the extension is taken off. The folder must stay entirely
    // empty, without a temporary file either.
    Save(WindowsForm(m_folder.File(".aif")), "int16");
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.Path()));
    auto* pSave = dynamic_cast<CInstWriteWave*>(m_pSave);
    ASSERT_NE(nullptr, pSave);
    EXPECT_FALSE(pSave->GetLastError().IsEmpty());

    const std::string target = m_folder.File("keep.wav");
    Save(WindowsForm(target), "int16");
    const WaveBytes before = ReadAll(target);
    ASSERT_EQ(44u + 8u, before.size());
    {
        // Twenty bytes do not even hold the header, so the write is bound to fail. The braces end
        // the limit before the checks below.
        CFileSizeLimit limit(20);
        Save(WindowsForm(target), "float32");
    }
    // The old file must be whole, so the new bytes cannot have been written over it in place.
    EXPECT_EQ(before, ReadAll(target));
    EXPECT_FALSE(pSave->GetLastError().IsEmpty());
    // A failed write must also clean up after itself: any other name in the folder would be a
    // leftover.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
        EXPECT_EQ("keep.wav", entry.path().filename().string());
}

// A path written with '/' saves there, and a refusal says why, naming the
// file as the user wrote it.
TEST_F(SaveWaveTest, SlashPathsSaveAndRefusalsNameThePathAsWritten)
{
    const std::string folder = m_folder.File("slashed/deeper");
    // The path goes in without WindowsForm, and the folder does not exist yet, so creating it has
    // to work with '/' as well.
    Save(folder + "/take.aif", "int16");
    EXPECT_EQ(44u + 8u, ReadAll(folder + "/take.wav").size());

    // The link points at a good file that could be written, so the refusal comes from the link
    // itself and not from a missing target.
    std::filesystem::create_symlink(folder + "/take.wav", m_folder.File("link.wav"));
    Save(m_folder.File("link.wav"), "int16");
    auto* pSave = dynamic_cast<CInstWriteWave*>(m_pSave);
    ASSERT_NE(nullptr, pSave);
    const std::string error = pSave->GetLastError().Std();
    // The quoted text must be the path as given, not a form converted for the file system.
    EXPECT_NE(std::string::npos, error.find("\"" + m_folder.File("link.wav") + "\"")) << error;
    EXPECT_NE(std::string::npos, error.find("symbolic link")) << error;
    // The link must still be a link: a save that replaced it with a regular file would fail here.
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder.File("link.wav")));
}
