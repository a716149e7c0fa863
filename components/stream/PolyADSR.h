// The per-voice envelopes of poly sections: ADSR (automatic), ADSR4
// (automatic), ADSR (manual) and Envelope Control. Each keeps its whole
// state per lane in its code variables; the voice group drives it only
// through the lane's stage and fast-release cells. Voice groups are
// audio/SoundProcess.*, the section hooks PolyToMono.*.
#pragma once
#include "codegen/InstDynBase2.h"
#include "components/stream/PolyToMono.h"

#include <memory>

class CSoundProcess;

// Threads: construction and code building on the main thread; the voice
// hooks (CompileVoiceStage, CompileVoiceRelease, OnVoiceRelease, OnCodeBuilt)
// under the global audio lock on whichever thread delivers the voice event
// or runs the compile. The programs run on the audio thread.
class CInstPolyADSRBase : public CInstDynBase2, public CVoiceReleaseListener
{
public:
    CInstPolyADSRBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    // The inputs that feed stream constants, then AddEnvelope; the code's
    // variables join the record only on the first registration.
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    // The lane's stage and fast-release cells join the group's list A (Hold
    // on) or list B.
    void CompileVoiceRelease(uint32_t passId, CSoundProcess* pVoices, int lane) override;

protected:
    // The inputs R2L_InitData passes the record through.
    virtual void ForwardInitData(uint32_t /*passId*/, StreamInitContext* /*pContext*/) {}
    void Register(uint32_t passId, CSoundProcess* pVoices, int lane, bool hold, bool wait);
};

// The instructions the automatic ADSR's steady-state paths are written with
// (its full program is SSE2 in every form; every form writes the same bits).
enum class EAdsrForms
{
    Sse2,
    Sse41,      // the all-sustaining test by ptest
    Avx,        // and three-operand VEX forms where they save a copy
};
// Avx where the processor has AVX, else Sse41 where it has SSE4.1, else
// Sse2. Any thread.
EAdsrForms AdsrFormsForProcessor();
// The automatic ADSR's level while a lane sustains, clamp(sustain + 0) to
// [0, 1] as its text computed it, bit for bit: written beside the sustain
// level (its "heldLevel" variable) so the held paths only copy it.
float AdsrHeldLevel(float sustain);

// What the three ADSRs share: the increments of a lane from A, D, S, R and
// the restart of the release increment at a note release.
class CInstPolyADSRCommon : public CInstPolyADSRBase
{
public:
    enum EVariant
    {
        variantAutomatic,   // per sample, durations at least 2
        variantFour,        // every 4th sample, four-fold increments
        variantManual,      // Gate and Trig inputs, durations at least 5
    };

    CInstPolyADSRCommon(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, EVariant variant);

    // Steps 1 to 4: sustain, attack, decay, release, relSamples of the lane.
    void CompileVoiceStage(uint32_t passId, CSoundProcess* pVoices, int lane) override;
    void CompileVoiceRelease(uint32_t passId, CSoundProcess* pVoices, int lane) override;
    // "bcalculated" of the lane back to 0: the release increment is
    // recomputed from the level the release begins at.
    void OnVoiceRelease(CSoundProcess* pVoices, int lane) override;
    void* OnCodeBuilt(uint32_t passId, CSoundProcess* pVoices, int lane, int extra) override;

    // The program text of a variant (gateLinked: the manual ADSR's Gate
    // input has a link; an unlinked Gate reads open; forms: the automatic
    // variant's steady-state tests, the others ignore it).
    static CString ProgramText(EVariant variant, bool gateLinked = true, bool trigLinked = true,
                               EAdsrForms forms = EAdsrForms::Sse2);

protected:
    const EVariant m_variant;
};

// ---- CInstPolyADSRsr ----
class CInstPolyADSRsr : public CInstPolyADSRCommon
{
public:
    CInstPolyADSRsr(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "ADSR (automatic)"; }
    CString GetDescription() override;
    void ResetState() override;

private:
    static std::shared_ptr<CCode> s_code;
};

// ---- CInstPolyADSR2 ----
class CInstPolyADSR2 : public CInstPolyADSRCommon
{
public:
    CInstPolyADSR2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "ADSR4 (automatic)"; }
    CString GetDescription() override;
    void ResetState() override;

private:
    static std::shared_ptr<CCode> s_code;
};

// ---- CInstPolyADSR2Trig ----
// Per-instance code: the text depends on whether Gate and Trig are linked.
// An edit tells the component of each link it makes or removes; a load
// reads the links without telling anyone, so a loaded component looks at
// its links once the load has ended (the after-load list), as a pasted one
// does.
class CInstPolyADSR2Trig : public CInstPolyADSRCommon
{
public:
    CInstPolyADSR2Trig(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "ADSR (manual)"; }
    CString GetDescription() override;
    void OnInputLinkChanged(int inIndex) override;
    void AfterDuplicate() override;

protected:
    void ForwardInitData(uint32_t passId, StreamInitContext* pContext) override;

private:
    bool IsInputLinked(int inIndex);
    // Builds the text again when Gate's or Trig's links no longer match
    // the text's (nothing when they do).
    void MatchTextToLinks();
    void BuildText();

    uint8_t m_gateCode = 1;         // always: the gate program is emitted
    uint8_t m_perSample = 1;        // always: per-sample increments
    bool m_gateLinked = false;
    bool m_trigLinked = false;
};

// ---- CInstPolyADSRsrStage ----
// Envelope Control: the stage and fast-release mask for custom envelopes.
class CInstPolyADSRsrStage : public CInstPolyADSRBase
{
public:
    CInstPolyADSRsrStage(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Envelope Control"; }
    CString GetDescription() override;
    void CompileVoiceRelease(uint32_t passId, CSoundProcess* pVoices, int lane) override;
    void OnVoiceRelease(CSoundProcess* /*pVoices*/, int /*lane*/) override {}
    void* OnCodeBuilt(uint32_t passId, CSoundProcess* pVoices, int lane, int extra) override;
    void ResetState() override;

    static CString ProgramText();

protected:
    void ForwardInitData(uint32_t passId, StreamInitContext* pContext) override;

private:
    static std::shared_ptr<CCode> s_code;
};

class CInstFactory;
// Registers 28, 217, 461 and 481; main thread, at start-up.
void RegisterEnvelopeKinds(CInstFactory& factory);
