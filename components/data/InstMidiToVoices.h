// The voice allocators: Midi to Voices (365) and Midi to Multi Voice (492)
// turn notes into voices on their Voices output (new, attack, update,
// release), steal the oldest voice when full, give stolen voices back and
// hold note-offs under the sustain pedal. The receivers (Voices to Poly,
// the layer filter) are elsewhere.
#pragma once
#include "audio/SynthInterfaces.h"
#include "components/data/VoiceLayers.h"
#include "core/Inst.h"

#include <vector>

class CInstFactory;

// ---- CInstVoiceAllocator ----
// What both allocators share. Every voice operation runs under the global
// audio lock and ends by refreshing the status text.
class CInstVoiceAllocator : public CInst, public CVoiceAllocatorInst
{
public:
    CInstVoiceAllocator(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, int firstFlagInput);
    ~CInstVoiceAllocator() override;

// ---- Overrides of CInst
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    void L2R_MidiAllNotesOff(uint32_t triggerId, int inIndex) override;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override;
    void OnMidiVoiceCount(int voiceId) override;
    void StartRunning() override;
    void StopRunning() override;
    void Enable() override;
    void Disable() override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override { return m_statusText; }

// ---- CVoiceAllocatorInst: the engine's voice reset. Sends nothing.
    void ResetVoiceAllocation() override { ClearAllocation(); }
    void ClearAllocation();

    int GetVoiceCount() const { return static_cast<int>(m_voices.size()); }

protected:
    struct VoiceEntry
    {
        int32_t voiceId;
        uint8_t note;
        float velocity;
        float value2;       // always 0 here
        int32_t tag;
        bool held;
    };
    struct StolenNote
    {
        int32_t note;
        int32_t velocity;
        int32_t tag;
    };
    struct HeldNoteOff      // a note-off kept while the pedal is down
    {
        int16_t status, data1, data2, channel;
    };
    // Flag inputs, counted from the first (Hold).
    enum EFlag { flagHold = 0, flagRetriggerNew = 1, flagRetriggerOld = 2, flagNoRepeat = 3, flagNoSustain = 4 };

    virtual void NoteOn(int note, int velocity) = 0;
    // The release of a queued note-off when the pedal goes up.
    virtual void ReleaseQueued(int note, int velocity) = 0;
    void NoteOff(int note, int velocity);
    // Gives the voice at index back to the newest stolen note, or releases it.
    // Answers true when it released.
    bool GiveBackOrRelease(size_t index, int note, int velocity);
    // Steals the front voice for note and layer tag.
    void Steal(int note, int velocity, int tag);
    void AddVoice(int32_t voiceId, int note, int velocity, int tag);
    void UpdateStatusText();

    bool ReadFlag(EFlag flag);
    int ReadIntInput(int inIndex);
    bool HasLinks(int inIndex);
    // Indexes of the entries playing note, in voice order.
    std::vector<size_t> EntriesOf(int note) const;

    void SendAttackOrUpdate(bool attack, const VoiceEntry& v);
    void SendUpdate(const VoiceEntry& v, int velocity);
    void SendRelease(const VoiceEntry& v, int note, int velocity);

    std::vector<VoiceEntry> m_voices;       // front: the next to steal
    std::vector<StolenNote> m_stolen;       // newest last
    bool m_noteDown[128] = {};
    std::vector<HeldNoteOff> m_sustainQueue;
    bool m_sustain = false;
    CString m_statusText;
    int m_firstFlagInput;
    bool m_restoresTag = false;             // a returned stolen note brings its tag back
};

// ---- CInstMidiToVoices ----
// Inputs: 0 MIDI, 1 Max, 2 Hold, 3 R-new, 4 R-old, 5 NoRpt, 6 NoSus.
class CInstMidiToVoices : public CInstVoiceAllocator
{
public:
    CInstMidiToVoices(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Midi to Voices"; }
    CString GetDescription() override { return "Pairs with the Voices to Poly primitive to provide voice managed data"; }

protected:
    void NoteOn(int note, int velocity) override;
    void ReleaseQueued(int note, int velocity) override;
};

// ---- CInstMidiToMultiVoice ----
// Inputs: 0 MIDI, 1 Max, 2-5 LoKey, HiKey, LoVel, HiVel, 6 Hold, 7 R-new,
// 8 R-old, 9 NoRpt, 10 NoSus. Each voice's tag is its layer.
class CInstMidiToMultiVoice : public CInstVoiceAllocator
{
public:
    CInstMidiToMultiVoice(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    CString GetDisplayName() override { return "Midi to Multi Voice"; }
    CString GetDescription() override
    {
        return "Allows you to define overlapping key or velocity layers and so create potentially multiple voices per MIDI note";
    }
    // Ascending layers that take note and velocity; {0} without layers.
    std::vector<int> MatchLayers(int note, int velocity) const;

protected:
    void NoteOn(int note, int velocity) override;
    void ReleaseQueued(int note, int velocity) override { NoteOff(note, velocity); }

private:
    CVoiceLayers m_layers;      // inputs 2-5
};

void RegisterMidiToVoicesKinds(CInstFactory& factory);
