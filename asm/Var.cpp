// CVar and its kinds: text forms, initial values, relocation lists, cloning.
// The binary record (SaveBin/LoadBin) is in CodeBinaryFormat.cpp.
#include "asm/Var.h"

#include "platform/base/Exception.h"

#include "platform/crt/CrtNumber.h"
#include "platform/crt/CrtRand.h"

#include <cstring>

// Turns variables into text, writes their initial values into the data area and keeps their
// relocation lists. The base class builds the frame of both text forms and asks the concrete kind
// for the value part. Relocation items written by GetStaticText can be read back one by one
// through AddReferenceText, which ends in AddReference; there a list shared with a clone is copied
// before it grows. CreateVarOfKind supplies the blank object that a loader fills.
CString CVar::GetString() const
{
    CString text = m_name + GetValueText();
    // Relocations at offsets 16 and 32 of stage 0 give the line "  0.16,0.32,"; aux is not shown.
    // Without relocations there is no second line.
    if (GetReferenceCount() > 0)
    {
        text += "  ";
        for (int i = 0; i < GetReferenceCount(); i++)
            text.AppendFormat("%d.%d,", GetReferenceStage(i), static_cast<int>(GetReferenceOffset(i)));
        text += "\r\n";
    }
    return text;
}

void CVar::GetValue(void* /*pDest*/) const
{
}

// May replace or reallocate the list, so a pointer taken from GetReferences before the call must
// not be used after it.
void CVar::AddReference(uint32_t offset, uint16_t aux, uint16_t stage)
{
    // Copy on write: a clone's list stays as it was.
    if (!m_refs)
        m_refs = std::make_shared<std::vector<CReference>>();
    else if (m_refs.use_count() > 1)
        m_refs = std::make_shared<std::vector<CReference>>(*m_refs);
    m_refs->push_back({ offset, aux, stage });
}

const CVar::CReference& CVar::Reference(int index) const
{
    // Also covers a variable without a list: its count is 0, so every index throws before m_refs
    // is dereferenced.
    if (index < 0 || index >= GetReferenceCount())
        throw CInvalidArgException("CVar: relocation index out of range");
    return (*m_refs)[static_cast<size_t>(index)];
}

CString CVar::GetStaticText() const
{
    // An array's bracket opens before the quote and is closed by its value text: "buf" with 8
    // elements gives sVar["buf,8],"; while a float or int has sVar=" instead.
    CString text = m_kind == kindFloatArray ? "\t\t\tsVar[\"" : "\t\t\tsVar=\"";
    text += m_name + "," + GetStaticValueText() + ",";
    for (int i = 0; i < GetReferenceCount(); i++)
        text.AppendFormat("%d:%d:%d,", GetReferenceStage(i), static_cast<int>(GetReferenceOffset(i)), GetReferenceAux(i));
    text += "\";\r\n";
    return text;
}

void CVar::AddReferenceText(const CString& text)
{
    // "2:40:1" has its colons at 1 and 4, giving stage 2, offset 40 and aux 1. Parts that are
    // absent count as 0, so "7" is stage 7, offset 0.
    const int first = text.Find(':');
    const int second = first < 0 ? -1 : text.Find(':', first + 1);
    const int32_t stage = CrtAtoi(text.Left(first < 0 ? text.GetLength() : first));
    const int32_t offset = first < 0 ? 0 : CrtAtoi(text.Mid(first + 1, (second < 0 ? text.GetLength() : second) - first - 1));
    const int32_t aux = second < 0 ? 0 : CrtAtoi(text.Mid(second + 1));
    AddReference(static_cast<uint32_t>(offset), static_cast<uint16_t>(aux), static_cast<uint16_t>(stage));
}

// ---- CVarFloat ----

void CVarFloat::GetValue(void* pDest) const
{
    // Fills 4 bytes of the 16-byte block; the caller passes the address of the lane wanted.
    std::memcpy(pDest, &m_value, sizeof m_value);
}

CString CVarFloat::GetValueText() const
{
    CString text;
    text.Format("=%f\r\n", m_value);
    return text;
}

CString CVarFloat::GetStaticValueText() const
{
    CString text;
    text.Format("%f", m_value);
    return text;
}

// ---- CVarFloatArray ----

void CVarFloatArray::GetValue(void* pDest) const
{
    // Element i goes to pDest + 16 * i, so three elements land at 0, 16 and 32. The 12 bytes after
    // each value are left alone.
    auto* pLane = static_cast<unsigned char*>(pDest);
    for (int32_t i = 0; i < m_count; i++, pLane += 16)
    {
        float value;
        switch (m_fillMode)
        {
        case fillZero:
            value = 0.0f;
            break;
        case fillConstant:
            value = m_fillValue;
            break;
        case fillRandom:
        {
            // Every step rounded to single precision, one draw per element.
            const float unit = static_cast<float>(CrtRand() / 32767.0);
            // A draw of 0 yields m_randMin and one of 32767 yields m_randMax. Each call draws
            // anew, so two calls need not write the same values.
            const float scaled = unit * static_cast<float>(m_randMax - m_randMin);
            value = m_randMin + scaled;
            break;
        }
        default:
            // An unknown fill mode leaves the destination untouched.
            return;
        }
        std::memcpy(pLane, &value, sizeof value);
    }
}

int CVarFloatArray::GetDataSize() const
{
    // A count of zero or less takes no space instead of giving a negative size. At maxCount the
    // product is 2^28, which still fits an int.
    return m_count > 0 ? m_count * 16 : 0;
}

CString CVarFloatArray::GetValueText() const
{
    CString text;
    text.Format("[%d]", m_count);
    switch (m_fillMode)
    {
    case fillZero:
        text += "=Zero\r\n";
        break;
    case fillConstant:
        text.AppendFormat("=%f\r\n", m_fillValue);
        break;
    case fillRandom:
        text.AppendFormat("=rand(%f,%f)\r\n", m_randMin, m_randMax);
        break;
    default:
        break;
    }
    return text;
}

CString CVarFloatArray::GetStaticValueText() const
{
    CString text;
    text.Format("%d]", m_count);
    return text;
}

// ---- CVarInt ----

void CVarInt::GetValue(void* pDest) const
{
    // m_table is not consulted: for a wave table, m_value must already hold its current address.
    std::memcpy(pDest, &m_value, sizeof m_value);
}

CString CVarInt::GetValueText() const
{
    CString text;
    text.Format("=%d\r\n", m_value);
    return text;
}

CString CVarInt::GetStaticValueText() const
{
    CString text;
    text.Format("%d", m_value);
    return text;
}

// ---- CVarDouble ----

void CVarDouble::GetValue(void* pDest) const
{
    // Writes one 8-byte lane of the 32-byte block.
    std::memcpy(pDest, &m_value, sizeof m_value);
}

CString CVarDouble::GetValueText() const
{
    CString text;
    text.Format("=%f\r\n", m_value);
    return text;
}

CString CVarDouble::GetStaticValueText() const
{
    CString text;
    text.Format("%f", m_value);
    return text;
}

// The caller must test for null before loading. The array starts with no elements, so its data
// size is 0 until it is filled.
std::unique_ptr<CVar> CreateVarOfKind(int kind)
{
    switch (kind)
    {
    case CVar::kindFloat:
        return std::make_unique<CVarFloat>("load", 0.0f);
    case CVar::kindFloatArray:
        return std::make_unique<CVarFloatArray>("load", 0);
    case CVar::kindInt:
        return std::make_unique<CVarInt>("load", 0);
    case CVar::kindDouble:
        return std::make_unique<CVarDouble>("load", 0.0);
    default:
        return nullptr;
    }
}
