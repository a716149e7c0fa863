// Compiling the stream graph: who rebuilds after a change (Recompile,
// RecompileRunningOutput, ReLink, ResetVoices, AfterEdit) and the engine's
// own full and code-only compiles over its Mono Out components and stream
// taps. The walks themselves are CStreamProgram's.
#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "audio/SynthAudio.h"
#include "audio/SynthInterfaces.h"
#include "settings/AppSettings.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "platform/base/Exception.h"
#include "platform/mem/LowMemory.h"
#include "platform/ui/MessageService.h"

namespace
{
const char* const kMemoryError = "Memory error";

// The engine's roots, in the order of every walk: the Mono Out components
// through their input 0, then the stream taps of list A, then of list B.
CStreamRootList EngineRoots(const CSynthAudio& a)
{
    CStreamRootList roots;
    for (CInst* pOut : a.m_monoOuts)
    {
        // A Mono Out without an input has nothing to compile.
        if (CInstInput* pInput = pOut->GetInputAt(0))
            roots.push_back({ pInput, nullptr });
    }
    a.m_pSynth->AppendTapRoots(roots);
    return roots;
}

// The data-area address of the stream buffer feeding each Mono Out, in
// list order; 0 where there is none.
void RebuildOutputAddresses(CSynthAudio& a)
{
    a.m_outputAddresses.clear();
    uint8_t* pData = a.m_pProgram->GetDataArea();
    for (CInst* pOut : a.m_monoOuts)
    {
        CInstInput* pInput = pOut->GetInputAt(0);
        const int offset = pInput ? pInput->R2L_GetOffset() : -1;
        a.m_outputAddresses.push_back(offset >= 0 && pInput && pData ? LowAddress32(pData + offset) : 0u);
    }
}

// A program that does not fit is not built and stays silent; saying so on
// every later compile of the same schematic would only repeat the box.
void ReportTooLargeOnce(CSynthAudio& a)
{
    if (a.m_tooLargeReported)
        return;
    a.m_tooLargeReported = true;
    ShowMessage(kMemoryError);
}
}

void CSynth::AppendTapRoots(std::vector<CStreamRoot>& roots)
{
    for (CInst* pTap : m_pAudio->m_monoToFloats)
        roots.push_back({ nullptr, pTap });
    for (CInst* pTap : m_pAudio->m_monoToGraphs)
        roots.push_back({ nullptr, pTap });
}

void CSynth::Recompile(bool clearVoices)
{
    CSynthAudio& a = *m_pAudio;
    if (a.m_rebuild)
        return;
    const int state = GetAudioState();
    const bool asioRuns = a.m_pAsioOut && SelectedAudioDevice(a.m_pAsioOut) >= 0 && state == audioAsio;
    const bool dsOutRuns = a.m_pDirectSoundOut && state == audioDirectSound && SelectedAudioDevice(a.m_pDirectSoundOut) >= 0;
    const bool dsInRuns = a.m_pDirectSoundIn && state == audioDirectSound && SelectedAudioDevice(a.m_pDirectSoundIn) >= 0;
    if (asioRuns || dsOutRuns || dsInRuns || a.m_pHostOut)
        RecompileRunningOutput(clearVoices);
    // The stand-alone run-time compiles when an audio path starts; the
    // engine's own program is built on request (Compile).
}

void CSynth::RecompileRunningOutput(bool clearVoices)
{
    CSynthAudio& a = *m_pAudio;
    {
        CGlobalAudioLock lock;
        if (CSoundProcess* pActive = GetActiveSoundProcess())
            pActive->Clear(nullptr);
        if (clearVoices)
            ClearAllVoices();
        const uint32_t passId = m_triggerIdCounter.load();
        a.m_preparing = true;
        int offset = CSoundProcess::kFirstFreeOffset;
        for (CInst* pInst : a.m_polyToMonos)
            pInst->vPrepare(passId, &offset);
        a.m_preparing = false;
        const int state = GetAudioState();
        if (CAudioOutputInst* pHost = AsAudioOutput(a.m_pHostOut))
            pHost->Build();
        if (a.m_pAsioOut && SelectedAudioDevice(a.m_pAsioOut) >= 0 && state == audioAsio)
        {
            if (CAudioOutputInst* pOut = AsAudioOutput(a.m_pAsioOut))
                pOut->Build();
        }
        if (a.m_pDirectSoundOut && state == audioDirectSound)
        {
            if (CAudioOutputInst* pOut = AsAudioOutput(a.m_pDirectSoundOut))
                pOut->Build();
        }
        CSoundProcess* pActive = GetActiveSoundProcess();
        const int dataArea = pActive ? int(LowAddress32(pActive->GetDataArea())) : 0;
        const std::vector<CInst*> sources = a.m_voiceSources;
        for (CInst* pInst : sources)
            pInst->vCompile(int(passId), dataArea);
    }
    m_triggerIdCounter.fetch_add(1);
}

void CSynth::Compile(bool clearVoices)
{
    CSynthAudio& a = *m_pAudio;
    CStreamProgram& program = *a.m_pProgram;
    const uint32_t passId = m_triggerIdCounter.load();
    bool voicesReady = true;
    bool tooLarge = false;
    {
        CGlobalAudioLock lock;
        if (CSoundProcess* pActive = GetActiveSoundProcess())
            pActive->Clear(nullptr);
        if (clearVoices)
            ClearAllVoices();
        a.m_preparing = true;
        int prepareOffset = CSoundProcess::kFirstFreeOffset;
        for (CInst* pInst : a.m_polyToMonos)
            pInst->vPrepare(passId, &prepareOffset);
        a.m_preparing = false;
        program.ClearBuilt();

        // Marks: the hosted plug-ins upstream of the outputs enter their
        // list again, in walk order (they add themselves through their engine).
        a.m_vstPlugins.clear();
        a.UpdateBlockComponents();
        for (CInst* pOut : a.m_monoOuts)
        {
            if (CInstInput* pInput = pOut->GetInputAt(0))
            {
                for (int i = 0; i < pInput->GetLinkCount(); i++)
                    pInput->GetLink(i)->R2L_MarkStream(passId, 0);
            }
        }

        const CStreamRootList roots = EngineRoots(a);
        const int dataSize = program.AllocateOffsets(passId, roots);
        try
        {
            program.ReplaceSoundProcess(dataSize);
        }
        catch (const CException&)
        {
            // No memory for the new data area: the old group stays, and no
            // code uses it (not built).
            voicesReady = false;
        }
        if (voicesReady)
        {
            UpdateSamplePositions();
            tooLarge = program.AssembleCode(passId, roots, GetMaxCodeSize()) != CStreamProgram::buildOk;
            RebuildOutputAddresses(a);
            program.InitSound(passId, roots);
        }
    }
    {
        CGlobalAudioLock lock;
        if (voicesReady)
        {
            const int dataArea = int(LowAddress32(program.GetDataArea()));
            const std::vector<CInst*> sources = a.m_voiceSources;
            for (CInst* pInst : sources)
                pInst->vCompile(int(passId), dataArea);
            program.RunInitCode();
        }
        m_triggerIdCounter.fetch_add(1);
    }
    // After the lock: a message box must not hold up the audio blocks.
    if (!voicesReady)
        ShowMessage(kMemoryError);
    else if (tooLarge)
        ReportTooLargeOnce(a);
}

void CSynth::CompileHostOutputs(uint32_t passId)
{
    CSynthAudio& a = *m_pAudio;
    if (a.m_rebuild || passId == a.m_lastCompiledPass)
        return;
    a.m_lastCompiledPass = passId;
    bool tooLarge;
    {
        CGlobalAudioLock lock;
        CStreamProgram& program = *a.m_pProgram;
        tooLarge = program.AssembleCode(passId, EngineRoots(a), GetMaxCodeSize()) != CStreamProgram::buildOk;
        RebuildOutputAddresses(a);
        program.RunInitCode();
    }
    if (tooLarge)
        ReportTooLargeOnce(a);
}

void CSynth::ReLink()
{
    CSynthAudio& a = *m_pAudio;
    uint32_t passId;
    {
        CGlobalAudioLock lock;
        passId = m_triggerIdCounter.fetch_add(1) + 1;
        const std::vector<CInst*> polys = a.m_polyToMonos;
        for (CInst* pInst : polys)
            pInst->L2R_ReLink(passId, 0);
    }
    // The running output takes the lock itself.
    const int state = GetAudioState();
    if (a.m_pAsioOut && SelectedAudioDevice(a.m_pAsioOut) >= 0 && state == audioAsio)
        a.m_pAsioOut->L2R_ReLink(m_triggerIdCounter.fetch_add(1) + 1, 0);
    else if (a.m_pDirectSoundOut && state == audioDirectSound)
        a.m_pDirectSoundOut->L2R_ReLink(m_triggerIdCounter.fetch_add(1) + 1, 0);
}

void CSynth::RelinkRunningOutput(uint32_t passId)
{
    CSynthAudio& a = *m_pAudio;
    if (a.m_pHostOut)
    {
        a.m_pHostOut->L2R_ReLink(passId, 0);
        return;
    }
    const int state = GetAudioState();
    if (a.m_pAsioOut && state == audioAsio && SelectedAudioDevice(a.m_pAsioOut) >= 0)
        a.m_pAsioOut->L2R_ReLink(passId, 0);
    if (a.m_pDirectSoundOut && state == audioDirectSound && SelectedAudioDevice(a.m_pDirectSoundOut) >= 0)
        a.m_pDirectSoundOut->L2R_ReLink(passId, 0);
}

void CSynth::ResetVoices()
{
    const std::vector<CInst*> allocators = m_pAudio->m_voiceAllocators;
    for (CInst* pInst : allocators)
    {
        if (auto* pAllocator = dynamic_cast<CVoiceAllocatorInst*>(pInst))
            pAllocator->ResetVoiceAllocation();
    }
    Recompile(true);
}

void CSynth::AfterEdit(bool relinkVoices, bool relinkWireless, bool reset)
{
    if (m_pAudio->m_edit)
        return;
    CGlobalAudioLock lock;
    if (relinkWireless)
        RelinkAllWireless();
    if (relinkVoices)
        ResetVoices();
    if (reset)
    {
        CInstCustom* pShown = GetCurrentModule();
        CModuleContents* pContents = pShown ? pShown->GetContents() : nullptr;
        for (int i = 0; pContents && i < pContents->GetInstCount(); i++)
        {
            CInst* pInst = pContents->GetInstAt(i);
            if (pInst && !pInst->IsModule())
                pInst->Reset();
        }
        UpdatePresetManagers();
    }
}
