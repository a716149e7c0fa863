// CInstVlcBase (start with its probe off the main thread, the frame buffers
// and their lock, the copy into the frame image), Video Stream In and
// VlcBitmap.
#include "components/io/video/VideoStreamIn.h"

#include "components/io/video/PlayState.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"
#include "core/SyncEvent.h"
#include "platform/graphics/Image.h"
#include "platform/vision/FrameView.h"
#include "platform/vision/Frames.h"

#include <algorithm>
#include <cstring>

namespace
{
// Video Stream In's connectors.
constexpr int kInStart = 3;
constexpr int kInStep = 4;
constexpr int kInPause = 5;
constexpr int kInStop = 6;
constexpr int kInManual = 7;
constexpr int kInGrab = 8;
constexpr int kInMute = 9;
constexpr int kOutFrame = 0;
constexpr int kOutState = 1;
constexpr int kOutPosition = 2;
// VlcBitmap's.
constexpr int kBitmapStart = 0;
constexpr int kBitmapStop = 1;
constexpr int kBitmapUrl = 2;
constexpr int kBitmapFrame = 5;
}

CInstVlcBase::CInstVlcBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CSyncInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstVlcBase::~CInstVlcBase()
{
    // The order matters: the probe's thread uses this object, and the decoder writes into the
    // buffers, so both have ended before DropFrames empties them.
    StopProbe();
    if (m_pPlayer)
        m_pPlayer->Stop();
    m_pPlayer.reset();
    DropFrames();
}

CString CInstVlcBase::PullLocation()
{
    return GetInputAt(0)->R2L_GetString(NewTriggerId());
}

void CInstVlcBase::SetManual(bool manual)
{
    std::lock_guard<std::mutex> hold(m_bufferLock);
    m_manual = manual;
}

void CInstVlcBase::ClearGrab()
{
    std::lock_guard<std::mutex> hold(m_bufferLock);
    m_grabRequested = false;
}

// Blocks until the probe function returns; the cancel flag is there to shorten that wait. The flag
// is lowered again afterwards because the next probe is handed the same one.
void CInstVlcBase::StopProbe()
{
    if (m_probe.joinable())
    {
        m_cancelProbe = true;
        m_probe.join();
    }
    m_cancelProbe = false;
    m_probing = false;
}

// Runs in two halves. A location that was opened last time reuses its known size and goes straight
// to FinishStart; any other is probed on a thread, and the kTagProbed event brings control back to
// OnSyncEvent, which calls FinishStart on the main thread.
void CInstVlcBase::Start()
{
    if (!GetSynth() || !CheckVlcDlls(true, true))
        return;
    Stop();
    const std::string location = PullLocation().GetString();
    m_pPlayer.reset();
    if (location == m_lastSource && m_width > 0 && m_height > 0)
    {
        FinishStart(location);
        return;
    }
    // A dead URL must not hold the window: the probe waits on a thread of
    // its own and reports back through the queue.
    m_probing = true;
    m_probeLocation = location;
    m_probedWidth = 0;
    m_probedHeight = 0;
    // The location is captured by value, so the thread does not read the main thread's strings.
    // Posting comes last: by the time the event is handled, both sizes are stored.
    m_probe = std::thread([this, location] {
        const VlcVideoSize size = ProbeVlcVideoSize(location, kProbeSeconds, &m_cancelProbe);
        m_probedWidth = size.width;
        m_probedHeight = size.height;
        PostSyncEvent(new SyncEventBool(true, kTagProbed));
    });
}

// Needs m_width and m_height set, by the probe or by an earlier start. If the player cannot be
// made or opened, the frames are dropped and m_lastSource keeps its old value.
void CInstVlcBase::FinishStart(const std::string& location)
{
    m_pPlayer = CVlcVideoPlayer::Create();
    if (m_pPlayer && m_pPlayer->Open(location))
    {
        // The buffers must exist before Play, since the decoder asks for them through LockFrame.
        // Pictures that arrive before m_playing is set go to the scratch buffer and post no event.
        SetUpFrames();
        m_pPlayer->Play();
        {
            std::lock_guard<std::mutex> hold(m_bufferLock);
            m_playing = true;
        }
        m_lastSource = location;
        OnStarted();
        return;
    }
    m_pPlayer.reset();
    DropFrames();
}

void CInstVlcBase::SetUpFrames()
{
    // Each side is limited by itself, so a large picture can change its proportions: 1920 x 1080
    // becomes 1600 x 1080, and each buffer then takes 1600 * 1080 * 4 = 6912000 bytes. The player
    // gets the same limited size below, so its pictures fit the buffers.
    m_width = std::clamp(m_width, 1, kMaxWidth);
    m_height = std::clamp(m_height, 1, kMaxHeight);
    const size_t bytes = size_t(m_width) * size_t(m_height) * 4;
    {
        std::lock_guard<std::mutex> hold(m_bufferLock);
        m_front.assign(bytes, 0);
        m_scratch.assign(bytes, 0);
    }
    // The view is made from the frame, so it goes before the frame does.
    m_pView.reset();
    vision::DeleteFrame(m_pFrame);
    m_pFrame = vision::NewFrame(m_height, m_width, 4);
    m_viewStale = false;
    m_pPlayer->SetFrameTarget(this, m_width, m_height);
}

// Call this only when the player is stopped or gone, because LockFrame hands out pointers into
// these vectors. Afterwards the image and bitmap outputs give null until the next SetUpFrames.
void CInstVlcBase::DropFrames()
{
    m_pView.reset();
    vision::DeleteFrame(m_pFrame);
    m_pFrame = nullptr;
    std::lock_guard<std::mutex> hold(m_bufferLock);
    m_front.clear();
    m_scratch.clear();
}

void CInstVlcBase::Stop()
{
    // A start still probing is abandoned.
    StopProbe();
    if (!m_pPlayer)
        return;
    {
        // Cleared before the player stops, so pictures still arriving meanwhile land in the
        // scratch buffer and post no event. The player object itself stays, and the next Start
        // replaces it.
        std::lock_guard<std::mutex> hold(m_bufferLock);
        m_playing = false;
    }
    // Not under the lock: stopping waits for the decoder, which may be
    // waiting for the lock.
    m_pPlayer->Stop();
}

// A request made while stopped or in automatic mode is dropped, not kept for later.
void CInstVlcBase::RequestGrab()
{
    std::lock_guard<std::mutex> hold(m_bufferLock);
    if (m_playing && m_manual)
        m_grabRequested = true;
}

void* CInstVlcBase::LockFrame()
{
    // Held until UnlockFrame: the picture is written under the lock.
    m_bufferLock.lock();
    // The decoder gets a buffer to write to in either case; an unwanted picture simply goes where
    // nobody reads it. The flags change only under this lock, so the choice still holds in
    // UnlockFrame.
    const bool dropped = (m_manual && !m_grabRequested) || !m_playing;
    return dropped ? m_scratch.data() : m_front.data();
}

void CInstVlcBase::UnlockFrame()
{
    // The exact opposite of the dropped test in LockFrame: an event is posted only for a picture
    // that went into the front buffer. The event's value tells the main thread whether it was a
    // grab.
    if (m_playing && (!m_manual || m_grabRequested))
    {
        // A grab is one picture: later pictures go to the scratch buffer
        // until the next request.
        const bool grabbed = m_manual;
        if (grabbed)
            m_grabRequested = false;
        PostSyncEvent(new SyncEventBool(grabbed, kTagFrame));
    }
    m_bufferLock.unlock();
}

// Goes through the queue so that OnPlayerChanged runs on the main thread.
void CInstVlcBase::PlayerChanged()
{
    PostSyncEvent(new SyncEventBool(true, kTagPlayer));
}

void CInstVlcBase::OnSyncEvent(SyncEvent* pEvent)
{
    switch (pEvent->GetTag())
    {
    case kTagProbed:
        // Posting is the thread's last step, so this join is short. It is also needed: assigning a
        // new thread to one that is still joinable ends the program.
        if (m_probe.joinable())
            m_probe.join();
        m_probing = false;
        if (m_cancelProbe)
            return;
        // A failed probe leaves the last source as it was: the next start
        // probes again.
        if (m_probedWidth > 0 && m_probedHeight > 0)
        {
            m_width = m_probedWidth;
            m_height = m_probedHeight;
            FinishStart(m_probeLocation);
        }
        else
        {
            OnPlayerChanged();
        }
        return;
    case kTagPlayer:
        OnPlayerChanged();
        return;
    default:
        break;
    }
    // The event carries no pixels. If two pictures arrive before the first event is handled, both
    // events copy the newer one.
    if (m_pFrame)
    {
        const vision::FrameShape shape = vision::ShapeOf(*m_pFrame);
        const size_t row = size_t(m_width) * 4;
        std::lock_guard<std::mutex> hold(m_bufferLock);
        // An event may have been queued before a restart changed the size, so the copy is made
        // only when frame and buffer agree. It goes row by row because the frame's step may be
        // wider than its width * 4 bytes.
        if (shape.data && m_front.size() >= row * size_t(shape.rows) && shape.cols == m_width)
        {
            for (int r = 0; r < shape.rows; r++)
                std::memcpy(shape.data + size_t(r) * shape.step, m_front.data() + size_t(r) * row, row);
        }
        m_viewStale = true;
    }
    // A grabbed picture answers its request even when the decoder has
    // cleared it already.
    if (pEvent->GetBool() && *pEvent->GetBool())
    {
        std::lock_guard<std::mutex> hold(m_bufferLock);
        m_grabRequested = true;
    }
    OnFrame();
}

// The view is built at most once per copied frame, however often it is pulled. It stays owned
// here, and the next rebuild, start or drop deletes it, so callers must not keep the pointer.
gfx::Bitmap* CInstVlcBase::R2L_GetBitmap(uint32_t /*triggerId*/, int /*outIndex*/)
{
    if (!m_pFrame)
        return nullptr;
    if (!m_pView || m_viewStale)
    {
        m_pView.reset(vision::MakeFrameView(*m_pFrame));
        m_viewStale = false;
    }
    return m_pView.get();
}

// ---- Video Stream In

CInstVideoStreamIn::CInstVideoStreamIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstVlcBase(pSynth, pParent, pSymbol, x, y)
{
}

CString CInstVideoStreamIn::GetDescription()
{
    return "Allows you to stream video from a local or network media file. The video is delivered as a stream of "
           "bitmaps unless the manual input is set to true, in which case you then have control over when a frame "
           "is grabbed";
}

// Cases that can change the play state break and reach UpdateState; the others return.
void CInstVideoStreamIn::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (!CheckVlcDlls(true, true))
        return;
    CVlcVideoPlayer* pPlayer = GetPlayer();
    switch (inIndex)
    {
    case kInStart:
        // Pulled before Start, because the decoder consults the flag from its first picture on.
        // This is also why a Manual trigger without a player can be ignored.
        SetManual(GetInputAt(kInManual)->R2L_GetBoolean(NewTriggerId()));
        Start();
        break;
    case kInStep:
        if (!pPlayer)
            return;
        pPlayer->NextFrame();
        RequestGrab();
        break;
    case kInPause:
        if (!pPlayer)
            return;
        pPlayer->TogglePause();
        // From playing (1) this expects 2. UpdateState then shows 2 at once, even while libvlc
        // still reports 1, and the hold ends when libvlc reports 2. If the player is stopped, the
        // reported 0 clears the expectation.
        m_toggledState = m_state == 2 ? 1 : 2;
        break;
    case kInStop:
        if (!pPlayer)
            return;
        Stop();
        break;
    case kInManual:
        if (pPlayer)
            SetManual(GetInputAt(kInManual)->R2L_GetBoolean(NewTriggerId()));
        return;
    case kInGrab:
        if (pPlayer)
            RequestGrab();
        return;
    case kInMute:
        if (pPlayer)
            pPlayer->SetMute(GetInputAt(kInMute)->R2L_GetBoolean(NewTriggerId()));
        return;
    default:
        return;
    }
    UpdateState();
}

void CInstVideoStreamIn::OnStarted()
{
    // Every start creates a new player, so the mute setting has to be applied again.
    GetPlayer()->SetMute(GetInputAt(kInMute)->R2L_GetBoolean(NewTriggerId()));
    UpdateState();
}

void CInstVideoStreamIn::OnPlayerChanged()
{
    UpdateState();
    UpdatePosition();
}

void CInstVideoStreamIn::UpdateState()
{
    int state = 0;
    if (CVlcVideoPlayer* pPlayer = GetPlayer())
        state = pPlayer->IsPaused() ? 2 : pPlayer->IsPlaying() ? 1 : 0;
    state = HeldPlayState(state, &m_toggledState);
    if (state != m_state)
    {
        // Stored before the trigger, so that whatever pulls the output in response gets the new
        // state.
        m_state = state;
        GetOutputAt(kOutState)->L2R_TriggerId(NewTriggerId());
    }
}

// Relies on m_state, so UpdateState goes first. A player position of 0.25 gives 25. Only Stop
// clears the playing flag, so a video that ran to its end shows 100 and a stopped one 0.
void CInstVideoStreamIn::UpdatePosition()
{
    float position = 0.0f;
    if (m_state > 0 && GetPlayer())
        position = GetPlayer()->GetPosition() * 100.0f;
    else
        position = IsPlayingFlag() ? 100.0f : 0.0f;
    if (position != m_position)
    {
        m_position = position;
        GetOutputAt(kOutPosition)->L2R_TriggerId(NewTriggerId());
    }
}

void CInstVideoStreamIn::OnFrame()
{
    // In automatic mode, a picture event still queued when Stop was called updates state and
    // position but does not fire the Frame output.
    if (!IsManual() && !IsPlayingFlag() && !IsGrabRequested())
    {
        UpdateState();
        UpdatePosition();
        return;
    }
    // Cleared before the output fires, so a new grab requested in response to this frame is not
    // lost.
    ClearGrab();
    GetOutputAt(kOutFrame)->L2R_TriggerId(NewTriggerId());
    UpdateState();
    UpdatePosition();
}

// ---- VlcBitmap

CInstVlcBitmap::CInstVlcBitmap(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstVlcBase(pSynth, pParent, pSymbol, x, y)
{
    // Nothing in this class switches it back, so each picture that reaches the output needs its
    // own trigger on the Frame input.
    SetManual(true);
}

void CInstVlcBitmap::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex == kBitmapStart)
        Start();
    else if (inIndex == kBitmapStop)
        Stop();
    else if (inIndex == kBitmapFrame)
        RequestGrab();
}

CString CInstVlcBitmap::PullLocation()
{
    return GetInputAt(kBitmapUrl)->R2L_GetString(NewTriggerId());
}

void CInstVlcBitmap::OnFrame()
{
    ClearGrab();
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

static const CInstClassRow s_videoStreamClasses[] =
{
    { "CInstVlcBitmap", &CreateInst<CInstVlcBitmap> },          // 660
    { "CInstVideoStreamIn", &CreateInst<CInstVideoStreamIn> },  // 661
};

void RegisterVideoStreamKinds(CInstFactory& factory)
{
    factory.AddClasses(s_videoStreamClasses);
}
