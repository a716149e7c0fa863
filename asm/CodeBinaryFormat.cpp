// The stored record of compiled code: CCode::SaveBin/LoadBin and the
// variable records (CVar::SaveBin/LoadBin), with the older versions the
// reader accepts. Everything read is checked before it reaches a buffer.
#include "asm/Code.h"

#include "asm/WaveTables.h"
#include "platform/file/Archive.h"

#include <algorithm>
#include <limits>
#include <vector>

// Layout (little-endian; strings in the archive's string encoding):
//   uint8 input count, then (uint8 type, string name) each; the same for
//   outputs; int16 variable count, then the variable records; from version
//   37 int32 size + bytes of stage 0; then stages 1, 2, 3 the same way; from
//   version 26 uint8 count + (uint8 code, int16 offset) of the stage 1-3
//   table references; from version 92 the same for stage 0.
// Variable record: uint8 kind (from version 36; before, every record is a
//   float); string name; value (float, int32 element count, int32, double);
//   int32 address; int16 relocation count, then (offset: int32, int16
//   before version 39; uint8 stage; uint8 aux) each; arrays from version 38:
//   uint8 fill mode, then float value (mode 1) or float min, max (mode 2).
//
// Integer variables that hold a table's address ("int t = sine;") are
// stored as entries of the stage 1-3 table list with code 200 + table and
// the variable's index as offset. Older readers reduce such a code to 101-103,
// which names no table, so they patch nothing with it; this reader gives the
// variable the table's current address instead.

namespace
{
constexpr int kVarTableMarkBase = 200;

[[noreturn]] void Refuse(CArchiveException::Cause cause, const std::string& why)
{
    throw CArchiveException(cause, "Compiled code record: " + why);
}

template <class T>
T Read(CArchive& ar)
{
    T value;
    ar >> value;
    return value;
}

// Stored offsets are 16-bit fields; they are read as unsigned positions.
uint32_t ReadOffset16(CArchive& ar)
{
    return Read<uint16_t>(ar);
}

void CheckFits(int64_t value, int64_t limit, const char* what)
{
    if (value > limit)
        Refuse(CArchiveException::badIndex, std::string("too many ") + what + " to store");
}
}

// ---- variable records ----

void CVar::SaveBin(CArchive& ar) const
{
    CheckFits(GetReferenceCount(), std::numeric_limits<int16_t>::max(), "relocations of one variable");
    ar << static_cast<uint8_t>(m_kind) << m_name;
    SaveValue(ar);
    ar << m_address << static_cast<int16_t>(GetReferenceCount());
    for (int i = 0; i < GetReferenceCount(); i++)
    {
        if (GetReferenceStage(i) > 255 || GetReferenceAux(i) > 255 || GetReferenceOffset(i) > uint32_t(INT32_MAX))
            Refuse(CArchiveException::badIndex, "relocation of \"" + m_name.Std() + "\" does not fit the record");
        ar << static_cast<int32_t>(GetReferenceOffset(i)) << static_cast<uint8_t>(GetReferenceStage(i))
           << static_cast<uint8_t>(GetReferenceAux(i));
    }
    SaveFill(ar);
}

void CVar::LoadBin(CArchive& ar, uint16_t version)
{
    ar >> m_name;
    LoadValue(ar);
    ar >> m_address;
    const int16_t count = Read<int16_t>(ar);
    if (count < 0)
        Refuse(CArchiveException::badIndex, "negative relocation count");
    ClearReferences();
    for (int i = 0; i < count; i++)
    {
        uint32_t offset;
        if (version >= 39)
        {
            const int32_t stored = Read<int32_t>(ar);
            if (stored < 0)
                Refuse(CArchiveException::badIndex, "negative relocation offset");
            offset = static_cast<uint32_t>(stored);
        }
        else
        {
            offset = ReadOffset16(ar);
        }
        const uint8_t stage = Read<uint8_t>(ar);
        const uint8_t aux = Read<uint8_t>(ar);
        AddReference(offset, aux, stage);
    }
    LoadFill(ar, version);
}

void CVarFloat::SaveValue(CArchive& ar) const
{
    ar << m_value;
}

void CVarFloat::LoadValue(CArchive& ar)
{
    ar >> m_value;
}

void CVarFloatArray::SaveValue(CArchive& ar) const
{
    ar << m_count;
}

void CVarFloatArray::LoadValue(CArchive& ar)
{
    ar >> m_count;
    if (m_count < 0 || m_count > maxCount)
        Refuse(CArchiveException::badIndex, "float array element count out of range");
}

void CVarFloatArray::SaveFill(CArchive& ar) const
{
    ar << static_cast<uint8_t>(m_fillMode);
    if (m_fillMode == fillConstant)
        ar << m_fillValue;
    else if (m_fillMode == fillRandom)
        ar << m_randMin << m_randMax;
}

void CVarFloatArray::LoadFill(CArchive& ar, uint16_t version)
{
    if (version < 38)
        return;
    m_fillMode = Read<uint8_t>(ar);
    if (m_fillMode == fillConstant)
        ar >> m_fillValue;
    else if (m_fillMode == fillRandom)
        ar >> m_randMin >> m_randMax;
}

void CVarInt::SaveValue(CArchive& ar) const
{
    ar << m_value;
}

void CVarInt::LoadValue(CArchive& ar)
{
    ar >> m_value;
}

void CVarDouble::SaveValue(CArchive& ar) const
{
    ar << m_value;
}

void CVarDouble::LoadValue(CArchive& ar)
{
    ar >> m_value;
}

// ---- the code record ----

namespace
{
void SaveConnectors(CArchive& ar, const CStringArray& names, const CWordArray& types, const char* what)
{
    CheckFits(names.GetSize(), 255, what);
    ar << static_cast<uint8_t>(names.GetSize());
    for (int i = 0; i < names.GetSize(); i++)
        ar << static_cast<uint8_t>(types[i]) << names[i];
}

void LoadConnectors(CArchive& ar, CStringArray& names, CWordArray& types)
{
    const int count = Read<uint8_t>(ar);
    for (int i = 0; i < count; i++)
    {
        const uint8_t type = Read<uint8_t>(ar);
        names.Add(Read<CString>(ar));
        types.Add(type);
    }
}

void SaveTableRefs(CArchive& ar, const CWordArray& codes, const CDWordArray& offsets)
{
    for (int i = 0; i < codes.GetSize(); i++)
    {
        if (codes[i] > 255 || offsets[i] > 0xFFFF)
            Refuse(CArchiveException::badIndex, "table reference does not fit the record");
        ar << static_cast<uint8_t>(codes[i]) << static_cast<uint16_t>(offsets[i]);
    }
}

void LoadTableRefs(CArchive& ar, CWordArray& codes, CDWordArray& offsets)
{
    const int count = Read<uint8_t>(ar);
    for (int i = 0; i < count; i++)
    {
        const uint8_t code = Read<uint8_t>(ar);
        codes.Add(code);
        offsets.Add(ReadOffset16(ar));
    }
}

// Reads size bytes in slices, so that a damaged size fails at the end of
// the data instead of allocating whatever it claims.
std::vector<uint8_t> ReadStageBytes(CArchive& ar)
{
    const int32_t size = Read<int32_t>(ar);
    if (size < 0)
        Refuse(CArchiveException::badIndex, "negative stage size");
    std::vector<uint8_t> bytes;
    constexpr size_t slice = 65536;
    while (bytes.size() < static_cast<size_t>(size))
    {
        const size_t chunk = std::min(slice, static_cast<size_t>(size) - bytes.size());
        const size_t old = bytes.size();
        bytes.resize(old + chunk);
        if (ar.Read(bytes.data() + old, chunk) != chunk)
            Refuse(CArchiveException::endOfFile, "stage code runs past the end of the data");
    }
    return bytes;
}

bool FieldInStage(const CCode& code, int stage, uint32_t offset)
{
    return stage >= 0 && stage < CODE_STAGE_COUNT && uint64_t(offset) + 4 <= uint64_t(code.GetStageSize(stage));
}
}

void CCode::SaveBin(CArchive& ar) const
{
    // Integer variables holding a table travel as marks in the table list.
    CWordArray codes;
    CDWordArray offsets;
    codes.Copy(m_tableRefCodes);
    offsets.Copy(m_tableRefOffsets);
    for (int i = 0; i < GetVarCount(); i++)
    {
        const auto* pInt = m_vars[static_cast<size_t>(i)]->m_kind == CVar::kindInt
                               ? static_cast<const CVarInt*>(m_vars[static_cast<size_t>(i)].get())
                               : nullptr;
        if (pInt && pInt->m_table != waveTableNone)
        {
            codes.Add(static_cast<uint16_t>(kVarTableMarkBase + pInt->m_table));
            offsets.Add(static_cast<uint32_t>(i));
        }
    }
    CheckFits(GetVarCount(), std::numeric_limits<int16_t>::max(), "variables");
    CheckFits(codes.GetSize(), 255, "table references");
    CheckFits(m_initTableRefCodes.GetSize(), 255, "table references");

    SaveConnectors(ar, m_inNames, m_inTypes, "inputs");
    SaveConnectors(ar, m_outNames, m_outTypes, "outputs");
    ar << static_cast<int16_t>(GetVarCount());
    for (const auto& pVar : m_vars)
        pVar->SaveBin(ar);
    for (int s = 0; s < CODE_STAGE_COUNT; s++)
    {
        const CStage& st = m_stages[s];
        ar << static_cast<int32_t>(st.m_size);
        if (st.m_size > 0)
            ar.Write(st.m_pData, static_cast<size_t>(st.m_size));
    }
    ar << static_cast<uint8_t>(codes.GetSize());
    SaveTableRefs(ar, codes, offsets);
    ar << static_cast<uint8_t>(m_initTableRefCodes.GetSize());
    SaveTableRefs(ar, m_initTableRefCodes, m_initTableRefOffsets);
}

void CCode::LoadBin(CArchive& ar, uint16_t version)
{
    // Everything goes into a fresh object first: a damaged record must
    // leave this one as it was.
    CCode loaded;
    LoadConnectors(ar, loaded.m_inNames, loaded.m_inTypes);
    LoadConnectors(ar, loaded.m_outNames, loaded.m_outTypes);

    const int16_t varCount = Read<int16_t>(ar);
    if (varCount < 0)
        Refuse(CArchiveException::badIndex, "negative variable count");
    for (int i = 0; i < varCount; i++)
    {
        const int kind = version >= 36 ? int(Read<uint8_t>(ar)) : int(CVar::kindFloat);
        std::unique_ptr<CVar> pVar = CreateVarOfKind(kind);
        if (!pVar)
            Refuse(CArchiveException::badSchema, "unknown variable kind " + std::to_string(kind));
        pVar->LoadBin(ar, version);
        loaded.m_vars.push_back(std::move(pVar));
    }

    for (int s = version >= 37 ? 0 : 1; s < CODE_STAGE_COUNT; s++)
    {
        const std::vector<uint8_t> bytes = ReadStageBytes(ar);
        loaded.AllocateStage(s, static_cast<int>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), loaded.m_stages[s].m_pData);
        loaded.m_stages[s].m_size = static_cast<int>(bytes.size());
    }
    for (int s = 0; s < CODE_STAGE_COUNT; s++)
    {
        if (!loaded.m_stages[s].m_pData)
            loaded.AllocateStage(s, 0);
    }

    CWordArray codes;
    CDWordArray offsets;
    if (version >= 26)
        LoadTableRefs(ar, codes, offsets);
    if (version >= 92)
        LoadTableRefs(ar, loaded.m_initTableRefCodes, loaded.m_initTableRefOffsets);

    // Checks before anything is patched.
    for (const auto& pVar : loaded.m_vars)
    {
        for (int i = 0; i < pVar->GetReferenceCount(); i++)
        {
            if (!FieldInStage(loaded, pVar->GetReferenceStage(i), pVar->GetReferenceOffset(i)))
                Refuse(CArchiveException::badIndex, "relocation of \"" + pVar->m_name.Std() + "\" lies outside its stage");
        }
    }
    for (int i = 0; i < codes.GetSize(); i++)
    {
        const int code = codes[i];
        if (code >= kVarTableMarkBase)
        {
            const int table = code - kVarTableMarkBase;
            const uint32_t index = offsets[i];
            if (table < waveTableSine || table > waveTableTriangle || index >= loaded.m_vars.size()
                || loaded.m_vars[index]->m_kind != CVar::kindInt)
                Refuse(CArchiveException::badIndex, "table mark names no integer variable");
            static_cast<CVarInt*>(loaded.m_vars[index].get())->m_table = table;
            continue;
        }
        const int stage = code >= 100 ? 3 : code >= 50 ? 2 : 1;
        if (!FieldInStage(loaded, stage, offsets[i]))
            Refuse(CArchiveException::badIndex, "table reference lies outside its stage");
        loaded.m_tableRefCodes.Add(static_cast<uint16_t>(code));
        loaded.m_tableRefOffsets.Add(offsets[i]);
    }
    for (int i = 0; i < loaded.m_initTableRefCodes.GetSize(); i++)
    {
        if (!FieldInStage(loaded, 0, loaded.m_initTableRefOffsets[i]))
            Refuse(CArchiveException::badIndex, "table reference lies outside stage 0");
    }

    TakeStoredContent(loaded);
    PatchTableReferences();
    for (const auto& pVar : m_vars)
    {
        if (pVar->m_kind == CVar::kindInt)
        {
            auto* pInt = static_cast<CVarInt*>(pVar.get());
            if (pInt->m_table != waveTableNone)
                pInt->m_value = static_cast<int32_t>(GetWaveTableAddress(pInt->m_table));
        }
    }
}
