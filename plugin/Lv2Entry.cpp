// The LV2 entry of the plug-in shell: the one descriptor of the binary, its
// URI from the id the carried document names, and the host's calls handed
// to a CPluginInstance per instance (MIDI in and out as atom sequences).
#include "plugin/PluginInstance.h"
#include "plugin/PluginLog.h"
#include "plugin/CarriedDocument.h"
#include "app/PluginBundle.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// The URI a binary whose document cannot be read answers with: no
// description names it, so a host finds no plug-in in it and goes on.
constexpr const char* kUnreadableUri = "urn:schematic:lv2:unreadable";

// The binary's own document and the URI its id gives.
struct CLv2Document
{
    const CCarriedDocument& document;
    std::string uri;
};

const CLv2Document& Lv2Document()
{
    static const CLv2Document s_document = []
    {
        const CCarriedDocument& document = CarriedDocument(reinterpret_cast<const void*>(&lv2_descriptor));
        return CLv2Document { document, document.error.IsEmpty() ? PluginUriFromId(document.fields.m_pluginId)
                                                                 : std::string(kUnreadableUri) };
    }();
    return s_document;
}

struct CShellHandle
{
    explicit CShellHandle(const CPluginLog& log) : log(log) {}

    CPluginLog log;
    std::unique_ptr<CPluginInstance> instance;
    const LV2_URID_Map* pMap = nullptr;
    LV2_URID midiEvent = 0;
    LV2_Atom_Forge forge {};
    int midiInPort = -1;
    int midiOutPort = -1;
    const LV2_Atom_Sequence* pMidiIn = nullptr;
    LV2_Atom_Sequence* pMidiOut = nullptr;
};

template <class T>
const T* FindFeature(const LV2_Feature* const* features, const char* uri)
{
    for (int i = 0; features && features[i]; i++)
    {
        if (std::strcmp(features[i]->URI, uri) == 0)
            return static_cast<const T*>(features[i]->data);
    }
    return nullptr;
}

LV2_Handle Instantiate(const LV2_Descriptor* /*descriptor*/, double rate, const char* /*bundlePath*/,
                       const LV2_Feature* const* features)
{
    const auto* pMap = FindFeature<LV2_URID_Map>(features, LV2_URID__map);
    const auto* pLog = FindFeature<LV2_Log_Log>(features, LV2_LOG__log);
    auto handle = std::make_unique<CShellHandle>(CPluginLog(pLog, pMap));
    CPluginLogScope scope(handle->log);
    const CCarriedDocument& document = Lv2Document().document;
    if (!document.error.IsEmpty())
    {
        handle->log.Error(document.error);
        return nullptr;
    }
    CString error;
    handle->instance = CPluginInstance::Create(document.bytes, rate, &error);
    if (!handle->instance)
    {
        handle->log.Error(error);
        return nullptr;
    }
    const CPluginPortLayout& layout = handle->instance->GetLayout();
    handle->midiInPort = layout.FindFirst(PluginPortKind::midiIn);
    handle->midiOutPort = layout.FindFirst(PluginPortKind::midiOut);
    if (pMap != nullptr)
    {
        handle->pMap = pMap;
        handle->midiEvent = pMap->map(pMap->handle, LV2_MIDI__MidiEvent);
        lv2_atom_forge_init(&handle->forge, const_cast<LV2_URID_Map*>(pMap));
    }
    else if (handle->midiInPort >= 0 || handle->midiOutPort >= 0)
        handle->log.Warning("the host maps no URIs: the plug-in's MIDI ports stay quiet");
    CShellHandle* pHandle = handle.get();
    handle->instance->SetMidiOutput([pHandle](uint32_t frame, const uint8_t* pBytes, uint32_t size)
    {
        if (pHandle->pMidiOut == nullptr || pHandle->pMap == nullptr)
            return;
        LV2_Atom_Forge& forge = pHandle->forge;
        if (lv2_atom_forge_frame_time(&forge, frame) == 0)
            return;
        lv2_atom_forge_atom(&forge, size, pHandle->midiEvent);
        lv2_atom_forge_write(&forge, pBytes, size);
    });
    return handle.release();
}

void ConnectPort(LV2_Handle instance, uint32_t port, void* pData)
{
    auto* pHandle = static_cast<CShellHandle*>(instance);
    pHandle->instance->ConnectPort(port, pData);
    if (int(port) == pHandle->midiInPort)
        pHandle->pMidiIn = static_cast<const LV2_Atom_Sequence*>(pData);
    else if (int(port) == pHandle->midiOutPort)
        pHandle->pMidiOut = static_cast<LV2_Atom_Sequence*>(pData);
}

// Events are read by copying their headers: some hosts hand over a sequence
// that is only 4-byte aligned (jalv 1.6 puts its buffer 4 bytes past an
// 8-byte boundary), where an event's 64-bit time cannot be read in place.
// An event reaching past the sequence's size ends the reading.
void QueueInputMidi(CShellHandle& handle)
{
    if (handle.pMidiIn == nullptr || handle.pMap == nullptr)
        return;
    const auto* pSequence = reinterpret_cast<const uint8_t*>(handle.pMidiIn);
    LV2_Atom head {};
    std::memcpy(&head, pSequence, sizeof head);
    const uint8_t* pEnd = pSequence + sizeof head + head.size;
    const uint8_t* pAt = pSequence + sizeof(LV2_Atom_Sequence);
    while (pAt + sizeof(LV2_Atom_Event) <= pEnd)
    {
        LV2_Atom_Event event {};
        std::memcpy(&event, pAt, sizeof event);
        const uint8_t* pData = pAt + sizeof event;
        if (event.body.size > size_t(pEnd - pData))
            break;
        if (event.body.type == handle.midiEvent && event.time.frames >= 0)
            handle.instance->QueueMidi(uint32_t(event.time.frames), pData, event.body.size);
        pAt += (sizeof event + size_t(event.body.size) + 7) & ~size_t(7);   // events are padded to 64 bits
    }
}

// The output sequence is written over the host's buffer, whose atom size
// says how much room it has.
LV2_Atom_Forge_Frame BeginOutputMidi(CShellHandle& handle)
{
    LV2_Atom_Forge_Frame frame {};
    if (handle.pMidiOut == nullptr || handle.pMap == nullptr)
        return frame;
    const uint32_t capacity = handle.pMidiOut->atom.size;
    lv2_atom_forge_set_buffer(&handle.forge, reinterpret_cast<uint8_t*>(handle.pMidiOut), capacity);
    lv2_atom_forge_sequence_head(&handle.forge, &frame, 0);
    return frame;
}

void Run(LV2_Handle instance, uint32_t frames)
{
    auto* pHandle = static_cast<CShellHandle*>(instance);
    CPluginLogScope scope(pHandle->log);
    QueueInputMidi(*pHandle);
    LV2_Atom_Forge_Frame outFrame = BeginOutputMidi(*pHandle);
    pHandle->instance->Run(frames);
    if (pHandle->pMidiOut != nullptr && pHandle->pMap != nullptr)
        lv2_atom_forge_pop(&pHandle->forge, &outFrame);
}

void Cleanup(LV2_Handle instance)
{
    auto* pHandle = static_cast<CShellHandle*>(instance);
    {
        CPluginLogScope scope(pHandle->log);
        pHandle->instance.reset();
    }
    delete pHandle;
}

const void* ExtensionData(const char* /*uri*/)
{
    return nullptr;
}
}

// A discovery call: hosts may ask from any thread at any time, so the one
// descriptor is filled once and only read afterwards.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    if (index != 0)
        return nullptr;
    const CCarriedDocument& document = Lv2Document().document;
    if (!document.error.IsEmpty())
    {
        static std::once_flag s_reported;
        std::call_once(s_reported, [&] { CPluginLog(nullptr, nullptr).Error(document.error); });
    }
    static const LV2_Descriptor s_descriptor = []
    {
        LV2_Descriptor descriptor {};
        descriptor.URI = Lv2Document().uri.c_str();
        descriptor.instantiate = Instantiate;
        descriptor.connect_port = ConnectPort;
        descriptor.run = Run;
        descriptor.cleanup = Cleanup;
        descriptor.extension_data = ExtensionData;
        return descriptor;
    }();
    return &s_descriptor;
}
