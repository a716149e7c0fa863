// CInstOutput: the four converting pulls (Float, Int, Boolean and String
// asked of an output of any type) and the true words.
#include "core/InstOutput.h"

#include "asm/Code.h"
#include "catalogue/ConnType.h"
#include "core/Graph.h"
#include "core/Inst.h"
#include "settings/ProcessFlags.h"
#include "platform/crt/CrtFormat.h"
#include "platform/crt/CrtNumber.h"

#include <cmath>
#include <cstdint>

namespace
{

// Truncation towards zero after a nudge of 0.00001 away from zero, in
// double precision, so that 2.999999 reads as 3 and 2.99999 as 2. A value
// beyond the 32-bit range (or NaN) gives the processor's "integer
// indefinite", as a plain conversion did on the original platform.
int FloatToInt(float x)
{
    // The sum is done in double because single precision would lose the nudge on larger values:
    // floats near 1000 are about 0.00006 apart. The sign test mirrors the nudge for negatives, so
    // -2.999999 becomes -3.
    const double nudged = x >= 0.0f ? static_cast<double>(x) + 0.00001 : static_cast<double>(x) - 0.00001;
    // The range test is written as a negated "inside" test because NaN fails both comparisons and
    // so lands here too. Casting such a value to int would be undefined behaviour.
    if (!(nudged > -2147483649.0 && nudged < 2147483648.0))
        return INT32_MIN;
    return static_cast<int>(nudged);
}

// Joins the formatted elements. The format callable supplies each line end, so the last element
// has one too: the integers 1 and 2 give "1\r\n2\r\n". With a count of 0 the pointer is not read
// and the text is empty.
template <class T, class Format>
CString Lines(const T* pValues, size_t count, Format format)
{
    CString text;
    for (size_t i = 0; i < count; i++)
        text += format(pValues[i]);
    return text;
}

// Used for float array and graph elements. The exact-floats setting is not consulted here; it
// affects single Float values only.
CString FloatLine(float value)
{
    return CString(CrtFormatF(value) + "\r\n");
}

}

// The whole text must match: nothing is trimmed, so "true " with a trailing space is not a true
// word, and neither is "1". The copy is needed because MakeUpper changes the string in place.
bool IsTrueWord(const CString& text)
{
    CString upper(text);
    upper.MakeUpper();
    return upper == "TRUE" || upper == "YES" || upper == "T" || upper == "Y" || upper == "ON";
}

// Does a full pull of the array or graph just to read its size; a null answer counts as 0. The
// owner is not checked here, so callers must have ruled out a null one first.
int CInstOutput::OwnerElementCount(uint32_t triggerId)
{
    switch (GetType())
    {
    case ConnFloatArray:
    {
        const FloatVector* p = m_pOwner->R2L_GetFloatArray(triggerId, m_index);
        return p ? static_cast<int>(p->size()) : 0;
    }
    case ConnIntArray:
    {
        const IntVector* p = m_pOwner->R2L_GetIntArray(triggerId, m_index);
        return p ? static_cast<int>(p->size()) : 0;
    }
    case ConnStringArray:
    {
        const StringVector* p = m_pOwner->R2L_GetStringArray(triggerId, m_index);
        return p ? static_cast<int>(p->size()) : 0;
    }
    case ConnGraph:
    {
        const Graph* p = m_pOwner->R2L_GetGraph(triggerId, m_index);
        return p ? p->GetCount() : 0;
    }
    default:
        return 0;
    }
}

float CInstOutput::R2L_GetFloat(uint32_t triggerId)
{
    if (!m_pOwner)
        return 0.0f;
    switch (GetType())
    {
    case ConnString:
        // The owner is asked twice, as stored schematics expect of their
        // string components (each pull may advance a counter).
        if (IsTrueWord(m_pOwner->R2L_GetString(triggerId, m_index, nullptr)))
            return 1.0f;
        // This parses the text of the second pull, which can differ from the one tested above.
        return static_cast<float>(CrtAtof(m_pOwner->R2L_GetString(triggerId, m_index, nullptr)));
    case ConnInt:
        return static_cast<float>(m_pOwner->R2L_GetInt(triggerId, m_index));
    case ConnTrigger:
        return 0.0f;
    case ConnBoolean:
        return m_pOwner->R2L_GetBoolean(triggerId, m_index) ? 1.0f : 0.0f;
    case ConnFloatArray:
    case ConnIntArray:
    case ConnStringArray:
    case ConnGraph:
        return static_cast<float>(OwnerElementCount(triggerId));
    default:
        return m_pOwner->R2L_GetFloat(triggerId, m_index);
    }
}

int CInstOutput::R2L_GetInt(uint32_t triggerId)
{
    if (!m_pOwner)
        return 0;
    switch (GetType())
    {
    case ConnString:
        if (IsTrueWord(m_pOwner->R2L_GetString(triggerId, m_index, nullptr)))
            return 1;
        return CrtAtoi(m_pOwner->R2L_GetString(triggerId, m_index, nullptr));
    case ConnFloat:
        // The nudged conversion makes 0.999999 read as 1 rather than 0.
        return FloatToInt(m_pOwner->R2L_GetFloat(triggerId, m_index));
    case ConnTrigger:
        return 0;
    case ConnBoolean:
        return m_pOwner->R2L_GetBoolean(triggerId, m_index) ? 1 : 0;
    case ConnFloatArray:
    case ConnStringArray:
    case ConnGraph:
        return OwnerElementCount(triggerId);
    default:        // IntArray too: the owner's own integer
        return m_pOwner->R2L_GetInt(triggerId, m_index);
    }
}

bool CInstOutput::R2L_GetBoolean(uint32_t triggerId)
{
    if (!m_pOwner)
        return false;
    switch (GetType())
    {
    case ConnString:
        // Only the true words count and no number is parsed, so "1" is false here although the
        // integer pull reads it as 1.
        return IsTrueWord(m_pOwner->R2L_GetString(triggerId, m_index, nullptr));
    case ConnFloat:
        // An exact comparison without the nudge: 0.5 is true here while R2L_GetInt gives 0 for it.
        // NaN also counts as true.
        return m_pOwner->R2L_GetFloat(triggerId, m_index) != 0.0f;
    case ConnInt:
        return m_pOwner->R2L_GetInt(triggerId, m_index) != 0;
    case ConnTrigger:
        return false;
    case ConnFloatArray:
    case ConnStringArray:
    case ConnGraph:
        // Having at least one element is what counts, not the values: a float array holding a
        // single 0 is true.
        return OwnerElementCount(triggerId) > 0;
    default:        // IntArray too
        return m_pOwner->R2L_GetBoolean(triggerId, m_index);
    }
}

CString CInstOutput::R2L_GetString(uint32_t triggerId)
{
    return m_pOwner ? ConvertToString(triggerId) : CString();
}

// Relies on R2L_GetString having checked the owner. The local text stays empty in most branches
// and doubles as the answer for a null object.
CString CInstOutput::ConvertToString(uint32_t triggerId)
{
    CString text;
    switch (GetType())
    {
    case ConnFloat:
    {
        const float value = m_pOwner->R2L_GetFloat(triggerId, m_index);
        // One third shows as 0.333333 normally and as 0.33333334 with exact floats on.
        return CString(IsDisplayExactFloats() ? CrtFormatG8(value) : CrtFormatG(value));
    }
    case ConnInt:
        text.Format("%d", m_pOwner->R2L_GetInt(triggerId, m_index));
        return text;
    case ConnTrigger:
        return text;
    case ConnCode:
    {
        const CCode* pCode = m_pOwner->R2L_GetCode(triggerId, m_index);
        return pCode ? pCode->DumpText() : text;
    }
    case ConnBoolean:
        // "True" is matched by IsTrueWord in any letter case, so this text converts back to true,
        // and "False" to false.
        return m_pOwner->R2L_GetBoolean(triggerId, m_index) ? "True" : "False";
    case ConnFloatArray:
    {
        const FloatVector* p = m_pOwner->R2L_GetFloatArray(triggerId, m_index);
        return p ? Lines(p->data(), p->size(), FloatLine) : text;
    }
    case ConnIntArray:
    {
        const IntVector* p = m_pOwner->R2L_GetIntArray(triggerId, m_index);
        auto line = [](int32_t v) { CString s; s.Format("%d\r\n", v); return s; };
        return p ? Lines(p->data(), p->size(), line) : text;
    }
    case ConnStringArray:
    {
        const StringVector* p = m_pOwner->R2L_GetStringArray(triggerId, m_index);
        // Elements are copied unescaped, so one that contains a line break spreads over several
        // lines of the result.
        auto line = [](const CString& v) { CString s(v); s += "\r\n"; return s; };
        return p ? Lines(p->data(), p->size(), line) : text;
    }
    case ConnGraph:
    {
        const Graph* p = m_pOwner->R2L_GetGraph(triggerId, m_index);
        return p ? Lines(p->GetValues(), static_cast<size_t>(p->GetCount()), FloatLine) : text;
    }
    default:        // String and every other type: the owner's own text
        // One pull only, unlike the numeric conversions of a String output, which may ask twice.
        return m_pOwner->R2L_GetString(triggerId, m_index, nullptr);
    }
}
