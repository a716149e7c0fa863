// CPluginInstance: the load of the plug-in document into an engine of its
// own, the host components wired to the module, and the blocks.
#include "plugin/PluginInstance.h"

#include "app/ExportScopes.h"
#include "app/SchematicArchive.h"
#include "audio/HostTransport.h"
#include "audio/OscTables.h"
#include "audio/SoundProcess.h"
#include "audio/StreamProgram.h"
#include "audio/SynthInterfaces.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "components/data/InstPresetBase.h"
#include "components/data/InstPresetManager.h"
#include "components/data/InstPresetParams.h"
#include "components/io/HXIn.h"
#include "core/BitmapStore.h"
#include "core/IndexPath.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MidiMessage.h"
#include "core/RecordChecks.h"
#include "core/ModuleContents.h"
#include "core/TimedEventQueue.h"
#include "settings/AppSettings.h"
#include "settings/ProcessFlags.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/mem/GeneratedCode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace
{
// Every part of the stream is read as the version exports write.
constexpr int kExportedFileVersion = 131;
// The preset state's tag ("SPS1" in memory order) and layout version.
constexpr int32_t kStateMagic = 0x31535053;
// Part of the saved format: ReadStateHead refuses a state with another number, so a changed layout
// needs a new one.
constexpr int32_t kStateVersion = 1;
constexpr unsigned kStateGrowBytes = 4096;
// Type ids of the host components the shell places beside the module.
constexpr int kVstInKind = 207;
constexpr int kMonoOutKind = 332;
constexpr int kMidiExtInKind = 6;
// Where the module and the host components sit in the root module.
constexpr int kTopModuleX = 10;
constexpr int kTopModuleY = 10;
// The module sits at x 10, between the host inputs at x 2 and the outputs at x 100; each further
// component in a column goes 4 lower.
constexpr int kInputColumnX = 2;
constexpr int kOutputColumnX = 100;
constexpr int kRowStep = 4;

// Once per process: the kind descriptors and component classes, the sine
// table's address. The plug-in runs the components as the run-time does.
void InitProcessOnce()
{
    // Instances may be created on several threads. Later callers wait until the first has
    // finished, so none loads a document against half-built tables.
    static std::once_flag s_once;
    std::call_once(s_once, []
    {
        SetApplicationMode(true);
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
        RegisterSineTable();
    });
}

// The connector types that WireHostComponents turns into ConnMono where an audio port meets the
// module, since the host has one buffer of single samples per port.
bool IsWidenedType(int type)
{
    return type == ConnStream || type == ConnTemplate;
}

// The component at path (innermost first) from pModule; null when a step
// fails or the path is empty.
CInst* ResolveFrom(CInstCustom* pModule, const std::vector<int32_t>& path)
{
    if (path.empty() || pModule == nullptr)
        return nullptr;
    // ResolvePath expects the number of steps in front of them, so a path of 3, 7 is handed on as
    // 2, 3, 7.
    std::vector<int32_t> counted;
    counted.reserve(path.size() + 1);
    counted.push_back(int32_t(path.size()));
    counted.insert(counted.end(), path.begin(), path.end());
    return ResolvePath(pModule, counted.data());
}
}

// What one chunk asks of the engine while the scheduler steps it between
// timed events: the engine's program over the frames, the Mono Outs'
// samples tapped into the host's output buffers.
class CPluginInstance::CBlockSteps : public CAudioBlockSteps
{
public:
    // The offset is where the chunk starts in the host's block; the positions given to the methods
    // below count from the chunk's start. The object refers to its owner and lives on RunChunk's
    // stack for one RunBlock call.
    CBlockSteps(CPluginInstance& owner, uint32_t offset, int frames)
        : m_owner(owner), m_offset(offset), m_frames(frames)
    {
    }

    double GetSampleRate() override { return m_owner.m_synth.GetSampleRate(); }
    bool IsSilent() override
    {
        // Without a built program there is nothing to run, so that case counts as silent just as a
        // muted engine does.
        return m_owner.m_synth.IsMuted() || !m_owner.m_synth.GetProgram().IsBuilt();
    }
    // The host's buffers keep whatever they held before, so silence has to be written into each
    // connected one.
    void FillSilence() override
    {
        for (size_t j = 0; j < m_owner.m_monoOuts.size(); j++)
            Zero(int(j), 0, m_frames);
    }
    void BeginBlock(int frames) override { m_owner.m_synth.NotifyBlockStart(frames); }
    void RunSample(int position) override { RunSpan(position, 1); }
    // The span is half open: from 10 to 64 runs 54 samples, and from 64 to 64 runs none.
    void RunRest(int from, int to) override
    {
        if (to > from)
            RunSpan(from, to - from);
    }
    void EndBlockLocked(int frames) override
    {
        m_owner.m_synth.NotifyBlockEnd(frames);
        m_owner.m_synth.UpdateSoundProcesses(frames);
    }

private:
    // Mono Out j writes to the j-th audio output port. This needs the audio outputs to stand next
    // to each other in the layout, in the order WireHostComponents created the Mono Outs. The
    // result is null while the host has connected no buffer.
    float* Output(int j) const
    {
        const int port = m_owner.m_layout.FindFirst(PluginPortKind::audioOut) + j;
        return m_owner.PortBuffer(port);
    }
    void Zero(int j, int from, int count)
    {
        // Both offsets count: in a chunk that starts at frame 64, position 10 is frame 74 of the
        // host's buffer.
        if (float* pOut = Output(j))
            std::memset(pOut + m_offset + from, 0, sizeof(float) * size_t(count));
    }
    // Runs the program over count samples and has each Mono Out's value copied into the host's
    // buffer as it goes. Each sample of a chunk must be run once and in order, because the program
    // carries its state from one span to the next.
    void RunSpan(int from, int count)
    {
        const std::vector<uint32_t>& addresses = m_owner.m_synth.GetOutputAddresses();
        GeneratedTap taps[CStreamProgram::kMaxSpanTaps];
        int tapCount = 0;
        // The Mono Outs take the last entries of the address list: with 5 addresses and 2 Mono
        // Outs the base is 3, and entries 3 and 4 are used. A list shorter than the Mono Outs
        // gives base 0, and those without an entry get address 0.
        const size_t base = addresses.size() >= m_owner.m_monoOuts.size()
                                ? addresses.size() - m_owner.m_monoOuts.size() : 0;
        for (size_t j = 0; j < m_owner.m_monoOuts.size(); j++)
        {
            float* pOut = Output(int(j));
            const uint32_t address = base + j < addresses.size() ? addresses[base + j] : 0;
            if (pOut == nullptr)
                continue;
            // An output with no address, or one beyond the number of taps a span can carry, is
            // written as silence so that no old samples stay in the buffer.
            if (address == 0 || tapCount == CStreamProgram::kMaxSpanTaps)
                Zero(int(j), from, count);
            else
                taps[tapCount++] = { reinterpret_cast<const void*>(uintptr_t(address)), pOut + m_offset + from };
        }
        // The program runs even when no tap was set up, so the engine's state and time move on
        // while the host has no output connected.
        m_owner.m_synth.GetProgram().RunSpan(count, taps, tapCount);
    }

    CPluginInstance& m_owner;
    uint32_t m_offset;
    int m_frames;
};

// Reads only the head fields, the same ones Load starts with, and builds no engine. On false
// pError holds the message, and pFields may already have been filled in part, because the fields
// are read straight into it.
bool ReadPluginDocumentFields(const std::vector<uint8_t>& document, CPluginDocumentFields* pFields, CString* pError)
{
    // The file object works on a private copy, so the caller's bytes, which several instances may
    // share, stay untouched.
    std::vector<uint8_t> bytes = document;
    try
    {
        CMemFile file(bytes.data(), bytes.size());
        ReadSchematicFile(&file, [&](CArchive& ar) { pFields->Read(ar); });
    }
    catch (const CException& e)
    {
        *pError = CString("the plug-in's document cannot be read: ") + e.GetErrorMessage();
        return false;
    }
    return true;
}

CPluginInstance::CPluginInstance() = default;

// The sink's lambda holds this object's address, so it is removed before any member is destroyed.
CPluginInstance::~CPluginInstance()
{
    // The engine stops its blocks and takes its components with it.
    m_synth.SetPluginMidiSink(nullptr);
}

// Builds an instance that is ready to run, or returns null with the reason in pError. When loading
// throws, the half-loaded instance is destroyed here and never reaches the caller. The document is
// copied first, as in ReadPluginDocumentFields.
std::unique_ptr<CPluginInstance> CPluginInstance::Create(const std::vector<uint8_t>& document, double sampleRate,
                                                         CString* pError)
{
    InitProcessOnce();
    std::unique_ptr<CPluginInstance> instance(new CPluginInstance());
    std::vector<uint8_t> bytes = document;
    try
    {
        CMemFile file(bytes.data(), bytes.size());
        // The engine takes a whole number of samples per second, so the host's rate is rounded:
        // 44099.6 becomes 44100. It is set before the load, so the components are created in an
        // engine that already has its rate.
        instance->m_synth.SetSampleRate(int(sampleRate + 0.5), true);
        ReadSchematicFile(&file, [&](CArchive& ar) { instance->Load(ar); });
    }
    catch (const CException& e)
    {
        *pError = CString("the plug-in's document cannot be read: ") + e.GetErrorMessage();
        return nullptr;
    }
    return instance;
}

// The reads must follow the order of the stream: head fields, bitmaps, type id, module, preset
// path, delay path. The steps in between depend on one another too: the host components need the
// loaded module, and the port buffers need the final layout.
void CPluginInstance::Load(CArchive& ar)
{
    m_fields.Read(ar);
    CAppSettings& settings = CAppSettings::Instance();
    settings.m_defaultZoom = m_fields.m_defaultZoom;
    SetMaxCodeSize(m_fields.m_codeBufferSize);
    settings.SetTriggerLimit(m_synth.GetLists(), m_fields.m_triggerLimitMode);
    SetTablesInMemory(m_fields.m_tablesInMemory == 1);

    CInstCustom* pRoot = m_synth.GetRootModule();
    pRoot->SetZoom(m_fields.m_viewScale);
    m_synth.GetBitmapStore().LoadBin(ar, kExportedFileVersion);
    {
        CLoadingScope loading(m_synth);
        // The module's type id stands in front of its record. It is read only to get past it, as
        // the class to create is fixed here.
        int16_t typeId = 0;
        ar >> typeId;
        // The smart pointer frees the module if LoadBin throws. It is released only after the
        // whole record was read, just before the module joins the root.
        auto top = std::unique_ptr<CInstCustom>(new CInstCustom(&m_synth, pRoot, nullptr, kTopModuleX, kTopModuleY));
        top->LoadBin(ar, kExportedFileVersion);
        m_pTop = top.release();
        pRoot->GetContents()->AddInstance(m_pTop);
        ReadComponentPath(ar, m_presetPath);
        ReadComponentPath(ar, m_delayPath);
        // The host components are added inside the loading scope and before the wireless links are
        // resolved and the after-load step runs, so both of those work on the complete set of
        // components.
        WireHostComponents();
        ResolvePaths();
        m_synth.ResolveAllWireless();
        m_synth.RunAfterLoad();
    }
    m_synth.GetBitmapStore().RemoveUnused(true);
    m_pTop->UpdatePresetManager();
    // Taken after the preset manager is updated. From here on the port numbers the host uses index
    // this layout, and m_buffers and m_lastControls run parallel to it.
    m_layout = DescribePluginPorts(m_pTop);
    m_buffers.assign(m_layout.ports.size(), nullptr);
    // No value has been seen yet. The start value of -1 lets a port that rests at 0 count as
    // changed in the first ApplyControls.
    m_lastControls.assign(m_layout.ports.size(), -1.0f);
    // Stands in for an unconnected input. It is as long as the largest chunk Run makes, so
    // RunChunk must not be given more frames than that.
    m_silence.assign(size_t(kMaxChunkFrames), 0.0f);
    m_synth.SetPluginMidiSink([this](int status, int channel, int data1, int data2)
    {
        if (!m_midiOutput)
            return;
        // Engine channels count from 1 and those on the wire from 0: status 0x90 on channel 3
        // becomes 0x92. A channel outside 1 to 16 is moved to the nearest end, and data bytes are
        // cut to 7 bits.
        const uint8_t bytes[3] = { uint8_t((status & 0xF0) | ((std::clamp(channel, 1, 16) - 1) & 0x0F)),
                                   uint8_t(data1 & 0x7F), uint8_t(data2 & 0x7F) };
        const uint8_t kind = bytes[0] & 0xF0;
        // The message is stamped with the start of the running chunk, not with the exact sample.
        // Program change (0xC0) and channel pressure (0xD0) have one data byte, so they go out as
        // 2 bytes and the rest as 3.
        m_midiOutput(m_chunkOffset, bytes, kind == 0xC0 || kind == 0xD0 ? 2u : 3u);
    });
    // The engine's own program runs the Mono Outs; the blocks drive the
    // scheduler's clock from now on.
    m_synth.Compile(true);
    m_synth.GetScheduler().SetAudioRunning(true);
    m_synth.FireAfterLoad();
}

// Returns null when the root module cannot make a component of this type; the callers check for
// that before they link it.
CInst* CPluginInstance::CreateInRoot(int typeId, int x, int y)
{
    CInstCustom* pRoot = m_synth.GetRootModule();
    CInst* pInst = pRoot->NewInst(&m_synth, pRoot, typeId, x, y);
    if (pInst != nullptr)
        pRoot->GetContents()->AddInstance(pInst);
    return pInst;
}

// Gives each audio port of the module a component of its own in the root module and links the two.
// The lists m_vstIns and m_monoOuts grow in port order, and the audio code later finds a port's
// buffer by the position in them.
void CPluginInstance::WireHostComponents()
{
    CInstCustom* pRoot = m_synth.GetRootModule();
    // The ports as the exporter described them: the same walk over the
    // same connectors.
    const CPluginPortLayout layout = DescribePluginPorts(m_pTop);
    int row = 0;
    for (const CPluginPort& port : layout.ports)
    {
        if (port.kind == PluginPortKind::audioIn)
        {
            // The connector's type is settled before the link is made, so the link joins two mono
            // ends.
            if (CInstInput* pInput = m_pTop->GetInputConnector(port.index); pInput && IsWidenedType(pInput->GetType()))
                m_pTop->SetInputType(port.index, ConnMono);
            CInst* pIn = CreateInRoot(kVstInKind, kInputColumnX, kRowStep * row++);
            if (pIn != nullptr)
                pRoot->AddLink(pIn, m_pTop, 0, port.index);
            // A null is stored as well: leaving it out would move the later inputs to the wrong
            // host buffers.
            m_vstIns.push_back(pIn);
        }
        else if (port.kind == PluginPortKind::audioOut)
        {
            if (CInstOutput* pOutput = m_pTop->GetOutputAt(short(port.index));
                pOutput && IsWidenedType(pOutput->GetType()))
                m_pTop->SetOutputType(port.index, ConnMono);
            CInst* pOut = CreateInRoot(kMonoOutKind, kOutputColumnX, kRowStep * int(m_monoOuts.size()));
            if (pOut != nullptr)
                pRoot->AddLink(m_pTop, pOut, port.index, 0);
            m_monoOuts.push_back(pOut);
        }
        else if (port.kind == PluginPortKind::midiIn)
        {
            // One XMIDI In per engine: a module that has its own keeps it,
            // and the host's MIDI goes there.
            if (m_synth.GetMidiExtIn() == nullptr)
            {
                if (CInst* pMidi = CreateInRoot(kMidiExtInKind, kInputColumnX, kRowStep * row++))
                    pRoot->AddLink(pMidi, m_pTop, 0, port.index);
            }
            // This stays null when the engine's MIDI input is of another class, and DeliverMidi
            // then drops what the host sends.
            m_pMidiTarget = dynamic_cast<CMidiInputInst*>(m_synth.GetMidiExtIn());
        }
    }
}

// The path stored in the document comes first, and the manager it names is also made the module's
// own. If it leads nowhere or to another kind of component, the manager the module already has is
// used. With neither, m_pPresetManager is left as it was, and the methods that use it check for
// null.
void CPluginInstance::ResolvePaths()
{
    CInst* pManager = ResolveFrom(m_pTop, m_presetPath);
    if (auto* pPresets = dynamic_cast<CInstPresetManager*>(pManager))
    {
        m_pPresetManager = pPresets;
        m_pTop->SetPresetManager(pPresets);
    }
    else if (auto* pOwn = dynamic_cast<CInstPresetManager*>(m_pTop->GetPresetManager()))
        m_pPresetManager = pOwn;
}

// Answers null for a port outside the layout, including a negative number from a failed search, so
// callers can pass a search result straight in and test only the pointer.
float* CPluginInstance::PortBuffer(int port) const
{
    return port >= 0 && size_t(port) < m_buffers.size() ? static_cast<float*>(m_buffers[size_t(port)]) : nullptr;
}

// Only the address is stored here; the samples or values behind it are read and written during
// Run. A port number past the layout is ignored.
void CPluginInstance::ConnectPort(uint32_t port, void* pData)
{
    if (port < m_buffers.size())
        m_buffers[port] = pData;
}

// The bytes are copied, so the host's buffer need not outlive the call. Data without a status byte
// in front and system messages (0xF0 and up) are dropped, and a message shorter than 3 bytes is
// filled up with zeros. Frames may arrive out of order, because Run sorts the queue.
void CPluginInstance::QueueMidi(uint32_t frame, const uint8_t* pBytes, uint32_t size)
{
    // Short messages only: what XMIDI In passes on.
    if (pBytes == nullptr || size < 1 || size > 3 || (pBytes[0] & 0x80) == 0 || pBytes[0] >= 0xF0)
        return;
    CQueuedMidi event { frame, { 0, 0, 0 }, size };
    std::memcpy(event.bytes, pBytes, size);
    m_midiQueue.push_back(event);
}

void CPluginInstance::DeliverMidi(const CQueuedMidi& event)
{
    if (m_pMidiTarget == nullptr)
        return;
    const uint8_t status = event.bytes[0];
    // Splits the status byte into kind and a channel counted from 1: 0x93 becomes kind 0x90 on
    // channel 4.
    const MidiMessage message(int16_t(status & 0xF0), int16_t((status & 0x0F) + 1), int16_t(event.bytes[1]),
                              int16_t(event.bytes[2]));
    // The lock covers both calls, so the new trigger id and the message that belongs to it are not
    // separated by other work under the same lock.
    CGlobalAudioLock lock;
    m_synth.NewTriggerId();
    m_pMidiTarget->ReceiveMidi(message);
}

// Applies a control port only when its value differs from the last one taken from it. A program or
// parameter changed in another way, such as by RestoreState, therefore stays until the host moves
// the port.
void CPluginInstance::ApplyControls()
{
    for (size_t port = 0; port < m_layout.ports.size(); port++)
    {
        const CPluginPort& description = m_layout.ports[port];
        const float* pValue = static_cast<const float*>(m_buffers[port]);
        if (pValue == nullptr || !description.IsInput() ||
            (description.kind != PluginPortKind::program && description.kind != PluginPortKind::parameter))
            continue;
        const float value = std::clamp(*pValue, description.minimum, description.maximum);
        if (value == m_lastControls[port])
            continue;
        m_lastControls[port] = value;
        if (description.kind == PluginPortKind::program)
        {
            // Programs arrive as floats and are rounded to the nearest number, so 2.6 selects
            // program 3. Choosing the current program again is skipped, as that would load its
            // stored values over the present ones.
            const int program = int(value + 0.5f);
            if (program != GetCurrentProgram())
                SelectProgram(program);
        }
        else
            SetParameter(description.index, value);
    }
}

int CPluginInstance::GetProgramCount() const
{
    return m_pPresetManager ? std::max(0, m_pPresetManager->GetProgramCount()) : 0;
}

int CPluginInstance::GetCurrentProgram() const
{
    return m_pPresetManager ? m_pPresetManager->GetCurrentProgram() : 0;
}

void CPluginInstance::SelectProgram(int program)
{
    // The count is 0 without a preset manager, so this range check also guards the pointer used
    // below it.
    if (program >= 0 && program < GetProgramCount())
        m_pPresetManager->ChangeProgram(program, true, false);
}

// The number of names is fixed by the layout taken at load. Within it, the manager's present name
// wins, which follows a restored state; if that is empty or missing, the name from the layout is
// given.
CString CPluginInstance::GetProgramName(int program) const
{
    if (program < 0 || size_t(program) >= m_layout.programNames.size())
        return CString();
    if (m_pPresetManager)
    {
        const std::vector<CString>& names = m_pPresetManager->GetProgramNames();
        if (size_t(program) < names.size() && !names[size_t(program)].IsEmpty())
            return names[size_t(program)];
    }
    return m_layout.programNames[size_t(program)];
}

int CPluginInstance::GetParameterCount() const
{
    return m_pPresetManager ? int(m_pPresetManager->GetAutomationEntries().size()) : 0;
}

float CPluginInstance::GetParameter(int index) const
{
    if (index < 0 || index >= GetParameterCount())
        return 0.0f;
    // One array component can stand behind several consecutive entries, so the index goes along
    // with the call to tell it which of its values is meant.
    CInstPresetBase* pEntry = m_pPresetManager->GetAutomationEntries()[size_t(index)];
    return pEntry ? std::clamp(pEntry->GetPresetFloat(index), 0.0f, 1.0f) : 0.0f;
}

void CPluginInstance::SetParameter(int index, float value)
{
    if (index < 0 || index >= GetParameterCount())
        return;
    // The range check above uses GetParameterCount, which is 0 without a manager. An entry in
    // range can still be null and is then skipped.
    if (CInstPresetBase* pEntry = m_pPresetManager->GetAutomationEntries()[size_t(index)])
        pEntry->SetValueFromHost(index, std::clamp(value, 0.0f, 1.0f));
}

CString CPluginInstance::GetParameterName(int index) const
{
    for (const CPluginPort& port : m_layout.ports)
    {
        if (port.kind == PluginPortKind::parameter && port.index == index)
            return port.name;
    }
    return CString();
}

CString CPluginInstance::GetParameterDisplay(int index) const
{
    if (index < 0 || index >= GetParameterCount())
        return CString();
    CInstPresetBase* pEntry = m_pPresetManager->GetAutomationEntries()[size_t(index)];
    CString text = pEntry ? pEntry->GetPresetDisplayText(index) : CString();
    // A component with no text of its own gets its number with three decimals, so 0.25 shows as
    // 0.250.
    if (text.IsEmpty())
        text.Format("%.3f", double(GetParameter(index)));
    return text;
}

CString CPluginInstance::GetParameterLabel(int index) const
{
    if (index < 0 || index >= GetParameterCount())
        return CString();
    CInstPresetBase* pEntry = m_pPresetManager->GetAutomationEntries()[size_t(index)];
    return pEntry ? pEntry->GetPresetLabelText(index) : CString();
}

int CPluginInstance::GetLatency()
{
    // A negative figure from the engine is reported to the host as no delay.
    return std::max(0, int(m_synth.GetHostTransport().hostLatency));
}

// Every component whose record holds program values, in the manager's
// order, each once (an array stands once per entry in the lists).
std::vector<CInst*> CPluginInstance::CollectPresetComponents() const
{
    std::vector<CInst*> components;
    if (m_pPresetManager == nullptr)
        return components;
    // The order is part of the state format: SaveState writes the records in it, and CheckState
    // and ApplyState match them up by position, with only the kind id to compare.
    for (const auto* pList : { &m_pPresetManager->GetPresetEntries(), &m_pPresetManager->GetStringParams() })
    {
        for (CInstPresetBase* pEntry : *pList)
        {
            if (pEntry && std::find(components.begin(), components.end(), pEntry) == components.end())
                components.push_back(pEntry);
        }
    }
    return components;
}

// Writes the tag, the version, the current program (-1 without a preset manager) and the number of
// components, then the manager's data, then a kind id and a record for each component. CheckState
// and ApplyState read the same sequence, so a change here has to be made in both.
std::vector<uint8_t> CPluginInstance::SaveState()
{
    CMemFile file(kStateGrowBytes);
    {
        CArchive ar(&file, CArchive::store);
        ar << kStateMagic << kStateVersion << int32_t(m_pPresetManager ? GetCurrentProgram() : -1);
        const std::vector<CInst*> components = CollectPresetComponents();
        ar << int32_t(components.size());
        if (m_pPresetManager)
            m_pPresetManager->SaveData(ar);
        for (CInst* pInst : components)
        {
            ar << int32_t(pInst->GetSymbol() ? pInst->GetSymbol()->m_kindId : -1);
            pInst->SaveData(ar);
        }
        // The archive is closed before the file's bytes and length are taken, so the copy below
        // holds the whole state.
        ar.Close();
    }
    const uint8_t* pData = file.GetData();
    return std::vector<uint8_t>(pData, pData + file.GetLength());
}

// Reads the four leading numbers and returns the program. The sign of the program must agree with
// this module: a state with -1 is refused where there is a preset manager, and one with 0 or more
// where there is none.
int32_t CPluginInstance::ReadStateHead(CArchive& ar, const std::vector<CInst*>& components) const
{
    int32_t magic = 0, version = 0, program = 0, count = 0;
    ar >> magic >> version >> program >> count;
    if (magic != kStateMagic || version != kStateVersion || count != int32_t(components.size()) ||
        (m_pPresetManager == nullptr) != (program < 0))
        throw CArchiveException(CArchiveException::badSchema, "a state of another plug-in");
    return program;
}

void CPluginInstance::ReadStateKind(CArchive& ar, CInst* pInst)
{
    int32_t kind = 0;
    ar >> kind;
    if (pInst->GetSymbol() == nullptr || kind != pInst->GetSymbol()->m_kindId)
        throw CArchiveException(CArchiveException::badSchema, "a state of another plug-in");
}

// One value of a preset component's record: finite, and for a parameter the
// host sees (automation index >= 0) within that parameter's range.
void CPluginInstance::CheckStateValue(float value, int automationIndex) const
{
    const CPluginPort* pPort = nullptr;
    for (const CPluginPort& port : m_layout.ports)
    {
        if (automationIndex >= 0 && port.kind == PluginPortKind::parameter && port.index == automationIndex)
            pPort = &port;
    }
    // This test has to come before the range check, because comparisons with a NaN are false and
    // it would pass as lying within the range.
    if (!std::isfinite(value))
    {
        if (pPort)
            ThrowRecordError("a value of parameter \"%s\" is not a finite number", pPort->name.GetString());
        ThrowRecordError("a stored value is not a finite number");
    }
    if (pPort && (value < pPort->minimum || value > pPort->maximum))
        ThrowRecordError("a value of parameter \"%s\" (%g) lies outside %g to %g", pPort->name.GetString(),
                         double(value), double(pPort->minimum), double(pPort->maximum));
}

// Reads a whole state through and changes nothing: throws CArchiveException
// for one that ends early, carries bytes past its end, belongs to another
// module (counts and kinds as this module's components have them), or holds
// a value CheckStateValue refuses.
void CPluginInstance::CheckState(CArchive& ar) const
{
    const std::vector<CInst*> components = CollectPresetComponents();
    ReadStateHead(ar, components);
    CString text;
    bool flag = false;
    int32_t number = 0;
    float value = 0.0f;
    if (m_pPresetManager)
    {
        int32_t names = 0, programs = 0;
        ar >> names;
        CheckCountWithin(ar, names, kMaxPresetPrograms, 1, "preset program names", m_pTop);
        for (int i = 0; i < names; i++)
            ar >> text;
        ar >> flag >> programs;
        CheckCountWithin(ar, programs, kMaxPresetPrograms, 0, "preset program count", m_pTop);
    }
    for (CInst* pInst : components)
    {
        ReadStateKind(ar, pInst);
        // The cast holds because CollectPresetComponents gathers only CInstPresetBase objects.
        const int automation = static_cast<CInstPresetBase*>(pInst)->GetFirstAutomationIndex();
        if (auto* pArray = dynamic_cast<CInstPresetArray*>(pInst))
        {
            int32_t programs = 0, entries = 0;
            ar >> programs >> entries;
            CheckCountWithin(ar, programs, kMaxPresetPrograms, 0, "preset program count", m_pTop);
            // The host's parameters were counted from the entries.
            if (entries != pArray->GetEntryCount())
                throw CArchiveException(CArchiveException::badSchema, "a state of another plug-in");
            // There is one row of entries per program and one more for the current values: 3
            // programs of 8 entries make 32 values. The long long operand keeps the product from
            // overflowing an int.
            CheckCountWithin(ar, (programs + 1LL) * entries, (kMaxPresetPrograms + 1LL) * entries, 4,
                             "preset array values", m_pTop);
            // The extra pass reads the current values. With 2 programs the order is row 0, row 1,
            // the flag, then the current row.
            for (int i = 0; i <= programs; i++)
            {
                // The programs' entries, then the flag and the current ones.
                if (i == programs)
                    ar >> flag;
                for (int j = 0; j < entries; j++)
                {
                    ar >> value;
                    // An array whose first automation index is 5 has its entry 2 checked as
                    // parameter 7. A negative index is passed on as -1; adding j to it would check
                    // entry 1 of a hidden array against parameter 0.
                    CheckStateValue(value, automation < 0 ? -1 : automation + j);
                }
            }
            ar >> number;
        }
        else if (dynamic_cast<CInstPreset*>(pInst))
        {
            int32_t programs = 0;
            ar >> programs;
            CheckCountWithin(ar, programs, kMaxPresetPrograms, 4, "preset program count", m_pTop);
            for (int i = 0; i <= programs; i++)
            {
                // The programs' values, then the flag and the current one.
                if (i == programs)
                    ar >> flag;
                ar >> value;
                CheckStateValue(value, automation);
            }
            ar >> number >> flag;
        }
        else if (dynamic_cast<CInstPresetString*>(pInst))
        {
            int32_t programs = 0;
            ar >> programs;
            CheckCountWithin(ar, programs, kMaxPresetPrograms, 1, "preset program count", m_pTop);
            for (int i = 0; i < programs; i++)
                ar >> text;
            ar >> flag >> text >> number;
        }
        else
            throw CArchiveException(CArchiveException::badSchema, "a state of another plug-in");
    }
    // Leftover bytes mean that the records were not laid out as this module reads them, so the
    // state is refused even though each value passed.
    if (ar.BytesLeft() != 0)
        throw CArchiveException(CArchiveException::badSchema, "bytes past the end of the state");
}

// Applies a state CheckState has read through.
void CPluginInstance::ApplyState(CArchive& ar)
{
    const std::vector<CInst*> components = CollectPresetComponents();
    const int32_t program = ReadStateHead(ar, components);
    if (m_pPresetManager)
        m_pPresetManager->LoadData(ar, kExportedFileVersion);
    for (CInst* pInst : components)
    {
        ReadStateKind(ar, pInst);
        pInst->LoadData(ar, kExportedFileVersion);
    }
    if (m_pPresetManager)
        m_pPresetManager->ChangeProgram(std::clamp(program, 0, std::max(0, GetProgramCount() - 1)), true, false);
}

// Works in two passes, a dry read that changes nothing and then the real one. On false pError
// holds the reason. A null pBytes counts as an empty state whatever size says, and the dry read
// refuses it.
bool CPluginInstance::RestoreState(const uint8_t* pBytes, size_t size, CString* pError)
{
    std::vector<uint8_t> bytes(pBytes, pBytes + (pBytes ? size : 0));
    // The whole state is read and every value checked before anything
    // changes.
    try
    {
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        CheckState(ar);
    }
    catch (const CException& e)
    {
        *pError = CString("the plug-in's state cannot be read: ") + e.GetErrorMessage();
        return false;
    }
    // Taken after the check, so a state that is refused at once costs no save, and before the
    // first change, so it can be used to go back.
    std::vector<uint8_t> before = SaveState();
    try
    {
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        ApplyState(ar);
        return true;
    }
    catch (const CException& e)
    {
        *pError = CString("the plug-in's state cannot be read: ") + e.GetErrorMessage();
    }
    // What was applied of a state that failed after all goes: the state
    // before it comes back whole.
    try
    {
        CMemFile file(before.data(), before.size());
        CArchive ar(&file, CArchive::load);
        ApplyState(ar);
    }
    catch (const CException&)
    {
        // The module's own state always reads back; nothing more to do.
    }
    return false;
}

void CPluginInstance::FeedAudioInput(uint32_t offset, int frames)
{
    // Audio Input reads the first two audio inputs from its own buffers,
    // at the position its program has reached.
    auto* pHostIn = dynamic_cast<CInstHXIn*>(m_synth.GetHostIn());
    if (pHostIn == nullptr)
        return;
    const CChannelBuffers& buffers = pHostIn->GetBuffers();
    const int first = m_layout.FindFirst(PluginPortKind::audioIn);
    const int inputs = m_layout.CountOf(PluginPortKind::audioIn);
    const int length = buffers.GetFrameCount();
    for (int c = 0; c < buffers.GetChannelCount() && c < CInstHXIn::kChannels; c++)
    {
        float* pChannel = buffers.Channel(c);
        const float* pIn = c < inputs ? PortBuffer(first + c) : nullptr;
        // The component's buffer is a ring, and each channel is written from the same read
        // position. With a length of 512 and a position of 510, four frames go to slots 510, 511,
        // 0 and 1.
        int position = std::clamp(pHostIn->GetReadPosition(), 0, length - 1);
        for (int k = 0; k < frames; k++)
        {
            // Channels without a host port or a connected buffer are filled with zeros, or the
            // program would read old samples when it comes round to these slots again.
            pChannel[position] = pIn ? pIn[offset + uint32_t(k)] : 0.0f;
            position = position + 1 == length ? 0 : position + 1;
        }
    }
}

void CPluginInstance::RunChunk(uint32_t offset, int frames)
{
    // Set before the engine runs, because the MIDI sink stamps the chunk's output with it.
    m_chunkOffset = offset;
    const int first = m_layout.FindFirst(PluginPortKind::audioIn);
    for (size_t j = 0; j < m_vstIns.size(); j++)
    {
        const float* pIn = PortBuffer(first + int(j));
        // The inputs are filled before RunBlock, since the program reads them while it runs. A
        // slot whose component could not be created fails the cast and is passed over.
        if (auto* pInput = dynamic_cast<CVstInputInst*>(m_vstIns[j]))
            pInput->FillInput(pIn ? pIn + offset : m_silence.data(), frames);
    }
    FeedAudioInput(offset, frames);
    CBlockSteps steps(*this, offset, frames);
    m_synth.GetScheduler().RunBlock(frames, steps);
}

// Cuts the host's block into chunks that end at the next MIDI message or at the largest chunk
// size. With 256 frames, a message at 100 and a limit of at least 256, the chunks are 0 to 100 and
// 100 to 256, with the message delivered in between. Control ports are read once, before the first
// chunk.
void CPluginInstance::Run(uint32_t frames)
{
    ApplyControls();
    // The sort is stable, so messages on the same frame keep the order the host sent them in, such
    // as a note-off ahead of a new note-on.
    std::stable_sort(m_midiQueue.begin(), m_midiQueue.end(),
                     [](const CQueuedMidi& a, const CQueuedMidi& b) { return a.frame < b.frame; });
    size_t next = 0;
    uint32_t position = 0;
    while (position < frames)
    {
        // Each message plays at the first frame of the step that starts at
        // its frame (one past the end plays at the last step).
        while (next < m_midiQueue.size() && m_midiQueue[next].frame <= position)
            DeliverMidi(m_midiQueue[next++]);
        uint32_t end = std::min(frames, position + uint32_t(kMaxChunkFrames));
        // The messages up to this position are already delivered, so the next one lies later; each
        // chunk has at least one frame and the loop moves on.
        if (next < m_midiQueue.size() && m_midiQueue[next].frame < end)
            end = m_midiQueue[next].frame;
        RunChunk(position, int(end - position));
        position = end;
    }
    // Messages stamped at or past the block's end are handed over after the last chunk. None is
    // left in the queue, where its frame would be taken as counting from the next block's start.
    while (next < m_midiQueue.size())
        DeliverMidi(m_midiQueue[next++]);
    m_midiQueue.clear();
    // Written after the chunks have run, so the host sees the figure as this block left it. A
    // layout without a latency port gives a null buffer and nothing is written.
    const int latencyPort = m_layout.FindFirst(PluginPortKind::latency);
    if (float* pLatency = PortBuffer(latencyPort))
        *pLatency = float(m_synth.GetHostTransport().hostLatency);
}
