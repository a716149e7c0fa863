// The shared stream-walk steps of the components with generated code: pass
// marks, connector operand names, and a CCode's offsets, stage bytes and
// initial lane values.
#include "codegen/CodeWalk.h"

#include "asm/Var.h"
#include "audio/SoundProcess.h"
#include "core/Inst.h"
#include "core/InstInput.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
// Answers the prefix's length when text starts with it, else -1. Reads the
// text's terminated characters directly: the compile asks this of every
// variable of every component several times.
int PrefixLength(const CString& text, const char* prefix)
{
    // No length check is needed: a text shorter than the prefix mismatches at its terminator, so
    // nothing past it is read. An empty prefix matches any text with length 0.
    const char* p = text.GetString();
    int length = 0;
    for (; prefix[length]; length++)
    {
        if (p[length] != prefix[length])
            return -1;
    }
    return length;
}

bool StartsWith(const CString& text, const char* prefix)
{
    return PrefixLength(text, prefix) >= 0;
}
}

// ---- Marks

bool FirstVisit(uint32_t& mark, uint32_t passId)
{
    // A mark that already holds the id counts as visited, so a new pass needs an id that no mark
    // still holds.
    if (passId == mark)
        return false;
    mark = passId;
    return true;
}

bool FirstStageVisit(uint32_t (&marks)[CODE_STAGE_COUNT], uint32_t passId, int section)
{
    // The range test comes before the indexing, so a section outside the stages answers false and
    // leaves every mark as it was.
    return section >= 0 && section < CODE_STAGE_COUNT && FirstVisit(marks[section], passId);
}

// Only the latest pair is remembered: lanes 0, 1, 0 within one pass answer true three times. A
// walk therefore has to finish one lane before it starts the next.
bool FirstLaneVisit(uint32_t& passMark, int& laneMark, uint32_t passId, int lane)
{
    if (passId == passMark && lane == laneMark)
        return false;
    passMark = passId;
    laneMark = lane;
    return true;
}

// ---- Operand names

CString ConnectorOperand(const char* prefix, int index)
{
    CString name;
    name.Format("%s%d", prefix, index);
    return name;
}

bool IsInputOperand(const CString& name)
{
    return StartsWith(name, "in");
}

bool IsConnectorOperand(const CString& name)
{
    // Only the beginning counts, not a number after it: "inner" and "output" are taken as
    // connector operands too, although ConnectorOperandIndex answers -1 for both.
    return StartsWith(name, "in") || StartsWith(name, "out");
}

int ConnectorOperandIndex(const CString& name, const char* prefix)
{
    // The inverse of ConnectorOperand: the prefix, then a decimal as "%d"
    // writes it (no sign, no leading zero), read without formatting any
    // text: the compile asks this for every variable of every component.
    const int length = PrefixLength(name, prefix);
    const int digits = name.GetLength() - length;
    // A missing prefix gives length -1 and is turned away here, before it is used to move the
    // pointer. Ten digits are enough for INT32_MAX and cannot overflow the 64-bit sum below.
    if (length < 0 || digits < 1 || digits > 10)
        return -1;
    const char* p = name.GetString() + length;
    // "in0" is index 0, but "in00" and "in07" are refused, so each index has exactly one spelling.
    if (p[0] == '0' && digits > 1)
        return -1;
    int64_t value = 0;
    for (int i = 0; i < digits; i++)
    {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        value = 10 * value + (p[i] - '0');
    }
    // Ten digits can still exceed an int: "in2147483647" is accepted, "in2147483648" answers -1.
    return value <= INT32_MAX ? static_cast<int>(value) : -1;
}

bool IsOutputOperand(const CInst& inst, const CString& name)
{
    const int index = ConnectorOperandIndex(name, "out");
    return index >= 0 && index < inst.GetOutputCount();
}

// ---- Walks

namespace
{
bool HasOwnStorage(const CInst& inst, const CVar& var)
{
    // Operands named like connectors hold no storage, except the outputs'
    // own blocks.
    if (IsInputOperand(var.m_name))
        return false;
    // On a component with two outputs, "out1" has storage, while "out2" and "output" have none.
    return !IsConnectorOperand(var.m_name) || IsOutputOperand(inst, var.m_name);
}

// pVar->GetValue(pLane): the float and int variables (nearly all) without
// the virtual call, as every lane of every variable is written each build.
void WriteLaneValue(const CVar& var, uint8_t* pLane)
{
    // The kind decides the cast, so it must agree with the variable's real class. memcpy puts no
    // alignment demand on the lane's address.
    switch (var.m_kind)
    {
    case CVar::kindFloat:
        std::memcpy(pLane, &static_cast<const CVarFloat&>(var).m_value, sizeof(float));
        break;
    case CVar::kindInt:
        std::memcpy(pLane, &static_cast<const CVarInt&>(var).m_value, sizeof(int32_t));
        break;
    default:
        var.GetValue(pLane);
        break;
    }
}

void NoteFirst(std::vector<CVar*>& connectors, int first, int count, int index, CVar* pVar)
{
    // The index is tested against its own side before first is added; otherwise "in2" of a
    // component with two inputs would land in the slot of "out0". The slot test lets the earliest
    // variable of a name win, and an index of -1 drops out here.
    if (index >= 0 && index < count && !connectors[size_t(first + index)])
        connectors[size_t(first + index)] = pVar;
}
}

void CCodeVarRoles::Refresh(const CInst& inst, const CCode& code)
{
    const int inputs = inst.GetInputCount();
    const int outputs = inst.GetOutputCount();
    // Stamp and connector counts are what Update compares, so they are stored together with the
    // lists built from them. The lists hold plain pointers into the code's variables and own
    // nothing.
    m_stamp = code.GetVarListStamp();
    m_inputs = inputs;
    m_outputs = outputs;
    m_connectors.assign(size_t(inputs + outputs), nullptr);
    m_private.clear();
    m_stored.clear();
    for (int i = 0; i < code.GetVarCount(); i++)
    {
        CVar* pVar = code.GetVar(i);
        NoteFirst(m_connectors, 0, inputs, ConnectorOperandIndex(pVar->m_name, "in"), pVar);
        NoteFirst(m_connectors, inputs, outputs, ConnectorOperandIndex(pVar->m_name, "out"), pVar);
        // The two lists differ in the outputs: "out0" is stored but not private, since its block
        // comes from AllocateOutputBlocks. A name such as "index" is in neither.
        if (!IsConnectorOperand(pVar->m_name))
            m_private.push_back({ code.GetFirstOfName(i), pVar });
        if (HasOwnStorage(inst, *pVar))
            m_stored.push_back(pVar);
    }
}

void AllocateCodeOffsets(CInst& inst, CCode* pCode, uint32_t passId, int& offset, int outputBlockBytes,
                         std::vector<int>& outOffsets, CCodeVarRoles* pRoles)
{
    // Layout: this component's output blocks, then everything upstream,
    // then its private variables.
    CCodeVarRoles found;
    // Without a code pRoles may stay null: both halves test pCode before they read it. The local
    // roles live until the function returns, long enough for both.
    if (pCode)
    {
        if (!pRoles)
            pRoles = &found;
        pRoles->Update(inst, *pCode);
    }
    AllocateOutputBlocks(inst, pCode, pRoles, offset, outputBlockBytes, outOffsets);
    for (int i = 0; i < inst.GetInputCount(); i++)
        inst.GetInputAt(short(i))->R2L_AllocateOffsets(passId, offset);
    // This has to follow the inputs' allocation, because binding "in<i>" reads the offset each
    // input has by then.
    AllocateOwnVariables(inst, pCode, pRoles, offset);
}

void AllocateOutputBlocks(CInst& inst, CCode* pCode, const CCodeVarRoles* pRoles, int& offset,
                          int outputBlockBytes, std::vector<int>& outOffsets)
{
    const int outputs = inst.GetOutputCount();
    // The clamp keeps a negative count from turning into a huge size_t.
    outOffsets.resize(size_t(std::max(outputs, 0)));
    for (int i = 0; i < outputs; i++)
    {
        if (pCode)
        {
            if (CVar* pVar = pRoles->Output(i))
                pCode->SetVarAddress(pVar, offset);
        }
        // Recorded even when no code or variable claims the output. With offset 100, two outputs
        // and 16-byte blocks, the entries are 100 and 116, and offset leaves as 132.
        outOffsets[size_t(i)] = offset;
        offset += outputBlockBytes;
    }
}

void AllocateOwnVariables(CInst& inst, CCode* pCode, const CCodeVarRoles* pRoles, int& offset)
{
    if (!pCode)
        return;
    for (const CCodeVarRoles::CPrivate& var : pRoles->Private())
    {
        // A repeated name addresses its first variable, as the relocations do.
        pCode->SetVarAddress(var.pFirst, offset);
        offset += var.pVar->GetDataSize();
    }
    // Inputs take no space here: their operands point at the data the upstream side already
    // allocated.
    for (int i = 0; i < inst.GetInputCount(); i++)
    {
        if (CVar* pVar = pRoles->Input(i))
            pCode->SetVarAddress(pVar, inst.GetInputAt(short(i))->R2L_GetOffset());
    }
}

int CodeStageSize(CInst& inst, const CCode* pCode, uint32_t passId, int section)
{
    int size = 0;
    for (int i = 0; i < inst.GetInputCount(); i++)
        size += inst.GetInputAt(short(i))->R2L_GetCodeSize(passId, section);
    return size + OwnStageSize(pCode, section);
}

int OwnStageSize(const CCode* pCode, int section)
{
    return pCode ? pCode->GetStageSize(section) : 0;
}

void AppendOwnStage(const CCode* pCode, int section, uint8_t* pBuffer, int& writePos)
{
    if (!pCode)
        return;
    const int size = pCode->GetStageSize(section);
    // An empty stage is skipped, so its pointer is never handed to memcpy.
    if (size > 0)
        std::memcpy(pBuffer + writePos, pCode->GetStage(section), size_t(size));
    writePos += size;
}

void CompileCodeStage(CInst& inst, const CCode* pCode, uint32_t passId, int dataBase, int section,
                      uint8_t* pBuffer, int& writePos)
{
    // Inputs go first, so their bytes stand ahead of this component's own in the section.
    for (int i = 0; i < inst.GetInputCount(); i++)
        inst.GetInputAt(short(i))->R2L_Compile(passId, dataBase, section, pBuffer, writePos);
    AppendOwnStage(pCode, section, pBuffer, writePos);
}

uint8_t* CodeLaneAddress(uint8_t* pDataArea, const CVar* pVar, int lane)
{
    // For a variable at address 64, lane 3 lies at 64 + 24 = 88 for a double and at 64 + 12 = 76
    // for any other kind. The address must have been set by the offset pass.
    const int laneBytes = pVar->m_kind == CVar::kindDouble ? 8 : 4;
    return pDataArea + pVar->m_address + laneBytes * lane;
}

void InitInputLanes(CInst& inst, uint32_t passId, CSoundProcess* pVoices, int lane)
{
    for (int i = 0; i < inst.GetInputCount(); i++)
        inst.GetInputAt(short(i))->R2L_InitSound(passId, pVoices, lane);
}

uint8_t* InitCodeLane(CInst& inst, const CCode* pCode, uint32_t passId, CSoundProcess* pVoices, int lane,
                      CCodeVarRoles* pRoles)
{
    InitInputLanes(inst, passId, pVoices, lane);
    return WriteCodeLane(inst, pCode, passId, pVoices, lane, pRoles);
}

uint8_t* WriteCodeLane(CInst& inst, const CCode* pCode, uint32_t /*passId*/, CSoundProcess* pVoices, int lane,
                       CCodeVarRoles* pRoles)
{
    uint8_t* pData = pVoices ? pVoices->GetDataArea() : nullptr;
    // Only this component's own values are skipped here; InitCodeLane has already passed the lane
    // on to the inputs.
    if (!pCode || !pData)
        return pData;
    if (pRoles)
    {
        pRoles->Update(inst, *pCode);
        for (const CVar* pVar : pRoles->Stored())
            WriteLaneValue(*pVar, CodeLaneAddress(pData, pVar, lane));
        return pData;
    }
    // Without kept roles the names are tested again on each call, by the same rule that fills
    // Stored(), so both ways write the same variables.
    for (int i = 0; i < pCode->GetVarCount(); i++)
    {
        const CVar* pVar = pCode->GetVar(i);
        if (HasOwnStorage(inst, *pVar))
            WriteLaneValue(*pVar, CodeLaneAddress(pData, pVar, lane));
    }
    return pData;
}
