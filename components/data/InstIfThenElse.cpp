// If Then Else: the lookup and its comparisons.
#include "components/data/InstIfThenElse.h"

#include "components/data/ForwardTrigger.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "platform/crt/CrtNumber.h"

#include <algorithm>

namespace
{

// Answers each pull by searching a table of conditions for the first one the control value
// satisfies. The pull reads the operator, both arrays and the fallback text first, then the
// control value in the form that the type text selects. The operator text is decoded once into
// EOperator, and FirstHolding tests the entries through Holds. Nothing found is stored between
// pulls.
enum class EOperator
{
    less,
    lessEqual,
    greaterEqual,
    greater,
    equal,      // "=", empty, and any other text
};

EOperator OperatorOf(const CString& op)
{
    if (op == "<")
        return EOperator::less;
    if (op == "<=")
        return EOperator::lessEqual;
    if (op == ">=")
        return EOperator::greaterEqual;
    if (op == ">")
        return EOperator::greater;
    return EOperator::equal;
}

// A NaN on either side makes every comparison fail, as the operators do.
template <class T>
bool Holds(EOperator op, const T& v, const T& c)
{
    switch (op)
    {
    case EOperator::less: return v < c;
    case EOperator::lessEqual: return v <= c;
    case EOperator::greaterEqual: return v >= c;
    case EOperator::greater: return v > c;
    default: return v == c;
    }
}

// The index of the first condition that holds for v; -1 when none does.
template <class T, class Convert>
int FirstHolding(EOperator op, const T& v, const StringVector& conditions, size_t n, Convert convert)
{
    // Entries are converted one at a time and the scan stops at the first hit, so order matters
    // when several would hold. With n 0 the result is -1.
    for (size_t i = 0; i < n; i++)
    {
        if (Holds(op, v, convert(conditions[i])))
            return static_cast<int>(i);
    }
    return -1;
}

}

CString CInstIfThenElse::R2L_GetString(uint32_t triggerId, int /*outIndex*/, void* /*pContext*/)
{
    CString type = GetInputConnector(0)->R2L_GetString(triggerId);
    const CString opText = GetInputConnector(2)->R2L_GetString(triggerId);
    const StringVector* pConditions = GetInputConnector(3)->R2L_GetStringArray(triggerId);
    // The inputs hand over arrays that the next pull may change: keep the
    // conditions while the Then array is pulled.
    const StringVector conditions = pConditions ? *pConditions : StringVector();
    const StringVector* pThen = GetInputConnector(4)->R2L_GetStringArray(triggerId);
    const StringVector then = pThen ? *pThen : StringVector();
    const CString otherwise = GetInputConnector(5)->R2L_GetString(triggerId);
    // Lower-cased so that "Int" and "INT" also select the integer comparison. Any other text, the
    // empty one included, falls through to the text comparison.
    type.MakeLower();
    // With either array missing the fallback is returned before the control value is pulled.
    if (!pConditions || !pThen)
        return otherwise;

    // Only indexes present in both arrays are searched, which also keeps then[found] within range.
    const size_t n = std::min(conditions.size(), then.size());
    const EOperator op = OperatorOf(opText);
    CInstInput* pControl = GetInputConnector(1);
    int found;
    if (type == "int")
    {
        // Holds deduces a single T from both sides, so the lambda must return exactly the type of
        // v.
        const int32_t v = pControl->R2L_GetInt(triggerId);
        found = FirstHolding(op, v, conditions, n, [](const CString& c) { return CrtAtoi(c); });
    }
    else if (type == "float")
    {
        const double v = pControl->R2L_GetFloat(triggerId);
        found = FirstHolding(op, v, conditions, n, [](const CString& c) { return CrtAtof(c); });
    }
    else
    {
        // As text "10" and "10.0" differ, while the float branch finds them equal.
        const CString v = pControl->R2L_GetString(triggerId);
        found = FirstHolding(op, v, conditions, n, [](const CString& c) { return c; });
    }
    // With int, "<", control 5 and conditions 3, 10, 20, the test 5 < 3 fails and 5 < 10 holds, so
    // the answer is then[1].
    return found >= 0 ? then[found] : otherwise;
}

void CInstIfThenElse::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // No lookup happens here, whichever input fired; the answer is worked out when the output is
    // pulled.
    ForwardTriggerOnce(this, triggerId, m_lastTriggerId);
}

CString CInstIfThenElse::GetDescription()
{
    return "Implements an if/then/else conditional statement. The conditions and corresponding outputs are "
           "provided as two string arrays.\nYou can specify the comparison operation and also what type of data "
           "you are supplying in the conditions array. This is important as it affects the way that the "
           "conditional checks are evaluated";
}

// ---- Registration

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstIfThenElse", &CreateInst<CInstIfThenElse> },    // 1006
};
}

void RegisterIfThenElseKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
