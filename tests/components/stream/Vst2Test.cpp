// The plug-in host component with LV2 and VST 2 plug-ins (Debian's and the
// small ones CMake builds): connectors from the ports, the code between the
// connectors and the rings, the block step one block late through the
// engine's ASIO path, MIDI both ways, refusals, its saved record (a state
// the plug-in refuses kept), the selection dialog a click on an empty
// component opens; a plug-in's MIDI kept within its block and bounded, its
// blocks that are not finite silenced; Debian's VST 2 effects sounding as
// their LV2 builds, a VST 2 synth played through MIDI.
#include "CodeEditFixture.h"
#include "PluginChangeHost.h"
#include "PluginDialogAnswer.h"

#include "audio/Synth.h"
#include "audio/SynthInterfaces.h"
#include "catalogue/ConnType.h"
#include "components/stream/InstVst2.h"
#include "components/stream/PluginChooser.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MidiMessage.h"
#include "core/TimedEvent.h"
#include "core/TimedEventQueue.h"
#include "core/MouseEvent.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageRecorder.h"
#include "platform/vst/TrialResults.h"
#include "platform/vst/VSTPlugin.h"
#include "settings/AppFolders.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <strings.h>
#include <unistd.h>

namespace
{
constexpr const char* kPass = "urn:schematic:test:pass";
constexpr const char* kListen = "urn:schematic:test:listen";
constexpr const char* kEcho = "urn:schematic:test:echo";
constexpr const char* kJX10 = "http://drobilla.net/plugins/mda/JX10";

// The "Plugins Folder" setting pointed at the test bundles while a test runs.
class CScopedPluginsFolder
{
public:
    CScopedPluginsFolder() : m_saved(CAppSettings::Instance().m_pluginsFolder)
    {
        CAppSettings::Instance().m_pluginsFolder = SystemPathFromPosix(LV2_TEST_BUNDLES);
    }
    ~CScopedPluginsFolder() { CAppSettings::Instance().m_pluginsFolder = m_saved; }

private:
    CString m_saved;
};

// Counts the MIDI messages that reach its input and keeps the last one.
class CMidiCounter : public CInst
{
public:
    using CInst::CInst;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override { DeliverTimedMidi(this, pEvent, inIndex); }
    void L2R_MidiEvent(uint32_t, MidiMessage* pMessage, int) override
    {
        m_last = { pMessage->m_status, pMessage->m_channel, pMessage->m_data1 };
        m_count++;
    }
    std::atomic<int> m_count{ 0 };
    std::array<int16_t, 3> m_last{};
};

class Vst2Test : public CodeEditFixture
{
protected:
    CInstVst2* AddPlugin(int x = 0, int y = 0)
    {
        CInst* p = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), 140, x, y);
        m_h.Module()->GetContents()->AddInstance(p);
        return dynamic_cast<CInstVst2*>(p);
    }

    static std::vector<int> InputTypes(CInst* p)
    {
        std::vector<int> types;
        for (int i = 0; i < p->GetInputCount(); i++)
            types.push_back(p->GetInputAt(short(i))->GetType());
        return types;
    }

    static std::vector<int> OutputTypes(CInst* p)
    {
        std::vector<int> types;
        for (int i = 0; i < p->GetOutputCount(); i++)
            types.push_back(p->GetOutputAt(short(i))->GetType());
        return types;
    }

    CScopedPluginsFolder m_folder;
};

struct LayoutCase
{
    std::string name;
    const char* uri;
    std::vector<int> inputs;
    std::vector<int> outputs;
    std::vector<std::string> codeHas;       // pieces of the code text
    std::vector<std::string> codeHasNot;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class Vst2LayoutTest : public Vst2Test, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(Vst2LayoutTest, ConnectorsAndCodeFollowThePorts)
{
    const LayoutCase& c = GetParam();
    CInstVst2* p = AddPlugin();
    ASSERT_TRUE(p->LoadPlugin(c.uri)) << p->GetLoadError();
    EXPECT_EQ(c.inputs, InputTypes(p));
    EXPECT_EQ(c.outputs, OutputTypes(p));
    const std::string code = p->GetCodeText().GetString();
    for (const std::string& piece : c.codeHas)
        EXPECT_NE(std::string::npos, code.find(piece)) << piece << " in\n" << code;
    for (const std::string& piece : c.codeHasNot)
        EXPECT_EQ(std::string::npos, code.find(piece)) << piece << " in\n" << code;
    // The ring holds the engine's largest block and the code wraps on it.
    EXPECT_EQ(CSynth::kMaxBlockFrames, p->GetRingSize());
    EXPECT_NE(std::string::npos, code.find("and eax," + std::to_string(p->GetRingSize() - 1) + ";"));
    EXPECT_EQ(CString(c.uri), p->GetPluginFile());
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, Vst2LayoutTest,
    ::testing::Values(
        LayoutCase{ "TwoInTwoOut", kPass, { ConnMono, ConnMono }, { ConnMono, ConnMono },
                    { "fld in0[0]", "fld in1[0]", "fstp out0[0]", "fstp out1[0]" }, { "in2", "out2" } },
        LayoutCase{ "TwoInTwoOutMidiIn", kListen, { ConnMidi, ConnMono, ConnMono }, { ConnMono, ConnMono },
                    { "fld in1[0]", "fld in2[0]", "fstp out0[0]", "fstp out1[0]" }, { "in0[0]", "out2" } },
        LayoutCase{ "MidiBothWays", kEcho, { ConnMidi, ConnMono, ConnMono }, { ConnMidi, ConnMono, ConnMono },
                    { "fld in1[0]", "fld in2[0]", "fstp out1[0]", "fstp out2[0]" }, { "out0[0]" } },
        LayoutCase{ "SynthGetsMidi", kJX10, { ConnMidi }, { ConnMono, ConnMono },
                    { "fstp out0[0]", "fstp out1[0]" }, { "fld in" } }),
    RowName());

TEST_F(Vst2Test, AChosenURIThatDoesNotLoadLeavesTheComponentEmpty)
{
    CInstVst2* p = AddPlugin();
    for (const char* uri : { "urn:schematic:test:none", "Reverb.dll", "../crash.lv2/crash.so",
                             "urn:schematic:test:sameindex" })
    {
        EXPECT_FALSE(p->LoadPlugin(uri)) << uri;
        EXPECT_EQ(nullptr, p->GetPlugin());
        EXPECT_EQ(0, p->GetInputCount());
        EXPECT_FALSE(p->GetLoadError().IsEmpty()) << uri;
    }
    ASSERT_TRUE(p->LoadPlugin(kPass));
    EXPECT_FALSE(p->LoadPlugin(kEcho)) << "one plug-in per component";
    EXPECT_EQ(2, p->GetInputCount());
}

// The block runs the plug-in over what the code stored in the last block:
// through the engine's own ASIO path, the output is the input one block
// later, and the first block is silence (the rings start at 0).
class CQuietDriverHost : public CAudioDriverHost
{
public:
    bool OpenAsio(int, CSynth*) override { return true; }
    void UnloadAsio() override {}
    bool SetAsioSampleRate(double) override { return true; }
    double GetAsioSampleRate() override { return 48000.0; }
    void GetAsioBufferSizes(int* pMin, int* pMax, int* pPreferred, int* pGranularity) override
    {
        *pMin = 64;
        *pMax = 4096;
        *pPreferred = 256;
        *pGranularity = 32;
    }
    int StartDirectSound(int, int, double) override { return 0; }
    void StopDirectSound() override {}
    double GetDirectSoundSampleRate() override { return 44100.0; }
};

TEST_F(Vst2Test, TheEnginesBlockRunsThePluginAndItsOutputComesOneBlockLate)
{
    CQuietDriverHost host;
    SetAudioDriverHost(&host);
    CTestCodeInst* pCounter = m_h.AddCode("float acc=0.0;float one=1.0;movaps xmm0,acc;addps xmm0,one;"
                                          "movaps acc,xmm0;movaps out0,xmm0;", 0, 1);
    ASSERT_NE(nullptr, pCounter);
    CInstVst2* p = AddPlugin();
    ASSERT_TRUE(p->LoadPlugin(kPass));
    CTestAudioOut* pOut = m_h.AddAudioOut(2);
    m_h.Link(pCounter, 0, p, 0);
    m_h.Link(pCounter, 0, p, 1);
    m_h.Link(p, 0, pOut, 0);
    m_h.Link(p, 1, pOut, 1);
    m_h.Synth().SetAsioOut(pOut);
    m_h.Synth().StartAsio(false);
    m_h.Synth().Recompile(true);
    ASSERT_TRUE(pOut->IsBuilt());

    const int frames = 256;
    std::vector<float> left(frames, -7.0f), right(frames, -7.0f);
    float* buffers[2] = { left.data(), right.data() };
    ASSERT_EQ(0, m_h.Synth().ProcessAsioBlock(nullptr, buffers, 0, 2, frames, 0.0));
    for (int k = 0; k < frames; k++)
        ASSERT_EQ(0.0f, left[size_t(k)]) << k;
    for (int block = 1; block < 4; block++)
    {
        ASSERT_EQ(0, m_h.Synth().ProcessAsioBlock(nullptr, buffers, 0, 2, frames, 0.0));
        for (int k = 0; k < frames; k++)
        {
            // Sample k of block b counts (b * frames + k + 1).
            ASSERT_EQ(float((block - 1) * frames + k + 1), left[size_t(k)]) << block << " " << k;
            ASSERT_EQ(left[size_t(k)], right[size_t(k)]);
        }
    }
    m_h.Synth().StopAsio(true);
    SetAudioDriverHost(nullptr);
}

// The engine's full compile empties its list of plug-ins to run before
// each block; the walk from its outputs puts back the plug-ins they reach,
// each once however many ways it is reached. The plug-in's own clock counts
// the frames it ran: one block's worth per block means listed once.
TEST_F(Vst2Test, AFullCompileListsThePluginsItsOutputsReachOnceAndTheyRunEachBlock)
{
    CQuietDriverHost host;
    SetAudioDriverHost(&host);
    CTestCodeInst* pCounter = m_h.AddCode("float acc=0.0;float one=1.0;movaps xmm0,acc;addps xmm0,one;"
                                          "movaps acc,xmm0;movaps out0,xmm0;", 0, 1);
    ASSERT_NE(nullptr, pCounter);
    CInstVst2* p = AddPlugin();
    ASSERT_TRUE(p->LoadPlugin(kPass));
    CInstVst2* pUnreached = AddPlugin(0, 20);
    ASSERT_TRUE(pUnreached->LoadPlugin(kPass));
    m_h.Link(pCounter, 0, p, 0);
    m_h.Link(pCounter, 0, p, 1);
    // Two Mono Outs, one of them reaching the plug-in by two links.
    CTestStreamSink* pFirst = m_h.AddSink();
    CTestStreamSink* pSecond = m_h.AddSink();
    m_h.Link(p, 0, pFirst, 0);
    m_h.Link(p, 0, pSecond, 0);
    m_h.Link(p, 1, pSecond, 0);
    CTestAudioOut* pOut = m_h.AddAudioOut(2);
    m_h.Link(p, 0, pOut, 0);
    m_h.Link(p, 1, pOut, 1);

    const int frames = 256;
    std::vector<float> left(frames), right(frames);
    float* buffers[2] = { left.data(), right.data() };
    // The blocks through the ASIO path, as the driver would run them.
    m_h.Synth().SetAsioOut(pOut);
    m_h.Synth().StartAsio(false);
    double clock = 0.0;
    for (int compile = 0; compile < 2; compile++)
    {
        ASSERT_TRUE(m_h.Compile()) << compile;
        m_h.Synth().Recompile(true);
        ASSERT_TRUE(pOut->IsBuilt());
        for (int block = 0; block < 3; block++)
        {
            ASSERT_EQ(0, m_h.Synth().ProcessAsioBlock(nullptr, buffers, 0, 2, frames, 0.0));
            clock += frames;
            EXPECT_EQ(clock, p->GetPlugin()->GetSamplePos()) << compile << " " << block;
        }
        // The counter's ramp comes through, a block late.
        EXPECT_LT(0.0f, left[0]);
        EXPECT_EQ(left[size_t(frames - 1)], left[0] + float(frames - 1));
        EXPECT_EQ(left, right);
    }
    // Adding a listed plug-in again (as its construction did) keeps it once.
    m_h.Synth().AddVstPlugin(p);
    ASSERT_EQ(0, m_h.Synth().ProcessAsioBlock(nullptr, buffers, 0, 2, frames, 0.0));
    EXPECT_EQ(clock + frames, p->GetPlugin()->GetSamplePos());
    m_h.Synth().StopAsio(true);
    EXPECT_EQ(0.0, pUnreached->GetPlugin()->GetSamplePos()) << "no output reaches it";
    SetAudioDriverHost(nullptr);
}

TEST_F(Vst2Test, SeventyNotesInOneBlockReachThePluginAsSixtyFourAndChannelsAreDropped)
{
    CInstVst2* p = AddPlugin();
    ASSERT_TRUE(p->LoadPlugin(kEcho));
    auto* pSink = m_h.Add<CMidiCounter>(m_h.MakeKind({ ConnMidi }, {}, 901));
    m_h.Link(p, 0, pSink, 0);
    for (int i = 0; i < 70; i++)
    {
        MidiMessage note(0x90, 5, int16_t(20 + i), 100);
        p->L2R_MidiEvent(m_h.Synth().NewTriggerId(), &note, 0);
    }
    // As on the audio thread, the block runs under the audio lock: the
    // scheduler's idle timer, which serves due events while no audio runs,
    // waits for it and cannot take the echoes meanwhile.
    CGlobalAudioLock audioLock;
    CTimedEventQueue& scheduler = m_h.Synth().GetScheduler();
    const int before = scheduler.GetTimedCount();
    // With no audio running, the scheduler's timer still moves the clock in
    // 10 ms steps (no events are due): the block's time is the clock's as
    // it ran, read before or after it.
    const double now = m_h.Synth().GetTimedEventTime();
    p->ProcessAudio(256);
    const double after = m_h.Synth().GetTimedEventTime();
    // The echoes come back as timed MIDI events at their frame (1), not
    // pushed from inside the plug-in's run.
    EXPECT_EQ(0, pSink->m_count.load());
    EXPECT_EQ(before + 64, scheduler.GetTimedCount());
    const double frame = 1.0 / m_h.Synth().GetSampleRate();
    while (CTimedEventBase* pEvent = scheduler.PopDue(after + 1.0))
    {
        const double at = pEvent->GetTime();
        EXPECT_TRUE(std::abs(at - (now + frame)) < 1e-9 || std::abs(at - (after + frame)) < 1e-9)
            << at << " is not frame 1 of a block at " << now << " or " << after;
        pEvent->Run();
        delete pEvent;
    }
    EXPECT_EQ(64, pSink->m_count.load());
    EXPECT_EQ(0x90, pSink->m_last[0]);
    EXPECT_EQ(1, pSink->m_last[1]) << "the plug-in heard channel bits 0";
    EXPECT_EQ(20 + 63, pSink->m_last[2]);
}

TEST_F(Vst2Test, AMissingPluginKeepsPlaceholdersAndAClickNamesIt)
{
    // The record a schematic holds: no state, a URI nobody has, 3 inputs, 2 outputs.
    CMemFile file;
    {
        CArchive out(&file, CArchive::store);
        out << int32_t(0) << CString("urn:schematic:test:gone") << uint8_t(3) << uint8_t(2);
        out.Close();
    }
    file.SeekToBegin();
    CInstVst2* p = AddPlugin();
    {
        CArchive in(&file, CArchive::load);
        p->LoadData(in, 0);
    }
    EXPECT_TRUE(p->HasLoadFailed());
    EXPECT_EQ(std::vector<int>(3, ConnTemplate), InputTypes(p));
    EXPECT_EQ(std::vector<int>(2, ConnTemplate), OutputTypes(p));
    CMessageRecorder messages;
    MouseEvent click;
    click.m_kind = 0;
    p->OnEditMouse(&click);
    ASSERT_EQ(1u, messages.GetCount());
    const std::string text = messages.GetMessages()[0].text.GetString();
    EXPECT_NE(std::string::npos, text.find("Failed to load the VST plugin:\n urn:schematic:test:gone\n"))
        << "named as stored, in no folder it was not found in: " << text;
    EXPECT_NE(std::string::npos, text.find("Copy urn:schematic:test:gone to the VST folder"));
    EXPECT_NE(std::string::npos, text.find("LV2 folders searched: "));
    EXPECT_NE(std::string::npos, text.find(LV2_TEST_BUNDLES)) << "the Plugins Folder among them: " << text;
    // Saving keeps the record as it was read.
    CMemFile again;
    {
        CArchive out(&again, CArchive::store);
        p->SaveData(out);
        out.Close();
    }
    EXPECT_EQ(file.GetLength(), again.GetLength());
}

TEST_F(Vst2Test, AStoredStateAnLv2PluginCannotReadIsSaidOnceAndSavedBackUnchanged)
{
    CMemFile file;
    {
        CArchive out(&file, CArchive::store);
        const char junk[] = "not a state text";
        out << int32_t(sizeof(junk));
        out.Write(junk, sizeof(junk));
        out << CString(kPass) << uint8_t(2) << uint8_t(2);
        out.Close();
    }
    const auto length = size_t(file.GetLength());
    file.SeekToBegin();
    CMessageRecorder messages;
    CInstVst2* p = AddPlugin();
    {
        CArchive in(&file, CArchive::load);
        p->LoadData(in, 0);
    }
    ASSERT_NE(nullptr, p->GetPlugin()) << p->GetLoadError();
    ASSERT_EQ(1u, messages.GetCount());
    const std::string text = messages.GetMessages()[0].text.GetString();
    for (const char* piece : { kPass, "refused the state", "not a state text of an LV2 plug-in" })
        EXPECT_NE(std::string::npos, text.find(piece)) << piece << " in: " << text;
    CMemFile again;
    {
        CArchive out(&again, CArchive::store);
        p->SaveData(out);
        out.Close();
    }
    ASSERT_EQ(length, size_t(again.GetLength()));
    std::string before(length, '\0'), after(length, '\0');
    file.SeekToBegin();
    again.SeekToBegin();
    file.Read(before.data(), unsigned(length));
    again.Read(after.data(), unsigned(length));
    EXPECT_EQ(before, after);
}

TEST_F(Vst2Test, SavedStateLengthsBeyondTheRecordAreRefused)
{
    CMemFile file;
    {
        CArchive out(&file, CArchive::store);
        out << int32_t(1 << 30) << CString(kPass) << uint8_t(2) << uint8_t(2);
        out.Close();
    }
    file.SeekToBegin();
    CInstVst2* p = AddPlugin();
    CArchive in(&file, CArchive::load);
    EXPECT_THROW(p->LoadData(in, 0), CArchiveException);
    EXPECT_EQ(nullptr, p->GetPlugin());
}

TEST_F(Vst2Test, StateSurvivesSaveAndLoadAndTheRecordIsTheSameAfter)
{
    CInstVst2* p = AddPlugin();
    ASSERT_TRUE(p->LoadPlugin("http://drobilla.net/plugins/mda/Delay"));
    p->GetPlugin()->SetParameter(2, 0.125f);
    CMemFile file;
    {
        CArchive out(&file, CArchive::store);
        p->SaveData(out);
        out.Close();
    }
    file.SeekToBegin();
    CInstVst2* q = AddPlugin(0, 20);
    {
        CArchive in(&file, CArchive::load);
        q->LoadData(in, 0);
    }
    ASSERT_NE(nullptr, q->GetPlugin());
    EXPECT_FLOAT_EQ(0.125f, q->GetPlugin()->GetParameter(2));
    EXPECT_EQ(2, q->GetInputCount());
    CMemFile again;
    {
        CArchive out(&again, CArchive::store);
        q->SaveData(out);
        out.Close();
    }
    ASSERT_EQ(file.GetLength(), again.GetLength());
}

TEST_F(Vst2Test, AClickListsThePluginsByNameAndAPickLoadsIt)
{
    CInstVst2* p = AddPlugin();
    std::vector<std::string> listed;
    AnswerPluginDialog(&listed, "Test listen (LV2)");
    MouseEvent click;
    click.m_kind = 0;
    p->OnEditMouse(&click);
    // The test bundles by their names and kind (the refused ones are listed
    // too: a pick says why they do not load).
    for (const char* name : { "Test pass (LV2)", "Test echo (LV2)", "Test listen (LV2)", "Test crash (LV2)" })
        EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), name)) << name;
    ASSERT_NE(nullptr, p->GetPlugin());
    EXPECT_EQ(CString(kListen), p->GetPluginFile());
    EXPECT_EQ(3, p->GetInputCount());

    // Cancel leaves an empty component empty.
    CInstVst2* q = AddPlugin(0, 20);
    listed.clear();
    AnswerPluginDialog(&listed, "");
    q->OnEditMouse(&click);
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(nullptr, q->GetPlugin());
    EXPECT_EQ(0, q->GetInputCount());
}

// ---- VST 2 plug-ins

// The "Plugins Folder" at the small VST 2 plug-ins; VST_PATH unset, so
// Debian's folders serve.
class Vst2PluginTest : public Vst2Test
{
protected:
    void SetUp() override
    {
        m_savedFolder = CAppSettings::Instance().m_pluginsFolder;
        CAppSettings::Instance().m_pluginsFolder = SystemPathFromPosix(VST2_TEST_PLUGINS);
        if (const char* pPath = std::getenv("VST_PATH"))
            m_savedPath = pPath, m_hadPath = true;
        unsetenv("VST_PATH");
    }
    void TearDown() override
    {
        CAppSettings::Instance().m_pluginsFolder = m_savedFolder;
        if (m_hadPath)
            setenv("VST_PATH", m_savedPath.c_str(), 1);
    }

    // Renders blocks through the engine's ASIO path: a slow ramp from
    // generated code into every Mono input of each plug-in, output 0 of
    // the first plug-in to the left channel, of the second to the right.
    // MIDI goes to the first before each block when given.
    void Render(CInstVst2* pFirst, CInstVst2* pSecond, int blocks, std::vector<float>& left,
                std::vector<float>& right, const std::function<void(int)>& beforeBlock = nullptr)
    {
        CQuietDriverHost host;
        SetAudioDriverHost(&host);
        CTestCodeInst* pRamp = m_h.AddCode("float acc=0.0;float step=0.0005;movaps xmm0,acc;addps xmm0,step;"
                                           "movaps acc,xmm0;movaps out0,xmm0;", 0, 1);
        ASSERT_NE(nullptr, pRamp);
        CTestAudioOut* pOut = m_h.AddAudioOut(2);
        int channel = 0;
        for (CInstVst2* p : { pFirst, pSecond })
        {
            if (!p)
                continue;
            for (int i = 0; i < p->GetInputCount(); i++)
            {
                if (p->GetInputAt(short(i))->GetType() == ConnMono)
                    m_h.Link(pRamp, 0, p, i);
            }
            for (int i = 0; i < p->GetOutputCount(); i++)
            {
                if (p->GetOutputAt(short(i))->GetType() == ConnMono)
                {
                    m_h.Link(p, i, pOut, channel);
                    break;
                }
            }
            channel++;
        }
        m_h.Synth().SetAsioOut(pOut);
        m_h.Synth().StartAsio(false);
        m_h.Synth().Recompile(true);
        ASSERT_TRUE(pOut->IsBuilt());
        const int frames = 256;
        std::vector<float> l(frames), r(frames);
        float* buffers[2] = { l.data(), r.data() };
        for (int block = 0; block < blocks; block++)
        {
            if (beforeBlock)
                beforeBlock(block);
            ASSERT_EQ(0, m_h.Synth().ProcessAsioBlock(nullptr, buffers, 0, 2, frames, 0.0));
            left.insert(left.end(), l.begin(), l.end());
            right.insert(right.end(), r.begin(), r.end());
        }
        m_h.Synth().StopAsio(true);
        SetAudioDriverHost(nullptr);
    }

    static CString SaveRecord(CInstVst2* p)
    {
        CMemFile file;
        CArchive out(&file, CArchive::store);
        p->SaveData(out);
        out.Close();
        const auto length = size_t(file.GetLength());
        std::string bytes(length, '\0');
        file.SeekToBegin();
        file.Read(bytes.data(), unsigned(length));
        return CString(bytes.data(), int(length));
    }

    // A new component at (0, y) that loads a saved record, as a schematic does.
    CInstVst2* LoadRecord(const CString& record, int y)
    {
        CMemFile file;
        file.Write(record.GetString(), unsigned(record.GetLength()));
        file.SeekToBegin();
        CInstVst2* p = AddPlugin(0, y);
        CArchive in(&file, CArchive::load);
        p->LoadData(in, 0);
        return p;
    }

    CString m_savedFolder;
    std::string m_savedPath;
    bool m_hadPath = false;
};

TEST_F(Vst2PluginTest, AVst2PluginGetsConnectorsCodeAndItsStoredName)
{
    CInstVst2* p = AddPlugin();
    ASSERT_TRUE(p->LoadPlugin("good.so")) << p->GetLoadError();
    ASSERT_TRUE(p->GetPlugin()->IsVst2());
    EXPECT_EQ((std::vector<int>{ ConnMidi, ConnMono, ConnMono }), InputTypes(p));
    EXPECT_EQ((std::vector<int>{ ConnMidi, ConnMono, ConnMono }), OutputTypes(p));
    const std::string code = p->GetCodeText().GetString();
    for (const char* piece : { "fld in1[0]", "fld in2[0]", "fstp out1[0]", "fstp out2[0]" })
        EXPECT_NE(std::string::npos, code.find(piece)) << piece;
    EXPECT_EQ(CString("good.so"), p->GetPluginFile());
    EXPECT_EQ(64, p->GetPlugin()->GetLatency());
}

TEST_F(Vst2PluginTest, TheListNamesBothKindsAndAPickedVst2PluginLoadsByItsFile)
{
    // A plug-in tried before shows its own name and vendor; one whose trial
    // never got that far, its file's name.
    ASSERT_TRUE(AddPlugin(40, 0)->LoadPlugin("good.so"));
    CInstVst2* p = AddPlugin();
    std::vector<std::string> listed;
    AnswerPluginDialog(&listed, "Test Gain (Schematic Tests, VST 2)");
    MouseEvent click;
    click.m_kind = 0;
    p->OnEditMouse(&click);
    for (const char* name : { "Test Gain (Schematic Tests, VST 2)", "crashopen (VST 2)" })
        EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), name)) << name;
    std::vector<std::string> vst2Rows;
    std::copy_if(listed.begin(), listed.end(), std::back_inserter(vst2Rows),
                 [](const std::string& e) { return e.find("VST 2)") != std::string::npos; });
    EXPECT_TRUE(std::is_sorted(vst2Rows.begin(), vst2Rows.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    })) << "the VST 2 rows in the order of what they show";
    // LV2 plug-ins from the LV2 path in the same list.
    EXPECT_NE(listed.end(), std::find_if(listed.begin(), listed.end(), [](const std::string& entry) {
                  return entry.size() > 6 && entry.compare(entry.size() - 6, 6, " (LV2)") == 0;
              }));
    ASSERT_NE(nullptr, p->GetPlugin());
    EXPECT_TRUE(p->GetPlugin()->IsVst2());
    EXPECT_EQ(CString("good.so"), p->GetPluginFile());
}

// Two files of one plug-in (a renamed copy in the user's folder, another
// copy of the same name in a sub-folder) read the same once tried: each
// such row says which file it is (the file's name, or its path where the
// names are alike too), a lone row stays as it was, and typing a file's
// name finds its row.
TEST_F(Vst2PluginTest, RowsThatWouldReadTheSameSayWhichFileEachIsAndTypingAFileNameFindsIt)
{
    char pattern[] = "/tmp/chooser-rows-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string folder = pattern;
    std::filesystem::create_directory(folder + "/sub");
    for (const char* file : { "good.so", "myroom.so", "sub/good.so", "solo.so", "other.so" })
        std::filesystem::copy_file(std::string(VST2_TEST_PLUGINS) + "/good.so", folder + "/" + file);
    CAppSettings::Instance().m_pluginsFolder = SystemPathFromPosix(folder);
    setenv("VST_PATH", (folder + "/none").c_str(), 1);
    // As their trials left them: three of one name, one of another.
    for (const char* file : { "good.so", "myroom.so", "sub/good.so", "other.so" })
    {
        const bool other = std::string(file) == "other.so";
        ASSERT_TRUE(CTrialResults::Instance().Update(folder + "/" + file, [other](PluginTrialFacts& facts) {
            facts.name = other ? "Hall Reverb" : "Room Reverb";
            facts.vendor = "Test Vendor";
        }));
    }
    const std::vector<PluginChoice> choices = CInstVst2::PluginChoices();
    std::vector<std::string> rows;
    for (const PluginChoice& choice : choices)
    {
        if (choice.text.Find("VST 2)") >= 0)
            rows.push_back(choice.text.Std());
    }
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ((std::vector<std::string>{ "Hall Reverb (Test Vendor, VST 2)",
                                         "Room Reverb (Test Vendor, VST 2) [" + folder + "/good.so]",
                                         "Room Reverb (Test Vendor, VST 2) [" + folder + "/sub/good.so]",
                                         "Room Reverb (Test Vendor, VST 2) [myroom.so]", "solo (VST 2)" }),
              rows);
    std::string picked;
    InitUserInterface(false);
    PostToMainThread([&picked] {
        auto* pDialog = dynamic_cast<CDlgVstSelect*>(CWnd::GetModalWindow());
        ASSERT_NE(nullptr, pDialog);
        auto* pList = dynamic_cast<CListBox*>(pDialog->GetDlgItem(CDlgVstSelect::kListId));
        ASSERT_NE(nullptr, pList);
        for (const char c : std::string("myroom"))
            pList->OnChar(unsigned(c), 1, 0);
        picked = pList->GetText(pList->GetCurSel()).Std();
        pDialog->SendCommand(static_cast<unsigned>(IDOK));
    });
    EXPECT_EQ(CString("myroom.so"), ChoosePluginEntry(choices)) << picked;
    unsetenv("VST_PATH");
    std::filesystem::remove_all(folder);
}

// What tells alike rows apart: the file (or bundle) where the others'
// differ, else the place (a path, the home folder as "~", or a URI).
TEST(PluginChooserRowsTest, AlikeRowsGetTheirFileOrElseTheirPlace)
{
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/root";
    std::vector<PluginChoice> rows = {
        { "Compressor (LV2)", "urn:a:comp", "a.lv2", "urn:a:comp" },
        { "compressor (LV2)", "urn:b:comp", "b.lv2", "urn:b:comp" },
        { "Gate (LV2)", "urn:g:mono", "gates.lv2", "urn:g:mono" },
        { "Gate (LV2)", "urn:g:stereo", "gates.lv2", "urn:g:stereo" },
        { "Room (VST 2)", "room.so", "room.so", (home + "/.vst/room.so").c_str() },
        { "Room (VST 2)", "x/room.so", "room.so", "/usr/lib/vst/x/room.so" },
        { "Alone (LV2)", "urn:alone", "alone.lv2", "urn:alone" },
    };
    TellApartAlikeChoices(rows);
    const std::vector<std::string> expected = {
        "Compressor (LV2) [a.lv2]",   "compressor (LV2) [b.lv2]",  "Gate (LV2) [urn:g:mono]",
        "Gate (LV2) [urn:g:stereo]",  "Room (VST 2) [~/.vst/room.so]", "Room (VST 2) [/usr/lib/vst/x/room.so]",
        "Alone (LV2)",
    };
    ASSERT_EQ(expected.size(), rows.size());
    for (size_t i = 0; i < rows.size(); i++)
        EXPECT_EQ(expected[i], rows[i].text.Std()) << i;
}

struct Vst2RefusalCase
{
    std::string name;
    const char* file;
    const char* reason;
};
void PrintTo(const Vst2RefusalCase& c, std::ostream* os) { *os << c.name; }

class Vst2ComponentRefusalTest : public Vst2PluginTest, public ::testing::WithParamInterface<Vst2RefusalCase>
{
};

TEST_P(Vst2ComponentRefusalTest, AHostilePluginIsRefusedWithItsReasonAndTheComponentStaysEmpty)
{
    const Vst2RefusalCase& c = GetParam();
    CInstVst2* p = AddPlugin();
    EXPECT_FALSE(p->LoadPlugin(c.file));
    EXPECT_EQ(nullptr, p->GetPlugin());
    EXPECT_EQ(0, p->GetInputCount());
    EXPECT_NE(std::string::npos, std::string(p->GetLoadError().GetString()).find(c.reason)) << p->GetLoadError();
    // The program goes on: the same component takes a sound plug-in.
    EXPECT_TRUE(p->LoadPlugin("good.so")) << p->GetLoadError();
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, Vst2ComponentRefusalTest,
    ::testing::Values(Vst2RefusalCase{ "NoEntry", "noentry.so", "neither \"VSTPluginMain\" nor \"main\"" },
                      Vst2RefusalCase{ "WrongMagic", "wrongmagic.so", "'VstP'" },
                      Vst2RefusalCase{ "NoEffect", "noeffect.so", "no VST 2 effect" },
                      Vst2RefusalCase{ "CrashInOpen", "crashopen.so", "crashed" },
                      Vst2RefusalCase{ "HangInProcess", "hangprocess.so", "hung" },
                      Vst2RefusalCase{ "NaNOutput", "nan.so", "not finite" },
                      Vst2RefusalCase{ "Missing", "gone.so", "no VST 2 plug-in gone.so" },
                      Vst2RefusalCase{ "OutsideTheFolders", "../vst2/good.so", "no VST 2 plug-in" }),
    RowName());

// Plug-ins whose counts or texts no host could take: refused before the
// component allocates a ring or a connector for them, or saves its state.
INSTANTIATE_TEST_SUITE_P(
    Guards, Vst2ComponentRefusalTest,
    ::testing::Values(Vst2RefusalCase{ "HugeParameterCount", "guardhugeparams.so",
                                       "the plug-in asks for 2147483647 parameters; at most 100000 are hosted" },
                      Vst2RefusalCase{ "HundredThousandOutputsInOpen", "guardopen100000out.so",
                                       "the plug-in asks for 100000 outputs; at most 64 are hosted" },
                      Vst2RefusalCase{ "SixtyFivePinsInOpen", "guardopen65.so",
                                       "the plug-in asks for 65 inputs; at most 64 are hosted" },
                      Vst2RefusalCase{ "DisplayFloodsTheBuffer", "guardflooddisplay.so",
                                       "wrote the display of parameter 0 past the 4096 bytes" }),
    RowName());

TEST_F(Vst2PluginTest, ARefusalWhileThePluginRunsIsSaidOnceAndItsOutputsFallSilent)
{
    ASSERT_TRUE(InitMainThread()) << "the idle work runs from the main loop";
    CInstVst2* p = AddPlugin();
    ASSERT_TRUE(p->LoadPlugin("guardchangespins.so")) << p->GetLoadError();
    auto* pPlugin = dynamic_cast<CVSTPlugin*>(p->GetPlugin());
    ASSERT_NE(nullptr, pPlugin);
    CMessageRecorder messages;
    // The plug-in asks for pins no host gives, telling with audioMasterIOChanged.
    pPlugin->Dispatch(effVendorSpecific, 2, 100000);
    std::vector<float> left, right;
    Render(p, nullptr, 4, left, right);
    for (int i = 0; i < 3; i++)
    {
        p->IdleTick();
        RunMainLoopFor(20);
    }
    ASSERT_EQ(1u, messages.GetCount());
    const std::string text = messages.GetMessages()[0].text.GetString();
    EXPECT_NE(std::string::npos, text.find("guardchangespins.so")) << text;
    EXPECT_NE(std::string::npos, text.find("asks for 100000 outputs; at most 64 are hosted")) << text;
    EXPECT_EQ(2, p->GetInputCount()) << "the connectors stay";
    EXPECT_EQ(2, p->GetOutputCount());
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(Vst2PluginTest, TheSavedRecordRestoresTheChunkAndComesBackByteForByte)
{
    CInstVst2* p = AddPlugin();
    ASSERT_TRUE(p->LoadPlugin("good.so"));
    p->GetPlugin()->SetProgram(1);
    p->GetPlugin()->SetParameter(1, 0.375f);
    const CString record = SaveRecord(p);
    CInstVst2* q = LoadRecord(record, 20);
    ASSERT_NE(nullptr, q->GetPlugin()) << q->GetLoadError();
    EXPECT_EQ(1, q->GetPlugin()->GetProgram());
    EXPECT_FLOAT_EQ(0.375f, q->GetPlugin()->GetParameter(1));
    EXPECT_EQ(3, q->GetInputCount());
    EXPECT_TRUE(SaveRecord(q) == record);
}

// A stored state the plug-in will not take is said once when the schematic
// loads, and the stored bytes stay: a save writes them back unchanged until
// the plug-in's own settings change. A state it takes (answering 0, as many
// do) is restored without a word.
struct StoredStateCase
{
    std::string name;
    const char* file;
    bool refused;
};
void PrintTo(const StoredStateCase& c, std::ostream* os) { *os << c.name; }

class Vst2StoredStateTest : public Vst2PluginTest, public ::testing::WithParamInterface<StoredStateCase>
{
};

TEST_P(Vst2StoredStateTest, ARefusedStateIsSaidOnceAndSavedBackUntilTheSettingsChange)
{
    const StoredStateCase& c = GetParam();
    CInstVst2* p = AddPlugin();
    ASSERT_TRUE(p->LoadPlugin(c.file)) << p->GetLoadError();
    p->GetPlugin()->SetParameter(0, 0.25f);
    const CString record = SaveRecord(p);
    CMessageRecorder messages;
    CInstVst2* q = LoadRecord(record, 20);
    ASSERT_NE(nullptr, q->GetPlugin()) << q->GetLoadError();
    EXPECT_TRUE(SaveRecord(q) == record);
    if (!c.refused)
    {
        EXPECT_EQ(0.25f, q->GetPlugin()->GetParameter(0));
        EXPECT_EQ(0u, messages.GetCount());
        return;
    }
    EXPECT_EQ(0.5f, q->GetPlugin()->GetParameter(0)) << "the plug-in kept its defaults";
    ASSERT_EQ(1u, messages.GetCount());
    const std::string text = messages.GetMessages()[0].text.GetString();
    for (const char* piece : { "Hostile Audio", c.file, "refused the state", "did not take the state", "unchanged" })
        EXPECT_NE(std::string::npos, text.find(piece)) << piece << " in: " << text;
    EXPECT_TRUE(SaveRecord(q) == record) << "a second save keeps the stored state too";
    // Once the user changes the plug-in, a save writes what it holds now.
    q->GetPlugin()->SetParameter(0, 0.75f);
    const CString changed = SaveRecord(q);
    const std::string now = q->GetPlugin()->SaveState();
    ASSERT_GT(changed.GetLength(), int(4 + now.size()));
    EXPECT_EQ(now, std::string(changed.GetString() + 4, now.size()));
    EXPECT_EQ(1u, messages.GetCount()) << "said once";
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, Vst2StoredStateTest,
    ::testing::Values(StoredStateCase{ "Refused", "hostaudio_refusesstate.so", true },
                      StoredStateCase{ "TakenAnswering0", "hostaudio_takesquietly.so", false }),
    RowName());

// A plug-in that starts to write NaN or infinity after its trial run: each
// such block of its outputs is played as silence (a filter after it would
// stay NaN for good), the plug-in keeps running and is heard again once its
// output is sound, and the main thread says once which plug-in it was.
struct NotFiniteCase
{
    std::string name;
    float fault;                // the plug-in's fault parameter
};
void PrintTo(const NotFiniteCase& c, std::ostream* os) { *os << c.name; }

class Vst2NotFiniteTest : public Vst2PluginTest, public ::testing::WithParamInterface<NotFiniteCase>
{
};

TEST_P(Vst2NotFiniteTest, ABlockThatIsNotFiniteBecomesSilenceAndIsSaidOnce)
{
    CInstVst2* p = AddPlugin();
    ASSERT_TRUE(p->LoadPlugin("hostaudio_notfinite.so")) << p->GetLoadError();
    CMessageRecorder messages;
    std::vector<float> left, right;
    // The plug-in runs before each block's stepping, which reads what it
    // wrote: blocks 4 to 7 are not finite, block 8 is sound again.
    ASSERT_NO_FATAL_FAILURE(Render(p, nullptr, 12, left, right, [&](int block) {
        if (block == 4)
            p->GetPlugin()->SetParameter(0, GetParam().fault);
        if (block == 8)
            p->GetPlugin()->SetParameter(0, 0.0f);
    }));
    const size_t frames = 256;
    for (size_t k = 0; k < left.size(); k++)
    {
        ASSERT_TRUE(std::isfinite(left[k])) << k;
        const size_t block = k / frames;
        // The ramp came in a block earlier.
        const float in = k >= frames ? float(k - frames + 1) * 0.0005f : 0.0f;
        if (block >= 4 && block <= 7)
            ASSERT_EQ(0.0f, left[k]) << k;
        else
            ASSERT_NEAR(in, left[k], 1e-3f) << k;
    }
    ASSERT_TRUE(InitMainThread());
    RunMainLoopUntil([&] { return messages.GetCount() > 0; }, 2000);
    RunMainLoopFor(50);
    ASSERT_EQ(1u, messages.GetCount()) << "said once for the four blocks";
    const std::string text = messages.GetMessages()[0].text.GetString();
    for (const char* piece : { "Hostile Audio", "hostaudio_notfinite.so", "NaN or infinity", "silence",
                               "keeps running" })
        EXPECT_NE(std::string::npos, text.find(piece)) << piece << " in: " << text;
}

INSTANTIATE_TEST_SUITE_P(Hostile, Vst2NotFiniteTest,
                         ::testing::Values(NotFiniteCase{ "NaN", 0.5f }, NotFiniteCase{ "Infinity", 1.0f }),
                         RowName());

// A plug-in that dates its MIDI far outside the block (2^31 - 1 frames
// ahead, before it, just past it) and sends thousands a block: each message
// plays within the block it came with, a block passes on at most its bound,
// and nothing piles up in the engine's queue; the drop is said once.
TEST_F(Vst2PluginTest, PluginMidiStaysWithinItsBlockAndABlockPassesOnABoundedAmount)
{
    CInstVst2* p = AddPlugin();
    ASSERT_TRUE(p->LoadPlugin("hostaudio_midiflood.so")) << p->GetLoadError();
    ASSERT_EQ(ConnMidi, OutputTypes(p).at(0));
    auto* pSink = m_h.Add<CMidiCounter>(m_h.MakeKind({ ConnMidi }, {}, 901));
    m_h.Link(p, 0, pSink, 0);
    CMessageRecorder messages;
    CTimedEventQueue& scheduler = m_h.Synth().GetScheduler();
    const double frame = 1.0 / m_h.Synth().GetSampleRate();
    const int frames = 256;
    {
        // The block runs under the audio lock (as on the audio thread): the
        // scheduler's idle timer cannot serve the events meanwhile.
        CGlobalAudioLock audioLock;
        const int before = scheduler.GetTimedCount();
        for (int block = 0; block < 200; block++)
        {
            const double start = m_h.Synth().GetTimedEventTime();
            p->ProcessAudio(frames);
            const double end = m_h.Synth().GetTimedEventTime() + (frames - 1) * frame;
            p->IdleTick();
            int passed = 0;
            while (CTimedEventBase* pEvent = scheduler.PopDue(end + 0.5 * frame))
            {
                const double at = pEvent->GetTime();
                EXPECT_GE(at, start - 1e-9) << block;
                pEvent->Run();
                delete pEvent;
                passed++;
            }
            ASSERT_GT(passed, 0) << block;
            ASSERT_LE(passed, CInstVst2::kMaxPluginMidiPerBlock) << block;
            ASSERT_EQ(before, scheduler.GetTimedCount()) << "left queued after block " << block;
        }
    }
    EXPECT_GT(pSink->m_count.load(), 0);
    ASSERT_TRUE(InitMainThread());
    RunMainLoopUntil([&] { return messages.GetCount() > 0; }, 2000);
    RunMainLoopFor(50);
    ASSERT_EQ(1u, messages.GetCount()) << "said once for the 200 blocks";
    const std::string text = messages.GetMessages()[0].text.GetString();
    for (const char* piece : { "Hostile Audio", "hostaudio_midiflood.so", "MIDI", "dropped" })
        EXPECT_NE(std::string::npos, text.find(piece)) << piece << " in: " << text;
}

// Debian's VST 2 effects beside their LV2 builds: the same code, so the same
// sound (within rounding), and not silence.
struct TwinCase
{
    std::string name;
    const char* vst2;
    const char* lv2;
    bool alters;                // the effect's defaults change the sound
};
void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.name; }

class Vst2TwinTest : public Vst2PluginTest, public ::testing::WithParamInterface<TwinCase>
{
};

TEST_P(Vst2TwinTest, TheVst2BuildSoundsAsTheLv2Build)
{
    const TwinCase& c = GetParam();
    CInstVst2* pVst = AddPlugin();
    if (!pVst->LoadPlugin(c.vst2) && pVst->GetLoadError().Find("no VST 2 plug-in") >= 0)
        GTEST_SKIP() << c.vst2 << " is not installed";
    ASSERT_NE(nullptr, pVst->GetPlugin()) << pVst->GetLoadError();
    CInstVst2* pLv2 = AddPlugin(0, 30);
    {
        CScopedPluginsFolder lv2Folder;
        ASSERT_TRUE(pLv2->LoadPlugin(c.lv2)) << pLv2->GetLoadError();
    }
    EXPECT_EQ(pLv2->GetPlugin()->GetNumInputs(), pVst->GetPlugin()->GetNumInputs());
    EXPECT_EQ(pLv2->GetPlugin()->GetNumOutputs(), pVst->GetPlugin()->GetNumOutputs());
    std::vector<float> vst, lv2;
    ASSERT_NO_FATAL_FAILURE(Render(pVst, pLv2, 16, vst, lv2));
    double energy = 0.0, difference = 0.0, change = 0.0;
    for (size_t k = 0; k < vst.size(); k++)
    {
        energy += double(vst[k]) * vst[k];
        difference = std::max(difference, double(std::fabs(vst[k] - lv2[k])));
        // The ramp went in a block earlier.
        const double in = k >= 256 ? double(k - 255) * 0.0005 : 0.0;
        change = std::max(change, std::fabs(vst[k] - in));
    }
    EXPECT_GT(energy, 1e-3) << "the effect gave silence";
    EXPECT_LT(difference, 1e-4) << "the two builds differ";
    if (c.alters)
    {
        EXPECT_GT(change, 1e-2) << "the effect passed its input unchanged";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Debian, Vst2TwinTest,
    ::testing::Values(TwinCase{ "MVerb", "MVerb-vst.so", "http://distrho.sf.net/plugins/MVerb", true },
                      TwinCase{ "ZamComp", "ZamComp-vst.so", "urn:zamaudio:ZamComp", true },
                      TwinCase{ "LspCompDelay", "lsp-plugins/comp-delay-mono.so",
                                "http://lsp-plug.in/plugins/lv2/comp_delay_mono", false }),
    RowName());

TEST_F(Vst2PluginTest, ADebianVst2SynthSoundsWhenANoteArrives)
{
    CInstVst2* p = AddPlugin();
    if (!p->LoadPlugin("Kars-vst.so") && p->GetLoadError().Find("no VST 2 plug-in") >= 0)
        GTEST_SKIP() << "Kars-vst.so is not installed";
    ASSERT_NE(nullptr, p->GetPlugin()) << p->GetLoadError();
    ASSERT_TRUE(p->GetPlugin()->IsSynth());
    ASSERT_EQ(ConnMidi, InputTypes(p).at(0));
    std::vector<float> left, right;
    ASSERT_NO_FATAL_FAILURE(Render(p, nullptr, 24, left, right, [&](int block) {
        if (block == 8)
        {
            MidiMessage note(0x90, 1, 57, 110);
            p->L2R_MidiEvent(m_h.Synth().NewTriggerId(), &note, 0);
        }
    }));
    auto energy = [&](size_t from, size_t to) {
        double sum = 0.0;
        for (size_t k = from; k < to; k++)
            sum += double(left[k]) * left[k];
        return sum;
    };
    EXPECT_EQ(0.0, energy(0, 8 * 256)) << "silent before the note";
    EXPECT_GT(energy(10 * 256, 24 * 256), 1e-2) << "the note sounds";
}

// Debian's VST 2 plug-ins keep their state through the schematic: a
// plug-in's chunk as it gives it, or (without chunks) its program and
// parameters; the record read back saves the same bytes.
struct DebianStateCase
{
    std::string name;
    const char* file;
    int param;
    float value;
};
void PrintTo(const DebianStateCase& c, std::ostream* os) { *os << c.name; }

class Vst2DebianStateTest : public Vst2PluginTest, public ::testing::WithParamInterface<DebianStateCase>
{
};

TEST_P(Vst2DebianStateTest, ParametersAndProgramsSurviveTheRecordByteForByte)
{
    const DebianStateCase& c = GetParam();
    CInstVst2* p = AddPlugin();
    if (!p->LoadPlugin(c.file) && p->GetLoadError().Find("no VST 2 plug-in") >= 0)
        GTEST_SKIP() << c.file << " is not installed";
    ASSERT_NE(nullptr, p->GetPlugin()) << p->GetLoadError();
    CHostedPlugin& plugin = *p->GetPlugin();
    ASSERT_GT(plugin.GetNumParams(), c.param);
    EXPECT_FALSE(plugin.GetParamName(c.param).empty());
    // Programs, where the plug-in has them, have names and switch.
    for (int program = 0; program < plugin.GetNumPrograms() && program < 4; program++)
    {
        plugin.SetProgram(program);
        EXPECT_EQ(program, plugin.GetProgram());
        EXPECT_FALSE(plugin.GetProgramName(program).empty()) << program;
    }
    plugin.SetParameter(c.param, c.value);
    const float set = plugin.GetParameter(c.param);
    EXPECT_NEAR(c.value, set, 0.02f);
    const CString record = SaveRecord(p);
    CMessageRecorder messages;
    CInstVst2* q = LoadRecord(record, 30);
    ASSERT_NE(nullptr, q->GetPlugin()) << q->GetLoadError();
    EXPECT_EQ(0u, messages.GetCount()) << "the plug-in took its state: nothing to say";
    EXPECT_EQ(set, q->GetPlugin()->GetParameter(c.param));
    EXPECT_EQ(plugin.GetProgram(), q->GetPlugin()->GetProgram());
    EXPECT_TRUE(SaveRecord(q) == record) << "the record read back saves other bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Debian, Vst2DebianStateTest,
    ::testing::Values(DebianStateCase{ "MVerb", "MVerb-vst.so", 1, 0.3f },
                      DebianStateCase{ "ZamComp", "ZamComp-vst.so", 2, 0.7f },
                      DebianStateCase{ "LspCompDelay", "lsp-plugins/comp-delay-mono.so", 3, 0.4f }),
    RowName());
}

namespace
{
constexpr VstInt32 kTouchAutomated = 1;     // componentvst: the amount set, the host told
constexpr VstInt32 kTouchSilently = 2;      // componentvst: its state changed, the host not told

struct PluginChangeCase
{
    std::string name;
    std::function<void(CInstVst2&)> change;
    size_t notes;                           // changes the window hears of
};
void PrintTo(const PluginChangeCase& c, std::ostream* os) { *os << c.name; }

class Vst2PluginChangeTest : public Vst2PluginTest, public ::testing::WithParamInterface<PluginChangeCase>
{
};

CVSTPlugin& Vst2Of(CInstVst2& component)
{
    return dynamic_cast<CVSTPlugin&>(*component.GetPlugin());
}
}

TEST_P(Vst2PluginChangeTest, AChangeMadeInThePluginsWindowMarksTheDocumentModified)
{
    const PluginChangeCase& c = GetParam();
    InitMainThread();       // the plug-in's notes are passed on from the main loop
    CChangeHost host(m_h.Synth());
    CInstVst2* p = AddPlugin();
    ASSERT_TRUE(p->LoadPlugin("componentvst.so")) << p->GetLoadError();
    RunPendingWork();
    host.m_changes.clear();
    c.change(*p);
    RunPendingWork();
    EXPECT_EQ(c.notes, host.m_changes.size());
    if (!host.m_changes.empty())
    {
        EXPECT_EQ(p, host.m_changes.front());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Vst2PluginChangeTest,
    ::testing::Values(
        // The parameter list's scale sets the value through the host.
        PluginChangeCase{ "ListScaleMoved", [](CInstVst2& p) { p.GetPlugin()->SetParameter(0, 0.875f); }, 1 },
        PluginChangeCase{ "ListScaleAtTheSameValue", [](CInstVst2& p) { p.GetPlugin()->SetParameter(0, 0.5f); }, 0 },
        // The plug-in's own editor tells the host (audioMasterAutomate).
        PluginChangeCase{ "EditorAutomates",
                          [](CInstVst2& p) { Vst2Of(p).Dispatch(effVendorSpecific, kTouchAutomated, 0, nullptr, 0.25f); },
                          1 },
        // Deleted (an undo record keeps it): nothing of it counts.
        PluginChangeCase{ "WhileDeleted",
                          [](CInstVst2& p) {
                              p.Disable();
                              Vst2Of(p).Dispatch(effVendorSpecific, kTouchAutomated, 0, nullptr, 0.25f);
                          },
                          0 }),
    RowName());

namespace
{
struct SaveBaselineCase
{
    std::string name;
    std::function<void(CInstVst2&)> beforeSave;
    std::function<void(CInstVst2&)> afterSave;
    bool counted;                           // Quit finds the document changed
};
void PrintTo(const SaveBaselineCase& c, std::ostream* os) { *os << c.name; }

class Vst2SaveBaselineTest : public Vst2PluginTest, public ::testing::WithParamInterface<SaveBaselineCase>
{
};

void MoveListScale(CInstVst2& p) { p.GetPlugin()->SetParameter(0, 0.875f); }
void TouchSilently(CInstVst2& p) { Vst2Of(p).Dispatch(effVendorSpecific, kTouchSilently); }
void Nothing(CInstVst2&) {}
}

// Its window was shown (with no display it never maps, so Quit checks it as
// one closed since its last idle); the document is saved; what Quit then
// hears of is only what changed after the save.
TEST_P(Vst2SaveBaselineTest, ASaveIsTheBaselineOfThePluginsState)
{
    const SaveBaselineCase& c = GetParam();
    InitMainThread();
    CChangeHost host(m_h.Synth());
    CInstVst2* p = AddPlugin();
    ASSERT_TRUE(p->LoadPlugin("componentvst.so")) << p->GetLoadError();
    p->ShowEditor();
    RunPendingWork();
    c.beforeSave(*p);
    CInstVst2::NoteDocumentSaved(m_h.Module());
    host.m_changes.clear();
    c.afterSave(*p);
    RunPendingWork();
    CInstVst2::NoteChangesInOpenEditors(m_h.Module());
    EXPECT_EQ(c.counted, !host.m_changes.empty()) << host.m_changes.size() << " changes heard of after the save";
}

INSTANTIATE_TEST_SUITE_P(
    Saves, Vst2SaveBaselineTest,
    ::testing::Values(
        SaveBaselineCase{ "ListScaleMovedThenSaved", [](CInstVst2& p) { MoveListScale(p); RunPendingWork(); },
                          Nothing, false },
        SaveBaselineCase{ "SilentChangeThenSaved", TouchSilently, Nothing, false },
        // The plug-in's note is still on its way to the main thread.
        SaveBaselineCase{ "SavedBeforeTheNoteArrived", MoveListScale, Nothing, false },
        SaveBaselineCase{ "SilentChangeAfterTheSave", MoveListScale, TouchSilently, true },
        SaveBaselineCase{ "ListScaleMovedAfterTheSave", Nothing, MoveListScale, true }),
    RowName());

TEST_F(Vst2PluginTest, ALoadThatRestoresTheSavedStateIsNoChange)
{
    InitMainThread();
    CChangeHost host(m_h.Synth());
    CInstVst2* p = AddPlugin();
    ASSERT_TRUE(p->LoadPlugin("componentvst.so"));
    p->GetPlugin()->SetParameter(0, 0.125f);
    const CString record = SaveRecord(p);
    RunPendingWork();
    host.m_changes.clear();
    CInstVst2* q = AddPlugin(0, 20);
    CMemFile file(reinterpret_cast<uint8_t*>(const_cast<char*>(record.GetString())), size_t(record.GetLength()));
    {
        CArchive in(&file, CArchive::load);
        q->LoadData(in, 0);
    }
    RunPendingWork();
    ASSERT_NE(nullptr, q->GetPlugin());
    EXPECT_EQ(0.125f, q->GetPlugin()->GetParameter(0));
    EXPECT_TRUE(host.m_changes.empty());
}

TEST_F(Vst2PluginTest, APluginLoadedByAClickRepaintsTheBoardAndTheNavigator)
{
    // Tried once before, the plug-in is listed by its own name.
    ASSERT_TRUE(AddPlugin(40, 0)->LoadPlugin("good.so"));
    CChangeHost host(m_h.Synth());
    CInstVst2* p = AddPlugin();
    std::vector<std::string> listed;
    AnswerPluginDialog(&listed, "Test Gain (Schematic Tests, VST 2)");
    MouseEvent click;
    click.m_kind = 0;
    p->OnEditMouse(&click);
    ASSERT_NE(nullptr, p->GetPlugin());
    EXPECT_GE(host.m_wholeRedraws, 1);
    EXPECT_GE(host.m_navigatorUpdates, 1);
}

TEST_F(Vst2PluginTest, AMissingVst2PluginIsReportedWithTheFoldersSearchedAndAClickTriesAgain)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("vst2-missing-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "componentvst.so";
    fs::copy_file(fs::path(VST2_TEST_PLUGINS) / "componentvst.so", file, fs::copy_options::overwrite_existing);
    CAppSettings::Instance().m_pluginsFolder = SystemPathFromPosix(folder.string());
    setenv("VST_PATH", "/no/such/vst/folder", 1);
    CString record;
    {
        CInstVst2* p = AddPlugin();
        ASSERT_TRUE(p->LoadPlugin("componentvst.so")) << p->GetLoadError();
        record = SaveRecord(p);
        m_h.Module()->GetContents()->RemoveInst(p);
        delete p;
    }
    fs::remove(file);
    CInstVst2* p = AddPlugin();
    CMemFile stream(reinterpret_cast<uint8_t*>(const_cast<char*>(record.GetString())), size_t(record.GetLength()));
    {
        CArchive in(&stream, CArchive::load);
        p->LoadData(in, 0);
    }
    ASSERT_TRUE(p->HasLoadFailed());
    EXPECT_EQ(std::vector<int>{ ConnTemplate }, InputTypes(p));

    // The load's one report names the plug-in and every folder searched.
    const std::string report = CInstVst2::MissingPluginsReport(m_h.Module()).GetString();
    for (const std::string& piece : { std::string("componentvst.so"), folder.string(),
                                      std::string("/no/such/vst/folder (does not exist)") })
        EXPECT_NE(std::string::npos, report.find(piece)) << piece << " in\n" << report;

    // A click while it is still missing says so, under a title.
    MouseEvent click;
    click.m_kind = 0;
    {
        CMessageRecorder messages;
        p->OnEditMouse(&click);
        ASSERT_EQ(1u, messages.GetCount());
        const CRecordedMessage message = messages.GetMessages()[0];
        EXPECT_FALSE(message.caption.IsEmpty());
        const std::string text = message.text.GetString();
        EXPECT_NE(std::string::npos, text.find("Failed to load the VST plugin:\n componentvst.so\n")) << text;
        EXPECT_NE(std::string::npos, text.find(folder.string())) << text;
        EXPECT_EQ(std::string::npos, text.find(".lv2")) << "no folder it was never looked for in: " << text;
    }
    // Put back, the next click loads it into the placeholders.
    fs::copy_file(fs::path(VST2_TEST_PLUGINS) / "componentvst.so", file);
    {
        CMessageRecorder messages;
        p->OnEditMouse(&click);
        EXPECT_EQ(0u, messages.GetCount());
    }
    ASSERT_NE(nullptr, p->GetPlugin());
    EXPECT_FALSE(p->HasLoadFailed());
    EXPECT_EQ(std::vector<int>{ ConnMono }, InputTypes(p));
    EXPECT_EQ(std::vector<int>{ ConnMono }, OutputTypes(p));
    EXPECT_TRUE(CInstVst2::MissingPluginsReport(m_h.Module()).IsEmpty());
    unsetenv("VST_PATH");
    fs::remove_all(folder);
}

// What the load's report says of each plug-in that did not load: a missing
// VST 2 file names the VST 2 folders only (the "Plugins Folder" among them
// only when it is not a folder of the LV2 path, as ~/.lv2, its default, is),
// a missing LV2 plug-in its URI and the LV2 folders; a box saved before any
// plug-in was chosen is no missing plug-in.
struct MissingPluginCase
{
    const char* name;
    const char* stored;             // the name the schematic holds
    bool foldersOnLv2Path;          // the "Plugins Folder" is also on LV2_PATH
    bool reported;
    std::vector<std::string> said;  // "%F": the "Plugins Folder"; "%V": the VST 2 folder of VST_PATH
    std::vector<std::string> unsaid;
};

void PrintTo(const MissingPluginCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class MissingPluginReportTest : public Vst2Test, public ::testing::WithParamInterface<MissingPluginCase>
{
};

TEST_P(MissingPluginReportTest, EachMissingPluginIsDescribedByItsOwnKind)
{
    namespace fs = std::filesystem;
    const MissingPluginCase& c = GetParam();
    const fs::path root = fs::temp_directory_path() / ("missing-kinds-" + std::to_string(getpid()));
    const std::string plugins = (root / "plugins").string(), lv2 = (root / "lv2").string(),
                      vst = (root / "vst").string();
    for (const std::string& folder : { plugins, lv2, vst })
        fs::create_directories(folder);
    const CString savedFolder = CAppSettings::Instance().m_pluginsFolder;
    const char* pSavedLv2 = std::getenv("LV2_PATH");
    const std::string savedLv2 = pSavedLv2 ? pSavedLv2 : "";
    CAppSettings::Instance().m_pluginsFolder = SystemPathFromPosix(plugins);
    setenv("LV2_PATH", (c.foldersOnLv2Path ? lv2 + ":" + plugins : lv2).c_str(), 1);
    setenv("VST_PATH", vst.c_str(), 1);

    CMemFile record;
    {
        CArchive out(&record, CArchive::store);
        out << int32_t(0) << CString(c.stored) << uint8_t(0) << uint8_t(0);
        out.Close();
    }
    record.SeekToBegin();
    CInstVst2* p = AddPlugin();
    {
        CArchive in(&record, CArchive::load);
        p->LoadData(in, 0);
    }
    const std::string report = CInstVst2::MissingPluginsReport(m_h.Module()).GetString();
    auto expand = [&](std::string text) {
        for (const auto& [mark, folder] : { std::pair<std::string, std::string>{ "%F", plugins }, { "%V", vst } })
        {
            const size_t at = text.find(mark);
            if (at != std::string::npos)
                text.replace(at, mark.size(), folder);
        }
        return text;
    };
    EXPECT_EQ(c.reported, p->HasLoadFailed());
    EXPECT_EQ(c.reported, !report.empty()) << report;
    for (const std::string& piece : c.said)
        EXPECT_NE(std::string::npos, report.find(expand(piece))) << expand(piece) << " in\n" << report;
    for (const std::string& piece : c.unsaid)
        EXPECT_EQ(std::string::npos, report.find(expand(piece))) << expand(piece) << " in\n" << report;

    CAppSettings::Instance().m_pluginsFolder = savedFolder;
    if (pSavedLv2)
        setenv("LV2_PATH", savedLv2.c_str(), 1);
    else
        unsetenv("LV2_PATH");
    unsetenv("VST_PATH");
    fs::remove_all(root);
}

const MissingPluginCase kMissingPluginCases[] = {
    { "Vst2FileWithTheFolderOnTheLv2Path", "gone.so", true, true,
      { "\n gone.so\n    VST 2 folders searched: %V\n", "(no VST 2 plug-in gone.so" },
      { "%F", "LV2", "URI" } },
    { "Vst2FileWithAFolderOfItsOwn", "gone.so", false, true,
      { "\n gone.so\n    VST 2 folders searched: %F, %V\n", "(no VST 2 plug-in gone.so" },
      { "LV2", "URI" } },
    { "Lv2Uri", "urn:schematic:test:gone", false, true,
      { "\n urn:schematic:test:gone\n    LV2 folders searched: ",
        "(no LV2 plug-in has the URI urn:schematic:test:gone)" },
      { "VST 2", "%V" } },
    { "NoPluginChosen", "", false, false, {}, { "URI" } },
};

INSTANTIATE_TEST_SUITE_P(Kinds, MissingPluginReportTest, ::testing::ValuesIn(kMissingPluginCases), RowName());
