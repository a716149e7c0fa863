// CSmartValue: the value holder of the type-adaptive switches (Changed,
// Select, Last Switch, Sample and Hold): one owned value whose form follows
// the smart type, filled from an input, compared, answered and saved. The
// components themselves are InstAllSwitches.*.
#pragma once
#include "core/Area.h"
#include "core/ValueTypes.h"
#include "platform/file/Archive.h"

#include <cstdint>
#include <variant>

class CInst;
class CInstInput;

class CSmartValue
{
public:
    // A fresh holder of the type with its initial value (0, empty, false,
    // opaque black); none for Template and every type without a form.
    // Colour has a form only where the owner allows it.
    void Reset(int type, bool allowColour);
    bool Has() const { return m_value.index() != 0; }
    int Type() const { return m_type; }

    // Pulls the input by the held type and stores the answer; true when it
    // differs from the value held before (a NaN float always differs).
    // Without a holder nothing is pulled and the answer is false.
    bool Fetch(CInstInput* pInput, uint32_t triggerId);

    // The held value when it is of the asked kind, else the empty answer.
    float GetFloat() const;
    int32_t GetInt() const;
    bool GetBoolean() const;
    CString GetString() const;
    Area* GetArea();
    ArgbColour* GetColour();
    FloatVector* GetFloatArray();
    IntVector* GetIntArray();
    StringVector* GetStringArray();

    // By form: string, float, int32, four floats, one byte, or a count
    // and the elements. Colour and the empty holder write nothing.
    void Save(CArchive& ar) const;
    // The same layout into the current holder (arrays appended); counts
    // are checked against the limit and the bytes left. An Area is read
    // only from version 128 on.
    void Load(CArchive& ar, int version, CInst* pOwner);

private:
    template <class T>
    T* As() { return std::get_if<T>(&m_value); }
    template <class T>
    const T* As() const { return std::get_if<T>(&m_value); }

    using CValue = std::variant<std::monostate, CString, float, int32_t, Area, ArgbColour, bool, FloatVector,
                                IntVector, StringVector>;
    CValue m_value;
    int m_type = 0;
};
