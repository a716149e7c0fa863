// Voice allocation: Midi to Voices and Midi to Multi Voice against a
// recording Voices receiver; voices are named v0, v1 ... in order of birth.
#include "DataTestSupport.h"

#include "components/data/InstMidiToVoices.h"
#include "components/data/InstVoiceFilterLayer.h"
#include "core/MidiMessage.h"

#include <map>
#include <string>

namespace
{

// Feeds note and pedal messages to the MIDI voice allocators and compares the voice calls that
// reach a recorder with expected text. A test builds its allocator through Voices or Multi, sends
// messages with On, Off and Pedal, and reads the calls back with Take, which empties the log, so
// an expectation covers only what came since the last Take. Voice ids differ between runs, so the
// recorder replaces them by names given in order of first appearance. Building another allocator
// replaces m_rec and m_sources, and the names begin at v0 again.
class CVoicesRecorder : public CInst
{
public:
    using CInst::CInst;
    void L2R_VoiceNew(int, int id, int note, int velocity, int tag, CInst* pSource, int) override
    {
        // Only the new call carries a source, so this holds that of the latest new voice.
        m_pSource = pSource;
        Log("new", id, note, velocity, tag);
    }
    void L2R_VoiceAttack(int, int id, int note, int velocity, int tag, int) override { Log("attack", id, note, velocity, tag); }
    void L2R_VoiceUpdate(int, int id, int note, int velocity, int tag, int) override { Log("update", id, note, velocity, tag); }
    void L2R_VoiceRelease(int, int id, int note, int velocity, int tag, int) override { Log("release", id, note, velocity, tag); }
    bool TriggerOnConnect(int) override { return false; }

    // Moving into the returned vector leaves m_log empty. The names stay, so v0 means the same id
    // in later calls.
    std::vector<std::string> Take() { return std::move(m_log); }
    // Searches the map backwards from name to id, for tests that must pass a real id; -1 means the
    // name was never given.
    int IdOf(const std::string& name) const
    {
        for (const auto& [id, n] : m_names)
            if (n == name)
                return id;
        return -1;
    }
    CInst* m_pSource = nullptr;

private:
    void Log(const char* what, int id, int note, int velocity, int tag)
    {
        // The right side is evaluated first (C++17), so the size is read before the new entry
        // exists: the first id becomes v0, the third v2.
        if (!m_names.count(id))
            m_names[id] = "v" + std::to_string(m_names.size());
        // Tag 0 adds no suffix, while -1 does and reads "t-1".
        m_log.push_back(std::string(what) + " " + m_names[id] + " " + std::to_string(note) + " " + std::to_string(velocity) +
                        (tag ? " t" + std::to_string(tag) : ""));
    }
    std::map<int, std::string> m_names;
    std::vector<std::string> m_log;
};

using Log = std::vector<std::string>;

class MidiToVoicesTest : public CDataTest
{
protected:
    // The allocator with a recorder on its output and sources on every input
    // after MIDI; inputs stay unlinked where linked is false.
    CInstVoiceAllocator* Allocator(int typeId, std::initializer_list<int> types, bool linkMax = true)
    {
        auto* p = MakeAs<CInstVoiceAllocator>(typeId);
        m_sources.clear();
        int in = 1;
        for (int type : types)
        {
            m_sources.push_back(Source(type));
            // Only input 1, the voice maximum, can stay unlinked. Its source is created even then,
            // so the numbering of the sources does not shift.
            if (in != 1 || linkMax)
                Link(m_sources.back(), 0, p, in);
            ++in;
        }
        m_rec = s.Add<CVoicesRecorder>(s.MakeKind({ ConnVoices }, {}, 905));
        Link(p, 0, m_rec, 0);
        return p;
    }
    // The values are plain fields set after linking, which notifies nobody; the allocator sees
    // them when it reads its inputs for a later message.
    CInstVoiceAllocator* Voices(int max, bool hold = false, bool rNew = false, bool rOld = false, bool noRpt = false,
                                bool noSus = false, bool linkMax = true)
    {
        auto* p = Allocator(365, { ConnInt, ConnBoolean, ConnBoolean, ConnBoolean, ConnBoolean, ConnBoolean }, linkMax);
        In(0)->m_int = max;
        In(1)->m_bool = hold;
        In(2)->m_bool = rNew;
        In(3)->m_bool = rOld;
        In(4)->m_bool = noRpt;
        In(5)->m_bool = noSus;
        return p;
    }
    CInstVoiceAllocator* Multi(int max, IntVector loKey, IntVector hiKey)
    {
        auto* p = Allocator(492, { ConnInt, ConnIntArray, ConnIntArray, ConnIntArray, ConnIntArray, ConnBoolean,
                                   ConnBoolean, ConnBoolean, ConnBoolean, ConnBoolean });
        In(0)->m_int = max;
        In(1)->m_ints = loKey;
        In(2)->m_ints = hiKey;
        // Must follow the assignments above, as filling the arrays tells the allocator nothing.
        // The other two integer arrays are left unfilled.
        p->AfterDuplicate();
        return p;
    }
    // Status 144 is Note On, 128 Note Off and 176 Control Change, where controller 64 is the
    // sustain pedal.
    void On(CInst* p, int note, int velocity = 100) { Send(p, 144, note, velocity); }
    void Off(CInst* p, int note) { Send(p, 128, note, 0); }
    void Pedal(CInst* p, int value) { Send(p, 176, 64, value); }
    void Send(CInst* p, int status, int d1, int d2)
    {
        MidiMessage m(static_cast<int16_t>(status), 1, static_cast<int16_t>(d1), static_cast<int16_t>(d2));
        p->L2R_MidiEvent(Id(), &m, 0);
    }

    CVoicesRecorder* m_rec = nullptr;
};

TEST_F(MidiToVoicesTest, UnlinkedMaxNeverStealsAndMultiStartsNothing)
{
    auto* p = Voices(0, false, false, false, false, false, /*linkMax*/ false);
    for (int note : { 60, 62, 64 })
        On(p, note);
    EXPECT_EQ((Log { "new v0 60 100", "new v1 62 100", "new v2 64 100" }), m_rec->Take());
    EXPECT_EQ(p, m_rec->m_pSource);

    // This allocator gets no input links at all, so it has no maximum either.
    auto* pMulti = MakeAs<CInstVoiceAllocator>(492);
    auto* pRec = s.Add<CVoicesRecorder>(s.MakeKind({ ConnVoices }, {}, 905));
    Link(pMulti, 0, pRec, 0);
    On(pMulti, 60);
    EXPECT_TRUE(pRec->Take().empty());
}

// With a limit of 2, note 64 steals v0 by an update. Releasing 64 gives v0 back to 60, as an
// attack because rOld is set.
TEST_F(MidiToVoicesTest, HoldGivesAStolenVoiceBack)
{
    auto* p = Voices(2, /*hold*/ true, false, /*rOld*/ true);
    On(p, 60);
    On(p, 62);
    On(p, 64);
    Off(p, 64);
    EXPECT_EQ((Log { "new v0 60 100", "new v1 62 100", "update v0 64 100", "attack v0 60 100" }), m_rec->Take());
    On(p, 65);      // v0 went to the front: it is stolen next
    EXPECT_EQ((Log { "update v0 65 100" }), m_rec->Take());
}

TEST_F(MidiToVoicesTest, ReleasingTheStolenNoteFirstForgetsIt)
{
    auto* p = Voices(2, /*hold*/ true);
    On(p, 60);
    On(p, 62);
    On(p, 64);
    // Note 60 has no voice at this point, so nothing is logged, but its stolen entry goes;
    // releasing 64 then finds no note to return to and ends v0.
    Off(p, 60);
    Off(p, 64);
    EXPECT_EQ((Log { "new v0 60 100", "new v1 62 100", "update v0 64 100", "release v0 64 0" }), m_rec->Take());
}

TEST_F(MidiToVoicesTest, WithoutHoldAStolenNoteIsLost)
{
    auto* p = Voices(1);
    On(p, 60);
    On(p, 62);
    // v0 already plays 62, so this note-off matches no voice.
    Off(p, 60);
    EXPECT_EQ((Log { "new v0 60 100", "update v0 62 100" }), m_rec->Take());
}

TEST_F(MidiToVoicesTest, NoRepeatEndsTheOldInstanceUnlessItIsStolen)
{
    auto* p = Voices(3, false, false, false, /*noRpt*/ true);
    On(p, 60);
    On(p, 60);
    // The old instance is ended by an update to velocity 0, not by a release.
    EXPECT_EQ((Log { "new v0 60 100", "update v0 60 0", "new v1 60 100" }), m_rec->Take());
    // With one voice the repeat steals v0 itself, so a single attack replaces the ending update
    // and the new voice; it is an attack because rNew is set.
    auto* pFull = Voices(1, false, /*rNew*/ true, false, /*noRpt*/ true);
    On(pFull, 60);
    On(pFull, 60);
    EXPECT_EQ((Log { "new v0 60 100", "attack v0 60 100" }), m_rec->Take());
}

TEST_F(MidiToVoicesTest, SustainReleasesOneInstancePerQueuedNoteOff)
{
    auto* p = Voices(8);
    Pedal(p, 127);
    On(p, 60);
    Off(p, 60);
    // v0 still sounds under the pedal, so the same note gets a second voice.
    On(p, 60);
    Off(p, 60);
    EXPECT_EQ((Log { "new v0 60 100", "new v1 60 100" }), m_rec->Take());
    Pedal(p, 0);
    EXPECT_EQ((Log { "release v0 60 0", "release v1 60 0" }), m_rec->Take());
}

TEST_F(MidiToVoicesTest, MultiVoiceSustainReleasesEveryVoiceAtTheFirstNoteOff)
{
    auto* p = Multi(8, {}, {});
    Pedal(p, 127);
    On(p, 60);
    Off(p, 60);
    On(p, 60);
    Off(p, 60);
    m_rec->Take();
    Pedal(p, 0);    // the second queued note-off releases them again
    // Two queued note-offs times two voices on note 60 make four releases.
    EXPECT_EQ((Log { "release v0 60 0", "release v1 60 0", "release v0 60 0", "release v1 60 0" }), m_rec->Take());
}

TEST_F(MidiToVoicesTest, PedalValuesOtherThan127CountAsUp)
{
    auto* p = Voices(8);
    Pedal(p, 100);          // sustain off: nothing
    On(p, 60);
    Pedal(p, 127);
    Off(p, 60);
    EXPECT_EQ((Log { "new v0 60 100" }), m_rec->Take());
    Pedal(p, 127);          // again: releases
    EXPECT_EQ((Log { "release v0 60 0" }), m_rec->Take());
}

TEST_F(MidiToVoicesTest, MultiVoiceMatchingThreeLayersWithRoomForOne)
{
    auto* p = Multi(3, { 0, 0, 55 }, { 127, 127, 127 });
    On(p, 50);      // layers 0 and 1 only
    EXPECT_EQ((Log { "new v0 50 100", "new v1 50 100 t1" }), m_rec->Take());
    // All three layers match but one voice is free: layer 0 gets v2, and layers 1 and 2 steal v0
    // and v1. The tag is the layer index.
    On(p, 60);
    EXPECT_EQ((Log { "new v2 60 100", "update v0 60 100 t1", "update v1 60 100 t2" }), m_rec->Take());
}

TEST_F(MidiToVoicesTest, ShorterLayerArraysDoNotRestrict)
{
    // Layer 1 has no upper key. Note 128 exceeds layer 0's limit of 127 and so matches layer 1
    // alone.
    auto* p = static_cast<CInstMidiToMultiVoice*>(Multi(8, { 0, 60 }, { 127 }));
    EXPECT_EQ((std::vector<int> { 0 }), p->MatchLayers(59, 100));
    EXPECT_EQ((std::vector<int> { 0, 1 }), p->MatchLayers(60, 100));
    EXPECT_EQ((std::vector<int> { 1 }), p->MatchLayers(128, 100));
}

TEST_F(MidiToVoicesTest, AllNotesOffKeepsVoicesUntilTheyEnd)
{
    auto* p = Voices(8);
    On(p, 60);
    p->L2R_MidiAllNotesOff(Id(), 0);
    Off(p, 60);
    // All-notes-off releases v0 but keeps its entry, so the later note-off finds it and releases
    // it again.
    EXPECT_EQ((Log { "new v0 60 100", "release v0 60 0", "release v0 60 0" }), m_rec->Take());
    EXPECT_EQ(1, p->GetVoiceCount());
    // The count drops only when the end of the voice is reported under its real id.
    p->OnMidiVoiceCount(m_rec->IdOf("v0"));
    EXPECT_EQ(0, p->GetVoiceCount());
}

TEST_F(MidiToVoicesTest, StatusTextListsStolenNotesAndVoices)
{
    auto* p = Voices(1, /*hold*/ true);
    On(p, 60);
    On(p, 62);
    const std::string id = std::to_string(m_rec->IdOf("v0"));
    EXPECT_EQ("***** Stolen ***** \r\nnote=60\r\n***** Voices ***** \r\nid=" + id + " note=62\r\n",
              std::string(p->R2L_GetString(Id(), 0, nullptr).GetString()));
}

TEST_F(MidiToVoicesTest, MultiVoiceSavesItsMark)
{
    // The multi allocator saves four bytes of its own, the plain one none.
    EXPECT_EQ((Bytes { 0x0F, 0x08, 0x00, 0x00 }), SavedData(Make(492)));
    EXPECT_TRUE(SavedData(Make(365)).empty());
}

TEST_F(MidiToVoicesTest, EngineVoiceResetClearsTheAllocation)
{
    auto* p = Voices(8);
    On(p, 60);
    s.Synth().ResetVoices();
    EXPECT_EQ(0, p->GetVoiceCount());
}

// ---- Filter Layer

TEST_F(MidiToVoicesTest, FilterLayerTagsEachVoiceWithItsFirstLayer)
{
    auto* pFilter = MakeAs<CInstVoiceFilterLayer>(488);
    auto* pRec = s.Add<CVoicesRecorder>(s.MakeKind({ ConnVoices }, {}, 905));
    Link(pFilter, 0, pRec, 0);
    // The calls to check arrive at pRec, behind the filter, not at m_rec.
    auto* pAllocator = Voices(8);
    Link(pAllocator, 0, pFilter, 0);

    // No layers: every voice passes, tagged -1, with its source.
    On(pAllocator, 60);
    EXPECT_EQ((Log { "new v0 60 100 t-1" }), pRec->Take());
    EXPECT_EQ(pAllocator, pRec->m_pSource);

    // Keys 0-59 and 48-127 overlap; layer 2 takes keys from 64 at velocities
    // from 120; the tags name the first two layers only.
    const IntVector arrays[5] = { { 0, 48, 64 }, { 59, 127, 127 }, { 0, 0, 120 }, { 127, 119, 127 }, { 10, 20 } };
    // Inputs 1 to 5 take low keys, high keys, low velocities, high velocities and tags, in the
    // order of the arrays.
    for (int in = 1; in <= 5; in++)
    {
        CTestSource* pArray = Source(ConnIntArray);
        pArray->m_ints = arrays[in - 1];
        Link(pArray, 0, pFilter, in);
    }
    pFilter->AfterDuplicate();
    // Note 70 at 125 is above layer 1's velocity limit of 119, which leaves layer 2. Note 60 at
    // 127 lies above layer 0's keys, above layer 1's velocities and below layer 2's keys.
    struct Case { int note, velocity, tag; } cases[] = {
        { 40, 100, 10 }, { 50, 100, 10 },   // overlap: the lowest layer decides
        { 70, 100, 20 }, { 70, 125, 2 },    // no tag for layer 2: its index
        { 60, 127, -1 },                    // in no layer
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tag, pFilter->LayerTag(float(c.note), float(c.velocity))) << c.note << "/" << c.velocity;

    // An update moves the voice to the layer of its new note.
    pFilter->L2R_VoiceNew(1, 9, 70, 100, 0, pAllocator, 0);
    pFilter->L2R_VoiceUpdate(1, 9, 40, 100, 20, 0);
    pFilter->L2R_VoiceRelease(1, 9, 40, 0, 10, 0);
    EXPECT_EQ((Log { "new v1 70 100 t20", "update v1 40 100 t10", "release v1 40 0 t10" }), pRec->Take());
}

}
