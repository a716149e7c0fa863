// CInstAllMaths and its six members: scalar and array pulls, element
// operations, registration.
#include "components/data/InstAllMaths.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "components/data/ForwardTrigger.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{

// Two's-complement wrap without undefined behaviour.
int32_t Wrap(int64_t value)
{
    // Going through the unsigned types keeps the low 32 bits: 2147483648 becomes -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// The padding element of each array kind.
template <class Vector>
typename Vector::value_type Padding()
{
    return typename Vector::value_type();
}

}

// Only a divisor of -1 can overflow, so that case is a 64-bit negation that is then wrapped. Other
// divisors truncate towards zero: -7 / 2 gives -3.
int32_t WrappingDivide(int32_t a, int32_t b)
{
    return b == -1 ? Wrap(-static_cast<int64_t>(a)) : a / b;
}

// The remainder by -1 is 0 for every a, so it is answered without dividing. Otherwise the sign
// follows a: -7 % 3 is -1.
int32_t WrappingRemainder(int32_t a, int32_t b)
{
    return b == -1 ? 0 : a % b;
}

CInstAllMaths::CInstAllMaths(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstSmartComponent(pSynth, pParent, pSymbol, x, y)
{
}

void CInstAllMaths::SetSmartType(int type)
{
    // Setting the same array type again keeps the computed array. A change replaces it, so
    // pointers handed out by ComputeArray end here, and clearing the id makes the next pull
    // compute even under an id already seen.
    if (type != m_smartType || std::holds_alternative<std::monostate>(m_result))
    {
        m_result = std::monostate();
        m_resultTriggerId.reset();
        if (type == ConnFloatArray)
            m_result = FloatVector();
        else if (type == ConnIntArray)
            m_result = IntVector();
        else if (type == ConnStringArray)
            m_result = StringVector();
    }
    // The base call comes last because the test above needs the previous type.
    CInstSmartComponent::SetSmartType(type);
}

// Nothing is cached for scalars: each pull asks both inputs again under the caller's id.
float CInstAllMaths::R2L_GetFloat(uint32_t triggerId, int /*outIndex*/)
{
    const float a = GetInputConnector(0)->R2L_GetFloat(triggerId);
    const float b = GetInputConnector(1)->R2L_GetFloat(triggerId);
    return FloatOp(a, b);
}

int CInstAllMaths::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    const int32_t a = GetInputConnector(0)->R2L_GetInt(triggerId);
    const int32_t b = GetInputConnector(1)->R2L_GetInt(triggerId);
    return IntOp(a, b);
}

// Members that don't override StringOp answer with an empty string, though both inputs are still
// pulled.
CString CInstAllMaths::R2L_GetString(uint32_t triggerId, int /*outIndex*/, void* /*pContext*/)
{
    const CString a = GetInputConnector(0)->R2L_GetString(triggerId);
    const CString b = GetInputConnector(1)->R2L_GetString(triggerId);
    return StringOp(a, b);
}

template <class Vector, class Pull, class Op>
Vector* CInstAllMaths::ComputeArray(uint32_t triggerId, Pull pull, Op op)
{
    // This is null when the result holds another kind, so a pull of the wrong array type never
    // reaches the inputs.
    Vector* pResult = std::get_if<Vector>(&m_result);
    if (!pResult || m_resultTriggerId == triggerId)
        return pResult;
    // The id is stored before the inputs are pulled. If they lead back here under the same id, the
    // nested call returns the present result instead of recursing without end.
    m_resultTriggerId = triggerId;

    // The audio thread may read the arrays that the inputs hand over.
    std::optional<CGlobalAudioLock> lock;
    // The lock lasts until the function returns, so it covers the pulls as well as the copying.
    if (GetSynth())
        lock.emplace();
    const Vector* pA = pull(GetInputConnector(0));
    const Vector* pB = pull(GetInputConnector(1));
    const size_t n = std::max(pA ? pA->size() : 0, pB ? pB->size() : 0);
    // Padding works on copies, so the inputs' own arrays keep their length. The copies also have
    // to be made before the result is cleared, in case an input hands back this very array.
    Vector a = pA ? *pA : Vector();
    Vector b = pB ? *pB : Vector();
    a.resize(n, Padding<Vector>());
    b.resize(n, Padding<Vector>());

    pResult->clear();
    // A null input differs from an empty array. Multiplying {2, 3} by {5} gives {10, 0} and by an
    // empty array {0, 0}, but with a null second input {2, 3} comes through unchanged. Two nulls
    // leave the result empty.
    if (pA && pB)
    {
        for (size_t i = 0; i < n; i++)
            pResult->push_back(op(a[i], b[i]));
    }
    else if (pA)
    {
        *pResult = a;
    }
    else if (pB)
    {
        *pResult = b;
    }
    return pResult;
}

FloatVector* CInstAllMaths::R2L_GetFloatArray(uint32_t triggerId, int /*outIndex*/)
{
    return ComputeArray<FloatVector>(
        triggerId, [triggerId](CInstInput* p) { return p->R2L_GetFloatArray(triggerId); },
        [this](float a, float b) { return FloatOp(a, b); });
}

IntVector* CInstAllMaths::R2L_GetIntArray(uint32_t triggerId, int /*outIndex*/)
{
    return ComputeArray<IntVector>(
        triggerId, [triggerId](CInstInput* p) { return p->R2L_GetIntArray(triggerId); },
        [this](int32_t a, int32_t b) { return IntOp(a, b); });
}

StringVector* CInstAllMaths::R2L_GetStringArray(uint32_t triggerId, int /*outIndex*/)
{
    return ComputeArray<StringVector>(
        triggerId, [triggerId](CInstInput* p) { return p->R2L_GetStringArray(triggerId); },
        [this](const CString& a, const CString& b) { return StringOp(a, b); });
}

// Nothing is computed here: a trigger only travels on, and the values are worked out when someone
// pulls.
void CInstAllMaths::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    ForwardTriggerOnce(this, triggerId, m_lastTriggerId);
}

// ---- CInstAllAdd ----

int32_t CInstAllAdd::IntOp(int32_t a, int32_t b)
{
    return Wrap(static_cast<int64_t>(a) + b);
}

// Strings are added to the list because this member has a StringOp of its own.
CString CInstAllAdd::GetAllowedInputTypes(int /*inIndex*/)
{
    return "Float,Int,String,FloatArray,IntArray,StringArray,Template";
}

CString CInstAllAdd::GetDescription()
{
    return "Adds two values together. The values can be Floats, Strings, Ints or arrays. Arrays are added in "
           "element pairs";
}

// ---- CInstAllSubtract ----

int32_t CInstAllSubtract::IntOp(int32_t a, int32_t b)
{
    return Wrap(static_cast<int64_t>(a) - b);
}

CString CInstAllSubtract::GetDescription()
{
    return "Subtracts a value from another. The values can be Floats, Ints or arrays. Arrays are subtracted in "
           "element pairs";
}

// ---- CInstAllMultiply ----

int32_t CInstAllMultiply::IntOp(int32_t a, int32_t b)
{
    // The 64-bit product can't overflow; only its low 32 bits remain, so 65536 * 65536 gives 0.
    return Wrap(static_cast<int64_t>(a) * b);
}

CString CInstAllMultiply::GetDescription()
{
    return "Multiplies a value by another. The values can be Floats, Ints or arrays. Arrays are multiplied in "
           "element pairs";
}

// ---- CInstAllDivide ----

int32_t CInstAllDivide::IntOp(int32_t a, int32_t b)
{
    // Zero must be caught first, as WrappingDivide doesn't accept it.
    return b == 0 ? INT32_MIN : WrappingDivide(a, b);
}

float CInstAllDivide::FloatOp(float a, float b)
{
    // The sign of a plays no part: -1 / 0 and 0 / 0 give +infinity too.
    return b == 0.0f ? std::numeric_limits<float>::infinity() : a / b;
}

CString CInstAllDivide::GetDescription()
{
    return "Divides a value by another. The values can be Floats, Ints or arrays. Arrays are divided in element "
           "pairs";
}

// ---- Registration: the legacy typed ids are the factory table's rows,
// which fix the type on input 0 after construction.

namespace
{
// CInstAllMaths is abstract and has no row; a new member needs one to be registered.
const CInstClassRow s_classes[] =
{
    { "CInstAllAdd", &CreateInst<CInstAllAdd> },              // 1042, 127; 59, 292, 360
    { "CInstAllSubtract", &CreateInst<CInstAllSubtract> },    // 1043; 63, 291, 549
    { "CInstAllMultiply", &CreateInst<CInstAllMultiply> },    // 1044; 56, 289, 502
    { "CInstAllDivide", &CreateInst<CInstAllDivide> },        // 1045; 66, 290
    { "CInstAllMax", &CreateInst<CInstAllMax> },              // 1046; 58, 299
    { "CInstAllMin", &CreateInst<CInstAllMin> },              // 1047; 57, 300
};
}

void RegisterAllMathsKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
