// Mult, Div and Modulus of old schematics.
#include "components/data/InstMathsLegacy.h"

#include "catalogue/ConnType.h"
#include "components/data/InstAllMaths.h"
#include "core/Graph.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/crt/CrtNumber.h"

#include <cstdint>

namespace
{

// Multiplies, divides and takes remainders in two ways. Float and Int results are worked out anew
// at each pull and nothing is stored, while array results are computed when a trigger arrives,
// kept in m_graph and handed out by R2L_GetGraph. Which way applies depends on the connector
// types, which follow the links, so the types must be set before a trigger can take the array
// path. The integer remainder here gives -1 for a divisor of 0 and is shared by the pulls and the
// array path of Modulus.
int32_t Remainder(int32_t a, int32_t b)
{
    return b == 0 ? -1 : WrappingRemainder(a, b);
}

}

CInstLegacyMathsBase::CInstLegacyMathsBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

// Defined here because the header only declares Graph, and the unique_ptr needs the complete type
// to delete it.
CInstLegacyMathsBase::~CInstLegacyMathsBase() = default;

void CInstLegacyMathsBase::OnInputLinkChanged(int inIndex)
{
    CInstInput* pInput = GetInputConnector(inIndex);
    if (!pInput)
        return;
    const int type = pInput->GetSourceType();
    // A source type of 0 means there is nothing to follow, so the connector goes back to Template.
    pInput->SetType(type != 0 ? type : ConnTemplate);
}

void CInstLegacyMathsBase::OnOutputLinkChanged(int outIndex)
{
    CInstOutput* pOutput = GetOutputAt(static_cast<short>(outIndex));
    if (!pOutput)
        return;
    const int type = pOutput->GetLinkedInputType(static_cast<int>(NewTriggerId()));
    pOutput->SetType(type != 0 ? type : ConnTemplate);
}

void CInstLegacyMathsBase::AfterDuplicate()
{
    // HasArrayPath compares the input types, so both inputs are set again here, not just the
    // output.
    OnInputLinkChanged(0);
    OnInputLinkChanged(1);
    OnOutputLinkChanged(0);
}

bool CInstLegacyMathsBase::InputsAre(int type0, int type1)
{
    CInstInput* pIn0 = GetInputConnector(0);
    CInstInput* pIn1 = GetInputConnector(1);
    // The order counts: a Float on input 0 and an array on input 1 do not match.
    return pIn0 && pIn1 && pIn0->GetType() == type0 && pIn1->GetType() == type1;
}

Graph* CInstLegacyMathsBase::R2L_GetGraph(uint32_t /*triggerId*/, int /*outIndex*/)
{
    // The Graph stays owned by this component and the next computed result replaces it, so a
    // receiver must not keep the pointer. It is null until a trigger has produced a result.
    return HasArrayPath() ? m_graph.get() : nullptr;
}

// ---- CInstAllMult ----

float CInstAllMult::R2L_GetFloat(uint32_t triggerId, int /*outIndex*/)
{
    return GetInputConnector(0)->R2L_GetFloat(triggerId) * GetInputConnector(1)->R2L_GetFloat(triggerId);
}

int CInstAllMult::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    // Multiplied in 64 bits and cut to the low 32, so overflow wraps without undefined behaviour:
    // 65536 * 65536 gives 0.
    const int64_t product = static_cast<int64_t>(GetInputConnector(0)->R2L_GetInt(triggerId))
                            * GetInputConnector(1)->R2L_GetInt(triggerId);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(product)));
}

bool CInstAllMult::HasArrayPath()
{
    return InputsAre(ConnGraph, ConnFloat);
}

void CInstAllMult::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    if (!StoreIfChanged(triggerId, m_lastTriggerId))
        return;
    if (HasArrayPath())
    {
        // Without a graph the previous result stays in place, and the trigger below still goes
        // out.
        if (const Graph* pGraph = GetInputConnector(0)->R2L_GetGraph(triggerId))
        {
            const float x = GetInputConnector(1)->R2L_GetFloat(triggerId);
            auto pResult = std::make_unique<Graph>(pGraph->GetCount());
            for (int i = 0; i < pGraph->GetCount(); i++)
                pResult->m_values[i] = x * pGraph->m_values[i];
            // Replaced before the output fires, because receivers may pull the Graph during that
            // call.
            m_graph = std::move(pResult);
        }
    }
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

CString CInstAllMult::GetDescription()
{
    return "General multiplier that can be used with any combination of connectors. At the moment however, you "
           "can only use this to multiply a float array by a float to get another float array";
}

// ---- CInstLegacyDivBase ----

bool CInstLegacyDivBase::HasArrayPath()
{
    return InputsAre(ConnFloatArray, ConnFloat);
}

void CInstLegacyDivBase::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // StoreIfChanged comes first, so a trigger on input 1 records its id as well and then stops.
    // The same id arriving later at input 0 is dropped.
    if (!StoreIfChanged(triggerId, m_lastTriggerId) || inIndex != 0)
        return;
    if (HasArrayPath())
    {
        // The element operation of the scalar pull, array element by
        // element, into a Graph of the array's length (one 0 when empty).
        const FloatVector* pArray = GetInputConnector(0)->R2L_GetFloatArray(triggerId);
        const float x = GetInputConnector(1)->R2L_GetFloat(triggerId);
        // A null array counts as empty and replaces the old result, unlike in Mult, where a null
        // graph keeps it.
        const int count = pArray ? static_cast<int>(pArray->size()) : 0;
        auto pResult = std::make_unique<Graph>(count);
        for (int i = 0; i < count; i++)
            pResult->m_values[i] = Element((*pArray)[i], x);
        m_graph = std::move(pResult);
    }
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

// ---- CInstAllDiv ----

float CInstAllDiv::R2L_GetFloat(uint32_t triggerId, int /*outIndex*/)
{
    // There is no special case for 0 as in the integer pull: in IEEE arithmetic 1 / 0 gives
    // infinity.
    return GetInputConnector(0)->R2L_GetFloat(triggerId) / GetInputConnector(1)->R2L_GetFloat(triggerId);
}

int CInstAllDiv::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    const int32_t a = GetInputConnector(0)->R2L_GetInt(triggerId);
    const int32_t b = GetInputConnector(1)->R2L_GetInt(triggerId);
    return b == 0 ? -1 : WrappingDivide(a, b);
}

// ---- CInstAllModulus ----

float CInstAllModulus::Element(float a, float b)
{
    // Both values are truncated first: 7.9 and 3.2 become 7 and 3 and give 1. A divisor of 0.5
    // becomes 0 and gives -1.
    return static_cast<float>(Remainder(CrtTruncateToInt(a), CrtTruncateToInt(b)));
}

float CInstAllModulus::R2L_GetFloat(uint32_t triggerId, int /*outIndex*/)
{
    return Element(GetInputConnector(0)->R2L_GetFloat(triggerId), GetInputConnector(1)->R2L_GetFloat(triggerId));
}

int CInstAllModulus::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    // Stays in integers throughout, since a float cannot hold every integer above 16777216
    // exactly.
    return Remainder(GetInputConnector(0)->R2L_GetInt(triggerId), GetInputConnector(1)->R2L_GetInt(triggerId));
}

// ---- Registration

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstAllMult", &CreateInst<CInstAllMult> },          // 164
    { "CInstAllDiv", &CreateInst<CInstAllDiv> },            // 174
    { "CInstAllModulus", &CreateInst<CInstAllModulus> },    // 173
};
}

void RegisterLegacyMathsKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
