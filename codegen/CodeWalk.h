// The stream-walk steps every component with generated code shares: pass marks,
// hand-on to its inputs, its CCode's offsets, stage bytes and lane values. Not
// here: what a component decides itself (block sizes, bad output indexes).
#pragma once
#include "asm/Code.h"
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

// The offset pass: each output gets a block of outputBlockBytes at offset
// ("out<i>" of pCode bound to it, recorded in outOffsets, which is
// replaced); then the inputs allocate upstream; then every variable of
// pCode that is not a connector operand gets its own data size, and each
// "in<i>" is bound to input i's offset.
void AllocateCodeOffsets(CInst& inst, CCode* pCode, uint32_t passId, int& offset, int outputBlockBytes,
                         std::vector<int>& outOffsets);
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
// The variables of a component's code that have storage of their own (not
// operands named like connectors, except the outputs' own blocks), found by
// their names once per pass: the other lanes of the pass take the list as
// it stands. One per component.
class CStoredVars
{
public:
    const std::vector<const CVar*>& Of(const CInst& inst, const CCode& code, uint32_t passId);

private:
    const CCode* m_pCode = nullptr;
    uint32_t m_passId = 0xFFFFFFFFu;
    int m_varCount = -1;
    int m_outputCount = -1;
    std::vector<const CVar*> m_vars;
};

// Initialises the inputs' lane, then writes the initial value of every
// variable of pCode that has storage into that lane of the voice group's
// data area (8-byte lanes for doubles, 4-byte ones otherwise). Answers the
// data area (null without voices or without one). With pStored, the
// variables are picked once per pass.
uint8_t* InitCodeLane(CInst& inst, const CCode* pCode, uint32_t passId, CSoundProcess* pVoices, int lane,
                      CStoredVars* pStored = nullptr);
// InitCodeLane without the inputs.
uint8_t* WriteCodeLane(CInst& inst, const CCode* pCode, uint32_t passId, CSoundProcess* pVoices, int lane,
                       CStoredVars* pStored = nullptr);
// The lane of pVar in a data area.
uint8_t* CodeLaneAddress(uint8_t* pDataArea, const CVar* pVar, int lane);
