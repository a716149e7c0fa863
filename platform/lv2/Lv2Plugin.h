// CLv2Plugin: one hosted LV2 plug-in instance: found by URI in the world,
// checked, tried in a child process, instantiated at the engine's rate and
// activated once; its audio, MIDI, parameters, capabilities and state.
#pragma once
#include "platform/lv2/Lv2Ports.h"
#include "platform/lv2/Lv2World.h"
#include "platform/vst/HostedPlugin.h"

#include <lv2/atom/forge.h>
#include <lv2/options/options.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// One queued MIDI message for the plug-in.
struct Lv2MidiBytes
{
    uint8_t m_bytes[3] = {};
};

// Main thread except Process, QueueMidi (any thread) and the parameter
// readers. Process runs on the audio thread; the owner keeps Load, state
// restore and destruction apart from it.
class CLv2Plugin : public CHostedPlugin
{
public:
    // Load's results.
    static constexpr int kLoaded = 0;
    static constexpr int kNoPlugin = -1;        // URI not in the world, or its library does not load
    static constexpr int kRefused = -2;         // instantiation refused (or the trial run failed)
    static constexpr int kDescriptionLies = -3; // the .ttl says what is not so

    CLv2Plugin(CVstPluginOwner* pOwner, CLv2World& world);
    ~CLv2Plugin() override;
    CLv2Plugin(const CLv2Plugin&) = delete;
    CLv2Plugin& operator=(const CLv2Plugin&) = delete;

    // 0 on success, else one of the codes above with GetError saying why.
    // maxBlock: the most frames one Process call is given. With probe set
    // the plug-in first runs on silence in a child process.
    int Load(const std::string& uri, double sampleRate, int maxBlock, bool probe = true);
    const std::string& GetError() const override { return m_error; }
    bool IsLoaded() const { return m_instance != nullptr; }
    bool IsVst2() const override { return false; }
    std::unique_ptr<CHostedEditor> CreateEditor() override;

    const std::string& GetName() const override { return m_name; }
    const std::string& GetUri() const { return m_uri; }
    bool IsSynth() const override { return m_isSynth; }
    int GetNumInputs() const override { return int(m_layout.m_audioIns.size()); }
    int GetNumOutputs() const override { return int(m_layout.m_audioOuts.size()); }
    const Lv2PortLayout& GetLayout() const { return m_layout; }

    bool CanDo(const std::string& text) override;
    bool CanReceiveMidi() const override { return m_layout.m_midiIn >= 0 && m_layout.m_midiInTakesMidi; }
    bool CanSendMidi() const override { return m_layout.m_midiOut >= 0; }

    // Parameters are the input control ports, by their order.
    int GetNumParams() const override { return int(m_layout.m_controlIns.size()); }
    // 0 to 1 over the port's range; 0 outside the parameters.
    float GetParameter(int index) const override;
    void SetParameter(int index, float normalised) override;
    // "Out of range" for indexes outside the parameters.
    std::string GetParamName(int index) const override;
    std::string GetParamDisplay(int index) const override;
    std::string GetParamLabel(int index) const override;
    // As the port's description says (toggled, enumeration, integer).
    const CParamScale& GetParamScale(int index) const override;

    // A port's value in its own units (control ports), and setting it.
    float GetPortValue(uint32_t index) const;
    void SetPortValue(uint32_t index, float value);

    // False when kMaxQueuedMidi messages wait already (the message is dropped).
    bool QueueMidi(uint8_t status, uint8_t data1, uint8_t data2) override;
    // Audio thread: runs frames (<= the Load's maxBlock) from inputs into
    // outputs, GetNumInputs and GetNumOutputs buffers.
    void Process(float* const* pInputs, float* const* pOutputs, int frames) override;
    double GetSamplePos() const override { return m_samplePos; }
    // Counts the blocks in which a control output changed; the main thread
    // reads and resets it.
    int TakeDisplayChanges() override { return m_displayChanges.exchange(0); }

    // The plug-in's state with its input control values, as text; empty
    // when it could not be taken.
    std::string SaveState() override;
    // Applies a SaveState text; false (nothing changed) when it does not parse.
    bool RestoreState(const char* pBytes, size_t length) override;

    // For the editor window: the plug-in and its instance.
    const LilvPlugin* GetLilvPlugin() const { return m_pPlugin; }
    LilvInstance* GetInstance() const { return m_instance; }
    CLv2World& GetWorld() const { return m_world; }
    const LV2_Feature* const* GetFeatures() const { return m_features.data(); }

private:
    int Check(const std::string& uri);
    bool Instantiate();
    void ConnectPorts();
    void WriteMidiIn(int frames);
    void PrepareAtomBuffers();
    void ReadMidiOut();
    void WatchControlOutputs();
    void Unload();
    // Runs the plug-in in a child process on silence: empty when it did
    // well, else why not.
    std::string Probe();

    CVstPluginOwner* m_pOwner;
    CLv2World& m_world;
    const LilvPlugin* m_pPlugin = nullptr;
    LilvInstance* m_instance = nullptr;
    Lv2PortLayout m_layout;
    std::string m_uri;
    std::string m_name;
    std::string m_error;
    bool m_isSynth = false;
    double m_sampleRate = 44100.0;
    int m_maxBlock = 4096;
    double m_samplePos = 0.0;
    bool m_positionSent = false;

    std::vector<float> m_controls;              // by port index
    std::vector<float> m_lastOutputs;           // control outputs seen last block
    std::vector<uint64_t> m_atomIn;             // 8-byte aligned sequences
    std::vector<uint64_t> m_atomOut;
    std::vector<std::vector<uint64_t>> m_spareAtoms;   // atom ports nobody feeds or reads
    std::vector<float> m_unusedAudio;           // for audio ports nobody feeds
    std::atomic<int> m_displayChanges{ 0 };

    std::mutex m_midiMutex;
    Lv2MidiBytes m_midi[kMaxQueuedMidi];
    int m_midiCount = 0;

    LV2_Atom_Forge m_forge;
    // Features given to the plug-in.
    int32_t m_optionBlock = 0;
    int32_t m_optionMinBlock = 1;
    int32_t m_optionSequenceSize = 0;
    float m_optionRate = 0.0f;
    std::vector<LV2_Options_Option> m_options;
    LV2_Feature m_mapFeature{};
    LV2_Feature m_unmapFeature{};
    LV2_Feature m_optionsFeature{};
    LV2_Feature m_boundedFeature{};
    std::vector<const LV2_Feature*> m_features;
};
