// The engine's process-wide audio state, its audio construction and
// teardown, device components, registration lists, queries and list walks.
// Compiles, blocks and redraws are in SynthCompile.cpp, SynthBlocks.cpp and
// RedrawQueue.cpp.
#include "audio/SynthAudio.h"

#include "audio/AsioDriverHost.h"
#include "audio/AudioBlockRecord.h"
#include "audio/DXLMain.h"
#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "audio/SynthInterfaces.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "platform/ui/MessageService.h"

#include <algorithm>
#include <atomic>
#include <cpuid.h>
#include <mutex>

// ---- Process-wide state

namespace
{
std::atomic<bool> s_hasSSE2 { false };
// Null until SetAudioDriverHost is called, so code that uses the host tests it first. The release
// store there pairs with the acquire load in GetAudioDriverHost: a thread that sees the pointer
// also sees what was written to the host before it was installed.
std::atomic<CAudioDriverHost*> s_pDriverHost { nullptr };

// Every live engine, by serial.
std::mutex s_enginesLock;
// The pointers are not owned. Start adds a pair and Shutdown erases it, so an engine that is
// constructed but not yet started cannot be found here.
std::vector<std::pair<uint64_t, CSynth*>> s_engines;
// Counts from 1 and is never handed back, so a serial names one engine even if a later engine is
// allocated at the same address.
std::atomic<uint64_t> s_nextSerial { 1 };

// CPUID leaf 1 reports SSE2 in bit 26 of EDX. A processor that does not offer that leaf counts as
// having no SSE2.
bool ProcessorHasSSE2()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    return (edx & (1u << 26)) != 0;
}

// Null and already listed components are ignored, so callers may register the same one repeatedly.
// The search is linear.
void AddUnique(std::vector<CInst*>& list, CInst* pInst)
{
    if (pInst && std::find(list.begin(), list.end(), pInst) == list.end())
        list.push_back(pInst);
}

// Takes out all copies and tells from the size whether there were any: removing A from [A, B, A]
// leaves [B], and 3 against 1 gives true. A null or unlisted component changes nothing.
bool RemoveEvery(std::vector<CInst*>& list, CInst* pInst)
{
    const auto oldSize = list.size();
    list.erase(std::remove(list.begin(), list.end(), pInst), list.end());
    return list.size() != oldSize;
}

// For lists that accept duplicates, where each removal undoes one addition: removing A from [A, B,
// A] leaves [B, A]. The order of the rest is kept.
bool RemoveFirst(std::vector<CInst*>& list, CInst* pInst)
{
    auto it = std::find(list.begin(), list.end(), pInst);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// Null when the component is null or is not an audio output, since the cast then gives null.
CSoundProcess* OutputVoices(CInst* pInst)
{
    CAudioOutputInst* pOutput = AsAudioOutput(pInst);
    return pOutput ? pOutput->GetSoundProcess() : nullptr;
}
}

CAudioDeviceInst* AsAudioDevice(CInst* pInst)
{
    return dynamic_cast<CAudioDeviceInst*>(pInst);
}

CAudioOutputInst* AsAudioOutput(CInst* pInst)
{
    return dynamic_cast<CAudioOutputInst*>(pInst);
}

CAudioInputInst* AsAudioInput(CInst* pInst)
{
    return dynamic_cast<CAudioInputInst*>(pInst);
}

// Answers -1 for a null component or one that is not an audio device, so callers need only test
// for >= 0 and no separate null check.
int SelectedAudioDevice(CInst* pInst)
{
    CAudioDeviceInst* pDevice = AsAudioDevice(pInst);
    return pDevice ? pDevice->GetSelectedDevice() : -1;
}

void GlobalAudioLock()
{
    CAudioBlockRecord::Lock();
}

void GlobalAudioUnlock()
{
    CAudioBlockRecord::Unlock();
}

CMutex& GetGlobalAudioMutex()
{
    return CAudioBlockRecord::Mutex();
}

int GetAudioState()
{
    return CAudioBlockRecord::State();
}

void SetAudioState(int state)
{
    CAudioBlockRecord::s_audioState.store(state, std::memory_order_release);
}

CInst* GetCurrentAsioOut()
{
    return CAudioBlockRecord::AsioOut();
}

CInst* GetCurrentAsioIn()
{
    return CAudioBlockRecord::AsioIn();
}

CAudioOutputInst* GetCurrentAsioOutput()
{
    return CAudioBlockRecord::AsioOutput();
}

CAudioInputInst* GetCurrentAsioInput()
{
    return CAudioBlockRecord::AsioInput();
}

// Does the casts once here so that readers get the typed pointers ready made. Passing two nulls
// clears all six values. They are six separate stores, not one atomic step; Shutdown calls this
// under the global audio lock.
void SetCurrentAsio(CInst* pOut, CInst* pIn)
{
    CAudioOutputInst* pOutput = AsAudioOutput(pOut);
    CAudioBlockRecord::s_pAsioEngine.store(pOut ? pOut->GetSynth() : nullptr, std::memory_order_release);
    CAudioBlockRecord::s_pAsioQuietView.store(pOutput ? pOutput->GetQuietOutputView() : nullptr,
                                              std::memory_order_release);
    CAudioBlockRecord::s_pAsioOutput.store(pOutput, std::memory_order_release);
    CAudioBlockRecord::s_pAsioInput.store(AsAudioInput(pIn), std::memory_order_release);
    // The raw pair goes last: a reader that acquires the new output from here also sees the
    // engine, quiet view and typed pointers stored above.
    CAudioBlockRecord::s_pAsioOut.store(pOut, std::memory_order_release);
    CAudioBlockRecord::s_pAsioIn.store(pIn, std::memory_order_release);
}

bool IsAsioDriverMuted()
{
    return CAudioBlockRecord::DriversMuted();
}

bool IsDirectSoundDriverMuted()
{
    return CAudioBlockRecord::DriversMuted();
}

// One flag serves both drivers: the ASIO and the DirectSound query read the same value, so they
// cannot be muted separately.
void SetDriverMuteFlags(bool muted)
{
    CAudioBlockRecord::s_driversMuted.store(muted, std::memory_order_release);
}

// Relaxed order is enough because the flag stands alone and publishes no other data. It is false
// until the first Start has asked the processor.
bool HasSSE2()
{
    return s_hasSSE2.load(std::memory_order_relaxed);
}

void SetHasSSE2(bool on)
{
    s_hasSSE2.store(on, std::memory_order_relaxed);
}

void SetAudioDriverHost(CAudioDriverHost* pHost)
{
    s_pDriverHost.store(pHost, std::memory_order_release);
}

CAudioDriverHost* GetAudioDriverHost()
{
    return s_pDriverHost.load(std::memory_order_acquire);
}

// ---- CSynthAudio

CSynthAudio::CSynthAudio(CSynth* pSynth)
    : m_pSynth(pSynth),
      m_serial(s_nextSerial.fetch_add(1)),
      m_pTransport(new CEngineTransport())
{
}

// Does not run Shutdown. That call has to come first, as it is what takes the engine off the live
// list and deletes the root module held by plain pointer.
CSynthAudio::~CSynthAudio() = default;

// Null when the serial was never started or its engine has shut down. The lock covers only the
// search, so the caller must know that the engine outlives its use of the pointer.
CSynth* CSynthAudio::FindEngine(uint64_t serial)
{
    std::lock_guard<std::mutex> lock(s_enginesLock);
    for (const auto& entry : s_engines)
    {
        if (entry.first == serial)
            return entry.second;
    }
    return nullptr;
}

// The order matters: the processor flag and the stream program exist before the first compile, and
// the root module is made current before Recompile, which comes last. GetProgram dereferences the
// program, so it cannot be used before this has run.
void CSynthAudio::Start()
{
    SetHasSSE2(ProcessorHasSSE2());
    m_pProgram = std::make_unique<CStreamProgram>(m_pSynth);
    {
        std::lock_guard<std::mutex> lock(s_enginesLock);
        s_engines.emplace_back(m_serial, m_pSynth);
    }
    // Owned through a plain pointer; Shutdown deletes it.
    m_pRootModule = new CInstCustom(m_pSynth, nullptr, nullptr, 10, 10);
    m_pSynth->SetCurrentModule(m_pRootModule);
    m_pSynth->Recompile(true);
}

// Works in stages: silence the engine, take it off the live list, make the drivers let go of it,
// and only then free its program and modules. Freeing earlier would leave a driver holding an
// engine whose parts are gone.
void CSynthAudio::Shutdown()
{
    {
        // The inner scope drops this lock before s_enginesLock is taken, so the two are not nested
        // here.
        CGlobalAudioLock lock;
        m_muted = true;
        m_pSynth->ClearAllVoices();
    }
    {
        std::lock_guard<std::mutex> lock(s_enginesLock);
        // Matches by engine pointer rather than by serial, which removes whatever entries this
        // engine has.
        s_engines.erase(std::remove_if(s_engines.begin(), s_engines.end(),
                                       [this](const auto& entry) { return entry.second == m_pSynth; }),
                        s_engines.end());
    }
    if (CAudioDriverHost* pHost = GetAudioDriverHost())
    {
        pHost->ReleaseAsioOwner(m_pSynth);
        pHost->ReleaseDirectSoundOwner(m_pSynth);
    }
    // The stereo stream and the driver host are handed their engine
    // directly (the stream by the document and the window, the host by the
    // window, installed or not), not only through the installed host: they
    // must never keep one that is gone, or the next engine's start stops
    // the freed one.
    CDXLMain::Instance().ReleaseSynth(m_pSynth);
    CAsioDriverHost::Instance().ReleaseSynth(m_pSynth);
    // Taken again only after the drivers have released the engine, and held to the end of the
    // function so that the remaining teardown is one step for other holders of the lock.
    CGlobalAudioLock lock;
    // Clears the process-wide ASIO pair only if it is this engine's; another engine's pair stays.
    // The null test keeps an engine without an ASIO output from matching an empty current output.
    if (m_pAsioOut && GetCurrentAsioOut() == m_pAsioOut)
        SetCurrentAsio(nullptr, nullptr);
    m_pProgram.reset();
    // Has to precede the delete, or the engine would keep a dangling current module. A current
    // module other than the root is left as it is.
    if (m_pSynth->GetCurrentModule() == m_pRootModule)
        m_pSynth->SetCurrentModule(nullptr);
    delete m_pRootModule;
    m_pRootModule = nullptr;
    // Only drops the pointers; the groups are owned elsewhere.
    m_activeProcesses.clear();
}

// ---- CSynth: queries

CInstCustom* CSynth::GetRootModule() const
{
    return m_pAudio->m_pRootModule;
}

float CSynth::GetSampleRate() const
{
    return m_pAudio->m_sampleRate;
}

uint32_t CSynth::GetSampleCounter() const
{
    // The stand-alone run-time answers the engine's own counter; the audio
    // outputs keep their own for their programs.
    return m_pAudio->m_ownSampleCounter;
}

// An ASIO output, when there is one, decides alone; the input is asked only when there is no
// output. With an output on device -1 and an input on device 2 the answer is false.
bool CSynth::IsAsioSelected()
{
    if (m_pAudio->m_pAsioOut)
        return SelectedAudioDevice(m_pAudio->m_pAsioOut) >= 0;
    return m_pAudio->m_pAsioIn && SelectedAudioDevice(m_pAudio->m_pAsioIn) >= 0;
}

bool CSynth::IsDirectSoundSelected()
{
    if (m_pAudio->m_pDirectSoundOut)
        return SelectedAudioDevice(m_pAudio->m_pDirectSoundOut) >= 0;
    return m_pAudio->m_pDirectSoundIn && SelectedAudioDevice(m_pAudio->m_pDirectSoundIn) >= 0;
}

// Prefers the output's device and falls back to the input's, even when an output exists with none
// selected: output -1 and input 2 gives 2. The result is -1 when neither has a device.
int CSynth::GetAsioDeviceIndex()
{
    const int outDevice = SelectedAudioDevice(m_pAudio->m_pAsioOut);
    if (outDevice >= 0)
        return outDevice;
    return SelectedAudioDevice(m_pAudio->m_pAsioIn);
}

namespace
{
// The index picks minimum, maximum, current size or granularity, in that order, as the four
// callers below use it. Answers 0 unless ASIO is the running state and a driver host is installed.
int AsioBufferSize(int which)
{
    CAudioDriverHost* pHost = GetAudioDriverHost();
    if (GetAudioState() != audioAsio || !pHost)
        return 0;
    int sizes[4] = {};
    pHost->GetAsioBufferSizes(&sizes[0], &sizes[1], &sizes[2], &sizes[3]);
    return sizes[which];
}
}

int CSynth::GetAsioMinBufferSize()
{
    return AsioBufferSize(0);
}

int CSynth::GetAsioMaxBufferSize()
{
    return AsioBufferSize(1);
}

int CSynth::GetAsioBufferSize()
{
    return AsioBufferSize(2);
}

int CSynth::GetAsioBufferGranularity()
{
    return AsioBufferSize(3);
}

// Tries the running driver's output, then the host output, then the stream program. The first
// branch that applies is final: if its component is not an audio output the result is null, with
// no fall through to the next. ASIO also requires a selected device, DirectSound only a component.
CSoundProcess* CSynth::GetActiveSoundProcess()
{
    CSynthAudio& a = *m_pAudio;
    const int state = GetAudioState();
    if (state == audioAsio && a.m_pAsioOut && SelectedAudioDevice(a.m_pAsioOut) >= 0)
        return OutputVoices(a.m_pAsioOut);
    if (state == audioDirectSound && a.m_pDirectSoundOut)
        return OutputVoices(a.m_pDirectSoundOut);
    if (a.m_pHostOut)
        return OutputVoices(a.m_pHostOut);
    return a.m_pProgram ? a.m_pProgram->GetSoundProcess() : nullptr;
}

// Valid only between Start, which creates the program, and Shutdown, which frees it.
CStreamProgram& CSynth::GetProgram()
{
    return *m_pAudio->m_pProgram;
}

// Being compiled here means being in the voice source list, so the answer follows AddVoiceSource
// and RemoveVoiceSource. Null is never compiled.
bool CSynth::IsCompiledInst(CInst* pInst)
{
    const auto& list = m_pAudio->m_voiceSources;
    return pInst && std::find(list.begin(), list.end(), pInst) != list.end();
}

bool CSynth::IsPreparing() const
{
    return m_pAudio->m_preparing;
}

bool CSynth::IsMuted() const
{
    return m_pAudio->m_muted;
}

double CSynth::GetCpuLoad() const
{
    return m_pAudio->m_publishedLoad;
}

int CSynth::GetSuspendCount() const
{
    return m_pAudio->m_suspendCount;
}

const std::vector<uint32_t>& CSynth::GetOutputAddresses() const
{
    return m_pAudio->m_outputAddresses;
}

int CSynth::GetActiveSoundProcessCount() const
{
    return static_cast<int>(m_pAudio->m_activeProcesses.size());
}

// ---- CSynth: device components

CInst* CSynth::GetAsioIn() const { return m_pAudio->m_pAsioIn; }
CInst* CSynth::GetAsioOut() const { return m_pAudio->m_pAsioOut; }
CInst* CSynth::GetDirectSoundOut() const { return m_pAudio->m_pDirectSoundOut; }
CInst* CSynth::GetDirectSoundIn() const { return m_pAudio->m_pDirectSoundIn; }
CInst* CSynth::GetHostOut() const { return m_pAudio->m_pHostOut; }
CInst* CSynth::GetHostIn() const { return m_pAudio->m_pHostIn; }
void CSynth::SetAsioIn(CInst* pInst) { m_pAudio->m_pAsioIn = pInst; }
void CSynth::SetAsioOut(CInst* pInst) { m_pAudio->m_pAsioOut = pInst; }
void CSynth::SetDirectSoundOut(CInst* pInst)
{
    // The typed pointer is cached beside the component and must change with it. It becomes null
    // when the component is null or not an audio output.
    m_pAudio->m_pDirectSoundOutput = AsAudioOutput(pInst);
    m_pAudio->m_pDirectSoundOut = pInst;
}
void CSynth::SetDirectSoundIn(CInst* pInst) { m_pAudio->m_pDirectSoundIn = pInst; }

void CSynth::SetHostOut(CInst* pInst)
{
    CGlobalAudioLock lock;
    m_pAudio->m_pHostOut = pInst;
}

void CSynth::SetHostIn(CInst* pInst)
{
    CGlobalAudioLock lock;
    m_pAudio->m_pHostIn = pInst;
}

// ---- CSynth: registration

void CSynth::AddVoiceSource(CInst* pInst) { AddUnique(m_pAudio->m_voiceSources, pInst); }
void CSynth::RemoveVoiceSource(CInst* pInst) { RemoveEvery(m_pAudio->m_voiceSources, pInst); }
void CSynth::AddPolyToMono(CInst* pInst) { AddUnique(m_pAudio->m_polyToMonos, pInst); }
void CSynth::RemovePolyToMono(CInst* pInst) { RemoveEvery(m_pAudio->m_polyToMonos, pInst); }
void CSynth::AddMonoToFloat(CInst* pInst) { AddUnique(m_pAudio->m_monoToFloats, pInst); }
void CSynth::RemoveMonoToFloat(CInst* pInst) { RemoveEvery(m_pAudio->m_monoToFloats, pInst); }
// The blocks walk the taps' list (SynthBlocks.cpp): it changes only under
// the global audio lock, as the other block components' lists do; a tap
// leaves it from its destructor, which holds no lock of its own.
void CSynth::AddMonoToGraph(CInst* pInst)
{
    CGlobalAudioLock lock;
    AddUnique(m_pAudio->m_monoToGraphs, pInst);
    // Called after the list has changed and before the lock drops, so no other holder of the lock
    // finds the new list without this update. The other block component lists follow the same
    // pattern.
    m_pAudio->UpdateBlockComponents();
}

void CSynth::RemoveMonoToGraph(CInst* pInst)
{
    CGlobalAudioLock lock;
    RemoveEvery(m_pAudio->m_monoToGraphs, pInst);
    m_pAudio->UpdateBlockComponents();
}

void CSynth::AddVstPlugin(CInst* pInst)
{
    CGlobalAudioLock lock;
    // Construction and every full compile's walk add the same component.
    AddUnique(m_pAudio->m_vstPlugins, pInst);
    m_pAudio->UpdateBlockComponents();
}

void CSynth::RemoveVstPlugin(CInst* pInst)
{
    CGlobalAudioLock lock;
    RemoveEvery(m_pAudio->m_vstPlugins, pInst);
    m_pAudio->UpdateBlockComponents();
}

// Adds a group once, up to kMaxActiveSoundProcesses. A refused group is not queued for later; it
// runs only if a later call finds room.
void CSynth::AddSoundProcess(CSoundProcess* pProcess)
{
    if (!pProcess)
        return;
    // Carries the decision out of the locked scope, so that the message is shown with the lock
    // released.
    bool report = false;
    {
        CGlobalAudioLock lock;
        auto& list = m_pAudio->m_activeProcesses;
        if (std::find(list.begin(), list.end(), pProcess) != list.end())
            return;
        if (static_cast<int>(list.size()) < kMaxActiveSoundProcesses)
        {
            list.push_back(pProcess);
            return;
        }
        // The group is not run; its owner keeps it. Said once per engine.
        report = !m_pAudio->m_processTableFullReported;
        // Tested and set under the lock, so of several refused groups only the first reports: it
        // finds false and sets true, and the next finds true.
        m_pAudio->m_processTableFullReported = true;
    }
    if (report)
    {
        // Outside the lock; from the audio thread the message is posted to
        // the main thread.
        CString text;
        text.Format("Too many voices are playing: only %d voice groups can run at once. "
                    "Further voices stay silent.", kMaxActiveSoundProcesses);
        ShowMessage(text, MB_OK | MB_ICONWARNING);
    }
}

// A group that was refused or already removed is simply not found, so owners need not track
// whether theirs was listed.
void CSynth::RemoveSoundProcess(CSoundProcess* pProcess)
{
    CGlobalAudioLock lock;
    auto& list = m_pAudio->m_activeProcesses;
    list.erase(std::remove(list.begin(), list.end(), pProcess), list.end());
}

// Duplicates are kept here, yet one RemoveAudioInInst takes out all copies.
void CSynth::AddAudioInInst(CInst* pInst)
{
    CGlobalAudioLock lock;
    if (pInst)
        m_pAudio->m_audioIns.push_back(pInst);
    m_pAudio->UpdateBlockComponents();
}

void CSynth::RemoveAudioInInst(CInst* pInst)
{
    CGlobalAudioLock lock;
    RemoveEvery(m_pAudio->m_audioIns, pInst);
    m_pAudio->UpdateBlockComponents();
}

// Duplicates are kept and RemoveRubyToMono takes one at a time, so a component added twice must be
// removed twice. The VST input and mono output lists pair up in the same way.
bool CSynth::AddRubyToMono(CInst* pInst)
{
    if (!pInst)
        return false;
    CGlobalAudioLock lock;
    m_pAudio->m_rubyToMonos.push_back(pInst);
    m_pAudio->UpdateBlockComponents();
    return true;
}

bool CSynth::RemoveRubyToMono(CInst* pInst)
{
    CGlobalAudioLock lock;
    const bool removed = pInst && RemoveFirst(m_pAudio->m_rubyToMonos, pInst);
    m_pAudio->UpdateBlockComponents();
    return removed;
}

bool CSynth::AddVstIn(CInst* pInst)
{
    if (!pInst)
        return false;
    CGlobalAudioLock lock;
    m_pAudio->m_vstIns.push_back(pInst);
    return true;
}

bool CSynth::RemoveVstIn(CInst* pInst)
{
    CGlobalAudioLock lock;
    return pInst && RemoveFirst(m_pAudio->m_vstIns, pInst);
}

bool CSynth::AddMonoOut(CInst* pInst)
{
    if (!pInst)
        return false;
    CGlobalAudioLock lock;
    m_pAudio->m_monoOuts.push_back(pInst);
    return true;
}

bool CSynth::RemoveMonoOut(CInst* pInst)
{
    CGlobalAudioLock lock;
    return pInst && RemoveFirst(m_pAudio->m_monoOuts, pInst);
}

// A component added twice gets two UpdateSamplePos calls per walk, while a single removal drops
// both entries. The sample rate list behaves alike.
bool CSynth::AddSamplePosInst(CInst* pInst)
{
    if (!pInst)
        return false;
    m_pAudio->m_samplePosInsts.push_back(pInst);
    return true;
}

bool CSynth::RemoveSamplePosInst(CInst* pInst)
{
    return pInst && RemoveEvery(m_pAudio->m_samplePosInsts, pInst);
}

bool CSynth::AddSampleRateInst(CInst* pInst)
{
    if (!pInst)
        return false;
    m_pAudio->m_sampleRateInsts.push_back(pInst);
    return true;
}

bool CSynth::RemoveSampleRateInst(CInst* pInst)
{
    return pInst && RemoveEvery(m_pAudio->m_sampleRateInsts, pInst);
}

void CSynth::AddVoiceAllocator(CInst* pInst)
{
    if (pInst)
        m_pAudio->m_voiceAllocators.push_back(pInst);
}

void CSynth::RemoveVoiceAllocator(CInst* pInst)
{
    RemoveEvery(m_pAudio->m_voiceAllocators, pInst);
}

// ---- CSynth: walks

void CSynth::ClearAllVoices()
{
    // A voice source may unregister itself while it clears: walk a copy.
    const std::vector<CInst*> sources = m_pAudio->m_voiceSources;
    for (CInst* pInst : sources)
        pInst->ClearVoices();
    // The host voices are not in the source list and are cleared separately; the cast gives null,
    // and the step is skipped, when there are none.
    if (auto* pHostVoices = dynamic_cast<CHostVoiceInst*>(m_pHostVoices))
        pHostVoices->ClearHostVoices();
}

void CSynth::UpdateSamplePositions()
{
    // Walks a copy, so components may register or unregister during the calls without upsetting
    // the loop. One removed midway is still called and must stay alive until the walk ends.
    const std::vector<CInst*> insts = m_pAudio->m_samplePosInsts;
    for (CInst* pInst : insts)
        pInst->UpdateSamplePos();
}

void CSynth::NotifySampleRateChanged()
{
    const std::vector<CInst*> insts = m_pAudio->m_sampleRateInsts;
    for (CInst* pInst : insts)
        pInst->OnSampleRateChanged();
}

void CSynth::NotifyBlockStart(int frames)
{
    // Each block replays the VST inputs' rings from their start (a host
    // would have filled them first; nothing does in this program).
    for (CInst* pInst : m_pAudio->m_vstIns)
    {
        if (auto* pInput = dynamic_cast<CVstInputInst*>(pInst))
            pInput->FillInput(nullptr, frames);
    }
}

CEngineTransport& CSynth::GetHostTransport()
{
    return *m_pAudio->m_pTransport;
}

void CSynth::SetHostLatency(int samples)
{
    m_pAudio->m_pTransport->hostLatency = samples;
}

void CSynth::NotifyBlockEnd(int /*frames*/)
{
}

// For [A, B, C] where B destroys itself, C slides into slot 1; the entry there is no longer B, so
// the index stays at 1 and C is updated next. Stepping on regardless would skip C.
void CSynth::UpdateSoundProcesses(int frames)
{
    // A group that frees its last lane destroys itself and leaves the list:
    // step on only when the entry is still the one just updated. A steady
    // group (every voice held, say) has nothing to update; while every
    // group is, one pass over the list is the whole update.
    auto& list = m_pAudio->m_activeProcesses;
    // An empty list also returns here, as all_of is true for no elements.
    if (std::all_of(list.begin(), list.end(), [](const CSoundProcess* p) { return p->IsSteady(); }))
        return;
    for (size_t i = 0; i < list.size();)
    {
        CSoundProcess* pProcess = list[i];
        if (pProcess->IsSteady())
        {
            i++;
            continue;
        }
        pProcess->UpdateLanesFully(frames);
        // After the update the group may be gone, so its pointer is only compared, not followed.
        // The size is read afresh because the list may have shrunk, and groups appended meanwhile
        // are reached in the same pass.
        if (i < list.size() && list[i] == pProcess)
            i++;
    }
}
