// The components a plug-in host talks to: Voices (486) and Multi Voices
// (1019) turn the host's voices into voices on a Voices connection, Internal
// Controller (538) registers a named controller with the host. The host
// glue that calls them is not part of this program: tests stand in for it.
#pragma once
#include "audio/SynthInterfaces.h"
#include "components/data/VoiceLayers.h"
#include "core/Inst.h"

#include <list>
#include <vector>

class CInstFactory;

// The host glue's side: told when a component gives a voice up (flag 0:
// stolen, released while held, cleared while a component is deleted) or
// when a voice ended and may be freed (flag 1).
class CHostVoiceNotifier
{
public:
    virtual ~CHostVoiceNotifier() = default;
    virtual void Notify(int32_t handle, int flag) = 0;
};

struct CHostNote;

// One voice on the Voices connection. Its 32-bit id, not its address,
// travels there; the host holds the record (or, for Multi Voices, its note)
// as its handle.
struct CHostVoice
{
    int32_t id = 0;
    int32_t handle = 0;                 // the host's
    const uint8_t* pParams = nullptr;   // the host's parameter block, read only
    int32_t state = 1;                  // 1 active, -1 released by the host, -2 ended
    CSoundProcess* pGroup = nullptr;    // where it plays; null when nowhere
    int16_t lane = 0;
    int32_t tag = 0;                    // Multi Voices: its layer
    CHostNote* pNote = nullptr;         // Multi Voices: the note it sounds for
};

// A host voice of Multi Voices: one layer voice per matching layer.
struct CHostNote
{
    std::vector<CHostVoice*> voices;
    bool released = false;
    int32_t handle = 0;
};

// What the components read of a parameter block: four floats at byte
// offsets 8 (key), 20 (pan), 24 (velocity 0..1) and 28 (pitch, hundredths
// of a semitone from note 72).
struct CHostVoiceValues
{
    float key = 0.0f;
    float note = 0.0f;                  // pitch / 100 + 72
    float pan = 0.0f;
    int velocity = 0;                   // (velocity x 127 + 0.5) truncated, low 8 bits
};
CHostVoiceValues ReadHostVoiceBlock(const uint8_t* pParams);

// ---- CInstHXVoices ----
// Inputs: 0 Trigger (no effect), 1 Max, 2 Hold, 3 R-new, 4 R-old, 5 a new
// voice for a repeated key. The host operations take the global audio lock
// (FreeHostVoice takes none: the glue never calls it alongside another).
class CInstHXVoices : public CInst, public CHostVoiceInst
{
public:
    CInstHXVoices(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstHXVoices() override;
    CString GetDisplayName() override { return "Voices"; }
    CString GetDescription() override { return "Voice events received from Mireval Studio"; }

// ---- The host glue's operations. A record is what TriggerHostVoice gave.
    // The new voice's record, or null when no lane took it.
    virtual void* TriggerHostVoice(const uint8_t* pParams, int32_t handle);
    virtual void ReleaseHostVoice(void* pRecord);
    virtual void FreeHostVoice(void* pRecord);
    void ClearHostVoices() override;
    void ReportEndedVoices();
    void SetHostNotifier(CHostVoiceNotifier* pNotifier) { m_pNotifier = pNotifier; }

// ---- CHostVoiceInst
    void AttachLane(CSoundProcess* pVoices, int lane, int32_t voiceId) override;
    int GetHostVoiceCount() const override { return int(m_hostVoices.size()); }
    int GetHeldVoiceCount() const override { return int(m_heldVoices.size()); }

// ---- Overrides of CInst
    void OnMidiVoiceCount(int voiceId) override;
    void DetachVoices(CSoundProcess* pVoices) override;
    void StartRunning() override;
    void StopRunning() override;
    void AfterDuplicate() override;
    void Enable() override;
    void Disable() override;

    // Tests: the records in order, oldest first; the held ones, newest last.
    const std::list<CHostVoice*>& GetHostVoices() const { return m_hostVoices; }
    const std::vector<CHostVoice*>& GetHeldVoices() const { return m_heldVoices; }

protected:
    struct FlagInputs
    {
        int max, hold, retriggerNew, retriggerOld;
    };
    CInstHXVoices(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, FlagInputs inputs);

    int ReadInt(int inIndex);
    bool ReadFlag(int inIndex);
    void Notify(int32_t handle, int flag);
    int32_t NewVoiceId();
    CHostVoice* FindById(int32_t voiceId) const;
    bool IsListed(const CHostVoice* pVoice) const;
    // The new voice takes pOld's lane: attack or update on pOld's id with
    // the new values, then the lane carries the new id.
    void TakeOverLane(CHostVoice* pOld, CHostVoice* pNew, const CHostVoiceValues& values, bool attack);
    // Taken out of the list and kept for return (Hold), detached.
    void HoldVoice(CHostVoice* pVoice);
    void SendVoiceEvent(CHostVoice* pVoice, const CHostVoiceValues& values);
    void DestroyRecords();

    std::list<CHostVoice*> m_hostVoices;        // owned
    // Groups that list this component (AttachLane); it leaves them when it
    // goes, whatever became of its records.
    std::vector<CSoundProcess*> m_attachedGroups;
    std::vector<CHostVoice*> m_heldVoices;      // owned
    CHostVoiceNotifier* m_pNotifier = nullptr;  // the host's, not owned
    FlagInputs m_inputs;

private:
    int32_t m_nextVoiceId = 1;
};

// ---- CInstHXMultiVoices ----
// Inputs: 0 Max, 1-4 LoKey, HiKey, LoVel, HiVel, 5 Hold, 6 R-new, 7 R-old,
// 8 NoRpt. The host's handle is a CHostNote; its layer voices end at once.
class CInstHXMultiVoices : public CInstHXVoices
{
public:
    CInstHXMultiVoices(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Multi Voices"; }
    CString GetDescription() override
    {
        return "Allows you to define overlapping key or velocity layers and so create potentially multiple voices "
               "per Mireval Voice note from Mireval Studio";
    }

    void* TriggerHostVoice(const uint8_t* pParams, int32_t handle) override;
    void ReleaseHostVoice(void* pRecord) override;
    void FreeHostVoice(void* pRecord) override;
    void ClearHostVoices() override;
    void OnMidiVoiceCount(int voiceId) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;

private:
    std::vector<int> MatchLayers(float note, int velocity) const;
    // Out of both lists and destroyed; an emptied note tells the host.
    void ReleaseLayerVoice(CHostVoice* pVoice);
    void ReadLayerInput(int inIndex);

    CVoiceLayers m_layers;
};

// ---- CInstHXController ----
// Inputs: 0 Name, 1 Value. Saves its controller index.
class CInstHXController : public CInst
{
public:
    CInstHXController(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Internal Controller"; }
    CString GetDescription() override
    {
        return "Creates a new internal controller which is then accessible in Mireval Studio. Note that a name must "
               "be provided or no controller will be created";
    }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
    void StopRunning() override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

    const CString& GetName() const { return m_name; }
    int32_t GetControllerIndex() const { return m_controllerIndex; }

private:
    // Tells the host (when the engine has its controller call) and takes
    // the index it answers; -1 empties the name.
    void UpdateHostController(const CString& oldName, const CString& newName);

    CString m_name;
    float m_value = 0.0f;
    int32_t m_controllerIndex = -1;
};

void RegisterHostVoiceKinds(CInstFactory& factory);
