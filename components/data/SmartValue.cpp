// CSmartValue: forms by type, fetching with change detection, answers and
// the saved layout.
#include "components/data/SmartValue.h"

#include "catalogue/ConnType.h"
#include "components/data/ArraySupport.h"
#include "core/InstInput.h"

#include <cstring>

namespace
{

// Holds one value in a variant whose form is chosen by Reset and then steers the rest: Fetch, the
// getters, Save and Load each ask which alternative is active and act on that one, not on m_type.
// Reset must therefore run before Fetch or Load, since both write into the current form and
// neither changes it. Fetch overwrites the held value and reports whether it differed, which is
// the change detection its callers see.
constexpr ArgbColour kOpaqueBlack = 0xFF000000u;

// Stores the value and answers whether it differs from the one held.
template <class T>
bool Replace(T& held, const T& value)
{
    // Compared before the assignment below, which would otherwise make both sides equal.
    const bool changed = !(held == value);
    held = value;
    return changed;
}

// An array pulled from an input: copied, or emptied when none came.
template <class V>
bool ReplaceArray(V& held, const V* pValue)
{
    // Null counts as an empty array: going from {1, 2} to null reports a change once, and a second
    // null reports none.
    return Replace(held, pValue ? *pValue : V());
}

// Exact comparison field by field, so a NaN in either area makes them differ and Fetch reports a
// change.
bool SameArea(const Area& a, const Area& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}

void CSmartValue::Reset(int type, bool allowColour)
{
    // Kept even when the type gets no form, so Type() can name a type while Has() is false.
    m_type = type;
    // The type of each right-hand side picks the variant's alternative, so the suffixes and casts
    // matter: 0.0f selects float, int32_t(0) selects int32_t.
    switch (type)
    {
    case ConnString: m_value = CString(); break;
    case ConnFloat: m_value = 0.0f; break;
    case ConnInt: m_value = int32_t(0); break;
    case ConnArea: m_value = Area(); break;
    case ConnBoolean: m_value = false; break;
    case ConnFloatArray: m_value = FloatVector(); break;
    case ConnIntArray: m_value = IntVector(); break;
    case ConnStringArray: m_value = StringVector(); break;
    case ConnColour:
        if (allowColour)
        {
            m_value = kOpaqueBlack;
            break;
        }
        // A colour that is not allowed ends as monostate, so Fetch returns false without pulling
        // the input.
        [[fallthrough]];
    default: m_value = std::monostate(); break;
    }
}

bool CSmartValue::Fetch(CInstInput* pInput, uint32_t triggerId)
{
    if (!pInput)
        return false;
    if (CString* p = As<CString>())
        return Replace(*p, pInput->R2L_GetString(triggerId));
    if (float* p = As<float>())
    {
        const float value = pInput->R2L_GetFloat(triggerId);
        const bool changed = !(*p == value);    // NaN never equals: always changed
        *p = value;
        return changed;
    }
    if (int32_t* p = As<int32_t>())
        return Replace(*p, static_cast<int32_t>(pInput->R2L_GetInt(triggerId)));
    if (bool* p = As<bool>())
        return Replace(*p, pInput->R2L_GetBoolean(triggerId));
    if (Area* p = As<Area>())
    {
        const Area* pValue = pInput->R2L_GetArea(triggerId);
        // A missing area is stored as a default one, the same value Reset gives.
        const Area value = pValue ? *pValue : Area();
        const bool changed = !SameArea(*p, value);
        *p = value;
        return changed;
    }
    if (ArgbColour* p = As<ArgbColour>())
    {
        const ArgbColour* pValue = pInput->R2L_GetColor(triggerId);
        // The fallback equals Reset's initial colour, so a first fetch that yields none reports no
        // change.
        return Replace(*p, pValue ? *pValue : kOpaqueBlack);
    }
    if (FloatVector* p = As<FloatVector>())
    {
        // Element by element with ==, so a NaN element counts as changed.
        const FloatVector* pValue = pInput->R2L_GetFloatArray(triggerId);
        const FloatVector value = pValue ? *pValue : FloatVector();
        bool changed = value.size() != p->size();
        // The size test above ends the loop before it starts when lengths differ, so (*p)[i] stays
        // in range: 3 held and 5 fetched is a change with no element read.
        for (size_t i = 0; !changed && i < value.size(); i++)
            changed = !((*p)[i] == value[i]);
        *p = value;
        return changed;
    }
    if (IntVector* p = As<IntVector>())
        return ReplaceArray(*p, pInput->R2L_GetIntArray(triggerId));
    if (StringVector* p = As<StringVector>())
        return ReplaceArray(*p, pInput->R2L_GetStringArray(triggerId));
    return false;
}

float CSmartValue::GetFloat() const
{
    const float* p = As<float>();
    return p ? *p : 0.0f;
}

int32_t CSmartValue::GetInt() const
{
    const int32_t* p = As<int32_t>();
    return p ? *p : 0;
}

bool CSmartValue::GetBoolean() const
{
    const bool* p = As<bool>();
    return p ? *p : false;
}

CString CSmartValue::GetString() const
{
    const CString* p = As<CString>();
    return p ? *p : CString();
}

// These five point into the variant itself: writing through them changes the held value, and a
// Reset to another form destroys what they point to.
Area* CSmartValue::GetArea() { return As<Area>(); }
ArgbColour* CSmartValue::GetColour() { return As<ArgbColour>(); }
FloatVector* CSmartValue::GetFloatArray() { return As<FloatVector>(); }
IntVector* CSmartValue::GetIntArray() { return As<IntVector>(); }
StringVector* CSmartValue::GetStringArray() { return As<StringVector>(); }

void CSmartValue::Save(CArchive& ar) const
{
    // No type tag is written, so the bytes can only be read back by a holder that was Reset to the
    // same form.
    if (const CString* p = As<CString>())
        ar << *p;
    else if (const float* p = As<float>())
        ar << *p;
    else if (const int32_t* p = As<int32_t>())
        ar << *p;
    else if (const Area* p = As<Area>())
        ar << p->x << p->y << p->width << p->height;
    else if (const bool* p = As<bool>())
        ar << static_cast<uint8_t>(*p ? 1 : 0);
    else if (const FloatVector* p = As<FloatVector>())
        SaveArray(ar, *p);
    else if (const IntVector* p = As<IntVector>())
        SaveArray(ar, *p);
    else if (const StringVector* p = As<StringVector>())
        SaveArray(ar, *p);
}

void CSmartValue::Load(CArchive& ar, int version, CInst* pOwner)
{
    if (CString* p = As<CString>())
        ar >> *p;
    else if (float* p = As<float>())
        ar >> *p;
    else if (int32_t* p = As<int32_t>())
        ar >> *p;
    else if (Area* p = As<Area>())
    {
        // Older data consumes no bytes here and the area keeps the value it had.
        if (version >= 128)
            ar >> p->x >> p->y >> p->width >> p->height;
    }
    else if (bool* p = As<bool>())
    {
        // Read through a byte to match Save's one-byte layout; any non-zero value loads as true.
        uint8_t byte = 0;
        ar >> byte;
        *p = byte != 0;
    }
    else if (FloatVector* p = As<FloatVector>())
        LoadArray(ar, *p, pOwner, "held float array");
    else if (IntVector* p = As<IntVector>())
        LoadArray(ar, *p, pOwner, "held int array");
    else if (StringVector* p = As<StringVector>())
        LoadArray(ar, *p, pOwner, "held string array");
}
