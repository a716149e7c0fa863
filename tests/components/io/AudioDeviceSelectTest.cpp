// The device list and select components against an engine with ASIO Out,
// DirectSound Out and Direct Sound In over simulated drivers and a listed
// set of DirectSound devices: the index space (DirectSound first, then the
// ASIO drivers), toggles, clearing with -1, the ASIO panel's state and the
// engine's refresh of the lists.
#include "audio/AsioDriverHost.h"
#include "audio/DXLMain.h"
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "components/io/AsioOut.h"
#include "components/io/AudioDeviceSelect.h"
#include "components/io/DirectSoundIn.h"
#include "components/io/DirectSoundOut.h"
#include "platform/audio/AudioDriverSimulated.h"
#include "platform/thread/MainLoop.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Answers an int pull with m_value and counts the triggers that reach it.
class CProbe : public CInst
{
public:
    using CInst::CInst;
    int R2L_GetInt(uint32_t, int) override { return m_value; }
    void L2R_TriggerId(uint32_t, int) override { m_triggers++; }
    int m_value = 0;
    int m_triggers = 0;
};

// A DirectSound stream that only records whether it runs.
class CFakeStream : public CDirectSoundBackEnd
{
public:
    int Start(int, int, double) override
    {
        if (m_running)
            return -1;
        m_running = true;
        return 0;
    }
    void Stop() override { m_running = false; }
    double GetSampleRate() override { return m_running ? 44100.0 : 0.0; }
    void ReleaseSynth(CSynth*) override {}
    bool m_running = false;
};

// One capture device and one playback device.
std::vector<AudioStreamDevice> TestDevices()
{
    return { { 0, "Mic", false }, { 2, "Speakers", true } };
}

class AudioDeviceSelectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMainThread();
        InstallAsioDriverHost();
        CAsioDriverHost::Instance().SetDirectSound(&m_stream);
        CDXLMain::Instance().SetDeviceSource(&TestDevices);
        CAsioDriverHost::Instance().SetDriverTable({ Entry("First"), Entry("Second") });
    }
    void TearDown() override
    {
        h.Synth().StopAsio(true);
        CAsioDriverHost::Instance().UnloadDriver();
        CAsioDriverHost::Instance().SetDriverTable(DefaultAudioDrivers());
        h.Synth().StopDirectSound(true);
        CAsioDriverHost::Instance().SetDirectSound(nullptr);
        SetAudioDriverHost(nullptr);
        CDXLMain::Instance().SetDeviceSource(nullptr);
    }
    AudioDriverEntry Entry(const char* name)
    {
        return { name, [this] { return std::make_unique<CAudioDriverSimulated>(m_setup); } };
    }
    CProbe* Number(CInst* pTo, int value)
    {
        auto* p = h.Add<CProbe>(h.MakeKind({}, { ConnInt }, 904));
        p->m_value = value;
        h.Link(p, 0, pTo, 0);
        return p;
    }
    CProbe* Listener(CInst* pFrom, int outIndex, int type)
    {
        auto* p = h.Add<CProbe>(h.MakeKind({ type }, {}, 904));
        h.Link(pFrom, outIndex, p, 0);
        return p;
    }
    void Send(CInst* pSelect, CProbe* pNumber, int value)
    {
        pNumber->m_value = value;
        pSelect->L2R_TriggerId(pSelect->NewTriggerId(), 0);
    }

    SimulatedDriverSetup m_setup;
    CFakeStream m_stream;
    CStreamHarness h;
};

}

// D = 1 DirectSound playback device, then the two drivers: 2 is ASIO
// driver 1 and reads 2; the same number again clears; -1 clears all.
TEST_F(AudioDeviceSelectTest, AudioSelectPicksInTheSharedIndexSpace)
{
    auto* pDevices = h.Add<CInstAudioDevices>(GetSymbolByKind(545));
    auto* pSelect = h.Add<CInstAudioSelect>(GetSymbolByKind(546));
    CProbe* pNumber = Number(pSelect, 0);
    auto* pAsio = h.Add<CInstAsioOut>(GetSymbolByKind(160));
    pAsio->RefreshOptions();
    auto* pOut = h.Add<CInstDirectSoundOut>(GetSymbolByKind(169));
    ASSERT_EQ(2, pAsio->GetOptionCount());
    ASSERT_EQ(1, pOut->GetOptionCount());

    // The engine refreshed the list when the device components came.
    ASSERT_EQ(3, pDevices->R2L_GetInt(1, 0));
    const StringVector* pNames = pDevices->R2L_GetStringArray(1, 1);
    ASSERT_NE(nullptr, pNames);
    EXPECT_EQ((StringVector { "Speakers", "First", "Second" }), *pNames);
    EXPECT_EQ(nullptr, pDevices->R2L_GetStringArray(1, 0));
    EXPECT_EQ(1, CAudioDeviceList::Instance().directSoundCount);
    EXPECT_EQ(-1, pSelect->R2L_GetInt(1, 0));

    Send(pSelect, pNumber, 2);
    EXPECT_EQ(1, pAsio->GetFirstSelected());
    EXPECT_EQ(2, pSelect->R2L_GetInt(1, 0));
    Send(pSelect, pNumber, 2);
    EXPECT_EQ(-1, pAsio->GetFirstSelected()) << "a repeat toggles it off";

    Send(pSelect, pNumber, 0);
    EXPECT_EQ(0, pOut->GetFirstSelected());
    EXPECT_EQ(0, pSelect->R2L_GetInt(1, 0)) << "the DirectSound choice comes first";
    Send(pSelect, pNumber, 1);
    EXPECT_EQ(0, pAsio->GetFirstSelected());
    Send(pSelect, pNumber, -1);
    EXPECT_EQ(-1, pAsio->GetFirstSelected());
    EXPECT_EQ(-1, pOut->GetFirstSelected());
    EXPECT_EQ(-1, pSelect->R2L_GetInt(1, 0));
    // A number past the list changes nothing.
    Send(pSelect, pNumber, 9);
    EXPECT_EQ(-1, pAsio->GetFirstSelected());
}

// The panel reads false and ignores triggers while no driver is chosen;
// an audio start fires it so the state is pulled again.
TEST_F(AudioDeviceSelectTest, AsioPanelFollowsTheChosenDriver)
{
    auto* pPanel = h.Add<CInstASIOPanel>(GetSymbolByKind(1004));
    EXPECT_FALSE(pPanel->TriggerOnConnect(0));
    CProbe* pState = Listener(pPanel, 0, ConnBoolean);
    EXPECT_FALSE(pPanel->R2L_GetBoolean(1, 0)) << "no ASIO Out at all";
    auto* pAsio = h.Add<CInstAsioOut>(GetSymbolByKind(160));
    pAsio->RefreshOptions();
    EXPECT_FALSE(pPanel->R2L_GetBoolean(1, 0));
    pPanel->L2R_TriggerId(pPanel->NewTriggerId(), 0);       // nothing to open
    const int before = pState->m_triggers;
    pAsio->SelectOption(0, true);
    EXPECT_TRUE(pPanel->R2L_GetBoolean(1, 0));
    EXPECT_GT(pState->m_triggers, before) << "the audio start fired output 0";
    pAsio->ClearOption(0);
}

// The capture list holds the capture devices only, and only while the
// engine has a Direct Sound In; its selector toggles like the other.
TEST_F(AudioDeviceSelectTest, CaptureListAndSelectFollowDirectSoundIn)
{
    auto* pDevices = h.Add<CInstDSInDevices>(GetSymbolByKind(1061));
    CProbe* pCount = Listener(pDevices, 0, ConnInt);
    auto* pSelect = h.Add<CInstDSInSelect>(GetSymbolByKind(1062));
    CProbe* pNumber = Number(pSelect, 0);
    EXPECT_EQ(0, pDevices->R2L_GetInt(1, 0)) << "no Direct Sound In";
    EXPECT_EQ(-1, pSelect->R2L_GetInt(1, 0));
    Send(pSelect, pNumber, 0);                               // nothing to steer

    auto* pIn = h.Add<CInstDirectSoundIn>(h.MakeKind({}, {}, 552));
    pIn->StartRunning();
    EXPECT_GT(pCount->m_triggers, 0) << "the engine refreshed the list";
    ASSERT_EQ(1, pDevices->R2L_GetInt(1, 0));
    EXPECT_EQ((StringVector { "Mic" }), *pDevices->R2L_GetStringArray(1, 1));
    Send(pSelect, pNumber, 0);
    EXPECT_EQ(0, pSelect->R2L_GetInt(1, 0));
    Send(pSelect, pNumber, -1);
    EXPECT_EQ(-1, pSelect->R2L_GetInt(1, 0));
    Send(pSelect, pNumber, 0);
    Send(pSelect, pNumber, 0);
    EXPECT_EQ(-1, pSelect->R2L_GetInt(1, 0)) << "a repeat toggles it off";
    pIn->StopRunning();
}
