// Poly sections through the engine: MIDI to Poly plays notes into
// voice groups, a Poly to Mono runs its section once per group and sums the
// lanes; lane joins, note frequency, the group table's limit, the size
// limit and the code dump.
#include "audio/SoundProcess.h"
#include "catalogue/ConnType.h"
#include "asm/AsmPass.h"
#include "codegen/CompileEntry.h"
#include "components/stream/PolyToMono.h"
#include "core/PitchTables.h"
#include "settings/AppSettings.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/MidiNotes.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// Each lane of the section output carries its voice's frequency value.
const char* const kPassThrough = "movaps xmm0,in0;movaps out0,xmm0;";
// A per-lane counter: 1, 2, 3, ... after each sample since the lane began.
const char* const kCounter = "float acc=0.0;float one=1.0;movaps xmm0,acc;addps xmm0,one;movaps acc,xmm0;"
                             "movaps out0,xmm0;";

// As kCounter, but only on samples whose voice-group counter has its low two
// bits clear: the section's counter reaches the output.
const char* const kGatedCounter = "float acc=0.0;float one=1.0;test ecx,3;jnz end;"
                                  "movaps xmm0,acc;addps xmm0,one;movaps acc,xmm0;"
                                  "end:movaps xmm0,acc;movaps out0,xmm0;";

float NoteValue(int note)
{
    return float(GetNoteFrequencyTable()[note] / 22050.0);
}

class PolySectionTest : public ::testing::Test
{
protected:
    // voice source -> code (Poly) -> Poly to Mono (kind id) -> sink.
    void Build(const char* text, int kindId = 8)
    {
        m_pSource = h.Add<CInstMidiToPoly>(h.MakeKind({ ConnMidi }, { ConnPoly, ConnPoly, ConnPoly, ConnPolyBoolean }, 13));
        m_pCode = h.Add<CTestCodeInst>(h.MakeKind({ ConnPoly }, { ConnPoly }));
        ASSERT_TRUE(m_pCode->SetText(text));
        if (kindId == 540)
            m_pSection = h.Add<CInstFirstChannelPolyToMono>(h.MakeKind({ ConnPoly }, { ConnMono, ConnString }, 540));
        else
            m_pSection = h.Add<CInstPolyToMono>(h.MakeKind({ ConnPoly }, { ConnMono, ConnString }, 8));
        m_pSink = h.AddSink();
        h.Link(m_pSource, 0, m_pCode, 0);
        h.Link(m_pCode, 0, m_pSection, 0);
        h.Link(m_pSection, 0, m_pSink, 0);
        ASSERT_TRUE(h.Compile());
        ASSERT_EQ(std::vector<CInst*> { m_pSection }, m_pSource->GetPolySection());
    }

    CLanes RunOne(uint32_t counter = 100)
    {
        return h.RunAndRecordSink(m_pSink, 1, counter).back();
    }

    // The section block a group holds for the code component's output.
    CLanes GroupLanes(CSoundProcess* pVoices)
    {
        CLanes lanes;
        std::memcpy(lanes.data(), pVoices->GetDataArea() + m_pCode->R2L_GetOffset(0), sizeof lanes);
        return lanes;
    }

    void BlockUpdate()
    {
        CGlobalAudioLock lock;
        h.Synth().UpdateSoundProcesses(64);
    }

    CStreamHarness h;
    CInstMidiToPoly* m_pSource = nullptr;
    CTestCodeInst* m_pCode = nullptr;
    CInstPolyToMono* m_pSection = nullptr;
    CTestStreamSink* m_pSink = nullptr;
};

TEST_F(PolySectionTest, SumsTheVoicesOfEveryGroupIntoAllLanes)
{
    Build(kPassThrough);
    // No group: nothing runs, the output is 0.
    EXPECT_EQ((CLanes { 0, 0, 0, 0 }), RunOne());

    // Five notes: a full group and one voice in lane 0 of a second group
    // (its other lanes hold no voice: masked away).
    const int notes[] = { 60, 62, 64, 65, 69 };
    float sum = 0.0f;
    for (int note : notes)
    {
        ASSERT_NE(nullptr, PlayNote(m_pSource, note, 100));
        sum += NoteValue(note);
    }
    ASSERT_EQ(2u, m_pSource->GetGroups().size());
    EXPECT_EQ(2, m_pSection->GetGroupsToRun());
    const CLanes out = RunOne();
    for (float lane : out)
        EXPECT_NEAR(sum, lane, 1e-6f);
    EXPECT_EQ(out[0], out[3]);

    // The second group's voice ends: its lane's mask is 0, it adds nothing
    // (the group is gone once its last lane is free).
    EndNote(m_pSource, 69);
    BlockUpdate();
    EXPECT_EQ(1u, m_pSource->GetGroups().size());
    EXPECT_NEAR(sum - NoteValue(69), RunOne()[0], 1e-6f);

    // A released voice in a group that runs on: mask 0, nothing added.
    EndNote(m_pSource, 62);
    BlockUpdate();
    EXPECT_EQ(0, *m_pSource->GetGroups()[0]->LaneCell(CSoundProcess::kLaneMaskOffset, 1));
    EXPECT_NEAR(NoteValue(60) + NoteValue(64) + NoteValue(65), RunOne()[0], 1e-6f);
}

// The measuring aid of bench/rig-section.sh: given bytes run as the section
// until the next build; nothing is replaced by an empty, missing or
// oversized copy.
TEST_F(PolySectionTest, AReplacedSectionRunsUntilTheNextBuild)
{
    Build(kPassThrough);
    float sum = 0.0f;
    for (int note : { 60, 62, 64, 65, 69 })
    {
        ASSERT_NE(nullptr, PlayNote(m_pSource, note, 100));
        sum += NoteValue(note);
    }
    const std::vector<uint8_t> built(m_pSection->GetSectionCode(),
                                     m_pSection->GetSectionCode() + m_pSection->GetSectionCodeSize());
    const uint8_t ret = 0xC3;
    const std::vector<uint8_t> oversized(size_t(GetMaxCodeSize()) + 1, ret);
    EXPECT_FALSE(m_pSection->ReplaceSectionCode(nullptr, 1));
    EXPECT_FALSE(m_pSection->ReplaceSectionCode(&ret, 0));
    EXPECT_FALSE(m_pSection->ReplaceSectionCode(oversized.data(), int(oversized.size())));
    EXPECT_EQ(built, std::vector<uint8_t>(m_pSection->GetSectionCode(),
                                          m_pSection->GetSectionCode() + m_pSection->GetSectionCodeSize()));
    EXPECT_NEAR(sum, RunOne()[0], 1e-6f);

    // A section that returns at once: no group adds to the mix.
    ASSERT_TRUE(m_pSection->ReplaceSectionCode(&ret, 1));
    EXPECT_EQ((CLanes { 0, 0, 0, 0 }), RunOne());
    // A copy of the built code computes what it did.
    ASSERT_TRUE(m_pSection->ReplaceSectionCode(built.data(), int(built.size())));
    EXPECT_NEAR(sum, RunOne()[0], 1e-6f);

    ASSERT_TRUE(m_pSection->ReplaceSectionCode(&ret, 1));
    // A build brings the built code back (and starts with no voices).
    ASSERT_TRUE(h.Compile());
    EXPECT_EQ(built, std::vector<uint8_t>(m_pSection->GetSectionCode(),
                                          m_pSection->GetSectionCode() + m_pSection->GetSectionCodeSize()));
    for (int note : { 60, 62, 64, 65, 69 })
        ASSERT_NE(nullptr, PlayNote(m_pSource, note, 100));
    EXPECT_NEAR(sum, RunOne()[0], 1e-6f);
}

TEST_F(PolySectionTest, Note69IsFourHundredFortyOverHalfTheRate)
{
    Build(kPassThrough);
    ASSERT_EQ(44100.0f, h.Synth().GetSampleRate());
    CSoundProcess* pVoices = PlayNote(m_pSource, 69, 127);
    ASSERT_NE(nullptr, pVoices);
    const uint8_t* pData = pVoices->GetDataArea();
    float frequency, pitch, velocity;
    std::memcpy(&frequency, pData + m_pSource->R2L_GetOffset(0), 4);
    std::memcpy(&pitch, pData + m_pSource->R2L_GetOffset(1), 4);
    std::memcpy(&velocity, pData + m_pSource->R2L_GetOffset(2), 4);
    EXPECT_EQ(float(440.0 / 22050.0), frequency);
    EXPECT_EQ(69.0f, pitch);
    EXPECT_EQ(1.0f, velocity);
}

TEST_F(PolySectionTest, FirstChannelRunsOneGroupUnsummed)
{
    Build(kPassThrough, 540);
    for (int note : { 60, 61, 62, 63, 70, 71, 72, 73, 80 })
        PlayNote(m_pSource, note, 100);
    ASSERT_EQ(3u, m_pSource->GetGroups().size());
    EXPECT_EQ(1, m_pSection->GetGroupsToRun());
    const CLanes out = RunOne();
    EXPECT_EQ((CLanes { NoteValue(60), NoteValue(61), NoteValue(62), NoteValue(63) }), out);
}

TEST_F(PolySectionTest, AJoiningLaneLeavesTheOthersBitIdentical)
{
    Build(kCounter);
    CSoundProcess* pVoices = PlayNote(m_pSource, 60, 100);
    ASSERT_NE(nullptr, pVoices);
    h.Run(10, 1000);
    const CLanes before = GroupLanes(pVoices);
    EXPECT_EQ(10.0f, before[0]);

    ASSERT_EQ(pVoices, PlayNote(m_pSource, 64, 100));      // lane 1 joins
    CLanes after = GroupLanes(pVoices);
    EXPECT_EQ(0, std::memcmp(&before[0], &after[0], 4));
    EXPECT_EQ(0, std::memcmp(&before[2], &after[2], 8));
    h.Run(1, 1010);
    after = GroupLanes(pVoices);
    EXPECT_EQ(11.0f, after[0]);
    EXPECT_EQ(1.0f, after[1]);      // the joining lane started over
    // The whole group's time base was restamped with the join.
    EXPECT_EQ(int32_t(h.Synth().GetSampleCounter()),
              *pVoices->LaneCell(CSoundProcess::kStartCounterOffset, 3));
}

TEST_F(PolySectionTest, TheGlueIsEmittedOncePerPass)
{
    Build(kPassThrough);
    uint8_t buffer[4096] = {};
    int position = 0;
    const uint32_t pass = h.Synth().NewTriggerId();
    const int size = m_pSection->R2L_GetCodeSize(pass, 2, 0);
    EXPECT_GT(size, 0);
    m_pSection->R2L_Compile(pass, 0x1000, 2, buffer, position, 0);
    EXPECT_EQ(size, position);
    m_pSection->R2L_Compile(pass, 0x1000, 1, buffer, position, 0);
    EXPECT_EQ(size, position);
    EXPECT_EQ(0, m_pSection->R2L_GetCodeSize(pass, 1, 0));
}

TEST_F(PolySectionTest, CodeDumpShowsSizesAndBothPrograms)
{
    Build(kPassThrough);
    const CString dump = m_pSection->R2L_GetString(0, 1, nullptr);
    CString head;
    head.Format("Data Size=%d\r\nInit Code Size=%d\r\nCode Size=%d\r\n***** Init ***** \r\n",
                m_pSection->GetSectionDataSize(), m_pSection->GetInitCodeSize(), m_pSection->GetSectionCodeSize());
    EXPECT_EQ(0, dump.Find(head)) << dump.GetString();
    EXPECT_GT(m_pSection->GetSectionDataSize(), CSoundProcess::kFirstFreeOffset);
    const int rate = dump.Find("***** Sample Rate ***** \r\n");
    ASSERT_GT(rate, 0);
    // The section begins with its prologue: the counter rebased on the
    // group's start.
    CString prologue;
    prologue.Format("sub ecx,dword ptr[ebp+%d];", CSoundProcess::kStartCounterOffset);
    EXPECT_GT(dump.Find(prologue, rate), rate) << dump.GetString();
}

TEST_F(PolySectionTest, ASectionTooLargeIsNotBuiltAndReportedOnce)
{
    Build(kPassThrough);
    PlayNote(m_pSource, 60, 100);
    const int saved = GetMaxCodeSize();
    SetMaxCodeSize(8);
    m_pSection->CompilePolySection(h.Synth().NewTriggerId(), 0);
    m_pSection->CompilePolySection(h.Synth().NewTriggerId(), 0);
    SetMaxCodeSize(saved);
    EXPECT_FALSE(m_pSection->IsSectionBuilt());
    EXPECT_EQ(0, m_pSection->GetGroupsToRun());
    EXPECT_EQ(1u, h.Messages().GetCount());
    EXPECT_EQ((CLanes { 0, 0, 0, 0 }), RunOne());

    m_pSection->CompilePolySection(h.Synth().NewTriggerId(), 0);
    EXPECT_TRUE(m_pSection->IsSectionBuilt());
    EXPECT_EQ(1, m_pSection->GetGroupsToRun());
}

TEST_F(PolySectionTest, GroupsBeyondTheTableAreNotRun)
{
    Build(kPassThrough);
    std::vector<CSoundProcess*> groups;
    for (int i = 0; i < CInstPolyToMono::kGroupTableSize + 2; i++)
    {
        groups.push_back(new CSoundProcess(nullptr, m_pSection->GetSectionDataSize()));
        m_pSection->AttachVoices(groups.back());
    }
    EXPECT_EQ(CInstPolyToMono::kGroupTableSize, m_pSection->GetGroupsToRun());
    EXPECT_EQ(1u, h.Messages().GetCount());
    RunOne();       // the table's groups run; nothing is read past its end
    for (CSoundProcess* pVoices : groups)
        pVoices->Destroy(nullptr);
    EXPECT_EQ(0, m_pSection->GetGroupsToRun());
}

// The section buffer runs every group itself and keeps the mix in xmm8;
// the former glue called it once per group and added each group's masked
// lanes into the mix in memory, then wrote the x87 lane sum into the four
// lanes one by one. The former layout is kept here: a Poly to Mono (or First
// Channel) whose buffer holds only the section and ret.
template <class TBase>
class CFormerGroupCalls : public TBase
{
public:
    using TBase::TBase;

protected:
    CString SectionGroupHead() const override { return CString(); }
    CString SectionGroupTail(int32_t /*jump*/) const override { return CString(); }
    CString SectionExit() const override { return "ret;"; }
    CString GlueRun(uint32_t mono) const override
    {
        CString body;
        body.Format("mov ebp,dword ptr[ebx*4+%u];mov ecx,dword ptr[esp];call esi;"
                    "movaps xmm0,poly;andps xmm0,mask;"
                    "movaps xmm1,dword ptr[%u];addps xmm1,xmm0;movaps dword ptr[%u],xmm1;"
                    "dec ebx;",
                    this->GroupTableAddress() - 4u, mono, mono);
        CString loop;
        loop.Format("%sjnz %d;", body.GetString(), -(AssembleCodeSize(body) + 6));
        CString run;
        run.Format("xorps xmm0,xmm0;movaps dword ptr[%u],xmm0;mov eax,%u;mov eax,[eax];mov ebx,eax;cmp ebx,0;jz %d;%s",
                   mono, this->GroupsToRunAddress(), AssembleCodeSize(loop), loop.GetString());
        return run;
    }
    CString GlueLaneSum() const override
    {
        return "fld mono[0];fadd mono[1];fadd mono[2];fadd mono[3];"
               "fst mono[0];fst mono[1];fst mono[2];fstp mono[3];";
    }
};

// Both layouts render the same schematics and notes (full and partly filled
// groups, lanes released mid-run, one group and many, Poly to Mono and First
// Channel) and every sample's lanes must be the same bits.
struct GroupLoopCase
{
    const char* name;
    const char* text;
    int kindId;
    std::vector<int> notes;
    std::vector<int> ended;     // ended after the first block
};

void PrintTo(const GroupLoopCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class PolySectionLayoutTest : public ::testing::TestWithParam<GroupLoopCase>
{
protected:
    static CInstPolyToMono* AddSection(CStreamHarness& h, bool former, int kindId)
    {
        CSymbol* pKind = h.MakeKind({ ConnPoly }, { ConnMono, ConnString }, kindId);
        if (kindId == 540)
        {
            return former ? h.Add<CFormerGroupCalls<CInstFirstChannelPolyToMono>>(pKind)
                          : h.Add<CInstFirstChannelPolyToMono>(pKind);
        }
        return former ? h.Add<CFormerGroupCalls<CInstPolyToMono>>(pKind) : h.Add<CInstPolyToMono>(pKind);
    }

    // Three blocks of 64 samples from counter 1000, the ended notes ended
    // and the groups updated after the first.
    static std::vector<CLanes> Render(bool former, const GroupLoopCase& c)
    {
        CStreamHarness h;
        auto* pSource = h.Add<CInstMidiToPoly>(
            h.MakeKind({ ConnMidi }, { ConnPoly, ConnPoly, ConnPoly, ConnPolyBoolean }, 13));
        auto* pCode = h.Add<CTestCodeInst>(h.MakeKind({ ConnPoly }, { ConnPoly }));
        {
            const CComponentTextScope componentText;    // the counter's test is a component form
            EXPECT_TRUE(pCode->SetText(c.text));
        }
        CInstPolyToMono* pSection = AddSection(h, former, c.kindId);
        CTestStreamSink* pSink = h.AddSink();
        h.Link(pSource, 0, pCode, 0);
        h.Link(pCode, 0, pSection, 0);
        h.Link(pSection, 0, pSink, 0);
        EXPECT_TRUE(h.Compile());
        for (int note : c.notes)
            EXPECT_NE(nullptr, PlayNote(pSource, note, 100));
        std::vector<CLanes> out = h.RunAndRecordSink(pSink, 64, 1000);
        for (int note : c.ended)
            EndNote(pSource, note);
        {
            CGlobalAudioLock lock;
            h.Synth().UpdateSoundProcesses(64);
        }
        for (uint32_t counter : { 1064u, 1128u })
        {
            const std::vector<CLanes> more = h.RunAndRecordSink(pSink, 64, counter);
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }
};

TEST_P(PolySectionLayoutTest, TheSectionsGroupLoopMixesAsTheFormerGlueDid)
{
    const GroupLoopCase& c = GetParam();
    const std::vector<CLanes> former = Render(true, c);
    const std::vector<CLanes> present = Render(false, c);
    ASSERT_EQ(size_t(192), former.size());
    ASSERT_EQ(former.size(), present.size());
    bool sounding = false;
    for (size_t i = 0; i < former.size(); i++)
    {
        ASSERT_EQ(0, std::memcmp(former[i].data(), present[i].data(), sizeof(CLanes))) << c.name << ", sample " << i;
        sounding = sounding || former[i][0] != 0.0f;
    }
    EXPECT_EQ(!c.notes.empty(), sounding) << c.name;
}

std::vector<int> NotesFrom(int first, int count)
{
    std::vector<int> notes;
    for (int i = 0; i < count; i++)
        notes.push_back(first + i);
    return notes;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PolySectionLayoutTest,
    ::testing::Values(GroupLoopCase { "no group", kPassThrough, 8, {}, {} },
                      GroupLoopCase { "one voice", kPassThrough, 8, { 60 }, {} },
                      GroupLoopCase { "five voices, one ends", kCounter, 8, { 60, 62, 64, 65, 69 }, { 62 } },
                      GroupLoopCase { "seventeen voices, a group's last ends", kCounter, 8, NotesFrom(40, 17),
                                      { 56, 41 } },
                      GroupLoopCase { "64 voices", kCounter, 8, NotesFrom(33, 64), { 90 } },
                      GroupLoopCase { "first channel", kCounter, 540, { 60, 62, 64, 65, 69 }, { 60 } },
                      // Counts only where the group's counter (ecx, rebased on
                      // the group's start) has its low two bits clear.
                      GroupLoopCase { "nine voices, counter gate", kGatedCounter, 8, NotesFrom(50, 9), { 51 } }),
    RowName());
}
