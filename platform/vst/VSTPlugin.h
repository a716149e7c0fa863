// CVSTPlugin: one hosted VST 2 plug-in: its shared object loaded with
// dlopen, the entry's effect checked, tried in a child process, opened and
// switched on at the engine's rate; the host callback's answers, audio, MIDI
// both ways, parameters, programs, state and latency.
#pragma once
#include "platform/thread/PostOnce.h"
#include "platform/vst/HostedPlugin.h"
#include "platform/vst/VstInterface.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CDlgVstGui;

// Main thread except Process and SetTransport (audio thread), QueueMidi (any
// thread) and the host callback (whichever thread the plug-in calls from).
class CVSTPlugin : public CHostedPlugin
{
public:
    // Load's results.
    static constexpr int kLoaded = 0;
    static constexpr int kNoLibrary = -1;      // the shared object does not load
    static constexpr int kNoEntry = -2;        // it exports neither "VSTPluginMain" nor "main"
    static constexpr int kNoEffect = -3;       // the entry gives no effect, or one without the 'VstP' magic
    static constexpr int kRefused = -4;        // the trial run failed, or the effect cannot process
    // What audioMasterCurrentId answers.
    static constexpr VstIntPtr kHostId = 0x616F6678;
    // The most pins a side may have, and the most parameters and programs a
    // plug-in may have. Real plug-ins have a few hundred parameters and a few
    // thousand programs; beyond these counts saving the state or listing the
    // programs would take without end.
    static constexpr int kMaxChannels = 64;
    static constexpr int kMaxParams = 100000;
    static constexpr int kMaxPrograms = 100000;
    // Text calls: the plug-in writes into kTextSpace bytes, followed by
    // kTextGuard bytes of a guard pattern; far more than any real plug-in
    // writes (they keep to a few dozen).
    static constexpr size_t kTextSpace = 4096;
    static constexpr size_t kTextGuard = 12288;

    explicit CVSTPlugin(CVstPluginOwner* pOwner);
    ~CVSTPlugin() override;
    CVSTPlugin(const CVSTPlugin&) = delete;
    CVSTPlugin& operator=(const CVSTPlugin&) = delete;

    // path: a POSIX path of a shared object. 0 on success, else one of the
    // codes above with GetError saying why; nothing stays open on failure.
    // maxBlock: the most frames one Process call is given. With probe set
    // the plug-in first runs on silence in a child process.
    int Load(const std::string& path, double sampleRate, int maxBlock, bool probe = true);
    bool IsLoaded() const { return m_loaded; }
    // The dispatcher; 0 when no effect is open.
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    AEffect* GetEffect() const { return m_effect; }
    // The editor window while one exists (it sets and clears this).
    // A size asked for before it came is not its own.
    void SetEditor(CDlgVstGui* pEditor)
    {
        m_pEditor.store(pEditor);
        m_wantedSize.store(0);
    }
    const std::string& GetPath() const { return m_path; }
    // Every text the plug-in writes for the host (parameter name, label and
    // display, the label of a parameter's properties, program names,
    // effect, vendor and product names) is asked
    // with AskText: the text is cut at the interface's length for the opcode
    // (parameter texts at kVstMaxLabelLen: real plug-ins write longer names
    // than the published 8). A plug-in whose write reaches the guard gets an
    // empty text, is asked for no more texts and TakeRefusal says why.
    // *pAnswer: the dispatcher's answer. Any thread.
    std::string AskText(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, VstIntPtr* pAnswer = nullptr) const;
    // The same for any effect: false when the write reached the guard.
    static bool CallForText(AEffect* pEffect, VstInt32 opcode, VstInt32 index, VstIntPtr value, std::string* pText,
                            VstIntPtr* pAnswer = nullptr);
    // Why an effect's counts cannot be hosted (pins beyond 0 to kMaxChannels,
    // parameters or programs beyond their bounds); empty when they can.
    static std::string CheckCounts(const AEffect& effect);

// ---- CHostedPlugin
    const std::string& GetName() const override { return m_name; }
    const std::string& GetError() const override { return m_error; }
    bool IsVst2() const override { return true; }
    bool IsSynth() const override { return m_isSynth; }
    int GetNumInputs() const override { return m_numInputs; }
    int GetNumOutputs() const override { return m_numOutputs; }
    bool CanDo(const std::string& text) override;
    bool CanReceiveMidi() const override { return m_canReceiveMidi; }
    bool CanSendMidi() const override { return m_canSendMidi; }
    int GetNumParams() const override;
    float GetParameter(int index) const override;
    void SetParameter(int index, float normalised) override;
    std::string GetParamName(int index) const override;
    std::string GetParamDisplay(int index) const override;
    std::string GetParamLabel(int index) const override;
    int GetNumPrograms() const override;
    int GetProgram() const override;
    void SetProgram(int program) override;
    std::string GetProgramName(int program) const override;
    int GetLatency() const override;
    bool QueueMidi(uint8_t status, uint8_t data1, uint8_t data2) override;
    void SetTransport(const HostedTransport& transport) override;
    void Process(float* const* pInputs, float* const* pOutputs, int frames) override;
    double GetSamplePos() const override { return m_timeInfo.samplePos; }
    int TakeDisplayChanges() override { return m_displayChanges.exchange(0); }
    std::string SaveState() override;
    bool RestoreState(const char* pBytes, size_t length) override;
    std::unique_ptr<CHostedEditor> CreateEditor() override;
    std::string TakeRefusal() override;

    // The load trial alone (any thread): empty when the plug-in did well on
    // silence in a child process, else why not with *pResult its Load code.
    // Its result, name and vendor are kept (CTrialResults): a file tried
    // before, unchanged since, gets the kept answer without a child.
    static std::string TryLoad(const std::string& path, double sampleRate, int maxBlock, int* pResult);
    // TryLoad on a worker thread while the calling main thread serves its
    // loop (timers, paints, input go on during a trial of seconds); off
    // the main thread, or without a main loop, it simply waits. A kept
    // answer comes at once, without a worker.
    static std::string TryLoadServingLoop(const std::string& path, double sampleRate, int maxBlock,
                                          int* pResult);
    // A load trial of the file as it is now is kept (Load needs no child).
    static bool HasKeptLoadTrial(const std::string& path);

    // The host callback given to the entry point.
    static VstIntPtr HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt);
    // What a plug-in asking with no effect of its own (or an unknown one)
    // hears; the answers that need no host object.
    static VstIntPtr AnswerWithoutHost(VstInt32 opcode, VstIntPtr value, void* ptr);

private:
    int Open(const std::string& path);
    // The rate, the largest block and the transport a load starts from.
    void Prepare(double sampleRate, int maxBlock);
    void SwitchOn();
    void Close();
    VstIntPtr Answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    void ForwardEvents(const VstEvents* pEvents);
    void SendQueuedMidi();
    std::string ParamText(VstInt32 opcode, int index) const;
    void Refuse(const std::string& why) const;
    void AnswerIoChanged();
    // The trial's part after the plug-in is open: every text asked once.
    std::string AskEveryText() const;
    // RestoreState for a plug-in that keeps its state as a chunk.
    bool RestoreChunk(const char* pBytes, size_t length);
    // audioMasterSizeWindow from any thread; the editor is sized on the main thread.
    void AskEditorSize(int width, int height);
    void ApplyEditorSize();
    // The trial: loads and runs the plug-in on silence in a child process.
    // Empty when it did well, else why not with *pResult the Load code;
    // the name and vendor the plug-in gave in the child (empty when none).
    std::string Probe(const std::string& path, int* pResult, bool* pHung, std::string* pName,
                      std::string* pVendor);

    CVstPluginOwner* m_pOwner;
    // Set and used on the main thread; other threads only ask whether one exists.
    std::atomic<CDlgVstGui*> m_pEditor{ nullptr };
    // The editor size last asked for (width in the high half, 0: none) and
    // the post that applies it.
    std::atomic<uint64_t> m_wantedSize{ 0 };
    CPostOnce m_sizePost;
    void* m_library = nullptr;
    AEffect* m_effect = nullptr;
    bool m_loaded = false;
    bool m_isSynth = false;
    bool m_canReceiveMidi = false;
    bool m_canSendMidi = false;
    int m_numInputs = 0;
    int m_numOutputs = 0;
    std::string m_name;
    std::string m_path;
    std::string m_error;
    double m_sampleRate = 44100.0;
    int m_maxBlock = 4096;
    VstTimeInfo m_timeInfo{};
    std::atomic<int> m_displayChanges{ 0 };
    // Refusals after load: texts no longer asked, or the plug-in no longer
    // run (its pins changed beyond what is hosted); said once.
    mutable std::atomic<bool> m_textsRefused{ false };
    std::atomic<bool> m_runRefused{ false };
    mutable std::mutex m_refusalMutex;
    mutable std::string m_refusal;
    mutable bool m_refusalSaid = false;

    std::mutex m_midiMutex;
    VstMidiEvent m_midiEvents[kMaxQueuedMidi];
    int m_midiEventCount = 0;
    // The list handed to effProcessEvents: a count, a reserved word and one
    // pointer per event.
    struct
    {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[kMaxQueuedMidi];
    } m_eventList{};
    VstMidiEvent m_sending[kMaxQueuedMidi];     // the block's copies, alive through the call

    // Buffers for pins the schematic has no connector for and for the
    // accumulating process call.
    std::vector<std::vector<float>> m_scratch;
    std::vector<float*> m_scratchPointers;
    // What the plug-in's run is given: the caller's buffers, then, up to
    // kMaxChannels, spare ones for pins a plug-in added after load.
    std::vector<float> m_spareIn;
    std::vector<float> m_spareOut;
    float* m_pinIns[kMaxChannels] = {};
    float* m_pinOuts[kMaxChannels] = {};
};
