// The VST 2 entry of the plug-in shell: VSTPluginMain (and main, the name
// older hosts look for) answers a new effect per call, each with a
// CPluginInstance of its own: the module's audio connectors as the effect's
// inputs and outputs, the preset manager's programs and automation entries
// as its programs and parameters, the preset state as its chunk, MIDI in
// through effProcessEvents and out through the host's
// audioMasterProcessEvents, the Delay Compensation's samples as its
// initial delay.
//
// Threads: the host calls the dispatcher from its main thread (and some
// opcodes from its audio thread), setParameter from either, and
// processReplacing from its audio thread. Every call that touches the
// engine holds the effect's engine lock; processReplacing only tries it and
// renders silence for a block during which the main thread holds it (a
// state or sample-rate change), so the audio thread never waits. Parameter
// values set by the host wait in a table of their own until a call holds
// the lock.
#include "plugin/CarriedDocument.h"
#include "plugin/PluginInstance.h"
#include "plugin/PluginLog.h"
#include "platform/vst/VstInterface.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host);
extern "C" __attribute__((visibility("default"))) AEffect* VstMainAlias(audioMasterCallback host) __asm__("main");

namespace
{
// The rate an effect starts at until the host sets its own.
constexpr double kDefaultRate = 44100.0;
// MIDI the host sends between two blocks: more waiting events are dropped.
constexpr size_t kMaxQueuedMidi = 4096;
// MIDI events passed to the host per block: more are dropped.
constexpr size_t kMaxMidiOut = 512;
// Events in one list from the host that are looked at.
constexpr int kMaxEventsPerList = 65536;
// Parameter changes of the module's own passed to the host per block: more
// are dropped (the host reads the values with getParameter anyway).
constexpr size_t kMaxAutomations = 256;

// A text into a host's buffer of the interface's length for it (the
// terminator included), cut to fit.
void CopyText(void* pBuffer, const CString& text, size_t capacity)
{
    if (pBuffer == nullptr || capacity == 0)
        return;
    auto* pOut = static_cast<char*>(pBuffer);
    const size_t length = std::min(size_t(text.GetLength()), capacity - 1);
    std::memcpy(pOut, text.GetString(), length);
    pOut[length] = '\0';
}

// The four characters of the id, the first in the highest byte.
VstInt32 UniqueId(const CString& id)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; i++)
        value = (value << 8) | (i < id.GetLength() ? uint8_t(id.GetString()[i]) : 0u);
    return VstInt32(value);
}

// The bytes a MIDI status carries with it (short messages only).
uint32_t ShortMessageSize(uint8_t status)
{
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 2u : 3u;
}

class CVstShell
{
public:
    // Null, with the reason in the log, when the carried document cannot
    // be loaded.
    static CVstShell* Create(audioMasterCallback host);

    static VstIntPtr Dispatch(AEffect* pEffect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt);
    static void ProcessReplacing(AEffect* pEffect, float** inputs, float** outputs, VstInt32 frames);
    static void ProcessAccumulating(AEffect* pEffect, float** inputs, float** outputs, VstInt32 frames);
    static void SetParameterCall(AEffect* pEffect, VstInt32 index, float value);
    static float GetParameterCall(AEffect* pEffect, VstInt32 index);

    AEffect* Effect() { return &m_effect; }

private:
    struct CHostMidi
    {
        uint32_t frame;
        uint8_t bytes[3];
    };
    struct CAutomation
    {
        int index;
        float value;
    };

    CVstShell(audioMasterCallback host, std::unique_ptr<CPluginInstance> instance);
    static CVstShell* From(AEffect* pEffect);
    VstIntPtr OnDispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr Host(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    void AttachInstance();
    void Render(float** inputs, float** outputs, int frames);
    // False (silence written) when the lock is held elsewhere.
    bool RenderLocked(std::unique_lock<std::mutex>& lock, float** inputs, float** outputs, int frames);
    void ApplyPendingParameters();
    void RefreshShownParameters();
    void QueueHostEvents(const VstEvents* pEvents);
    void TellHost();
    bool TakeLatencyChange();
    void SetSampleRate(double rate);
    VstIntPtr GetChunk(void* ptr);
    VstIntPtr SetChunk(const void* ptr, VstIntPtr size);
    VstIntPtr PinProperties(bool input, int pin, void* ptr) const;
    VstIntPtr ParameterProperties(int index, void* ptr);
    VstIntPtr CanDo(const char* pText) const;

    AEffect m_effect {};
    audioMasterCallback m_host;
    CPluginLog m_log { nullptr, nullptr };
    std::mutex m_engineLock;
    std::unique_ptr<CPluginInstance> m_instance;
    double m_rate = kDefaultRate;
    int m_firstIn = -1;
    int m_firstOut = -1;
    int m_inputs = 0;
    int m_outputs = 0;
    bool m_midiIn = false;
    bool m_midiOutPort = false;
    bool m_quiet = false;                               // our own program or state change: no automation to the host

    // The parameters as the host sees them, and the values it set that no
    // call has applied yet.
    std::unique_ptr<std::atomic<float>[]> m_shown;
    std::unique_ptr<std::atomic<float>[]> m_pending;
    std::unique_ptr<std::atomic<bool>[]> m_pendingSet;
    std::atomic<bool> m_anyPending { false };

    std::mutex m_midiLock;
    std::vector<CHostMidi> m_midiQueue;
    std::vector<CHostMidi> m_midiTaken;                 // the audio thread's copy
    std::vector<VstMidiEvent> m_midiOut;
    std::vector<uint8_t> m_midiOutList;                 // a VstEvents with room for kMaxMidiOut pointers
    // What the host is told once the engine lock is let go (its answer may
    // call back into the effect): the module's own parameter changes
    // (collected under the lock, sent from the audio thread) and a changed
    // latency.
    std::vector<CAutomation> m_automations;
    std::vector<CAutomation> m_automationsSending;
    std::atomic<bool> m_latencyChanged { false };

    std::vector<uint8_t> m_chunk;                       // the last state handed out, valid until the next
    std::vector<float> m_scratch;                       // the accumulating call's outputs
    std::vector<float*> m_scratchOutputs;
};

CVstShell::CVstShell(audioMasterCallback host, std::unique_ptr<CPluginInstance> instance)
    : m_host(host), m_instance(std::move(instance))
{
    const CPluginPortLayout& layout = m_instance->GetLayout();
    const CPluginDocumentFields& fields = m_instance->GetFields();
    m_firstIn = layout.FindFirst(PluginPortKind::audioIn);
    m_firstOut = layout.FindFirst(PluginPortKind::audioOut);
    m_inputs = layout.CountOf(PluginPortKind::audioIn);
    m_outputs = layout.CountOf(PluginPortKind::audioOut);
    m_midiIn = layout.FindFirst(PluginPortKind::midiIn) >= 0;
    m_midiOutPort = layout.FindFirst(PluginPortKind::midiOut) >= 0;
    const int parameters = m_instance->GetParameterCount();
    m_shown.reset(new std::atomic<float>[size_t(std::max(parameters, 1))]);
    m_pending.reset(new std::atomic<float>[size_t(std::max(parameters, 1))]);
    m_pendingSet.reset(new std::atomic<bool>[size_t(std::max(parameters, 1))]);
    for (int i = 0; i < std::max(parameters, 1); i++)
    {
        m_shown[size_t(i)] = 0.0f;
        m_pending[size_t(i)] = 0.0f;
        m_pendingSet[size_t(i)] = false;
    }
    m_midiQueue.reserve(kMaxQueuedMidi);
    m_midiTaken.reserve(kMaxQueuedMidi);
    m_midiOut.reserve(kMaxMidiOut);
    m_automations.reserve(kMaxAutomations);
    m_automationsSending.reserve(kMaxAutomations);
    m_midiOutList.assign(sizeof(VstEvents) + kMaxMidiOut * sizeof(VstEvent*), 0);
    m_scratch.assign(size_t(std::max(m_outputs, 1)) * size_t(CPluginInstance::kMaxChunkFrames), 0.0f);
    m_scratchOutputs.assign(size_t(std::max(m_outputs, 1)), nullptr);

    m_effect.magic = kEffectMagic;
    m_effect.dispatcher = &CVstShell::Dispatch;
    m_effect.process = &CVstShell::ProcessAccumulating;
    m_effect.setParameter = &CVstShell::SetParameterCall;
    m_effect.getParameter = &CVstShell::GetParameterCall;
    m_effect.numPrograms = m_instance->GetProgramCount();
    m_effect.numParams = parameters;
    m_effect.numInputs = m_inputs;
    m_effect.numOutputs = m_outputs;
    m_effect.flags = effFlagsCanReplacing | effFlagsProgramChunks | (fields.m_instrument ? effFlagsIsSynth : 0);
    m_effect.ioRatio = 1.0f;
    m_effect.object = this;
    m_effect.uniqueID = UniqueId(fields.m_pluginId);
    m_effect.version = fields.m_version;
    m_effect.processReplacing = &CVstShell::ProcessReplacing;
    AttachInstance();
    RefreshShownParameters();
    m_effect.initialDelay = m_instance->GetLatency();
}

CVstShell* CVstShell::Create(audioMasterCallback host)
{
    CPluginLog log(nullptr, nullptr);
    CPluginLogScope scope(log);
    const CCarriedDocument& document = CarriedDocument(reinterpret_cast<const void*>(&VSTPluginMain));
    if (!document.error.IsEmpty())
    {
        log.Error(document.error);
        return nullptr;
    }
    CString error;
    std::unique_ptr<CPluginInstance> instance = CPluginInstance::Create(document.bytes, kDefaultRate, &error);
    if (!instance)
    {
        log.Error(error);
        return nullptr;
    }
    return new CVstShell(host, std::move(instance));
}

CVstShell* CVstShell::From(AEffect* pEffect)
{
    return pEffect && pEffect->magic == kEffectMagic ? static_cast<CVstShell*>(pEffect->object) : nullptr;
}

VstIntPtr CVstShell::Host(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return m_host ? m_host(&m_effect, opcode, index, value, ptr, opt) : 0;
}

// The engine's own reports to the host: the MIDI of XMIDI Out collected
// for the block, a parameter the module changed itself.
void CVstShell::AttachInstance()
{
    m_instance->SetMidiOutput([this](uint32_t frame, const uint8_t* pBytes, uint32_t size)
    {
        if (m_midiOut.size() >= kMaxMidiOut || size == 0 || size > 3)
            return;
        VstMidiEvent event {};
        event.type = kVstMidiType;
        event.byteSize = VstInt32(sizeof(VstMidiEvent));
        event.deltaFrames = VstInt32(frame);
        std::memcpy(event.midiData, pBytes, size);
        m_midiOut.push_back(event);
    });
    m_instance->GetSynth().SetHostParameterCallback([this](int index, float value)
    {
        if (index < 0 || index >= m_effect.numParams)
            return;
        const float clamped = std::clamp(value, 0.0f, 1.0f);
        m_shown[size_t(index)] = clamped;
        if (!m_quiet && m_automations.size() < kMaxAutomations)
            m_automations.push_back({ index, clamped });
    });
}

void CVstShell::ApplyPendingParameters()
{
    if (!m_anyPending.exchange(false))
        return;
    for (int i = 0; i < m_effect.numParams; i++)
    {
        if (m_pendingSet[size_t(i)].exchange(false))
            m_instance->SetParameter(i, m_pending[size_t(i)]);
    }
}

void CVstShell::RefreshShownParameters()
{
    for (int i = 0; i < m_effect.numParams; i++)
    {
        if (!m_pendingSet[size_t(i)])
            m_shown[size_t(i)] = m_instance->GetParameter(i);
    }
}

void CVstShell::QueueHostEvents(const VstEvents* pEvents)
{
    if (pEvents == nullptr)
        return;
    const int count = std::clamp(int(pEvents->numEvents), 0, kMaxEventsPerList);
    std::lock_guard<std::mutex> lock(m_midiLock);
    for (int i = 0; i < count && m_midiQueue.size() < kMaxQueuedMidi; i++)
    {
        const VstEvent* pEvent = pEvents->events[i];
        if (pEvent == nullptr || pEvent->type != kVstMidiType)
            continue;
        const auto* pMidi = reinterpret_cast<const VstMidiEvent*>(pEvent);
        CHostMidi midi { uint32_t(std::max<VstInt32>(pMidi->deltaFrames, 0)), {} };
        std::memcpy(midi.bytes, pMidi->midiData, 3);
        m_midiQueue.push_back(midi);
    }
}

// Under the engine lock: a changed latency becomes the effect's new initial
// delay; true when the host is to be told that its input and output figures
// changed.
bool CVstShell::TakeLatencyChange()
{
    const int latency = m_instance->GetLatency();
    if (latency == m_effect.initialDelay)
        return false;
    m_effect.initialDelay = latency;
    return true;
}

// Audio thread, without the engine lock: the block's MIDI, the module's
// own parameter changes and a changed latency go to the host.
void CVstShell::TellHost()
{
    if (!m_midiOut.empty())
    {
        auto* pList = reinterpret_cast<VstEvents*>(m_midiOutList.data());
        pList->numEvents = VstInt32(m_midiOut.size());
        pList->reserved = 0;
        for (size_t i = 0; i < m_midiOut.size(); i++)
            pList->events[i] = reinterpret_cast<VstEvent*>(&m_midiOut[i]);
        Host(audioMasterProcessEvents, 0, 0, pList, 0.0f);
        m_midiOut.clear();
    }
    for (const CAutomation& automation : m_automationsSending)
        Host(audioMasterAutomate, automation.index, 0, nullptr, automation.value);
    m_automationsSending.clear();
    if (m_latencyChanged.exchange(false))
        Host(audioMasterIOChanged, 0, 0, nullptr, 0.0f);
}

void CVstShell::Render(float** inputs, float** outputs, int frames)
{
    {
        std::unique_lock<std::mutex> lock(m_engineLock, std::try_to_lock);
        if (!RenderLocked(lock, inputs, outputs, frames))
            return;
    }
    TellHost();
}

bool CVstShell::RenderLocked(std::unique_lock<std::mutex>& lock, float** inputs, float** outputs, int frames)
{
    if (!lock.owns_lock() || frames <= 0)
    {
        for (int j = 0; j < m_outputs && outputs; j++)
        {
            if (outputs[j] && frames > 0)
                std::memset(outputs[j], 0, sizeof(float) * size_t(frames));
        }
        return false;
    }
    CPluginLogScope scope(m_log);
    ApplyPendingParameters();
    {
        std::lock_guard<std::mutex> midiLock(m_midiLock);
        m_midiTaken.swap(m_midiQueue);
        m_midiQueue.clear();
    }
    for (const CHostMidi& midi : m_midiTaken)
        m_instance->QueueMidi(midi.frame, midi.bytes, ShortMessageSize(midi.bytes[0]));
    m_midiTaken.clear();
    for (int i = 0; i < m_inputs; i++)
        m_instance->ConnectPort(uint32_t(m_firstIn + i), inputs ? inputs[i] : nullptr);
    for (int j = 0; j < m_outputs; j++)
        m_instance->ConnectPort(uint32_t(m_firstOut + j), outputs ? outputs[j] : nullptr);
    m_instance->Run(uint32_t(frames));
    if (TakeLatencyChange())
        m_latencyChanged = true;
    m_automationsSending.swap(m_automations);
    m_automations.clear();
    return true;
}

// The instance again at the host's rate, with the preset state it had.
void CVstShell::SetSampleRate(double rate)
{
    if (!(rate >= 1.0 && rate <= 1.0e6) || std::fabs(rate - m_rate) < 0.5)
        return;
    std::lock_guard<std::mutex> lock(m_engineLock);
    CPluginLogScope scope(m_log);
    ApplyPendingParameters();
    const std::vector<uint8_t> state = m_instance->SaveState();
    CString error;
    std::unique_ptr<CPluginInstance> instance =
        CPluginInstance::Create(CarriedDocument(reinterpret_cast<const void*>(&VSTPluginMain)).bytes, rate, &error);
    if (!instance)
    {
        m_log.Error(error);
        return;
    }
    m_quiet = true;
    m_instance = std::move(instance);
    AttachInstance();
    if (!m_instance->RestoreState(state.data(), state.size(), &error))
        m_log.Error(error);
    m_quiet = false;
    m_rate = rate;
    RefreshShownParameters();
    if (TakeLatencyChange())
        m_latencyChanged = true;
}

VstIntPtr CVstShell::GetChunk(void* ptr)
{
    if (ptr == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(m_engineLock);
    CPluginLogScope scope(m_log);
    ApplyPendingParameters();
    m_chunk = m_instance->SaveState();
    *static_cast<void**>(ptr) = m_chunk.data();
    return VstIntPtr(m_chunk.size());
}

VstIntPtr CVstShell::SetChunk(const void* ptr, VstIntPtr size)
{
    if (ptr == nullptr || size <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_engineLock);
    CPluginLogScope scope(m_log);
    ApplyPendingParameters();
    CString error;
    m_quiet = true;
    const bool restored = m_instance->RestoreState(static_cast<const uint8_t*>(ptr), size_t(size), &error);
    m_quiet = false;
    if (!restored)
        m_log.Error(error);
    RefreshShownParameters();
    return restored ? 1 : 0;
}

VstIntPtr CVstShell::PinProperties(bool input, int pin, void* ptr) const
{
    const int count = input ? m_inputs : m_outputs;
    if (ptr == nullptr || pin < 0 || pin >= count)
        return 0;
    auto* pProperties = static_cast<VstPinProperties*>(ptr);
    std::memset(pProperties, 0, sizeof *pProperties);
    CString label;
    label.Format("%s %d", input ? "In" : "Out", pin + 1);
    CopyText(pProperties->label, label, kVstMaxLabelLen);
    CopyText(pProperties->shortLabel, label, kVstMaxShortLabelLen);
    pProperties->flags = kVstPinIsActive;
    // Pins go in stereo pairs where the count is even.
    if (count % 2 == 0)
        pProperties->flags |= kVstPinIsStereo;
    return 1;
}

VstIntPtr CVstShell::ParameterProperties(int index, void* ptr)
{
    if (ptr == nullptr || index < 0 || index >= m_effect.numParams)
        return 0;
    std::lock_guard<std::mutex> lock(m_engineLock);
    auto* pProperties = static_cast<VstParameterProperties*>(ptr);
    std::memset(pProperties, 0, sizeof *pProperties);
    const CString name = m_instance->GetParameterName(index);
    CopyText(pProperties->label, name, kVstMaxLabelLen);
    CopyText(pProperties->shortLabel, name, kVstMaxShortLabelLen);
    return 1;
}

VstIntPtr CVstShell::CanDo(const char* pText) const
{
    if (pText == nullptr)
        return 0;
    const auto is = [pText](const char* pWord) { return std::strcmp(pText, pWord) == 0; };
    if (is(kVstHostCanReceiveVstEvents) || is(kVstHostCanReceiveVstMidiEvent))
        return m_midiIn ? 1 : -1;
    if (is(kVstHostCanSendVstEvents) || is(kVstHostCanSendVstMidiEvent))
        return m_midiOutPort ? 1 : -1;
    return -1;
}

VstIntPtr CVstShell::OnDispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    const CPluginDocumentFields& fields = m_instance->GetFields();
    switch (opcode)
    {
    case effSetProgram:
    {
        std::lock_guard<std::mutex> lock(m_engineLock);
        CPluginLogScope scope(m_log);
        ApplyPendingParameters();
        m_quiet = true;
        if (value >= 0 && value < m_effect.numPrograms)
            m_instance->SelectProgram(int(value));
        m_quiet = false;
        RefreshShownParameters();
        return 0;
    }
    case effGetProgram:
    {
        std::lock_guard<std::mutex> lock(m_engineLock);
        return m_instance->GetCurrentProgram();
    }
    case effGetProgramName:
    {
        std::lock_guard<std::mutex> lock(m_engineLock);
        CopyText(ptr, m_instance->GetProgramName(m_instance->GetCurrentProgram()), kVstMaxProgNameLen);
        return 0;
    }
    case effGetProgramNameIndexed:
    {
        if (index < 0 || index >= m_effect.numPrograms)
            return 0;
        std::lock_guard<std::mutex> lock(m_engineLock);
        CopyText(ptr, m_instance->GetProgramName(index), kVstMaxProgNameLen);
        return 1;
    }
    case effGetParamName:
    case effGetParamLabel:
    case effGetParamDisplay:
    {
        std::lock_guard<std::mutex> lock(m_engineLock);
        CPluginLogScope scope(m_log);
        ApplyPendingParameters();
        const CString text = opcode == effGetParamName    ? m_instance->GetParameterName(index)
                             : opcode == effGetParamLabel ? m_instance->GetParameterLabel(index)
                                                          : m_instance->GetParameterDisplay(index);
        CopyText(ptr, text, kVstMaxParamStrLen);
        return 0;
    }
    case effCanBeAutomated:
        return index >= 0 && index < m_effect.numParams ? 1 : 0;
    case effGetParameterProperties:
        return ParameterProperties(index, ptr);
    case effSetSampleRate:
        SetSampleRate(double(opt));
        return 0;
    case effGetChunk:
        return GetChunk(ptr);
    case effSetChunk:
        return SetChunk(ptr, value);
    case effProcessEvents:
        QueueHostEvents(static_cast<const VstEvents*>(ptr));
        return 1;
    case effGetInputProperties:
        return PinProperties(true, index, ptr);
    case effGetOutputProperties:
        return PinProperties(false, index, ptr);
    case effGetPlugCategory:
        return fields.m_instrument ? kPlugCategSynth : kPlugCategEffect;
    case effGetEffectName:
        CopyText(ptr, fields.m_name, kVstMaxEffectNameLen);
        return 1;
    case effGetProductString:
        CopyText(ptr, fields.m_name, kVstMaxProductStrLen);
        return 1;
    case effGetVendorString:
        CopyText(ptr, fields.m_vendor, kVstMaxVendorStrLen);
        return 1;
    case effGetVendorVersion:
        return fields.m_version;
    case effCanDo:
        return CanDo(static_cast<const char*>(ptr));
    case effGetVstVersion:
        return kVstVersion;
    case effGetNumMidiInputChannels:
        return m_midiIn ? 16 : 0;
    case effGetNumMidiOutputChannels:
        return m_midiOutPort ? 16 : 0;
    case effMainsChanged:
        // Switched on: the host reads the delay now (and is told of no
        // change it has not seen).
        if (value != 0)
        {
            std::lock_guard<std::mutex> lock(m_engineLock);
            TakeLatencyChange();
            m_latencyChanged = false;
        }
        return 0;
    default:
        // effOpen, effSetBlockSize (any block is run in steps), the editor
        // (there is none), bypass, process precision (single only), ...
        return 0;
    }
}

VstIntPtr CVstShell::Dispatch(AEffect* pEffect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt)
{
    CVstShell* pShell = From(pEffect);
    if (pShell == nullptr)
        return 0;
    if (opcode == effClose)
    {
        {
            CPluginLogScope scope(pShell->m_log);
            pShell->m_instance.reset();
        }
        pEffect->magic = 0;
        delete pShell;
        return 1;
    }
    // Nothing thrown inside reaches the host, which is not ours.
    try
    {
        return pShell->OnDispatch(opcode, index, value, ptr, opt);
    }
    catch (...)
    {
        pShell->m_log.Error("a host call failed inside the plug-in");
        return 0;
    }
}

void CVstShell::ProcessReplacing(AEffect* pEffect, float** inputs, float** outputs, VstInt32 frames)
{
    if (CVstShell* pShell = From(pEffect))
    {
        try
        {
            pShell->Render(inputs, outputs, frames);
        }
        catch (...)
        {
            pShell->m_log.Error("a block failed inside the plug-in");
        }
    }
}

// The older call adds the effect's output to what the host's buffers hold.
void CVstShell::ProcessAccumulating(AEffect* pEffect, float** inputs, float** outputs, VstInt32 frames)
{
    CVstShell* pShell = From(pEffect);
    if (pShell == nullptr || outputs == nullptr)
        return;
    const int step = CPluginInstance::kMaxChunkFrames;
    std::vector<float*> shiftedInputs(size_t(std::max(pShell->m_inputs, 1)), nullptr);
    for (int done = 0; done < frames; done += step)
    {
        const int count = std::min(step, frames - done);
        for (int i = 0; i < pShell->m_inputs; i++)
            shiftedInputs[size_t(i)] = inputs && inputs[i] ? inputs[i] + done : nullptr;
        for (int j = 0; j < pShell->m_outputs; j++)
            pShell->m_scratchOutputs[size_t(j)] = pShell->m_scratch.data() + size_t(j) * size_t(step);
        ProcessReplacing(pEffect, shiftedInputs.data(), pShell->m_scratchOutputs.data(), count);
        for (int j = 0; j < pShell->m_outputs; j++)
        {
            if (outputs[j] == nullptr)
                continue;
            for (int k = 0; k < count; k++)
                outputs[j][done + k] += pShell->m_scratchOutputs[size_t(j)][k];
        }
    }
}

void CVstShell::SetParameterCall(AEffect* pEffect, VstInt32 index, float value)
{
    CVstShell* pShell = From(pEffect);
    if (pShell == nullptr || index < 0 || index >= pEffect->numParams || !std::isfinite(value))
        return;
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    pShell->m_pending[size_t(index)] = clamped;
    pShell->m_pendingSet[size_t(index)] = true;
    pShell->m_shown[size_t(index)] = clamped;
    pShell->m_anyPending = true;
}

float CVstShell::GetParameterCall(AEffect* pEffect, VstInt32 index)
{
    CVstShell* pShell = From(pEffect);
    if (pShell == nullptr || index < 0 || index >= pEffect->numParams)
        return 0.0f;
    return pShell->m_shown[size_t(index)];
}
}

extern "C" AEffect* VSTPluginMain(audioMasterCallback host)
{
    try
    {
        CVstShell* pShell = CVstShell::Create(host);
        return pShell ? pShell->Effect() : nullptr;
    }
    catch (...)
    {
        CPluginLog(nullptr, nullptr).Error("the plug-in could not be made");
        return nullptr;
    }
}

extern "C" AEffect* VstMainAlias(audioMasterCallback host)
{
    return VSTPluginMain(host);
}
