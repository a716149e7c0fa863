// The growing side, type resolution, values, triggers and saved form of
// the Array Builder and the Array Splitter.
#include "components/data/InstArrayBuilder.h"

#include "catalogue/ConnType.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/RecordChecks.h"
#include "platform/file/Archive.h"

namespace
{

// Connectors of a growing side read from a file: checked before any is made.
int32_t ReadConnectorCount(CArchive& ar, CInst* pOwner)
{
    int32_t count = 0;
    ar >> count;
    // The saved count leaves out the trailing free connector, so the highest count accepted is one
    // below kMaxConnectors.
    CheckCountWithin(ar, count, CGrowingSide<CInstInput>::kMaxConnectors - 1, 0, "array connector count",
                     pOwner->GetParent());
    return count;
}

}

int ArrayTypeOf(int elementType)
{
    switch (elementType)
    {
    case ConnString: return ConnStringArray;
    case ConnFloat: return ConnFloatArray;
    case ConnInt: return ConnIntArray;
    default: return ConnTemplate;
    }
}

int ElementTypeOf(int arrayType)
{
    switch (arrayType)
    {
    case ConnStringArray: return ConnString;
    case ConnFloatArray: return ConnFloat;
    case ConnIntArray: return ConnInt;
    default: return ConnTemplate;
    }
}

// ---- CInstAllQuickArray ----

CInstAllQuickArray::CInstAllQuickArray(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstSmartComponent(pSynth, pParent, pSymbol, x, y), m_outputType(ConnTemplate)
{
    if (GetInputCount() > 0)
        RetypeIfDifferent(GetInputConnector(0), ConnTemplate);
    if (GetOutputCount() > 0)
        RetypeIfDifferent(CInst::GetOutputAt(0), ConnTemplate);
}

CInstInput* CInstAllQuickArray::MakeInput(int index)
{
    // The position 2 * index + 3 must match the tab centres in DrawTabs: input 0 sits at 3, input
    // 2 at 7.
    auto* pInput = new CInstInput(this, 0, 2 * index + 3, m_smartType);
    pInput->SetType(m_smartType);
    return pInput;
}

void CInstAllQuickArray::AppendFreeInput(bool force)
{
    m_side.AppendFree(m_inputs, force, m_smartType, [this](int index) { return MakeInput(index); });
}

void CInstAllQuickArray::TrimFreeInputs()
{
    m_side.TrimFree(m_inputs, m_smartType);
}

CInstInput* CInstAllQuickArray::GetInputAt(short index)
{
    // This lookup can add connectors, so code in this class that only wants to read an input uses
    // GetInputConnector instead.
    m_side.GrowPast(m_inputs, index, m_smartType, [this](int i) { return MakeInput(i); });
    return GetInputConnector(index);
}

void CInstAllQuickArray::SetSmartType(int type)
{
    m_smartType = type;
    // A concrete type leaves m_outputType as it was; ResolveSmartType or ApplySmartType derives
    // the array type later. Only Template takes effect on both at once.
    if (type == ConnTemplate)
        m_outputType = ConnTemplate;
}

void CInstAllQuickArray::ResolveSmartType()
{
    bool linked = false;
    // The loop ends at the first linked input, so inputs after that one keep the type they had.
    for (int i = 0; i < GetInputCount() && !linked; i++)
    {
        RetypeIfDifferent(GetInputConnector(i), ConnTemplate);
        linked = GetInputConnector(i)->GetLinkCount() > 0;
    }
    RetypeIfDifferent(CInst::GetOutputAt(0), ConnTemplate);
    if (!linked)
    {
        SetSmartType(ConnTemplate);
        return;
    }
    for (int i = 0; i < GetInputCount(); i++)
    {
        // Gives the element type back to the inputs reset above. The range includes the last
        // input, which ApplySmartType leaves alone.
        if (GetInputConnector(i)->GetType() == ConnTemplate)
            RetypeIfDifferent(GetInputConnector(i), m_smartType);
    }
    m_outputType = ArrayTypeOf(m_smartType);
    RetypeIfDifferent(CInst::GetOutputAt(0), m_outputType);
}

void CInstAllQuickArray::ApplySmartType()
{
    // Stops before the last input, which has to stay Template to accept a link as the free
    // connector.
    for (int i = 0; i < GetInputCount() - 1; i++)
        RetypeIfDifferent(GetInputConnector(i), m_smartType);
    m_outputType = ArrayTypeOf(m_smartType);
    RetypeIfDifferent(CInst::GetOutputAt(0), m_outputType);
}

void CInstAllQuickArray::OnInputLinkChanged(int inIndex)
{
    // The base handles type adoption, so it runs before the two steps below, which work with
    // m_smartType.
    CInstSmartComponent::OnInputLinkChanged(inIndex);
    AppendFreeInput(false);
    TrimFreeInputs();
    // A link change can alter the array's length or contents without any value trigger arriving,
    // so a trigger with a new id is started here.
    CInst::GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

FloatVector* CInstAllQuickArray::R2L_GetFloatArray(uint32_t triggerId, int /*outIndex*/)
{
    // Refilled on every pull; the returned pointer refers to this member, so its contents last
    // only until the next float pull. The free last input adds nothing: four inputs give three
    // elements. An unlinked input between linked ones still takes up an element.
    m_floats.clear();
    for (int i = 0; i < GetInputCount() - 1; i++)
        m_floats.push_back(GetInputConnector(i)->R2L_GetFloat(triggerId));
    return &m_floats;
}

IntVector* CInstAllQuickArray::R2L_GetIntArray(uint32_t triggerId, int /*outIndex*/)
{
    m_ints.clear();
    for (int i = 0; i < GetInputCount() - 1; i++)
        m_ints.push_back(GetInputConnector(i)->R2L_GetInt(triggerId));
    return &m_ints;
}

StringVector* CInstAllQuickArray::R2L_GetStringArray(uint32_t triggerId, int /*outIndex*/)
{
    // Each element kind has its own buffer, so a string pull leaves earlier float and int results
    // intact.
    m_strings.clear();
    for (int i = 0; i < GetInputCount() - 1; i++)
        m_strings.push_back(GetInputConnector(i)->R2L_GetString(triggerId));
    return &m_strings;
}

void CInstAllQuickArray::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // One source wired to several inputs delivers the same id several times; comparing it with the
    // last one sends it on once.
    if (StoreIfChanged(triggerId, m_lastTriggerId))
        CInst::GetOutputAt(0)->L2R_TriggerId(triggerId);
}

void CInstAllQuickArray::SaveData(CArchive& ar)
{
    CInstSmartComponent::SaveData(ar);
    // Three elements and the free input make GetInputCount() 4, and 3 is written. LoadData reads
    // the count and the output type in this same order.
    ar << static_cast<int32_t>(GetInputCount() - 1);
    ar << m_outputType;
}

void CInstAllQuickArray::LoadData(CArchive& ar, int version)
{
    CInstSmartComponent::LoadData(ar, version);
    int32_t count = ReadConnectorCount(ar, this);
    int32_t outputType = 0;
    ar >> outputType;
    if (version < 128)
    {
        ar >> m_smartType;
        // Older data needs one connector more than its stored count: a stored 2 becomes 3, which
        // with the input already present makes four, three elements and the free one.
        count++;
        // The increment can pass the limit checked on reading: a stored kMaxConnectors - 1 was
        // accepted there but reaches kMaxConnectors here.
        if (count >= CGrowingSide<CInstInput>::kMaxConnectors)
            ThrowRecordError("Schematic Load: array connector count %d is out of range", count);
    }
    m_outputType = outputType;
    // The input that was last so far becomes an element input, as the new ones are added after it.
    RetypeIfDifferent(GetInputConnector(GetInputCount() - 1), m_smartType);
    // The second condition caps the total, because inputs already present count towards the limit
    // too.
    for (int32_t i = 0; i < count && GetInputCount() < CGrowingSide<CInstInput>::kMaxConnectors; i++)
    {
        const int index = GetInputCount();
        CInstInput* pInput = MakeInput(index);
        pInput->SetIndex(index);
        m_inputs.Add(pInput);
    }
    // Whatever input is last now becomes the free one. With a count of 0 that is the input retyped
    // above, which returns to Template.
    RetypeIfDifferent(GetInputConnector(GetInputCount() - 1), ConnTemplate);
    RetypeIfDifferent(CInst::GetOutputAt(0), m_outputType);
}

CString CInstAllQuickArray::GetDescription()
{
    return "Creates an array from the values connected at the inputs. To add another value, simply link to the "
           "bottom connector. You can add as many values as you like.";
}

// ---- CInstAllArraySplit ----

CInstAllArraySplit::CInstAllArraySplit(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstSmartComponent(pSynth, pParent, pSymbol, x, y), m_elementType(ConnTemplate)
{
    if (GetInputCount() > 0)
        RetypeIfDifferent(GetInputConnector(0), ConnTemplate);
    if (GetOutputCount() > 0)
        RetypeIfDifferent(OutputAt(0), ConnTemplate);
}

CInstOutput* CInstAllArraySplit::MakeOutput(int index)
{
    // The 6 equals the body width used for drawing, which puts outputs on the right edge; rows
    // follow the Builder's spacing.
    auto* pOutput = new CInstOutput(this, 6, 2 * index + 3, m_elementType);
    pOutput->SetType(m_elementType);
    return pOutput;
}

void CInstAllArraySplit::AppendFreeOutput(bool force)
{
    m_side.AppendFree(m_outputs, force, m_elementType, [this](int index) { return MakeOutput(index); });
}

void CInstAllArraySplit::TrimFreeOutputs()
{
    m_side.TrimFree(m_outputs, m_elementType);
}

CInstOutput* CInstAllArraySplit::GetOutputAt(short index)
{
    // Growth happens on lookup here as well, so loops over existing outputs go through OutputAt.
    m_side.GrowPast(m_outputs, index, m_elementType, [this](int i) { return MakeOutput(i); });
    return CInst::GetOutputAt(index);
}

void CInstAllArraySplit::SetSmartType(int type)
{
    m_smartType = type;
    if (type == ConnTemplate)
        m_elementType = ConnTemplate;
}

void CInstAllArraySplit::ResolveSmartType()
{
    // Read before any connector is retyped, so the decision rests on the links as they were on
    // entry.
    const bool linked = GetInputConnector(0)->GetLinkCount() > 0;
    RetypeIfDifferent(GetInputConnector(0), ConnTemplate);
    for (int i = 0; i < GetOutputCount(); i++)
        RetypeIfDifferent(OutputAt(i), ConnTemplate);
    if (!linked)
    {
        SetSmartType(ConnTemplate);
        return;
    }
    RetypeIfDifferent(GetInputConnector(0), m_smartType);
    // The outputs carry elements, not arrays: a ConnFloatArray input gives ConnFloat outputs.
    m_elementType = ElementTypeOf(m_smartType);
    for (int i = 0; i < GetOutputCount(); i++)
    {
        if (OutputAt(i)->GetType() == ConnTemplate)
            RetypeIfDifferent(OutputAt(i), m_elementType);
    }
}

void CInstAllArraySplit::ApplySmartType()
{
    m_elementType = ElementTypeOf(m_smartType);
    // The last output is skipped to remain the free Template connector. The input is not retyped
    // here, unlike in ResolveSmartType.
    for (int i = 0; i < GetOutputCount() - 1; i++)
        RetypeIfDifferent(OutputAt(i), m_elementType);
}

void CInstAllArraySplit::OnInputLinkChanged(int inIndex)
{
    CInstSmartComponent::OnInputLinkChanged(inIndex);
    AppendFreeOutput(false);
    TrimFreeOutputs();
}

// The type can also come from the receiving side: the type of the input linked to output 0 is
// offered for adoption. This precedes the growth steps because new outputs are made with
// m_elementType.
void CInstAllArraySplit::OnOutputLinkChanged(int /*outIndex*/)
{
    // Output 0 read directly: the growing lookup would add a connector.
    AdoptAndResolve(OutputAt(0)->GetLinkedInputType(NewTriggerId()));
    AppendFreeOutput(false);
    TrimFreeOutputs();
}

float CInstAllArraySplit::R2L_GetFloat(uint32_t triggerId, int outIndex)
{
    // The whole array is pulled again for each element asked for. A null array or an index past
    // the end gives 0: with three elements, output 2 answers the last one and output 3 answers 0.
    const FloatVector* pArray = GetInputConnector(0)->R2L_GetFloatArray(triggerId);
    return pArray && outIndex >= 0 && static_cast<size_t>(outIndex) < pArray->size() ? (*pArray)[size_t(outIndex)]
                                                                                      : 0.0f;
}

int CInstAllArraySplit::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    const IntVector* pArray = GetInputConnector(0)->R2L_GetIntArray(triggerId);
    return pArray && outIndex >= 0 && static_cast<size_t>(outIndex) < pArray->size() ? (*pArray)[size_t(outIndex)]
                                                                                      : 0;
}

CString CInstAllArraySplit::R2L_GetString(uint32_t triggerId, int outIndex, void* /*pContext*/)
{
    const StringVector* pArray = GetInputConnector(0)->R2L_GetStringArray(triggerId);
    return pArray && outIndex >= 0 && static_cast<size_t>(outIndex) < pArray->size() ? (*pArray)[size_t(outIndex)]
                                                                                      : CString();
}

void CInstAllArraySplit::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // A repeated id stops here, so each output is triggered once per id.
    if (!StoreIfChanged(triggerId, m_lastTriggerId))
        return;
    // Outputs fire in ascending order, and the free last output gets no trigger.
    for (int i = 0; i < GetOutputCount() - 1; i++)
        OutputAt(i)->L2R_TriggerId(triggerId);
}

void CInstAllArraySplit::SaveData(CArchive& ar)
{
    CInstSmartComponent::SaveData(ar);
    ar << static_cast<int32_t>(GetOutputCount() - 1);
    ar << m_elementType;
}

void CInstAllArraySplit::LoadData(CArchive& ar, int version)
{
    CInstSmartComponent::LoadData(ar, version);
    const int32_t count = ReadConnectorCount(ar, this);
    // Must be read before the loop, since MakeOutput gives each new output this type.
    ar >> m_elementType;
    // Output 0 turns from free connector into element output; the loop appends the others behind
    // it.
    RetypeIfDifferent(OutputAt(0), m_elementType);
    for (int32_t i = 0; i < count && GetOutputCount() < CGrowingSide<CInstOutput>::kMaxConnectors; i++)
    {
        const int index = GetOutputCount();
        CInstOutput* pOutput = MakeOutput(index);
        pOutput->SetIndex(index);
        m_outputs.Add(pOutput);
    }
    // The last output becomes the free one again; if the count was 0, this undoes the retyping of
    // output 0.
    RetypeIfDifferent(OutputAt(GetOutputCount() - 1), ConnTemplate);
    RetypeIfDifferent(GetInputConnector(0), m_smartType);
}

CString CInstAllArraySplit::GetDescription()
{
    return "Splits an array into its separate elements. This is only useful for small arrays and will only list "
           "the first 50 elements. For larger arrays use the Ruby component to extract elements.";
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstAllQuickArray", &CreateInst<CInstAllQuickArray> },      // 1059; 1007-1009 fixed
    { "CInstAllArraySplit", &CreateInst<CInstAllArraySplit> },      // 1063
};
}

void RegisterArrayBuilderKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
