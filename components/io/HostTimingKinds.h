// The event kinds of the host transport: Sample Rate, Offline Mode, Tempo,
// Is Playing, VST Editor Open, Time Signature, Timing Info, Set Sample Rate,
// Clear Audio, Delay Compensation and Start Folder. Values come from the
// transport (audio/HostTransport.h); only Sample Rate and Timing Info
// trigger on their own. Main thread, or the thread that changes the rate.
#pragma once
#include "codegen/InstDynBase2.h"
#include "core/Inst.h"

class CInstFactory;

// ---- CInstSampleRate ----
// Joins the engine's sample-rate list while running; each change writes the
// process-wide sample rate and fires output 0.
class CInstSampleRate : public CInst
{
public:
    CInstSampleRate(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstSampleRate() override;
    CString GetDisplayName() override { return "Sample Rate"; }
    CString GetDescription() override { return "Outputs the current sample rate"; }
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    void OnSampleRateChanged() override;
    void StartRunning() override;
    void StopRunning() override;
    void Disable() override;
    void Enable() override;
};

// ---- CInstOfflineMode ----
class CInstOfflineMode : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Offline Mode"; }
    CString GetDescription() override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
};

// ---- CInstTempoFloat ----
class CInstTempoFloat : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Tempo"; }
    CString GetDescription() override { return "Outputs the current song's tempo when your VST is used within a host"; }
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
};

// ---- CInstIsPlayingBool ----
// Answers the engine's host playing flag. A host build would poll the host
// every 10 ms; with no host that tick has nothing to do, so this kind keeps
// no ticker.
class CInstIsPlayingBool : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Is Playing"; }
    CString GetDescription() override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
};

// ---- CInstVSTEditorOpen ----
class CInstVSTEditorOpen : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "VST Editor Open"; }
    CString GetDescription() override { return "Returns True if the editor window for an exported VST is open in a host"; }
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
};

// ---- CInstTimeSignatureFloat ----
// A code-stream base without code text: output 0 the numerator, any other
// the denominator; integer pulls answer 0.
class CInstTimeSignatureFloat : public CInstDynBase2
{
public:
    using CInstDynBase2::CInstDynBase2;
    CString GetDisplayName() override { return "Time Signature"; }
    CString GetDescription() override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t, int) override { return 0; }
};

// ---- CInstTimeInfo ----
// Output 0 the rate (fired on every change), 1 the tempo (BPM input, read
// on any trigger, never fired by it), 2 playing.
class CInstTimeInfo : public CInst
{
public:
    CInstTimeInfo(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstTimeInfo() override;
    CString GetDisplayName() override { return "Timing Info"; }
    CString GetDescription() override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void OnSampleRateChanged() override;
    void StartRunning() override;
    void StopRunning() override;
    void Disable() override;
    void Enable() override;

    // -1 leaves a value unchanged; each change fires its output.
    void Update(float sampleRate, float tempo, int playing);

private:
    float m_sampleRate = 44100.0f;
    float m_tempo = 120.0f;
    bool m_playing = false;
};

// ---- CInstSetSampleRate ----
// Set (input 1) asks the engine for Rate limited to 1000..192000; output 0
// fires when the rate was out of range or the engine refused it.
class CInstSetSampleRate : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Set Sample Rate"; }
    CString GetDescription() override { return "Allows you to request a particular sample rate"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

    static constexpr int kMinRate = 1000;
    static constexpr int kMaxRate = 192000;
};

// ---- CInstClearAudio ----
class CInstClearAudio : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Clear Audio"; }
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
};

// ---- CInstVSTDelayCompensation ----
class CInstVSTDelayCompensation : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Delay Compensation"; }
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

    int32_t GetLatency() const { return m_latency; }
    bool IsLatencySet() const { return m_latencySet; }

private:
    int32_t m_latency = 0;
    bool m_latencySet = false;
};

// ---- CInstPluginFolder ----
// The running program's folder; announced once after the document loaded.
class CInstPluginFolder : public CInst
{
public:
    CInstPluginFolder(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Start Folder"; }
    CString GetDescription() override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
};

void RegisterHostTimingKinds(CInstFactory& factory);
