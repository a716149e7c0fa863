// CPluginInstance: one instance of an exported plug-in: an engine of its
// own with the carried module loaded under its root module, the module's
// outer connectors wired to host components (VST input, Mono Out, XMIDI In),
// and the blocks the host asks for run through the engine's own program.
#pragma once
#include "app/PluginDocument.h"
#include "app/PluginPorts.h"
#include "audio/Synth.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CInstCustom;
class CMidiInputInst;
class CInstPresetManager;

// The fields at the head of a plug-in document (plain or zipped). False,
// with the reason in *pError, when they cannot be read.
bool ReadPluginDocumentFields(const std::vector<uint8_t>& document, CPluginDocumentFields* pFields, CString* pError);

// Made and destroyed on the host's instantiation thread; Run on its audio
// thread (one at a time per instance). Messages of the engine and of the
// load go through the plug-in's log (PluginLog.h).
class CPluginInstance
{
public:
    // The most frames one step of Run hands the engine (the VST inputs'
    // rings read 8192 frames before they wrap).
    static constexpr int kMaxChunkFrames = CSynth::kMaxBlockFrames;

    // Loads the document (plain or zipped) into a new engine running at
    // sampleRate and compiles it. Null, with the reason in *pError, for a
    // document that cannot be read whole; nothing of it is kept then.
    static std::unique_ptr<CPluginInstance> Create(const std::vector<uint8_t>& document, double sampleRate,
                                                   CString* pError);
    ~CPluginInstance();
    CPluginInstance(const CPluginInstance&) = delete;
    CPluginInstance& operator=(const CPluginInstance&) = delete;

    const CPluginPortLayout& GetLayout() const { return m_layout; }
    const CPluginDocumentFields& GetFields() const { return m_fields; }
    CSynth& GetSynth() { return m_synth; }
    CInstCustom* GetTopModule() const { return m_pTop; }

    // The host's buffer of a port (null detaches it). Out-of-range ports are
    // ignored.
    void ConnectPort(uint32_t port, void* pData);

    // A MIDI message for the next Run at frame (frames in increasing order;
    // a later frame than the block's end plays at its last frame).
    void QueueMidi(uint32_t frame, const uint8_t* pBytes, uint32_t size);
    // Where XMIDI Out's messages go during Run: the frame they belong to
    // and the bytes of a short message.
    using MidiOutput = std::function<void(uint32_t frame, const uint8_t* pBytes, uint32_t size)>;
    void SetMidiOutput(MidiOutput output) { m_midiOutput = std::move(output); }

    // The preset manager's programs and automation entries, for a host that
    // asks by call (the VST 2 entry); the LV2 entry reaches the same through
    // its control ports. Without a preset manager there are none. Calls on
    // the thread that runs the instance, or with Run held off.
    int GetProgramCount() const;
    int GetCurrentProgram() const;
    // Out of range: nothing.
    void SelectProgram(int program);
    CString GetProgramName(int program) const;
    int GetParameterCount() const;
    // 0 to 1; out of range: 0.
    float GetParameter(int index) const;
    // Clamped to 0 to 1; out of range: nothing.
    void SetParameter(int index, float value);
    CString GetParameterName(int index) const;
    // The entry's own Disp and Label texts; without a Disp text the value
    // with three decimals.
    CString GetParameterDisplay(int index) const;
    CString GetParameterLabel(int index) const;
    // The Delay Compensation's samples (0 without one).
    int GetLatency();

    // The preset state: the current program, the manager's program list and
    // every preset parameter's values (their own records), tagged and
    // versioned. RestoreState applies a state SaveState gave, of this module;
    // a state that cannot be read whole, that belongs to another module, or
    // that holds a value that is not finite or, for a parameter the host
    // sees, lies outside the parameter's range, is refused whole with the
    // reason in *pError before anything changes.
    std::vector<uint8_t> SaveState();
    bool RestoreState(const uint8_t* pBytes, size_t size, CString* pError);

    // Applies the control ports that changed (program, parameters), then
    // runs frames frames: the audio inputs into the VST inputs and the
    // Audio Input's buffers, the engine's program through the scheduler
    // (queued MIDI at its frame), the Mono Outs' samples into the audio
    // outputs; the latency port gets the Delay Compensation's samples.
    void Run(uint32_t frames);

private:
    struct CQueuedMidi
    {
        uint32_t frame;
        uint8_t bytes[3];
        uint32_t size;
    };
    class CBlockSteps;

    CPluginInstance();
    void Load(CArchive& ar);
    void WireHostComponents();
    CInst* CreateInRoot(int typeId, int x, int y);
    void ResolvePaths();
    void ApplyControls();
    std::vector<CInst*> CollectPresetComponents() const;
    int32_t ReadStateHead(CArchive& ar, const std::vector<CInst*>& components) const;
    static void ReadStateKind(CArchive& ar, CInst* pInst);
    void CheckStateValue(float value, int automationIndex) const;
    void CheckState(CArchive& ar) const;
    void ApplyState(CArchive& ar);
    void RunChunk(uint32_t offset, int frames);
    void FeedAudioInput(uint32_t offset, int frames);
    void DeliverMidi(const CQueuedMidi& event);
    float* PortBuffer(int port) const;

    CSynth m_synth;
    CInstCustom* m_pTop = nullptr;                  // owned by the root module's contents
    CPluginDocumentFields m_fields;
    std::vector<int32_t> m_presetPath;
    std::vector<int32_t> m_delayPath;
    CPluginPortLayout m_layout;
    std::vector<void*> m_buffers;                   // per port, the host's
    std::vector<CInst*> m_vstIns;                   // per audio input port
    std::vector<CInst*> m_monoOuts;                 // per audio output port
    CMidiInputInst* m_pMidiTarget = nullptr;
    CInstPresetManager* m_pPresetManager = nullptr;
    std::vector<float> m_lastControls;              // per port, the value last applied
    std::vector<CQueuedMidi> m_midiQueue;
    MidiOutput m_midiOutput;
    uint32_t m_chunkOffset = 0;                     // of the chunk running, for MIDI out
    std::vector<float> m_silence;                   // for an unconnected input
};
