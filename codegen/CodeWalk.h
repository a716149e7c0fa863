// The stream-walk steps every component with generated code shares: pass marks,
// hand-on to its inputs, its CCode's offsets, stage bytes and lane values. Not
// here: what a component decides itself (block sizes, bad output indexes).
#pragma once
#include "asm/Code.h"
#include "core/Inst.h"
#include "platform/base/String.h"

#include <cstdint>
#include <vector>

class CInst;
class CSoundProcess;

// ---- Once-per-pass marks (main thread, during the engine's compile)

// True the first time passId arrives; marks it.
bool FirstVisit(uint32_t& mark, uint32_t passId);
// As FirstVisit, per section; false for a section outside the code's stages.
bool FirstStageVisit(uint32_t (&marks)[CODE_STAGE_COUNT], uint32_t passId, int section);
// As FirstVisit, for the pair of pass and lane.
bool FirstLaneVisit(uint32_t& passMark, int& laneMark, uint32_t passId, int lane);

// ---- Operand names of connectors

// "in<index>", "out<index>".
CString ConnectorOperand(const char* prefix, int index);
// Names beginning with "in" or "out" are reserved for connector operands.
bool IsConnectorOperand(const CString& name);
bool IsInputOperand(const CString& name);
// k for a name ConnectorOperand(prefix, k) writes; -1 for any other name.
int ConnectorOperandIndex(const CString& name, const char* prefix);
// "out<k>" for an output k that inst has.
bool IsOutputOperand(const CInst& inst, const CString& name);

// ---- The walks of a component whose work is pCode (null: none yet)

// The roles of a code's variables in the offset pass and the lanes' initial
// values, found by their names once per code and variable list (and the
// component's connector counts) instead of once per build: the first
// variable named "in<i>" and "out<i>" of each connector, the variables
// that get data of their own, and those whose lanes get initial values.
// One per component.
class CCodeVarRoles
{
public:
    struct CPrivate
    {
        CVar* pFirst;           // the variable its name addresses (the first of the name)
        const CVar* pVar;       // the one whose data size it takes
    };

    // Brings the roles up to date for code as inst's code.
    void Update(const CInst& inst, const CCode& code)
    {
        // Asked for every lane and offset pass: the test is inline.
        if (m_stamp != code.GetVarListStamp() || m_inputs != inst.GetInputCount()
            || m_outputs != inst.GetOutputCount())
            Refresh(inst, code);
    }
    // Null for a connector without a variable.
    CVar* Input(int index) const { return index < m_inputs ? m_connectors[size_t(index)] : nullptr; }
    CVar* Output(int index) const
    {
        return index < m_outputs ? m_connectors[size_t(m_inputs + index)] : nullptr;
    }
    // Every variable not named like a connector, in order.
    const std::vector<CPrivate>& Private() const { return m_private; }
    // Every variable with storage (not operands named like connectors,
    // except the outputs' own blocks), in order.
    const std::vector<const CVar*>& Stored() const { return m_stored; }

private:
    void Refresh(const CInst& inst, const CCode& code);

    uint64_t m_stamp = 0;       // CCode::GetVarListStamp; 0: none yet
    int m_inputs = 0;
    int m_outputs = 0;
    std::vector<CVar*> m_connectors;    // the inputs', then the outputs'
    std::vector<CPrivate> m_private;
    std::vector<const CVar*> m_stored;
};

// The offset pass: each output gets a block of outputBlockBytes at offset
// ("out<i>" of pCode bound to it, recorded in outOffsets, which is
// replaced); then the inputs allocate upstream; then every variable of
// pCode that is not a connector operand gets its own data size, and each
// "in<i>" is bound to input i's offset. pRoles (the component's own) keeps
// the variables' roles from build to build; without it they are found anew.
void AllocateCodeOffsets(CInst& inst, CCode* pCode, uint32_t passId, int& offset, int outputBlockBytes,
                         std::vector<int>& outOffsets, CCodeVarRoles* pRoles = nullptr);
// The first half of it: the output blocks (pRoles up to date for pCode).
void AllocateOutputBlocks(CInst& inst, CCode* pCode, const CCodeVarRoles* pRoles, int& offset,
                          int outputBlockBytes, std::vector<int>& outOffsets);
// The second half, after the inputs: the private variables and the inputs'
// operands.
void AllocateOwnVariables(CInst& inst, CCode* pCode, const CCodeVarRoles* pRoles, int& offset);
// The inputs' bytes for section, plus pCode's own.
int CodeStageSize(CInst& inst, const CCode* pCode, uint32_t passId, int section);
// Compiles the inputs, then appends pCode's bytes of section at writePos
// and advances it. The caller sized pBuffer by CodeStageSize.
void CompileCodeStage(CInst& inst, const CCode* pCode, uint32_t passId, int dataBase, int section,
                      uint8_t* pBuffer, int& writePos);
// pCode's bytes of section (none for a null pCode).
int OwnStageSize(const CCode* pCode, int section);
// Appends them at writePos and advances it.
void AppendOwnStage(const CCode* pCode, int section, uint8_t* pBuffer, int& writePos);
// Hands the lane initialisation on to every input.
void InitInputLanes(CInst& inst, uint32_t passId, CSoundProcess* pVoices, int lane);
// Initialises the inputs' lane, then writes the initial value of every
// variable of pCode that has storage into that lane of the voice group's
// data area (8-byte lanes for doubles, 4-byte ones otherwise). Answers the
// data area (null without voices or without one). With pRoles (the
// component's own), the variables are those it keeps.
uint8_t* InitCodeLane(CInst& inst, const CCode* pCode, uint32_t passId, CSoundProcess* pVoices, int lane,
                      CCodeVarRoles* pRoles = nullptr);
// InitCodeLane without the inputs.
uint8_t* WriteCodeLane(CInst& inst, const CCode* pCode, uint32_t passId, CSoundProcess* pVoices, int lane,
                       CCodeVarRoles* pRoles = nullptr);
// The lane of pVar in a data area.
uint8_t* CodeLaneAddress(uint8_t* pDataArea, const CVar* pVar, int lane);
