// The Impulse: a stream component whose program outputs 1 on the first
// sample of a lane and 0 afterwards, and a voice source of its engine that
// starts one voice group of its own each time the engine compiles.
#pragma once
#include "codegen/InstDynBase2.h"

#include <cstdint>
#include <vector>

class CSoundProcess;

CString ImpulseText();

// Construction, destruction, vCompile and L2R_TriggerId run on the main
// thread (the engine calls vCompile inside its compile, under the global
// audio lock). DetachVoices comes from a voice group that is destroyed or
// cleared, on the main thread or in the audio thread's lane update, always
// under the global audio lock.
//
// The component has no input, so no trigger ever arrives through a link.
// It fires itself instead: every engine compile that reaches the voice
// sources (full compile or rebuild of the running output) restarts the
// stream, so after collecting its downstream components vCompile triggers
// once. Until the engine has dropped that voice group (DetachVoices) later
// triggers are ignored, so one start never makes two groups.
class CInstDynImpulse : public CInstDynBase2
{
public:
    // The voice id lane 0 of every group it starts carries.
    static constexpr int32_t kVoiceId = 3000;

    // Registers as a voice source of its engine, when it has one.
    CInstDynImpulse(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    // Leaves the engine's voice sources and destroys the voice groups it
    // started that still live (their other components are told).
    ~CInstDynImpulse() override;

    CString GetDisplayName() override { return "Impulse"; }
    CString GetDescription() override
    {
        return "Generates an impulse signal. This has a value of one as the first sample and zero for all others";
    }

    // Collects the stream components downstream of the outputs (they add
    // themselves under passId), then triggers itself.
    void vCompile(int passId, int dataArea) override;
    // Nothing without an engine or while started. Otherwise starts a voice
    // group with lane 0 started and released at once, and hands it to every
    // collected component (PolyHook35 on lane 0, then AttachVoices). The
    // collected list is the last vCompile's: callers trigger only while the
    // graph is unchanged since (vCompile itself does).
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // Idle again; pVoices leaves the list of groups started.
    void DetachVoices(CSoundProcess* pVoices) override;

    bool IsStarted() const { return m_started; }
    // Started and not yet dropped by the engine; not owned (a group in the
    // engine's active list deletes itself once its lanes are free).
    const std::vector<CSoundProcess*>& GetVoiceGroups() const { return m_voiceGroups; }
    const CObArray& GetCollected() const { return m_collected; }

private:
    bool m_started = false;
    CObArray m_collected;                       // CInst objects, not owned
    std::vector<CSoundProcess*> m_voiceGroups;
    CSynth* m_pVoiceSourceOf = nullptr;         // the engine registered with
};
