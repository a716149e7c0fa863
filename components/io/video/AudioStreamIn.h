// The audio of a media source through libvlc into two Mono streams: VLC
// (657: libvlc's arguments from its Args array) and Audio Stream In (603:
// fixed arguments that transcode to 16-bit samples at the engine's rate,
// play state and position). libvlc's decoding thread fills a ring; once a
// block the audio thread moves the block's samples into two arrays; the
// per-sample program moves one sample a channel into the outputs.
#pragma once
#include "audio/SynthInterfaces.h"
#include "components/io/AudioInputBase.h"
#include "components/io/video/SampleRing.h"
#include "core/SyncInst.h"
#include "platform/video/VlcAudio.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CInstFactory;

// Main thread, except OnAudioBlock (the audio thread, inside the engine's
// block) and the receiver's calls (libvlc's decoding thread).
class CInstVlc : public CSyncInst, public CAudioInBlockInst, private IVlcAudioReceiver
{
public:
    // The length of each sample array: the longest block the engine hands
    // its components, and never less than the 4608 samples libvlc's blocks
    // were sized for.
    static const int kCapacity;

    CInstVlc(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstVlc() override;

    CString GetDisplayName() override { return "VLC"; }
    CString GetDescription() override { return "Allows you to stream data into Kestrune using VLC"; }

// ---- State (tests and diagnostics)
    const CString& GetCodeText() const { return m_program.GetCodeText(); }
    CCode* GetCodeObject() const { return m_program.GetCode(); }
    int GetRingLength() const { return m_ring.GetLength(); }
    const CSampleRing& GetRing() const { return m_ring; }
    const CChannelBuffers& GetSampleArrays() const { return m_samples; }
    // The cells the program reads: the sample counter and the capacity.
    const int32_t* GetCounterCell() const { return &m_sampleCounter; }
    const int32_t* GetCapacityCell() const { return &m_capacity; }
    bool IsRunning() const { return m_pStream != nullptr; }
    // What the first decoded buffer after the last start said; empty before
    // it and after a stop.
    const CString& GetLogText() const { return m_logText; }
    // Sample frames decoded since the last start.
    int64_t GetFramesReceived() const { return m_framesReceived.load(std::memory_order_relaxed); }
    // Why the last start made no player; empty after a good one.
    const std::string& GetStartError() const { return m_startError; }

// ---- Operations this class adds
    // libvlc's arguments for the instance.
    virtual std::vector<std::string> BuildArguments();
    // The ring's length in seconds (0 or less: 0.25).
    virtual float BufferSeconds() { return 0.25f; }
    // Main thread, once per decoded buffer and at the media's end.
    virtual void OnAudioEvent() {}
    // The output the first decoded buffer's log text fires; -1: none.
    virtual int LogOutput() const { return 2; }
    void Start();
    void Stop();
    // Toggles libvlc's pause while running.
    void PauseOrPlay();

// ---- Overrides of CInst and CSyncInst
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    bool TriggerOnConnect(int inIndex) override { return false; }
    void StartRunning() override;
    void StopRunning() override;
    void OnSyncEvent(SyncEvent* pEvent) override;

// ---- CAudioInBlockInst: count is twice the block's frames
    void OnAudioBlock(int count) override;

// ---- Stream walks (the program's)
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    int R2L_GetCodeSize(uint32_t passId, int section, int outIndex) override;
    void R2L_Compile(uint32_t passId, int dataBase, int section, uint8_t* pCode, int& writePos,
                     int outIndex) override;
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int outIndex) override;
    int R2L_GetOffset(int outIndex) override { return m_program.GetOffset(outIndex); }
    CCode* R2L_GetCode(uint32_t triggerId, int outIndex) override { return m_program.GetCode(); }

// ---- The decoding thread's steps (tests call them to stand in for libvlc)
    void OnVlcSamples(const int16_t* pSamples, int channels, int rate, int frames, int bitsPerSample) override;
    void OnVlcEnded() override;

protected:
    CVlcAudioStream* GetStream() const { return m_pStream.get(); }

private:
    void JoinEngine();
    void LeaveEngine();

    enum EEventTag { kTagAudio = 0, kTagLog = 1, kTagEnded = 2 };

    CSampleRing m_ring;
    CChannelBuffers m_samples;          // left, right: kCapacity each, low memory
    int32_t m_sampleCounter = 0;        // advanced by the program
    int32_t m_capacity;                 // the program's wrap
    CAudioInputProgram m_program;
    std::unique_ptr<CVlcAudioStream> m_pStream;
    std::string m_startError;
    CString m_logText;
    std::atomic<bool> m_logPending { true };
    std::atomic<int64_t> m_framesReceived { 0 };
    bool m_inEngine = false;
};

// Audio Stream In (603).
class CInstAudioStreamIn : public CInstVlc
{
public:
    CInstAudioStreamIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    CString GetDisplayName() override { return "Audio Stream In"; }
    CString GetDescription() override { return "Allows you to stream audio into Kestrune"; }

    int GetState() const { return m_state; }
    float GetPosition() const { return m_position; }

    std::vector<std::string> BuildArguments() override;
    float BufferSeconds() override;
    void OnAudioEvent() override;
    // Its output 2 is State: the log text has no output to fire.
    int LogOutput() const override { return -1; }

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override { return outIndex == 2 ? m_state : 0; }
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override { return outIndex == 3 ? m_position : 0.0f; }
    void AfterDuplicate() override;

private:
    void UpdateState();
    void UpdatePosition();

    int m_state = 0;            // 0 stopped, 1 playing, 2 paused
    // The state Pause/Play chose, held until libvlc (which pauses
    // asynchronously) reports it or stops; 0: none.
    int m_toggledState = 0;
    float m_position = 0.0f;    // percent
};

// Main thread, once at start-up (tests may call it again: it replaces).
void RegisterAudioStreamKinds(CInstFactory& factory);
