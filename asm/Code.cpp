// CCode: stage buffers, variables and relocation, table references, the
// text dump, event code and the static-code export. The stored record is in
// CodeBinaryFormat.cpp; filling from assembly text is CAssCode's.
#include "asm/Code.h"

#include "asm/WaveTables.h"
#include "platform/base/Exception.h"
#include "platform/crt/CrtNumber.h"
#include "platform/window/Clipboard.h"

#include <cstring>

// Keeps the generated code of one object as four stage byte buffers, together with the variables
// and wave tables whose addresses the bytes contain. Code is filled in by the assembler, by the
// hex and text import, by cloning or by taking another object's content; SetVarAddress and
// PatchTableReferences then write real addresses into the recorded 32-bit fields. Patching depends
// on the stage sizes, so these must be set first. Each change of the variable list has to renew
// the cached name check. The same object also holds event handlers and event variables, passes
// handler text to a registered runner, and sends results out through its owner.
int StageOfDirective(int directive)
{
    // Directives count in running order, but the two middle stages are numbered the other way
    // round: directive 1 gives stage 2 and directive 2 gives stage 1. DumpText lists the stages in
    // the same order.
    static const int stages[CODE_STAGE_COUNT] = { 0, 2, 1, 3 };
    return (directive >= 0 && directive < CODE_STAGE_COUNT) ? stages[directive] : -1;
}

namespace
{
void CheckStage(const char* where, int stage)
{
    if (stage < 0 || stage >= CODE_STAGE_COUNT)
        throw CInvalidArgException(std::string(where) + ": stage out of range");
}

// Stores byte by byte, so the field may lie at any alignment. 0x12345678 becomes 78 56 34 12, the
// order x86 reads.
void WriteLe32(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}

// True when all four bytes of a field lie within the used size, not just the capacity. With size
// 10, offset 6 passes (6 + 4 = 10) and 7 does not. The 64-bit sum keeps an offset near the 32-bit
// limit from wrapping to a small number.
bool CCode::FieldInside(const CStage& st, uint32_t offset)
{
    return st.m_pData && uint64_t(offset) + 4 <= uint64_t(st.m_size > 0 ? st.m_size : 0);
}

CCode::CCode() = default;

CCode::CCode(CCodeOwner* pOwner, int capacity0, int capacity1, int capacity2, int capacity3) : m_pOwner(pOwner)
{
    const int capacities[CODE_STAGE_COUNT] = { capacity0, capacity1, capacity2, capacity3 };
    for (int s = 0; s < CODE_STAGE_COUNT; s++)
        AllocateStage(s, capacities[s]);
}

CCode::~CCode()
{
    for (int s = 0; s < CODE_STAGE_COUNT; s++)
        FreeStage(s);
}

// Replaces the stage with an owned, zeroed buffer and size 0; the caller sets the size once bytes
// are in. The stage index is not checked here, so callers must pass 0 to 3.
void CCode::AllocateStage(int stage, int capacity)
{
    if (capacity < 0)
        throw CInvalidArgException("CCode: negative stage capacity");
    // Frees before allocating: if the allocation throws, the stage is left empty and does not
    // point at deleted memory.
    FreeStage(stage);
    CStage& st = m_stages[stage];
    // One byte more than the capacity, so even a stage of capacity 0 has a buffer of its own.
    st.m_pData = new uint8_t[static_cast<size_t>(capacity) + 1]();
    st.m_capacity = capacity;
    st.m_size = 0;
    st.m_owned = true;
}

// Deletes only a buffer this object allocated. An attached one belongs to whoever attached it and
// is merely forgotten.
void CCode::FreeStage(int stage)
{
    CStage& st = m_stages[stage];
    if (st.m_owned)
        delete[] st.m_pData;
    st = CStage();
}

// Copies connectors, variables and stage bytes as they stand, including addresses already patched
// in. Table reference lists, event handlers and event variables are not copied, so
// PatchTableReferences has nothing to patch in a clone.
std::unique_ptr<CCode> CCode::Clone(CCodeOwner* pNewOwner) const
{
    auto pClone = std::make_unique<CCode>();
    pClone->m_pOwner = pNewOwner;
    pClone->m_inNames.Copy(m_inNames);
    pClone->m_inTypes.Copy(m_inTypes);
    pClone->m_outNames.Copy(m_outNames);
    pClone->m_outTypes.Copy(m_outTypes);
    for (const auto& pVar : m_vars)
        pClone->m_vars.push_back(pVar->Clone());
    // Checked here, once for the class's code, not once for every copy.
    pClone->m_nameCheck = VarNamesDistinct() ? NameCheck::distinct : NameCheck::repeated;
    for (int s = 0; s < CODE_STAGE_COUNT; s++)
    {
        const CStage& st = m_stages[s];
        // The clone's capacity is the source's used size, so spare room is not carried over and
        // the clone's stages cannot grow in place.
        pClone->AllocateStage(s, st.m_size);
        if (st.m_size > 0)
            std::memcpy(pClone->m_stages[s].m_pData, st.m_pData, static_cast<size_t>(st.m_size));
        pClone->m_stages[s].m_size = st.m_size;
    }
    return pClone;
}

uint8_t* CCode::GetStage(int stage)
{
    CheckStage("CCode::GetStage", stage);
    return m_stages[stage].m_pData;
}

const uint8_t* CCode::GetStage(int stage) const
{
    CheckStage("CCode::GetStage", stage);
    return m_stages[stage].m_pData;
}

int CCode::GetStageSize(int stage) const
{
    CheckStage("CCode::GetStageSize", stage);
    return m_stages[stage].m_size;
}

int CCode::GetStageCapacity(int stage) const
{
    CheckStage("CCode::GetStageCapacity", stage);
    return m_stages[stage].m_capacity;
}

// Keeps the size within the capacity. FieldInside and the byte loops trust this, so the size must
// not be raised past the buffer some other way.
void CCode::SetStageSize(int stage, int size)
{
    CheckStage("CCode::SetStageSize", stage);
    if (size < 0 || size > m_stages[stage].m_capacity)
        throw CInvalidArgException("CCode::SetStageSize: size beyond the stage's capacity");
    m_stages[stage].m_size = size;
}

// Makes the stage use a buffer owned elsewhere, which must stay valid until DetachStage or a
// replacement. The size is not set here: SetStageSize has to follow before addresses can be
// patched into the buffer.
void CCode::AttachStage(int stage, uint8_t* pBuffer, int capacity)
{
    CheckStage("CCode::AttachStage", stage);
    FreeStage(stage);
    CStage& st = m_stages[stage];
    st.m_pData = pBuffer;
    st.m_capacity = pBuffer ? capacity : 0;
    st.m_owned = false;
}

// Leaves a stage with its own buffer alone, so calling it on a stage that was never attached loses
// no code.
void CCode::DetachStage(int stage)
{
    CheckStage("CCode::DetachStage", stage);
    if (!m_stages[stage].m_owned)
        m_stages[stage] = CStage();
}

CVar* CCode::GetVar(int index) const
{
    if (index < 0 || index >= GetVarCount())
        throw CInvalidArgException("CCode::GetVar: index out of range");
    return m_vars[static_cast<size_t>(index)].get();
}

// Searches in list order, so of several variables with one name the earliest is found.
CVar* CCode::FindVar(const CString& name) const
{
    for (const auto& pVar : m_vars)
    {
        if (pVar->m_name == name)
            return pVar.get();
    }
    return nullptr;
}

// Compares each name with those before it and keeps the answer, as the cost grows with the square
// of the count: 10 distinct names take 45 comparisons. The answer holds until VarListChanged
// resets it.
bool CCode::VarNamesDistinct() const
{
    if (m_nameCheck == NameCheck::unknown)
    {
        m_nameCheck = NameCheck::distinct;
        for (size_t i = 1; i < m_vars.size() && m_nameCheck == NameCheck::distinct; i++)
        {
            for (size_t j = 0; j < i; j++)
            {
                if (m_vars[j]->m_name == m_vars[i]->m_name)
                {
                    m_nameCheck = NameCheck::repeated;
                    break;
                }
            }
        }
    }
    return m_nameCheck == NameCheck::distinct;
}

// Gives the variable that a search by name would find. For names a, b, a, index 2 gives entry 0.
// When the names are known to be distinct the search is skipped.
CVar* CCode::GetFirstOfName(int index) const
{
    CVar* pVar = GetVar(index);
    return VarNamesDistinct() ? pVar : FindVar(pVar->m_name);
}

// One counter serves all code objects, so two variable lists never receive the same stamp from it.
// The first value is 1.
uint64_t CCode::NewVarListStamp()
{
    // Main thread only, as every CCode; 64 bits do not wrap.
    static uint64_t s_last = 0;
    return ++s_last;
}

// Needed with every change of m_vars: without it VarNamesDistinct could answer for the old list,
// and the stamp would not show that the list is a new one.
void CCode::VarListChanged()
{
    m_nameCheck = NameCheck::unknown;
    m_varListStamp = NewVarListStamp();
}

// Appends without looking for the same name. The returned pointer stays good as the list grows,
// because the list holds owning pointers and the variable itself does not move.
CVar* CCode::AddVar(std::unique_ptr<CVar> pVar)
{
    VarListChanged();
    m_vars.push_back(std::move(pVar));
    return m_vars.back().get();
}

// An unknown name is passed over silently.
void CCode::SetVarAddress(const CString& name, int32_t address)
{
    if (CVar* pVar = FindVar(name))
        SetVarAddress(pVar, address);
}

// Stores the address and writes it into every recorded field of the variable. It may be called
// again with a new address, since each field is overwritten whole and not added to.
void CCode::SetVarAddress(CVar* pVar, int32_t address)
{
    pVar->m_address = address;
    // The compile sets every variable of every component: the list is read
    // directly, not item by checked item.
    const CVar::CReference* pRefs = pVar->GetReferences();
    const int count = pVar->GetReferenceCount();
    for (int i = 0; i < count; i++)
    {
        const CVar::CReference& ref = pRefs[i];
        if (ref.stage >= CODE_STAGE_COUNT)
            continue;
        const CStage& st = m_stages[ref.stage];
        // A reference outside the used bytes is skipped without an error, which covers stages not
        // filled yet.
        if (!FieldInside(st, ref.offset))
            continue;
        // The aux value counts 4-byte steps: address 0x1000 with aux 3 writes 0x100C.
        WriteLe32(st.m_pData + ref.offset, static_cast<uint32_t>(address) + 4u * ref.aux);
    }
}

// Packs table and stage into one number: stage 1 keeps the plain table code, stage 2 adds 50 and
// stage 3 adds 100, so code 3 in stage 2 is kept as 53. A stage out of range is ignored, not
// thrown.
void CCode::AddTableReference(const CString& tableName, uint32_t offset, int stage)
{
    if (stage < 0 || stage >= CODE_STAGE_COUNT)
        return;
    uint16_t code = static_cast<uint16_t>(WaveTableCode(tableName));
    // Stage 0 has lists of its own, because an unshifted code in the shared lists already means
    // stage 1.
    if (stage == 0)
    {
        m_initTableRefCodes.Add(code);
        m_initTableRefOffsets.Add(offset);
        return;
    }
    if (stage == 2)
        code += 50;
    else if (stage == 3)
        code += 100;
    m_tableRefCodes.Add(code);
    m_tableRefOffsets.Add(offset);
}

// Writes the table addresses into the recorded fields. The addresses are looked up at each call,
// so it can be repeated after they change.
void CCode::PatchTableReferences()
{
    auto patch = [this](int stage, int table, uint32_t offset)
    {
        const CStage& st = m_stages[stage];
        // Skips a code that names no known table and a field outside the stage's used bytes.
        if (table < waveTableSine || table > waveTableTriangle || !FieldInside(st, offset))
            return;
        WriteLe32(st.m_pData + offset, GetWaveTableAddress(table));
    };
    for (int i = 0; i < m_tableRefCodes.GetSize(); i++)
    {
        const int code = m_tableRefCodes[i];
        // Undoes the packing of AddTableReference, testing the higher offset first: 53 is below
        // 100 but not below 50, so it is stage 2, table 53 - 50 = 3.
        const int stage = code >= 100 ? 3 : code >= 50 ? 2 : 1;
        patch(stage, code - (stage == 3 ? 100 : stage == 2 ? 50 : 0), m_tableRefOffsets[i]);
    }
    for (int i = 0; i < m_initTableRefCodes.GetSize(); i++)
        patch(0, m_initTableRefCodes[i], m_initTableRefOffsets[i]);
}

CString CCode::DumpText() const
{
    CString text = "----- inputs -----\r\n";
    for (int i = 0; i < m_inNames.GetSize(); i++)
        text.AppendFormat("type=%d name=%s\r\n", m_inTypes[i], m_inNames[i].GetString());
    text += "----- outputs -----\r\n";
    for (int i = 0; i < m_outNames.GetSize(); i++)
        text.AppendFormat("type=%d name=%s\r\n", m_outTypes[i], m_outNames[i].GetString());
    text += "----- vars -----\r\n";
    for (const auto& pVar : m_vars)
        text += pVar->GetString();

    // Stages in running order, labelled by it.
    static const struct
    {
        int stage;
        const char* header;
    } order[CODE_STAGE_COUNT] = {
        { 0, "----- stageInit -----\r\n" },
        { 2, "\r\n----- stage1 -----\r\n" },
        { 1, "\r\n----- stage2 -----\r\n" },
        { 3, "\r\n----- stage3 -----\r\n" },
    };
    for (const auto& entry : order)
    {
        const CStage& st = m_stages[entry.stage];
        text += entry.header;
        text.AppendFormat("size=%d", st.m_size);
        for (int i = 0; i < st.m_size; i++)
        {
            // Starts a row every ten bytes, headed by the decimal offset of its first byte.
            if (i % 10 == 0)
                text.AppendFormat("\r\n%.3d--", i);
            text.AppendFormat("%.2X ", st.m_pData[i]);
        }
    }
    return text;
}

// ---- event code ----

void CCode::AddHandler(const CString& input, const CString& event, const CString& code)
{
    m_eventHandlers.push_back(std::make_unique<CCodeEventHandler>(input, event, code));
}

void CCode::ClearHandlers()
{
    m_eventHandlers.clear();
}

const CCodeEventHandler* CCode::GetHandler(int index) const
{
    if (index < 0 || index >= GetHandlerCount())
        throw CInvalidArgException("CCode::GetHandler: index out of range");
    return m_eventHandlers[static_cast<size_t>(index)].get();
}

// The first handler for the pair wins, so one added later for the same input and event is not
// reached. An empty result stands both for no handler and for a handler without code.
CString CCode::FindHandlerCode(const CString& input, const CString& event) const
{
    for (const auto& pHandler : m_eventHandlers)
    {
        if (pHandler->m_sInput == input && pHandler->m_sEvent == event)
            return pHandler->m_sCode;
    }
    return CString();
}

void CCode::RunHandler(const CString& input, const char* event)
{
    // The handler may change the handler list; run a copy of its text.
    const CString code = FindHandlerCode(input, event);
    // Without a registered runner the event is dropped. With one, the runner is called even when
    // no handler was found, and then gets empty text.
    if (EventCodeRunner runner = GetEventCodeRunner())
        runner(code, this);
}

void CCode::RunTrigger(const CString& input)
{
    RunHandler(input, "trigger");
}

// The runner receives only the text and this object, so the message is stored in members before
// the call. Each value is cut to 8 bits (300 becomes 44), and the last message stays there
// afterwards.
void CCode::RunMidi(const CString& input, int status, int channel, int data1, int data2)
{
    m_midiStatus = static_cast<uint8_t>(status);
    m_midiChannel = static_cast<uint8_t>(channel);
    m_midiData1 = static_cast<uint8_t>(data1);
    m_midiData2 = static_cast<uint8_t>(data2);
    RunHandler(input, "midievent");
}

CString CCode::GetEventCodeText() const
{
    CString text = m_eventGlobalCode;
    for (const auto& pHandler : m_eventHandlers)
        text += pHandler->GetListing();
    return text;
}

// Every output with the name gets the trigger, each under a new id. Without an owner nothing is
// sent.
void CCode::SendTrigger(const CString& output)
{
    if (!m_pOwner)
        return;
    for (int i = 0; i < m_pOwner->GetOutputCount(); i++)
    {
        if (m_pOwner->GetOutputName(i) == output)
            m_pOwner->SendTriggerOut(i, m_pOwner->NewTriggerId());
    }
}

void CCode::SendMidi(const CString& output, int status)
{
    if (!m_pOwner)
        return;
    for (int i = 0; i < m_pOwner->GetOutputCount(); i++)
    {
        if (m_pOwner->GetOutputName(i) == output)
            m_pOwner->SendMidiOut(i, m_pOwner->NewTriggerId(), static_cast<uint8_t>(status));
    }
}

CEventVarFloat* CCode::FindEventVar(const CString& name) const
{
    for (const auto& pVar : m_eventVars)
    {
        if (pVar->m_name == name)
            return pVar.get();
    }
    return nullptr;
}

// The first assignment to a name creates the variable; later ones change its value.
void CCode::SetEventVar(const CString& name, float value)
{
    if (CEventVarFloat* pVar = FindEventVar(name))
        pVar->SetValue(value);
    else
        m_eventVars.push_back(std::make_unique<CEventVarFloat>(name, value));
}

// Reading an unknown name gives 0.0 and does not create the variable.
float CCode::GetEventVar(const CString& name) const
{
    const CEventVarFloat* pVar = FindEventVar(name);
    return pVar ? pVar->GetValue() : 0.0f;
}

// ---- static-code source export ----

bool CCode::CopyTextToClipboard(const CString& text)
{
    // An empty export must not wipe what the user copied before.
    return !text.IsEmpty() && SetClipboardText(text);
}

// Writes C++ source that rebuilds the code through AddSVar and the AddSCode calls. Only stages 1
// to 3 are exported; stage 0, the table references and the event code are left out.
CString CCode::ExportStaticSource(const CString& title) const
{
    CString text;
    text.Format("//----- %s -----\r\n", title.GetString());
    text += "\t\t\tm_pStaticCode=new CCode();\r\n";
    text += "\t\t\tCString sInputs=\"";
    for (int i = 0; i < m_inNames.GetSize(); i++)
        text.AppendFormat("%d:%s,", m_inTypes[i], m_inNames[i].GetString());
    text += "\";\r\n\t\t\tCString sOutputs=\"";
    for (int i = 0; i < m_outNames.GetSize(); i++)
        text.AppendFormat("%d:%s,", m_outTypes[i], m_outNames[i].GetString());
    text += "\";\r\n\t\t\tCString sVar;\r\n";
    for (const auto& pVar : m_vars)
        text += pVar->GetStaticText() + "\t\t\tm_pStaticCode->AddSVar(sVar);\r\n";
    for (int stage = 1; stage < CODE_STAGE_COUNT; stage++)
    {
        const CStage& st = m_stages[stage];
        text.AppendFormat("\t\t\tCString sCode%d=\"", stage);
        for (int i = 0; i < st.m_size; i++)
        {
            // Also true for the first byte, so the opening literal stays empty and each following
            // source line carries up to 40 bytes, or 80 hex digits.
            if (i % 40 == 0)
                text.AppendFormat("\";\r\n\t\t\tsCode%d+=\"", stage);
            text.AppendFormat("%.2X", st.m_pData[i]);
        }
        text.AppendFormat("\";\r\n\t\t\tm_pStaticCode->AddSCode%d(sCode%d);\r\n", stage, stage);
    }
    return text;
}

// Reads name, value and references separated by commas, and creates a float variable. From
// "gain,0.5,r1,r2," it takes gain, 0.5, r1 and r2. Each reference must end in a comma: without the
// last one, r2 would not be read.
void CCode::AddSVar(const CString& text)
{
    int start = text.Find(',');
    const CString name = start < 0 ? text : text.Left(start);
    start = start < 0 ? text.GetLength() : start + 1;
    const int valueEnd = text.Find(',', start);
    const float value = static_cast<float>(CrtAtof(text.Mid(start, (valueEnd < 0 ? text.GetLength() : valueEnd) - start)));
    auto pVar = std::make_unique<CVarFloat>(name, value);
    start = valueEnd < 0 ? text.GetLength() : valueEnd + 1;
    // Bounds the list: references past the first 1000 are ignored.
    for (int item = 0; item < 1000; item++)
    {
        const int end = text.Find(',', start);
        if (end < 0)
            break;
        pVar->AddReferenceText(text.Mid(start, end - start));
        start = end + 1;
    }
    VarListChanged();
    m_vars.push_back(std::move(pVar));
}

// Replaces the stage with bytes read from hex pairs. An odd last digit is dropped by the division.
// The stage must be 0 to 3, which neither this nor AllocateStage checks.
void CCode::AddSCode(int stage, const CString& hex)
{
    const int size = hex.GetLength() / 2;
    AllocateStage(stage, size);
    CStage& st = m_stages[stage];
    for (int i = 0; i < size; i++)
    {
        const int high = HexDigit(hex[2 * i]);
        const int low = HexDigit(hex[2 * i + 1]);
        // Like a base-16 conversion of the pair: it stops at a non-digit.
        st.m_pData[i] = static_cast<uint8_t>(high < 0 ? 0 : low < 0 ? high : high * 16 + low);
    }
    // Set last, since AllocateStage leaves the size at 0 and patching would skip every field.
    st.m_size = size;
}

// Moves connectors, variables, stages and table references out of other, which must be a different
// object: the stage loop frees this object's buffers before taking other's. The owner, event
// handlers and event variables of this object stay.
void CCode::TakeStoredContent(CCode& other)
{
    m_inNames = std::move(other.m_inNames);
    m_inTypes = std::move(other.m_inTypes);
    m_outNames = std::move(other.m_outNames);
    m_outTypes = std::move(other.m_outTypes);
    m_vars = std::move(other.m_vars);
    VarListChanged();
    for (int s = 0; s < CODE_STAGE_COUNT; s++)
    {
        FreeStage(s);
        m_stages[s] = other.m_stages[s];
        // The buffer pointer was copied together with its ownership. Without this reset both
        // destructors would delete the same buffer.
        other.m_stages[s] = CStage();
    }
    m_tableRefCodes = std::move(other.m_tableRefCodes);
    m_tableRefOffsets = std::move(other.m_tableRefOffsets);
    m_initTableRefCodes = std::move(other.m_initTableRefCodes);
    m_initTableRefOffsets = std::move(other.m_initTableRefOffsets);
}
