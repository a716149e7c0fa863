// CVSTPlugin: loading, checking, running and answering one VST 2 plug-in.
#include "platform/vst/VSTPlugin.h"

#include "platform/base/AsanBuild.h"
#include "platform/thread/MainLoop.h"
#include "platform/vst/DlgVstGui.h"
#include "platform/vst/TrialResults.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace
{
const char* const kOutOfRange = "Out of range";
// The can-do text handed to the plug-in (it reads it, writes nothing).
constexpr size_t kCanDoBuffer = 256;
// What fills a text call's guard.
constexpr char kGuardByte = char(0xA5);
// Our own state form for plug-ins without chunks: this tag, the program,
// the parameter count and the values (little-endian).
const char kParamStateTag[8] = { 'V', 'S', 'T', '2', 'P', 'R', 'M', '1' };

// The plug-in's name from its path when it gives none: the file name cut
// before its first dot.
std::string NameFromPath(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.find('.'));
}

// The interface's length of each text, the terminator included. Parameter
// texts may be as long as a parameter's label in its properties: real
// plug-ins write names longer than the published 8.
size_t TextLimit(VstInt32 opcode)
{
    switch (opcode)
    {
    case effGetProgramName:
    case effGetProgramNameIndexed: return kVstMaxProgNameLen;
    case effGetEffectName: return kVstMaxEffectNameLen;
    case effGetVendorString: return kVstMaxVendorStrLen;
    case effGetProductString: return kVstMaxProductStrLen;
    default: return kVstMaxLabelLen;
    }
}

// Where the text starts in what the plug-in writes: a parameter's
// properties hold its whole name as their label.
size_t TextOffset(VstInt32 opcode)
{
    return opcode == effGetParameterProperties ? offsetof(VstParameterProperties, label) : 0;
}

std::string TextName(VstInt32 opcode, VstInt32 index)
{
    switch (opcode)
    {
    case effGetParamName: return "the name of parameter " + std::to_string(index);
    case effGetParamLabel: return "the label of parameter " + std::to_string(index);
    case effGetParamDisplay: return "the display of parameter " + std::to_string(index);
    case effGetParameterProperties: return "the properties of parameter " + std::to_string(index);
    case effGetProgramName: return "the name of its program";
    case effGetProgramNameIndexed: return "the name of program " + std::to_string(index);
    case effGetEffectName: return "its effect name";
    case effGetVendorString: return "its vendor name";
    case effGetProductString: return "its product name";
    default: return "the text of call " + std::to_string(opcode);
    }
}

bool PinsHosted(const AEffect& effect)
{
    return effect.numInputs >= 0 && effect.numInputs <= CVSTPlugin::kMaxChannels && effect.numOutputs >= 0 &&
           effect.numOutputs <= CVSTPlugin::kMaxChannels;
}

// "the plug-in asks for 2000 outputs; at most 64 are hosted"
std::string CountReason(int count, const char* what, int most)
{
    return "the plug-in asks for " + std::to_string(count) + " " + what + "; at most " + std::to_string(most) +
           " are hosted";
}

bool IsHostCanDo(const char* text)
{
    // What this host does: it sends MIDI and time to plug-ins and receives
    // MIDI from them.
    static const char* const s_yes[] = { kVstHostCanSendVstEvents, kVstHostCanSendVstMidiEvent,
                                         kVstHostCanSendVstTimeInfo, kVstHostCanReceiveVstEvents,
                                         kVstHostCanReceiveVstMidiEvent, kVstHostCanSizeWindow };
    return std::any_of(std::begin(s_yes), std::end(s_yes), [&](const char* s) { return !std::strcmp(s, text); });
}
}

CVSTPlugin::CVSTPlugin(CVstPluginOwner* pOwner) : m_pOwner(pOwner), m_sizePost([this] { ApplyEditorSize(); })
{
}

CVSTPlugin::~CVSTPlugin()
{
    m_sizePost.Cancel();
    Close();
}

void CVSTPlugin::Close()
{
    if (m_effect)
    {
        m_loaded = false;
        // Switched off and closed before the library goes: a plug-in frees
        // its object on effClose.
        m_effect->dispatcher(m_effect, effMainsChanged, 0, 0, nullptr, 0.0f);
        m_effect->dispatcher(m_effect, effClose, 0, 0, nullptr, 0.0f);
        m_effect = nullptr;
    }
    if (m_library)
    {
        dlclose(m_library);
        m_library = nullptr;
    }
    m_loaded = false;
}

// ---- Loading

int CVSTPlugin::Open(const std::string& path)
{
    m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_library)
    {
        const char* pWhy = dlerror();
        m_error = "the plug-in's library does not load" + (pWhy ? ": " + std::string(pWhy) : std::string());
        return kNoLibrary;
    }
    auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(m_library, kVstEntryName));
    if (!entry)
        entry = reinterpret_cast<VstPluginMainProc>(dlsym(m_library, kVstEntryNameOld));
    if (!entry)
    {
        m_error = "the library is not a VST 2 plug-in: it exports neither \"VSTPluginMain\" nor \"main\"";
        Close();
        return kNoEntry;
    }
    AEffect* pEffect = entry(&CVSTPlugin::HostCallback);
    if (!pEffect || pEffect->magic != kEffectMagic)
    {
        m_error = pEffect ? "the plug-in's effect is not a VST 2 effect (its magic is not 'VstP')"
                          : "the plug-in refused to start: its entry gave no effect";
        Close();
        return kNoEffect;
    }
    const bool hasCalls = pEffect->dispatcher && (pEffect->processReplacing || pEffect->process) &&
                          pEffect->getParameter && pEffect->setParameter;
    const std::string countsWhy = hasCalls ? CheckCounts(*pEffect) : std::string();
    if (!hasCalls || !countsWhy.empty())
    {
        m_error = hasCalls ? countsWhy : "the plug-in's effect lacks its calls";
        if (pEffect->dispatcher)
            m_effect = pEffect;     // closed, so that it frees its object
        Close();
        return hasCalls ? kRefused : kNoEffect;
    }
    m_effect = pEffect;
    m_effect->user = this;
    return kLoaded;
}

void CVSTPlugin::SwitchOn()
{
    // Opened, told the rate and the largest block while off, then switched
    // on once: the block size is what Process may really be given.
    Dispatch(effOpen);
    Dispatch(effSetSampleRate, 0, 0, nullptr, float(m_sampleRate));
    Dispatch(effSetBlockSize, 0, m_maxBlock);
    Dispatch(effMainsChanged, 0, 1);
    Dispatch(effStartProcess);
}

std::string CVSTPlugin::CheckCounts(const AEffect& effect)
{
    // Pins first: they are what the trial and the component allocate for.
    if (effect.numInputs < 0 || effect.numInputs > kMaxChannels)
        return CountReason(effect.numInputs, "inputs", kMaxChannels);
    if (effect.numOutputs < 0 || effect.numOutputs > kMaxChannels)
        return CountReason(effect.numOutputs, "outputs", kMaxChannels);
    if (effect.numParams < 0 || effect.numParams > kMaxParams)
        return CountReason(effect.numParams, "parameters", kMaxParams);
    if (effect.numPrograms < 0 || effect.numPrograms > kMaxPrograms)
        return CountReason(effect.numPrograms, "programs", kMaxPrograms);
    return std::string();
}

int CVSTPlugin::Load(const std::string& path, double sampleRate, int maxBlock, bool probe)
{
    Close();
    m_error.clear();
    m_textsRefused = false;
    m_runRefused = false;
    m_refusal.clear();
    m_refusalSaid = false;
    m_path = path;
    Prepare(sampleRate, maxBlock);
    if (probe)
    {
        int result = kLoaded;
        m_error = TryLoad(path, m_sampleRate, m_maxBlock, &result);
        if (!m_error.empty())
            return result;
    }
    if (const int result = Open(path); result != kLoaded)
        return result;
    SwitchOn();
    // effOpen may have set the counts the entry's record did not give.
    m_error = CheckCounts(*m_effect);
    VstIntPtr named = 0;
    const std::string name = m_error.empty() ? AskText(effGetEffectName, 0, 0, &named) : std::string();
    if (m_error.empty() && m_textsRefused)
        m_error = m_refusal;
    if (!m_error.empty())
    {
        Close();
        return kRefused;
    }
    m_name = named && !name.empty() ? name : NameFromPath(path);
    m_isSynth = (m_effect->flags & effFlagsIsSynth) != 0;
    m_numInputs = m_effect->numInputs;
    m_numOutputs = m_effect->numOutputs;
    m_canReceiveMidi = CanDo(kVstPlugCanReceiveVstMidiEvent) || CanDo(kVstPlugCanReceiveVstEvents);
    m_canSendMidi = CanDo(kVstPlugCanSendVstMidiEvent) || CanDo(kVstPlugCanSendVstEvents);
    m_scratch.assign(size_t(m_numInputs + m_numOutputs), std::vector<float>(size_t(m_maxBlock), 0.0f));
    m_scratchPointers.clear();
    for (auto& buffer : m_scratch)
        m_scratchPointers.push_back(buffer.data());
    m_spareIn.assign(size_t(m_maxBlock), 0.0f);
    m_spareOut.assign(size_t(m_maxBlock), 0.0f);
    m_loaded = true;
    return kLoaded;
}

void CVSTPlugin::Prepare(double sampleRate, int maxBlock)
{
    m_sampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    m_maxBlock = std::max(maxBlock, 1);
    m_timeInfo = VstTimeInfo{};
    m_timeInfo.sampleRate = m_sampleRate;
    m_timeInfo.tempo = 120.0;
    m_timeInfo.timeSigNumerator = 4;
    m_timeInfo.timeSigDenominator = 4;
    m_timeInfo.smpteFrameRate = 1;
    m_timeInfo.flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | kVstBarsValid;
}

// ---- The trial run

bool CVSTPlugin::HasKeptLoadTrial(const std::string& path)
{
    PluginTrialFacts kept;
    return CTrialResults::Instance().Find(path, &kept) && kept.loadTried;
}

std::string CVSTPlugin::TryLoad(const std::string& path, double sampleRate, int maxBlock, int* pResult)
{
    *pResult = kLoaded;
    PluginTrialFacts kept;
    if (CTrialResults::Instance().Find(path, &kept) && kept.loadTried)
    {
        // Tried before as the file is now: the same answer, without a child.
        if (!kept.loadRefusal.empty())
            *pResult = kept.loadResult == kLoaded ? kRefused : kept.loadResult;
        return kept.loadRefusal;
    }
    CVSTPlugin trial(nullptr);
    trial.m_path = path;
    trial.Prepare(sampleRate, maxBlock);
    bool hung = false;
    std::string name, vendor;
    const std::string refusal = trial.Probe(path, pResult, &hung, &name, &vendor);
    if (!IsTrialVerdict(refusal))
        return refusal;
    CTrialResults::Instance().Update(path, [&](PluginTrialFacts& facts) {
        facts.loadTried = true;
        facts.loadResult = *pResult;
        facts.loadRefusal = refusal;
        if (!name.empty())
        {
            facts.name = name;
            facts.vendor = vendor;
        }
    });
    return refusal;
}

std::string CVSTPlugin::TryLoadServingLoop(const std::string& path, double sampleRate, int maxBlock, int* pResult)
{
    if (HasKeptLoadTrial(path))
        return TryLoad(path, sampleRate, maxBlock, pResult);
    // The worker owns what it writes: a caller gone by the time it ends
    // (its component deleted from the loop served here) leaves it nothing
    // to write into.
    struct Trial
    {
        std::atomic<bool> done{ false };
        std::string refusal;
        int result = kLoaded;
    };
    auto trial = std::make_shared<Trial>();
    std::thread worker([trial, path, sampleRate, maxBlock]() {
        trial->refusal = TryLoad(path, sampleRate, maxBlock, &trial->result);
        trial->done = true;
    });
    RunMainLoopUntil([&]() { return trial->done.load(); }, -1);
    worker.join();      // at once after the loop's wait; the whole wait off the main thread
    *pResult = trial->result;
    return trial->refusal;
}

std::string CVSTPlugin::Probe(const std::string& path, int* pResult, bool* pHung, std::string* pName,
                              std::string* pVendor)
{
    enum { kTrialNoLibrary = 2, kTrialNoEntry = 3, kTrialNoEffect = 4, kTrialNotFinite = 5, kTrialToldWhy = 6 };
    // The child tells a refusal of its own (counts, texts) through a pipe.
    int told[2] = { -1, -1 };
    if (pipe2(told, O_CLOEXEC | O_NONBLOCK) != 0)
        told[0] = told[1] = -1;
    auto tell = [&](const std::string& why) {
        if (told[1] >= 0)
            (void)!write(told[1], why.data(), std::min(why.size(), size_t(4000)));
        return int(kTrialToldWhy);
    };
    // And the plug-in's name and vendor through another: two texts, each
    // ended by a NUL, written before the run on silence. Read without
    // waiting once the child is gone: a trial child forked on another
    // thread meanwhile holds the pipe open too.
    int names[2] = { -1, -1 };
    if (pipe2(names, O_CLOEXEC | O_NONBLOCK) != 0)
        names[0] = names[1] = -1;
    auto child = [&]() {
        switch (Open(path))
        {
        case kLoaded: break;
        case kNoLibrary: return int(kTrialNoLibrary);
        case kNoEntry: return int(kTrialNoEntry);
        case kRefused: return tell(m_error);
        default: return int(kTrialNoEffect);
        }
        SwitchOn();
        // Counts set in effOpen are refused here, before the run below
        // would allocate for them.
        if (std::string why = CheckCounts(*m_effect); !why.empty())
            return tell(why);
        if (std::string why = AskEveryText(); !why.empty())
            return tell(why);
        if (names[1] >= 0)
        {
            // The names are a courtesy: the trial goes on without them.
            const std::string texts = AskText(effGetEffectName) + '\0' + AskText(effGetVendorString) + '\0';
            (void)!write(names[1], texts.data(), texts.size());
        }
        m_numInputs = m_effect->numInputs;
        m_numOutputs = m_effect->numOutputs;
        m_spareIn.assign(size_t(m_maxBlock), 0.0f);
        m_spareOut.assign(size_t(m_maxBlock), 0.0f);
        m_loaded = true;
        return RunsCleanOnSilence(*this, m_maxBlock) ? 0 : int(kTrialNotFinite);
    };
    auto explain = [pResult, &told](int code) -> std::string {
        *pResult = code == kTrialNoLibrary ? kNoLibrary : code == kTrialNoEntry ? kNoEntry
                 : code == kTrialNoEffect ? kNoEffect : kRefused;
        switch (code)
        {
        case kTrialToldWhy:
        {
            char why[4001] = {};
            const ssize_t length = told[0] >= 0 ? read(told[0], why, 4000) : -1;
            return length > 0 ? std::string(why, size_t(length)) : std::string("the plug-in was refused in its trial run");
        }
        case kTrialNoLibrary: return "the plug-in's library does not load";
        case kTrialNoEntry: return "the library is not a VST 2 plug-in: it exports neither \"VSTPluginMain\" nor \"main\"";
        case kTrialNoEffect: return "the plug-in gave no VST 2 effect (none, or one without the 'VstP' magic)";
        case kTrialNotFinite:
            return "the plug-in wrote samples that are not finite numbers (NaN or infinity) on silence";
        default: return std::string();
        }
    };
    const char* const what = "a trial run on silence";
    std::string refusal = RunPluginTrial(child, kProbeTimeoutMs, what, explain, pHung);
#ifdef SCHEMATIC_ASAN
    // As for LV2 plug-ins: a child forked while another thread held the
    // address checker's allocator lock can hang; a hang is tried once more.
    if (*pHung)
        refusal = RunPluginTrial(child, kProbeTimeoutMs, what, explain, pHung);
#endif
    for (const int end : told)
    {
        if (end >= 0)
            close(end);
    }
    if (!refusal.empty() && *pResult == kLoaded)
        *pResult = kRefused;    // crashed or hung
    if (names[1] >= 0)
    {
        close(names[1]);
        std::string texts;
        char buffer[512];
        for (ssize_t got; texts.size() < 4096 && (got = read(names[0], buffer, sizeof buffer)) > 0;)
            texts.append(buffer, size_t(got));
        close(names[0]);
        const size_t end = texts.find('\0');
        const size_t vendorEnd = end == std::string::npos ? end : texts.find('\0', end + 1);
        if (vendorEnd != std::string::npos)
        {
            *pName = texts.substr(0, end);
            *pVendor = texts.substr(end + 1, vendorEnd - end - 1);
        }
    }
    return refusal;
}

std::string CVSTPlugin::AskEveryText() const
{
    for (const VstInt32 opcode : { effGetEffectName, effGetVendorString, effGetProductString, effGetProgramName })
        AskText(opcode);
    for (int i = 0; i < GetNumParams() && !m_textsRefused; i++)
    {
        for (const VstInt32 opcode :
             { effGetParameterProperties, effGetParamName, effGetParamLabel, effGetParamDisplay })
            AskText(opcode, i);
    }
    for (int i = 0; i < GetNumPrograms() && !m_textsRefused; i++)
        AskText(effGetProgramNameIndexed, i, -1);
    std::lock_guard<std::mutex> lock(m_refusalMutex);
    return m_textsRefused ? m_refusal : std::string();
}

// ---- The dispatcher and the host callback

VstIntPtr CVSTPlugin::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (!m_effect)
        return 0;
    return m_effect->dispatcher(m_effect, opcode, index, value, ptr, opt);
}

VstIntPtr CVSTPlugin::HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt)
{
    // Plug-ins ask for the version (and others) from their entry, before
    // their effect is ours.
    auto* pHost = effect ? static_cast<CVSTPlugin*>(effect->user) : nullptr;
    if (pHost && pHost->m_effect == effect)
        return pHost->Answer(opcode, index, value, ptr, opt);
    return AnswerWithoutHost(opcode, value, ptr);
}

VstIntPtr CVSTPlugin::AnswerWithoutHost(VstInt32 opcode, VstIntPtr, void* ptr)
{
    switch (opcode)
    {
    case audioMasterVersion: return kVstVersion;
    case audioMasterCurrentId: return kHostId;
    case audioMasterGetParameterQuantization: return 1001;
    case audioMasterNeedIdle: return 1;
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
        if (ptr)
            std::memcpy(ptr, "Default", 8);
        return 0;
    case audioMasterGetVendorVersion: return 90;
    case audioMasterCanDo: return ptr && IsHostCanDo(static_cast<const char*>(ptr)) ? 1 : -1;
    case audioMasterGetLanguage: return 1;
    default: return 0;
    }
}

VstIntPtr CVSTPlugin::Answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
    case audioMasterAutomate:
        if (m_pOwner && std::isfinite(opt))
            m_pOwner->OnPluginAutomate(index, opt);
        return 0;
    case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&m_timeInfo);
    case audioMasterProcessEvents:
        ForwardEvents(static_cast<const VstEvents*>(ptr));
        return 1;
    case audioMasterTempoAt: return VstIntPtr(m_timeInfo.tempo * 10000.0);
    case audioMasterGetSampleRate: return VstIntPtr(m_sampleRate);
    case audioMasterGetBlockSize: return m_maxBlock;
    case audioMasterUpdateDisplay:
        m_displayChanges++;
        return 1;
    case audioMasterIOChanged:
        AnswerIoChanged();
        return 0;
    case audioMasterSizeWindow:
        if (!m_pEditor.load() || index <= 0 || value <= 0 || index > 8192 || value > 8192)
            return 0;
        AskEditorSize(index, int(value));
        return 1;
    default: return AnswerWithoutHost(opcode, value, ptr);
    }
}

void CVSTPlugin::AnswerIoChanged()
{
    // The pins and the component's connectors stay as loaded (0: the change
    // is not taken); a plug-in that added pins up to kMaxChannels gets spare
    // buffers in Process. Beyond that it cannot be run at all; parameters
    // and programs beyond their bounds are cut to them.
    const std::string why = CheckCounts(*m_effect);
    if (why.empty() || !m_loaded)
        return;     // while loading, the load's own check after effOpen decides
    const bool pins = !PinsHosted(*m_effect);
    if (pins)
        m_runRefused = true;
    Refuse(why + (pins ? ": the plug-in no longer runs" : ": only those are used"));
}

void CVSTPlugin::Refuse(const std::string& why) const
{
    std::lock_guard<std::mutex> lock(m_refusalMutex);
    if (m_refusal.empty())
        m_refusal = why;
}

std::string CVSTPlugin::TakeRefusal()
{
    if (m_runRefused && m_effect)
    {
        // Process found pins it cannot give without a word from the plug-in.
        const std::string why = CheckCounts(*m_effect);
        Refuse((why.empty() ? std::string("the plug-in changed its pins") : why) + ": the plug-in no longer runs");
    }
    std::lock_guard<std::mutex> lock(m_refusalMutex);
    if (m_refusalSaid || m_refusal.empty())
        return std::string();
    m_refusalSaid = true;
    return m_refusal;
}

void CVSTPlugin::AskEditorSize(int width, int height)
{
    // Editors ask from their own interface threads, and some from their run,
    // as often as from the main thread: GTK is the main thread's, and the
    // plug-in has its answer without waiting for it. Only the latest size
    // counts, so one post at a time carries it.
    m_wantedSize.store(uint64_t(uint32_t(width)) << 32 | uint32_t(height));
    if (IsMainThread())
    {
        ApplyEditorSize();
        return;
    }
    m_sizePost.Post();
}

void CVSTPlugin::ApplyEditorSize()
{
    const uint64_t wanted = m_wantedSize.exchange(0);
    CDlgVstGui* pEditor = m_pEditor.load();
    if (wanted != 0 && pEditor)
        pEditor->SizeTo(int(wanted >> 32), int(wanted & 0xFFFFFFFFu));
}

void CVSTPlugin::ForwardEvents(const VstEvents* pEvents)
{
    if (!pEvents || !m_pOwner)
        return;
    for (VstInt32 i = 0; i < pEvents->numEvents && i < 4096; i++)
    {
        const VstEvent* pEvent = pEvents->events[i];
        if (!pEvent || pEvent->type != kVstMidiType)
            continue;
        const auto* pMidi = reinterpret_cast<const VstMidiEvent*>(pEvent);
        const auto status = uint8_t(pMidi->midiData[0]);
        m_pOwner->OnPluginMidi(status & 0xF0, status & 0x0F, pMidi->midiData[1] & 0x7F, pMidi->midiData[2] & 0x7F,
                               std::max(0, pMidi->deltaFrames));
    }
}

// ---- Capabilities, parameters, programs

bool CVSTPlugin::CanDo(const std::string& text)
{
    char buffer[kCanDoBuffer] = {};
    std::strncpy(buffer, text.c_str(), kCanDoBuffer - 1);
    return Dispatch(effCanDo, 0, 0, buffer) > 0;
}

int CVSTPlugin::GetNumParams() const
{
    // Checked at load; a count changed later is cut to the bound.
    return m_effect ? std::clamp(m_effect->numParams, 0, kMaxParams) : 0;
}

float CVSTPlugin::GetParameter(int index) const
{
    if (index < 0 || index >= GetNumParams())
        return 0.0f;
    return m_effect->getParameter(m_effect, index);
}

void CVSTPlugin::SetParameter(int index, float normalised)
{
    if (index < 0 || index >= GetNumParams() || !std::isfinite(normalised))
        return;
    const float value = std::clamp(normalised, 0.0f, 1.0f);
    const float before = m_effect->getParameter(m_effect, index);
    m_effect->setParameter(m_effect, index, value);
    // A value the host sets (the parameter list, a restored state) is a
    // change of the plug-in as much as one its editor makes.
    if (m_pOwner && before != value)
        m_pOwner->OnPluginAutomate(index, value);
}

std::string CVSTPlugin::ParamText(VstInt32 opcode, int index) const
{
    if (index < 0 || index >= GetNumParams())
        return kOutOfRange;
    return AskText(opcode, index);
}

bool CVSTPlugin::CallForText(AEffect* pEffect, VstInt32 opcode, VstInt32 index, VstIntPtr value, std::string* pText,
                             VstIntPtr* pAnswer)
{
    // On the heap, never beside a return address; the guard shows a write
    // that went on past any text a plug-in could mean.
    static const std::vector<char> s_guard(kTextGuard, kGuardByte);
    std::unique_ptr<char[]> buffer(new char[kTextSpace + kTextGuard]);
    std::memset(buffer.get(), 0, kTextSpace);
    std::memcpy(buffer.get() + kTextSpace, s_guard.data(), kTextGuard);
    const VstIntPtr answer = pEffect->dispatcher(pEffect, opcode, index, value, buffer.get(), 0.0f);
    if (pAnswer)
        *pAnswer = answer;
    if (std::memcmp(buffer.get() + kTextSpace, s_guard.data(), kTextGuard) != 0)
    {
        pText->clear();
        return false;
    }
    const char* pStart = buffer.get() + TextOffset(opcode);
    pText->assign(pStart, strnlen(pStart, TextLimit(opcode) - 1));
    return true;
}

std::string CVSTPlugin::AskText(VstInt32 opcode, VstInt32 index, VstIntPtr value, VstIntPtr* pAnswer) const
{
    if (pAnswer)
        *pAnswer = 0;
    if (!m_effect || m_textsRefused)
        return std::string();
    std::string text;
    if (!CallForText(m_effect, opcode, index, value, &text, pAnswer))
    {
        // While loading (or on trial) this refuses the load; once running,
        // the plug-in goes on without its texts.
        m_textsRefused = true;
        Refuse("the plug-in wrote " + TextName(opcode, index) + " past the " + std::to_string(kTextSpace) +
               " bytes the host gives for a text of at most " + std::to_string(TextLimit(opcode)) +
               (m_loaded ? ": its texts are no longer asked" : ""));
    }
    return text;
}

std::string CVSTPlugin::GetParamName(int index) const
{
    // The name call's answer is cut at the interface's 8 bytes by careful
    // plug-ins; one that describes its parameters gives the whole name as
    // the properties' label.
    if (index >= 0 && index < GetNumParams())
    {
        VstIntPtr described = 0;
        const std::string label = AskText(effGetParameterProperties, index, 0, &described);
        if (described == 1 && !label.empty())
            return label;
    }
    return ParamText(effGetParamName, index);
}

std::string CVSTPlugin::GetParamDisplay(int index) const
{
    return ParamText(effGetParamDisplay, index);
}

std::string CVSTPlugin::GetParamLabel(int index) const
{
    return ParamText(effGetParamLabel, index);
}

int CVSTPlugin::GetNumPrograms() const
{
    return m_effect ? std::clamp(m_effect->numPrograms, 0, kMaxPrograms) : 0;
}

int CVSTPlugin::GetProgram() const
{
    return m_effect ? int(m_effect->dispatcher(m_effect, effGetProgram, 0, 0, nullptr, 0.0f)) : 0;
}

void CVSTPlugin::SetProgram(int program)
{
    if (program < 0 || program >= GetNumPrograms())
        return;
    Dispatch(effBeginSetProgram);
    Dispatch(effSetProgram, 0, program);
    Dispatch(effEndSetProgram);
}

std::string CVSTPlugin::GetProgramName(int program) const
{
    if (program < 0 || program >= GetNumPrograms())
        return std::string();
    VstIntPtr named = 0;
    const std::string name = AskText(effGetProgramNameIndexed, program, -1, &named);
    if (!named && program == GetProgram())
        return AskText(effGetProgramName);
    return name;
}

int CVSTPlugin::GetLatency() const
{
    return m_effect ? std::max(0, m_effect->initialDelay) : 0;
}

// ---- Processing

bool CVSTPlugin::QueueMidi(uint8_t status, uint8_t data1, uint8_t data2)
{
    std::lock_guard<std::mutex> lock(m_midiMutex);
    if (m_midiEventCount >= kMaxQueuedMidi)
        return false;
    VstMidiEvent& event = m_midiEvents[m_midiEventCount++];
    event = VstMidiEvent{};
    event.type = kVstMidiType;
    event.byteSize = VstInt32(sizeof(VstMidiEvent) - 2 * sizeof(VstInt32));
    event.midiData[0] = char(status);
    event.midiData[1] = char(data1);
    event.midiData[2] = char(data2);
    return true;
}

void CVSTPlugin::SendQueuedMidi()
{
    int count = 0;
    {
        // The audio thread never waits for a sender: the messages wait for
        // the next block instead.
        std::unique_lock<std::mutex> lock(m_midiMutex, std::try_to_lock);
        if (!lock.owns_lock() || m_midiEventCount == 0)
            return;
        count = m_midiEventCount;
        std::copy(m_midiEvents, m_midiEvents + count, m_sending);
        m_midiEventCount = 0;
    }
    m_eventList.numEvents = count;
    m_eventList.reserved = 0;
    for (int i = 0; i < count; i++)
        m_eventList.events[i] = reinterpret_cast<VstEvent*>(&m_sending[i]);
    Dispatch(effProcessEvents, 0, 0, &m_eventList);
}

void CVSTPlugin::SetTransport(const HostedTransport& transport)
{
    m_timeInfo.tempo = transport.tempo > 0.0 ? transport.tempo : 120.0;
    m_timeInfo.timeSigNumerator = std::max(1, transport.numerator);
    m_timeInfo.timeSigDenominator = std::max(1, transport.denominator);
    VstInt32 flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | kVstBarsValid;
    if (transport.playing)
        flags |= kVstTransportPlaying;
    if ((flags & kVstTransportPlaying) != (m_timeInfo.flags & kVstTransportPlaying))
        flags |= kVstTransportChanged;
    m_timeInfo.flags = flags;
    if (transport.ppqValid)
        m_timeInfo.ppqPos = transport.ppqPosition;
}

void CVSTPlugin::Process(float* const* pInputs, float* const* pOutputs, int frames)
{
    if (!m_loaded || frames <= 0)
        return;
    frames = std::min(frames, m_maxBlock);
    float* const* ins = pInputs ? pInputs : m_scratchPointers.data();
    float* const* outs = pOutputs ? pOutputs : m_scratchPointers.data() + m_numInputs;
    if (!pInputs)
    {
        for (int i = 0; i < m_numInputs; i++)
            std::fill_n(ins[i], frames, 0.0f);
    }
    SendQueuedMidi();
    // A plug-in may have added pins since load (with audioMasterIOChanged or
    // without a word): up to kMaxChannels it gets spare buffers, silent
    // inputs; beyond them it cannot run and its outputs are silent.
    if (m_runRefused || !PinsHosted(*m_effect))
    {
        m_runRefused = true;
        for (int i = 0; i < m_numOutputs; i++)
            std::fill_n(outs[i], frames, 0.0f);
        return;
    }
    if (m_effect->numInputs > m_numInputs)
        std::fill_n(m_spareIn.data(), frames, 0.0f);
    for (int i = 0; i < kMaxChannels; i++)
    {
        m_pinIns[i] = i < m_numInputs ? ins[i] : m_spareIn.data();
        m_pinOuts[i] = i < m_numOutputs ? outs[i] : m_spareOut.data();
    }
    // Bars from the position at the time signature: the bar that holds it.
    const double quarterPerBar = 4.0 * m_timeInfo.timeSigNumerator / m_timeInfo.timeSigDenominator;
    m_timeInfo.barStartPos = quarterPerBar > 0.0 ? std::floor(m_timeInfo.ppqPos / quarterPerBar) * quarterPerBar : 0.0;
    if (m_effect->flags & effFlagsCanReplacing && m_effect->processReplacing)
        m_effect->processReplacing(m_effect, m_pinIns, m_pinOuts, frames);
    else if (m_effect->process)
    {
        // The old call adds into its outputs.
        for (int i = 0; i < m_numOutputs; i++)
            std::fill_n(outs[i], frames, 0.0f);
        m_effect->process(m_effect, m_pinIns, m_pinOuts, frames);
    }
    m_timeInfo.samplePos += frames;
    // The stand-alone program's position advances with the samples while
    // playing; a host's position arrives with SetTransport.
    if (m_timeInfo.flags & kVstTransportPlaying)
        m_timeInfo.ppqPos += frames / m_sampleRate * m_timeInfo.tempo / 60.0;
    m_timeInfo.flags &= ~kVstTransportChanged;
}

// ---- State

std::string CVSTPlugin::SaveState()
{
    if (!m_loaded)
        return std::string();
    if (m_effect->flags & effFlagsProgramChunks)
    {
        void* pData = nullptr;
        const VstIntPtr length = Dispatch(effGetChunk, 0, 0, &pData);
        if (length > 0 && pData && length < (VstIntPtr(1) << 30))
            return std::string(static_cast<const char*>(pData), size_t(length));
        return std::string();
    }
    // No chunks: the program and the parameters' values.
    std::string state(kParamStateTag, sizeof(kParamStateTag));
    auto put = [&](const void* p) { state.append(static_cast<const char*>(p), 4); };
    const int32_t program = GetProgram();
    const int32_t count = GetNumParams();
    put(&program);
    put(&count);
    for (int i = 0; i < count; i++)
    {
        const float value = GetParameter(i);
        put(&value);
    }
    return state;
}

bool CVSTPlugin::RestoreState(const char* pBytes, size_t length)
{
    if (!m_loaded || !pBytes || length == 0)
        return false;
    if (m_effect->flags & effFlagsProgramChunks)
        return RestoreChunk(pBytes, length);
    const size_t head = sizeof(kParamStateTag) + 8;
    if (length < head || std::memcmp(pBytes, kParamStateTag, sizeof(kParamStateTag)) != 0)
    {
        m_error = "the stored state is not the program and parameters this host keeps for a plug-in without chunks";
        return false;
    }
    int32_t program = 0, count = 0;
    std::memcpy(&program, pBytes + sizeof(kParamStateTag), 4);
    std::memcpy(&count, pBytes + sizeof(kParamStateTag) + 4, 4);
    if (count < 0 || size_t(count) > (length - head) / 4)
    {
        m_error = "the stored state is cut short";
        return false;
    }
    SetProgram(program);
    for (int i = 0; i < count && i < GetNumParams(); i++)
    {
        float value;
        std::memcpy(&value, pBytes + head + 4 * size_t(i), 4);
        SetParameter(i, value);
    }
    return true;
}

bool CVSTPlugin::RestoreChunk(const char* pBytes, size_t length)
{
    // The bank is announced with the record that names whose it is: plug-ins
    // read it, and one that cannot take the bank answers -1.
    VstPatchChunkInfo info{};
    info.version = 1;
    info.pluginUniqueID = m_effect->uniqueID;
    info.pluginVersion = m_effect->version;
    info.numElements = m_effect->numPrograms;
    if (Dispatch(effBeginLoadBank, 0, 0, &info) == -1)
    {
        m_error = "the plug-in refused the stored bank (it answered -1 to effBeginLoadBank)";
        return false;
    }
    const std::string before = SaveState();
    // The plug-in reads its own form from a copy of it.
    std::vector<char> chunk(pBytes, pBytes + length);
    if (Dispatch(effSetChunk, 0, VstIntPtr(length), chunk.data()) != 0)
        return true;
    // Many plug-ins answer 0 whether they took the state or not: a 0 is a
    // refusal only when the plug-in's state stayed what it was and is not
    // the stored one.
    const std::string after = SaveState();
    if (after != before || after.compare(0, std::string::npos, pBytes, length) == 0)
        return true;
    m_error = "the plug-in did not take the state (it answered 0 to effSetChunk and kept its own)";
    return false;
}

std::unique_ptr<CHostedEditor> CVSTPlugin::CreateEditor()
{
    return std::make_unique<CDlgVstGui>(*this);
}
