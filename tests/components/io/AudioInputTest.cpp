// The audio inputs: ASIO In's outputs following the driver, its block copy
// through the real program, long blocks, wide drivers, saved counts; Direct
// Sound In's conversion and device list; Audio Input's silence, wrap and
// host-input slot.
#include "audio/AsioDriverHost.h"
#include "audio/DXLMain.h"
#include "catalogue/ConnType.h"
#include "components/io/AsioIn.h"
#include "components/io/AudioInputKinds.h"
#include "components/io/AsioSettingsButton.h"
#include "components/io/DirectSoundIn.h"
#include "components/io/HXIn.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/MouseEvent.h"
#include "platform/audio/AudioDriverSimulated.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/thread/MainLoop.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

constexpr int kAsioInKind = 158;
constexpr int kHXInKind = 500;
constexpr int kDirectSoundInKind = 552;

// Driver numbers of the simulated table.
constexpr int kTwoIn = 0;
constexpr int kFourIn = 1;
constexpr int kThirtyTwoIn = 2;

// A stereo block of frames: channel c, frame k holds c * 1000 + k + 1 (exact
// in a float), so every sample says where it came from.
std::vector<std::vector<float>> NumberedChannels(int channels, int frames)
{
    std::vector<std::vector<float>> data(size_t(channels), std::vector<float>(size_t(frames), 0.0f));
    for (int c = 0; c < channels; c++)
    {
        for (int k = 0; k < frames; k++)
            data[size_t(c)][size_t(k)] = float(c * 1000 + k + 1);
    }
    return data;
}

std::vector<float*> Pointers(std::vector<std::vector<float>>& data)
{
    std::vector<float*> pointers;
    for (auto& channel : data)
        pointers.push_back(channel.data());
    return pointers;
}

class AudioInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMainThread();
        InstallAsioDriverHost();
        RegisterAudioInputKinds(CInstFactory::Instance());
        // No real capture devices: the tests list their own.
        CDXLMain::Instance().SetDeviceSource([] { return std::vector<AudioStreamDevice>{}; });
        const int inputs[] = { 2, 4, 32 };
        for (int i = 0; i < 3; i++)
        {
            m_setups[i].inputs = inputs[i];
            m_setups[i].outputs = 2;
            m_setups[i].preferredSize = 256;
        }
        Host().SetDriverTable({ Entry("Two In", kTwoIn), Entry("Four In", kFourIn),
                                Entry("Thirty-two In", kThirtyTwoIn) });
    }

    void TearDown() override
    {
        h.Synth().StopAsio(true);
        Host().UnloadDriver();
        Host().SetDriverTable(DefaultAudioDrivers());
        SetAudioDriverHost(nullptr);
        CDXLMain::Instance().SetDeviceSource(nullptr);
    }

    static CAsioDriverHost& Host() { return CAsioDriverHost::Instance(); }

    AudioDriverEntry Entry(const char* name, int index)
    {
        return { name, [this, index] { return std::make_unique<CAudioDriverSimulated>(m_setups[index]); } };
    }

    CInstAsioIn* AddAsioIn() { return h.Add<CInstAsioIn>(h.MakeKind({}, {}, kAsioInKind)); }

    // An ASIO In whose outputs follow driver's input channels, as after the
    // engine opened the host for it.
    CInstAsioIn* AddAsioInShowing(int driver)
    {
        CInstAsioIn* pIn = AddAsioIn();
        EXPECT_EQ(0, Host().OpenDriver(driver));
        pIn->ShowDriver(driver);
        return pIn;
    }

    // Reads a record of the component's saved form: the selector's part
    // (no choice) followed by this output count.
    static void LoadWithOutputCount(CInstAsioIn* pIn, int32_t count)
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << 12.0f << 8.0f << int32_t(-1) << count;
            ar.Close();
        }
        std::vector<uint8_t> bytes(file.GetData(), file.GetData() + file.GetLength());
        CMemFile in(bytes.data(), bytes.size());
        CArchive ar(&in, CArchive::load);
        pIn->LoadData(ar, CurrentFileVersion());
    }

    SimulatedDriverSetup m_setups[3];
    CStreamHarness h;
};

// ---- Outputs that follow the driver

TEST_F(AudioInputTest, LinkedOutputsPastTheChannelsStayAndUnlinkedOnesWaitAsSpares)
{
    CInstAsioIn* pIn = AddAsioIn();
    LoadWithOutputCount(pIn, 4);
    ASSERT_EQ(4, pIn->GetOutputCount());
    CLink* pLink2 = h.Link(pIn, 2, h.AddSink(), 0);
    CLink* pLink3 = h.Link(pIn, 3, h.AddSink(), 0);
    ASSERT_TRUE(pLink2 && pLink3);

    // A two-input driver: outputs 2 and 3 keep their links, typed Template.
    pIn->SelectOption(kTwoIn, true);
    ASSERT_EQ(audioAsio, GetAudioState());
    ASSERT_EQ(4, pIn->GetOutputCount());
    EXPECT_EQ(0, pIn->GetSpareOutputCount());
    struct Expected
    {
        int type;
        const char* label;
    };
    const Expected twoIn[] = { { ConnMono, "In 1" }, { ConnMono, "In 2" }, { ConnTemplate, "*not applicable" },
                               { ConnTemplate, "*not applicable" } };
    for (int i = 0; i < 4; i++)
    {
        CInstOutput* pOutput = pIn->GetOutputAt(short(i));
        EXPECT_EQ(twoIn[i].type, pOutput->GetType()) << i;
        EXPECT_EQ(CString(twoIn[i].label), pOutput->GetLabel()) << i;
        EXPECT_EQ(i, pOutput->GetIndex()) << i;
        EXPECT_EQ(2 * i + 3, pOutput->GetYOffset()) << i;
    }

    // Output 3 loses its link: it is taken off, kept as a spare.
    CInstOutput* pThird = pIn->GetOutputAt(3);
    pLink3->Detach(true);
    delete pLink3;
    ASSERT_EQ(3, pIn->GetOutputCount());
    ASSERT_EQ(1, pIn->GetSpareOutputCount());
    EXPECT_EQ(pThird, pIn->GetSpareOutput(0));
    EXPECT_EQ(ConnTemplate, pIn->GetOutputAt(2)->GetType());

    // A four-input driver brings the spare back as output 3.
    pIn->SelectOption(kFourIn, true);
    ASSERT_EQ(4, pIn->GetOutputCount());
    EXPECT_EQ(0, pIn->GetSpareOutputCount());
    EXPECT_EQ(pThird, pIn->GetOutputAt(3));
    for (int i = 0; i < 4; i++)
    {
        CInstOutput* pOutput = pIn->GetOutputAt(short(i));
        EXPECT_EQ(ConnMono, pOutput->GetType()) << i;
        EXPECT_EQ(AsioGetInputChannelName(i), pOutput->GetLabel()) << i;
        EXPECT_EQ(i, pOutput->GetIndex()) << i;
    }
    EXPECT_EQ(pLink2, pIn->GetOutputAt(2)->GetLink(0));
    // One output per channel: the box grows with them.
    EXPECT_EQ(2 * 4 + 3, pIn->GetBoxHeight());
}

TEST_F(AudioInputTest, WithoutADriverEveryUnlinkedOutputBecomesSpareAndComesBackInOrder)
{
    CInstAsioIn* pIn = AddAsioInShowing(kFourIn);
    ASSERT_EQ(4, pIn->GetOutputCount());
    std::vector<CInstOutput*> outputs;
    for (int i = 0; i < 4; i++)
        outputs.push_back(pIn->GetOutputAt(short(i)));
    Host().UnloadDriver();
    pIn->RefreshOutputs();
    EXPECT_EQ(0, pIn->GetOutputCount());
    ASSERT_EQ(4, pIn->GetSpareOutputCount());
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(outputs[size_t(i)], pIn->GetSpareOutput(i)) << i;
    // The program still runs, over no output.
    EXPECT_NE(nullptr, pIn->GetCodeObject()) << pIn->GetBuildError().GetString();

    ASSERT_EQ(0, Host().OpenDriver(kTwoIn));
    pIn->RefreshOutputs();
    ASSERT_EQ(2, pIn->GetOutputCount());
    EXPECT_EQ(outputs[0], pIn->GetOutputAt(0));
    EXPECT_EQ(outputs[1], pIn->GetOutputAt(1));
    EXPECT_EQ(2, pIn->GetSpareOutputCount());
}

// ---- Engine registration

TEST_F(AudioInputTest, ChoosingADriverStartsAsioWithThisInputAndStoppingLetsGoOfIt)
{
    CInstAsioIn* pIn = AddAsioIn();
    EXPECT_EQ(pIn, h.Synth().GetAsioIn());
    EXPECT_EQ(CString("<no devices>"), pIn->GetEmptyText());
    ASSERT_EQ(3, pIn->GetOptionCount());
    EXPECT_EQ(CString("Four In"), pIn->GetOptionName(kFourIn));

    pIn->SelectOption(kFourIn, true);
    EXPECT_EQ(audioAsio, GetAudioState());
    EXPECT_EQ(pIn, GetCurrentAsioIn());
    EXPECT_EQ(kFourIn, pIn->GetSelectedDevice());
    EXPECT_EQ(4, pIn->GetOutputCount());

    // Stopped with reset: no choice and silent buffers.
    std::vector<std::vector<float>> data = NumberedChannels(4, 64);
    std::vector<float*> inputs = Pointers(data);
    pIn->CopyAsioInputs(inputs.data(), nullptr, 4, 0, 64, 0.0);
    ASSERT_EQ(1.0f, pIn->GetBuffers().Channel(0)[0]);
    h.Synth().StopAsio(true);
    EXPECT_EQ(-1, pIn->GetFirstSelected());
    EXPECT_EQ(0.0f, pIn->GetBuffers().Channel(0)[0]);
    EXPECT_EQ(nullptr, GetCurrentAsioIn());

    // A driver with fewer channels: the buffers it does not fill fall
    // silent rather than replaying the former driver's last block.
    pIn->SelectOption(kFourIn, true);
    pIn->CopyAsioInputs(inputs.data(), nullptr, 4, 0, 64, 0.0);
    ASSERT_EQ(2001.0f, pIn->GetBuffers().Channel(2)[0]);
    pIn->SelectOption(kTwoIn, true);
    EXPECT_EQ(0.0f, pIn->GetBuffers().Channel(2)[0]);
    EXPECT_EQ(0.0f, pIn->GetBuffers().Channel(3)[63]);
    EXPECT_EQ(1.0f, pIn->GetBuffers().Channel(0)[0]);

    // Switched off while ASIO runs for it alone: ASIO stops and the engine
    // forgets the component.
    ASSERT_EQ(pIn, GetCurrentAsioIn());
    pIn->StopRunning();
    EXPECT_EQ(audioStopped, GetAudioState());
    EXPECT_EQ(nullptr, h.Synth().GetAsioIn());
    EXPECT_EQ(nullptr, GetCurrentAsioIn());
    pIn->StartRunning();
    EXPECT_EQ(pIn, h.Synth().GetAsioIn());

    // Choices outside the list are ignored.
    pIn->SelectOption(7, true);
    pIn->SelectOption(-1, true);
    EXPECT_EQ(kTwoIn, pIn->GetFirstSelected());
    pIn->ClearOption(kTwoIn);
    EXPECT_EQ(-1, pIn->GetFirstSelected());
    EXPECT_EQ(audioStopped, GetAudioState());
}

TEST_F(AudioInputTest, AnAsioInPlacedWhileAsioRunsJoinsItAndIsForgottenWhenDeleted)
{
    CTestAudioOut* pOut = h.AddAudioOut(1);
    h.Synth().SetAsioOut(pOut);
    pOut->m_selectedDevice = kFourIn;
    h.Synth().StartAsio(false);
    ASSERT_EQ(audioAsio, GetAudioState());
    ASSERT_EQ(nullptr, GetCurrentAsioIn());

    CInstAsioIn* pIn = AddAsioIn();
    EXPECT_EQ(pIn, GetCurrentAsioIn());
    EXPECT_EQ(kFourIn, pIn->GetFirstSelected());
    EXPECT_EQ(4, pIn->GetOutputCount());

    // The block processing must never reach it once it is gone; ASIO goes
    // on for the output.
    h.Module()->GetContents()->RemoveInst(pIn);
    delete pIn;
    EXPECT_EQ(nullptr, GetCurrentAsioIn());
    EXPECT_EQ(nullptr, h.Synth().GetAsioIn());
    EXPECT_EQ(audioAsio, GetAudioState());
    EXPECT_EQ(pOut, GetCurrentAsioOut());
}

TEST_F(AudioInputTest, TheSettingsButtonCountsOnlyWhileADriverIsChosen)
{
    CInstAsioIn* pIn = AddAsioIn();
    auto buttonCentre = [pIn] {
        const CAsioButtonRect rect = AsioSettingsButtonRect(pIn->GetBoxWidth(), float(pIn->GetBoxHeight()), true);
        return std::pair<float, float>(rect.left + rect.size / 2.0f, rect.top + rect.size / 2.0f);
    };
    // Three options and the button's two units: 2 * 3 + 3 + 2.
    EXPECT_EQ(11, pIn->GetBoxHeight());
    auto [x, y] = buttonCentre();
    EXPECT_FALSE(pIn->HitTestControl(x, y));

    // A press on the second row chooses the second driver.
    float left, top, width, height;
    pIn->GetOptionRect(kFourIn, left, top, width, height);
    MouseEvent press {};
    press.m_kind = MouseLDown;
    press.m_x = float(pIn->GetX()) + left + 0.5f;
    press.m_y = float(pIn->GetY()) + top + 0.5f;
    pIn->OnEditMouse(&press);
    EXPECT_EQ(kFourIn, pIn->GetFirstSelected());
    EXPECT_EQ(4, pIn->GetOutputCount());

    std::tie(x, y) = buttonCentre();
    EXPECT_TRUE(pIn->HitTestControl(x, y));
    // A press on the button opens the panel and leaves the choice alone;
    // other mouse events are not handled.
    MouseEvent onButton {};
    onButton.m_kind = MouseLDown;
    onButton.m_x = float(pIn->GetX()) + x;
    onButton.m_y = float(pIn->GetY()) + y;
    pIn->OnEditMouse(&onButton);
    EXPECT_EQ(1, onButton.m_handled);
    EXPECT_EQ(kFourIn, pIn->GetFirstSelected());
    MouseEvent release = onButton;
    release.m_kind = MouseLUp;
    release.m_handled = 0;
    pIn->OnEditMouse(&release);
    EXPECT_EQ(0, release.m_handled);
}

// ---- The block copy and the program

TEST_F(AudioInputTest, AnAsioBlockReachesTheOutputsSampleBySampleAndTheReadPositionWraps)
{
    CInstAsioIn* pIn = AddAsioInShowing(kTwoIn);
    ASSERT_EQ(2, pIn->GetOutputCount());
    h.Link(pIn, 0, h.AddSink(), 0);
    h.Link(pIn, 1, h.AddSink(), 0);
    ASSERT_TRUE(h.Compile()) << pIn->GetBuildError().GetString();

    constexpr int kFrames = 256;
    std::vector<std::vector<float>> data = NumberedChannels(2, kFrames);
    std::vector<float*> inputs = Pointers(data);
    pIn->CopyAsioInputs(inputs.data(), nullptr, 2, 2, kFrames, 0.0);
    EXPECT_EQ(0, pIn->GetReadPosition());
    EXPECT_EQ(kFrames, pIn->GetBlockLength());
    for (int k = 0; k < kFrames; k++)
    {
        h.Run(1, uint32_t(k));
        ASSERT_EQ(data[0][size_t(k)], h.OutputLanes(pIn, 0)[0]) << k;
        ASSERT_EQ(data[1][size_t(k)], h.OutputLanes(pIn, 1)[0]) << k;
        ASSERT_EQ(k + 1 < kFrames ? k + 1 : 0, pIn->GetReadPosition()) << k;
    }
    // Past the block the program starts the block again.
    h.Run(1, kFrames);
    EXPECT_EQ(data[0][0], h.OutputLanes(pIn, 0)[0]);
}

TEST_F(AudioInputTest, EveryChannelOfAThirtyTwoInputDriverReachesItsOutput)
{
    CInstAsioIn* pIn = AddAsioInShowing(kThirtyTwoIn);
    ASSERT_EQ(CInstAsioIn::kMaxChannels, pIn->GetOutputCount());
    for (int channel : { 0, 15, 16, 20, 31 })
        h.Link(pIn, channel, h.AddSink(), 0);
    ASSERT_TRUE(h.Compile()) << pIn->GetBuildError().GetString();

    std::vector<std::vector<float>> data = NumberedChannels(32, 8);
    std::vector<float*> inputs = Pointers(data);
    pIn->CopyAsioInputs(inputs.data(), nullptr, 32, 2, 8, 0.0);
    h.Run(3, 0);
    for (int channel : { 0, 15, 16, 20, 31 })
        EXPECT_EQ(data[size_t(channel)][2], h.OutputLanes(pIn, channel)[0]) << channel;
}

TEST_F(AudioInputTest, BlocksLongerThanTheBuffersAreCutAndNothingIsWrittenPastThem)
{
    CInstAsioIn* pIn = AddAsioInShowing(kTwoIn);
    h.Link(pIn, 0, h.AddSink(), 0);
    ASSERT_TRUE(h.Compile());
    const CChannelBuffers& buffers = pIn->GetBuffers();
    ASSERT_EQ(CInstAsioIn::kChannelFrames, buffers.GetFrameCount());

    struct Case
    {
        int frames;
        int inputCount;
        int blockLength;
    };
    const Case cases[] = {
        { 10000, 32, CInstAsioIn::kChannelFrames },
        { CInstAsioIn::kChannelFrames + 1, 40, CInstAsioIn::kChannelFrames },
        { CInstAsioIn::kChannelFrames, 2, CInstAsioIn::kChannelFrames },
        { -5, 2, 0 },
    };
    for (const Case& c : cases)
    {
        std::vector<std::vector<float>> data = NumberedChannels(c.inputCount, std::max(c.frames, 1));
        std::vector<float*> inputs = Pointers(data);
        pIn->CopyAsioInputs(inputs.data(), nullptr, c.inputCount, 2, c.frames, 0.0);
        EXPECT_EQ(c.blockLength, pIn->GetBlockLength()) << c.frames;
        EXPECT_EQ(0, pIn->GetReadPosition()) << c.frames;
        if (c.blockLength == 0)
            continue;
        // Each channel holds the start of its own input: channel c's copy
        // did not run on into channel c + 1.
        for (int ch = 0; ch < std::min(c.inputCount, CInstAsioIn::kMaxChannels); ch++)
        {
            const float* pChannel = buffers.Channel(ch);
            ASSERT_EQ(data[size_t(ch)][0], pChannel[0]) << c.frames << " channel " << ch;
            ASSERT_EQ(data[size_t(ch)][size_t(c.blockLength - 1)], pChannel[c.blockLength - 1]) << ch;
        }
    }

    // The program wraps at the buffer's end, never reading past it.
    std::vector<std::vector<float>> data = NumberedChannels(2, 10000);
    std::vector<float*> inputs = Pointers(data);
    pIn->CopyAsioInputs(inputs.data(), nullptr, 2, 2, 10000, 0.0);
    h.Run(CInstAsioIn::kChannelFrames + 1, 0);
    EXPECT_EQ(1, pIn->GetReadPosition());
    EXPECT_EQ(data[0][0], h.OutputLanes(pIn, 0)[0]);
}

// ---- Saved data

TEST_F(AudioInputTest, TheOutputCountIsSavedAndADamagedOneIsClamped)
{
    CInstAsioIn* pSaved = AddAsioInShowing(kFourIn);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        pSaved->SaveData(ar);
        ar.Close();
    }
    std::vector<uint8_t> bytes(file.GetData(), file.GetData() + file.GetLength());
    Host().UnloadDriver();
    {
        CInstAsioIn* pLoaded = AddAsioIn();
        CMemFile in(bytes.data(), bytes.size());
        CArchive ar(&in, CArchive::load);
        pLoaded->LoadData(ar, CurrentFileVersion());
        EXPECT_EQ(4, pLoaded->GetOutputCount());
    }

    struct Case
    {
        int32_t saved;
        int outputs;
    };
    const Case cases[] = { { 3, 3 }, { 32, 32 }, { 33, 32 }, { 0x7FFFFFFF, 32 }, { -1, 0 }, { INT32_MIN, 0 } };
    for (const Case& c : cases)
    {
        CInstAsioIn* pIn = AddAsioIn();
        LoadWithOutputCount(pIn, c.saved);
        ASSERT_EQ(c.outputs, pIn->GetOutputCount()) << c.saved;
        for (int i = 0; i < c.outputs; i++)
        {
            EXPECT_EQ(ConnMono, pIn->GetOutputAt(short(i))->GetType());
            EXPECT_EQ(2 * i + 3, pIn->GetOutputAt(short(i))->GetYOffset());
        }
        // The program covers the loaded outputs, so they read silence.
        EXPECT_NE(nullptr, pIn->GetCodeObject()) << c.saved;
    }
}

// ---- Direct Sound In

TEST_F(AudioInputTest, DirectSoundSamplesAreScaledByFullScaleIntoTheTwoOutputs)
{
    auto* pIn = h.Add<CInstDirectSoundIn>(h.MakeKind({}, {}, kDirectSoundInKind));
    EXPECT_EQ(pIn, h.Synth().GetDirectSoundIn());
    ASSERT_EQ(2, pIn->GetOutputCount());
    for (int i = 0; i < 2; i++)
    {
        EXPECT_EQ(ConnMono, pIn->GetOutputAt(short(i))->GetType());
        EXPECT_EQ(2 * i + 3, pIn->GetOutputAt(short(i))->GetYOffset());
    }
    h.Link(pIn, 0, h.AddSink(), 0);
    h.Link(pIn, 1, h.AddSink(), 0);
    ASSERT_TRUE(h.Compile()) << pIn->GetBuildError().GetString();

    struct Case
    {
        int16_t sample;
        float value;
    };
    const Case cases[] = {
        { 32767, 1.0f }, { -32768, float(-32768 / 32767.0) }, { 0, 0.0f }, { 16384, float(16384 / 32767.0) },
        { -1, float(-1 / 32767.0) },
    };
    std::vector<int16_t> interleaved;
    for (const Case& c : cases)
    {
        interleaved.push_back(c.sample);
        interleaved.push_back(int16_t(-c.sample - 1));
    }
    pIn->CopyDirectSoundInputs(int(interleaved.size()), interleaved.data());
    EXPECT_EQ(0, pIn->GetReadPosition());
    EXPECT_NEAR(-1.00003, double(float(-32768 / 32767.0)), 1e-5);
    for (size_t k = 0; k < std::size(cases); k++)
    {
        h.Run(1, uint32_t(k));
        EXPECT_EQ(cases[k].value, h.OutputLanes(pIn, 0)[0]) << cases[k].sample;
        EXPECT_EQ(float((-cases[k].sample - 1) / 32767.0), h.OutputLanes(pIn, 1)[0]) << cases[k].sample;
    }

    // A buffer longer than the channel buffers is cut at their length; an
    // absent one is silence.
    std::vector<int16_t> longBlock(size_t(2 * CInstDirectSoundIn::kChannelFrames + 100), 32767);
    pIn->CopyDirectSoundInputs(int(longBlock.size()), longBlock.data());
    EXPECT_EQ(1.0f, pIn->GetBuffers().Channel(1)[CInstDirectSoundIn::kChannelFrames - 1]);
    pIn->CopyDirectSoundInputs(8, nullptr);
    EXPECT_EQ(0.0f, pIn->GetBuffers().Channel(0)[3]);
    EXPECT_EQ(1.0f, pIn->GetBuffers().Channel(0)[4]);
}

TEST_F(AudioInputTest, DirectSoundOffersCaptureDevicesByTheirPlaceInTheEnumeration)
{
    CDXLMain::Instance().SetDeviceSource([] {
        return std::vector<AudioStreamDevice>{ { 0, "Mic", false }, { 3, "Speakers", true }, { 5, "Line In", false } };
    });
    auto* pIn = h.Add<CInstDirectSoundIn>(h.MakeKind({}, {}, kDirectSoundInKind));
    ASSERT_EQ(2, pIn->GetOptionCount());
    EXPECT_EQ(CString("Mic"), pIn->GetOptionName(0));
    EXPECT_EQ(CString("Line In"), pIn->GetOptionName(1));
    EXPECT_EQ(-1, pIn->GetDeviceId());
    pIn->SetOption(1);
    EXPECT_EQ(2, pIn->GetDeviceId());
    // The stream opens the device the user picked.
    EXPECT_EQ(5, CDXLMain::Instance().StreamDeviceId(pIn->GetDeviceId()));
    pIn->SetOption(2);
    EXPECT_EQ(-1, pIn->GetDeviceId());

    pIn->SetOption(0);
    pIn->CopyDirectSoundInputs(2, std::vector<int16_t>{ 32767, 32767 }.data());
    pIn->ResetInput();
    EXPECT_EQ(-1, pIn->GetFirstSelected());
    EXPECT_EQ(0.0f, pIn->GetBuffers().Channel(0)[0]);
}

// ---- Audio Input

TEST_F(AudioInputTest, AudioInputIsSilentAndWrapsAtItsBufferLength)
{
    auto* pIn = h.Add<CInstHXIn>(h.MakeMonoKind(0, 2, kHXInKind));
    ASSERT_NE(nullptr, pIn->GetCodeObject()) << pIn->GetBuildError().GetString();
    h.Link(pIn, 0, h.AddSink(), 0);
    h.Link(pIn, 1, h.AddSink(), 0);
    ASSERT_TRUE(h.Compile());
    for (int k = 0; k < 3; k++)
    {
        h.Run(1, uint32_t(k));
        EXPECT_EQ(0.0f, h.OutputLanes(pIn, 0)[0]);
        EXPECT_EQ(0.0f, h.OutputLanes(pIn, 1)[0]);
    }
    EXPECT_EQ(3, pIn->GetReadPosition());
    h.Run(CInstHXIn::kChannelFrames - 3 + 5, 3);
    EXPECT_EQ(5, pIn->GetReadPosition());
    EXPECT_EQ(0.0f, h.OutputLanes(pIn, 0)[0]);
    EXPECT_EQ(0.0f, h.OutputLanes(pIn, 1)[0]);
}

// The engine's host-input slot through the life of two Audio Inputs: the
// first keeps it; the second neither takes it over nor clears it; a closing
// engine is not touched by the destructor.
TEST_F(AudioInputTest, TheFirstAudioInputHoldsTheHostInputSlotUntilItLetsGo)
{
    CSynth& engine = h.Synth();
    CInstHXIn* pIns[2] = {};
    auto remove = [this, &pIns](int i) {
        h.Module()->GetContents()->RemoveInst(pIns[i]);
        delete pIns[i];
        pIns[i] = nullptr;
    };
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int holder;     // index into pIns, -1 for an empty slot
    };
    const Step steps[] = {
        { "first placed", [&] { pIns[0] = h.Add<CInstHXIn>(h.MakeMonoKind(0, 2, kHXInKind)); }, 0 },
        { "second placed", [&] { pIns[1] = h.Add<CInstHXIn>(h.MakeMonoKind(0, 2, kHXInKind)); }, 0 },
        { "second stopped", [&] { pIns[1]->StopRunning(); }, 0 },
        { "second started", [&] { pIns[1]->StartRunning(); }, 0 },
        { "first stopped", [&] { pIns[0]->StopRunning(); }, -1 },
        { "first stopped again", [&] { pIns[0]->StopRunning(); }, -1 },
        { "second started", [&] { pIns[1]->StartRunning(); }, 1 },
        { "first started", [&] { pIns[0]->StartRunning(); }, 1 },
        { "first deleted", [&] { remove(0); }, 1 },
        { "first placed again", [&] { pIns[0] = h.Add<CInstHXIn>(h.MakeMonoKind(0, 2, kHXInKind)); }, 1 },
        { "second deleted", [&] { remove(1); }, -1 },
        { "first started", [&] { pIns[0]->StartRunning(); }, 0 },
    };
    for (const Step& step : steps)
    {
        step.act();
        EXPECT_EQ(step.holder < 0 ? nullptr : pIns[step.holder], engine.GetHostIn()) << step.what;
    }

    // While the engine closes, its slots go with it: the destructor leaves
    // them alone.
    const auto registered = reinterpret_cast<uintptr_t>(static_cast<CInst*>(pIns[0]));
    engine.SetClosing(true);
    remove(0);
    EXPECT_EQ(registered, reinterpret_cast<uintptr_t>(engine.GetHostIn()));
    engine.SetClosing(false);
    engine.SetHostIn(nullptr);

    // The other device slots are not the host input's.
    EXPECT_EQ(nullptr, engine.GetAsioIn());
    EXPECT_EQ(nullptr, engine.GetDirectSoundIn());
}

// ---- Registration

TEST_F(AudioInputTest, TheFactoryMakesTheThreeKinds)
{
    CInstFactory& factory = CInstFactory::Instance();
    for (const char* name : { "CInstAsioIn", "CInstDirectSoundIn", "CInstHXIn" })
        EXPECT_NE(nullptr, factory.FindClass(name)) << name;
}

}
