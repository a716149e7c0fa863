// CCode: the compiled form of a component's stream code (four stage buffers,
// variables with their relocations, connector declarations, wave-table
// references) plus a code component's event code. Assembling is in AssCode.h.
#pragma once
#include "asm/CodeEventHandler.h"
#include "asm/CodeNeighbours.h"
#include "asm/EventVar.h"
#include "asm/Var.h"
#include "platform/base/Collections.h"
#include "platform/base/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class CArchive;

// Stages: buffer 0 is the initialisation code; the main routine runs stage 2,
// then 1, then 3. A stage directive of the assembly text counts by running
// order: StageOfDirective maps it to the buffer number.
constexpr int CODE_STAGE_COUNT = 4;
// -1 for a directive number outside 0 to 3.
int StageOfDirective(int directive);

// Owns its buffers, variables, event handlers and event variables; not its
// owner. Main thread only: the audio thread runs the engine's copies.
class CCode
{
public:
    // No buffers, no owner (a temporary whose stage 1 the caller attaches).
    CCode();
    // Each stage gets room for its capacity in bytes (one spare byte more).
    CCode(CCodeOwner* pOwner, int capacity0, int capacity1, int capacity2, int capacity3);
    ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    // Names, types, variables and the stage bytes (each buffer exactly as
    // large as its code); no table references and no event code.
    std::unique_ptr<CCode> Clone(CCodeOwner* pNewOwner) const;

    CCodeOwner* GetOwner() const { return m_pOwner; }

// Stage buffers
    uint8_t* GetStage(int stage);
    const uint8_t* GetStage(int stage) const;
    // Bytes of code in the stage (the assembler's final write position).
    int GetStageSize(int stage) const;
    // The same for a stage the caller knows to be 0 to CODE_STAGE_COUNT - 1
    // (the engine's replays ask it for every component and section).
    int StageSizeOf(int stage) const { return m_stages[stage].m_size; }
    const uint8_t* StageBytesOf(int stage) const { return m_stages[stage].m_pData; }
    // Bytes the stage buffer can take.
    int GetStageCapacity(int stage) const;
    // Throws CInvalidArgException beyond the capacity.
    void SetStageSize(int stage, int size);
    // Makes the caller's memory the stage's buffer, size 0, not freed by this
    // object; DetachStage gives it back before the object dies.
    void AttachStage(int stage, uint8_t* pBuffer, int capacity);
    void DetachStage(int stage);

// Variables and relocation
    int GetVarCount() const { return static_cast<int>(m_vars.size()); }
    CVar* GetVar(int index) const;
    // The first variable of that exact name, or null.
    CVar* FindVar(const CString& name) const;
    // What FindVar answers for variable index's name: the variable itself
    // unless an earlier one has its name. Answered without a search while
    // the names are distinct (checked once after the list last changed).
    CVar* GetFirstOfName(int index) const;
    // Whether no two variables share a name.
    bool VarNamesDistinct() const;
    CVar* AddVar(std::unique_ptr<CVar> pVar);
    // Unique to this object and the present form of its variable list (a
    // new value whenever the list changes; never 0): what a cache of facts
    // about the variables (CCodeVarRoles) is keyed on.
    uint64_t GetVarListStamp() const { return m_varListStamp; }
    // Stores the data-area address in the variable and writes address +
    // 4 * aux into every relocation site. A site whose stage is not 0-3 or
    // whose field does not lie inside the stage's code is skipped.
    void SetVarAddress(const CString& name, int32_t address);
    // The same for a variable of this code (no search by name).
    void SetVarAddress(CVar* pVar, int32_t address);
    // The 32-bit field at offset of the stage holds a wave table's address.
    void AddTableReference(const CString& tableName, uint32_t offset, int stage);
    // Writes every recorded table's current address at its references.
    void PatchTableReferences();

    CString DumpText() const;

// Event code (code components)
    void AddHandler(const CString& input, const CString& event, const CString& code);
    void ClearHandlers();
    int GetHandlerCount() const { return static_cast<int>(m_eventHandlers.size()); }
    const CCodeEventHandler* GetHandler(int index) const;
    // The empty string when no handler has both names.
    CString FindHandlerCode(const CString& input, const CString& event) const;
    void RunTrigger(const CString& input);
    void RunMidi(const CString& input, int status, int channel, int data1, int data2);
    CString GetEventCodeText() const;
    // Every output of the owner named so fires, each with a fresh trigger id.
    void SendTrigger(const CString& output);
    void SendMidi(const CString& output, int status);
    CEventVarFloat* FindEventVar(const CString& name) const;
    void SetEventVar(const CString& name, float value);
    float GetEventVar(const CString& name) const;
    int GetEventVarCount() const { return static_cast<int>(m_eventVars.size()); }

// Persistence (CodeBinaryFormat.cpp). LoadBin replaces names, variables,
// code and table references only when the whole record is sound; on
// failure it throws CArchiveException and leaves the object unchanged.
    void SaveBin(CArchive& ar) const;
    void LoadBin(CArchive& ar, uint16_t version);

// Static-code source export, a development aid nothing in the run-time calls.
    CString ExportStaticSource(const CString& title) const;
    // Puts the text on the clipboard as plain text; an empty text leaves the
    // clipboard as it is. False when nothing was put there. Main thread.
    static bool CopyTextToClipboard(const CString& text);
    void AddSVar(const CString& text);
    void AddSCode1(const CString& hex) { AddSCode(1, hex); }
    void AddSCode2(const CString& hex) { AddSCode(2, hex); }
    void AddSCode3(const CString& hex) { AddSCode(3, hex); }

    // Wave-table references: code (table 1-3, plus 50 in stage 2, plus 100
    // in stage 3) and byte offset, for stages 1-3 and for stage 0.
    CWordArray m_tableRefCodes;
    CDWordArray m_tableRefOffsets;
    CWordArray m_initTableRefCodes;
    CDWordArray m_initTableRefOffsets;

    // Connector declarations of the text; the component builds its
    // connectors from them.
    CStringArray m_inNames;
    CWordArray m_inTypes;
    CStringArray m_outNames;
    CWordArray m_outTypes;

    CString m_eventGlobalCode;   // declarations found by the last split
    CString m_eventCode;         // the event source the splitter reads
    uint8_t m_midiStatus = 0;    // the MIDI event a "midievent" handler sees
    uint8_t m_midiChannel = 0;
    uint8_t m_midiData1 = 0;
    uint8_t m_midiData2 = 0;

private:
    struct CStage
    {
        uint8_t* m_pData = nullptr;
        int m_capacity = 0;
        int m_size = 0;
        bool m_owned = true;
    };

    // Whether a 32-bit field at offset lies inside the stage's code.
    static bool FieldInside(const CStage& st, uint32_t offset);
    void AllocateStage(int stage, int capacity);
    void FreeStage(int stage);
    void AddSCode(int stage, const CString& hex);
    // Moves the stored part (everything LoadBin replaces) from other.
    void TakeStoredContent(CCode& other);
    // The variable list changed: the name check and the stamp are stale.
    void VarListChanged();
    void RunHandler(const CString& input, const char* event);

    CCodeOwner* m_pOwner = nullptr;
    std::vector<std::unique_ptr<CVar>> m_vars;
    // Whether m_vars' names are distinct: unknown until GetFirstOfName asks
    // after the list changed.
    enum class NameCheck : uint8_t { unknown, distinct, repeated };
    mutable NameCheck m_nameCheck = NameCheck::unknown;
    uint64_t m_varListStamp = NewVarListStamp();
    static uint64_t NewVarListStamp();
    CStage m_stages[CODE_STAGE_COUNT];
    std::vector<std::unique_ptr<CCodeEventHandler>> m_eventHandlers;
    std::vector<std::unique_ptr<CEventVarFloat>> m_eventVars;
};
