// Glide: a stream that moves linearly towards a changing target over a given
// number of samples, re-aimed every 128 samples; and the dezippers, modules
// built from built-in module 198 (a Glide whose length an Int constant
// feeds), which set that length from a time in milliseconds.
#pragma once
#include "codegen/InstDynBase2.h"
#include "core/InstCustomPrimitive.h"

#include <memory>

// Main thread: construction. Code assembled once per class; ResetState
// releases the class's copy.
class CInstGlide : public CInstDynBase2
{
public:
    CInstGlide(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstGlide() override;
    CString GetDisplayName() override { return "Glide"; }
    CString GetDescription() override
    {
        return "Smoothes transitions between values.\nYou can set the transition time in samples";
    }
    void ResetState() override { s_code.reset(); }

    static CString ProgramText();

private:
    static std::shared_ptr<CCode> s_code;
};

// De-zipper (535): the module of resource 198. While running it is in the
// engine's sample-rate list; the rate, a trigger on "Dur" (input 1) and a
// duplication recompute the glide length. Main thread, but
// OnSampleRateChanged also on whichever thread the engine notifies from.
class CInstDezip2 : public CInstCustomPrimitive
{
public:
    static constexpr int kModuleResource = 198;
    static constexpr float kDefaultMs = 40.0f;

    CInstDezip2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDezip2() override;
    CString GetDisplayName() override { return "De-zipper"; }
    CString GetDescription() override;

    void StartRunning() override;
    void StopRunning() override;
    void Disable() override;
    void Enable() override;
    void AfterDuplicate() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // "Dur" in ms (0: 40) at the engine's rate, in whole blocks of 128
    // samples, into the module's Int constant, which fires it to the Glide.
    void OnSampleRateChanged() override;

    // The glide length of ms at sampleRate: a multiple of 128 samples.
    static int GlideLength(float ms, float sampleRate);
};

// Dezipper (534): the same module and behaviour as the De-zipper. Its own
// module resource (197) is not part of this build, so it stands on 198;
// both store only their instance header, so the saved form is unchanged.
class CInstDezip : public CInstDezip2
{
public:
    using CInstDezip2::CInstDezip2;
    CString GetDisplayName() override { return "Dezipper"; }
};

class CInstFactory;
// Registers 533, 534 and 535; main thread, at start-up.
void RegisterGlideKinds(CInstFactory& factory);
