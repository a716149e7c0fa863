// The SFZ Parser: note names, regions under groups, comments, spaced and
// refused sample names, sample paths, loops from "smpl" chunks, the Bus
// arrays by name, the result codes and the saved mark; the checked-in loop
// and wavetable seeds.
#include "WaveTestSupport.h"

#include "components/wave/InstSfz.h"
#include "components/wave/InstWavetableFile.h"
#include "tests/support/SourceTree.h"

#include <array>
#include <sys/stat.h>

namespace
{
// Writes sfz text into the test's folder, has the parser load it, and compares the result code and
// the Bus arrays, which hold one element for each region kept. The path reaches the parser through
// input 0, a trigger on input 1 starts the load, and the log records what output 0 announces. Load
// reuses one file name and one parser, so arrays must be read before the next load replaces them.
// Separate tests call the note, sample loop and wavetable readers directly.
class SfzTest : public CWaveTest
{
protected:
    SfzTest()
    {
        m_pSfz = dynamic_cast<CInstSFZ*>(Make(489));
        // The fatal ASSERT macros do not compile in a constructor, so this check only records the
        // failure.
        EXPECT_NE(nullptr, m_pSfz);
        m_pPath = Value(ConnString);
        Link(m_pPath, 0, m_pSfz, 0);
        m_pLog = LogOutputs(m_pSfz, 1);
    }
    // Writes text as an sfz file and loads it; the result code.
    int Load(const std::string& text)
    {
        const std::string path = m_folder.Write("set.sfz", WaveBytes(text.begin(), text.end()));
        m_pPath->m_text = WindowsForm(path).c_str();
        m_pSfz->L2R_TriggerId(Id(), 1);
        return m_pSfz->R2L_GetInt(Id(), 0);
    }
    // The folder's file in the system's path form.
    std::string InFolder(const char* name) { return WindowsForm(m_folder.File(name)); }
    // Dereferences the result, so the name must be one the parser knows; tests of unknown names
    // call the Bus method directly.
    IntVector Ints(const char* name) { return *m_pSfz->R2L_BusGetIntArray(name, Id(), 1); }
    FloatVector Floats(const char* name) { return *m_pSfz->R2L_BusGetFloatArray(name, Id(), 1); }
    std::vector<std::string> Samples()
    {
        std::vector<std::string> out;
        for (const CString& s : *m_pSfz->R2L_BusGetStringArray("sample", Id(), 1))
            out.push_back(s.GetString());
        return out;
    }

    CInstSFZ* m_pSfz = nullptr;
    CWaveValueSource* m_pPath = nullptr;
    CTriggerLog* m_pLog = nullptr;
};
}

TEST(SfzNoteTest, NamesAndNumbers)
{
    // c4 is 60, so a#3 is 60 - 12 + 10 = 58. Plain digits are taken as the number itself, case and
    // outer blanks do not matter, and text that is no note gives 0.
    const std::pair<const char*, int> cases[] = {
        { "c4", 60 }, { "a#3", 58 }, { "db4", 61 }, { "60", 60 }, { "C#4", 61 }, { "x", 0 },
        { "", 0 }, { " e4 ", 64 }, { "g9", 7 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, ParseSfzNote(c.first)) << Quoted(c.first);
}

TEST_F(SfzTest, RegionsTakeTheirGroupAndKeysAndOnlyRegionsWithOpcodesAreKept)
{
    // Both regions inherit volume and channels from the group. In the second, key sets lokey,
    // hikey and pitch_keycenter to 58, the opcodes behind // are skipped, and the next line still
    // belongs to the same region.
    ASSERT_EQ(CInstSFZ::sfzOk, Load("<group> volume=-6 lochan=2 hichan=3\r\n"
                                    "<region> sample=a.wav lokey=c4 hikey=e4\r\n"
                                    "<region> sample=sub/b.wav key=a#3 // lokey=1 hikey=2\r\n"
                                    "hivel=90 loop_mode=loop_sustain count=3 ampeg_sustain=50\r\n"));
    EXPECT_EQ((std::vector<int>{ 0 }), m_pLog->m_inputs);
    EXPECT_EQ((std::vector<std::string>{ InFolder("a.wav"), InFolder("sub/b.wav") }), Samples());
    EXPECT_EQ((IntVector{ 60, 58 }), Ints("lokey"));
    EXPECT_EQ((IntVector{ 64, 58 }), Ints("hikey"));
    EXPECT_EQ((IntVector{ 60, 58 }), Ints("pitch_keycenter"));
    EXPECT_EQ((IntVector{ 2, 2 }), Ints("lochan"));
    EXPECT_EQ((IntVector{ 3, 3 }), Ints("hichan"));
    // Where neither region nor group sets an opcode, a default fills the slot, here 127, so that
    // the arrays stay parallel.
    EXPECT_EQ((IntVector{ 127, 90 }), Ints("hivel"));
    EXPECT_EQ((IntVector{ 0, 1 }), Ints("loopmode"));
    EXPECT_EQ((IntVector{ 0, 3 }), Ints("loopcount"));
    EXPECT_EQ((FloatVector{ -6.0f, -6.0f }), Floats("volume"));
    EXPECT_EQ((FloatVector{ 100.0f, 50.0f }), Floats("ampeg_sustain"));
    // An unknown name gives null rather than an empty array. The Bus name is "loopstart"; the
    // opcode's spelling "loop_start" is not accepted.
    EXPECT_EQ(nullptr, m_pSfz->R2L_BusGetFloatArray("effect2", Id(), 1));
    EXPECT_EQ(nullptr, m_pSfz->R2L_BusGetIntArray("loop_start", Id(), 1));
}

TEST_F(SfzTest, SpacedNamesJoinAndLinuxLineEndsWork)
{
    // Both blanks inside the name must survive, and ".WAV" ends it in either case. The second
    // region's d4 is 62, while the first keeps the default 0.
    ASSERT_EQ(CInstSFZ::sfzOk, Load("<region>\tsample=My  Piano C4.WAV\n<region> sample=c.wav lokey=d4\n"));
    EXPECT_EQ((std::vector<std::string>{ InFolder("My  Piano C4.WAV"), InFolder("c.wav") }), Samples());
    EXPECT_EQ((IntVector{ 0, 62 }), Ints("lokey"));
}

// A name of many words is joined in linear time; one that never reaches
// ".wav" fails the load. Files that are no regular files fail at once.
TEST_F(SfzTest, LongSpacedNamesAndEndlessFiles)
{
    // The name grows to 200,000 characters. Copying it anew for each word would move 2 + 4 + ... +
    // 200,000, about 10^10 characters.
    std::string words;
    for (int i = 0; i < 100000; i++)
        words += " w";
    ASSERT_EQ(CInstSFZ::sfzOk, Load("<region> sample=a" + words + ".WAV"));
    ASSERT_EQ(1u, Samples().size());
    EXPECT_EQ(InFolder(("a" + words + ".WAV").c_str()), Samples()[0]);
    EXPECT_EQ(CInstSFZ::sfzParseFailed, Load("<region> sample=a" + words));

    const std::string fifo = m_folder.File("pipe.sfz");
    // Opening a fifo without a writer blocks, and /dev/zero never ends, so a parser that tried to
    // read either would hang this test instead of failing it.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    for (const std::string& path : { std::string("/dev/zero"), fifo })
    {
        SCOPED_TRACE(path);
        m_pPath->m_text = path.c_str();
        m_pSfz->L2R_TriggerId(Id(), 1);
        EXPECT_EQ(CInstSFZ::sfzBadFile, m_pSfz->R2L_GetInt(Id(), 0));
    }
}

TEST_F(SfzTest, ResultCodesAndPathsThatAreUsedAsGiven)
{
    // One bad name fails the whole load: the good b.wav is not kept either. In the next case the
    // line end stops the joining, so "rest.wav" cannot complete "kick".
    EXPECT_EQ(CInstSFZ::sfzParseFailed, Load("<region> sample=kick.flac\r\n<region> sample=b.wav"));
    EXPECT_TRUE(Samples().empty());
    EXPECT_EQ(CInstSFZ::sfzParseFailed, Load("<region> sample=kick\r\nrest.wav"));

    // A drive letter or a leading backslash marks a full path, which gets no folder put before it.
    // Two regions may share a line.
    ASSERT_EQ(CInstSFZ::sfzOk, Load("<region> sample=C:\\kits\\k.wav <region> sample=\\abs\\s.wav"));
    EXPECT_EQ((std::vector<std::string>{ "C:\\kits\\k.wav", "\\abs\\s.wav" }), Samples());

    // A group that carried an opcode, and a last region header: one region.
    ASSERT_EQ(CInstSFZ::sfzOk, Load("<group> lokey=5 <region>"));
    EXPECT_EQ((IntVector{ 5 }), Ints("lokey"));
    // With no opcode in either header nothing is kept, yet the load succeeds and the arrays are
    // empty, not null.
    ASSERT_EQ(CInstSFZ::sfzOk, Load("<group> <region>"));
    EXPECT_TRUE(Ints("lokey").empty());
    ASSERT_EQ(CInstSFZ::sfzOk, Load("<region>\r\n<region> lokey=3"));
    EXPECT_EQ((IntVector{ 3 }), Ints("lokey"));

    // The log has collected the announcements of all loads so far; clearing it shows that a failed
    // load is announced too, and once.
    m_pLog->m_inputs.clear();
    m_pPath->m_text = InFolder("absent.sfz").c_str();
    m_pSfz->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(CInstSFZ::sfzBadFile, m_pSfz->R2L_GetInt(Id(), 0));
    EXPECT_EQ((std::vector<int>{ 0 }), m_pLog->m_inputs);

    // Saved: the mark only; the arrays come back with the next load.
    EXPECT_EQ((Bytes{ 0x69, 0x07, 0, 0 }), SavedData(m_pSfz));
    CInst* pCopy = Make(489);
    // The saved data holds no result code, so the copy reports 0 although the last load of the
    // original failed.
    LoadSavedData(pCopy, Bytes{ 0x69, 0x07, 0, 0 }, 131);
    EXPECT_EQ(0, pCopy->R2L_GetInt(Id(), 0));
}

namespace
{
// A short wave with a "smpl" chunk of loops (type, start, end) before its data.
WaveBytes WaveWithLoops(const std::vector<std::array<uint32_t, 3>>& loops, uint32_t claimedSize = 0)
{
    // 28 zero bytes stand for the leading header fields, then come the loop count and one more
    // word, 36 bytes in all. Each loop adds six words, of which only type, start and end are set.
    WaveBytes smpl(28, 0);
    Put32(smpl, uint32_t(loops.size()));
    Put32(smpl, 0);
    for (const auto& loop : loops)
    {
        Put32(smpl, 0);
        Put32(smpl, loop[0]);
        Put32(smpl, loop[1]);
        Put32(smpl, loop[2]);
        Put32(smpl, 0);
        Put32(smpl, 0);
    }
    WaveBytes chunks;
    PutChunk(chunks, "fmt ", FmtBody(1, 1, 8000, 16));
    PutChunk(chunks, "smpl", smpl);
    if (claimedSize)
    {
        // The chunk's size field is the four bytes before its body. Counting back from the end
        // works only while "smpl" is the last chunk and its body needs no padding (36 + 24 per
        // loop is always even), so this must come before "data" is added. The bytes go in lowest
        // first.
        const size_t at = chunks.size() - smpl.size() - 4;
        for (int i = 0; i < 4; i++)
            chunks[at + size_t(i)] = uint8_t(claimedSize >> (8 * i));
    }
    PutChunk(chunks, "data", WaveBytes(400, 0));
    return Riff(chunks);
}
}

TEST_F(SfzTest, LoopsComeFromTheSmplChunkUnlessTheRegionSetsThem)
{
    // Two loops are stored, and the expected values show that the first one is used.
    m_folder.Write("loop.wav", WaveWithLoops({ { 0, 10, 99 }, { 0, 1, 2 } }));
    m_folder.Write("plain.wav", WaveWithLoops({}));
    // The chunk claims far more bytes than the file has, but its one loop is really there and must
    // still be read.
    m_folder.Write("lying.wav", WaveWithLoops({ { 0, 10, 99 } }, 0x7FFFFFF0));
    ASSERT_EQ(CInstSFZ::sfzOk, Load("<region> sample=loop.wav\r\n<region> loop_start=4 sample=loop.wav\r\n"
                                    "<region> sample=plain.wav\r\n<region> sample=lying.wav\r\n"));
    EXPECT_EQ((IntVector{ 10, 4, 0, 10 }), Ints("loopstart"));
    // The chunk names the last sample of the loop, while the array holds the position after it: 99
    // becomes 100. The second region sets only its start, so the end and the loop mode still come
    // from the file, even though loop_start stands before sample.
    EXPECT_EQ((IntVector{ 100, 100, 0, 100 }), Ints("loopend"));
    EXPECT_EQ((IntVector{ 2, 2, 0, 2 }), Ints("loopmode"));

    CSampleLoop loop;
    EXPECT_FALSE(ReadSampleLoop(InFolder("absent.wav").c_str(), &loop));
    // Four bytes are too short for a RIFF header, which must give false just as a missing file
    // does.
    EXPECT_FALSE(ReadSampleLoop(WindowsForm(m_folder.Write("short.wav", WaveBytes{ 'R', 'I', 'F', 'F' })).c_str(), &loop));
}

TEST(WaveSeedTest, TheCheckedInLoopAndWavetableFilesReadAsTheFuzzerStartsFromThem)
{
    CSampleLoop loop;
    ASSERT_TRUE(ReadSampleLoop(RepositoryPath("tests/data/wave/pcm16-smpl-loop.wav").string().c_str(), &loop));
    EXPECT_EQ(2, loop.start);
    EXPECT_EQ(6, loop.end);
    int32_t size = 0, count = 0;
    std::vector<float> waves;
    ASSERT_TRUE(ReadVawtFile(RepositoryPath("tests/data/wave/two-waves.vawt").string(), &size, &count, &waves));
    EXPECT_EQ(4, size);
    EXPECT_EQ(2, count);
    // The waves lie one after another in a single vector, so 2 waves of 4 samples end at index 7.
    EXPECT_FLOAT_EQ(0.875f, waves[7]);
}
