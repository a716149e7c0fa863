// Bus Create and Bus Extract: names, growing and trimming of connectors,
// the requests by member name, the stream passes and the saved forms.
#include "components/data/InstBus.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "components/data/RawStreamCode.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/StreamInitContext.h"
#include "platform/base/TextSplit.h"
#include "platform/file/Archive.h"

#include <algorithm>
#include <cmath>

namespace
{

// Shown on connectors that outlive their name, such as a linked one past the end of the list; see
// LabelInputs and RetypeOutputs.
const char* const kNotApplicable = "*not applicable";

// The first concrete type of the first link's source; Template for none.
int LinkedSourceType(CInstInput* pInput)
{
    const int type = pInput->GetSourceType();
    return type == 0 ? ConnTemplate : type;
}

bool IsStreamOrTemplate(int type)
{
    // ConnTemplate is not in the list, whatever the function is called; callers that accept it
    // test for it themselves.
    return type == ConnPoly || type == ConnMono || type == ConnMono4 || type == ConnStream;
}

}

std::vector<CString> ParseBusNames(const CString& text)
{
    std::vector<CString> names;
    // Empty text gives an empty list, without a call to SplitString.
    if (!text.IsEmpty())
        SplitString(text, names, ",", true, true);
    return names;
}

// ---- CInstBusGroup ----

CInstBusGroup::CInstBusGroup(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

CInstBusGroup::~CInstBusGroup() = default;

CString CInstBusGroup::GetDescription()
{
    return "Allows you to combine several channels of data into just one. This can greatly simplify a schematic as "
           "data can be passed in just a single bus link.\nThe channels are defined by a comma separated string "
           "which provides a name for each channel. You can extract data from a bus using the Bus Extract "
           "component";
}

void CInstBusGroup::ParseNames()
{
    m_names = ParseBusNames(GetInputConnector(0)->R2L_GetString(NewTriggerId()));
    m_namesParsed = 1;
}

void CInstBusGroup::ParseIfNeeded()
{
    // Requests from the bus may arrive before AfterDuplicate or a trigger has read the names.
    // Parsing here makes no inputs, so names and inputs can differ in number.
    if (m_namesParsed == 0)
        ParseNames();
}

void CInstBusGroup::AppendDataInput(bool fromSpares, bool typedByLink)
{
    if (fromSpares)
    {
        // A restored input keeps its object, but its position may be new, so the index is set
        // again. typedByLink is for spares that may still carry a link: they take the type of
        // their source.
        m_spareInputs.RestoreFirst(m_inputs, [&](CInstInput* pInput, int index) {
            pInput->SetType(typedByLink ? LinkedSourceType(pInput) : int(ConnTemplate));
            pInput->SetIndex(index);
        });
        return;
    }
    // Input 0 carries the names, so with it alone the first data input gets index 1 and y offset 2
    // * 1 + 3 = 5.
    const int index = GetInputCount();
    auto* pInput = new CInstInput(this, 0, 2 * index + 3, ConnTemplate);
    pInput->SetType(ConnTemplate);
    pInput->SetIndex(index);
    m_inputs.Add(pInput);
}

void CInstBusGroup::AddMissingInputs()
{
    // Spares up to the last linked one come back whatever the names say, so a link does not end at
    // a parked input. If just the third spare is linked, the two before it return as well, which
    // keeps the order.
    const int lastLinked = m_spareInputs.LastLinked();
    for (int i = 0; i <= lastLinked; i++)
        AppendDataInput(true, true);
    // One connector of the limit belongs to input 0. Spares are used up before new inputs are
    // made.
    const int members = std::min(int(m_names.size()), kMaxBusConnectors - 1);
    while (GetInputCount() - 1 < members && m_spareInputs.GetCount() > 0)
        AppendDataInput(true, false);
    while (GetInputCount() - 1 < members)
        AppendDataInput(false, false);
}

void CInstBusGroup::TrimInputs()
{
    // Works from the end and stops at the first linked input. With 2 names and 4 data inputs, a
    // link at input 3 lets input 4 be parked while input 3 stays.
    while (int(m_names.size()) < GetInputCount() - 1)
    {
        if (CInst::GetInputConnector(GetInputCount() - 1)->GetLinkCount() > 0)
            break;
        m_spareInputs.ParkLast(m_inputs);
    }
}

void CInstBusGroup::LabelInputs()
{
    for (int i = 1; i < GetInputCount(); i++)
    {
        CInstInput* pInput = CInst::GetInputConnector(i);
        if (i - 1 < int(m_names.size()))
        {
            pInput->SetLabel(m_names[size_t(i - 1)]);
            if (pInput->GetPreviousType() <= 0)
                pInput->SetType(LinkedSourceType(pInput));
        }
        else
        {
            pInput->SetType(ConnTemplate);
            pInput->SetLabel(kNotApplicable);
        }
    }
}

CInstInput* CInstBusGroup::MemberInput(int member)
{
    // A member parsed by a request before its input was made has none.
    return member >= 0 && member + 1 < GetInputCount() ? CInst::GetInputConnector(member + 1) : nullptr;
}

int CInstBusGroup::FirstMember(const CString& name) const
{
    // For the names a, b, a, a request for a gets member 0. The -1 for an unknown name may go
    // straight into MemberInput, which answers null for it.
    for (size_t j = 0; j < m_names.size(); j++)
    {
        if (m_names[j] == name)
            return int(j);
    }
    return -1;
}

template <class F>
void CInstBusGroup::ForEachMember(const CString& name, bool emptyMeansAll, F each)
{
    for (size_t j = 0; j < m_names.size(); j++)
    {
        // Unlike FirstMember this visits repeated names as well. An empty name selects the whole
        // bus only if emptyMeansAll is set.
        if (!(m_names[j] == name) && !(emptyMeansAll && name.IsEmpty()))
            continue;
        if (CInstInput* pInput = MemberInput(int(j)))
            each(int(j), pInput);
    }
}

CInstInput* CInstBusGroup::GetInputConnector(int index)
{
    // Indexes past the active inputs reach the parked ones: with 3 inputs and 2 spares, 3 and 4
    // give spares 0 and 1. Code in this class that wants active inputs alone calls the CInst
    // version.
    if (index >= 0 && index < GetInputCount())
        return CInst::GetInputConnector(index);
    const int spare = index - GetInputCount();
    return spare >= 0 && spare < m_spareInputs.GetCount() ? m_spareInputs.Get(spare) : nullptr;
}

CInstInput* CInstBusGroup::GetInputAt(short index)
{
    // Asking for an input makes it, together with the missing ones before it, up to the connector
    // limit.
    while (index >= GetInputCount() && index < kMaxBusConnectors)
        AppendDataInput(m_spareInputs.GetCount() > 0, false);
    return CInst::GetInputConnector(index);
}

void CInstBusGroup::AfterDuplicate()
{
    // Names first, as the number of inputs and the labels depend on them. Inputs beyond the names
    // are not trimmed at this point.
    ParseNames();
    AddMissingInputs();
    LabelInputs();
}

void CInstBusGroup::OnInputLinkChanged(int inIndex)
{
    if (inIndex <= 0)
        return;
    ParseIfNeeded();
    // The index can lie past the active inputs, since GetInputConnector also hands out spares;
    // AddMissingInputs then brings a linked one back.
    if (inIndex < GetInputCount())
        CInst::GetInputConnector(inIndex)->SetType(LinkedSourceType(CInst::GetInputConnector(inIndex)));
    // Growing comes before trimming so that linked spares are active again, and labelling last
    // because both steps change which inputs there are.
    AddMissingInputs();
    TrimInputs();
    LabelInputs();
}

void CInstBusGroup::OnOutputLinkChanged(int outIndex)
{
    CInst::OnOutputLinkChanged(outIndex);
    LabelInputs();
}

void CInstBusGroup::PlaceOutputs()
{
    for (int k = 0; k < GetOutputCount(); k++)
    {
        CInstOutput* pOutput = CInst::GetOutputAt(short(k));
        pOutput->SetIndex(k);
        pOutput->SetOffset(int(m_width), pOutput->GetYOffset());
    }
}

void CInstBusGroup::Resize(float w, float /*h*/)
{
    // The outputs sit at this x offset: a box 80 wide puts them at 78, one 5 wide at the minimum
    // of 6.
    m_width = std::max(6.0f, w - 2.0f);
    PlaceOutputs();
}

void CInstBusGroup::SaveData(CArchive& ar)
{
    ar << static_cast<uint8_t>(GetInputCount() - 1);
    ar << m_width;
}

void CInstBusGroup::LoadData(CArchive& ar, int version)
{
    uint8_t count = 0;
    ar >> count;
    // Older files have just the count byte; reading a width there would eat into the data that
    // follows.
    if (version > 90)
    {
        float width = 6.0f;
        ar >> width;
        // A damaged width (NaN, huge) would make a box no view can draw.
        m_width = std::isfinite(width) ? std::clamp(width, 6.0f, 1000.0f) : 6.0f;
    }
    for (int i = 0; i < count; i++)
        AppendDataInput(false, false);
    PlaceOutputs();
}

void CInstBusGroup::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // New names reshape the inputs and then reset the voices, since the stream passes pick members
    // by name. The reset takes the audio lock and is left out while loading. No bus trigger is
    // sent for input 0.
    if (inIndex == 0)
    {
        ParseNames();
        AddMissingInputs();
        TrimInputs();
        LabelInputs();
        CSynth* pSynth = GetSynth();
        if (pSynth && !pSynth->IsLoading())
        {
            CGlobalAudioLock lock;
            pSynth->ResetVoices();
        }
        return;
    }
    ParseIfNeeded();
    // The trigger travels by name, not by index, because a bus end may list the names in another
    // order.
    if (inIndex < GetInputCount())
        GetOutputAt(0)->L2R_BusTriggerId(CInst::GetInputConnector(inIndex)->GetName(), triggerId);
}

void CInstBusGroup::L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex)
{
    ParseIfNeeded();
    // The empty name stands for the whole bus: CInstBusEnd::L2R_BusGetCompileInsts then asks all
    // its named outputs.
    if (inIndex >= 1 && inIndex <= int(m_names.size()))
        GetOutputAt(0)->L2R_BusGetCompileInsts(CString(), passId, pList);
}

int CInstBusGroup::L2R_ReLink(uint32_t passId, int inIndex)
{
    ParseIfNeeded();
    // One call per pass is enough for the group, as CInstBusEnd::L2R_BusReLink ignores the name
    // and relinks its stream outputs together.
    if (!StoreIfChanged(passId, m_lastRelinkPass))
        return 0;
    if (inIndex >= 1 && inIndex <= int(m_names.size()) && inIndex < GetInputCount())
        GetOutputAt(0)->L2R_BusReLink(CInst::GetInputConnector(inIndex)->GetName(), passId);
    return 0;
}

int CInstBusGroup::L2R_StreamInputChanged(uint32_t triggerId, short inIndex)
{
    ParseIfNeeded();
    // Both limits are needed: an input can outlive its name, and a parsed name may not have an
    // input yet.
    if (inIndex >= 1 && inIndex <= int(m_names.size()) && inIndex < GetInputCount())
        GetOutputAt(0)->L2R_BusOffsetChange(int(triggerId), CInst::GetInputConnector(inIndex)->GetName());
    return 0;
}

bool CInstBusGroup::L2R_AmIRunning(uint32_t triggerId, int)
{
    return GetOutputAt(0)->L2R_AmIRunning(triggerId);
}

// Value requests: the first member of the name, pulled with a fresh id.
#define BUS_GROUP_PULL(Type, Empty, Call)                        \
    ParseIfNeeded();                                             \
    CInstInput* pInput = MemberInput(FirstMember(name));         \
    return pInput ? Type(pInput->Call) : Type(Empty)

float CInstBusGroup::R2L_BusGetFloat(CString name, uint32_t, int)
{
    // An unknown name, or one without an input, answers the empty value, so the caller cannot tell
    // it from a real 0.0.
    BUS_GROUP_PULL(float, 0.0f, R2L_GetFloat(NewTriggerId()));
}

int CInstBusGroup::R2L_BusGetInt(CString name, uint32_t, int)
{
    BUS_GROUP_PULL(int, 0, R2L_GetInt(NewTriggerId()));
}

CString CInstBusGroup::R2L_BusGetString(CString name, uint32_t, int)
{
    BUS_GROUP_PULL(CString, "", R2L_GetString(NewTriggerId()));
}

Area* CInstBusGroup::R2L_BusGetArea(CString name, uint32_t, int)
{
    // The macro's Type may be a whole cast: Type(x) then reads as a static_cast of x to the
    // pointer type, for a member's answer as for null.
    BUS_GROUP_PULL(static_cast<Area*>, nullptr, R2L_GetArea(NewTriggerId()));
}

ArgbColour* CInstBusGroup::R2L_BusGetColor(CString name, uint32_t, int)
{
    BUS_GROUP_PULL(static_cast<ArgbColour*>, nullptr, R2L_GetColor(NewTriggerId()));
}

Graph* CInstBusGroup::R2L_BusGetGraph(CString name, uint32_t, int)
{
    BUS_GROUP_PULL(static_cast<Graph*>, nullptr, R2L_GetGraph(NewTriggerId()));
}

gfx::Pen* CInstBusGroup::R2L_BusGetPen(CString name, uint32_t, float scale, int)
{
    BUS_GROUP_PULL(static_cast<gfx::Pen*>, nullptr, R2L_GetPen(NewTriggerId(), scale));
}

FloatVector* CInstBusGroup::R2L_BusGetFloatArray(CString name, uint32_t, int)
{
    BUS_GROUP_PULL(static_cast<FloatVector*>, nullptr, R2L_GetFloatArray(NewTriggerId()));
}

IntVector* CInstBusGroup::R2L_BusGetIntArray(CString name, uint32_t, int)
{
    BUS_GROUP_PULL(static_cast<IntVector*>, nullptr, R2L_GetIntArray(NewTriggerId()));
}

StringVector* CInstBusGroup::R2L_BusGetStringArray(CString name, uint32_t, int)
{
    BUS_GROUP_PULL(static_cast<StringVector*>, nullptr, R2L_GetStringArray(NewTriggerId()));
}

ColourMatrix* CInstBusGroup::R2L_BusGetColourMatrix(CString name, uint32_t, int)
{
    BUS_GROUP_PULL(static_cast<ColourMatrix*>, nullptr, R2L_GetColourMatrix(NewTriggerId()));
}

#undef BUS_GROUP_PULL

void CInstBusGroup::R2L_BusGetNames(uint32_t, CStringArray* pNames, int)
{
    ParseIfNeeded();
    if (!pNames)
        return;
    for (const CString& name : m_names)
        pNames->Add(name);
}

void CInstBusGroup::R2L_BusSetInOutType(CString name, uint32_t passId, int type, int)
{
    ParseIfNeeded();
    ForEachMember(name, false, [&](int, CInstInput* pInput) {
        pInput->SetType(type);
        pInput->R2L_SetInOutType(passId, type);
    });
}

void CInstBusGroup::R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset, int)
{
    ParseIfNeeded();
    ForEachMember(name, true, [&](int, CInstInput* pInput) { pInput->R2L_AllocateOffsets(passId, offset); });
}

void CInstBusGroup::R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode,
                                   int& writePos, int)
{
    ParseIfNeeded();
    ForEachMember(name, false, [&](int, CInstInput* pInput) {
        pInput->R2L_Compile(passId, value, section, pCode, writePos);
    });
}

int CInstBusGroup::R2L_BusGetOffset(CString name, int)
{
    CInstInput* pInput = MemberInput(FirstMember(name));
    return pInput ? pInput->R2L_GetOffset() : 0;
}

void CInstBusGroup::R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext, int)
{
    ParseIfNeeded();
    if (!pContext)
        return;
    // The selected path is the first sending of the poly section's two.
    const bool selectedPath = pContext->m_firstSending != 0;
    // The first selected-path request of a new pass wipes the marks, one flag per input and so
    // enough for the members that have one. The named requests set them.
    if (passId != m_lastInitPass && selectedPath)
    {
        m_lastInitPass = passId;
        m_initMembers.assign(size_t(GetInputCount()), false);
    }
    if (!name.IsEmpty())
    {
        ForEachMember(name, false, [&](int j, CInstInput* pInput) {
            pInput->R2L_InitData(passId, pContext);
            if (size_t(j) < m_initMembers.size())
                m_initMembers[size_t(j)] = true;
        });
        return;
    }
    // Marks from another first pass say nothing about this one; dropping them makes each member
    // count as unmarked.
    if (m_lastInitPass != pContext->m_firstPassId)
        m_initMembers.clear();
    const uint8_t registerRelease = pContext->m_registerRelease;
    for (size_t j = 0; j < m_names.size(); j++)
    {
        CInstInput* pInput = MemberInput(int(j));
        if (!pInput)
            continue;
        // With names a, b, c and only b requested by name before, b is sent the caller's
        // m_registerRelease while a and c see 0. The context is shared, so the value is put back
        // after each member.
        if (m_initMembers.empty() || j >= m_initMembers.size() || !m_initMembers[j])
            pContext->m_registerRelease = 0;
        pInput->R2L_InitData(passId, pContext);
        pContext->m_registerRelease = registerRelease;
    }
    // The marks serve one whole-bus request; a further one in the same pass finds them empty and
    // sends 0 to the members.
    m_initMembers.clear();
}

void* CInstBusGroup::R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value, int)
{
    ParseIfNeeded();
    ForEachMember(name, false, [&](int, CInstInput* pInput) { pInput->R2L_InitSound(passId, pProcess, value); });
    return nullptr;
}

void CInstBusGroup::R2L_BusAllocateOffsets2(CString name, uint32_t passId, CObArray* pList, int)
{
    ParseIfNeeded();
    // Goes by another name than what it does: no offsets are handled, the members' compile
    // instances are collected into pList.
    ForEachMember(name, true, [&](int, CInstInput* pInput) { pInput->CollectCompileInsts(passId, pList); });
}

int CInstBusGroup::R2L_GetCodeSize(uint32_t passId, int section, int)
{
    // The section is checked first because it indexes m_sizePass. A second request in the same
    // pass and section answers 0, so that code read by several bus ends is not counted twice.
    if (section < 0 || section > 3 || !StoreIfChanged(passId, m_sizePass[section]))
        return 0;
    ParseIfNeeded();
    int size = 0;
    for (size_t j = 0; j < m_names.size(); j++)
    {
        if (CInstInput* pInput = MemberInput(int(j)))
            size += pInput->R2L_GetCodeSize(passId, section);
    }
    return size;
}

// ---- CInstBusEnd ----

CInstBusEnd::CInstBusEnd(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

CInstBusEnd::~CInstBusEnd() = default;

CString CInstBusEnd::GetDescription()
{
    return "Allows you to extract data from a bus. A comma separated input string determines which channels you "
           "extract from the bus and in what order";
}

bool CInstBusEnd::ParseNames()
{
    const CString text = GetInputConnector(0)->R2L_GetString(NewTriggerId());
    m_names = ParseBusNames(text);
    // One last id per name, started at 0xFFFFFFFF so that an ordinary first id differs from it.
    // The list must match m_names in length, as L2R_BusTriggerId indexes both with k.
    m_lastIds.assign(m_names.size(), 0xFFFFFFFFu);
    m_parsed = true;
    return !text.IsEmpty();
}

void CInstBusEnd::ParseIfNeeded()
{
    if (!m_parsed)
        ParseNames();
}

bool CInstBusEnd::Named(int outIndex)
{
    // A true answer makes m_names[outIndex] valid, but says nothing about whether that output
    // exists yet.
    ParseIfNeeded();
    return outIndex >= 0 && outIndex < int(m_names.size());
}

CInstOutput* CInstBusEnd::MakeOutput(int index)
{
    auto* pOutput = new CInstOutput(this, int(m_width), 2 * index + 3, ConnTemplate);
    pOutput->SetType(ConnTemplate);
    pOutput->SetIndex(index);
    return pOutput;
}

void CInstBusEnd::GrowOutputs()
{
    const int lastLinked = m_spares.LastLinked();
    for (int i = 0; i <= lastLinked; i++)
    {
        m_spares.RestoreFirst(m_outputs, [&](CInstOutput* pOutput, int index) {
            const int type = pOutput->GetLinkedInputType(int(NewTriggerId()));
            pOutput->SetType(type == 0 ? int(ConnTemplate) : type);
            pOutput->SetIndex(index);
        });
    }
    const int wanted = std::min(int(m_names.size()), kMaxBusConnectors);
    while (GetOutputCount() < wanted && m_spares.GetCount() > 0)
    {
        m_spares.RestoreFirst(m_outputs, [](CInstOutput* pOutput, int index) {
            pOutput->SetType(ConnTemplate);
            pOutput->SetIndex(index);
        });
    }
    while (GetOutputCount() < wanted)
        m_outputs.Add(MakeOutput(GetOutputCount()));
}

void CInstBusEnd::TrimOutputs()
{
    // Parks from the end up to the last linked output, which keeps its place even without a name.
    while (GetOutputCount() > int(m_names.size()))
    {
        if (CInst::GetOutputAt(short(GetOutputCount() - 1))->GetLinkCount() > 0)
            break;
        m_spares.ParkLast(m_outputs);
    }
}

void CInstBusEnd::RetypeOutput(int k)
{
    CInstOutput* pOutput = CInst::GetOutputAt(short(k));
    const int type = pOutput->GetLinkedInputType(int(NewTriggerId()));
    if (type == 0)
    {
        // The old type is tested before it is overwritten: an output that was a stream and lost
        // its last link sets the named member back to plain ConnStream. One already at Template
        // sends nothing.
        if (pOutput->GetLinkCount() == 0 && IsStreamOrTemplate(pOutput->GetType()) && k < int(m_names.size()))
            Bus()->R2L_BusSetInOutType(m_names[size_t(k)], NewTriggerId(), ConnStream);
        pOutput->SetType(ConnTemplate);
        return;
    }
    // A routed stream kind is also told to the group, so that the member's input and what feeds it
    // agree with the reader.
    if (IsRoutedStreamType(type) && k < int(m_names.size()))
        Bus()->R2L_BusSetInOutType(m_names[size_t(k)], NewTriggerId(), type);
    pOutput->SetType(type);
}

void CInstBusEnd::RetypeOutputs()
{
    // With 3 names and 5 outputs, outputs 0 to 2 get labels and types, 3 and 4 the placeholder.
    const int named = std::min(int(m_names.size()), GetOutputCount());
    for (int k = 0; k < named; k++)
    {
        CInst::GetOutputAt(short(k))->SetLabel(m_names[size_t(k)]);
        RetypeOutput(k);
    }
    for (int k = named; k < GetOutputCount(); k++)
    {
        CInstOutput* pOutput = CInst::GetOutputAt(short(k));
        pOutput->SetType(ConnTemplate);
        pOutput->SetLabel(kNotApplicable);
    }
}

CInstOutput* CInstBusEnd::GetOutputAt(short index)
{
    // Outputs are made on request, as in CInstBusGroup::GetInputAt. A restored spare keeps its
    // type here and just gets its new index. Methods that must not grow the list call the CInst
    // version.
    while (index >= GetOutputCount() && index < kMaxBusConnectors)
    {
        if (m_spares.GetCount() > 0)
        {
            m_spares.RestoreFirst(m_outputs, [](CInstOutput* pOutput, int at) { pOutput->SetIndex(at); });
            continue;
        }
        m_outputs.Add(MakeOutput(GetOutputCount()));
    }
    return CInst::GetOutputAt(index);
}

void CInstBusEnd::AfterDuplicate()
{
    ParseNames();
    GrowOutputs();
    RetypeOutputs();
}

void CInstBusEnd::OnOutputLinkChanged(int outIndex)
{
    ParseIfNeeded();
    // Done for the changed output before the list is reshaped; RetypeOutputs at the end covers
    // those that growing brought in.
    if (outIndex >= 0 && outIndex < GetOutputCount())
        RetypeOutput(outIndex);
    GrowOutputs();
    TrimOutputs();
    RetypeOutputs();
}

void CInstBusEnd::Resize(float w, float /*h*/)
{
    m_width = std::max(6.0f, w - 2.0f);
    for (int k = 0; k < GetOutputCount(); k++)
    {
        CInstOutput* pOutput = CInst::GetOutputAt(short(k));
        pOutput->SetIndex(k);
        pOutput->SetOffset(int(m_width), pOutput->GetYOffset());
    }
}

void CInstBusEnd::SaveData(CArchive& ar)
{
    ar << static_cast<uint8_t>(GetOutputCount());
    ar << m_width;
}

void CInstBusEnd::LoadData(CArchive& ar, int version)
{
    uint8_t count = 0;
    ar >> count;
    if (version > 90)
    {
        float width = 6.0f;
        ar >> width;
        // std::clamp would let a NaN through, so isfinite is asked first.
        m_width = std::isfinite(width) ? std::clamp(width, 6.0f, 1000.0f) : 6.0f;
    }
    for (int k = 0; k < count; k++)
        m_outputs.Add(MakeOutput(GetOutputCount()));
}

// Value pulls: nothing beyond the names; else the bus by name.
#define BUS_END_PULL(Empty, Call)                                       \
    if (!Named(outIndex))                                               \
        return Empty;                                                   \
    const CString& name = m_names[size_t(outIndex)];                    \
    return Bus()->Call

float CInstBusEnd::R2L_GetFloat(uint32_t triggerId, int outIndex)
{
    // The macro declares name itself, for use in its Call argument. An output past the names
    // answers the empty value without asking the bus.
    BUS_END_PULL(0.0f, R2L_BusGetFloat(name, triggerId));
}

int CInstBusEnd::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    BUS_END_PULL(0, R2L_BusGetInt(name, triggerId));
}

bool CInstBusEnd::R2L_GetBoolean(uint32_t triggerId, int outIndex)
{
    return R2L_GetInt(triggerId, outIndex) != 0;
}

CString CInstBusEnd::R2L_GetString(uint32_t triggerId, int outIndex, void*)
{
    BUS_END_PULL(CString(), R2L_BusGetString(name, triggerId));
}

Area* CInstBusEnd::R2L_GetArea(uint32_t triggerId, int outIndex)
{
    BUS_END_PULL(nullptr, R2L_BusGetArea(name, triggerId));
}

ArgbColour* CInstBusEnd::R2L_GetColor(uint32_t triggerId, int outIndex)
{
    BUS_END_PULL(nullptr, R2L_BusGetColor(name, triggerId));
}

gfx::Pen* CInstBusEnd::R2L_GetPen(uint32_t triggerId, float scale, int outIndex)
{
    BUS_END_PULL(nullptr, R2L_BusGetPen(name, triggerId, scale));
}

Graph* CInstBusEnd::R2L_GetGraph(uint32_t triggerId, int outIndex)
{
    BUS_END_PULL(nullptr, R2L_BusGetGraph(name, triggerId));
}

ColourMatrix* CInstBusEnd::R2L_GetColourMatrix(uint32_t triggerId, int outIndex)
{
    BUS_END_PULL(nullptr, R2L_BusGetColourMatrix(name, triggerId));
}

StringVector* CInstBusEnd::R2L_GetStringArray(uint32_t triggerId, int outIndex)
{
    BUS_END_PULL(nullptr, R2L_BusGetStringArray(name, triggerId));
}

IntVector* CInstBusEnd::R2L_GetIntArray(uint32_t triggerId, int outIndex)
{
    BUS_END_PULL(nullptr, R2L_BusGetIntArray(name, triggerId));
}

FloatVector* CInstBusEnd::R2L_GetFloatArray(uint32_t triggerId, int outIndex)
{
    BUS_END_PULL(nullptr, R2L_BusGetFloatArray(name, triggerId));
}

#undef BUS_END_PULL

void CInstBusEnd::R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex)
{
    if (!Named(outIndex))
        return;
    // The first output asked in a pass reserves 16 for each output in one run. With 3 outputs and
    // offset 64 the base is 64, offset becomes 112 and output 2 sits at 96. The members are placed
    // after that.
    if (StoreIfChanged(passId, m_allocPass))
    {
        m_baseOffset = offset;
        offset += 16 * GetOutputCount();
    }
    // Every output's member is allocated (the bus end guards each pass):
    // the engine reaches the outputs one by one from their readers.
    Bus()->R2L_BusAllocateOffsets(m_names[size_t(outIndex)], passId, offset);
}

int CInstBusEnd::R2L_GetOffset(int outIndex)
{
    return m_baseOffset + 16 * outIndex;
}

int CInstBusEnd::R2L_GetCodeSize(uint32_t passId, int section, int)
{
    if (section < 0 || section > 3 || !StoreIfChanged(passId, m_sizePass[section]))
        return 0;
    ParseIfNeeded();
    const int copies = std::min(int(m_names.size()), GetOutputCount());
    // A load and a store for each copied output, in section 1 alone. This has to agree with what
    // R2L_Compile writes: 3 named outputs declare 6 * kRawMoveBytes.
    const int own = section == 1 ? 2 * kRawMoveBytes * copies : 0;
    return own + Bus()->R2L_GetCodeSize(passId, section);
}

void CInstBusEnd::R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int outIndex)
{
    if (!Named(outIndex) || outIndex >= GetOutputCount() || section < 0 || section > 3)
        return;
    // Several downstream inputs may ask for one output: its copy is written
    // once a pass (the sizing pass declared one per output).
    std::vector<uint32_t>& stamps = m_compileStamps[section];
    if (stamps.size() < size_t(GetOutputCount()))
        stamps.resize(size_t(GetOutputCount()), 0xFFFFFFFFu);
    if (!StoreIfChanged(passId, stamps[size_t(outIndex)]))
        return;
    const CString& name = m_names[size_t(outIndex)];
    // The member's own code comes first, so its value is there when the copy below reads it.
    Bus()->R2L_BusCompile(name, passId, value, section, pCode, writePos);
    if (section != 1)
        return;
    CRawStreamCode code(*this, pCode, writePos);
    // The copy gives each output its own slot, the one R2L_GetOffset reports, even if two outputs
    // name the same member.
    code.Load(Bus()->R2L_BusGetOffset(name));
    code.Store(m_baseOffset + 16 * outIndex);
}

void CInstBusEnd::R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex)
{
    if (!Named(outIndex))
        return;
    m_initPass = passId;
    const bool selectedPath = pContext && pContext->m_firstSending != 0;
    // On the selected path just this output's member is initialised; otherwise the empty name asks
    // for the whole bus, and R2L_BusInitData there uses the marks of the selected path.
    Bus()->R2L_BusInitData(selectedPath ? m_names[size_t(outIndex)] : CString(), passId, pContext);
}

void* CInstBusEnd::R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int outIndex)
{
    if (Named(outIndex))
        Bus()->R2L_BusInitSound(m_names[size_t(outIndex)], passId, pProcess, value);
    return nullptr;
}

void CInstBusEnd::R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int outIndex)
{
    if (Named(outIndex))
        Bus()->BusCollectCompileInsts(m_names[size_t(outIndex)], passId, pList);
}

void CInstBusEnd::L2R_BusGetCompileInsts(CString name, CObArray* pList, uint32_t passId, int)
{
    ParseIfNeeded();
    const int named = std::min(int(m_names.size()), GetOutputCount());
    for (int k = 0; k < named; k++)
    {
        // The empty name comes from CInstBusGroup::L2R_GetCompileInsts and stands for all names.
        if (name.IsEmpty() || m_names[size_t(k)] == name)
            CInst::GetOutputAt(short(k))->L2R_GetCompileInsts(passId, pList);
    }
}

void CInstBusEnd::L2R_BusReLink(CString, uint32_t passId, int)
{
    // The name is not used because the group sends one relink per pass, for whichever input came
    // first.
    for (int k = 0; k < GetOutputCount(); k++)
    {
        CInstOutput* pOutput = CInst::GetOutputAt(short(k));
        if (IsStreamOrTemplate(pOutput->GetType()))
            pOutput->L2R_ReLink(passId);
    }
}

void CInstBusEnd::L2R_BusOffsetChange(int value, CString name, int)
{
    // The member's block moved: whatever reads the outputs named after it
    // (a code component's input variable) is bound again.
    ParseIfNeeded();
    const int named = std::min(int(m_names.size()), GetOutputCount());
    for (int k = 0; k < named; k++)
    {
        if (m_names[size_t(k)] == name)
            CInst::GetOutputAt(short(k))->L2R_StreamInputChanged(uint32_t(value));
    }
}

bool CInstBusEnd::L2R_AmIRunning(uint32_t triggerId, int)
{
    for (int k = 0; k < GetOutputCount(); k++)
    {
        CInstOutput* pOutput = CInst::GetOutputAt(short(k));
        const int type = pOutput->GetType();
        if ((IsStreamOrTemplate(type) || type == ConnTemplate) && pOutput->L2R_AmIRunning(triggerId))
            return true;
    }
    return false;
}

int CInstBusEnd::R2L_SetInOutType(uint32_t passId, int type, int outIndex)
{
    if (!StoreIfChanged(passId, m_typePass))
        return 0;
    if (outIndex >= 0 && outIndex < GetOutputCount())
        CInst::GetOutputAt(short(outIndex))->SetType(type);
    // ParseIfNeeded would keep an earlier empty result, so with a link at input 0 the names are
    // read again here.
    if (m_names.empty() && GetInputConnector(0)->GetLinkCount() > 0)
    {
        ParseNames();
        GrowOutputs();
        RetypeOutputs();
    }
    if (Named(outIndex))
        Bus()->R2L_BusSetInOutType(m_names[size_t(outIndex)], passId, type);
    return 0;
}

int CInstBusEnd::BusGetNameList(CString name, uint32_t id)
{
    ParseIfNeeded();
    const int named = std::min(int(m_names.size()), GetOutputCount());
    for (int k = 0; k < named; k++)
    {
        // Answers a type, not a list: that of the first output with this name, or 0 if there is
        // none.
        if (m_names[size_t(k)] == name)
            return CInst::GetOutputAt(short(k))->GetLinkedInputType(int(id));
    }
    return 0;
}

void CInstBusEnd::ResetVoicesAfterChange()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || pSynth->IsLoading())
        return;
    for (int k = 0; k < GetOutputCount(); k++)
    {
        const int type = CInst::GetOutputAt(short(k))->GetType();
        if (IsStreamOrTemplate(type) || type == ConnTemplate)
        {
            // One reset recompiles everything: once is enough.
            CGlobalAudioLock lock;
            pSynth->ResetVoices();
            return;
        }
    }
}

void CInstBusEnd::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 0)
    {
        // Parsed and reshaped before the triggers go out, so that readers pull by the new names.
        ParseNames();
        GrowOutputs();
        TrimOutputs();
        RetypeOutputs();
    }
    else if (inIndex != 1)
    {
        return;
    }
    ParseIfNeeded();
    const int named = std::min(int(m_names.size()), GetOutputCount());
    for (int k = 0; k < named; k++)
        CInst::GetOutputAt(short(k))->L2R_TriggerId(triggerId);
    // The reset comes last, when the outputs have their new types and the readers have been told.
    if (inIndex == 0)
        ResetVoicesAfterChange();
}

void CInstBusEnd::L2R_BusTriggerId(CString name, uint32_t triggerId, int)
{
    ParseIfNeeded();
    const int named = std::min(int(m_names.size()), GetOutputCount());
    for (int k = 0; k < named; k++)
    {
        // The name is compared first, so an id is stored just for outputs it is meant for. Two
        // outputs with one name each keep their own last id and both fire, while a repeated id
        // stops here.
        if (m_names[size_t(k)] == name && StoreIfChanged(triggerId, m_lastIds[size_t(k)]))
            CInst::GetOutputAt(short(k))->L2R_TriggerId(triggerId);
    }
}

// ---- Registration. Type ids live in core/InstFactoryTable.cpp.

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstBusGroup", &CreateInst<CInstBusGroup> },    // 134
    { "CInstBusEnd", &CreateInst<CInstBusEnd> },        // 200
};
}

void RegisterBusKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
