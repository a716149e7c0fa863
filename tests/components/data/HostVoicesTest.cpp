// The host voice components driven by stand-in host glue: a parameter block
// per voice, a notifier that records what the host is told, and a Voices
// receiver that records the voice calls and places voices on the lanes of
// one group as Voices to Poly would (voices are named v0, v1 ... in order of
// birth). A note whose group goes in an editor deletion is given up. Also
// Internal Controller's host call and saved index.
#include "DataTestSupport.h"

#include "audio/SoundProcess.h"
#include "components/data/InstHostVoices.h"
#include "platform/ui/MessageRecorder.h"
#include "window/InstRef.h"

#include <array>
#include <cstring>
#include <map>
#include <string>

namespace
{

using Log = std::vector<std::string>;

// A host parameter block: key, pan, velocity and pitch at their offsets.
struct CBlock
{
    CBlock(float key, float velocity, float pitch = 0.0f, float pan = 0.0f)
    {
        Put(8, key);
        Put(20, pan);
        Put(24, velocity);
        Put(28, pitch);
    }
    void Put(int offset, float value) { std::memcpy(bytes.data() + offset, &value, sizeof value); }
    const uint8_t* Get() const { return bytes.data(); }
    std::array<uint8_t, 32> bytes {};
};

class CRecordingNotifier : public CHostVoiceNotifier
{
public:
    void Notify(int32_t handle, int flag) override { m_log.push_back("h" + std::to_string(handle) + ":" + std::to_string(flag)); }
    Log Take() { return std::move(m_log); }

private:
    Log m_log;
};

// Places each new voice on the next lane of its one group unless full.
class CHostVoicesReceiver : public CInst
{
public:
    using CInst::CInst;
    ~CHostVoicesReceiver() override
    {
        if (m_pGroup)
            m_pGroup->Destroy(this);
    }
    void L2R_VoiceEvent(int, int id, float pitch, float, int tag, int velocity, CInst* pSource, int) override
    {
        Record("event", id, pitch, velocity, tag);
        auto* pHost = dynamic_cast<CHostVoiceInst*>(pSource);
        if (m_full || !pHost)
            return;
        if (!m_pGroup)
            m_pGroup = new CSoundProcess(nullptr);
        const int lane = m_pGroup->FindFreeLane();
        if (lane < 0)
            return;
        m_pGroup->StartLane(int16_t(lane), 0, uint8_t(velocity), tag, pitch, 0.0f);
        m_pGroup->SetVoiceId(lane, id);
        pHost->AttachLane(m_pGroup, lane, id);
    }
    void L2R_VoiceAttackEx(int, int id, float pitch, float, int tag, int velocity, int) override
    {
        Record("attack", id, pitch, velocity, tag);
    }
    void L2R_VoiceUpdateEx(int, int id, float pitch, float, int tag, int velocity, int) override
    {
        Record("update", id, pitch, velocity, tag);
    }
    void L2R_VoiceKill(int, int id, int) override { Record("kill", id, 0.0f, -1, 0); }
    bool TriggerOnConnect(int) override { return false; }

    Log Take() { return std::move(m_log); }
    std::string NameOf(int id)
    {
        if (!m_names.count(id))
            m_names[id] = "v" + std::to_string(m_names.size());
        return m_names[id];
    }
    // The voice id on the lane, by name.
    std::string LaneVoice(int lane) { return m_pGroup ? NameOf(m_pGroup->GetVoiceId(lane)) : "none"; }

    CSoundProcess* m_pGroup = nullptr;
    bool m_full = false;

private:
    void Record(const char* what, int id, float pitch, int velocity, int tag)
    {
        std::string line = std::string(what) + " " + NameOf(id);
        if (velocity >= 0)
            line += " " + std::to_string(int(pitch)) + " " + std::to_string(velocity);
        if (tag)
            line += " t" + std::to_string(tag);
        m_log.push_back(line);
    }
    std::map<int, std::string> m_names;
    Log m_log;
};

class HostVoicesTest : public CDataTest
{
protected:
    // Voices with sources on Max, Hold, R-new, R-old and the repeat flag
    // (Max left unlinked when linkMax is false).
    CInstHXVoices* Voices(int max, bool hold = false, bool rNew = false, bool rOld = false, bool newForRepeat = false,
                          bool linkMax = true)
    {
        auto* p = MakeAs<CInstHXVoices>(486);
        m_sources.clear();
        for (int in = 1; in <= 5; in++)
        {
            m_sources.push_back(Source(in == 1 ? ConnInt : ConnBoolean));
            if (in != 1 || linkMax)
                Link(m_sources.back(), 0, p, in);
        }
        In(0)->m_int = max;
        In(1)->m_bool = hold;
        In(2)->m_bool = rNew;
        In(3)->m_bool = rOld;
        In(4)->m_bool = newForRepeat;
        Attach(p);
        return p;
    }
    CInstHXMultiVoices* Multi(int max, IntVector loKey, IntVector hiKey, bool linkMax = true)
    {
        auto* p = MakeAs<CInstHXMultiVoices>(1019);
        m_sources.clear();
        const int types[] = { ConnInt, ConnIntArray, ConnIntArray, ConnIntArray, ConnIntArray,
                              ConnBoolean, ConnBoolean, ConnBoolean, ConnBoolean };
        for (int in = 0; in < 9; in++)
        {
            m_sources.push_back(Source(types[in]));
            if (in != 0 || linkMax)
                Link(m_sources.back(), 0, p, in);
        }
        In(0)->m_int = max;
        In(1)->m_ints = loKey;
        In(1)->m_hasArray = true;
        In(2)->m_ints = hiKey;
        In(2)->m_hasArray = true;
        p->AfterDuplicate();
        Attach(p);
        return p;
    }
    void Attach(CInstHXVoices* p)
    {
        m_rec = s.Add<CHostVoicesReceiver>(s.MakeKind({ ConnVoices }, {}, 905));
        Link(p, 0, m_rec, 0);
        p->SetHostNotifier(&m_host);
    }
    static std::vector<int> States(const CInstHXVoices* p)
    {
        std::vector<int> states;
        for (const CHostVoice* pVoice : p->GetHostVoices())
            states.push_back(pVoice->state);
        return states;
    }

    CHostVoicesReceiver* m_rec = nullptr;
    CRecordingNotifier m_host;
    // Keys 60.., full velocity, pitch = key relative to 72 (note = key).
    std::vector<CBlock> m_blocks { CBlock(60, 1.0f, -1200), CBlock(62, 1.0f, -1000), CBlock(64, 1.0f, -800),
                                   CBlock(65, 0.5f, -700), CBlock(67, 1.0f, -500), CBlock(69, 1.0f, -300) };
};

TEST(HostVoiceBlockTest, NotePanAndVelocityComeFromTheBlock)
{
    const CHostVoiceValues v = ReadHostVoiceBlock(CBlock(3.0f, 0.5f, 150.0f, -0.25f).Get());
    EXPECT_EQ(3.0f, v.key);
    EXPECT_EQ(73.5f, v.note);
    EXPECT_EQ(-0.25f, v.pan);
    EXPECT_EQ(64, v.velocity);      // 0.5 x 127 + 0.5 = 64
    EXPECT_EQ(127, ReadHostVoiceBlock(CBlock(0, 1.0f).Get()).velocity);
}

TEST_F(HostVoicesTest, UnlinkedMaxNeverStealsOnVoicesAndStartsNothingOnMultiVoices)
{
    CInstHXVoices* p = Voices(0, false, false, false, false, false);
    for (int i = 0; i < 4; i++)
        EXPECT_NE(nullptr, p->TriggerHostVoice(m_blocks[size_t(i)].Get(), 10 + i));
    EXPECT_EQ((Log { "event v0 60 127", "event v1 62 127", "event v2 64 127", "event v3 65 64" }), m_rec->Take());
    EXPECT_EQ(4, p->GetHostVoiceCount());
    // Ids are small 32-bit numbers, never addresses.
    for (const CHostVoice* pVoice : p->GetHostVoices())
        EXPECT_LE(pVoice->id, 4);

    CInstHXMultiVoices* pMulti = Multi(0, {}, {}, false);
    EXPECT_EQ(nullptr, pMulti->TriggerHostVoice(m_blocks[0].Get(), 20));
    EXPECT_TRUE(m_rec->Take().empty());
    EXPECT_TRUE(pMulti->GetHostVoices().empty());
}

TEST_F(HostVoicesTest, ASecondVoiceOfTheSameKeyTakesTheLaneAndEndsTheFirst)
{
    CInstHXVoices* p = Voices(8);
    auto* pFirst = static_cast<CHostVoice*>(p->TriggerHostVoice(m_blocks[0].Get(), 1));
    ASSERT_NE(nullptr, pFirst);
    auto* pSecond = static_cast<CHostVoice*>(p->TriggerHostVoice(CBlock(60, 0.5f, -1200).Get(), 2));
    ASSERT_NE(nullptr, pSecond);
    EXPECT_EQ((Log { "event v0 60 127", "attack v0 60 64" }), m_rec->Take());
    EXPECT_EQ((std::vector<int> { -2, 1 }), States(p));
    EXPECT_EQ(pFirst->pGroup, pSecond->pGroup);
    EXPECT_EQ("v1", m_rec->LaneVoice(pSecond->lane));
    EXPECT_TRUE(m_host.Take().empty());
    p->ReportEndedVoices();
    EXPECT_EQ((Log { "h1:1" }), m_host.Take());
    p->FreeHostVoice(pFirst);
    EXPECT_EQ(1, p->GetHostVoiceCount());

    // With the repeat flag the old voice is ended quickly and a new one starts.
    CInstHXVoices* pRepeat = Voices(8, false, false, false, true);
    ASSERT_NE(nullptr, pRepeat->TriggerHostVoice(m_blocks[0].Get(), 3));
    ASSERT_NE(nullptr, pRepeat->TriggerHostVoice(m_blocks[0].Get(), 4));
    EXPECT_EQ((Log { "event v0 60 127", "update v0 60 0", "event v1 60 127" }), m_rec->Take());
}

TEST_F(HostVoicesTest, AStolenHeldVoiceReturnsWhenTheStealerIsReleased)
{
    CInstHXVoices* p = Voices(2, true);
    void* pV0 = p->TriggerHostVoice(m_blocks[0].Get(), 100);
    p->TriggerHostVoice(m_blocks[1].Get(), 101);
    void* pV2 = p->TriggerHostVoice(m_blocks[2].Get(), 102);
    ASSERT_NE(nullptr, pV2);
    EXPECT_EQ((Log { "event v0 60 127", "event v1 62 127", "update v0 64 127" }), m_rec->Take());
    ASSERT_EQ(1, p->GetHeldVoiceCount());
    EXPECT_EQ(pV0, p->GetHeldVoices().back());
    EXPECT_EQ("v2", m_rec->LaneVoice(0));
    EXPECT_TRUE(m_host.Take().empty());

    p->ReleaseHostVoice(pV2);
    // v0 comes back on v2's lane (update: R-old is off) and goes first next.
    EXPECT_EQ((Log { "update v2 60 127" }), m_rec->Take());
    EXPECT_EQ((Log { "h102:0" }), m_host.Take());
    EXPECT_EQ(0, p->GetHeldVoiceCount());
    EXPECT_EQ(pV0, p->GetHostVoices().front());
    EXPECT_EQ("v0", m_rec->LaneVoice(0));
}

TEST_F(HostVoicesTest, ReleasingAHeldVoiceForgetsItWithoutAVoiceCall)
{
    CInstHXVoices* p = Voices(1, true, true);
    void* pV0 = p->TriggerHostVoice(m_blocks[0].Get(), 7);
    p->TriggerHostVoice(m_blocks[1].Get(), 8);
    EXPECT_EQ((Log { "event v0 60 127", "attack v0 62 127" }), m_rec->Take());
    p->ReleaseHostVoice(pV0);
    EXPECT_TRUE(m_rec->Take().empty());
    EXPECT_EQ((Log { "h7:0" }), m_host.Take());
    EXPECT_EQ(0, p->GetHeldVoiceCount());
    EXPECT_EQ(1, p->GetHostVoiceCount());

    // Without Hold the stolen voice is given up at once.
    CInstHXVoices* pNoHold = Voices(1);
    pNoHold->TriggerHostVoice(m_blocks[0].Get(), 9);
    pNoHold->TriggerHostVoice(m_blocks[1].Get(), 10);
    EXPECT_EQ((Log { "h9:0" }), m_host.Take());
    EXPECT_EQ(1, pNoHold->GetHostVoiceCount());
}

TEST_F(HostVoicesTest, ReleaseKillsTheLaneAndAnUnknownRecordOnlyShowsAMessage)
{
    CInstHXVoices* p = Voices(4);
    void* pV0 = p->TriggerHostVoice(m_blocks[0].Get(), 1);
    m_rec->Take();
    p->ReleaseHostVoice(pV0);
    EXPECT_EQ((Log { "kill v0" }), m_rec->Take());
    EXPECT_EQ((std::vector<int> { -1 }), States(p));

    CHostVoice stranger;
    p->ReleaseHostVoice(&stranger);
    p->ReleaseHostVoice(nullptr);
    const std::vector<CRecordedMessage> messages = s.Messages().GetMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(CString("Releasing a free voice"), messages[0].text);
    EXPECT_EQ(1, p->GetHostVoiceCount());
    EXPECT_TRUE(m_rec->Take().empty());

    // The voice's end marks it; the host hears at the next report.
    p->OnMidiVoiceCount(static_cast<CHostVoice*>(pV0)->id);
    p->ReportEndedVoices();
    EXPECT_EQ((Log { "h1:1" }), m_host.Take());
}

TEST_F(HostVoicesTest, AVoiceNoLaneTookLeavesNothingBehind)
{
    CInstHXVoices* p = Voices(4);
    m_rec->m_full = true;
    EXPECT_EQ(nullptr, p->TriggerHostVoice(m_blocks[0].Get(), 1));
    EXPECT_EQ(0, p->GetHostVoiceCount());
}

TEST_F(HostVoicesTest, ClearingDuringADeletionGivesEveryVoiceUpElseMarksThemEnded)
{
    CInstHXVoices* p = Voices(4);
    p->TriggerHostVoice(m_blocks[0].Get(), 1);
    p->TriggerHostVoice(m_blocks[1].Get(), 2);
    p->ClearHostVoices();
    EXPECT_EQ((std::vector<int> { -2, -2 }), States(p));
    EXPECT_TRUE(m_host.Take().empty());

    s.Synth().SetDeletingComponent(true);
    p->ClearHostVoices();
    s.Synth().SetDeletingComponent(false);
    EXPECT_EQ((Log { "h1:0", "h2:0" }), m_host.Take());
    EXPECT_EQ(0, p->GetHostVoiceCount());
}

TEST_F(HostVoicesTest, ANoteWhoseGroupTheEditorDeletesIsGivenUpElseItEnds)
{
    struct Case
    {
        bool byEditor;
        const char* told;
    };
    for (const Case& c : { Case { true, "h1:0" }, Case { false, "h1:1" } })
    {
        CInstHXMultiVoices* p = Multi(4, { 0 }, { 127 });
        void* pNote = p->TriggerHostVoice(m_blocks[0].Get(), 1);
        ASSERT_NE(nullptr, pNote);
        ASSERT_NE(nullptr, m_rec->m_pGroup);
        // As Voices to Poly does: the voice component owns the group and
        // hears of each lane's voice when the group goes.
        m_rec->m_pGroup->SetOwner(p);
        if (c.byEditor)
            CInstRef(m_rec).DeleteInst();
        else
        {
            s.Contents()->RemoveInst(m_rec);
            delete m_rec;
        }
        m_rec = nullptr;
        EXPECT_EQ((Log { c.told }), m_host.Take()) << (c.byEditor ? "deleted in the editor" : "deleted otherwise");
        EXPECT_TRUE(p->GetHostVoices().empty());
        p->FreeHostVoice(pNote);
    }
}

TEST_F(HostVoicesTest, TheLastStartedComponentIsTheEnginesAndItsVoicesClearWithTheEngines)
{
    CInstHXVoices* pFirst = Voices(4);
    CInstHXVoices* pSecond = Voices(4);
    EXPECT_EQ(pSecond, s.Synth().GetHostVoices());
    pFirst->AfterDuplicate();
    EXPECT_EQ(pFirst, s.Synth().GetHostVoices());
    pFirst->TriggerHostVoice(m_blocks[0].Get(), 1);
    s.Synth().ClearAllVoices();
    EXPECT_EQ((std::vector<int> { -2 }), States(pFirst));
    pFirst->Disable();
    EXPECT_EQ(nullptr, s.Synth().GetHostVoices());
}

TEST_F(HostVoicesTest, MultiVoicesPlaysOneLayerVoicePerMatchingLayer)
{
    // Layer 0 covers 0..127, layer 1 60..64, layer 2 70..80.
    CInstHXMultiVoices* p = Multi(8, { 0, 60, 70 }, { 127, 64, 80 });
    auto* pNote = static_cast<CHostNote*>(p->TriggerHostVoice(m_blocks[0].Get(), 5));
    ASSERT_NE(nullptr, pNote);
    EXPECT_EQ((Log { "event v0 60 127", "event v1 60 127 t1" }), m_rec->Take());
    ASSERT_EQ(2u, pNote->voices.size());
    EXPECT_EQ(1, pNote->voices[1]->tag);

    p->ReleaseHostVoice(pNote);
    EXPECT_EQ((Log { "kill v0", "kill v1" }), m_rec->Take());
    EXPECT_TRUE(pNote->released);
    // Each layer voice goes when it ends; the note's last tells the host.
    p->OnMidiVoiceCount(pNote->voices[0]->id);
    EXPECT_TRUE(m_host.Take().empty());
    p->OnMidiVoiceCount(pNote->voices[0]->id);
    EXPECT_EQ((Log { "h5:1" }), m_host.Take());
    EXPECT_TRUE(p->GetHostVoices().empty());
    p->FreeHostVoice(pNote);
}

TEST_F(HostVoicesTest, MultiVoicesStealsTheOldestLayerVoiceWhenFull)
{
    CInstHXMultiVoices* p = Multi(2, {}, {});
    void* pStolen = p->TriggerHostVoice(m_blocks[0].Get(), 1);
    p->TriggerHostVoice(m_blocks[1].Get(), 2);
    auto* pNote = static_cast<CHostNote*>(p->TriggerHostVoice(m_blocks[2].Get(), 3));
    ASSERT_NE(nullptr, pNote);
    EXPECT_EQ((Log { "event v0 60 127", "event v1 62 127", "update v0 64 127" }), m_rec->Take());
    // The stolen note had no other voice: the host hears that it ended and
    // frees it, as the glue does (the component no longer lists it).
    EXPECT_EQ((Log { "h1:1" }), m_host.Take());
    EXPECT_EQ(2u, p->GetHostVoices().size());
    p->FreeHostVoice(pStolen);
    EXPECT_EQ(2u, p->GetHostVoices().size());
}

// ---- Internal Controller

class HostControllerTest : public CDataTest
{
protected:
    CInstHXController* Controller(const char* name, float value)
    {
        auto* p = static_cast<CInstHXController*>(Fed(538, { ConnString, ConnFloat }));
        In(0)->m_text = name;
        In(1)->m_float = value;
        return p;
    }
    // The components still call the host while the schematic goes, after
    // this fixture's members: the host leaves first.
    void TearDown() override { s.Synth().SetHostControllerCallback(nullptr); }

    std::vector<std::array<std::string, 4>> m_calls;
    int m_answer = 3;
    void InstallHost()
    {
        s.Synth().SetHostControllerCallback([this](CString (&texts)[4]) {
            m_calls.push_back({ texts[0].GetString(), texts[1].GetString(), texts[2].GetString(), texts[3].GetString() });
            texts[3].Format("%d", m_answer);
        });
    }
};

TEST_F(HostControllerTest, TheHostGetsNamesValueAndIndexAndItsAnswerIsKept)
{
    CInstHXController* p = Controller("Cutoff", 0.25f);
    p->AfterDuplicate();        // no host yet: nothing changes
    EXPECT_EQ(-1, p->GetControllerIndex());
    EXPECT_EQ(CString("Cutoff"), p->GetName());

    InstallHost();
    p->L2R_TriggerId(Id(), 1);
    ASSERT_EQ(1u, m_calls.size());
    EXPECT_EQ((std::array<std::string, 4> { "Cutoff", "Cutoff", "0.250000", "-1" }), m_calls[0]);
    EXPECT_EQ(3, p->GetControllerIndex());

    In(0)->m_text = "Freq";
    p->L2R_TriggerId(Id(), 0);
    EXPECT_EQ((std::array<std::string, 4> { "Cutoff", "Freq", "0.250000", "3" }), m_calls.back());

    p->StopRunning();
    EXPECT_EQ((std::array<std::string, 4> { "Freq", "", "0.250000", "3" }), m_calls.back());
}

TEST_F(HostControllerTest, AnEmptyNameStillCallsTheHostAndMinusOneEmptiesTheName)
{
    CInstHXController* p = Controller("", 0.0f);
    InstallHost();
    p->AfterDuplicate();
    ASSERT_EQ(1u, m_calls.size());
    EXPECT_EQ("", m_calls[0][1]);
    In(0)->m_text = "Gain";
    m_answer = -1;
    p->L2R_TriggerId(Id(), 0);
    EXPECT_EQ(-1, p->GetControllerIndex());
    EXPECT_TRUE(p->GetName().IsEmpty());
}

TEST_F(HostControllerTest, SavesItsIndexAsOneInt32)
{
    InstallHost();
    m_answer = 0x01020304;
    CInstHXController* p = Controller("A", 1.0f);
    p->AfterDuplicate();
    const Bytes saved = SavedData(p);
    EXPECT_EQ((Bytes { 0x04, 0x03, 0x02, 0x01 }), saved);
    CInstHXController* pLoaded = Controller("A", 1.0f);
    LoadSavedData(pLoaded, saved, 0);
    EXPECT_EQ(0x01020304, pLoaded->GetControllerIndex());
}

}

// The host edition's voices (486) in a stored schematic load as MIDI to
// Voices fed by a MIDI In; loaded as a document loads (the engine loading,
// then its after-load pass), nothing of the replaced component is left for
// the pass.
TEST_F(CDataTest, ObsoleteHostVoicesLoadAsADocumentAndFinish)
{
    std::unique_ptr<CInstCustom> pTop;
    ASSERT_NO_THROW(pTop = LoadAsDocument(ReadFileBytes(DataPath("schematic/obsolete-486.mod")), &s.Synth()));
    ASSERT_TRUE(pTop);
    ASSERT_EQ(2, pTop->GetContents()->GetInstCount());
    EXPECT_EQ(0u, s.Synth().MarkAfterLoad().count);
}
