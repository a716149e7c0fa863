// CLv2Plugin: loading, checking and running one LV2 plug-in instance.
#include "platform/lv2/Lv2Plugin.h"
#include "platform/lv2/DlgLv2Gui.h"
#include "platform/base/AsanBuild.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr size_t kAtomBytes = 16384;
const char* const kOutOfRange = "Out of range";

// What this host gives every plug-in; a plug-in that needs anything else is
// refused before it runs.
bool IsServedFeature(const char* uri)
{
    static const char* const s_served[] = {
        LV2_URID__map, LV2_URID__unmap, LV2_OPTIONS__options, LV2_BUF_SIZE__boundedBlockLength,
        LV2_CORE__isLive, LV2_CORE__hardRTCapable, LV2_CORE__inPlaceBroken,
    };
    return std::any_of(std::begin(s_served), std::end(s_served), [&](const char* s) { return !std::strcmp(s, uri); });
}

std::string FormatValue(float value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}
}

CLv2Plugin::CLv2Plugin(CVstPluginOwner* pOwner, CLv2World& world) : m_pOwner(pOwner), m_world(world)
{
}

CLv2Plugin::~CLv2Plugin()
{
    Unload();
}

void CLv2Plugin::Unload()
{
    if (!m_instance)
        return;
    lilv_instance_deactivate(m_instance);
    lilv_instance_free(m_instance);
    m_instance = nullptr;
}

// ---- Loading

int CLv2Plugin::Check(const std::string& uri)
{
    m_pPlugin = m_world.FindPlugin(uri);
    if (!m_pPlugin)
    {
        m_error = "no LV2 plug-in has the URI " + uri;
        return kNoPlugin;
    }
    if (!ReadPortLayout(m_world, m_pPlugin, m_layout, m_error))
        return kDescriptionLies;
    const LilvNode* pLibrary = lilv_plugin_get_library_uri(m_pPlugin);
    char* pPath = pLibrary ? lilv_file_uri_parse(lilv_node_as_uri(pLibrary), nullptr) : nullptr;
    const bool present = pPath && access(pPath, R_OK) == 0;
    // Loading a FIFO or a device waits on it, or reads it without end.
    struct stat info{};
    const bool regular = present && stat(pPath, &info) == 0 && S_ISREG(info.st_mode);
    lilv_free(pPath);
    if (!present || !regular)
    {
        m_error = present ? "the plug-in's library is not a regular file" : "the plug-in's library is missing";
        return kNoPlugin;
    }
    LilvNodes* pRequired = lilv_plugin_get_required_features(m_pPlugin);
    LILV_FOREACH(nodes, it, pRequired)
    {
        const char* pFeature = lilv_node_as_uri(lilv_nodes_get(pRequired, it));
        if (!IsServedFeature(pFeature))
            m_error = std::string("the plug-in needs a feature this host lacks: ") + pFeature;
    }
    lilv_nodes_free(pRequired);
    return m_error.empty() ? kLoaded : kRefused;
}

int CLv2Plugin::Load(const std::string& uri, double sampleRate, int maxBlock, bool probe)
{
    Unload();
    m_error.clear();
    m_uri = uri;
    m_sampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    m_maxBlock = std::max(maxBlock, 1);
    if (const int result = Check(uri); result != kLoaded)
        return result;
    if (probe)
    {
        const std::string failure = Probe();
        if (!failure.empty())
        {
            m_error = failure;
            return failure.find("library") != std::string::npos ? kNoPlugin : kRefused;
        }
    }
    if (!Instantiate())
    {
        m_error = "the plug-in refused to start";
        return kRefused;
    }
    LilvNode* pName = lilv_plugin_get_name(m_pPlugin);
    m_name = pName ? lilv_node_as_string(pName) : "";
    lilv_node_free(pName);
    if (m_name.empty())
        m_name = uri.substr(uri.find_last_of("/#:") + 1);
    const LilvPluginClass* pClass = lilv_plugin_get_class(m_pPlugin);
    m_isSynth = pClass && !std::strcmp(lilv_node_as_uri(lilv_plugin_class_get_uri(pClass)), LV2_CORE__InstrumentPlugin);
    return kLoaded;
}

bool CLv2Plugin::Instantiate()
{
    CLv2UridMap& urids = m_world.GetUrids();
    m_optionBlock = m_maxBlock;
    m_optionSequenceSize = int32_t(kAtomBytes);
    m_optionRate = float(m_sampleRate);
    const LV2_URID intType = urids.Map(LV2_ATOM__Int);
    m_options = {
        { LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &m_optionBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType,
          &m_optionMinBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_BUF_SIZE__sequenceSize), sizeof(int32_t), intType,
          &m_optionSequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, urids.Map(LV2_PARAMETERS__sampleRate), sizeof(float),
          urids.Map(LV2_ATOM__Float), &m_optionRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    m_mapFeature = { LV2_URID__map, urids.GetMapFeature() };
    m_unmapFeature = { LV2_URID__unmap, urids.GetUnmapFeature() };
    m_optionsFeature = { LV2_OPTIONS__options, m_options.data() };
    m_boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    m_features = { &m_mapFeature, &m_unmapFeature, &m_optionsFeature, &m_boundedFeature, nullptr };
    lv2_atom_forge_init(&m_forge, urids.GetMapFeature());

    m_instance = lilv_plugin_instantiate(m_pPlugin, m_sampleRate, m_features.data());
    if (!m_instance)
        return false;
    ConnectPorts();
    lilv_instance_activate(m_instance);
    return true;
}

void CLv2Plugin::ConnectPorts()
{
    m_controls.assign(m_layout.m_ports.size(), 0.0f);
    for (const Lv2Port& port : m_layout.m_ports)
        m_controls[port.m_index] = port.m_default;
    m_lastOutputs = m_controls;
    m_atomIn.assign(kAtomBytes / sizeof(uint64_t), 0);
    m_atomOut.assign(kAtomBytes / sizeof(uint64_t), 0);
    m_unusedAudio.assign(size_t(m_maxBlock), 0.0f);
    m_spareAtoms.clear();
    m_spareAtoms.reserve(m_layout.m_ports.size());
    for (const Lv2Port& port : m_layout.m_ports)
    {
        void* pBuffer = nullptr;
        switch (port.m_kind)
        {
        case Lv2PortKind::ControlIn:
        case Lv2PortKind::ControlOut: pBuffer = &m_controls[port.m_index]; break;
        case Lv2PortKind::AtomIn:
            pBuffer = int(port.m_index) == m_layout.m_midiIn ? m_atomIn.data() : nullptr;
            break;
        case Lv2PortKind::AtomOut:
            pBuffer = int(port.m_index) == m_layout.m_midiOut ? m_atomOut.data() : nullptr;
            break;
        case Lv2PortKind::AudioIn:
        case Lv2PortKind::AudioOut: pBuffer = m_unusedAudio.data(); break;
        case Lv2PortKind::Unconnected: break;
        }
        lilv_instance_connect_port(m_instance, port.m_index, pBuffer);
    }
    // Atom ports we do not feed still need a valid empty sequence.
    for (const Lv2Port& port : m_layout.m_ports)
    {
        const bool spare = (port.m_kind == Lv2PortKind::AtomIn && int(port.m_index) != m_layout.m_midiIn) ||
                           (port.m_kind == Lv2PortKind::AtomOut && int(port.m_index) != m_layout.m_midiOut);
        if (spare)
        {
            m_spareAtoms.emplace_back(kAtomBytes / sizeof(uint64_t), 0);
            lilv_instance_connect_port(m_instance, port.m_index, m_spareAtoms.back().data());
        }
    }
    auto* pIn = reinterpret_cast<LV2_Atom_Sequence*>(m_atomIn.data());
    pIn->atom.type = m_world.GetUrids().Map(LV2_ATOM__Sequence);
    pIn->atom.size = sizeof(LV2_Atom_Sequence_Body);
}

// ---- The child-process trial

std::string CLv2Plugin::Probe()
{
    enum { kNoLibrary = 2, kNoInstance = 3, kNotFinite = 4 };
    auto child = [this]() {
        const LilvNode* pLibrary = lilv_plugin_get_library_uri(m_pPlugin);
        char* pPath = lilv_file_uri_parse(lilv_node_as_uri(pLibrary), nullptr);
        void* pModule = dlopen(pPath, RTLD_NOW | RTLD_LOCAL);
        if (!pModule || !dlsym(pModule, "lv2_descriptor"))
            return int(kNoLibrary);
        if (!Instantiate())
            return int(kNoInstance);
        return RunsCleanOnSilence(*this, m_maxBlock) ? 0 : int(kNotFinite);
    };
    auto explain = [](int code) -> std::string {
        switch (code)
        {
        case kNoLibrary: return "the plug-in's library does not load";
        case kNoInstance: return "the plug-in refused to start";
        case kNotFinite: return "the plug-in wrote samples that are not finite numbers (NaN or infinity) on silence";
        default: return std::string();
        }
    };
    const char* const what = "a trial run on silence";
    bool hung = false;
    std::string refusal = RunPluginTrial(child, kProbeTimeoutMs, what, explain, &hung);
#ifdef SCHEMATIC_ASAN
    // The address checker of this compiler takes no locks around fork: a
    // child forked while another thread held its allocator's lock can wait
    // for ever at its first allocation (a sound plug-in's trial hung so,
    // once, in a parallel test run). In that build a trial that hung is
    // tried once more before the plug-in is refused.
    if (hung)
        refusal = RunPluginTrial(child, kProbeTimeoutMs, what, explain, &hung);
#endif
    return refusal;
}

std::unique_ptr<CHostedEditor> CLv2Plugin::CreateEditor()
{
    return std::make_unique<CDlgLv2Gui>(*this);
}

// ---- Capabilities and parameters

bool CLv2Plugin::CanDo(const std::string& text)
{
    if (text == "receiveVstMidiEvent")
        return CanReceiveMidi() || m_isSynth;
    if (text == "sendVstMidiEvent")
        return CanSendMidi();
    if (!m_pPlugin || text.find(':') == std::string::npos)
        return false;
    LilvNode* pUri = lilv_new_uri(m_world.GetWorld(), text.c_str());
    bool listed = false;
    if (pUri)
    {
        LilvNodes* pFeatures = lilv_plugin_get_supported_features(m_pPlugin);
        listed = lilv_nodes_contains(pFeatures, pUri) || lilv_plugin_has_extension_data(m_pPlugin, pUri);
        lilv_nodes_free(pFeatures);
        lilv_node_free(pUri);
    }
    return listed;
}

float CLv2Plugin::GetParameter(int index) const
{
    if (index < 0 || index >= GetNumParams())
        return 0.0f;
    return float(m_layout.m_controlScales[size_t(index)].Normalised(m_controls[m_layout.m_controlIns[size_t(index)]]));
}

const CParamScale& CLv2Plugin::GetParamScale(int index) const
{
    if (index < 0 || index >= GetNumParams())
        return CHostedPlugin::GetParamScale(index);
    return m_layout.m_controlScales[size_t(index)];
}

void CLv2Plugin::SetParameter(int index, float normalised)
{
    if (index < 0 || index >= GetNumParams() || !std::isfinite(normalised))
        return;
    // A toggle, an enumeration or an integer port takes only the values its
    // description allows.
    SetPortValue(m_layout.m_controlIns[size_t(index)], m_layout.m_controlScales[size_t(index)].PortValue(normalised));
}

std::string CLv2Plugin::GetParamName(int index) const
{
    if (index < 0 || index >= GetNumParams())
        return kOutOfRange;
    return m_layout.m_ports[m_layout.m_controlIns[size_t(index)]].m_name;
}

std::string CLv2Plugin::GetParamDisplay(int index) const
{
    if (index < 0 || index >= GetNumParams())
        return kOutOfRange;
    const Lv2Port& port = m_layout.m_ports[m_layout.m_controlIns[size_t(index)]];
    const float value = m_controls[port.m_index];
    for (const auto& point : port.m_scalePoints)
    {
        if (point.first == value)
            return point.second;
    }
    if (port.m_toggled)
        return value <= 0.0f ? "off" : "on";
    return FormatValue(value);
}

std::string CLv2Plugin::GetParamLabel(int index) const
{
    if (index < 0 || index >= GetNumParams())
        return kOutOfRange;
    return m_layout.m_ports[m_layout.m_controlIns[size_t(index)]].m_unit;
}

float CLv2Plugin::GetPortValue(uint32_t index) const
{
    return index < m_controls.size() ? m_controls[index] : 0.0f;
}

void CLv2Plugin::SetPortValue(uint32_t index, float value)
{
    if (index >= m_layout.m_ports.size() || m_layout.m_ports[index].m_kind != Lv2PortKind::ControlIn ||
        !std::isfinite(value) || m_controls[index] == value)
        return;
    m_controls[index] = value;
    // The UI's port writes, the host's values and a restored state: the
    // owner hears each as a change of the parameter.
    const auto& controls = m_layout.m_controlIns;
    const auto it = std::find(controls.begin(), controls.end(), index);
    if (m_pOwner && it != controls.end())
        m_pOwner->OnPluginAutomate(int(it - controls.begin()), GetParameter(int(it - controls.begin())));
}

// ---- Processing

bool CLv2Plugin::QueueMidi(uint8_t status, uint8_t data1, uint8_t data2)
{
    std::lock_guard<std::mutex> lock(m_midiMutex);
    if (m_midiCount >= kMaxQueuedMidi)
        return false;
    m_midi[m_midiCount++] = Lv2MidiBytes{ { status, data1, data2 } };
    return true;
}

void CLv2Plugin::WriteMidiIn(int frames)
{
    CLv2UridMap& urids = m_world.GetUrids();
    lv2_atom_forge_set_buffer(&m_forge, reinterpret_cast<uint8_t*>(m_atomIn.data()), kAtomBytes);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&m_forge, &sequence, 0);
    const Lv2Port& port = m_layout.m_ports[size_t(m_layout.m_midiIn)];
    if (port.m_timePosition && !m_positionSent)
    {
        // The stand-alone host's fixed transport: 120 bpm in 4/4, stopped.
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time(&m_forge, 0);
        lv2_atom_forge_object(&m_forge, &object, 0, urids.Map(LV2_TIME__Position));
        lv2_atom_forge_key(&m_forge, urids.Map(LV2_TIME__frame));
        lv2_atom_forge_long(&m_forge, int64_t(m_samplePos));
        lv2_atom_forge_key(&m_forge, urids.Map(LV2_TIME__speed));
        lv2_atom_forge_float(&m_forge, 0.0f);
        lv2_atom_forge_key(&m_forge, urids.Map(LV2_TIME__bar));
        lv2_atom_forge_long(&m_forge, 0);
        lv2_atom_forge_key(&m_forge, urids.Map(LV2_TIME__barBeat));
        lv2_atom_forge_float(&m_forge, 0.0f);
        lv2_atom_forge_key(&m_forge, urids.Map(LV2_TIME__beatUnit));
        lv2_atom_forge_int(&m_forge, 4);
        lv2_atom_forge_key(&m_forge, urids.Map(LV2_TIME__beatsPerBar));
        lv2_atom_forge_float(&m_forge, 4.0f);
        lv2_atom_forge_key(&m_forge, urids.Map(LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float(&m_forge, 120.0f);
        lv2_atom_forge_pop(&m_forge, &object);
        m_positionSent = true;
    }
    if (port.m_midi)
    {
        std::unique_lock<std::mutex> lock(m_midiMutex, std::try_to_lock);
        if (lock.owns_lock())
        {
            const LV2_URID midiType = urids.Map(LV2_MIDI__MidiEvent);
            for (int i = 0; i < m_midiCount; i++)
            {
                lv2_atom_forge_frame_time(&m_forge, 0);
                lv2_atom_forge_atom(&m_forge, 3, midiType);
                lv2_atom_forge_write(&m_forge, m_midi[i].m_bytes, 3);
            }
            m_midiCount = 0;
        }
    }
    lv2_atom_forge_pop(&m_forge, &sequence);
    (void)frames;
}

void CLv2Plugin::PrepareAtomBuffers()
{
    // Outputs get the whole space as an empty chunk; spare inputs an empty
    // sequence.
    CLv2UridMap& urids = m_world.GetUrids();
    auto reset = [&](std::vector<uint64_t>& buffer, bool output) {
        auto* pAtom = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
        pAtom->atom.type = urids.Map(output ? LV2_ATOM__Chunk : LV2_ATOM__Sequence);
        pAtom->atom.size = output ? uint32_t(kAtomBytes - sizeof(LV2_Atom)) : uint32_t(sizeof(LV2_Atom_Sequence_Body));
        pAtom->body.unit = 0;
        pAtom->body.pad = 0;
    };
    reset(m_atomOut, true);
    size_t spare = 0;
    for (const Lv2Port& port : m_layout.m_ports)
    {
        const bool in = port.m_kind == Lv2PortKind::AtomIn && int(port.m_index) != m_layout.m_midiIn;
        const bool out = port.m_kind == Lv2PortKind::AtomOut && int(port.m_index) != m_layout.m_midiOut;
        if ((in || out) && spare < m_spareAtoms.size())
            reset(m_spareAtoms[spare++], out);
    }
}

void CLv2Plugin::ReadMidiOut()
{
    auto* pOut = reinterpret_cast<LV2_Atom_Sequence*>(m_atomOut.data());
    CLv2UridMap& urids = m_world.GetUrids();
    if (pOut->atom.type == urids.Map(LV2_ATOM__Sequence) && m_pOwner &&
        pOut->atom.size <= kAtomBytes - sizeof(LV2_Atom))
    {
        const LV2_URID midiType = urids.Map(LV2_MIDI__MidiEvent);
        LV2_ATOM_SEQUENCE_FOREACH(pOut, pEvent)
        {
            if (pEvent->body.type != midiType || pEvent->body.size < 1)
                continue;
            const auto* pBytes = reinterpret_cast<const uint8_t*>(pEvent + 1);
            const int data1 = pEvent->body.size > 1 ? pBytes[1] & 0x7F : 0;
            const int data2 = pEvent->body.size > 2 ? pBytes[2] & 0x7F : 0;
            m_pOwner->OnPluginMidi(pBytes[0] & 0xF0, pBytes[0] & 0x0F, data1, data2, int(pEvent->time.frames));
        }
    }
}

void CLv2Plugin::WatchControlOutputs()
{
    bool changed = false;
    for (uint32_t index : m_layout.m_controlOuts)
    {
        if (m_controls[index] != m_lastOutputs[index])
        {
            m_lastOutputs[index] = m_controls[index];
            changed = true;
        }
    }
    if (changed)
        m_displayChanges++;
}

void CLv2Plugin::Process(float* const* pInputs, float* const* pOutputs, int frames)
{
    if (!m_instance || frames <= 0)
        return;
    frames = std::min(frames, m_maxBlock);
    for (size_t i = 0; i < m_layout.m_audioIns.size(); i++)
        lilv_instance_connect_port(m_instance, m_layout.m_audioIns[i], pInputs[i]);
    for (size_t i = 0; i < m_layout.m_audioOuts.size(); i++)
        lilv_instance_connect_port(m_instance, m_layout.m_audioOuts[i], pOutputs[i]);
    if (m_layout.m_midiIn >= 0)
        WriteMidiIn(frames);
    PrepareAtomBuffers();
    lilv_instance_run(m_instance, uint32_t(frames));
    if (m_layout.m_midiOut >= 0)
        ReadMidiOut();
    WatchControlOutputs();
    m_samplePos += frames;
}
