// CInstSmartComponent: adoption, resolution and saved form of the smart
// type.
#include "components/data/InstSmartComponent.h"

#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/file/Archive.h"

namespace
{

// Generic in resolution: Template now, or Template before the last change.
template <class Connector>
bool WasTemplate(Connector* pConnector)
{
    // The previous type matters because a resolved connector no longer shows Template. One that
    // went from Template to Float is still recognised here and can be resolved again.
    return pConnector->GetType() == ConnTemplate || pConnector->GetPreviousType() == ConnTemplate;
}

}

CInstSmartComponent::CInstSmartComponent(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y), m_smartType(ConnTemplate)
{
}

// Only the record changes here. The connectors keep their types until ApplySmartType or
// ResolveSmartType runs.
void CInstSmartComponent::SetSmartType(int type)
{
    StoreIfChanged(static_cast<int32_t>(type), m_smartType);
}

// Asks the member which connectors are generic and ignores links, unlike ResolveSmartType, which
// goes by the connectors' present and previous types.
void CInstSmartComponent::ApplySmartType()
{
    for (int i = 0; i < GetInputCount(); i++)
    {
        if (IsGenericInput(i))
            GetInputConnector(i)->SetType(m_smartType);
    }
    for (int j = 0; j < GetOutputCount(); j++)
    {
        if (IsGenericOutput(j))
            GetOutputAt(static_cast<short>(j))->SetType(m_smartType);
    }
}

// Works in two passes: generic connectors go back to Template while links are looked for, then
// those at Template take the smart type. Passing through Template keeps them recognisable to
// WasTemplate the next time.
void CInstSmartComponent::ResolveSmartType()
{
    bool found = false;
    for (int i = 0; i < GetInputCount() && !found; i++)
    {
        CInstInput* pInput = GetInputConnector(i);
        if (!WasTemplate(pInput))
            continue;
        found = pInput->GetLinkCount() > 0;
        pInput->SetType(ConnTemplate);
    }
    for (int j = 0; j < GetOutputCount(); j++)
    {
        CInstOutput* pOutput = GetOutputAt(static_cast<short>(j));
        if (!WasTemplate(pOutput))
            continue;
        // Only the link count is skipped once a link is known; every generic output is still
        // reset.
        found = found || pOutput->GetLinkCount() > 0;
        pOutput->SetType(ConnTemplate);
    }
    // With no link found, both loops ran to their ends, so each generic connector is already at
    // Template and only the record has to follow. This also opens the component to adopting a
    // different type later.
    if (!found)
    {
        SetSmartType(ConnTemplate);
        return;
    }
    for (int i = 0; i < GetInputCount(); i++)
    {
        CInstInput* pInput = GetInputConnector(i);
        if (pInput->GetType() == ConnTemplate)
            pInput->SetType(m_smartType);
    }
    for (int j = 0; j < GetOutputCount(); j++)
    {
        CInstOutput* pOutput = GetOutputAt(static_cast<short>(j));
        if (pOutput->GetType() == ConnTemplate)
            pOutput->SetType(m_smartType);
    }
}

void CInstSmartComponent::AdoptAndResolve(int observedType)
{
    // The first concrete type wins. If a Float link was adopted, a later Int link leaves the smart
    // type at Float until ResolveSmartType finds no links and drops it. The callers pass 0 when
    // there is no connector to ask.
    if (m_smartType == ConnTemplate && observedType != 0 && observedType != ConnTemplate)
        SetSmartType(observedType);
    if (m_typeFixed == 0)
        ResolveSmartType();
}

void CInstSmartComponent::OnInputLinkChanged(int inIndex)
{
    CInstInput* pInput = GetInputConnector(inIndex);
    AdoptAndResolve(pInput ? pInput->GetSourceType() : 0);
}

void CInstSmartComponent::OnOutputLinkChanged(int /*outIndex*/)
{
    CInstOutput* pOutput = GetOutputAt(0);
    AdoptAndResolve(pOutput ? pOutput->GetLinkedInputType(static_cast<int>(NewTriggerId())) : 0);
}

void CInstSmartComponent::SetInputType(int index, int type)
{
    // The flag is set first because AdoptAndResolve, reached through OnInputLinkChanged below,
    // resolves only while it is 0.
    m_typeFixed = type != ConnTemplate ? 1 : 0;
    SetSmartType(type);
    ApplySmartType();
    // By now the smart type is Template again, which is the condition for adopting what the link
    // brings. A concrete type stops here and leaves the links unasked.
    if (type == ConnTemplate)
        OnInputLinkChanged(index);
}

void CInstSmartComponent::SetOutputType(int index, int type)
{
    m_typeFixed = type != ConnTemplate ? 1 : 0;
    SetSmartType(type);
    ApplySmartType();
    // The index makes no difference to the result: OnOutputLinkChanged looks at output 0.
    if (type == ConnTemplate)
        OnOutputLinkChanged(index);
}

void CInstSmartComponent::SaveData(CArchive& ar)
{
    ar << static_cast<uint8_t>(m_typeFixed != 0 ? 1 : 0);
    ar << m_smartType;
}

void CInstSmartComponent::LoadData(CArchive& ar, int version)
{
    if (version < 128)
        return;
    uint8_t fixed;
    int32_t type;
    // Same order as in SaveData: the flag byte, then the 32-bit type.
    ar >> fixed >> type;
    m_typeFixed = fixed != 0 ? 1 : 0;
    // Goes through the virtual setter, not the field, so that members can rebuild their value
    // holders for the loaded type. The type is then applied as saved, without looking at the
    // links.
    SetSmartType(type);
    ApplySmartType();
}
