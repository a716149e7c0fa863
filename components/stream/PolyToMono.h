// Poly to Mono and First Channel Poly to Mono: the end of a poly section.
// Each compiles the section upstream of it into two buffers of its own, emits
// the glue that runs the section once per attached voice group and sums the
// lanes, and does the per-voice bookkeeping the voice sources ask for. Voice
// allocation itself is the voice sources'; envelopes are PolyADSR*.
#pragma once
#include "core/Inst.h"
#include "core/StreamInitContext.h"

#include <cstdint>
#include <memory>
#include <vector>

class CSoundProcess;

// What a section's stage list holds besides CInst: the envelopes that hear
// when a voice is released (the voice source calls PassVoiceEvent before it
// releases the lane).
class CVoiceReleaseListener
{
public:
    virtual void OnVoiceRelease(CSoundProcess* pVoices, int lane) = 0;

protected:
    ~CVoiceReleaseListener() = default;
};

// Threads: construction, compiles, relinks and the code dump on the main
// thread. The hooks the voice sources call (PolyHook35/37/194, vExecute,
// SendPolySection, RegisterPlayingLanes, PassVoiceEvent) take the global
// audio lock themselves and run on whichever thread delivers the voice event;
// they allocate nothing. The glue and section code run on the audio thread.
//
// The object lies in low memory (CInst): the glue reads the section entry,
// the number of groups to run and the group table through their absolute
// addresses, so these fields never move while the component exists.
class CInstPolyToMono : public CInst
{
public:
    static constexpr int kGroupTableSize = 1000;

    CInstPolyToMono(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPolyToMono() override;

    CString GetDisplayName() override { return "Poly to Mono"; }
    CString GetDescription() override
    {
        return "Converts a collection of multi-channel signals into one single channel signal";
    }

// ---- Overrides of CInst
    void DetachVoices(CSoundProcess* pVoices) override;
    void AttachVoices(CSoundProcess* pVoices) override;
    // Compiles the section, then sends the section record twice.
    void vCompile(int passId, int mainDataBase) override;
    // The section's data from *pOffset on; the data size is *pOffset after.
    void vPrepare(uint32_t passId, int* pOffset) override;
    void PolyHook35(uint32_t passId, CSoundProcess* pVoices, int lane) override;
    void vExecute(uint32_t passId, CSoundProcess* pVoices, int lane) override;
    void PolyHook37(uint32_t passId, CSoundProcess* pVoices) override;
    void PolyHook194(uint32_t passId, CSoundProcess* pVoices, int lane) override;
    void AfterDuplicate() override;
    // The Mono output's block in the main data area; not passed upstream.
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    // The glue, once per pass id, into whichever section asks first.
    void R2L_Compile(uint32_t passId, int dataBase, int section, uint8_t* pCode, int& writePos, int outIndex) override;
    int R2L_GetCodeSize(uint32_t passId, int section, int outIndex) override;
    int R2L_GetOffset(int outIndex) override { return m_monoOffset; }
    // The code dump (sizes, then both disassemblies).
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    bool L2R_AmIRunning(uint32_t triggerId, int inIndex) override;
    void Disable() override;
    void Enable() override;
    int GetPolyChannel(uint32_t /*triggerId*/) override { return m_sectionDataSize; }
    int L2R_ReLink(uint32_t passId, int inIndex) override;
    void StopRunning() override;
    void StartRunning() override;
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
    bool HasStreamId(uint32_t id) override { return id == m_lastCollectPass; }

// ---- Added operation
    // Copies the attached groups' data areas into the group table (at most
    // kGroupTableSize: a group beyond it is not run, reported once) and sets
    // the number of groups the glue runs. Caller holds the global audio lock.
    virtual void RebuildGroupTable();

// ---- Called by the voice sources
    // Both section buffers, measured first: a section that does not fit the
    // code-buffer size is not built (its groups are not run), reported once.
    void CompilePolySection(uint32_t passId, int mainDataBase);
    // The section record down input 0 (first: reset first).
    void SendPolySection(uint32_t passId, bool first);
    // The release list's registrations for every busy lane of every group.
    void RegisterPlayingLanes(uint32_t passId);
    // The stage list's envelopes hear that the lane's voice was released.
    void PassVoiceEvent(CSoundProcess* pVoices, int lane);

// ---- State (tests and the voice sources)
    StreamInitContext* GetSectionRecord() const { return m_pRecord.get(); }
    CInst* GetVoiceSource() const { return m_pVoiceSource; }
    int GetSectionDataSize() const { return m_sectionDataSize; }
    int GetSectionCodeSize() const { return m_sectionCodeSize; }
    // The per-sample buffer (read-only: for listings and measurements).
    const uint8_t* GetSectionCode() const { return m_pSectionCode; }
    // Measurements of edited schedules (bench/): size bytes run as the
    // section in place of the built code until the next build. The bytes
    // must do what the built code does with the same registers and
    // addresses; nothing checks it. False when no section is built or size
    // is not 1 to the code-buffer size. Main thread; takes the audio lock.
    bool ReplaceSectionCode(const uint8_t* pCode, int size);
    int GetInitCodeSize() const { return m_initCodeSize; }
    bool IsSectionBuilt() const { return m_sectionBuilt; }
    int GetGroupsToRun() const { return m_groupsToRun; }
    const std::vector<CSoundProcess*>& GetAttachedGroups() const { return m_groups; }

protected:
    // First Channel: one group at most, the lanes left unsummed.
    virtual int MaxGroupsToRun() const { return kGroupTableSize; }
    virtual bool SumsLanes() const { return true; }

    // The per-sample buffer's frame around the section's code: per group
    // the head, the section, the tail (jump: the displacement back to the
    // buffer's start, the head), and the exit. The glue's run of the buffer
    // (esi on its entry, eax 0, the counter pushed last) leaves the groups' masked sum in the mix at mono
    // (an absolute address); the lane sum then makes each of the four
    // lanes of "mono" (the glue's name for it, on ebp) their sum. Another layout of the same sums may
    // replace these texts (the tests keep the former one this way); the
    // section's code in between stays as it is.
    virtual CString SectionGroupHead() const;
    virtual CString SectionGroupTail(int32_t jump) const;
    virtual CString SectionExit() const;
    virtual CString GlueRun(uint32_t mono) const;
    virtual CString GlueLaneSum() const;
    // Absolute addresses: the group table (entry i is group i's data base)
    // and the number of groups to run.
    uint32_t GroupTableAddress() const;
    uint32_t GroupsToRunAddress() const;

private:
    // The glue for the main data base; empty when input 0 has no link.
    CString GlueText(int mainDataBase);
    bool HasUpstream();
    bool BuildSectionCode(int measureId, int compileId);
    bool BuildInitCode(int measureId, int compileId);
    // One 32-bit sample-counter stamp into all four lanes of the group.
    void StampStartCounter(CSoundProcess* pVoices);
    // Frequency, pitch, velocity, voice tag and pan into the lane.
    void WriteVoiceValues(CSoundProcess* pVoices, int lane);
    void RunInitCode(uint8_t* pData);
    void ReportOnce(bool& reported, const char* text);

    int m_initCodeSize = 16;
    int m_sectionDataSize = 0;
    std::unique_ptr<StreamInitContext> m_pRecord;
    uint32_t m_lastPass = 0xFFFFFFFFu;          // offsets
    uint32_t m_relinkPass = 0xFFFFFFFFu;
    uint32_t m_linkPass = 0xFFFFFFFFu;
    uint32_t m_lastCompilePass = 0xFFFFFFFFu;
    uint32_t m_lastSizePass = 0xFFFFFFFFu;
    uint32_t m_lastCollectPass = 0xFFFFFFFFu;
    // Read by the glue at run time: 32-bit low addresses.
    uint32_t m_sectionCodeEntry = 0;
    int32_t m_groupsToRun = 0;
    uint32_t m_groupTable[kGroupTableSize] = {};
    unsigned char* m_pSectionCode = nullptr;    // executable, owned
    unsigned char* m_pInitCode = nullptr;       // executable, owned
    int m_sectionCodeSize = 16;
    int m_monoOffset = 0;
    bool m_sectionBuilt = false;
    std::vector<CSoundProcess*> m_groups;       // attached, not owned
    CInst* m_pVoiceSource = nullptr;            // not owned
    CSynth* m_pListedWith = nullptr;            // the engine whose list holds us
    // vExecute's scratch copy of a group's data area (low memory, made on
    // the main thread by vPrepare: nothing is allocated on the audio thread).
    uint8_t* m_pScratch = nullptr;
    int m_scratchSize = 0;
    bool m_reportedTooLarge = false;
    bool m_reportedInitTooLarge = false;
    bool m_reportedTableFull = false;
};

// ---- CInstFirstChannelPolyToMono ----

// Runs only the first attached group and leaves its four lanes unsummed,
// so that lane 0 carries the first note.
class CInstFirstChannelPolyToMono : public CInstPolyToMono
{
public:
    using CInstPolyToMono::CInstPolyToMono;

    CString GetDisplayName() override { return "First Channel Poly to Mono"; }
    CString GetDescription() override
    {
        return "Takes the only the first channel in a set of multi-channel signals and converts it to one single "
               "channel signal. This allows you to look at only the first note you're playing.";
    }

protected:
    int MaxGroupsToRun() const override { return 1; }
    bool SumsLanes() const override { return false; }
};

// Registers classes 8 and 540 with the factory; main thread, at start-up.
class CInstFactory;
void RegisterPolySectionKinds(CInstFactory& factory);

// True for the voice sources' kinds (MIDI to Poly 13, Voices to Poly 366).
bool IsVoiceSourceKind(CInst* pInst);
