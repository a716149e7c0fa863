// The voice sources through the engine: Voices to Poly places the voices of
// a Voices connection (directly and from a real Midi to Voices), MIDI to Poly
// plays notes with its sustain pedal; groups, lane reuse, the trigger
// counter, the gate copy's code, offsets and the status text.
#include "audio/SoundProcess.h"
#include "catalogue/ConnType.h"
#include "components/data/InstMidiToVoices.h"
#include "components/stream/PolyToMono.h"
#include "components/stream/VoicesToPoly.h"
#include "core/PitchTables.h"
#include "tests/support/MidiNotes.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// The owner of the voices Voices to Poly plays: hears each voice's end.
class CVoiceOwner : public CInst
{
public:
    using CInst::CInst;
    void OnMidiVoiceCount(int voiceId) override { m_ended.push_back(voiceId); }
    std::vector<int> m_ended;
};

class VoiceSourceTest : public ::testing::Test
{
protected:
    // source -> code (Poly, input 0 passed on) -> Poly to Mono -> sink.
    template <class T>
    T* Build(bool compile = true)
    {
        T* pSource;
        if constexpr (std::is_same_v<T, CInstVoicesToPoly>)
            pSource = h.Add<T>(h.MakeKind({ ConnVoices }, { ConnPoly, ConnPoly, ConnPoly, ConnPolyBoolean, ConnPoly,
                                                            ConnPoly, ConnPoly }, 366));
        else
            pSource = h.Add<T>(h.MakeKind({ ConnMidi }, { ConnPoly, ConnPoly, ConnPoly, ConnPolyBoolean }, 13));
        m_pCode = h.Add<CTestCodeInst>(h.MakeKind({ ConnPoly }, { ConnPoly }));
        EXPECT_TRUE(m_pCode->SetText("movaps xmm0,in0;movaps out0,xmm0;"));
        m_pSection = h.Add<CInstPolyToMono>(h.MakeKind({ ConnPoly }, { ConnMono, ConnString }, 8));
        m_pSink = h.AddSink();
        h.Link(pSource, 0, m_pCode, 0);
        h.Link(m_pCode, 0, m_pSection, 0);
        h.Link(m_pSection, 0, m_pSink, 0);
        m_pOwner = h.Add<CVoiceOwner>(h.MakeKind({}, {}));
        if (compile)
        {
            EXPECT_TRUE(h.Compile());
        }
        return pSource;
    }

    void BlockUpdate()
    {
        CGlobalAudioLock lock;
        h.Synth().UpdateSoundProcesses(64);
    }

    void NewVoice(CInstVoicesToPoly* pSource, int voiceId, int note, int velocity = 100, int tag = 0)
    {
        pSource->L2R_VoiceNew(int(h.Synth().NewTriggerId()), voiceId, note, velocity, tag, m_pOwner, 0);
    }

    // The group and lane that play voiceId; {null, -1} when none.
    std::pair<CSoundProcess*, int> Find(CInstPolyVoiceSource* pSource, int voiceId)
    {
        for (CSoundProcess* pVoices : pSource->GetGroups())
        {
            const int lane = pVoices->FindLaneByVoiceId(voiceId);
            if (lane >= 0)
                return { pVoices, lane };
        }
        return { nullptr, -1 };
    }

    float LaneValue(CSoundProcess* pVoices, int offset, int lane)
    {
        float value;
        std::memcpy(&value, pVoices->GetDataArea() + offset + 4 * lane, 4);
        return value;
    }

    CStreamHarness h;
    CTestCodeInst* m_pCode = nullptr;
    CInstPolyToMono* m_pSection = nullptr;
    CTestStreamSink* m_pSink = nullptr;
    CVoiceOwner* m_pOwner = nullptr;
};

TEST_F(VoiceSourceTest, FiveVoicesMakeTwoGroupsAndAFreedLaneIsReused)
{
    CInstVoicesToPoly* pSource = Build<CInstVoicesToPoly>();
    ASSERT_EQ(1u, pSource->GetPolySection().size());
    for (int id = 1; id <= 5; id++)
        NewVoice(pSource, id, 59 + id, 100, 7 * id);
    ASSERT_EQ(2u, pSource->GetGroups().size());
    EXPECT_EQ(std::make_pair(pSource->GetGroups()[1], 0), Find(pSource, 5));
    EXPECT_EQ(m_pOwner, pSource->GetGroups()[1]->GetOwner());
    EXPECT_EQ(2, m_pSection->GetGroupsToRun());

    // Lane values: frequency of the note over half the rate, pitch, velocity,
    // the tag, and the trigger counter cell behind output 4.
    auto [pVoices, lane] = Find(pSource, 3);
    ASSERT_EQ(2, lane);
    EXPECT_EQ(float(GetNoteFrequencyTable()[62] / 22050.0), LaneValue(pVoices, pSource->R2L_GetOffset(0), lane));
    EXPECT_EQ(62.0f, LaneValue(pVoices, pSource->R2L_GetOffset(1), lane));
    EXPECT_EQ(100.0f / 127.0f, LaneValue(pVoices, pSource->R2L_GetOffset(2), lane));
    EXPECT_EQ(21.0f, LaneValue(pVoices, pSource->R2L_GetOffset(5), lane));
    EXPECT_EQ(CSoundProcess::kTriggerCountOffset, pSource->R2L_GetOffset(4));
    EXPECT_EQ(1.0f, LaneValue(pVoices, CSoundProcess::kTriggerCountOffset, lane));

    // Voice 2 ends: its owner hears of it once its lane is free, and the
    // next voice takes that lane rather than lane 1 of group 2.
    pSource->L2R_VoiceRelease(int(h.Synth().NewTriggerId()), 2, 61, 0, 14, 0);
    BlockUpdate();
    EXPECT_EQ(std::vector<int> { 2 }, m_pOwner->m_ended);
    NewVoice(pSource, 6, 70);
    EXPECT_EQ(std::make_pair(pSource->GetGroups()[0], 1), Find(pSource, 6));
    EXPECT_EQ(2u, pSource->GetGroups().size());
}

TEST_F(VoiceSourceTest, UpdatesReattackReleasedLanesAndVelocityZeroChangesNothing)
{
    CInstVoicesToPoly* pSource = Build<CInstVoicesToPoly>();
    NewVoice(pSource, 1, 60);
    auto [pVoices, lane] = Find(pSource, 1);
    ASSERT_NE(nullptr, pVoices);
    const int trigger = int(h.Synth().NewTriggerId());

    // Velocity 0: the fast release of the lane's envelopes; note, velocity
    // and the written values stay.
    pSource->L2R_VoiceUpdate(trigger, 1, 72, 0, 0, 0);
    EXPECT_TRUE(pVoices->IsStarted(lane));
    EXPECT_EQ(60, pVoices->GetNote(lane));
    EXPECT_EQ(60.0f, LaneValue(pVoices, pSource->R2L_GetOffset(1), lane));

    // A lane in its release re-attacks with the update's note; the counter
    // restarts at 1 and rises with each new attack.
    pVoices->ReleaseLane(int16_t(lane));
    pSource->L2R_VoiceUpdate(trigger, 1, 72, 90, 0, 0);
    EXPECT_TRUE(pVoices->IsStarted(lane));
    EXPECT_EQ(72.0f, LaneValue(pVoices, pSource->R2L_GetOffset(1), lane));
    const float counter = LaneValue(pVoices, CSoundProcess::kTriggerCountOffset, lane);
    pSource->L2R_VoiceAttack(trigger, 1, 74, 90, 0, 0);
    EXPECT_EQ(counter + 1.0f, LaneValue(pVoices, CSoundProcess::kTriggerCountOffset, lane));
    EXPECT_EQ(74.0f, LaneValue(pVoices, pSource->R2L_GetOffset(1), lane));
}

TEST_F(VoiceSourceTest, WithoutASectionNoVoiceIsPlaced)
{
    CInstVoicesToPoly* pVoicesSource = Build<CInstVoicesToPoly>(false);
    NewVoice(pVoicesSource, 1, 60);
    EXPECT_TRUE(pVoicesSource->GetGroups().empty());
    EXPECT_EQ("No Sound Processes", pVoicesSource->R2L_GetString(0, 0, nullptr));
}

TEST_F(VoiceSourceTest, TheGateIsOneSixteenByteCopy)
{
    CInstVoicesToPoly* pSource = Build<CInstVoicesToPoly>();
    // In the main routine's first stage (buffer 2), before the section reads it.
    const uint32_t pass = h.Synth().NewTriggerId();
    EXPECT_EQ(14, pSource->R2L_GetCodeSize(pass, 2, 3));
    uint8_t code[64] = {};
    int position = 0;
    const uint32_t compilePass = h.Synth().NewTriggerId();
    pSource->R2L_Compile(compilePass, 0, 2, code, position, 3);
    ASSERT_EQ(14, position);
    pSource->R2L_Compile(compilePass, 0, 2, code, position, 3);
    EXPECT_EQ(14, position);        // once per pass
    const int gate = CSoundProcess::kGateMaskOffset;
    const int out3 = pSource->R2L_GetOffset(3);
    const uint8_t expected[14] = { 0x0F, 0x28, 0x85, uint8_t(gate), uint8_t(gate >> 8), uint8_t(gate >> 16),
                                   uint8_t(gate >> 24), 0x0F, 0x29, 0x85, uint8_t(out3), uint8_t(out3 >> 8),
                                   uint8_t(out3 >> 16), uint8_t(out3 >> 24) };
    EXPECT_EQ(0, std::memcmp(expected, code, 14));
    // Through no other output or stage.
    const uint32_t next = h.Synth().NewTriggerId();
    EXPECT_EQ(0, pSource->R2L_GetCodeSize(next, 2, 0));
    EXPECT_EQ(0, pSource->R2L_GetCodeSize(next, 1, 3));
}

TEST_F(VoiceSourceTest, BadOffsetsAreReportedAndChangeNothing)
{
    CInstVoicesToPoly* pSource = Build<CInstVoicesToPoly>();
    NewVoice(pSource, 1, 60);
    EXPECT_EQ(-1, pSource->R2L_GetOffset(7));
    pSource->SetConstantLanes(0, 5.0f);
    const auto messages = h.Messages().GetMessages();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ("CInstMidiToPoly::R2L_GetOffset> m_outOffsets.GetSize()=7 outIndex=7", messages[0].text);
    EXPECT_EQ("Error: undefined float offset, please report to Ormand", messages[1].text);
    EXPECT_EQ(0.0f, LaneValue(pSource->GetGroups()[0], 0, 0));

    // A good offset reaches every lane of every group and later groups.
    const int offset = m_pCode->R2L_GetOffset(0);
    pSource->SetConstantLanes(offset, 5.0f);
    EXPECT_EQ(5.0f, LaneValue(pSource->GetGroups()[0], offset, 3));
}

TEST_F(VoiceSourceTest, MidiToVoicesDrivesVoicesToPoly)
{
    CInstVoicesToPoly* pSource = Build<CInstVoicesToPoly>(false);
    auto* pAllocator = h.Add<CInstMidiToVoices>(h.MakeKind({ ConnMidi, ConnInt, ConnBoolean, ConnBoolean,
                                                             ConnBoolean, ConnBoolean, ConnBoolean },
                                                           { ConnVoices, ConnString }, 365));
    h.Link(pAllocator, 0, pSource, 0);
    ASSERT_TRUE(h.Compile());
    for (int note : { 60, 62, 64, 65, 67 })
        SendMidi(pAllocator, 144, note, 100);
    ASSERT_EQ(2u, pSource->GetGroups().size());
    EXPECT_EQ(pAllocator, pSource->GetGroups()[1]->GetOwner());
    EXPECT_EQ(5, pAllocator->GetVoiceCount());

    // A note-off releases its lane; once the lane is free the allocator
    // forgets the voice.
    SendMidi(pAllocator, 128, 62, 0);
    EXPECT_FALSE(pSource->GetGroups()[0]->IsStarted(1));
    BlockUpdate();
    EXPECT_EQ(4, pAllocator->GetVoiceCount());
}

TEST_F(VoiceSourceTest, MidiToPolyPlaysEachNoteOnceAndHoldsNoteOffsUnderThePedal)
{
    CInstMidiToPoly* pSource = Build<CInstMidiToPoly>();
    CSoundProcess* pVoices = PlayNote(pSource, 60, 100);
    ASSERT_NE(nullptr, pVoices);
    EXPECT_EQ(nullptr, pVoices->GetOwner());
    SendMidi(pSource, 144, 60, 50);                 // held: ignored
    EXPECT_EQ(1, pVoices->FindFreeLane());
    EXPECT_EQ(100, pVoices->GetVelocity(0));

    SendMidi(pSource, 176, 64, 127);                // pedal down
    EndNote(pSource, 60);
    SendMidi(pSource, 144, 62, 100);
    SendMidi(pSource, 144, 62, 0);                  // velocity 0 under the pedal: queued too
    EXPECT_TRUE(pVoices->IsStarted(0));
    EXPECT_TRUE(pVoices->IsStarted(1));
    EXPECT_EQ(2u, pSource->GetSustainQueueSize());

    // Note 60 again while its note-off waits: the old lane is released
    // first, the new note takes the next free lane.
    SendMidi(pSource, 144, 60, 80);
    EXPECT_FALSE(pVoices->IsStarted(0));
    EXPECT_EQ(2, pVoices->FindLaneByNote(60));
    EXPECT_EQ(1u, pSource->GetSustainQueueSize());

    SendMidi(pSource, 176, 64, 0);                  // pedal up: the queue is flushed
    EXPECT_FALSE(pVoices->IsStarted(1));
    EXPECT_TRUE(pVoices->IsStarted(2));
    EXPECT_EQ(0u, pSource->GetSustainQueueSize());

    pSource->L2R_MidiAllNotesOff(0, 0);
    EXPECT_FALSE(pVoices->IsStarted(2));
}

TEST_F(VoiceSourceTest, StatusTextListsGroupsAndLanes)
{
    CInstVoicesToPoly* pSource = Build<CInstVoicesToPoly>();
    NewVoice(pSource, 1, 60, 100, 3);
    const CString text = pSource->R2L_GetString(0, 0, nullptr);
    EXPECT_EQ(0, text.Find("Sound Processes = 1\n\n***** Process 1 : Notes = 1 ****\n\n"
                           "Channel 1 midi=60 note=On tag=3.000000 channel=Used releases=0\n"
                           "Channel 2 midi="))
        << text.GetString();
    EXPECT_GT(text.Find(" note=Off tag=0.000000 channel=Free releases=0\n"), 0);

    CInstMidiToPoly* pMidi = Build<CInstMidiToPoly>();
    PlayNote(pMidi, 64, 100);
    EXPECT_EQ(0, pMidi->R2L_GetString(0, 0, nullptr).Find("Sound Processes = 1\n\n***** Process 1 : Notes = 1 ****\n\n"
                                                          "Channel 1 midi=64 note=On\n"))
        << pMidi->R2L_GetString(0, 0, nullptr).GetString();
}
}
