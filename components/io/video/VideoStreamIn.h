// Video through libvlc into image frames: Video Stream In (661: automatic
// or manual frames, play state and position) and VlcBitmap (660: manual
// frames only) on CInstVlcBase. libvlc decodes on its own threads into the
// component's buffers; each delivered frame is copied on the main thread
// into the frame image (8-bit, 4 channels, blue-green-red-x) that the
// Frame output offers, with its drawing-layer view.
#pragma once
#include "core/SyncInst.h"
#include "platform/video/VlcVideo.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CInstFactory;
namespace cv { class Mat; }
namespace gfx { class Bitmap; }

// Main thread, except LockFrame/UnlockFrame (libvlc's decoding thread) and
// the probe (a worker thread of its own).
class CInstVlcBase : public CSyncInst, private IVlcFrameTarget
{
public:
    static constexpr int kMaxWidth = 1600;
    static constexpr int kMaxHeight = 1200;
    // How long the probe waits for a location's first picture.
    static constexpr double kProbeSeconds = 30.0;

    CInstVlcBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    // Stops the player and the probe (joined) before the queue's records go.
    ~CInstVlcBase() override;

    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) override;
    cv::Mat* R2L_GetImage(uint32_t triggerId, int outIndex) override { return m_pFrame; }
    bool TriggerOnConnect(int inIndex) override { return false; }
    void OnSyncEvent(SyncEvent* pEvent) override;

// ---- Operations this base adds
    // Main thread, after each frame copied into the frame image.
    virtual void OnFrame() {}
    // Main thread, once the player of a start plays.
    virtual void OnStarted() {}
    // Main thread: the player began playing, paused, stopped, ended or
    // failed (or a probe found nothing).
    virtual void OnPlayerChanged() {}
    // A new location is probed off the main thread first (up to
    // kProbeSeconds); the player starts when the probe has found a size.
    void Start();
    void Stop();
    void RequestGrab();

    bool HasPlayer() const { return m_pPlayer != nullptr; }
    bool IsProbing() const { return m_probing; }
    bool IsPlayingFlag() const { return m_playing; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const std::string& GetLastSource() const { return m_lastSource; }

protected:
    CVlcVideoPlayer* GetPlayer() const { return m_pPlayer.get(); }
    bool IsManual() const { return m_manual; }
    void SetManual(bool manual);
    bool IsGrabRequested() const { return m_grabRequested; }
    void ClearGrab();
    // The source to open: input 0's text (both kinds read input 0).
    virtual CString PullLocation();

private:
    enum EEventTag { kTagFrame = 0, kTagProbed = 1, kTagPlayer = 2 };

    void* LockFrame() override;
    void UnlockFrame() override;
    void PlayerChanged() override;
    void FinishStart(const std::string& location);
    void SetUpFrames();
    void DropFrames();
    void StopProbe();

    std::unique_ptr<CVlcVideoPlayer> m_pPlayer;
    // The decoder writes front or scratch while it holds m_bufferLock (from
    // LockFrame to UnlockFrame); the main thread copies front under it, so
    // a frame is never seen half written. The flags are read by the
    // decoder under it and written by the main thread under it.
    std::mutex m_bufferLock;
    std::vector<uint8_t> m_front;
    std::vector<uint8_t> m_scratch;
    bool m_playing = false;
    bool m_manual = false;
    bool m_grabRequested = false;

    cv::Mat* m_pFrame = nullptr;                // owned
    std::unique_ptr<gfx::Bitmap> m_pView;       // made from the frame on demand
    bool m_viewStale = false;
    int m_width = 0;
    int m_height = 0;
    std::string m_lastSource;

    std::thread m_probe;
    std::atomic<bool> m_cancelProbe { false };
    bool m_probing = false;
    std::string m_probeLocation;                // main thread
    std::atomic<int> m_probedWidth { 0 };       // written by the probe
    std::atomic<int> m_probedHeight { 0 };
};

// Video Stream In (661).
class CInstVideoStreamIn : public CInstVlcBase
{
public:
    CInstVideoStreamIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    CString GetDisplayName() override { return "Video Stream In"; }
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override { return outIndex == 1 ? m_state : 0; }
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override { return outIndex == 2 ? m_position : 0.0f; }
    void OnFrame() override;
    void OnStarted() override;
    void OnPlayerChanged() override;

    int GetState() const { return m_state; }
    float GetPosition() const { return m_position; }
    // Main thread: the state and position from the player now.
    void UpdateState();
    void UpdatePosition();

private:
    int m_state = 0;            // 0 stopped, 1 playing, 2 paused
    float m_position = 0.0f;    // percent
    int m_toggledState = 0;     // held until libvlc carries out Pause/Play
};

// VlcBitmap (660): manual frames only.
class CInstVlcBitmap : public CInstVlcBase
{
public:
    CInstVlcBitmap(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override { return CString(); }
    void OnFrame() override;

protected:
    // Input 0 is the Start trigger, which carries no text: the location is
    // the URL input's.
    CString PullLocation() override;
};

// Main thread, once at start-up (tests may call it again: it replaces).
void RegisterVideoStreamKinds(CInstFactory& factory);
