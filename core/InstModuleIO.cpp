// Module inputs and outputs: switching the outer connector off and on, type
// adoption, duplication, the records of the template kinds and the label
// carried in the output's caption. The forwarded traffic is in
// InstModuleIOForwarding.cpp.
#include "core/InstModuleIO.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "platform/file/Archive.h"
#include "platform/ui/MessageService.h"

namespace
{

constexpr int kTemplateInputKind = 138;
constexpr int kTemplateOutputKind = 139;

struct CModuleIoName
{
    int inKind;
    int outKind;
    const char* inName;
    const char* outName;
};

const CModuleIoName s_names[] =
{
    { 2, 4, "String In", "String Out" },
    { 3, 5, "Float In", "Float Out" },
    { 91, 92, "Int In", "Int Out" },
    { 73, 74, "MIDI In", "MIDI Out" },
    { 23, 24, "Poly In", "Poly Out" },
    { 75, 76, "Mono In", "Mono Out" },
    { 60, 61, "View In", "View Out" },
    { 82, 83, "Area In", "Area Out" },
    { 112, 113, "Trigger In", "Trigger Out" },
    { 80, 81, "Colour In", "Colour Out" },
    { 114, 115, "Bitmap In", "Bitmap Out" },
    { 122, 123, "Pointer In", "Pointer Out" },
    { 138, 139, "Module Input", "Module Output" },
    { 135, 136, "", "" },
};

int KindOf(const CInst* pInst)
{
    const CSymbol* pSymbol = pInst->GetSymbol();
    return pSymbol ? pSymbol->m_kindId : 0;
}

bool IsMonoPolyStream(int type)
{
    return type == ConnPoly || type == ConnMono || type == ConnMono4;
}

bool IsBoolStream(int type)
{
    return type == ConnPolyBoolean || type == ConnMonoBoolean;
}

bool IsConcrete(int type)
{
    return type != 0 && type != ConnTemplate;
}

// The flags an author-chosen type gives: bit 0 for anything but Template,
// plus the any-stream bit for the two any-stream types.
uint8_t FlagsForChosenType(int type)
{
    if (type == ConnStream)
        return kTypeChosen | kTypeAnyStream;
    if (type == ConnStreamBoolean)
        return kTypeChosen | kTypeAnyBoolStream;
    return type != ConnTemplate ? kTypeChosen : 0;
}

// Files before version 88 stored Graph where FloatArray is meant; before
// version 60 the flags byte held only the chosen bit.
int ConvertOldType(int type, int version)
{
    return version < 88 && type == ConnGraph ? ConnFloatArray : type;
}

uint8_t ConvertOldFlags(uint8_t flags, int version)
{
    return version < 60 ? (flags != 0 ? 1 : 0) : flags;
}

// Old files kept the label where the caption is now, and the other way round.
void SwapOldLabel(CInst* pInst, CString& label, int version)
{
    if (version >= 127 || label.IsEmpty())
        return;
    const CString caption = pInst->GetCaption();
    pInst->SetCaption(label);
    label = caption;
}

void ShowUnsetIndex(const char* className, const char* operation, const char* detail)
{
    CString text;
    text.Format("%s::%s> %s", className, operation, detail);
    ShowMessage(text);
}

}

uint8_t StreamBitForType(int type)
{
    switch (type)
    {
    case ConnPoly:
    case ConnMono:
    case ConnMono4:
    case ConnStream:
        return kTypeAnyStream;
    case ConnPolyBoolean:
    case ConnMonoBoolean:
    case ConnStreamBoolean:
        return kTypeAnyBoolStream;
    default:
        return 0;
    }
}

// ---- CInstCustomIn ----

CInstCustomIn::CInstCustomIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstCustomIn::~CInstCustomIn()
{
    if (m_savedConnector)
    {
        delete m_savedConnector;
        m_savedConnector = nullptr;
    }
    else if (m_pParentInstCustom)
    {
        // Deleted while still switched on (a load that failed half-way):
        // the module must not keep a connector that serves nobody.
        for (int i = 0; i < m_pParentInstCustom->GetInputCompCount(); i++)
        {
            if (m_pParentInstCustom->GetInputComp(i) == this)
            {
                delete m_pParentInstCustom->TakeOuterInput(i);
                break;
            }
        }
    }
}

CInstInput* CInstCustomIn::OuterInput(const char* operation)
{
    if (m_inIndex == -1)
    {
        if (operation)
            ShowUnsetIndex("CInstAllIn", operation, "m_inIndex==-1");
        return nullptr;
    }
    return m_pParentInstCustom ? m_pParentInstCustom->GetInputAt(static_cast<short>(m_inIndex)) : nullptr;
}

void CInstCustomIn::Disable()
{
    CInst::Disable();
    if (m_inIndex == -1 || !m_pParentInstCustom || m_savedConnector)
        return;
    m_savedConnector = m_pParentInstCustom->TakeOuterInput(m_inIndex);
    if (m_savedConnector)
        m_savedConnector->DetachLinks();
    m_pParentInstCustom->UpdateConnectors();
}

void CInstCustomIn::Enable()
{
    if (m_inIndex != -1 && m_savedConnector && m_pParentInstCustom)
    {
        // A module filled up while this was off keeps the connector here
        // (and its links out) until the next switch on.
        CInstInput* pConnector = m_savedConnector;
        m_savedConnector = nullptr;
        if (m_pParentInstCustom->PutOuterInput(m_inIndex, pConnector, this))
        {
            m_pParentInstCustom->UpdateConnectors();
            pConnector->AttachLinks();
        }
        else
        {
            m_savedConnector = pConnector;
        }
    }
    for (int i = m_outputs.GetSize() - 1; i >= 0; i--)
        static_cast<CInstOutput*>(m_outputs[i])->AttachLinks();
}

// ---- CInstCustomOut ----

CInstCustomOut::CInstCustomOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstCustomOut::~CInstCustomOut()
{
    if (m_savedConnector)
    {
        delete m_savedConnector;
        m_savedConnector = nullptr;
    }
    else if (m_pParentInstCustom)
    {
        for (int i = 0; i < m_pParentInstCustom->GetOutputCompCount(); i++)
        {
            if (m_pParentInstCustom->GetOutputComp(i) == this)
            {
                delete m_pParentInstCustom->TakeOuterOutput(i);
                break;
            }
        }
    }
}

CInstOutput* CInstCustomOut::OuterOutput(const char* operation)
{
    if (m_outIndex == -1)
    {
        if (operation)
            ShowUnsetIndex("CInstAllOut", operation, "m_outIndex==-1");
        return nullptr;
    }
    return m_pParentInstCustom ? m_pParentInstCustom->GetOutputAt(static_cast<short>(m_outIndex)) : nullptr;
}

void CInstCustomOut::Disable()
{
    CInst::Disable();
    if (m_outIndex == -1 || !m_pParentInstCustom || m_savedConnector)
        return;
    m_savedConnector = m_pParentInstCustom->TakeOuterOutput(m_outIndex);
    if (m_savedConnector)
        m_savedConnector->DetachLinks();
    m_pParentInstCustom->UpdateConnectors();
}

void CInstCustomOut::Enable()
{
    if (m_outIndex != -1 && m_savedConnector && m_pParentInstCustom)
    {
        CInstOutput* pConnector = m_savedConnector;
        m_savedConnector = nullptr;
        if (m_pParentInstCustom->PutOuterOutput(m_outIndex, pConnector, this))
        {
            m_pParentInstCustom->UpdateConnectors();
            pConnector->AttachLinks();
        }
        else
        {
            m_savedConnector = pConnector;
        }
    }
    for (int i = m_inputs.GetSize() - 1; i >= 0; i--)
        static_cast<CInstInput*>(m_inputs[i])->AttachLinks();
}

// ---- CInstAllIn ----

CInstAllIn::CInstAllIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstCustomIn(pSynth, pParent, pSymbol, x, y)
{
    // Every kind but the template fixes its type in its descriptor: it
    // counts as author-chosen, so an unlinked Float In stays Float.
    if (!IsTemplateKind())
    {
        CInstOutput* pOutput = GetOutputAt(0);
        m_typeFlags = FlagsForChosenType(pOutput ? pOutput->GetType() : ConnTemplate);
    }
}

bool CInstAllIn::IsTemplateKind() const
{
    return KindOf(this) == kTemplateInputKind;
}

bool CInstAllIn::IsFixedMonoPolyStream()
{
    CInstOutput* pOutput = GetOutputAt(0);
    return (m_typeFlags & kTypeChosen) && !(m_typeFlags & kTypeAnyStream) && pOutput
        && IsMonoPolyStream(pOutput->GetType());
}

bool CInstAllIn::IsFixedBoolStream()
{
    CInstOutput* pOutput = GetOutputAt(0);
    return (m_typeFlags & kTypeChosen) && !(m_typeFlags & kTypeAnyBoolStream) && pOutput
        && IsBoolStream(pOutput->GetType());
}

bool CInstAllIn::IsOutputTemplate(short index)
{
    return CInst::IsOutputTemplate(index) || !(m_typeFlags & kTypeChosen);
}

bool CInstAllIn::IsOutputStreamAny(short index)
{
    return CInst::IsOutputStreamAny(index) || (m_typeFlags & kTypeAnyStream);
}

bool CInstAllIn::IsOutputStreamBool(short index)
{
    return CInst::IsOutputStreamBool(index) || (m_typeFlags & kTypeAnyBoolStream);
}

void CInstAllIn::SetOutputType(int index, int type)
{
    m_typeFlags = FlagsForChosenType(type);
    CInstOutput* pOutput = GetOutputAt(static_cast<short>(index));
    if (type == ConnTemplate && index == 0 && pOutput)
    {
        const int linked = pOutput->GetLinkedInputType(static_cast<int>(NewTriggerId()));
        if (IsConcrete(linked))
            type = linked;
    }
    CInst::SetOutputType(index, type);
    if ((type == ConnStream || type == ConnStreamBoolean) && index == 0 && pOutput)
    {
        pOutput->L2R_LinkChanged(NewTriggerId());
        if (pOutput->GetType() == type)
        {
            if (CInstInput* pOuter = OuterInput(nullptr))
                pOuter->R2L_SetInOutType(NewTriggerId(), type);
        }
    }
    if (m_pParentInstCustom && m_pParentInstCustom->GetParent())
        m_pParentInstCustom->ResolveInputTypes();
}

int CInstAllIn::R2L_SetInOutType(uint32_t passId, int type, int outIndex)
{
    CInstOutput* pOutput = GetOutputAt(static_cast<short>(outIndex));
    if (!pOutput)
        return 0;
    const int current = pOutput->GetType();
    int adopted;
    if (current == ConnStream || (m_typeFlags & kTypeAnyStream))
        adopted = type;
    else if (current == ConnStreamBoolean || (m_typeFlags & kTypeAnyBoolStream))
        adopted = type == ConnPoly ? ConnPolyBoolean
                : type == ConnMono ? ConnMonoBoolean
                : IsBoolStream(type) ? type : ConnStreamBoolean;
    else
        return 0;
    pOutput->SetType(adopted);
    if (CInstInput* pOuter = OuterInput(nullptr))
    {
        pOuter->SetType(adopted);
        pOuter->R2L_SetInOutType(passId, adopted);
    }
    return 0;
}

void CInstAllIn::AnnounceStreamUpstream(int type)
{
    CInstOutput* pOutput = GetOutputAt(0);
    pOutput->SetType(type);
    if (CInstInput* pOuter = OuterInput(nullptr))
    {
        pOuter->SetType(type);
        pOuter->R2L_SetInOutType(NewTriggerId(), type);
    }
}

void CInstAllIn::OnOutputLinkChanged(int outIndex)
{
    if (!IsTemplateKind())
    {
        CInst::OnOutputLinkChanged(outIndex);
        return;
    }
    CInstOutput* pOutput = GetOutputAt(0);
    if (!pOutput)
        return;
    CInstInput* pOuter = OuterInput(nullptr);
    const bool unlinked = pOutput->GetLinkCount() == 0;
    if (pOutput->GetType() == ConnTemplate)
    {
        const int linked = pOutput->GetLinkedInputType(static_cast<int>(NewTriggerId()));
        if (IsConcrete(linked))
        {
            pOutput->SetType(linked);
            m_typeFlags |= StreamBitForType(linked);
        }
    }
    else if ((m_typeFlags & kTypeAnyStream) && unlinked)
    {
        AnnounceStreamUpstream(ConnStream);
    }
    else if ((m_typeFlags & kTypeAnyBoolStream) && unlinked)
    {
        AnnounceStreamUpstream(ConnStreamBoolean);
    }
    else if (!(m_typeFlags & kTypeChosen) && unlinked && (!pOuter || pOuter->GetLinkCount() == 0))
    {
        pOutput->SetType(ConnTemplate);
        m_typeFlags = 0;
    }
    if (m_pParentInstCustom && m_pParentInstCustom->GetParent())
        m_pParentInstCustom->ResolveInputTypes();
}

CInst* CInstAllIn::Duplicate(CInstCustom* pTarget)
{
    CInst* pCopy = CInst::Duplicate(pTarget);
    if (!pCopy)
        return nullptr;
    if (!(m_typeFlags & kTypeChosen))
        pCopy->SetOutputType(0, ConnTemplate);
    else if (m_typeFlags & kTypeAnyStream)
        pCopy->SetOutputType(0, ConnStream);
    else if (m_typeFlags & kTypeAnyBoolStream)
        pCopy->SetOutputType(0, ConnStreamBoolean);
    return pCopy;
}

void CInstAllIn::SaveData(CArchive& ar)
{
    if (!IsTemplateKind())
        return;
    CInstOutput* pOutput = GetOutputAt(0);
    ar << static_cast<uint8_t>(pOutput ? pOutput->GetType() : ConnTemplate) << m_typeFlags << m_label;
}

void CInstAllIn::LoadData(CArchive& ar, int version)
{
    if (!IsTemplateKind())
        return;
    uint8_t type;
    ar >> type;
    if (version > 5)
    {
        ar >> m_typeFlags;
        m_typeFlags = ConvertOldFlags(m_typeFlags, version);
    }
    if (version > 10)
        ar >> m_label;
    CInst::SetOutputType(0, ConvertOldType(type, version));
}

void CInstAllIn::LoadBin(CArchive& ar, int version)
{
    CInst::LoadBin(ar, version);
    SwapOldLabel(this, m_label, version);
}

CString CInstAllIn::GetDisplayName()
{
    const int kind = KindOf(this);
    for (const CModuleIoName& name : s_names)
    {
        if (name.inKind == kind)
            return name.inName;
    }
    return CString();
}

CString CInstAllIn::GetDescription()
{
    return "Place inside a module to give the it an input connector";
}

// ---- CInstAllOut ----

CInstAllOut::CInstAllOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstCustomOut(pSynth, pParent, pSymbol, x, y)
{
    if (!IsTemplateKind())
    {
        CInstInput* pInput = GetInputAt(0);
        m_typeFlags = FlagsForChosenType(pInput ? pInput->GetType() : ConnTemplate);
    }
    RegisterAfterLoad();
}

bool CInstAllOut::IsTemplateKind() const
{
    return KindOf(this) == kTemplateOutputKind;
}

bool CInstAllOut::IsFixedMonoPolyStream()
{
    CInstInput* pInput = GetInputAt(0);
    return (m_typeFlags & kTypeChosen) && !(m_typeFlags & kTypeAnyStream) && pInput
        && IsMonoPolyStream(pInput->GetType());
}

bool CInstAllOut::IsFixedBoolStream()
{
    CInstInput* pInput = GetInputAt(0);
    return (m_typeFlags & kTypeChosen) && !(m_typeFlags & kTypeAnyBoolStream) && pInput
        && IsBoolStream(pInput->GetType());
}

bool CInstAllOut::IsInputTemplate(short index)
{
    return CInst::IsInputTemplate(index) || !(m_typeFlags & kTypeChosen);
}

bool CInstAllOut::IsInputStreamAny(short index)
{
    return CInst::IsInputStreamAny(index) || (m_typeFlags & kTypeAnyStream);
}

bool CInstAllOut::IsInputStreamBool(short index)
{
    return CInst::IsInputStreamBool(index) || (m_typeFlags & kTypeAnyBoolStream);
}

void CInstAllOut::SetInputType(int index, int type)
{
    m_typeFlags = FlagsForChosenType(type);
    if (index != 0)
    {
        CInst::SetInputType(index, type);
        return;
    }
    ApplyInputType(type);
}

void CInstAllOut::AdoptInputType(int type)
{
    ApplyInputType(type);
}

void CInstAllOut::ApplyInputType(int type)
{
    CInstInput* pInput = GetInputAt(0);
    CInst::SetInputType(0, type);
    if (type == ConnTemplate && pInput)
    {
        CLink* pLink = pInput->GetLink(0);
        const int adopted = pLink && pLink->GetOutput() ? pLink->GetOutput()->GetType() : 0;
        if (IsConcrete(adopted))
            CInst::SetInputType(0, adopted);
    }
    if (type == ConnStream || type == ConnStreamBoolean)
    {
        if (CInstOutput* pOuter = OuterOutput(nullptr))
            pOuter->L2R_LinkChanged(NewTriggerId());
    }
    if (m_pParentInstCustom && m_pParentInstCustom->GetParent())
        m_pParentInstCustom->ResolveOutputTypes();
}

int CInstAllOut::R2L_SetInOutType(uint32_t passId, int type, int /*outIndex*/)
{
    if (static_cast<int32_t>(passId) == m_typePass)
        return 0;
    m_typePass = static_cast<int32_t>(passId);
    CInstInput* pInput = GetInputAt(0);
    if (!pInput)
        return 0;
    const int current = pInput->GetType();
    if (current != ConnStream && current != ConnStreamBoolean
        && !(m_typeFlags & (kTypeAnyStream | kTypeAnyBoolStream)))
    {
        return 0;
    }
    pInput->SetType(type);
    if (CInstOutput* pOuter = OuterOutput(nullptr))
        pOuter->SetType(type);
    pInput->R2L_SetInOutType(passId, type);
    return 0;
}

void CInstAllOut::OnInputLinkChanged(int /*inIndex*/)
{
    if (!IsTemplateKind())
        return;
    CInstInput* pInput = GetInputAt(0);
    if (!pInput)
        return;
    if (pInput->GetType() == ConnTemplate)
    {
        CLink* pLink = pInput->GetLink(0);
        const int adopted = pLink && pLink->GetOutput() ? pLink->GetOutput()->GetType() : 0;
        if (IsConcrete(adopted))
        {
            pInput->SetType(adopted);
            m_typeFlags |= StreamBitForType(adopted);
        }
    }
    else if (!(m_typeFlags & kTypeChosen) && pInput->GetLinkCount() == 0)
    {
        CInstOutput* pOuter = OuterOutput(nullptr);
        if (!pOuter || pOuter->GetLinkCount() == 0)
        {
            pInput->SetType(ConnTemplate);
            m_typeFlags = 0;
        }
    }
    if (m_pParentInstCustom && m_pParentInstCustom->GetParent())
        m_pParentInstCustom->ResolveOutputTypes();
}

void CInstAllOut::L2R_LinkChanged(uint32_t passId, int /*inIndex*/)
{
    if (passId == m_passId)
        return;
    m_passId = passId;
    if (IsFixedMonoPolyStream())
    {
        // The author fixed the stream kind: say it again upstream.
        CInstInput* pInput = GetInputAt(0);
        pInput->R2L_SetInOutType(NewTriggerId(), pInput->GetType());
        return;
    }
    if (CInstOutput* pOuter = OuterOutput(nullptr))
        pOuter->L2R_LinkChanged(passId);
}

void CInstAllOut::AfterDuplicate()
{
    if (GetSynth() && IsFixedMonoPolyStream())
        L2R_LinkChanged(NewTriggerId(), 0);
}

CInst* CInstAllOut::Duplicate(CInstCustom* pTarget)
{
    CInst* pCopy = CInst::Duplicate(pTarget);
    if (!pCopy)
        return nullptr;
    if (!(m_typeFlags & kTypeChosen))
        pCopy->SetInputType(0, ConnTemplate);
    else if (m_typeFlags & kTypeAnyStream)
        pCopy->SetInputType(0, ConnStream);
    else if (m_typeFlags & kTypeAnyBoolStream)
        pCopy->SetInputType(0, ConnStreamBoolean);
    return pCopy;
}

void CInstAllOut::SaveBin(CArchive& ar)
{
    const CString caption = m_caption;
    m_caption = caption + kLabelMarker + m_label;
    try
    {
        CInst::SaveBin(ar);
    }
    catch (...)
    {
        m_caption = caption;
        throw;
    }
    m_caption = caption;
}

void CInstAllOut::SaveData(CArchive& ar)
{
    if (!IsTemplateKind())
        return;
    CInstInput* pInput = GetInputAt(0);
    ar << static_cast<int32_t>(pInput ? pInput->GetType() : ConnTemplate) << m_typeFlags;
}

void CInstAllOut::LoadData(CArchive& ar, int version)
{
    if (!IsTemplateKind())
        return;
    int32_t type;
    ar >> type;
    if (version > 5)
    {
        ar >> m_typeFlags;
        m_typeFlags = ConvertOldFlags(m_typeFlags, version);
    }
    CInst::SetInputType(0, ConvertOldType(type, version));
}

void CInstAllOut::LoadBin(CArchive& ar, int version)
{
    CInst::LoadBin(ar, version);
    const int marker = m_caption.Find(kLabelMarker);
    if (marker >= 0)
    {
        m_label = m_caption.Mid(marker + static_cast<int>(CString(kLabelMarker).GetLength()));
        m_caption = m_caption.Left(marker);
    }
    SwapOldLabel(this, m_label, version);
}

CString CInstAllOut::GetDisplayName()
{
    const int kind = KindOf(this);
    for (const CModuleIoName& name : s_names)
    {
        if (name.outKind == kind)
            return name.outName;
    }
    return CString();
}

CString CInstAllOut::GetDescription()
{
    return "Place inside a module to give the it an output connector";
}
