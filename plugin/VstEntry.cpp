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
// processReplacing from its audio thread. Every call that changes the
// engine holds the effect's engine lock; processReplacing only tries it and
// renders silence for a block during which a change holds it (a program,
// state or sample-rate change), so the audio thread never waits on one.
// Calls that only read hold it for a moment at most, and a block waits
// that moment out. Parameter values set by the host wait in a table of
// their own until a block (or, while no block runs, a text call) applies
// them. Texts and values are answered from copies the instance keeps up to
// date (the changing calls, and the audio thread after each block), so a
// host's editor reading them never takes the lock a block needs.
//
// Each effect record lives in a slot that is never freed, with a word that
// counts the calls inside the effect and says when it is closed: a host
// calling an effect it closed gets 0 from memory of ours.
#include "plugin/CarriedDocument.h"
#include "plugin/PluginInstance.h"
#include "plugin/PluginLog.h"
#include "platform/vst/VstInterface.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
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
// Texts the audio thread brings up to date after a block: those of the
// parameters whose values changed, at most this many ...
constexpr int kChangedTextsPerBlock = 8;
// ... and, while a host reads texts, this many more in turn (a display may
// follow other parameters, the module may rename its programs).
constexpr int kTextsInTurnPerBlock = 2;
// Without a block for this long (or switched off) the host is not running
// the effect: a text call applies the host's waiting values itself.
constexpr std::chrono::milliseconds kIdleAfter(1000);
// Texts read within this long keep the turns going.
constexpr std::chrono::milliseconds kReadingFor(1000);

int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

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

class CVstShell;

// Where the host reaches one effect: its record, the shell behind it and
// a word with the calls inside it and a closed bit. The last call to leave
// a closed effect frees its shell; the slot itself stays.
struct CEffectSlot
{
    static constexpr uint32_t kClosed = 0x80000000u;

    AEffect effect {};                          // first: the host's pointer is the slot's
    std::atomic<uint32_t> state { kClosed };
    CVstShell* pShell = nullptr;

    // False for a closed effect (nothing held then).
    bool Enter()
    {
        uint32_t word = state.load();
        do
        {
            if (word & kClosed)
                return false;
        } while (!state.compare_exchange_weak(word, word + 1));
        return true;
    }
    void Leave();
    // From inside a call: true for the first close.
    bool Close() { return (state.fetch_or(kClosed) & kClosed) == 0; }
};

// The slots, in blocks that are never freed. A closed slot serves a new
// effect only after kQuarantine more have closed, so a late call through a
// closed effect finds it closed rather than a newer effect.
class CEffectSlots
{
public:
    static CEffectSlots& Instance()
    {
        // Never destroyed: hosts may call effects while the process ends.
        static CEffectSlots* s_pSlots = new CEffectSlots();
        return *s_pSlots;
    }

    // A closed slot with a fresh record; null when every slot is taken.
    CEffectSlot* Take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        CEffectSlot* pSlot = nullptr;
        if (m_closed.size() > kQuarantine)
        {
            pSlot = m_closed.front();
            m_closed.pop_front();
        }
        else if (m_usedInLast < kSlotsPerBlock)
            pSlot = m_blocks[m_blockCount.load() - 1].load() + m_usedInLast++;
        else if (m_blockCount.load() < kMaxBlocks)
        {
            CEffectSlot* pBlock = new CEffectSlot[kSlotsPerBlock];
            const size_t count = m_blockCount.load();
            m_blocks[count].store(pBlock);
            m_blockCount.store(count + 1);
            m_usedInLast = 1;
            pSlot = pBlock;
        }
        else if (!m_closed.empty())
        {
            pSlot = m_closed.front();
            m_closed.pop_front();
        }
        if (pSlot != nullptr)
        {
            // A fresh record, but the entries of a used one stay as they
            // were throughout (a late call may be reading them).
            AEffect fresh {};
            if (pSlot->effect.magic == kEffectMagic)
            {
                fresh.magic = pSlot->effect.magic;
                fresh.dispatcher = pSlot->effect.dispatcher;
                fresh.process = pSlot->effect.process;
                fresh.setParameter = pSlot->effect.setParameter;
                fresh.getParameter = pSlot->effect.getParameter;
                fresh.processReplacing = pSlot->effect.processReplacing;
            }
            pSlot->effect = fresh;
            pSlot->pShell = nullptr;
        }
        return pSlot;
    }

    // A slot that is closed with no call inside.
    void Give(CEffectSlot* pSlot)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_closed.push_back(pSlot);
    }

    // The slot of a record of ours; null for any other pointer. Reads no
    // memory behind the pointer and takes no lock.
    CEffectSlot* Find(const AEffect* pEffect) const
    {
        const auto address = reinterpret_cast<uintptr_t>(pEffect);
        const size_t count = m_blockCount.load();
        for (size_t b = 0; b < count; b++)
        {
            const auto first = reinterpret_cast<uintptr_t>(m_blocks[b].load());
            const uintptr_t offset = address - first;
            if (address >= first && offset < kSlotsPerBlock * sizeof(CEffectSlot) && offset % sizeof(CEffectSlot) == 0)
                return m_blocks[b].load() + offset / sizeof(CEffectSlot);
        }
        return nullptr;
    }

private:
    static constexpr size_t kSlotsPerBlock = 64;
    static constexpr size_t kMaxBlocks = 1024;
    static constexpr size_t kQuarantine = 64;

    CEffectSlots() = default;

    std::mutex m_lock;
    std::atomic<CEffectSlot*> m_blocks[kMaxBlocks] {};
    std::atomic<size_t> m_blockCount { 0 };
    size_t m_usedInLast = kSlotsPerBlock;
    std::deque<CEffectSlot*> m_closed;
};

// One call of the host's through an effect: the shell, held against a
// close until the call returns; none for a closed effect or a record that
// is not ours.
class CEffectCall
{
public:
    explicit CEffectCall(AEffect* pEffect) : m_pSlot(CEffectSlots::Instance().Find(pEffect))
    {
        m_entered = m_pSlot != nullptr && m_pSlot->Enter();
    }
    ~CEffectCall()
    {
        if (m_entered)
            m_pSlot->Leave();
    }
    CEffectCall(const CEffectCall&) = delete;
    CEffectCall& operator=(const CEffectCall&) = delete;

    CVstShell* Shell() const { return m_entered ? m_pSlot->pShell : nullptr; }
    CEffectSlot* Slot() const { return m_pSlot; }

private:
    CEffectSlot* m_pSlot;
    bool m_entered = false;
};

class CVstShell
{
public:
    // Null, with the reason in the log, when the carried document cannot
    // be loaded or no slot is left.
    static AEffect* Create(audioMasterCallback host);
    // The shell of a closed slot goes, after its last call.
    static void Finish(CEffectSlot* pSlot);

    static VstIntPtr Dispatch(AEffect* pEffect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt);
    static void ProcessReplacing(AEffect* pEffect, float** inputs, float** outputs, VstInt32 frames);
    static void ProcessAccumulating(AEffect* pEffect, float** inputs, float** outputs, VstInt32 frames);
    static void SetParameterCall(AEffect* pEffect, VstInt32 index, float value);
    static float GetParameterCall(AEffect* pEffect, VstInt32 index);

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
    // The engine lock, held for a change of the engine (a program, a
    // state, a sample rate) or for a moment (a read, the host's waiting
    // values applied). A block that finds the lock held renders silence
    // only while a change is under way, and waits out a moment.
    class CEngineHold
    {
    public:
        CEngineHold(CVstShell& shell, bool change)
            : m_changes(shell.m_changesUnderWay), m_change(change), m_lock(shell.m_engineLock, std::defer_lock)
        {
            if (m_change)
                m_changes++;
            m_lock.lock();
        }
        ~CEngineHold()
        {
            m_lock.unlock();
            if (m_change)
                m_changes--;
        }
        CEngineHold(const CEngineHold&) = delete;
        CEngineHold& operator=(const CEngineHold&) = delete;

    private:
        std::atomic<int>& m_changes;
        bool m_change;
        std::unique_lock<std::mutex> m_lock;
    };

    CVstShell(audioMasterCallback host, std::unique_ptr<CPluginInstance> instance, AEffect& effect);
    VstIntPtr OnDispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr Host(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    void AttachInstance();
    void Render(float** inputs, float** outputs, int frames);
    // False (silence written) when the lock is held elsewhere.
    bool RenderLocked(std::unique_lock<std::mutex>& lock, float** inputs, float** outputs, int frames);
    void ApplyPendingParameters();
    void RefreshShownParameters();
    // The texts the host reads: all of them (under the engine lock), or
    // after a block those that changed and a few in turn.
    void RefreshAllTexts();
    void RefreshTextsAfterBlock();
    // Under the engine lock and the text lock.
    void RefreshChangedTexts(int most);
    void RefreshParameterTexts(int index);
    void RefreshProgramName(int program);
    // A text call: the host's waiting values applied when no block runs.
    void BeforeTextRead();
    bool IsIdle() const;
    // The text at index into the host's buffer (empty out of range); false
    // out of range.
    bool CopyShownText(void* ptr, const std::vector<CString>& texts, int index, size_t capacity);
    void QueueHostEvents(const VstEvents* pEvents);
    void TellHost();
    bool TakeLatencyChange();
    void SetSampleRate(double rate);
    VstIntPtr GetChunk(void* ptr);
    VstIntPtr SetChunk(const void* ptr, VstIntPtr size);
    VstIntPtr PinProperties(bool input, int pin, void* ptr) const;
    VstIntPtr ParameterProperties(int index, void* ptr) const;
    VstIntPtr CanDo(const char* pText) const;

    AEffect& m_effect;                                  // in the effect's slot
    audioMasterCallback m_host;
    CPluginLog m_log { nullptr, nullptr };
    std::mutex m_engineLock;
    std::atomic<int> m_changesUnderWay { 0 };          // counted from before the lock to after it
    std::unique_ptr<CPluginInstance> m_instance;
    // The carried document's fields, read by calls that take no lock: a
    // rate change replaces the instance meanwhile.
    const CPluginDocumentFields m_fields;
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

    // The texts as the host reads them: the names are the module's and
    // never change; labels, displays and program names change under
    // m_textLock, which no one holds while the engine runs.
    std::vector<CString> m_names;
    std::mutex m_textLock;
    std::vector<CString> m_labels;
    std::vector<CString> m_displays;
    std::vector<CString> m_programNames;
    std::atomic<int> m_shownProgram { 0 };
    // Under the engine lock: the parameters whose texts are to be made
    // again, and the turn of the texts made after each block.
    std::vector<uint8_t> m_textsChanged;
    bool m_anyTextChanged = false;
    int m_textTurn = 0;
    std::atomic<int64_t> m_lastTextRead { 0 };
    // Whether the host runs blocks: one in progress, the last one's start,
    // switched off.
    std::atomic<bool> m_inBlock { false };
    std::atomic<int64_t> m_lastBlock { 0 };
    std::atomic<bool> m_switchedOff { false };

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

void CEffectSlot::Leave()
{
    if (state.fetch_sub(1) == kClosed + 1)
        CVstShell::Finish(this);
}

CVstShell::CVstShell(audioMasterCallback host, std::unique_ptr<CPluginInstance> instance, AEffect& effect)
    : m_effect(effect), m_host(host), m_instance(std::move(instance)), m_fields(m_instance->GetFields())
{
    const CPluginPortLayout& layout = m_instance->GetLayout();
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
    m_effect.flags = effFlagsCanReplacing | effFlagsProgramChunks | (m_fields.m_instrument ? effFlagsIsSynth : 0);
    m_effect.ioRatio = 1.0f;
    // The slot, which outlives the shell.
    m_effect.object = &m_effect;
    m_effect.uniqueID = UniqueId(m_fields.m_pluginId);
    m_effect.version = m_fields.m_version;
    m_effect.processReplacing = &CVstShell::ProcessReplacing;
    m_names.resize(size_t(parameters));
    for (int i = 0; i < parameters; i++)
        m_names[size_t(i)] = m_instance->GetParameterName(i);
    m_labels.resize(size_t(parameters));
    m_displays.resize(size_t(parameters));
    m_programNames.resize(size_t(std::max(m_effect.numPrograms, 0)));
    m_textsChanged.assign(size_t(parameters), 0);
    AttachInstance();
    RefreshShownParameters();
    RefreshAllTexts();
    m_effect.initialDelay = m_instance->GetLatency();
}

AEffect* CVstShell::Create(audioMasterCallback host)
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
    CEffectSlot* pSlot = CEffectSlots::Instance().Take();
    if (pSlot == nullptr)
    {
        log.Error("no more effects can be made in this process");
        return nullptr;
    }
    try
    {
        pSlot->pShell = new CVstShell(host, std::move(instance), pSlot->effect);
    }
    catch (...)
    {
        CEffectSlots::Instance().Give(pSlot);
        throw;
    }
    pSlot->state.store(0);
    return &pSlot->effect;
}

void CVstShell::Finish(CEffectSlot* pSlot)
{
    CVstShell* pShell = pSlot->pShell;
    pSlot->pShell = nullptr;
    if (pShell != nullptr)
    {
        {
            CPluginLogScope scope(pShell->m_log);
            pShell->m_instance.reset();
        }
        delete pShell;
    }
    CEffectSlots::Instance().Give(pSlot);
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
        m_textsChanged[size_t(index)] = 1;
        m_anyTextChanged = true;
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
        {
            m_instance->SetParameter(i, m_pending[size_t(i)]);
            m_textsChanged[size_t(i)] = 1;
            m_anyTextChanged = true;
        }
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

void CVstShell::RefreshParameterTexts(int index)
{
    m_labels[size_t(index)] = m_instance->GetParameterLabel(index);
    m_displays[size_t(index)] = m_instance->GetParameterDisplay(index);
    m_textsChanged[size_t(index)] = 0;
}

void CVstShell::RefreshProgramName(int program)
{
    if (program < 0 || size_t(program) >= m_programNames.size())
        return;
    CString name = m_instance->GetProgramName(program);
    if (name != m_programNames[size_t(program)])
        m_programNames[size_t(program)] = name;
}

void CVstShell::RefreshAllTexts()
{
    std::lock_guard<std::mutex> texts(m_textLock);
    for (int i = 0; i < m_effect.numParams; i++)
        RefreshParameterTexts(i);
    m_anyTextChanged = false;
    for (int p = 0; p < int(m_programNames.size()); p++)
        RefreshProgramName(p);
    m_shownProgram = m_instance->GetCurrentProgram();
}

void CVstShell::RefreshChangedTexts(int most)
{
    if (!m_anyTextChanged)
        return;
    int made = 0;
    for (int i = 0; i < m_effect.numParams; i++)
    {
        if (!m_textsChanged[size_t(i)])
            continue;
        if (made == most)
            return;
        RefreshParameterTexts(i);
        made++;
    }
    m_anyTextChanged = false;
}

// Audio thread, under the engine lock: never waits for a reader; what it
// cannot do now it does after a later block.
void CVstShell::RefreshTextsAfterBlock()
{
    const int program = m_instance->GetCurrentProgram();
    m_shownProgram = program;
    std::unique_lock<std::mutex> texts(m_textLock, std::try_to_lock);
    if (!texts.owns_lock())
        return;
    RefreshChangedTexts(kChangedTextsPerBlock);
    if (Now() - m_lastTextRead.load() > std::chrono::nanoseconds(kReadingFor).count())
        return;
    RefreshProgramName(program);
    const int items = m_effect.numParams + int(m_programNames.size());
    for (int k = 0; k < kTextsInTurnPerBlock && items > 0; k++)
    {
        m_textTurn = (m_textTurn + 1) % items;
        if (m_textTurn < m_effect.numParams)
            RefreshParameterTexts(m_textTurn);
        else
            RefreshProgramName(m_textTurn - m_effect.numParams);
    }
}

bool CVstShell::IsIdle() const
{
    if (m_inBlock)
        return false;
    return m_switchedOff || Now() - m_lastBlock.load() > std::chrono::nanoseconds(kIdleAfter).count();
}

void CVstShell::BeforeTextRead()
{
    m_lastTextRead = Now();
    if (!m_anyPending || !IsIdle())
        return;
    CEngineHold hold(*this, false);
    CPluginLogScope scope(m_log);
    ApplyPendingParameters();
    std::lock_guard<std::mutex> texts(m_textLock);
    RefreshChangedTexts(m_effect.numParams);
}

bool CVstShell::CopyShownText(void* ptr, const std::vector<CString>& texts, int index, size_t capacity)
{
    BeforeTextRead();
    // The lists never change their length.
    const bool inRange = index >= 0 && size_t(index) < texts.size();
    std::lock_guard<std::mutex> lock(m_textLock);
    CopyText(ptr, inRange ? texts[size_t(index)] : CString(), capacity);
    return inRange;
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
    m_inBlock = true;
    m_lastBlock = Now();
    bool rendered = false;
    {
        std::unique_lock<std::mutex> lock(m_engineLock, std::try_to_lock);
        if (!lock.owns_lock() && m_changesUnderWay.load() == 0)
            lock.lock();
        rendered = RenderLocked(lock, inputs, outputs, frames);
    }
    m_inBlock = false;
    if (rendered)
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
    RefreshTextsAfterBlock();
    return true;
}

// The instance again at the host's rate, with the preset state it had.
void CVstShell::SetSampleRate(double rate)
{
    if (!(rate >= 1.0 && rate <= 1.0e6) || std::fabs(rate - m_rate) < 0.5)
        return;
    CEngineHold hold(*this, true);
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
    RefreshAllTexts();
    if (TakeLatencyChange())
        m_latencyChanged = true;
}

VstIntPtr CVstShell::GetChunk(void* ptr)
{
    if (ptr == nullptr)
        return 0;
    CEngineHold hold(*this, false);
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
    CEngineHold hold(*this, true);
    CPluginLogScope scope(m_log);
    ApplyPendingParameters();
    CString error;
    m_quiet = true;
    const bool restored = m_instance->RestoreState(static_cast<const uint8_t*>(ptr), size_t(size), &error);
    m_quiet = false;
    if (!restored)
        m_log.Error(error);
    RefreshShownParameters();
    RefreshAllTexts();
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

VstIntPtr CVstShell::ParameterProperties(int index, void* ptr) const
{
    if (ptr == nullptr || index < 0 || index >= m_effect.numParams)
        return 0;
    auto* pProperties = static_cast<VstParameterProperties*>(ptr);
    std::memset(pProperties, 0, sizeof *pProperties);
    CopyText(pProperties->label, m_names[size_t(index)], kVstMaxLabelLen);
    CopyText(pProperties->shortLabel, m_names[size_t(index)], kVstMaxShortLabelLen);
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
    const CPluginDocumentFields& fields = m_fields;
    switch (opcode)
    {
    case effSetProgram:
    {
        CEngineHold hold(*this, true);
        CPluginLogScope scope(m_log);
        ApplyPendingParameters();
        m_quiet = true;
        if (value >= 0 && value < m_effect.numPrograms)
            m_instance->SelectProgram(int(value));
        m_quiet = false;
        RefreshShownParameters();
        RefreshAllTexts();
        return 0;
    }
    case effGetProgram:
        return m_shownProgram;
    case effGetProgramName:
        CopyShownText(ptr, m_programNames, m_shownProgram, kVstMaxProgNameLen);
        return 0;
    case effGetProgramNameIndexed:
        if (index < 0 || index >= m_effect.numPrograms)
            return 0;
        return CopyShownText(ptr, m_programNames, index, kVstMaxProgNameLen) ? 1 : 0;
    case effGetParamName:
        // The module's names never change: no lock.
        CopyText(ptr, index >= 0 && index < m_effect.numParams ? m_names[size_t(index)] : CString(),
                 kVstMaxParamStrLen);
        return 0;
    case effGetParamLabel:
        CopyShownText(ptr, m_labels, index, kVstMaxParamStrLen);
        return 0;
    case effGetParamDisplay:
        CopyShownText(ptr, m_displays, index, kVstMaxParamStrLen);
        return 0;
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
        m_switchedOff = value == 0;
        if (value != 0)
        {
            CEngineHold hold(*this, false);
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
    CEffectCall call(pEffect);
    CVstShell* pShell = call.Shell();
    if (pShell == nullptr)
        return 0;
    // The shell goes once this and every other call inside have returned.
    if (opcode == effClose)
        return call.Slot()->Close() ? 1 : 0;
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
    CEffectCall call(pEffect);
    CVstShell* pShell = call.Shell();
    if (pShell == nullptr)
    {
        // A closed effect of ours still fills the host's buffers with
        // silence.
        if (call.Slot() != nullptr && outputs != nullptr && frames > 0)
        {
            for (int j = 0; j < call.Slot()->effect.numOutputs; j++)
            {
                if (outputs[j])
                    std::memset(outputs[j], 0, sizeof(float) * size_t(frames));
            }
        }
        return;
    }
    try
    {
        pShell->Render(inputs, outputs, frames);
    }
    catch (...)
    {
        pShell->m_log.Error("a block failed inside the plug-in");
    }
}

// The older call adds the effect's output to what the host's buffers hold.
void CVstShell::ProcessAccumulating(AEffect* pEffect, float** inputs, float** outputs, VstInt32 frames)
{
    CEffectCall call(pEffect);
    CVstShell* pShell = call.Shell();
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
    CEffectCall call(pEffect);
    CVstShell* pShell = call.Shell();
    if (pShell == nullptr || index < 0 || index >= pShell->m_effect.numParams || !std::isfinite(value))
        return;
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    pShell->m_pending[size_t(index)] = clamped;
    pShell->m_pendingSet[size_t(index)] = true;
    pShell->m_shown[size_t(index)] = clamped;
    pShell->m_anyPending = true;
}

float CVstShell::GetParameterCall(AEffect* pEffect, VstInt32 index)
{
    CEffectCall call(pEffect);
    CVstShell* pShell = call.Shell();
    if (pShell == nullptr || index < 0 || index >= pShell->m_effect.numParams)
        return 0.0f;
    return pShell->m_shown[size_t(index)];
}
}

extern "C" AEffect* VSTPluginMain(audioMasterCallback host)
{
    try
    {
        return CVstShell::Create(host);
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
