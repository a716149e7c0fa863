// The voice sources: Voices to Poly (366) plays the voices of a Voices
// connection on the lanes of voice groups, MIDI to Poly (13) plays MIDI notes
// directly, one lane per sounding note. Both own their groups, make a new one
// whenever every lane is taken, and feed the lanes' values into the poly
// section downstream (closed by Poly to Mono, PolyToMono.h).
#pragma once
#include "codegen/InstDynBase2.h"
#include "core/VoiceSource.h"

#include <cstdint>
#include <vector>

class CInstFactory;
class CSoundProcess;

// ---- CInstPolyVoiceSource ----
// What both share: the section build, the groups, the output offsets, the
// gate copy and the status text. Threads: compiles, links and the running
// state on the main thread; the voice and MIDI operations on whichever
// thread delivers them, under the global audio lock (every change of a lane,
// of the group list or of a data area is made while it is held).
class CInstPolyVoiceSource : public CInstDynBase2, public CVoiceSourceLanes
{
public:
    CInstPolyVoiceSource(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPolyVoiceSource() override;

// ---- Overrides of CInst
    // Collects and compiles the poly section below the outputs (nothing
    // while the engine runs no audio).
    void vCompile(int passId, int dataArea) override;
    // The section record's voice offsets, then the base's variables.
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    // The gate copy (14 bytes, through output 3 once per pass); no other code.
    int R2L_GetCodeSize(uint32_t passId, int section, int outIndex) override;
    void R2L_Compile(uint32_t passId, int dataBase, int section, uint8_t* pCode, int& writePos,
                     int outIndex) override;
    bool HasPlainCodeStages() const override { return false; }
    // An output's block; past the outputs a message box and -1.
    int R2L_GetOffset(int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void DetachVoices(CSoundProcess* pVoices) override;
    // Destroys every group (caller holds the audio lock while audio runs).
    void ClearVoices() override;
    void StartRunning() override;
    void StopRunning() override;
    void Enable() override;
    void Disable() override;

// ---- Operations called by neighbours
    // The relink of a Poly to Mono: the section compiled and sent again, the
    // release lists rebuilt, lanes neither playing nor free released.
    void RebuildPolySection(uint32_t passId, int dataArea);
    // CVoiceSourceLanes: value into the four lanes at offset of every group
    // and of the initial image. An offset below 1 is refused with a message.
    void SetConstantLanes(int offset, float value) override;

// ---- State (tests, the status text)
    const std::vector<CSoundProcess*>& GetGroups() const { return m_groups; }
    const std::vector<CInst*>& GetPolySection() const { return m_polySection; }
    int GetInitImageSize() const { return m_initImageSize; }

protected:
    struct LaneVoice
    {
        int32_t voiceId;
        int note;
        int velocity;
        int32_t tag;
        float pitch;
        float pan;
    };
    // Places the voice in the lowest free lane of the first group that has
    // one, else in lane 0 of a new group owned by pOwner. Runs the sections'
    // lane hooks. Answers
    // false when no section is compiled or no group can be made; else the
    // group and lane in *pPlaced. Caller holds the audio lock.
    struct PlacedVoice
    {
        CSoundProcess* pVoices = nullptr;
        int lane = -1;
    };
    bool PlaceVoice(const LaneVoice& voice, CInst* pOwner, bool attachExisting, PlacedVoice* pPlaced = nullptr);
    // Every section member that hears of releases is told first.
    void TellRelease(CSoundProcess* pVoices, int lane);
    // Each section member's PolyHook194 for the lane.
    void RewriteLane(CSoundProcess* pVoices, int lane);
    // The voice outputs of the section record: frequency, pitch, velocity,
    // gate, voice tag, pan (-1 for those a kind has not).
    virtual void FillVoiceOffsets(StreamInitContext* pContext) const;
    // MIDI to Poly builds once per pass id, Voices to Poly on every call.
    virtual bool BuildsOncePerPass() const { return false; }
    virtual bool ClearsVoicesOnStop() const { return false; }
    virtual void AppendLaneStatus(CString& /*text*/, CSoundProcess* /*pVoices*/, int /*lane*/) {}
    // After the group count: Voices to Poly's host voice line.
    virtual void AppendStatusHeader(CString& /*text*/) {}

    std::vector<CSoundProcess*> m_groups;       // creation order; the engine may delete them
    std::vector<CInst*> m_polySection;          // from the last build, not owned

private:
    void CollectSection(uint32_t passId);
    void CompileSection(uint32_t passId, int dataArea);
    void BuildInitImage();
    int SectionDataSize();
    uint8_t* InitImage();

    std::vector<uint8_t> m_initImageBlock;      // size + 16: used from its first 16-byte boundary
    int m_initImageSize = 0;
    uint32_t m_lastBuildPass = 0xFFFFFFFFu;
    CSynth* m_pListedWith = nullptr;
};

// ---- CInstVoicesToPoly ----
// Input 0 Voices; outputs 0 Freq, 1 Pitch, 2 Vel, 3 Gate, 4 Trigger Counter,
// 5 Voice Tag, 6 Pan.
class CInstVoicesToPoly : public CInstPolyVoiceSource
{
public:
    using CInstPolyVoiceSource::CInstPolyVoiceSource;

    CString GetDisplayName() override { return "Voices to Poly"; }
    CString GetDescription() override
    {
        return "Combines with the MIDI to Voices component to generate voice managed Poly signals used to control a "
               "polyphonic synth";
    }

    void L2R_VoiceNew(int triggerId, int voiceId, int note, int velocity, int tag, CInst* pSource,
                      int inIndex) override;
    void L2R_VoiceAttack(int triggerId, int voiceId, int note, int velocity, int tag, int inIndex) override;
    void L2R_VoiceUpdate(int triggerId, int voiceId, int note, int velocity, int tag, int inIndex) override;
    void L2R_VoiceRelease(int triggerId, int voiceId, int note, int velocity, int tag, int inIndex) override;
    void L2R_VoiceEvent(int triggerId, int voiceId, float pitch, float pan, int tag, int velocity, CInst* pSource,
                        int inIndex) override;
    void L2R_VoiceKill(int triggerId, int voiceId, int inIndex) override;
    void L2R_VoiceAttackEx(int triggerId, int voiceId, float pitch, float pan, int tag, int velocity,
                           int inIndex) override;
    void L2R_VoiceUpdateEx(int triggerId, int voiceId, float pitch, float pan, int tag, int velocity,
                           int inIndex) override;
    // Output 4 is the group's trigger counter cell.
    int R2L_GetOffset(int outIndex) override;

protected:
    void FillVoiceOffsets(StreamInitContext* pContext) const override;
    bool ClearsVoicesOnStop() const override { return true; }
    void AppendLaneStatus(CString& text, CSoundProcess* pVoices, int lane) override;
    // "Voices = %d  Stolen = %d" when the first group belongs to a host
    // voice component.
    void AppendStatusHeader(CString& text) override;

private:
    // Every lane playing the voice: its section hears of the release first.
    void ReleaseVoice(int voiceId);
    // Attack or update (update: velocity 0 asks for the fast release).
    void RestartLanes(int voiceId, int note, int velocity, int tag, float pitch, float pan, bool update,
                      bool alwaysRewrite);
};

// ---- CInstMidiToPoly ----
// Input 0 MIDI; outputs 0 Frequency, 1 Pitch, 2 Vel, 3 Gate. No voice limit,
// no stealing, one lane per held note; the sustain pedal holds note-offs.
class CInstMidiToPoly : public CInstPolyVoiceSource
{
public:
    using CInstPolyVoiceSource::CInstPolyVoiceSource;

    CString GetDisplayName() override { return "MIDI to Poly"; }
    CString GetDescription() override { return "Converts MIDI notes to multi-channel frequency and pitch data"; }

    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    void L2R_MidiAllNotesOff(uint32_t triggerId, int inIndex) override;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override;

    bool IsSustaining() const { return m_sustain; }
    size_t GetSustainQueueSize() const { return m_sustainQueue.size(); }

protected:
    bool BuildsOncePerPass() const override { return true; }

private:
    struct QueuedNoteOff
    {
        int channel, note, velocity;
    };
    void NoteOn(int note, int velocity);
    void NoteOff(int channel, int note, int velocity);
    void ReleaseNote(int note);
    void FlushSustainQueue();

    std::vector<QueuedNoteOff> m_sustainQueue;
    bool m_sustain = false;
};

// Registers classes 13 and 366 with the factory; main thread, at start-up.
void RegisterVoiceSourceKinds(CInstFactory& factory);
