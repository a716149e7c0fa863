// CSynth: the engine and context object of one document. This file holds
// what the schematic core reads and writes of it: trigger ids and the
// trigger mode, the fan-out and duplication counters, the engine's locks,
// loading and teardown state with the after-load list, and the shown
// module. Audio, compiling, scheduling and redraws are added to the same
// class by their own files.
#pragma once
#include "audio/SynthLists.h"
#include "core/BitmapStore.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/thread/Sync.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CAudioInputInst;
class CAudioOutputInst;
class CInst;
class CInstCustom;
class CMidiInputInst;
class CSaveProgress;
class CSoundProcess;
class CStreamProgram;
struct CStreamRoot;
class CSynthAudio;
struct CEngineTransport;
class CTimedEventBase;
class CTimedEventQueue;
class CRedrawTarget;
class CWirelessSender;
class CPresetManagerBase;
class CModalRedrawTarget;
class CWnd;
struct Area;
struct RedrawRequest;

// ---- Process-wide audio state (SynthAudio.cpp)
// The one global audio lock (recursive): held around the engine part of
// every audio block and around every change of what a block reads.
void GlobalAudioLock();
void GlobalAudioUnlock();
CMutex& GetGlobalAudioMutex();
// Scoped form of the pair above.
class CGlobalAudioLock
{
public:
    CGlobalAudioLock() { GlobalAudioLock(); }
    ~CGlobalAudioLock() { GlobalAudioUnlock(); }
    CGlobalAudioLock(const CGlobalAudioLock&) = delete;
    CGlobalAudioLock& operator=(const CGlobalAudioLock&) = delete;
};
// 0 stopped, 1 DirectSound running, 2 ASIO running; one driver at a time.
enum EAudioState
{
    audioStopped = 0,
    audioDirectSound = 1,
    audioAsio = 2,
};
int GetAudioState();
// The ASIO Out and ASIO In components of the engine that started ASIO;
// null while ASIO is stopped. Read by the ASIO host and the ASIO block.
CInst* GetCurrentAsioOut();
CInst* GetCurrentAsioIn();
// Their audio interfaces (null when the component has none).
CAudioOutputInst* GetCurrentAsioOutput();
CAudioInputInst* GetCurrentAsioInput();
// The ASIO device components set and clear themselves here, under the
// global audio lock, so the block never reaches a deleted component.
void SetCurrentAsio(CInst* pOut, CInst* pIn);
// While set, the driver side outputs silence and does not call the engine.
bool IsAsioDriverMuted();
bool IsDirectSoundDriverMuted();
// Both paths at once; the document load sets them under the engine's
// callback lock while it replaces the schematic.
void SetDriverMuteFlags(bool muted);
// The processor has SSE2 (set by every engine's constructor from CPUID leaf
// 1, EDX bit 26). Code generators choose their SSE2 or x87 forms by it; the
// code component flips it for one compile while it saves an alternative.
bool HasSSE2();
void SetHasSSE2(bool on);

// What the engine calls on a Key Down or Key Up component for every key
// message of the schematic window (main thread).
class CKeyListener
{
public:
    // The virtual-key code, the repeat count (low word of the key data) and
    // the flags word (its high word: scan code and state bits).
    virtual void OnKey(int keyCode, int repeatCount, int flags) = 0;

protected:
    ~CKeyListener() = default;
};

// The version every writer writes and every new module records.
int CurrentFileVersion();

// Set while a value arrives from outside the schematic (MIDI input, host
// automation) and cleared after; components that answer the user
// differently from a remote change read it. Any thread.
bool IsExternalChange();
void SetExternalChange(bool on);

// Owned by its document; built and destroyed on the main thread. Triggers
// started by timed events reach it from the audio-driver and timer threads
// too, so its counters are atomic.
class CSynth : public CObject
{
public:
    CSynth();
    ~CSynth() override;
    CSynth(const CSynth&) = delete;
    CSynth& operator=(const CSynth&) = delete;

// ---- Trigger ids and mode
    // Increments the counter and answers its new value.
    uint32_t NewTriggerId() { return m_triggerIdCounter.fetch_add(1) + 1; }
    CSynthLists& GetLists() { return *m_pLists; }
    int GetTriggerMode() const { return m_pLists->GetTriggerMode(); }

// ---- Counters
    // Above 0 while an output passes one trigger to several links.
    int GetFanOutCount() const { return m_fanOutCount.load(std::memory_order_relaxed); }
    void RaiseFanOut() { m_fanOutCount.fetch_add(1, std::memory_order_relaxed); }
    // Never below 0.
    void LowerFanOut();
    int GetDuplicationCount() const { return m_duplicationCount.load(std::memory_order_relaxed); }
    void RaiseDuplicationCount() { m_duplicationCount.fetch_add(1, std::memory_order_relaxed); }
    void LowerDuplicationCount() { m_duplicationCount.fetch_sub(1, std::memory_order_relaxed); }

// ---- Locks (recursive; a thread holding one may take it again)
    // The driver callback's lock is the global audio lock itself: a block
    // takes one lock, and while a thread holds it no block of any engine
    // is in flight (what a change of the mute flags waits for).
    void LockCallback() { GlobalAudioLock(); }
    void UnlockCallback() { GlobalAudioUnlock(); }
    // Held while module contents draw.
    void LockTriggers() { m_triggerLock.Lock(); }
    void UnlockTriggers() { m_triggerLock.Unlock(); }
    // For contracts such as "a mouse dispatch holds the trigger lock".
    bool AreTriggersLockedHere() const { return m_triggerLock.IsLockedByCurrentThread(); }
    // Held around merging and switching arrays.
    void LockArrays() { m_arrayLock.Lock(); }
    void UnlockArrays() { m_arrayLock.Unlock(); }

// ---- Loading and teardown
    // Components holding stored bitmaps save their store position while on
    // (the default), their PNG bytes inline while off (one component saved
    // on its own, as the editor's clipboard and undo records do).
    bool GetBitmapsByIndex() const { return m_bitmapsByIndex; }
    void SetBitmapsByIndex(bool on) { m_bitmapsByIndex = on; }
    bool IsLoading() const { return m_loading; }
    void SetLoading(bool loading) { m_loading = loading; }
    // Components registered while loading (CInst::RegisterAfterLoad).
    void AddAfterLoad(CInst* pInst) { m_afterLoad.push_back(pInst); }
    // For a registered component deleted before loading ends (a load that
    // failed, an obsolete component replaced while loading).
    void RemoveAfterLoad(CInst* pInst)
    {
        if (std::erase(m_afterLoad, pInst) != 0)
            m_afterLoadRemovals++;
    }
    // AfterDuplicate on every registered component in order; then the list
    // is empty. Components registered meanwhile wait for the next run.
    void RunAfterLoad();
    // Where the list stands: a module's loader takes it before the module's
    // record and hands it to RunModuleAfterLoad after.
    struct CAfterLoadMark
    {
        size_t count;
        uint64_t removals;
    };
    CAfterLoadMark MarkAfterLoad() const { return { m_afterLoad.size(), m_afterLoadRemovals }; }
    // For a module loaded whole whose type walks cannot leave it (no
    // connectors, nothing inside that reaches past it): runs the components
    // registered since mark, in order, while they are still in the cache,
    // and takes them off the list, if each of them does no more after a
    // load than walk types upstream (those walks then meet nothing that the
    // rest of the load reads or changes, so the result is that of the run
    // after the whole load). Answers whether it ran them; otherwise they
    // wait for RunAfterLoad.
    bool RunModuleAfterLoad(const CAfterLoadMark& mark);
    // Set while the document and this engine are being destroyed.
    bool IsClosing() const { return m_closing; }
    void SetClosing(bool closing) { m_closing = closing; }

// ---- Component event lists (SynthEventLists.cpp). Main thread; the lists
// hold no ownership and a component leaves them when it is destroyed.
    // The After Load components, in registration order; FireAfterLoad sends
    // a fresh trigger on output 0 of each, once a document has loaded.
    void AddAfterLoadTrigger(CInst* pInst);
    void RemoveAfterLoadTrigger(CInst* pInst);
    bool HasAfterLoadTrigger(CInst* pInst) const;
    void FireAfterLoad();
    // Key listeners: an add keeps one entry, a remove takes every entry.
    void AddKeyDownInst(CKeyListener* pListener);
    void RemoveKeyDownInst(CKeyListener* pListener);
    void AddKeyUpInst(CKeyListener* pListener);
    void RemoveKeyUpInst(CKeyListener* pListener);
    // The schematic window's key messages: every listener of the list, in
    // list order, before the window's own keyboard handling; under the
    // global audio lock, since listeners send triggers.
    void OnKeyDown(int keyCode, int repeatCount, int flags);
    void OnKeyUp(int keyCode, int repeatCount, int flags);
    // The base folder of relative file names: the running program's folder
    // in an exported application (application mode), else the document's
    // folder, else the install folder.
    CString GetDocumentFolder() const;
    // The document's path (system form); empty for a document without one.
    void SetDocumentPath(const CString& path);
    const CString& GetDocumentPath() const { return m_documentPath; }
// ---- Wireless outputs (SynthWireless.cpp; main thread)
    void AddWirelessOut(CWirelessSender* pSender);
    // Every entry of it.
    void RemoveWirelessOut(CWirelessSender* pSender);
    const std::vector<CWirelessSender*>& GetWirelessOuts() const { return m_wirelessOuts; }
    // End of a document load: the stored receiver paths become links. The
    // first failure is reported as it stands, the rest in one line.
    void ResolveAllWireless();
    // After an edit, under the global audio lock: every sender drops its
    // receivers, then every sender searches again.
    void RelinkAllWireless();

// ---- View
    // The module whose panel handles a mouse press in the editor (null: none).
    CInstCustom* GetEditorMouseModule() const { return m_pEditorMouseModule; }
    void SetEditorMouseModule(CInstCustom* pModule) { m_pEditorMouseModule = pModule; }
    // Set while a module builds the property windows of its tree.
    bool IsBuildingPropertyWindows() const { return m_buildingPropertyWindows; }
    void SetBuildingPropertyWindows(bool on) { m_buildingPropertyWindows = on; }
    // The module whose schematic or front panel is shown.
    CInstCustom* GetCurrentModule() const { return m_pCurrentModule; }
    void SetCurrentModule(CInstCustom* pModule) { m_pCurrentModule = pModule; }
    // While set (the schematic window holds it around a paint step that
    // redraws from what is cached) panel caches are neither rendered nor
    // freed.
    bool IsPanelCacheHeld() const { return m_panelCacheHold; }
    void SetPanelCacheHold(bool on) { m_panelCacheHold = on; }
    // While set, module boxes draw their panels straight, not through the
    // panel cache.
    bool GetPanelFrame() const { return m_panelFrame; }
    void SetPanelFrame(bool on) { m_panelFrame = on; }
    // The document's own application flag: its front panel is shown and
    // editing stays closed whatever the process-wide mode.
    bool GetRunFlag() const { return m_runFlag; }
    void SetRunFlag(bool on) { m_runFlag = on; }
    // While set (a long operation of the document runs) the schematic
    // window's mouse and key handlers do nothing but default processing.
    bool IsBusy() const { return m_busy; }
    void SetBusy(bool busy) { m_busy = busy; }
    // Drops the component from the deferred-redraw queues (RedrawQueue.cpp).
    void UnqueueRedraw(CInst* pInst);

// ---- Saving, loading and exporting (read by the module records)
    // The tracker of the save or export under way; null when none. Owned by
    // whoever attached it (CSaveProgress attaches and detaches itself).
    CSaveProgress* GetSaveProgress() const { return m_pSaveProgress; }
    void SetSaveProgress(CSaveProgress* pProgress) { m_pSaveProgress = pProgress; }
    // Set by the exporters while they write: sub-modules flagged "left out
    // of exports" are then written as empty slots.
    bool IsExporting() const { return m_exporting; }
    void SetExporting(bool exporting) { m_exporting = exporting; }
    // Set by the exporters (from "Save SSE with plugin") for the length of
    // an export: code components then also save code for the other kind of
    // processor.
    bool IsSaveAlternative() const { return m_saveAlternative; }
    void SetSaveAlternative(bool on) { m_saveAlternative = on; }
    // The host's notification callback (code, argument); module loading
    // calls it with code 10 to advance the application's loading bar.
    using HostCallback = std::function<void(int code, int argument)>;
    void SetHostCallback(HostCallback callback) { m_hostCallback = std::move(callback); }
    bool HasHostCallback() const { return static_cast<bool>(m_hostCallback); }
    void NotifyHost(int code, int argument)
    {
        if (m_hostCallback)
            m_hostCallback(code, argument);
    }
    // The host's controller call (code 12 of a host): old name, new name,
    // value ("%f") and index ("%d"); the host may rewrite the index. The
    // texts travel as a typed array, not as an address squeezed into the
    // callback's int argument.
    using HostControllerCallback = std::function<void(CString (&texts)[4])>;
    void SetHostControllerCallback(HostControllerCallback callback) { m_hostController = std::move(callback); }
    bool HasHostControllerCallback() const { return static_cast<bool>(m_hostController); }
    void CallHostController(CString (&texts)[4])
    {
        if (m_hostController)
            m_hostController(texts);
    }
    // The host's parameter call: a preset parameter's automation index and
    // its new value. Nothing without a host (the stand-alone program).
    using HostParameterCallback = std::function<void(int index, float value)>;
    void SetHostParameterCallback(HostParameterCallback callback) { m_hostParameter = std::move(callback); }
    void NotifyHostParameter(int index, float value)
    {
        if (m_hostParameter)
            m_hostParameter(index, value);
    }
    // The registered host voice component (Voices or Multi Voices; the last
    // one started wins); null when none. Under the global audio lock.
    CInst* GetHostVoices() const { return m_pHostVoices; }
    void SetHostVoices(CInst* pInst) { m_pHostVoices = pInst; }
    // Set while the editor deletes components: host voices cleared then tell
    // the host they gave their voices up.
    bool IsDeletingComponent() const { return m_deletingComponent; }
    void SetDeletingComponent(bool on) { m_deletingComponent = on; }
    // Module synchronisation ids: 1, 2, 3 ... up to 65534, then the first id
    // no module of the root's tree carries (searching from the counter up,
    // then from 1); 0 when every id is taken. Main thread.
    uint16_t NewModuleId();
    // Id 0 on every module of the root's tree.
    void ClearModuleIds();
    // The module being exported as a plug-in or program; a module clears it
    // when it is destroyed while it is the one named.
    CInstCustom* GetExportedModule() const { return m_pExportedModule; }
    void SetExportedModule(CInstCustom* pModule) { m_pExportedModule = pModule; }
    // The name it was exported under last (the next export dialog of that
    // module starts with it).
    const CString& GetExportedName() const { return m_exportedName; }
    void SetExportedName(const CString& name) { m_exportedName = name; }
    // The schematic's shared bitmaps, saved ahead of the module records;
    // lives (with its bitmaps) as long as the engine. Main thread.
    CBitmapStore& GetBitmapStore() { return m_bitmapStore; }

// ---- Single-instance components: each fills its slot in its constructor
// and clears it in its destructor when it is the holder; the factory refuses
// a second one while the slot is filled.
    CInst* GetLeftOut() const { return m_pLeftOut; }
    void SetLeftOut(CInst* pInst) { m_pLeftOut = pInst; }
    CInst* GetRightOut() const { return m_pRightOut; }
    void SetRightOut(CInst* pInst) { m_pRightOut = pInst; }
    CInst* GetMidiExtIn() const { return m_pMidiExtIn; }
    void SetMidiExtIn(CInst* pInst) { m_pMidiExtIn = pInst; }
    // The X10 component whose interface object is live: one per document.
    CInst* GetX10() const { return m_pX10; }
    void SetX10(CInst* pInst) { m_pX10 = pInst; }

// ---- MIDI routing (SynthMidi.cpp). The slots are written on the main
// thread and read by the devices' worker threads, so they are atomic; a
// component clears its slot under the global audio lock, and the engine
// uses a slot only under that lock, so no call reaches a component after
// it has unregistered.
    static constexpr int MidiPortSlots = 100;
    // Null for a port outside 0..99.
    CMidiInputInst* GetMidiInSlot(int port) const;
    void SetMidiInSlot(int port, CMidiInputInst* pInst);
    CInst* GetMidiOutSlot(int port) const;
    void SetMidiOutSlot(int port, CInst* pInst);
    CMidiInputInst* GetPcKeyboardIn() const { return m_pPcKeyboardIn.load(); }
    void SetPcKeyboardIn(CMidiInputInst* pInst) { m_pPcKeyboardIn.store(pInst); }
    // A channel message from input port (channel 0-15): to the port's MIDI
    // In with the channel numbered 1-16, port -1 and the delay (samples: due
    // that long after the timed-event time); dropped when no component holds
    // the port. Any thread.
    void OnMidiShortMessage(int port, int status, int channel, int data1, int data2, uint32_t delay = 0);
    // System-exclusive bytes from input port (owned, new uint8_t[]): to the
    // port's MIDI In, else freed. Any thread.
    void OnMidiLongMessage(int port, uint8_t* pBytes, int count, uint32_t timeStamp);
    // XMIDI Out's messages. The stand-alone application has no plug-in
    // host: without a sink (the plug-in glue installs one) they go nowhere.
    using PluginMidiSink = std::function<void(int status, int channel, int data1, int data2)>;
    void SetPluginMidiSink(PluginMidiSink sink) { m_pluginMidiSink = std::move(sink); }
    void SendMidiToPluginHost(int status, int channel, int data1, int data2);
    // The Enter key's MIDI toggle: the MIDI In holding the PC keyboard has
    // that device (option 0) switched off; without one, the first MIDI In
    // of the root's tree whose keyboard option is off gets it switched on.
    // Main thread.
    void ToggleMidiIn();
    // Called with each engine at the start of its destructor (the MIDI
    // layer unbinds its ports); one hook per process, set by that layer.
    static void SetDestroyedHook(void (*pHook)(CSynth*));

// ---- Audio engine (SynthAudio.cpp: root module, devices, lists, queries;
// SynthCompile.cpp: compiles; SynthBlocks.cpp: blocks and audio state;
// RedrawQueue.cpp: redraws). Main thread unless a line says otherwise.
    // The root module, made by the constructor; the shown module starts as it.
    CInstCustom* GetRootModule() const;
    float GetSampleRate() const;
    // The running sample counter that the per-sample code receives in ECX.
    uint32_t GetSampleCounter() const;
    bool IsAudioActive() const { return true; }
    bool IsAsioSelected();
    bool IsDirectSoundSelected();
    int GetAsioDeviceIndex();
    int GetAsioBufferSize();
    int GetAsioMinBufferSize();
    int GetAsioMaxBufferSize();
    int GetAsioBufferGranularity();
    // The voice group in use: the running output's, else the engine's own.
    CSoundProcess* GetActiveSoundProcess();
    // The engine's transport record (HostTransport.h): song position, host
    // playing and editor-open flags, host latency. Lives as long as the engine.
    CEngineTransport& GetHostTransport();
    // Delay compensation for a host: stored; the stand-alone program has no
    // host to tell.
    void SetHostLatency(int samples);
    // The engine's own program: its voice group and code buffers.
    CStreamProgram& GetProgram();
    // True while the component is a registered voice source.
    bool IsCompiledInst(CInst* pInst);
    // Set while the Poly to Mono components prepare their sections.
    bool IsPreparing() const;
    // Set while audio is suspended with muting, and by the destructor.
    bool IsMuted() const;
    double GetCpuLoad() const;

    // Device components (each registers itself; null when there is none).
    // They implement CAudioDeviceInst or CAudioOutputInst (SynthInterfaces.h).
    CInst* GetAsioIn() const;
    CInst* GetAsioOut() const;
    CInst* GetDirectSoundOut() const;
    CInst* GetDirectSoundIn() const;
    CInst* GetHostOut() const;
    CInst* GetHostIn() const;
    void SetAsioIn(CInst* pInst);
    void SetAsioOut(CInst* pInst);
    void SetDirectSoundOut(CInst* pInst);
    void SetDirectSoundIn(CInst* pInst);
    // Under the global audio lock.
    void SetHostOut(CInst* pInst);
    void SetHostIn(CInst* pInst);

    // Registration lists. "Set" adds keep one entry; removes take every
    // occurrence; the bool forms answer false for null (and, for removes,
    // when the component was not listed).
    void AddVoiceSource(CInst* pInst);
    void RemoveVoiceSource(CInst* pInst);
    void AddPolyToMono(CInst* pInst);
    void RemovePolyToMono(CInst* pInst);
    void AddMonoToFloat(CInst* pInst);
    void RemoveMonoToFloat(CInst* pInst);
    void AddMonoToGraph(CInst* pInst);
    void RemoveMonoToGraph(CInst* pInst);
    // The most frames one block hands its components: longer driver blocks
    // run as consecutive blocks of at most this many (a power of two).
    static constexpr int kMaxBlockFrames = 4096;
    // Under the global audio lock (the audio block walks these). Every
    // listed plug-in gets ProcessAudio and IdleTick before each block.
    void AddVstPlugin(CInst* pInst);
    void RemoveVstPlugin(CInst* pInst);
    void AddSoundProcess(CSoundProcess* pProcess);
    void RemoveSoundProcess(CSoundProcess* pProcess);
    // Clears the capture owner when it is pInst and takes pInst off the
    // drag list: a component going away mid-drag leaves neither behind.
    void RemoveCaptureInst(CInst* pInst);
    void AddAudioInInst(CInst* pInst);
    void RemoveAudioInInst(CInst* pInst);
    bool AddRubyToMono(CInst* pInst);
    bool RemoveRubyToMono(CInst* pInst);
    bool AddVstIn(CInst* pInst);
    bool RemoveVstIn(CInst* pInst);
    bool AddMonoOut(CInst* pInst);
    bool RemoveMonoOut(CInst* pInst);
    bool AddSamplePosInst(CInst* pInst);
    bool RemoveSamplePosInst(CInst* pInst);
    bool AddSampleRateInst(CInst* pInst);
    bool RemoveSampleRateInst(CInst* pInst);
    void AddVoiceAllocator(CInst* pInst);
    void RemoveVoiceAllocator(CInst* pInst);
    int GetActiveSoundProcessCount() const;
    // Most voice groups that run at once; a group beyond them is not run
    // (and this is reported once).
    static constexpr int kMaxActiveSoundProcesses = 1024;
    // Data-area addresses of the stream buffers feeding the Mono Out
    // components, in list order (0 for none); rebuilt by every compile.
    const std::vector<uint32_t>& GetOutputAddresses() const;

    // Preset managers (SynthPresets.cpp; main thread). An add keeps one
    // entry (false for null); a remove takes every entry.
    bool AddPresetManager(CPresetManagerBase* pManager);
    bool RemovePresetManager(CPresetManagerBase* pManager);
    const std::vector<CPresetManagerBase*>& GetPresetManagers() const { return m_presetManagers; }
    // After an edit: every manager applies its inputs, then rebuilds its
    // lists, with the suspend count raised meanwhile (nothing redraws half
    // way).
    void UpdatePresetManagers();
    // Above 0 while a change runs that fires no triggers (a suspension
    // that is not counted): preset parameters then switch silently.
    int GetSilentChanges() const;
    // Cleared by the preset components, under the global audio lock, just
    // before their "After" trigger: what it starts may edit and recompile.
    void ClearBlockSuspended();

    // Walks over the lists.
    void ClearAllVoices();
    void UpdateSamplePositions();
    void NotifySampleRateChanged();
    // Audio thread, inside the block.
    void NotifyBlockStart(int frames);
    void NotifyBlockEnd(int frames);
    void UpdateSoundProcesses(int frames);

    // Compiling the stream graph (SynthCompile.cpp).
    void Recompile(bool clearVoices);
    void RecompileRunningOutput(bool clearVoices);
    void Compile(bool clearVoices);
    void CompileHostOutputs(uint32_t passId);
    // A stream tap changed: the host output when one is registered, else the
    // running ASIO Out or DirectSound Out, rebuilds its code (L2R_ReLink).
    void RelinkRunningOutput(uint32_t passId);
    // The stream taps (list A, then list B) appended as compile roots: an
    // audio output compiles them after its own inputs.
    void AppendTapRoots(std::vector<CStreamRoot>& roots);
    void ReLink();
    void ResetVoices();
    void AfterEdit(bool relinkVoices, bool relinkWireless, bool reset);

    // Audio blocks (audio thread) and audio state (main thread), SynthBlocks.cpp.
    // pSilentFrames (may be null), for a caller whose output buffers only
    // the blocks write: in, the first frames of every output buffer known to
    // hold +0.0 (as the last block left them); out, the same after this
    // block (0 when it may have left anything else). Silence is not written
    // over silence.
    int ProcessAsioBlock(float* const* pInputs, float* const* pOutputs, int inputCount, int outputCount,
                         int frames, double samplePosition, int* pSilentFrames = nullptr);
    void FillDirectSoundBuffer(int samples, int16_t* pBuffer);
    void PassDirectSoundInput(int samples, const int16_t* pInput);
    // The scheduler's block stepping calls these for the ASIO output.
    void RunSample(int frame, int channelCount);
    void RunSamples(int first, int end, int channelCount);
    // The current ASIO output's channels into the driver's buffers; the
    // caller holds the global audio lock.
    void CopyOutputs(float* const* pBuffers, int channelCount, int frames);
    // True when the current ASIO output has built code.
    bool IsAsioCodeReady();
    // The same for the engine's DirectSound output: one frame, a run of
    // frames, the block as interleaved 16-bit stereo, and its built flag.
    void RunDirectSoundSample(int frame);
    void RunDirectSoundSamples(int first, int end);
    void WriteDirectSoundOutput(int valueCount, int16_t* pBuffer);
    bool IsDirectSoundCodeReady();
    void UpdateCpuLoad(double loadPercent, double blockSeconds);
    // Any thread: a new rate reported by a driver is applied on the main thread.
    void AllSampleRateChanged(double rate);
    void StartAsio(bool inputDevice);
    int StopAsio(bool resetComponents);
    int StartDirectSound();
    int StopDirectSound(bool reset);
    bool SetSampleRate(int rate, bool force);
    void UpdateSampleRateFromDevice(bool force);
    int SuspendAudio(bool counted, bool mute, bool clearVoices);
    int ResumeAudio(bool rebuild, bool redraw, bool resetVoices);
    int GetSuspendCount() const;
    // The same count without the rest of a suspension: the editor holds the
    // engine's redraw work back while it puts components back. Main thread.
    void RaiseBusyCount();
    void LowerBusyCount();
    // Set while audio is resumed with a rebuild: compiles and relinks wait.
    bool IsRebuilding() const;

    // Redraws are suspended while the count is above 0: redraw components
    // drop their requests meanwhile. Main thread.
    void SuspendRedraws() { m_redrawSuspendCount++; }
    void ResumeRedraws()
    {
        if (m_redrawSuspendCount > 0)
            m_redrawSuspendCount--;
    }
    bool AreRedrawsSuspended() const { return m_redrawSuspendCount > 0; }

    // Redraw requests (RedrawQueue.cpp).
    int RedrawNow(const RedrawRequest& request);
    void RequestRedraw(CInst* pItem, bool useArea, int left, int top, int right, int bottom, bool navigator);
    void RequestRedrawArea(CInst* pItem, const Area& area);
    void QueueRedrawArea(CInst* pItem, const Area& area);
    void FlushRedrawQueues();
    // The component's connector labels repainted at once when the window
    // exists (wide: see CRedrawTarget); with navigator, the navigator
    // follows while "Navigator Updates" is below 2. Main thread.
    void RedrawConnectors(CInst* pItem, bool wide, bool navigator);
    // The schematic window's redraw side; null until the view makes one.
    CRedrawTarget* GetSchematicWnd() const;
    void SetSchematicWnd(CRedrawTarget* pWnd);
    // The in-schematic control windows of the shown module's components, as
    // children of pParent at the zoom and the scroll origin (whole pixels)
    // (SynthWindow.cpp).
    void CreateControlWindows(CWnd* pParent, float zoom, int scrollX, int scrollY);
// ---- Switching the shown module (SynthWindow.cpp). Main thread.
    // The old shown module renumbers its outer connectors, its components
    // drop their control windows and leave the view; pModule becomes the
    // shown module, its components enter the view and make their control
    // windows in pWindow (none made without a window) at the zoom and scroll
    // origin. The module offset: grows by pModule's box offset when pModule
    // sits in the old shown module, -1 for the root (the start object is
    // then forgotten), 0 for the module holding the start object. Null does
    // nothing.
    void ShowModule(CInstCustom* pModule, CWnd* pWindow, float zoom, int scrollX, int scrollY);
    // The same for the module a component opens into (a reference's module,
    // else the module holding it, as for a front-panel start); the component
    // is remembered as the start object and the offset becomes 0. Nothing
    // when there is no such module.
    void ShowModuleAt(CInst* pObject, CWnd* pWindow, float zoom, int scrollX, int scrollY);
    // The start object of the shown module (null: none) and the module
    // offset (-1 while the root is shown).
    CInst* GetShownStart() const { return m_pShownStart; }
    int GetModuleOffset() const { return m_moduleOffset; }
    // A component leaves its module: when it is, or holds, the start object
    // or the shown module, these are forgotten; the root is shown then.
    void ForgetShownWithin(CInst* pInst);
    // The module window dialog shown modally by a Custom Dialog component.
    void SetCustomDialog(CModalRedrawTarget* pDialog);
    bool AddPendingRedraw(CInst* pInst);
    bool RemovePendingRedraw(CInst* pInst);
    void RunPendingRedraws();

// ---- The document's modified flag. Main thread.
    // Stores the flag and tells the observer, when one is set (the run-time
    // sets none; an editor's document may).
    void SetModified(bool modified);
    bool IsModified() const { return m_modified; }
    void SetModifiedObserver(std::function<void(bool)> observer) { m_modifiedObserver = std::move(observer); }

// ---- Mouse capture and drags of front-panel components (SynthMouse.cpp).
// Main thread.
    // The window keeps the mouse (also outside it) until ReleaseMouse.
    // Every call counts, with or without a window.
    void CaptureMouse();
    void ReleaseMouse();
    int GetCaptureCount() const { return m_captureCount; }
    // The component holding the capture; null: none (not owned).
    CInst* GetCaptureInst() const { return m_pCaptureInst; }
    void SetCaptureInst(CInst* pInst) { m_pCaptureInst = pInst; }
    // The components in a drag; one entry each.
    void AddDragInst(CInst* pInst);
    void RemoveDragInst(CInst* pInst);
    const std::vector<CInst*>& GetDragInsts() const { return m_dragInsts; }
    // Each listed component gets a captured release at input 0 and a release up that input (SynthMouse.cpp);
    // then no drag, no capture owner, no window capture. Main thread, under a mouse dispatch's locks.
    void EndAllDrags();

// ---- Timed events (SynthEvents.cpp; the scheduler is core/TimedEventQueue.h)
    // The engine's scheduler: built before anything else by the constructor
    // (its 10 ms timer starts at once), shut down first by the destructor.
    CTimedEventQueue& GetScheduler() { return *m_pScheduler; }
    // Any thread; the scheduler owns the event from then on. Timed heap:
    // dispatched by the audio block or the timer thread; delayed: by the
    // main thread's 10 ms step.
    void PostTimedEvent(CTimedEventBase* pEvent);
    void PostDelayedTimedEvent(CTimedEventBase* pEvent);
    // The scheduler's clock, seconds.
    double GetTimedEventTime() const;
    // Drops the events aimed at the component or its connectors.
    void CancelTimedEvents(const CInst* pInst);

private:
    // The CPU load of a block that started at start (CBlockLoadClock::Now)
    // and lasts blockSeconds of audio.
    void EndLoadMeasure(uint64_t start, double blockSeconds);
    // Any ASIO block but the usual one, which ProcessAsioBlock runs itself:
    // components to hand the block, timed events, audio not running as
    // ASIO, or a block longer than the components' buffers (run as chunks).
    // Out of the usual block's line: its chunk arrays would cost every block
    // a large stack frame. engine, rate, start and asioRuns as
    // ProcessAsioBlock read them.
    [[gnu::noinline, gnu::cold]] void ProcessOtherAsioBlock(CSynth& engine, float* const* pInputs,
                                                            float* const* pOutputs, int inputCount, int outputCount,
                                                            int frames, double samplePosition, uint64_t start,
                                                            float rate, bool asioRuns);
    // One chunk of an ASIO block (at most the components' buffer length)
    // on engine, the engine of the current ASIO output. partOfLongerBlock:
    // the driver's block was longer and is run as consecutive chunks.
    void RunAsioChunk(CSynth& engine, float* const* pInputs, float* const* pOutputs, int inputs, int outputs,
                      int frames, double samplePosition, bool asioRuns, bool partOfLongerBlock);
    // Runs the destroyed hook (SynthMidi.cpp).
    void NotifyDestroyed();
    // The computer keyboard as a MIDI keyboard (SynthMidi.cpp): key state,
    // then a note on or off to the XMIDI In and the MIDI In that hold it.
    void PlayKeyAsMidi(int keyCode, bool down);
    std::atomic<uint32_t> m_triggerIdCounter { 0 };
    std::unique_ptr<CSynthLists> m_pLists;
    std::atomic<int> m_fanOutCount { 0 };
    std::atomic<int> m_duplicationCount { 0 };
    CMutex m_triggerLock;
    CMutex m_arrayLock;
    bool m_loading = false;
    bool m_bitmapsByIndex = true;
    bool m_closing = false;
    std::vector<CInst*> m_afterLoad;    // not owned
    uint64_t m_afterLoadRemovals = 0;   // entries taken off before their run
    std::vector<CInst*> m_afterLoadTriggers;        // not owned
    std::vector<CKeyListener*> m_keyDownListeners;  // not owned
    std::vector<CKeyListener*> m_keyUpListeners;    // not owned
    CString m_documentPath;
    CInstCustom* m_pCurrentModule = nullptr;
    CInst* m_pShownStart = nullptr;             // not owned
    int m_moduleOffset = -1;
    CInstCustom* m_pEditorMouseModule = nullptr;
    bool m_buildingPropertyWindows = false;
    bool m_panelCacheHold = false;
    bool m_panelFrame = false;
    std::vector<CWirelessSender*> m_wirelessOuts;   // not owned
    bool m_runFlag = false;
    bool m_busy = false;
    CSaveProgress* m_pSaveProgress = nullptr;   // not owned
    bool m_exporting = false;
    bool m_saveAlternative = false;
    HostCallback m_hostCallback;
    HostControllerCallback m_hostController;
    HostParameterCallback m_hostParameter;
    std::vector<CPresetManagerBase*> m_presetManagers;  // not owned; a manager leaves as it goes
    CInst* m_pHostVoices = nullptr;             // not owned
    bool m_deletingComponent = false;
    uint16_t m_moduleIdCounter = 1;
    bool m_moduleIdsWrapped = false;
    CInstCustom* m_pExportedModule = nullptr;   // not owned
    CString m_exportedName;
    CInst* m_pLeftOut = nullptr;                // not owned
    CInst* m_pRightOut = nullptr;
    CInst* m_pMidiExtIn = nullptr;
    CInst* m_pX10 = nullptr;
    std::atomic<CMidiInputInst*> m_midiInSlots[MidiPortSlots] = {};
    std::atomic<CInst*> m_midiOutSlots[MidiPortSlots] = {};
    std::atomic<CMidiInputInst*> m_pPcKeyboardIn { nullptr };
    PluginMidiSink m_pluginMidiSink;
    uint8_t m_keyState[256] = {};   // 1 while a key is held (auto-repeat ignored)
    CBitmapStore m_bitmapStore;
    CInst* m_pCaptureInst = nullptr;            // not owned
    int m_captureCount = 0;
    bool m_modified = false;
    std::function<void(bool)> m_modifiedObserver;
    int m_redrawSuspendCount = 0;
    std::vector<CInst*> m_dragInsts;            // not owned
    // The engine's audio state; built by the constructor, torn down first
    // thing by the destructor (SynthAudio.h).
    std::unique_ptr<CSynthAudio> m_pAudio;
    // Declared last, destroyed first: after the audio state is gone.
    std::unique_ptr<CTimedEventQueue> m_pScheduler;
};
