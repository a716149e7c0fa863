// CInstVst2: loading a VST 2 or LV2 plug-in into the stream graph, its rings and
// code, the block step, MIDI both ways, queries of the companions, state.
#include "components/stream/InstVst2.h"
#include "settings/AppFolders.h"

#include "components/stream/PluginChooser.h"

#include "audio/ComponentWindowHost.h"
#include "audio/HostTransport.h"
#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/MidiMessage.h"
#include "core/MouseEvent.h"
#include "core/TimedEvent.h"
#include "platform/base/CodePage.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/PosixPath.h"
#include "platform/graphics/Image.h"
#include "platform/lv2/Lv2Plugin.h"
#include "platform/lv2/Lv2World.h"
#include "platform/mem/LowMemory.h"
#include "platform/ui/MessageService.h"
#include "platform/vst/DlgVstGui.h"
#include "platform/vst/VSTPlugin.h"
#include "platform/vst/TrialResults.h"
#include "platform/vst/Vst2Folders.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <strings.h>

namespace
{
int32_t Address(const void* p)
{
    return static_cast<int32_t>(LowAddress32(p));
}

// The rings hold the engine's largest block (a power of two, so the code
// wraps its position with a mask).
int RingSizeFor(int maxBlock)
{
    int size = 256;
    while (size < maxBlock)
        size *= 2;
    return size;
}
}

CInstVst2::CInstVst2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y), m_alive(std::make_shared<CInstVst2*>(this)),
      m_idlePost([this] { RunIdleWork(); }), m_automationPost([this] { PassAutomation(); })
{
    m_pSampleCounter = static_cast<int32_t*>(LowCalloc(1, sizeof(int32_t)));
    if (CSynth* p = GetSynth())
        p->AddVstPlugin(this);
    // The module holding it tells it when the module is deleted or restored.
    AddToRunningList();
}

CInstVst2::~CInstVst2()
{
    m_alive.reset();
    m_idlePost.Cancel();
    m_automationPost.Cancel();
    RemoveFromRunningList();
    if (CSynth* p = GetSynth(); p && !p->IsClosing())
        p->RemoveVstPlugin(this);
    {
        std::lock_guard<std::mutex> lock(m_processMutex);
        m_editor.reset();
        m_plugin.reset();
    }
    FreeRings();
    LowFree(m_pSampleCounter);
}

CString CInstVst2::GetDescription()
{
    return "Hosts a VST 2 or LV2 plugin. Drag to a schematic then click to get a list of available plugins (VST 2 "
           "plugins are found in the Plugins Folder and on VST_PATH, LV2 plugins on the LV2 path and in the Plugins "
           "Folder)";
}

namespace
{
// The "Plugins Folder" setting as a POSIX path.
std::string PluginsFolder()
{
    return MapToPosixPath(CAppSettings::Instance().m_pluginsFolder.GetString());
}
}

CLv2World& CInstVst2::PluginWorld()
{
    return CLv2World::ForFolder(PluginsFolder());
}

std::string CInstVst2::Vst2PluginsFolder()
{
    const std::string folder = PluginsFolder();
    return IsOnLv2Path(folder) ? std::string() : folder;
}

void CInstVst2::FreeRings()
{
    for (float* p : m_inputBuffers)
        LowFree(p);
    for (float* p : m_outputBuffers)
        LowFree(p);
    m_inputBuffers.clear();
    m_outputBuffers.clear();
    m_outputPointers.clear();
}

// ---- Loading

std::unique_ptr<CHostedPlugin> CInstVst2::LoadHosted(const CString& name)
{
    CSynth* pSynth = GetSynth();
    const double rate = pSynth ? pSynth->GetSampleRate() : 44100.0;
    const std::string text = name.GetString();
    if (IsVst2FileName(text))
    {
        const std::string path = FindVst2Plugin(text, Vst2PluginsFolder());
        if (path.empty())
        {
            m_loadError = ("no VST 2 plug-in " + text + " in the Plugins Folder or on VST_PATH").c_str();
            return nullptr;
        }
        // The trial in its child takes up to seconds (a plug-in tried before
        // takes none): the main loop goes on meanwhile, and the face says
        // the plug-in is being tried, from the start, not from whatever
        // paints it next. The component may be deleted from that loop:
        // nothing of it is touched after then.
        int result = CVSTPlugin::kLoaded;
        std::weak_ptr<CInstVst2*> alive = m_alive;
        const bool tried = !CVSTPlugin::HasKeptLoadTrial(path);
        m_trying = true;
        m_tryingName = name;
        m_tryingPath = path;
        m_openWhenLoaded = false;
        if (tried)
            RepaintFace();
        const std::string refusal =
            CVSTPlugin::TryLoadServingLoop(path, rate, CSynth::kMaxBlockFrames, &result);
        if (alive.expired())
            return nullptr;
        m_trying = false;
        m_trialNotice.Close();
        if (!refusal.empty())
        {
            m_loadError = refusal.c_str();
            if (tried)
                RepaintFace();      // no longer "Trying plugin..."
            return nullptr;
        }
        auto plugin = std::make_unique<CVSTPlugin>(this);
        if (plugin->Load(path, rate, CSynth::kMaxBlockFrames, false) != CVSTPlugin::kLoaded)
        {
            m_loadError = plugin->GetError().c_str();
            return nullptr;
        }
        return plugin;
    }
    auto plugin = std::make_unique<CLv2Plugin>(this, PluginWorld());
    if (plugin->Load(text, rate, CSynth::kMaxBlockFrames) != CLv2Plugin::kLoaded)
    {
        m_loadError = plugin->GetError().c_str();
        return nullptr;
    }
    return plugin;
}

bool CInstVst2::LoadPlugin(const CString& uri)
{
    if (m_plugin || m_trying)
        return false;       // one plug-in per component: its connectors stay
    CSynth* pSynth = GetSynth();
    std::weak_ptr<CInstVst2*> alive = m_alive;
    std::unique_ptr<CHostedPlugin> plugin = LoadHosted(uri);
    if (alive.expired())
        return false;       // deleted while its plug-in was tried
    if (!plugin)
        return false;
    m_loadError.Empty();
    CString refusal;
    if (!m_savedChunk.empty())
    {
        // Before the block sees the plug-in: restoring may not run beside it.
        // A refused state is kept, so that saving does not lose it.
        // What the plug-in reports of it is the file's state, no change.
        m_restoring = true;
        const bool restored =
            plugin->RestoreState(reinterpret_cast<const char*>(m_savedChunk.data()), m_savedChunk.size());
        m_restoring = false;
        if (restored)
            m_savedChunk.clear();
        else
        {
            m_stateRefused = true;
            m_refusedBaseline = plugin->SaveState();
            refusal.Format(" refused the state stored with it in the schematic (%zu bytes): %s. It runs with its "
                           "own settings; saving writes the stored state back unchanged until its settings change.",
                           m_savedChunk.size(), plugin->GetError().c_str());
        }
    }
    m_ringSize = RingSizeFor(CSynth::kMaxBlockFrames);
    m_numInputs = plugin->GetNumInputs();
    m_numOutputs = plugin->GetNumOutputs();
    m_hasMidiIn = plugin->CanReceiveMidi() || plugin->IsSynth();
    m_midiOutIndex = plugin->CanSendMidi() ? 0 : -1;
    // Silence until the schematic feeds them: a ring of 1.0 would be a
    // full-scale step into every effect.
    for (int i = 0; i < m_numInputs; i++)
        m_inputBuffers.push_back(static_cast<float*>(LowCalloc(size_t(m_ringSize), sizeof(float))));
    for (int i = 0; i < m_numOutputs; i++)
        m_outputBuffers.push_back(static_cast<float*>(LowCalloc(size_t(m_ringSize), sizeof(float))));
    m_outputPointers = m_outputBuffers;
    *m_pSampleCounter = 0;
    {
        std::lock_guard<std::mutex> lock(m_processMutex);
        m_plugin = std::move(plugin);
    }
    m_pluginFile = uri;
    m_loadFailed = false;
    CreateConnectors();
    WriteCode();
    ShowEditor();
    if (pSynth)
        pSynth->RecompileRunningOutput(false);
    // The box grew its connectors: the board and the navigator show them
    // now, not at the next click.
    RepaintFace();
    if (!refusal.IsEmpty())
        ShowMessage(PluginWords() + refusal, MB_ICONWARNING);
    return true;
}

void CInstVst2::CreateConnectors()
{
    // The placeholders a failed load left (with the stored links on them)
    // take the plug-in's types in their order; more connectors are added.
    const int outX = int(m_imageWidth) + 4;
    int inputs = 0, outputs = 0;
    auto addInput = [&](int type) {
        const int n = inputs++;
        if (n < GetInputCount())
        {
            GetInputAt(short(n))->SetType(type);
            return;
        }
        auto* pInput = new CInstInput(this, 0, 2 * n + 3, type);
        pInput->SetType(type);
        pInput->SetIndex(n);
        m_inputs.Add(pInput);
    };
    auto addOutput = [&](int type) {
        const int n = outputs++;
        if (n < GetOutputCount())
        {
            GetOutputAt(short(n))->SetType(type);
            return;
        }
        auto* pOutput = new CInstOutput(this, outX, 2 * n + 3, type);
        pOutput->SetType(type);
        pOutput->SetIndex(n);
        m_outputs.Add(pOutput);
    };
    if (m_hasMidiIn)
        addInput(ConnMidi);
    for (int i = 0; i < m_numInputs; i++)
        addInput(ConnMono);
    if (m_midiOutIndex >= 0)
        addOutput(ConnMidi);
    for (int i = 0; i < m_numOutputs; i++)
        addOutput(ConnMono);
}

void CInstVst2::CreatePlaceholders(int inputs, int outputs)
{
    for (int i = 0; i < inputs; i++)
    {
        auto* pInput = new CInstInput(this, 0, 2 * i + 3, ConnTemplate);
        pInput->SetType(ConnTemplate);
        pInput->SetIndex(i);
        m_inputs.Add(pInput);
    }
    for (int i = 0; i < outputs; i++)
    {
        auto* pOutput = new CInstOutput(this, int(m_imageWidth) + 4, 2 * i + 3, ConnTemplate);
        pOutput->SetType(ConnTemplate);
        pOutput->SetIndex(i);
        m_outputs.Add(pOutput);
    }
}

void CInstVst2::WriteCode()
{
    // Per sample: each input into its ring at the position, each output
    // from its ring at the same position, then the position advances.
    CString text;
    CString line;
    const int32_t counter = Address(m_pSampleCounter);
    line.Format("mov eax,%d;\r\nmov eax,[eax];\r\nand eax,%d;\r\nshl eax,2;\r\n", counter, m_ringSize - 1);
    text += line;
    const int inFirst = m_hasMidiIn ? 1 : 0;
    for (int i = 0; i < m_numInputs; i++)
    {
        line.Format("push eax;\r\nadd eax,%d;\r\nfld in%d[0];\r\nfstp [eax];\r\npop eax;\r\n",
                    Address(m_inputBuffers[size_t(i)]), i + inFirst);
        text += line;
    }
    const int outFirst = m_midiOutIndex >= 0 ? 1 : 0;
    for (int i = 0; i < m_numOutputs; i++)
    {
        line.Format("push eax;\r\nadd eax,%d;\r\nfld [eax];\r\nfstp out%d[0];\r\npop eax;\r\n",
                    Address(m_outputBuffers[size_t(i)]), i + outFirst);
        text += line;
    }
    line.Format("mov eax,%d;\r\ninc [eax];\r\n", counter);
    text += line;
    m_codeText = text;
    RebuildCode();
}

// ---- The block

void CInstVst2::ProcessAudio(int frames)
{
    std::unique_lock<std::mutex> lock(m_processMutex, std::try_to_lock);
    if (!lock.owns_lock() || !m_plugin || m_numOutputs + m_numInputs == 0)
    {
        if (lock.owns_lock() && m_plugin)
        {
            PassTransport();
            RunPlugin(nullptr, nullptr, frames);    // MIDI-only plug-ins still run
        }
        return;
    }
    // The plug-in runs over what the code stored during the last block:
    // the samples the position counted, at most a ring. When the code did
    // not run (the graph is not playing) it still runs a block of silence,
    // so that MIDI and its own time go on; stale ring contents are not
    // played again.
    int count = std::clamp(*m_pSampleCounter, 0, m_ringSize);
    if (count == 0)
    {
        count = std::clamp(frames, 0, m_ringSize);
        for (float* pRing : m_inputBuffers)
            std::memset(pRing, 0, sizeof(float) * size_t(count));
    }
    if (count > 0)
    {
        PassTransport();
        RunPlugin(m_inputBuffers.data(), m_outputPointers.data(), count);
    }
    *m_pSampleCounter = 0;
}

void CInstVst2::RunPlugin(float* const* pInputs, float* const* pOutputs, int frames)
{
    m_blockFrames.store(frames, std::memory_order_relaxed);
    m_blockMidi.store(0, std::memory_order_relaxed);
    m_plugin->Process(pInputs, pOutputs, frames);
    if (!pOutputs)
        return;
    // A plug-in may start to write NaN or infinity long after its trial run;
    // whatever follows it (a filter) would stay NaN for good. Such a block is
    // played as silence; the plug-in keeps running, as it may recover.
    bool finite = true;
    for (int i = 0; i < m_numOutputs && finite; i++)
        finite = AllSamplesFinite(pOutputs[i], frames);
    if (finite)
        return;
    for (int i = 0; i < m_numOutputs; i++)
        std::memset(pOutputs[i], 0, sizeof(float) * size_t(frames));
    m_notFinite.store(true, std::memory_order_relaxed);
}

void CInstVst2::PassTransport()
{
    // The engine's transport: a plug-in host's when the engine runs inside
    // one, else the stand-alone program's fixed 120 in 4/4.
    const CTransportValues& values = GetTransportValues();
    HostedTransport transport;
    transport.tempo = values.tempo;
    transport.numerator = int(values.numerator);
    transport.denominator = int(values.denominator);
    if (CSynth* pSynth = GetSynth())
    {
        const CEngineTransport& engine = pSynth->GetHostTransport();
        transport.playing = engine.hostPlaying;
        transport.ppqPosition = engine.ppqPosition;
        transport.ppqValid = engine.hostPlaying;
    }
    m_plugin->SetTransport(transport);
}

void CInstVst2::IdleTick()
{
    if (m_plugin)
        PostIdleWork();
}

void CInstVst2::PostIdleWork()
{
    // The editor and the outputs are the main thread's: one pending post at
    // a time, dropped when the component is gone by then.
    m_idlePost.Post();
}

void CInstVst2::RunIdleWork()
{
    if (!m_plugin)
        return;
    SayWhatTheBlockPutRight();
    if (m_editor)
        m_editor->Idle();
    if (m_plugin->TakeDisplayChanges() > 0)
        OnUpdateDisplay();
    // What the host refused while the plug-in ran (a text written past its
    // buffer, pins it cannot be given) is said once.
    if (const std::string why = m_plugin->TakeRefusal(); !why.empty())
        ShowMessage(PluginWords() + " was refused: " + CString(why.c_str()));
    if (m_watchingEditor && m_editor && !m_editor->IsVisible())
        CheckStateAfterEditor();
}

void CInstVst2::NoteUserChange()
{
    if (!m_inSchematic)
        return;
    if (CComponentWindowHost* pHost = GetComponentWindowHost(GetSynth()))
        pHost->NoteChangeOutsideEdits(this);
}

void CInstVst2::CheckStateAfterEditor()
{
    // Some plug-ins change their state from their editor without telling
    // the host: the state as the window closes against the state as it
    // opened. (A change still in an open window is seen when it closes.)
    m_watchingEditor = false;
    if (m_plugin && m_plugin->SaveState() != m_stateWhenShown)
        NoteUserChange();
    m_stateWhenShown.clear();
}

void CInstVst2::CheckStateInOpenEditor()
{
    // A window closed since its last idle (a plug-in the engine does not
    // run gets none) is checked as the idle would.
    if (m_watchingEditor && m_editor && !m_editor->IsVisible())
    {
        CheckStateAfterEditor();
        return;
    }
    // The window stays open: the state now is what a later change is
    // compared with.
    if (!m_watchingEditor || !m_plugin || !m_editor)
        return;
    std::string now = m_plugin->SaveState();
    if (now != m_stateWhenShown)
    {
        m_stateWhenShown = std::move(now);
        NoteUserChange();
    }
}

void CInstVst2::TakeStateAsSaved()
{
    // The file holds the state as it is now: a change the plug-in made
    // before the save (noted already or still on its way) is in it.
    m_userChanged = false;
    if (m_watchingEditor && m_plugin)
        m_stateWhenShown = m_plugin->SaveState();
}

void CInstVst2::RepaintFace()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || pSynth->IsLoading() || !m_inSchematic)
        return;
    RedrawRequest request;
    request.forceNavigator = true;
    pSynth->RedrawNow(request);
}

void CInstVst2::LeaveSchematic()
{
    // A deleted plug-in is not changed through its window meanwhile; what
    // the window changed before counts now.
    if (m_editor && m_editor->IsVisible())
    {
        m_editor->Hide();
        if (m_watchingEditor)
            CheckStateAfterEditor();
    }
    m_watchingEditor = false;
    m_inSchematic = false;
}

void CInstVst2::Disable()
{
    CInstDynBase2::Disable();
    LeaveSchematic();
    // Out of its module: the module's deletion does not reach it twice.
    RemoveFromRunningList();
}

void CInstVst2::Enable()
{
    CInstDynBase2::Enable();
    AddToRunningList();
    m_inSchematic = true;       // the window stays closed until asked for
}

void CInstVst2::StopRunning()
{
    CInstDynBase2::StopRunning();
    LeaveSchematic();
}

void CInstVst2::StartRunning()
{
    CInstDynBase2::StartRunning();
    m_inSchematic = true;
}

void CInstVst2::SayWhatTheBlockPutRight()
{
    // Once per plug-in: a plug-in that does it once tends to do it every
    // block.
    if (m_midiDropped.exchange(false) && !m_saidMidiDropped)
    {
        m_saidMidiDropped = true;
        CString text;
        text.Format(" sent more than %d MIDI messages in one audio block; the rest were dropped, as they are whenever "
                    "it does so again.",
                    kMaxPluginMidiPerBlock);
        ShowMessage(PluginWords() + text, MB_ICONWARNING);
    }
    if (m_notFinite.exchange(false) && !m_saidNotFinite)
    {
        m_saidNotFinite = true;
        ShowMessage(PluginWords() + " wrote samples that are not numbers (NaN or infinity). Each audio block in "
                                    "which it does so is played as silence; the plugin keeps running and is heard "
                                    "again once its output is sound.",
                    MB_ICONWARNING);
    }
}

void CInstVst2::OnUpdateDisplay()
{
    m_displayUpdates++;
    if (m_editor)
        m_editor->Repaint();
    if (GetOutputCount() > 0)
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

void CInstVst2::OnPluginMidi(int status, int channel, int data1, int data2, int frame)
{
    CSynth* pSynth = GetSynth();
    if (m_midiOutIndex < 0 || !pSynth || GetOutputCount() == 0)
        return;
    // Thousands a block would fill the engine's queue faster than it plays
    // them.
    if (m_blockMidi.fetch_add(1, std::memory_order_relaxed) >= kMaxPluginMidiPerBlock)
    {
        m_midiDropped.store(true, std::memory_order_relaxed);
        return;
    }
    // Played within the block it came with: a message dated beyond it (a
    // plug-in's 2^31 frames are half a day) would wait in the queue, and
    // such messages pile up without end.
    frame = std::clamp(frame, 0, std::max(m_blockFrames.load(std::memory_order_relaxed) - 1, 0));
    // Delivered by the scheduler at its frame, not pushed from inside the
    // plug-in's run.
    auto* pEvent = new CTimedEventMIDI(MidiMessage(int16_t(status), int16_t(channel + 1), int16_t(data1),
                                                   int16_t(data2)));
    pEvent->SetOutput(GetOutputAt(short(m_midiOutIndex)));
    pEvent->SetTime(pSynth->GetTimedEventTime() + frame / double(pSynth->GetSampleRate()));
    pSynth->PostTimedEvent(pEvent);
}

void CInstVst2::OnPluginAutomate(int index, float value)
{
    // From the plug-in's editor or its audio thread: passed on from the main
    // thread, one pending post at a time.
    if (!m_restoring)
        m_userChanged = true;
    {
        std::lock_guard<std::mutex> lock(m_automationMutex);
        if (m_automation.size() < 1024)
            m_automation.emplace_back(index, value);
    }
    m_automationPost.Post();
}

void CInstVst2::PassAutomation()
{
    if (m_userChanged.exchange(false))
        NoteUserChange();
    std::vector<std::pair<int, float>> changes;
    {
        std::lock_guard<std::mutex> lock(m_automationMutex);
        changes.swap(m_automation);
    }
    // The parameter companions listen on any output.
    CGlobalAudioLock audioLock;
    for (const auto& change : changes)
    {
        const uint32_t triggerId = NewTriggerId();
        for (int i = 0; i < GetOutputCount(); i++)
            GetOutputAt(short(i))->L2R_SetVstParameter(triggerId, change.first, change.second);
    }
}

void CInstVst2::L2R_MidiEvent(uint32_t, MidiMessage* pMessage, int)
{
    // The status field holds the kind without channel bits; the plug-in
    // hears channel 1. At most 64 messages wait per block.
    if (m_plugin && pMessage)
        m_plugin->QueueMidi(uint8_t(pMessage->m_status & 0xFF), uint8_t(pMessage->m_data1 & 0x7F),
                            uint8_t(pMessage->m_data2 & 0x7F));
}

void CInstVst2::T_Event(CTimedEventBase* pEvent, int inIndex)
{
    // MIDI In and other plug-ins send their messages as timed events.
    if (m_hasMidiIn)
        DeliverTimedMidi(this, pEvent, inIndex);
}

void CInstVst2::R2L_MarkStream(uint32_t passId, int value, int outIndex)
{
    if (passId == m_markPass)
        return;
    m_markPass = passId;
    for (int i = m_hasMidiIn ? 1 : 0; i < GetInputCount(); i++)
    {
        CInstInput* pInput = GetInputAt(short(i));
        for (int k = 0; k < pInput->GetLinkCount(); k++)
            pInput->GetLink(k)->R2L_MarkStream(passId, value);
    }
    // The engine's full compile empties its list of plug-ins to run each
    // block and keeps only those its outputs reach through this walk.
    if (CSynth* pSynth = GetSynth())
        pSynth->AddVstPlugin(this);
}

// ---- Companions' queries

int CInstVst2::R2L_GetInt(uint32_t, int)
{
    return m_displayUpdates;
}

bool CInstVst2::R2L_GetVstCanDo(uint32_t, CString capability, int)
{
    return m_plugin && m_plugin->CanDo(capability.GetString());
}

VstParamInfo* CInstVst2::R2L_GetVstParamInfo(uint32_t, int param, int)
{
    if (!m_plugin)
        return nullptr;
    m_paramInfo.name = m_plugin->GetParamName(param).c_str();
    m_paramInfo.display = m_plugin->GetParamDisplay(param).c_str();
    m_paramInfo.label = m_plugin->GetParamLabel(param).c_str();
    m_paramInfo.value = m_plugin->GetParameter(param);
    return &m_paramInfo;
}

// ---- Mouse and editor

namespace
{
// "folder" or "folder (does not exist)".
std::string FolderAsSearched(const std::string& folder)
{
    std::error_code error;
    return std::filesystem::is_directory(folder, error) ? folder : folder + " (does not exist)";
}
}

CString CInstVst2::SearchedFolders(const CString& pluginFile)
{
    std::string text;
    if (IsVst2FileName(pluginFile.GetString()))
    {
        for (const std::string& folder : Vst2SearchFolders(Vst2PluginsFolder()))
            text += (text.empty() ? "" : ", ") + FolderAsSearched(folder);
        return ("VST 2 folders searched: " + text).c_str();
    }
    const std::string path = Lv2SearchPath(PluginsFolder());
    size_t start = 0;
    while (start <= path.size())
    {
        const size_t end = std::min(path.find(':', start), path.size());
        if (end > start)
            text += (text.empty() ? "" : ", ") + FolderAsSearched(path.substr(start, end - start));
        start = end + 1;
    }
    return ("LV2 folders searched: " + text).c_str();
}

CString CInstVst2::FailureText() const
{
    // The stored name is the plug-in's path below the folder it was found
    // in when the schematic was saved; which folders were searched follows.
    const CString& name = m_pluginFile;
    const int slash = std::max(name.ReverseFind('/'), name.ReverseFind('\\'));
    const CString fileName = IsVst2FileName(name.GetString()) && slash >= 0 ? name.Mid(slash + 1) : name;
    CString text;
    text.Format("Failed to load the VST plugin:\n %s\n\nCopy %s to the VST folder and restart VQ.",
                name.GetString(), fileName.GetString());
    text += "\n\n" + SearchedFolders(name);
    if (!m_loadError.IsEmpty())
        text += "\n(" + m_loadError + ")";
    return text;
}

namespace
{
// Every plug-in component of pModule's tree, modules within included.
template <class F>
void ForEachPlugin(CInstCustom* pModule, const F& f, int depth = 0)
{
    CModuleContents* pContents = pModule ? pModule->GetContents() : nullptr;
    if (!pContents || depth > 64)
        return;
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* pInst = pContents->GetInstAt(i);
        if (auto* pPlugin = dynamic_cast<CInstVst2*>(pInst))
            f(*pPlugin);
        else if (pInst && pInst->IsModule())
            ForEachPlugin(static_cast<CInstCustom*>(pInst), f, depth + 1);
    }
}
}

CString CInstVst2::MissingPluginsReport(CInstCustom* pTop)
{
    CString list;
    ForEachPlugin(pTop, [&list](CInstVst2& plugin) {
        if (!plugin.HasLoadFailed())
            return;
        list += "\n " + plugin.GetPluginFile() + "\n    " + SearchedFolders(plugin.GetPluginFile());
        if (!plugin.GetLoadError().IsEmpty())
            list += "\n    (" + plugin.GetLoadError() + ")";
    });
    if (list.IsEmpty())
        return list;
    return "These plugins of the schematic could not be loaded; their boxes keep their links, and a click on "
           "one tries again:\n" + list;
}

void CInstVst2::NoteChangesInOpenEditors(CInstCustom* pTop)
{
    ForEachPlugin(pTop, [](CInstVst2& plugin) { plugin.CheckStateInOpenEditor(); });
}

void CInstVst2::NoteDocumentSaved(CInstCustom* pTop)
{
    ForEachPlugin(pTop, [](CInstVst2& plugin) { plugin.TakeStateAsSaved(); });
}

CString CInstVst2::PluginWords() const
{
    const std::string name = m_plugin ? m_plugin->GetName() : std::string();
    return "The plugin " + CString(name.c_str()) + " (" + m_pluginFile + ")";
}

void CInstVst2::SayBeingTried()
{
    // The window the click asks for opens when the trial ends; until then
    // the click is answered at once, without holding the load. The times
    // said are the trials' own limits: the load's, then, for an editor not
    // tried before, the editor's, which the window runs before it shows
    // the editor or the parameter list.
    m_openWhenLoaded = true;
    CString text;
    text.Format("The plugin %s is being tried in a separate process before it is loaded, so that a crash or hang "
                "cannot take this program with it. The trial ends within %d seconds; then the plugin is loaded and "
                "its window opens.",
                m_tryingName.GetString(), CHostedPlugin::kProbeTimeoutMs / 1000);
    PluginTrialFacts facts;
    if (!CTrialResults::Instance().Find(m_tryingPath, &facts) || !facts.editorTried)
    {
        CString editor;
        editor.Format(" Its editor has not been tried yet: the window first tries it, for up to %d seconds more, "
                      "then shows the editor or the plugin's parameters.",
                      CDlgVstGui::kEditorTrialMs / 1000);
        text += editor;
    }
    m_trialNotice.Show("Trying plugin", DisplayUtf8(text.GetString()));
}

void CInstVst2::OnEditMouse(MouseEvent* pEvent)
{
    if (!pEvent || pEvent->m_kind != 0)
        return;
    if (m_trying)
    {
        SayBeingTried();
        return;
    }
    if (m_loadFailed)
    {
        // The file may be back: the click tries again, and only says why
        // when it still does not load (the component may go while it is
        // tried).
        const bool windowsFile = m_pluginFile.Right(4).CompareNoCase(".dll") == 0;
        std::weak_ptr<CInstVst2*> alive = m_alive;
        const bool loaded = m_plugin || (!windowsFile && LoadPlugin(m_pluginFile));
        if (alive.expired())
            return;
        if (loaded)
            m_loadFailed = false;
        else
            ShowMessage(FailureText(), MB_OK | MB_ICONWARNING, GetDisplayName());
        return;
    }
    if (m_plugin)
    {
        ShowEditor();
        return;
    }
    const CString uri = ChoosePluginEntry(PluginChoices());
    // A refused plug-in says why (a crash or hang in its trial run would
    // otherwise look like nothing happened); the component stays empty.
    std::weak_ptr<CInstVst2*> alive = m_alive;
    if (!uri.IsEmpty() && !LoadPlugin(uri) && !alive.expired())
        ShowMessage("The plugin " + uri + " was not loaded: " + m_loadError, MB_OK | MB_ICONWARNING,
                    GetDisplayName());
}

// The row a VST 2 plug-in shows in the chooser: its own name and vendor
// once a trial has asked them, else its file's name.
static CString Vst2ChoiceText(const Vst2PluginEntry& entry)
{
    const Vst2DisplayName shown = GetVst2DisplayName(entry.m_path);
    if (!shown.known)
        return (entry.m_name + " (VST 2)").c_str();
    return (shown.name + (shown.vendor.empty() ? " (VST 2)" : " (" + shown.vendor + ", VST 2)")).c_str();
}

std::vector<PluginChoice> CInstVst2::PluginChoices()
{
    // Both kinds in one list, each entry saying which it is.
    std::vector<PluginChoice> entries;
    for (const Vst2PluginEntry& entry : ListVst2Plugins(Vst2PluginsFolder()))
    {
        const std::string fileName = std::filesystem::path(entry.m_path).filename().string();
        entries.push_back({ Vst2ChoiceText(entry), entry.m_file.c_str(), fileName.c_str(), entry.m_path.c_str() });
    }
    // In the order of what the rows show, as the LV2 entries are.
    std::stable_sort(entries.begin(), entries.end(), [](const PluginChoice& a, const PluginChoice& b) {
        return strcasecmp(a.text.GetString(), b.text.GetString()) < 0;
    });
    for (const Lv2PluginEntry& entry : PluginWorld().ListPlugins())
        entries.push_back({ (entry.m_name + " (LV2)").c_str(), entry.m_uri.c_str(), entry.m_bundle.c_str(),
                            entry.m_uri.c_str() });
    // Two files of one plug-in (a copy in ~/.vst beside the system's) read
    // the same once both are tried: each row then says which file it is.
    TellApartAlikeChoices(entries);
    return entries;
}

void CInstVst2::ShowEditor()
{
    if (!m_plugin)
        return;
    if (!m_editorCreated)
    {
        m_editor = m_plugin->CreateEditor();
        m_editorCreated = true;
        // An editor still on trial gives its picture when it is in its
        // window (the editor belongs to this component: it never calls a
        // component that is gone).
        m_editor->SetOnReady([this]() { OnEditorReady(); });
    }
    if (!m_inSchematic)
        return;
    if (!m_editor->IsVisible() && !m_watchingEditor)
    {
        m_stateWhenShown = m_plugin->SaveState();
        m_watchingEditor = true;
    }
    m_editor->Show();
    if (!m_picture)
    {
        TakeEditorPicture();
        RepaintFace();
    }
}

void CInstVst2::OnEditorReady()
{
    if (m_picture || !m_editor)
        return;
    // The picture needs the window shown: one hidden since the load shows
    // for the picture and hides again, as at the load itself.
    const bool visible = m_editor->IsVisible();
    m_editor->Show();
    TakeEditorPicture();
    if (!visible)
        m_editor->Hide();
}

void CInstVst2::TakeEditorPicture()
{
    if (!m_editor || !m_editor->TakePicture())
        return;
    const int w = m_editor->GetPictureWidth();
    const int h = m_editor->GetPictureHeight();
    m_picture = std::make_unique<gfx::Bitmap>(w, h, w * 4, gfx::PixelFormat32bppARGB,
                                              reinterpret_cast<const uint8_t*>(m_editor->GetPicture().data()));
    m_imageWidth = 10.0f;
    m_imageHeight = 10.0f * float(h) / float(w);
}

bool CInstVst2::HitTestControl(float x, float y)
{
    return x >= 2.0f && x <= m_imageWidth + 2.0f && y >= 2.0f && y <= m_imageHeight + 2.0f;
}

void CInstVst2::GetRect(int* pX, int* pY, int* pW, int* pH, float scale)
{
    const float rows = std::max({ 2.0f * float(GetInputCount()) + 2.0f, 2.0f * float(GetOutputCount()) + 2.0f,
                                  m_imageHeight + 3.0f });
    *pX = int((float(m_x) - 1.0f) * scale);
    *pY = int(float(m_y) * scale);
    *pW = int((m_imageWidth + 6.0f) * scale);
    *pH = int(rows * scale);
}

// ---- Saved data

void CInstVst2::SaveData(CArchive& ar)
{
    std::string chunk = m_plugin ? m_plugin->SaveState() : std::string();
    if (m_plugin && m_stateRefused && chunk != m_refusedBaseline)
    {
        // Its settings changed since it refused the stored state: what it
        // holds now is what the user hears and has set.
        m_stateRefused = false;
        m_savedChunk.clear();
        m_refusedBaseline.clear();
    }
    if ((!m_plugin || m_stateRefused) && !m_savedChunk.empty())
        chunk.assign(m_savedChunk.begin(), m_savedChunk.end());     // what was read, as it was
    ar << int32_t(chunk.size());
    ar.Write(chunk.data(), chunk.size());
    ar << m_pluginFile;
    ar << uint8_t(std::min(GetInputCount(), 255));
    ar << uint8_t(std::min(GetOutputCount(), 255));
}

void CInstVst2::LoadData(CArchive& ar, int)
{
    int32_t length = 0;
    ar >> length;
    if (length < 0 || uint64_t(length) > ar.BytesLeft())
        throw CArchiveException(CArchiveException::badSchema,
                                "CInstVst2::LoadData> a plug-in state of " + std::to_string(length) +
                                    " bytes in a shorter record");
    m_savedChunk.assign(size_t(length), 0);
    if (length > 0 && ar.Read(m_savedChunk.data(), size_t(length)) != size_t(length))
        throw CArchiveException(CArchiveException::endOfFile, "CInstVst2::LoadData> the plug-in state is cut short");
    uint8_t inputs = 0, outputs = 0;
    ar >> m_pluginFile >> inputs >> outputs;
    // A box saved before a plug-in was chosen for it names none: it opens
    // empty, as it was, and a click offers the chooser.
    if (m_pluginFile.IsEmpty())
    {
        CreatePlaceholders(inputs, outputs);
        return;
    }
    const bool quiet = m_pluginFile.Right(4).CompareNoCase(".dll") == 0;   // an old Windows plug-in file
    std::weak_ptr<CInstVst2*> alive = m_alive;
    const bool loaded = !quiet && LoadPlugin(m_pluginFile);
    if (alive.expired())
        return;     // deleted from the main loop that ran during the plug-in's trial
    if (loaded)
    {
        // Shown only for its picture, unless a click during its trial
        // asked for it.
        if (m_editor && !m_openWhenLoaded)
        {
            m_editor->Hide();
            m_watchingEditor = false;
        }
        m_openWhenLoaded = false;
        return;
    }
    m_openWhenLoaded = false;
    if (quiet)
        m_loadError = "a Windows plug-in file cannot be hosted here";
    m_loadFailed = true;
    CreatePlaceholders(inputs, outputs);
}

// ---- Registration

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstVst2", &CreateInst<CInstVst2> },    // 140
};
}

void RegisterVst2Kinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
