// The Direct Sound Out component in an engine: its device list, its blocks
// as the DirectSound stream asks for them (frames run once each, converted
// left first without clipping, silence when muted or unlinked), the build
// report, relinks, choosing and running, and a real sine through PortAudio's
// JACK host API against a private dummy server. The driver layer is a spy
// that also checks every stream stop happens outside the global audio lock.
#include "audio/DXLMain.h"
#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "audio/SynthInterfaces.h"
#include "catalogue/SymbolLibrary.h"
#include "components/io/DirectSoundOut.h"
#include "components/stream/OscSine.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/ModuleContents.h"
#include "core/InstCustom.h"
#include "platform/thread/MainLoop.h"
#include "tests/platform/audio/JackTestServer.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

// Exercises a Direct Sound Out component inside a test engine, first against a recording stream
// and then against a real one. The engine reaches the driver layer through the spy host, which
// forwards starts and stops to whichever back end its fixture gave it. With the recording stream
// no callback thread runs: a test links a source, selects an option so that the component gets
// built, and then pulls blocks itself through Fill(). Device numbers pass through three spaces,
// from option index to enumeration position to stream id, and the test devices are chosen so that
// the three differ. The real-stream fixture shares the spy but uses the CDXLMain singleton, so
// blocks arrive on another thread and counters and buffers are read under the global audio lock.
constexpr double kPi = 3.14159265358979323846;

// A DirectSound stream that only records: it starts unless running.
class CFakeStream : public CDirectSoundBackEnd
{
public:
    int Start(int inputDevice, int outputDevice, double rate) override
    {
        // Refusing a second start leaves the recorded values untouched. A restart therefore raises
        // m_starts only if a stop came in between, which the device change test relies on.
        if (m_running)
            return -1;
        m_starts++;
        m_lastOutput = outputDevice;
        m_lastInput = inputDevice;
        m_rate = rate;
        m_running = true;
        return 0;
    }
    void Stop() override { m_running = false; }
    double GetSampleRate() override { return m_running ? m_rate : 0.0; }
    void ReleaseSynth(CSynth*) override {}

    int m_starts = 0;
    // -2 means never started. -1 is a real argument, passed for "no device", so the two can be
    // told apart.
    int m_lastOutput = -2;
    int m_lastInput = -2;
    double m_rate = 0.0;
    bool m_running = false;
};

// The engine's driver layer: no ASIO, DirectSound through a back end. Every
// stop is checked: the stream's callback takes the global audio lock, so a
// stop made while holding it could wait for that callback for ever.
class CSpyDriverHost : public CAudioDriverHost
{
public:
    // Installs itself as the process-wide driver host for its lifetime. The back end is borrowed
    // and has to outlive this object.
    explicit CSpyDriverHost(CDirectSoundBackEnd* pStream) : m_pStream(pStream) { SetAudioDriverHost(this); }
    ~CSpyDriverHost() override { SetAudioDriverHost(nullptr); }

    bool OpenAsio(int, CSynth*) override { return false; }
    void UnloadAsio() override {}
    bool SetAsioSampleRate(double) override { return false; }
    double GetAsioSampleRate() override { return 0.0; }
    void GetAsioBufferSizes(int* pMin, int* pMax, int* pPreferred, int* pGranularity) override
    {
        *pMin = *pMax = *pPreferred = *pGranularity = 0;
    }
    int StartDirectSound(int inputDevice, int outputDevice, double rate) override
    {
        return m_pStream->Start(inputDevice, outputDevice, rate);
    }
    void StopDirectSound() override
    {
        // Counts calls, including those made while the stream is already idle, so tests compare it
        // with a lower bound and not an exact number.
        m_stops++;
        // Asks about the calling thread alone. Another thread holding the lock at this moment is
        // normal and is not counted.
        if (GetGlobalAudioMutex().IsLockedByCurrentThread())
            m_stopsUnderLock++;
        m_pStream->Stop();
    }
    double GetDirectSoundSampleRate() override { return m_pStream->GetSampleRate(); }
    void ReleaseDirectSoundOwner(CSynth* pOwner) override
    {
        // The singleton is the one back end here that remembers a synth; the recording stream has
        // nothing to let go of.
        if (m_pStream == &CDXLMain::Instance())
            CDXLMain::Instance().ReleaseSynth(pOwner);
    }

    int m_stops = 0;
    int m_stopsUnderLock = 0;

private:
    CDirectSoundBackEnd* m_pStream;
};

// Ends the process when a step has not finished in time: a deadlocked stop
// would otherwise hang the run instead of failing it.
class CWatchdog
{
public:
    // The thread starts in the initializer list and keeps the pointer to the text, so the text
    // must live as long as the watchdog; the caller passes a literal.
    CWatchdog(const char* what, int seconds)
        : m_thread([this, what, seconds] {
              std::unique_lock<std::mutex> lock(m_lock);
              // The predicate covers both a spurious wakeup and a step that finished before this
              // thread began to wait.
              if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; }))
              {
                  std::fprintf(stderr, "%s did not finish within %d s (deadlock?)\n", what, seconds);
                  // A thread stuck in a lock cannot be unwound, so the whole process ends here
                  // rather than one test.
                  std::abort();
              }
          })
    {
    }
    ~CWatchdog()
    {
        {
            // The flag changes under the mutex, so the waiter cannot miss it between testing the
            // predicate and going to sleep. The inner scope releases the mutex before the notify,
            // so the woken thread can take it at once.
            std::lock_guard<std::mutex> lock(m_lock);
            m_finished = true;
        }
        m_done.notify_one();
        // The thread uses the members above, so it has to end before they are destroyed.
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished = false;
    // Declared last because members are constructed in order: the thread may use the mutex, the
    // condition and the flag as soon as it exists.
    std::thread m_thread;
};

// Repeats the sample conversion in plain C++: scale, drop the fraction, keep the low 16 bits. For
// 0.5 this is 16383.5, giving 16383; for 257/256 it is 32894.99, giving 32894, which reads as
// -32642 in 16 bits. The scaled value must fit in 32 bits, as the cast is undefined beyond that.
int16_t Expected(double value)
{
    return int16_t(uint16_t(uint32_t(int32_t(std::trunc(value * 32767.0)))));
}

// Positions 0 and 1 capture only; the stream ids differ from the positions.
std::vector<AudioStreamDevice> TestDevices()
{
    // Speakers is option 0, position 2 and stream id 4; Headphones is option 1, position 3 and
    // stream id 7. Mixing up any two of these numbers changes a result the tests look at.
    return { { 0, "Microphone", false }, { 1, "Line In", false }, { 4, "Speakers", true }, { 7, "Headphones", true } };
}

class DirectSoundOutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMainThread();
        RegisterDirectSoundOutKinds(CInstFactory::Instance());
        CDXLMain::Instance().SetDeviceSource(&TestDevices);
    }
    // CDXLMain is a singleton, so a device list left in place would reach later tests in the same
    // process.
    void TearDown() override { CDXLMain::Instance().SetDeviceSource(nullptr); }

    CInstDirectSoundOut* AddOut()
    {
        CSymbol* pKind = GetSymbolByKind(CInstDirectSoundOut::kTypeId);
        EXPECT_NE(nullptr, pKind);
        return h.Add<CInstDirectSoundOut>(pKind, 10, 4);
    }

    // A source whose two outputs hold whatever the test writes into them.
    CTestCodeInst* AddHeldSource()
    {
        // The code never writes out0 or out1, so values put there by Hold() survive however many
        // frames run.
        CTestCodeInst* p = h.AddCode("float unused=0.0;", 0, 2);
        EXPECT_NE(nullptr, p);
        return p;
    }

    // Both lanes blocks of a source output in the component's data area.
    void Hold(CInstDirectSoundOut* pOut, CTestCodeInst* pSource, int outIndex, float value)
    {
        // One value fills the four floats of an SSE register. The write goes through the
        // component's sound process, so the tests call this after asserting IsBuilt().
        const float lanes[4] = { value, value, value, value };
        uint8_t* pData = pOut->GetSoundProcess()->GetDataArea();
        std::memcpy(pData + pSource->R2L_GetOffset(outIndex), lanes, sizeof lanes);
    }

    // The size counts samples of both channels, so 512 means 256 stereo frames. The buffer starts
    // out as a non-zero pattern, so a zero found later was really written by the engine.
    std::vector<int16_t> Fill(int samples)
    {
        std::vector<int16_t> buffer(size_t(samples), int16_t(0x5555));
        h.Synth().FillDirectSoundBuffer(samples, buffer.data());
        return buffer;
    }

    // Members are destroyed in reverse order: the engine goes first, then the host it stops
    // streams through, and last the stream the host points to.
    CFakeStream m_stream;
    CSpyDriverHost m_host { &m_stream };    // outlives the engine below
    CStreamHarness h;
};

// ---- Devices

TEST_F(DirectSoundOutTest, ListsOutputDevicesOnlyWithTheirEnumerationPositions)
{
    CInstDirectSoundOut* pOut = AddOut();
    ASSERT_EQ(2, pOut->GetOptionCount());
    EXPECT_EQ("Speakers", pOut->GetOptionName(0));
    EXPECT_EQ("Headphones", pOut->GetOptionName(1));

    struct CChoice
    {
        // Option 0 gives 2 and option 1 gives 3, because the two capture devices still take up
        // positions 0 and 1 although they are not offered.
        int option;
        int deviceId;
    };
    // Option 2 lies beyond the device ids (only reachable through SetOption).
    for (const CChoice& c : { CChoice { -1, -1 }, CChoice { 0, 2 }, CChoice { 1, 3 }, CChoice { 2, -1 } })
    {
        pOut->SetOption(c.option);
        EXPECT_EQ(c.deviceId, pOut->GetDeviceId()) << "option " << c.option;
        EXPECT_EQ(c.deviceId, pOut->GetSelectedDevice()) << "option " << c.option;
    }
    // The stream opens the device at that position of the list the user saw.
    CDXLMain& ds = CDXLMain::Instance();
    // Position 2 becomes stream id 4. Numbers outside the four entries, such as -1 and 9, come
    // back unchanged.
    EXPECT_EQ(4, ds.StreamDeviceId(2));
    EXPECT_EQ(7, ds.StreamDeviceId(3));
    EXPECT_EQ(-1, ds.StreamDeviceId(-1));
    EXPECT_EQ(9, ds.StreamDeviceId(9));
}

TEST_F(DirectSoundOutTest, WithoutOutputDevicesTheListIsEmptyAndNoDeviceIsChosen)
{
    // Replaces the fixture's list before the component is added, leaving a capture device and
    // nothing to play on.
    CDXLMain::Instance().SetDeviceSource([] { return std::vector<AudioStreamDevice> { { 0, "Microphone", false } }; });
    CInstDirectSoundOut* pOut = AddOut();
    EXPECT_EQ(0, pOut->GetOptionCount());
    EXPECT_EQ("<no devices>", pOut->GetEmptyText());
    pOut->SelectOption(0, true);
    EXPECT_EQ(-1, pOut->GetFirstSelected());
    EXPECT_EQ(-1, pOut->GetDeviceId());
    EXPECT_EQ(0, m_stream.m_starts);
}

TEST_F(DirectSoundOutTest, ConstructionGivesTwoMonoInputsAndRegistersWithTheEngine)
{
    CInstDirectSoundOut* pOut = AddOut();
    EXPECT_EQ(pOut, h.Synth().GetDirectSoundOut());
    ASSERT_EQ(2, pOut->GetInputCount());
    for (int i = 0; i < 2; i++)
    {
        CInstInput* pInput = pOut->GetInputAt(short(i));
        EXPECT_EQ(6, pInput->GetType()) << i;
        EXPECT_EQ(0, pInput->GetXOffset()) << i;
        // The inputs sit at heights 3 and 5, inside the box height of 7 checked below.
        EXPECT_EQ(2 * i + 3, pInput->GetYOffset()) << i;
    }
    EXPECT_EQ("Direct Sound Out", pOut->GetDisplayName());
    EXPECT_EQ(7, pOut->GetBoxHeight());
    // Being added is not enough to compile the audio code; that waits for a device to be chosen.
    EXPECT_FALSE(pOut->IsBuilt());
}

TEST_F(DirectSoundOutTest, TheFactoryMakesItFromTypeId169)
{
    CInst* pInst = CreateInstByType(h.Module(), &h.Synth(), h.Module(), CInstDirectSoundOut::kTypeId, 2, 2);
    auto* pOut = dynamic_cast<CInstDirectSoundOut*>(pInst);
    ASSERT_NE(nullptr, pOut);
    EXPECT_EQ(pOut, h.Synth().GetDirectSoundOut());
    // This instance came straight from the factory and not through the harness, so the test takes
    // it off the running list and deletes it itself.
    pOut->RemoveFromRunningList();
    delete pInst;
    EXPECT_EQ(nullptr, h.Synth().GetDirectSoundOut());
}

// ---- Blocks

TEST_F(DirectSoundOutTest, ABufferOf512SamplesRuns256FramesOnceEachLeftFirst)
{
    // out0 climbs by 1/256 per run, out1 is its negative.
    CTestCodeInst* pRamp = h.AddCode("float x=0.0;float step=0.00390625;float zero=0.0;"
                                     "movaps xmm0,x;addps xmm0,step;movaps x,xmm0;movaps out0,xmm0;"
                                     "movaps xmm1,zero;subps xmm1,xmm0;movaps out1,xmm1;",
                                     0, 2);
    ASSERT_NE(nullptr, pRamp);
    CInstDirectSoundOut* pOut = AddOut();
    h.Link(pRamp, 0, pOut, 0);
    h.Link(pRamp, 1, pOut, 1);
    pOut->SelectOption(0, true);
    ASSERT_EQ(audioDirectSound, GetAudioState());
    // The driver is handed the enumeration position 2, not the stream id 4.
    EXPECT_EQ(2, m_stream.m_lastOutput);
    ASSERT_TRUE(pOut->IsBuilt());

    const std::vector<int16_t> buffer = Fill(512);
    for (int i = 0; i < 256; i++)
    {
        // The step is added before the output is written, so frame 0 already holds 1/256, which
        // converts to 127 on the left and -127 on the right. A frame skipped or run twice would
        // shift the ramp and fail from that frame on.
        const double value = (i + 1) / 256.0;
        ASSERT_EQ(Expected(value), buffer[size_t(2 * i)]) << "frame " << i;
        ASSERT_EQ(Expected(-value), buffer[size_t(2 * i + 1)]) << "frame " << i;
    }
    // Index 510 is the left sample of frame 255, where the ramp reaches exactly 1.0.
    EXPECT_EQ(32767, buffer[510]);
    // The counter advances per frame, not per sample: 512 samples add 256.
    EXPECT_EQ(256u, pOut->GetSampleCounter());
    // The next buffer goes on from frame 257: 1.0039 * 32767 wraps.
    EXPECT_EQ(Expected(257 / 256.0), Fill(512)[0]);
    EXPECT_EQ(512u, pOut->GetSampleCounter());
}

// Expected results are written out as literals because Expected() cannot be used for NaN, infinity
// or values beyond 32 bits.
struct CConversionCase
{
    float left;
    float right;
    int16_t leftOut;
    int16_t rightOut;
};

TEST_F(DirectSoundOutTest, ConversionTruncatesTowardZeroAndKeepsTheLow16Bits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 1.5 scales to 49150.5, is cut to 49150 and reads as 49150 - 65536 = -16386. In the same way
    // 2.0 gives 65534, which reads as -2.
    const CConversionCase cases[] = {
        { 0.5f, -0.5f, 16383, -16383 },
        { 1.0f, -1.0f, 32767, -32767 },
        { 1.5f, 2.0f, -16386, -2 },         // 49150 and 65534, not clipped
        { 0.0f, -0.00003f, 0, 0 },          // -0.98 goes toward zero, not to -1
        // Out of the 32-bit range the processor's truncation gives
        // 0x80000000, whose low 16 bits are silence.
        { nan, inf, 0, 0 },
        { 1e10f, -1e10f, 0, 0 },
    };
    CTestCodeInst* pSource = AddHeldSource();
    CInstDirectSoundOut* pOut = AddOut();
    h.Link(pSource, 0, pOut, 0);
    h.Link(pSource, 1, pOut, 1);
    pOut->SelectOption(1, true);
    ASSERT_TRUE(pOut->IsBuilt());
    for (const CConversionCase& c : cases)
    {
        Hold(pOut, pSource, 0, c.left);
        Hold(pOut, pSource, 1, c.right);
        // Eight samples are four frames, all equal because the held source does not change its
        // outputs between runs.
        const std::vector<int16_t> buffer = Fill(8);
        for (int frame = 0; frame < 4; frame++)
        {
            EXPECT_EQ(c.leftOut, buffer[size_t(2 * frame)]) << c.left << " frame " << frame;
            EXPECT_EQ(c.rightOut, buffer[size_t(2 * frame + 1)]) << c.right << " frame " << frame;
        }
    }
}

TEST_F(DirectSoundOutTest, AnUnlinkedRightInputReadsOffsetZeroAndIsSilent)
{
    CTestCodeInst* pSource = AddHeldSource();
    CInstDirectSoundOut* pOut = AddOut();
    h.Link(pSource, 0, pOut, 0);
    pOut->SelectOption(0, true);
    ASSERT_TRUE(pOut->IsBuilt());
    // Offset 0 is what an input without a link reports, so the right channel reads the start of
    // the data area. Silence depends on that place holding 0.0 while frames run.
    EXPECT_EQ(0, pOut->GetInputAt(1)->R2L_GetOffset());
    Hold(pOut, pSource, 0, 0.75f);
    const std::vector<int16_t> buffer = Fill(512);
    for (int frame = 0; frame < 256; frame++)
    {
        ASSERT_EQ(Expected(0.75), buffer[size_t(2 * frame)]) << frame;
        ASSERT_EQ(0, buffer[size_t(2 * frame + 1)]) << frame;
    }
    EXPECT_NE(-1, pOut->R2L_GetString(0, 0, nullptr).Find("in1=0\r\n"));
}

TEST_F(DirectSoundOutTest, AMutedEngineGivesZerosAndSoundReturnsAfterwards)
{
    CTestCodeInst* pSource = AddHeldSource();
    CInstDirectSoundOut* pOut = AddOut();
    h.Link(pSource, 0, pOut, 0);
    h.Link(pSource, 1, pOut, 1);
    pOut->SelectOption(0, true);
    ASSERT_TRUE(pOut->IsBuilt());
    Hold(pOut, pSource, 0, 0.5f);
    Hold(pOut, pSource, 1, -0.25f);

    h.Synth().SuspendAudio(true, true, false);
    // Zeros must replace the fill pattern in the whole buffer; a muted engine that returned
    // without writing would fail here.
    for (int16_t value : Fill(512))
        ASSERT_EQ(0, value);
    h.Synth().ResumeAudio(false, false, false);
    const std::vector<int16_t> buffer = Fill(512);
    // The held values are still in the data area after the pause, so 0.5 comes out as 16383
    // without being written again.
    EXPECT_EQ(16383, buffer[0]);
    EXPECT_EQ(Expected(-0.25), buffer[1]);
}

// ---- Build report and relinks

TEST_F(DirectSoundOutTest, TheReportShowsSizesOffsetsAndBothPrograms)
{
    CTestCodeInst* pSource = AddHeldSource();
    CInstDirectSoundOut* pOut = AddOut();
    h.Link(pSource, 0, pOut, 0);
    // With a link but no device chosen nothing has been compiled, so the sizes are zero and no
    // offsets are listed.
    EXPECT_EQ("Data Size=0\r\nInit Code Size=0\r\nCode Size=0\r\nNo audio code compiled",
              pOut->R2L_GetString(0, 0, nullptr));

    pOut->SelectOption(0, true);
    ASSERT_TRUE(pOut->IsBuilt());
    EXPECT_GT(pOut->GetCodeSize(), 0);
    EXPECT_GT(pOut->GetDataSize(), 4192);
    CString sizes;
    sizes.Format("Data Size=%d\r\nInit Code Size=%d\r\nCode Size=%d\r\nin0=%d\r\nin1=0\r\n\r\n***** Init ***** \r\n",
                 pOut->GetDataSize(), pOut->GetInitCodeSize(), pOut->GetCodeSize(), pSource->R2L_GetOffset(0));
    const CString report = pOut->R2L_GetString(0, 0, nullptr);
    // Position 0 means the report begins with this block. The right input has no link and
    // therefore shows offset 0.
    EXPECT_EQ(0, report.Find(sizes)) << report.GetString();
    EXPECT_NE(-1, report.Find("***** Sample Rate ***** \r\n"));
}

TEST_F(DirectSoundOutTest, ARelinkCompilesOncePerPassAndKeepsTheVoiceGroupAndCounter)
{
    CTestCodeInst* pSource = AddHeldSource();
    CInstDirectSoundOut* pOut = AddOut();
    h.Link(pSource, 0, pOut, 0);
    pOut->SelectOption(0, true);
    ASSERT_TRUE(pOut->IsBuilt());
    // Runs 32 frames so that the counter holds a value a relink could lose.
    Fill(64);
    CSoundProcess* pVoices = pOut->GetSoundProcess();
    const int compiled = pSource->m_sectionsWritten[2];

    // Both calls carry the same pass id, as when a component is reached twice in one relink, and
    // the second must not compile again.
    const uint32_t pass = h.Synth().NewTriggerId();
    pOut->L2R_ReLink(pass, 0);
    pOut->L2R_ReLink(pass, 0);
    EXPECT_EQ(compiled + 1, pSource->m_sectionsWritten[2]);
    EXPECT_EQ(pVoices, pOut->GetSoundProcess());
    EXPECT_EQ(32u, pOut->GetSampleCounter());
    EXPECT_TRUE(pOut->IsBuilt());

    // Suspended audio defers it; so does a component without a device.
    h.Synth().SuspendAudio(true, false, false);
    // A fresh id is used so that it is the suspended state, and not the repeated-pass check, that
    // holds back the compile.
    pOut->L2R_ReLink(h.Synth().NewTriggerId(), 0);
    h.Synth().ResumeAudio(false, false, false);
    pOut->ClearOption(0);
    pOut->L2R_ReLink(h.Synth().NewTriggerId(), 0);
    EXPECT_EQ(compiled + 1, pSource->m_sectionsWritten[2]);
}

// ---- Choosing and running

TEST_F(DirectSoundOutTest, ChoosingStartsClearingStopsAndNoStopHoldsTheAudioLock)
{
    CInstDirectSoundOut* pOut = AddOut();
    // Option 5 lies beyond the two listed devices, so nothing is selected and no stream starts.
    pOut->SelectOption(5, true);
    EXPECT_EQ(-1, pOut->GetFirstSelected());
    EXPECT_EQ(0, m_stream.m_starts);
    EXPECT_FALSE(pOut->L2R_AmIRunning(0, 0));

    pOut->SelectOption(0, true);
    EXPECT_EQ(1, m_stream.m_starts);
    EXPECT_EQ(2, m_stream.m_lastOutput);
    EXPECT_EQ(-1, m_stream.m_lastInput);
    EXPECT_TRUE(pOut->L2R_AmIRunning(0, 0));

    // Another device restarts the stream on it.
    pOut->SelectOption(1, true);
    // The recording stream refuses to start while running, so a second start proves that the first
    // stream was stopped before it.
    EXPECT_EQ(2, m_stream.m_starts);
    EXPECT_EQ(3, m_stream.m_lastOutput);
    EXPECT_EQ(audioDirectSound, GetAudioState());

    pOut->ClearOption(1);
    EXPECT_EQ(-1, pOut->GetDeviceId());
    EXPECT_EQ(audioStopped, GetAudioState());
    EXPECT_FALSE(m_stream.m_running);
    EXPECT_EQ(2, m_stream.m_starts);
    // One stop for the change of device and one for clearing it; further stops are allowed.
    EXPECT_GE(m_host.m_stops, 2);
    EXPECT_EQ(0, m_host.m_stopsUnderLock);
}

TEST_F(DirectSoundOutTest, StopRunningLeavesTheEngineAndStopsTheStreamStartRunningComesBack)
{
    CInstDirectSoundOut* pOut = AddOut();
    pOut->SelectOption(0, true);
    ASSERT_TRUE(m_stream.m_running);

    pOut->StopRunning();
    EXPECT_EQ(nullptr, h.Synth().GetDirectSoundOut());
    EXPECT_FALSE(m_stream.m_running);
    EXPECT_EQ(audioStopped, GetAudioState());
    EXPECT_EQ(1, m_stream.m_starts) << "the stop must not restart the stream for a component leaving";

    pOut->StartRunning();
    EXPECT_EQ(pOut, h.Synth().GetDirectSoundOut());
    // The chosen option survived the stop, so coming back restarts the stream without a new
    // selection.
    EXPECT_TRUE(m_stream.m_running);
    EXPECT_EQ(2, m_stream.m_starts);
    EXPECT_EQ(0, m_host.m_stopsUnderLock);

    // A component taken out and deleted leaves the engine's slot empty.
    h.Module()->GetContents()->RemoveInst(pOut);
    // Once out of the module the component belongs to the test, which deletes it below. The late
    // StartRunning() is there to show that the engine's slot is empty at the end even so.
    pOut->StopRunning();
    pOut->RemoveFromRunningList();
    pOut->StartRunning();
    delete pOut;
    EXPECT_EQ(nullptr, h.Synth().GetDirectSoundOut());
}

// ---- A real stream

// PortAudio's JACK host against the dummy server: the position of its
// output device in the enumeration, or -1.
int JackDevicePosition()
{
    // The host API lookup answers a stream id, while the component's options answer positions, so
    // the id is searched for in the enumerated list.
    const int device = CAudioStream::FindHostApiOutputDevice("JACK Audio Connection Kit");
    const std::vector<AudioStreamDevice> devices = CAudioStream::EnumerateDevices();
    for (size_t i = 0; i < devices.size(); i++)
    {
        if (devices[i].id == device)
            return int(i);
    }
    return -1;
}

class DirectSoundOutJackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMainThread();
        // The sine's machine code is shared between instances. Freeing it before and after keeps
        // code from crossing between this test and others.
        CInstDynSine::FreeSharedCode();
    }
    void TearDown() override { CInstDynSine::FreeSharedCode(); }

    CSpyDriverHost m_host { &CDXLMain::Instance() };
    CStreamHarness h;
};

TEST_F(DirectSoundOutJackTest, ASineRunsForASecondThroughTheStreamAndClosesCleanly)
{
    if (CAudioStream::HasStarted())
        GTEST_SKIP() << "PortAudio listed its devices earlier in this process, before this test's JACK server: "
                        "run the test on its own (as CTest does)";
    // PortAudio lists its devices when it is initialized, so the server has to be up before the
    // first enumeration below.
    CJackTestServer server(48000, 256);
    if (!server.IsRunning())
        GTEST_SKIP() << "jackd is not available";
    CDXLMain& ds = CDXLMain::Instance();
    // Drops any test list, so that options and positions refer to the devices PortAudio really
    // sees.
    ds.SetDeviceSource(nullptr);
    const int position = JackDevicePosition();
    ASSERT_GE(position, 0);

    // 440 Hz at 48000 Hz: the sine advances in0 / 2 cycles per sample.
    const double w = 2.0 * kPi * 440.0 / 48000.0;
    // 0.018333333 is 2 * 440 / 48000; half of it, 0.0091667 cycles per sample, is 440 Hz.
    CTestCodeInst* pFrequency = h.AddCode("float f=0.018333333;movaps xmm0,f;movaps out0,xmm0;", 0, 1);
    ASSERT_NE(nullptr, pFrequency);
    auto* pSine = h.Add<CInstDynSine>(GetSymbolByKind(33));
    CInstDirectSoundOut* pOut = h.Add<CInstDirectSoundOut>(GetSymbolByKind(CInstDirectSoundOut::kTypeId));
    h.Link(pFrequency, 0, pSine, 0);
    h.Link(pSine, 0, pOut, 0);
    int option = -1;
    for (int i = 0; i < pOut->GetOptionCount() && option < 0; i++)
    {
        // Options can be mapped to positions only by setting each in turn and reading the device
        // id back. The choice is cleared after the loop, so each round below starts from no
        // device.
        pOut->SetOption(i);
        if (pOut->GetDeviceId() == position)
            option = i;
    }
    pOut->SetOption(-1);
    ASSERT_GE(option, 0);
    EXPECT_TRUE(h.Synth().SetSampleRate(48000, false));
    ds.SetActiveSynth(&h.Synth());
    // The stream's thread counts under the audio lock.
    const auto counter = [pOut] {
        // Held for a single read and released before the test sleeps; keeping it longer would
        // block the stream's callback.
        CGlobalAudioLock lock;
        return pOut->GetSampleCounter();
    };

    // Round 0 checks the sound, round 1 makes the close fail, and round 2 shows that the stream
    // starts again after that failure.
    for (int round = 0; round < 3; round++)
    {
        SCOPED_TRACE(round);
        pOut->SelectOption(option, true);
        ASSERT_EQ(audioDirectSound, GetAudioState());
        ASSERT_TRUE(ds.IsRunning());
        EXPECT_EQ(48000.0, ds.GetSampleRate());
        ASSERT_TRUE(pOut->IsBuilt());
        const uint32_t counterBefore = counter();
        std::this_thread::sleep_for(round == 0 ? std::chrono::seconds(1) : std::chrono::milliseconds(200));
        if (round == 0)
        {
            // About 48000 frames in a real-time second, and the last block
            // of the left channel is the sine: x[n+1] + x[n-1] = 2 cos(w) x[n].
            const uint32_t frames = counter() - counterBefore;
            // The bounds are wide around 48000 because neither the sleep nor the server's timing
            // is exact.
            EXPECT_GE(frames, 30000u);
            EXPECT_LE(frames, 70000u);
            // Keeps the callback from overwriting the block while it is read. The lock ends with
            // this if block, before ClearOption() stops the stream, as a stop under the lock could
            // deadlock.
            CGlobalAudioLock lock;
            const float* pLeft = pOut->GetChannelBuffer(0);
            const float* pRight = pOut->GetChannelBuffer(1);
            float peak = 0.0f;
            // Stops short of both ends so that n - 1 and n + 1 stay within the 256 floats of a
            // block.
            for (int n = 1; n < 255; n++)
            {
                peak = std::max(peak, std::fabs(pLeft[n]));
                // This relation holds for a sine of the right frequency at any phase, so the test
                // need not know where the block began. Here 2 cos(w) is about 1.9967.
                ASSERT_NEAR(2.0 * std::cos(w) * pLeft[n], pLeft[n + 1] + pLeft[n - 1], 2e-3) << n;
                ASSERT_EQ(0.0f, pRight[n]) << n;
            }
            // An all-zero block would satisfy the relation too, so the level is checked as well. A
            // period is about 109 samples, so the block covers more than two.
            EXPECT_GT(peak, 0.5f);
        }
        // Every other round the close reports an error: the stream is gone
        // all the same, the user is told, and the next choice starts it.
        const bool failClose = round == 1;
        // Has to be armed before ClearOption(), which makes the close that is to fail.
        if (failClose)
            CAudioStream::FailNextCloseForTesting();
        const size_t messages = h.Messages().GetCount();
        {
            // The scope covers the stop alone; leaving it joins the watchdog thread before the
            // checks below.
            CWatchdog watchdog("stopping the DirectSound stream", 20);
            pOut->ClearOption(option);
        }
        EXPECT_FALSE(ds.IsRunning());
        EXPECT_EQ(0.0, ds.GetSampleRate());
        EXPECT_EQ(audioStopped, GetAudioState());
        const int blocks = ds.GetBlockCount();
        // A block of 256 frames lasts about 5.3 ms at 48000 Hz, so a stream still running would
        // deliver several in this time.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(blocks, ds.GetBlockCount()) << "a block ran after the stop";
        EXPECT_EQ(messages + (failClose ? 1 : 0), h.Messages().GetCount());
        if (failClose)
        {
            EXPECT_EQ("CDXLMain::StopDirectSound> error", h.Messages().GetMessages().back().text);
        }
    }
    EXPECT_EQ(0, m_host.m_stopsUnderLock);
    // The singleton outlives this test's engine, so it must give up its pointer before the harness
    // is destroyed.
    ds.ReleaseSynth(&h.Synth());
    EXPECT_EQ(nullptr, ds.GetActiveSynth());
}

} // namespace
