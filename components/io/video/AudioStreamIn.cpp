// CInstVlc and CInstAudioStreamIn: start and stop of the libvlc stream, the
// ring and the per-block move into the sample arrays, the program, and the
// state and position of Audio Stream In.
#include "components/io/video/AudioStreamIn.h"

#include "audio/Synth.h"
#include "components/io/video/PlayState.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"
#include "core/SyncEvent.h"
#include "platform/mem/LowMemory.h"

#include <algorithm>
#include <cmath>

namespace
{
// Plays a media source's audio into the synth by way of a ring. Start opens a libvlc stream whose
// decoding thread writes samples to the ring through OnVlcSamples; for each engine block
// OnAudioBlock moves samples from the ring to two arrays, and the generated program reads those
// arrays by address. The decoding thread reports to the main thread by sync events, which update
// the log text or, in the derived class, play state and position. The ring must be reset before a
// stream opens and may be cleared only after the stream is destroyed, since its threads write to
// it in between.
constexpr int kPartCapacity = 4608;
// A quarter of a second at 44100 samples a second.
constexpr int kMinRingLength = 11025;
constexpr int kMaxArgument = 254;
constexpr int kMaxArguments = 256;

// Input and output indices.
constexpr int kVlcArgs = 1;
constexpr int kVlcStart = 2;
constexpr int kVlcPause = 3;
constexpr int kVlcStop = 4;
constexpr int kStreamStart = 1;
constexpr int kStreamPause = 2;
constexpr int kStreamStop = 3;
constexpr int kStreamBuffer = 4;
constexpr int kStateOutput = 2;
constexpr int kPositionOutput = 3;
}

// At least as long as the engine's longest block, so such a block fits the arrays whole.
const int CInstVlc::kCapacity = std::max(kPartCapacity, CSynth::kMaxBlockFrames);

CInstVlc::CInstVlc(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CSyncInst(pSynth, pParent, pSymbol, x, y),
      m_samples(2, kCapacity),
      m_capacity(kCapacity)
{
    // The program reads this component's own members: components come from
    // low memory, so 32-bit code reaches them.
    m_program.Rebuild(AudioInputTextWithLength(LowAddress32(&m_sampleCounter), LowAddress32(&m_capacity),
                                               m_samples.Addresses(), 2),
                      pSynth != nullptr);
    JoinEngine();
    AddToRunningList();
}

CInstVlc::~CInstVlc()
{
    Stop();
    // When the whole document closes, the instance does not take itself off the engine's list.
    if (!IsDocumentClosing())
        LeaveEngine();
}

void CInstVlc::JoinEngine()
{
    CSynth* pEngine = GetSynth();
    // The flag keeps the instance from being added twice: the constructor joins already, and
    // StartRunning calls this again.
    if (!pEngine || m_inEngine)
        return;
    pEngine->AddAudioInInst(this);
    m_inEngine = true;
}

void CInstVlc::LeaveEngine()
{
    CSynth* pEngine = GetSynth();
    if (!pEngine || !m_inEngine)
        return;
    pEngine->RemoveAudioInInst(this);
    m_inEngine = false;
}

void CInstVlc::StartRunning()
{
    JoinEngine();
}

void CInstVlc::StopRunning()
{
    // The stream ends before the instance leaves the engine; a later StartRunning joins the engine
    // again but starts no stream.
    Stop();
    LeaveEngine();
}

std::vector<std::string> CInstVlc::BuildArguments()
{
    std::vector<std::string> args;
    const StringVector* pArray = GetInputAt(kVlcArgs)->R2L_GetStringArray(NewTriggerId());
    if (!pArray)
        return args;
    for (const CString& text : *pArray)
    {
        // Arguments beyond the first 256 are ignored.
        if (int(args.size()) == kMaxArguments)
            break;
        // An argument longer than its entry is cut to it.
        args.emplace_back(text.GetString(), std::min<size_t>(size_t(text.GetLength()), kMaxArgument));
    }
    return args;
}

// Also serves as a restart, since it first ends a stream that is still running. If opening fails,
// the reason is in m_startError and m_pStream is null, so IsRunning reports false.
void CInstVlc::Start()
{
    Stop();
    const std::vector<std::string> args = BuildArguments();
    float seconds = BufferSeconds();
    if (seconds <= 0.0f)
        seconds = 0.25f;
    CSynth* pEngine = GetSynth();
    const double rate = pEngine ? pEngine->GetSampleRate() : 44100.0;
    // The cap at 1e9 keeps the conversion to int in range. At 44100, 1 second gives 44100, while
    // 0.1 seconds gives 4410 and is raised to 11025.
    const int length = std::max(int(std::min(rate * seconds, 1e9)), kMinRingLength);
    // Every start is a new stream: its indices and its settling start afresh.
    m_ring.Reset(length);

    CString source = GetInputAt(0)->R2L_GetString(NewTriggerId());
    source.Trim();
    m_startError.clear();
    // Armed before the stream opens, because the decoding thread may deliver its first buffer
    // before Open returns.
    m_logPending = true;
    m_framesReceived = 0;
    m_pStream = CVlcAudioStream::Open(args, source.GetString(), this, &m_startError);
}

void CInstVlc::Stop()
{
    if (!m_pStream)
        return;
    // Destruction waits for libvlc's threads: nothing writes the ring after.
    m_pStream.reset();
    m_logText.Empty();
    m_ring.Zero();
}

void CInstVlc::PauseOrPlay()
{
    if (!m_pStream)
        return;
    // The state is read before Pause changes it: paused here means this call resumes, and only
    // then does the ring rejoin.
    if (m_pStream->GetState() == VlcState::kPaused)
        m_ring.Rejoin();
    m_pStream->Pause();
}

void CInstVlc::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    // Without the libvlc libraries no input does anything.
    if (!CheckVlcDlls(true, true))
        return;
    if (inIndex == kVlcStart)
        Start();
    else if (inIndex == kVlcPause)
        PauseOrPlay();
    else if (inIndex == kVlcStop)
        Stop();
}

CString CInstVlc::R2L_GetString(uint32_t /*triggerId*/, int outIndex, void* /*pContext*/)
{
    return outIndex == LogOutput() ? m_logText : CString();
}

// Runs on the decoding thread, so it touches only the ring and atomics and leaves the rest to
// events.
void CInstVlc::OnVlcSamples(const int16_t* pSamples, int channels, int rate, int frames, int bitsPerSample)
{
    const int distance = m_ring.Write(pSamples, channels, frames);
    m_framesReceived.fetch_add(frames, std::memory_order_relaxed);
    // The exchange lets just one buffer after each start write the log text, though every buffer
    // passes here.
    if (m_logPending.exchange(false))
    {
        CString text;
        text.Format("Media:\r\nchannels=%d,rate=%d,buffer=%d,bps=%d\r\n\r\nIndexes:\r\nwrite=%d, read=%d, diff=%d",
                    channels, rate, frames, bitsPerSample, m_ring.GetWriteIndex(), m_ring.GetReadIndex(),
                    distance);
        PostSyncEvent(new SyncEventString(text, kTagLog));
    }
    PostSyncEvent(new SyncEventBool(true, kTagAudio));
}

void CInstVlc::OnVlcEnded()
{
    PostSyncEvent(new SyncEventBool(true, kTagEnded));
}

void CInstVlc::OnSyncEvent(SyncEvent* pEvent)
{
    if (pEvent->GetTag() == kTagLog)
    {
        // A log of a stream stopped since is not shown.
        if (m_pStream && pEvent->GetString())
        {
            m_logText = *pEvent->GetString();
            if (LogOutput() >= 0)
                GetOutputAt(LogOutput())->L2R_TriggerId(NewTriggerId());
        }
        return;
    }
    // Decoded buffers and the end of the media are handled alike: both only prompt a fresh look at
    // the stream.
    OnAudioEvent();
}

void CInstVlc::OnAudioBlock(int count)
{
    // The program advances this counter through the block, so each block starts again at the head
    // of the arrays.
    m_sampleCounter = 0;
    // A block longer than the arrays takes only what they hold; the program
    // then wraps to their start.
    const int frames = std::clamp(count / 2, 0, kCapacity);
    m_ring.Read(m_samples.Channel(0), m_samples.Channel(1), frames);
}

void CInstVlc::R2L_AllocateOffsets(uint32_t passId, int& offset, int /*outIndex*/)
{
    m_program.AllocateOffsets(*this, passId, offset);
}

int CInstVlc::R2L_GetCodeSize(uint32_t passId, int section, int /*outIndex*/)
{
    return m_program.GetCodeSize(*this, passId, section);
}

void CInstVlc::R2L_Compile(uint32_t passId, int dataBase, int section, uint8_t* pCode, int& writePos,
                           int /*outIndex*/)
{
    m_program.Compile(*this, passId, dataBase, section, pCode, writePos);
}

void* CInstVlc::R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int /*outIndex*/)
{
    m_program.InitSound(*this, passId, pVoices, lane);
    return nullptr;
}

// ---- CInstAudioStreamIn

CInstAudioStreamIn::CInstAudioStreamIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstVlc(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

std::vector<std::string> CInstAudioStreamIn::BuildArguments()
{
    CSynth* pEngine = GetSynth();
    // The transcode is asked for at the engine's own rate, or 44100 without an engine, which is
    // also the rate Start sizes the ring by.
    return VlcTranscodeArguments(int(pEngine ? pEngine->GetSampleRate() : 44100.0f));
}

float CInstAudioStreamIn::BufferSeconds()
{
    CInstInput* pBuffer = GetInputAt(kStreamBuffer);
    // Unlinked gives one second, longer than the 0.25 floor that applies to a linked value.
    if (pBuffer->GetLinkCount() == 0)
        return 1.0f;
    const float seconds = pBuffer->R2L_GetFloat(NewTriggerId());
    // NaN and anything below the floor give the floor.
    return seconds >= 0.25f ? seconds : 0.25f;
}

void CInstAudioStreamIn::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (!CheckVlcDlls(true, true))
        return;
    switch (inIndex)
    {
    case kStreamStart:
        Start();
        break;
    case kStreamPause:
        // Pause counts only while playing or paused; from state 0 there is nothing to toggle.
        if (m_state > 0)
        {
            PauseOrPlay();
            // Turns 1 into 2 and 2 into 1 without waiting for libvlc, which pauses asynchronously.
            // The choice is also kept in m_toggledState, so that the UpdateState below can weigh
            // it against a state libvlc has not changed yet.
            m_toggledState = m_state == 2 ? 1 : 2;
            m_state = m_toggledState;
            GetOutputAt(kStateOutput)->L2R_TriggerId(NewTriggerId());
        }
        break;
    case kStreamStop:
        Stop();
        break;
    default:
        return;
    }
    UpdateState();
}

// Derives the state from the stream: 1 playing, 2 paused, and 0 for anything else or no stream.
// The output fires only when the result differs from the last one.
void CInstAudioStreamIn::UpdateState()
{
    int state = 0;
    if (CVlcAudioStream* pStream = GetStream())
    {
        switch (pStream->GetState())
        {
        case VlcState::kPlaying:
            state = 1;
            break;
        case VlcState::kPaused:
            state = 2;
            break;
        case VlcState::kStopped:
        case VlcState::kEnded:
            m_position = 100.0f;
            break;
        default:
            break;
        }
    }
    state = HeldPlayState(state, &m_toggledState);
    if (state != m_state)
    {
        m_state = state;
        GetOutputAt(kStateOutput)->L2R_TriggerId(NewTriggerId());
    }
}

void CInstAudioStreamIn::UpdatePosition()
{
    float position = 0.0f;
    // libvlc gives the position as a fraction, so 0.25 becomes 25 percent.
    if (m_state > 0 && GetStream())
        position = GetStream()->GetPosition() * 100.0f;
    else
        position = IsRunning() ? 100.0f : 0.0f;
    if (position != m_position)
    {
        m_position = position;
        GetOutputAt(kPositionOutput)->L2R_TriggerId(NewTriggerId());
    }
}

void CInstAudioStreamIn::OnAudioEvent()
{
    // The state comes first because UpdatePosition decides by m_state.
    UpdateState();
    UpdatePosition();
}

void CInstAudioStreamIn::AfterDuplicate()
{
    // The update methods fire only on a change, so a duplicate announces its state and position
    // here.
    GetOutputAt(kStateOutput)->L2R_TriggerId(NewTriggerId());
    GetOutputAt(kPositionOutput)->L2R_TriggerId(NewTriggerId());
}

// The factory creates each class by the name in this table.
static const CInstClassRow s_audioStreamClasses[] =
{
    { "CInstAudioStreamIn", &CreateInst<CInstAudioStreamIn> },  // 603
    { "CInstVlc", &CreateInst<CInstVlc> },                      // 657
};

void RegisterAudioStreamKinds(CInstFactory& factory)
{
    factory.AddClasses(s_audioStreamClasses);
}
