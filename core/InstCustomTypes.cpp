// CInstCustom: the adoption of connector types across the module boundary:
// link changes at the outer connectors, the resolving of outer and inner
// types, and the pass-stamped walks that cross the boundary.
#include "core/InstCustom.h"

#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "core/InstModuleIO.h"
#include "core/InstOutput.h"

namespace
{

// Keeps the type of each outer connector in step with the inner connector behind it. A link change
// may first let a template inner connector adopt the linked type; the resolvers then settle one
// type per pair and write it to both ends. The L2R and R2L walks cross the boundary under a pass
// id, which some of them remember in m_forwardPassId so as to run once per pass. The flag below is
// shared by all modules: while it is set, the resolvers leave adopted types on pairs without
// links.
bool s_resolvingAtLoad = false;

// Both 0 and ConnTemplate count as undecided; the resolvers store 0 as ConnTemplate.
bool IsConcrete(int type)
{
    return type != 0 && type != ConnTemplate;
}

}

bool CInstCustom::IsResolvingAtLoad()
{
    return s_resolvingAtLoad;
}

void CInstCustom::SetResolvingAtLoad(bool on)
{
    s_resolvingAtLoad = on;
}

// Directions swap at the boundary: seen from inside, a module input is a source, so its inner end
// is output 0 of the input component. Null if the index has no component.
CInstOutput* CInstCustom::InnerOutputFor(int inIndex) const
{
    CInstCustomIn* pComp = GetInputComp(inIndex);
    return pComp ? pComp->GetOutputAt(0) : nullptr;
}

CInstInput* CInstCustom::InnerInputFor(int outIndex) const
{
    CInstCustomOut* pComp = GetOutputComp(outIndex);
    return pComp ? pComp->GetInputAt(0) : nullptr;
}

bool CInstCustom::IsInputTemplate(short index)
{
    CInstCustomIn* pComp = GetInputComp(index);
    return pComp && pComp->IsOutputTemplate(0);
}

bool CInstCustom::IsOutputTemplate(short index)
{
    CInstCustomOut* pComp = GetOutputComp(index);
    return pComp && pComp->IsInputTemplate(0);
}

bool CInstCustom::IsInputStreamAny(short index)
{
    CInstCustomIn* pComp = GetInputComp(index);
    return pComp && pComp->IsOutputStreamAny(0);
}

bool CInstCustom::IsOutputStreamAny(short index)
{
    CInstCustomOut* pComp = GetOutputComp(index);
    return pComp && pComp->IsInputStreamAny(0);
}

void CInstCustom::OnInputLinkChanged(int inIndex)
{
    CInstCustomIn* pComp = GetInputComp(inIndex);
    CInstOutput* pInner = InnerOutputFor(inIndex);
    CInstInput* pOuter = GetInputAt(static_cast<short>(inIndex));
    // Only an inner output still at ConnTemplate adopts here; a type adopted earlier is not
    // overwritten by a new link.
    if (pComp && pInner && pOuter && IsInputTemplate(static_cast<short>(inIndex))
        && pInner->GetType() == ConnTemplate)
    {
        const int source = pOuter->GetSourceType();
        if (IsConcrete(source))
        {
            pInner->SetType(source);
            pComp->SetTypeFlags(pComp->GetTypeFlags() | StreamBitForType(source));
        }
    }
    // Runs for every input even if nothing was adopted, and is what returns a pair to ConnTemplate
    // once neither end is linked.
    ResolveInputTypes();
}

void CInstCustom::OnOutputLinkChanged(int outIndex)
{
    CInstCustomOut* pComp = GetOutputComp(outIndex);
    CInstInput* pInner = InnerInputFor(outIndex);
    CInstOutput* pOuter = GetOutputAt(static_cast<short>(outIndex));
    if (!pComp || !pInner || !pOuter)
        return;
    // The any-stream and boolean cases hand the type to the component and return, so
    // ResolveOutputTypes does not run for them.
    if (IsOutputStreamAny(static_cast<short>(outIndex)))
    {
        pComp->AdoptInputType(ConnStream);
        return;
    }
    if (pOuter->GetType() == ConnStreamBoolean)
    {
        pComp->AdoptInputType(ConnStreamBoolean);
        return;
    }
    if (IsOutputTemplate(static_cast<short>(outIndex)) && pInner->GetType() == ConnTemplate)
    {
        const int linked = pOuter->GetLinkedInputType(static_cast<int>(NewTriggerId()));
        if (IsConcrete(linked))
        {
            pInner->SetType(linked);
            pComp->SetTypeFlags(pComp->GetTypeFlags() | StreamBitForType(linked));
        }
    }
    ResolveOutputTypes();
}

void CInstCustom::ResolveInputTypes()
{
    for (int i = 0; i < GetInputCompCount(); i++)
        ResolveInputType(i);
}

void CInstCustom::ResolveOutputTypes()
{
    for (int i = 0; i < GetOutputCompCount(); i++)
        ResolveOutputType(i);
}

void CInstCustom::ResolveInputType(int index)
{
    CInstCustomIn* pComp = GetInputComp(index);
    CInstOutput* pInner = InnerOutputFor(index);                     // P
    CInstInput* pOuter = GetInputAt(static_cast<short>(index));      // Q
    if (!pComp || !pInner || !pOuter)
        return;
    const bool innerLinked = pInner->GetLinkCount() > 0;
    const bool outerLinked = pOuter->GetLinkCount() > 0;
    int type = pInner->GetType();
    if (pComp->IsOutputTemplate(0))
    {
        // The undecided pair asks whichever end has the only link. With the outer input linked and
        // the inner output free, the type comes from the outer source; the other way round, from
        // the inputs linked inside. With both or neither linked, or without a synth, it stays
        // ConnTemplate.
        if (type == ConnTemplate)
        {
            if (!innerLinked)
                type = outerLinked && m_pSynth ? pOuter->GetSourceType() : ConnTemplate;
            else if (!outerLinked && m_pSynth)
                type = pInner->GetLinkedInputType(static_cast<int>(NewTriggerId()));
        }
        else if (!innerLinked && !outerLinked && !s_resolvingAtLoad)
        {
            // An adopted type lasts while either end is linked. With both free, the flags gathered
            // by adoption are dropped too, so the pair can take a different type next time.
            pComp->SetTypeFlags(0);
            type = ConnTemplate;
        }
    }
    else if (pComp->HasFixedStreamType())
    {
        // The type stays as it is; the outer input only announces it upstream, under a fresh pass
        // id.
        pOuter->R2L_SetInOutType(NewTriggerId(), type);
    }
    if (type == 0)
        type = ConnTemplate;
    pOuter->SetType(type);
    pInner->SetType(type);
}

void CInstCustom::ResolveOutputType(int index)
{
    CInstCustomOut* pComp = GetOutputComp(index);                    // B
    CInstInput* pInner = InnerInputFor(index);                       // Q'
    CInstOutput* pOuter = GetOutputAt(static_cast<short>(index));    // O
    if (!pComp || !pInner || !pOuter)
        return;
    int type = pInner->GetType();
    if (pComp->IsInputStreamAny(0))
    {
        pInner->SetType(ConnStream);
        // The inner input is reset to ConnStream before the walk and read again after it, so a
        // type set on it meanwhile counts.
        pOuter->L2R_LinkChanged(NewTriggerId());
        type = pInner->GetType();
        // The inner side is told the type unless the outer output is linked and the type read back
        // is no longer ConnStream.
        if (m_pSynth && !(pOuter->GetLinkCount() > 0 && type != ConnStream))
            pInner->R2L_SetInOutType(NewTriggerId(), type);
    }
    else if (pComp->HasFixedStreamType())
    {
        pInner->R2L_SetInOutType(NewTriggerId(), type);
    }
    if (pComp->IsInputTemplate(0))
    {
        const bool innerLinked = pInner->GetLinkCount() > 0;
        const bool outerLinked = pOuter->GetLinkCount() > 0;
        if (type == ConnTemplate)
        {
            // Mirror of the input case: a free inner input asks the inputs linked outside, a
            // linked one its own source.
            if (!innerLinked)
                type = outerLinked && m_pSynth ? pOuter->GetLinkedInputType(static_cast<int>(NewTriggerId()))
                                               : ConnTemplate;
            else if (!outerLinked && m_pSynth)
                type = pInner->GetSourceType();
        }
        else if (!innerLinked && !outerLinked && !s_resolvingAtLoad)
        {
            pComp->SetTypeFlags(0);
            type = ConnTemplate;
        }
    }
    if (type == 0)
        type = ConnTemplate;
    pOuter->SetType(type);
    pInner->SetType(type);
}

void CInstCustom::L2R_LinkChanged(uint32_t passId, int inIndex)
{
    CInstCustomIn* pComp = GetInputComp(inIndex);
    if (!pComp)
        return;
    if (pComp->HasFixedStreamType())
    {
        // Once per pass: the outer input says its own type upstream again.
        if (passId == m_forwardPassId)
            return;
        // The stamp belongs to the module, not to one input: if pass 7 has come in through input
        // 0, it is ignored at input 1.
        m_forwardPassId = passId;
        CInstInput* pOuter = GetInputAt(static_cast<short>(inIndex));
        if (pOuter)
            pOuter->R2L_SetInOutType(NewTriggerId(), pOuter->GetType());
        return;
    }
    if (CInstOutput* pInner = InnerOutputFor(inIndex))
        pInner->L2R_LinkChanged(passId);
}

int CInstCustom::L2R_RelinkInLinksChanged(uint32_t passId, int inIndex)
{
    if (passId == m_forwardPassId)
        return 0;
    // Stamped before walking on, so a loop that leads back to this module in the same pass ends
    // with 0.
    m_forwardPassId = passId;
    CInstOutput* pInner = InnerOutputFor(inIndex);
    return pInner ? pInner->L2R_RelinkInLinksChanged(passId) : 0;
}

int CInstCustom::R2L_SetInOutType(uint32_t passId, int type, int outIndex)
{
    CInstCustomOut* pComp = GetOutputComp(outIndex);
    return pComp ? pComp->R2L_SetInOutType(passId, type, outIndex) : 0;
}

bool CInstCustom::TypeWalksStayInModule()
{
    return m_contents->TypeWalksStayedInside();
}

void CInstCustom::L2R_Notify(int /*a*/, int /*b*/, int type, int inIndex)
{
    if (CInstOutput* pInner = InnerOutputFor(inIndex))
        pInner->SetType(type);
}
