// CInst: construction and destruction, the support operations components
// call, and the defaults that carry behaviour (stream-kind adoption, the
// pass-stamped walks, enabling and disabling links, the level query).
#include "core/Inst.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "settings/ProcessFlags.h"
#include "core/TimedEventQueue.h"
#include "platform/ui/MessageService.h"

#include <atomic>

namespace
{

// Gives a component its connectors from its kind descriptor and the behaviour it has where its
// class overrides nothing. Questions to the engine go through the parent module, so a component
// without one gets the fallback coded in each method. Walks over the links carry a pass id that
// each component compares with m_passId, which keeps loops of links from running forever; a new
// walk therefore needs a fresh id. Stream kinds travel upstream in R2L_SetInOutType, and
// OnOutputLinkChanged takes them back to what the descriptor declares.
std::atomic<uint32_t> s_processTriggerId { 0 };

// True for the two declared types that take on a concrete kind from their links; a connector
// declared ConnMono or ConnPoly keeps its type in the walks below.
bool IsAnyStreamDescriptor(int type)
{
    return type == ConnStream || type == ConnStreamBoolean;
}

}

CInst::CInst(CSynth* /*pSynth*/, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : m_pParentInstCustom(pParent), m_pSymbol(pSymbol), m_x(static_cast<uint16_t>(x)),
      m_y(static_cast<uint16_t>(y))
{
    // The module kind's connectors follow its contents, not its descriptor.
    if (!pSymbol || pSymbol->m_kindId == 1)
        return;
    // The destructor does not run for an object whose constructor throws, so the connectors made
    // so far are deleted here before the exception goes on.
    try
    {
        pSymbol->CreateOutputs(this, m_outputs, 0, 0);
        // The index of a connector must equal its place in the list, since calls that arrive
        // through a connector name it by that number.
        for (int i = 0; i < m_outputs.GetSize(); i++)
            static_cast<CInstOutput*>(m_outputs[i])->SetIndex(i);
        pSymbol->CreateInputs(this, m_inputs, 0, 0);
        for (int i = 0; i < m_inputs.GetSize(); i++)
            static_cast<CInstInput*>(m_inputs[i])->SetIndex(i);
    }
    catch (...)
    {
        DeleteConnectors();
        throw;
    }
}

CInst::~CInst()
{
    // No timed event may reach the component once it is gone, and its
    // module's running list may not keep it: a component deleted outside
    // the module's own delete (a record that failed to load) would else be
    // called by the module's next start or stop.
    CancelTimedEventsFor(this);
    // Asks the parent directly: RemoveFromRunningList does nothing in application mode or without
    // an engine, and the entry has to go in those cases too.
    if (m_pParentInstCustom)
        m_pParentInstCustom->RemoveRunning(this);
    DeleteConnectors();
}

// Each list is emptied after its connectors are deleted, so a second call finds nothing to delete.
void CInst::DeleteConnectors()
{
    for (CObject* p : m_inputs)
        delete static_cast<CInstInput*>(p);
    m_inputs.RemoveAll();
    for (CObject* p : m_outputs)
        delete static_cast<CInstOutput*>(p);
    m_outputs.RemoveAll();
}

void CInst::CutLinks()
{
    for (CObject* p : m_inputs)
        static_cast<CInstInput*>(p)->CutLinks();
    for (CObject* p : m_outputs)
        static_cast<CInstOutput*>(p)->CutLinks();
}

// ---- Support operations

uint32_t CInst::NewTriggerId()
{
    CSynth* pSynth = GetSynth();
    return pSynth ? pSynth->NewTriggerId() : NewProcessTriggerId();
}

uint32_t CInst::NewProcessTriggerId()
{
    // The atomic step keeps two threads from drawing the same id. The first id is 0, which differs
    // from the initial m_passId of 0xFFFFFFFF, so a new component does not take the first walk for
    // one it has already seen.
    return s_processTriggerId.fetch_add(1);
}

uint32_t CInst::RenewTriggerId(uint32_t& id)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || pSynth->GetTriggerMode() == 1)
        return id;
    id = NewTriggerId();
    return id;
}

bool CInst::RenewsTriggerIds()
{
    CSynth* pSynth = GetSynth();
    // Without an engine the user setting decides here, whereas RenewTriggerId then keeps the id
    // whatever the setting says.
    const int mode = pSynth ? pSynth->GetTriggerMode() : GetTriggerLimitSetting();
    return mode != 1;
}

bool CInst::InFanOut()
{
    CSynth* pSynth = GetSynth();
    // Without an engine the answer is true, as if a fan-out were under way.
    return !pSynth || pSynth->GetFanOutCount() > 0;
}

bool CInst::IsDocumentClosing()
{
    CSynth* pSynth = GetSynth();
    return pSynth && pSynth->IsClosing();
}

// Pair each call with UnlockArrays. Both look the engine up anew, so the component must not move
// to a parent with another engine in between.
void CInst::LockArrays()
{
    if (CSynth* pSynth = GetSynth())
        pSynth->LockArrays();
}

void CInst::UnlockArrays()
{
    if (CSynth* pSynth = GetSynth())
        pSynth->UnlockArrays();
}

void CInst::AddToRunningList()
{
    if (GetSynth() && m_pParentInstCustom && !IsApplicationMode())
        m_pParentInstCustom->AddRunning(this);
}

void CInst::RemoveFromRunningList()
{
    if (GetSynth() && m_pParentInstCustom && !IsApplicationMode())
        m_pParentInstCustom->RemoveRunning(this);
}

// Outside a load this does nothing, so a component made by hand is not queued.
void CInst::RegisterAfterLoad()
{
    CSynth* pSynth = GetSynth();
    if (pSynth && pSynth->IsLoading())
        pSynth->AddAfterLoad(this);
}

// ---- Engine, position and life cycle

CSynth* CInst::GetSynth()
{
    // The question climbs from module to module until a class that overrides GetSynth answers it,
    // or a missing parent ends it with null.
    return m_pParentInstCustom ? m_pParentInstCustom->GetSynth() : nullptr;
}

int CInst::GetX()
{
    return m_x;
}

int CInst::GetY()
{
    return m_y;
}

// The sum wraps at 16 bits, so moving by dx and then by -dx restores the old position even when
// the grid origin was crossed.
void CInst::MoveBy(short dx, short dy, float /*scale*/)
{
    m_x = static_cast<uint16_t>(m_x + dx);
    m_y = static_cast<uint16_t>(m_y + dy);
}

void CInst::MoveTo(short x, short y, float /*scale*/)
{
    m_x = static_cast<uint16_t>(x);
    m_y = static_cast<uint16_t>(y);
}

void CInst::OffsetAndPlace(short dx, short dy, float scale)
{
    const short x = static_cast<short>(m_x + dx);
    const short y = static_cast<short>(m_y + dy);
    m_x = static_cast<uint16_t>(x);
    m_y = static_cast<uint16_t>(y);
    // MoveTo is virtual and runs after the position is stored: an override receives the new place
    // but already finds it in m_x and m_y, so it cannot work out the distance moved from them.
    MoveTo(x, y, scale);
}

// The links are detached and not deleted, which lets Enable attach the same ones again. The order,
// inputs before outputs, is what Enable reverses.
void CInst::Disable()
{
    for (CObject* p : m_inputs)
        static_cast<CInstInput*>(p)->DetachLinks();
    for (CObject* p : m_outputs)
        static_cast<CInstOutput*>(p)->DetachLinks();
}

void CInst::Enable()
{
    // Disable's walk backwards, so the links return to their old places.
    for (int i = m_outputs.GetSize() - 1; i >= 0; i--)
        static_cast<CInstOutput*>(m_outputs[i])->AttachLinks();
    for (int i = m_inputs.GetSize() - 1; i >= 0; i--)
        static_cast<CInstInput*>(m_inputs[i])->AttachLinks();
}

void CInst::StopRunning()
{
    if (CSynth* pSynth = GetSynth())
        pSynth->UnqueueRedraw(this);
}

void CInst::AfterDuplicateCounted()
{
    CSynth* pSynth = GetSynth();
    // The engine is fetched once, so the raise and the lower reach the same counter even if
    // AfterDuplicate changes the parent.
    if (pSynth)
        pSynth->RaiseDuplicationCount();
    AfterDuplicate();
    if (pSynth)
        pSynth->LowerDuplicationCount();
}

bool CInst::IsInCurrentModule()
{
    CSynth* pSynth = GetSynth();
    return pSynth && pSynth->GetCurrentModule() == m_pParentInstCustom;
}

// ---- Kind, connectors and types

bool CInst::HasTag(const CString& text)
{
    return m_pSymbol && m_pSymbol->HasTag(text);
}

bool CInst::HasConnectorType(int glyphIndex)
{
    return m_pSymbol && m_pSymbol->HasConnectorType(glyphIndex);
}

bool CInst::IsHighLevel()
{
    // The tag "high" is asked first and so wins over a low tag on the same descriptor. After that
    // one low tag or one low connector glyph is enough for false. A component without a descriptor
    // has neither and counts as high level.
    if (m_pSymbol)
    {
        if (HasTag("high"))
            return true;
        static const char* const kLowTags[] =
        {
            "low", "Element", "Maths", "Compare", "Convert", "Flow", "GUI", "Code", "Array", "Bitmap",
            "System", "Wave", "Other",
        };
        for (const char* pTag : kLowTags)
        {
            if (HasTag(pTag))
                return false;
        }
    }
    // Glyph indices of the drawing, array, memory and low-level stream types.
    static const int kLowGlyphs[] =
    {
        8, 9, 11, 13, 14, 15, 18, 19, 17, 20, 23, 24, 25, 28, 29, 30, 31, 33, 34, 36, 37, 39, 38, 27, 35, 32, 22,
    };
    for (int glyph : kLowGlyphs)
    {
        if (HasConnectorType(glyph))
            return false;
    }
    return true;
}

CInstInput* CInst::GetInputConnector(int index)
{
    if (index < 0 || index >= m_inputs.GetSize())
        return nullptr;
    return static_cast<CInstInput*>(m_inputs[index]);
}

CInstInput* CInst::GetInputAt(short index)
{
    // The qualified name calls the base lookup even where a class overrides GetInputConnector; the
    // type queries below do the same.
    return CInst::GetInputConnector(index);
}

CInstOutput* CInst::GetOutputAt(short index)
{
    if (index < 0 || index >= m_outputs.GetSize())
        return nullptr;
    return static_cast<CInstOutput*>(m_outputs[index]);
}

void CInst::SetInputType(int index, int type)
{
    if (CInstInput* pInput = CInst::GetInputConnector(index))
        pInput->SetType(type);
}

void CInst::SetOutputType(int index, int type)
{
    if (CInstOutput* pOutput = CInst::GetOutputAt(static_cast<short>(index)))
        pOutput->SetType(type);
}

CInstInput* CInst::AppendInput(int x, int y, int type)
{
    if (!CanAddInput())
    {
        ReportConnectorLimit("CInst::AppendInput", true);
        return nullptr;
    }
    auto* pInput = new CInstInput(this, x, y, type);
    pInput->SetType(type);
    // The index is taken before the connector joins the list: with 3 inputs present the new one
    // gets index 3, the place Add then gives it.
    pInput->SetIndex(GetInputCount());
    m_inputs.Add(pInput);
    return pInput;
}

CInstOutput* CInst::AppendOutput(int x, int y, int type)
{
    if (!CanAddOutput())
    {
        ReportConnectorLimit("CInst::AppendOutput", false);
        return nullptr;
    }
    auto* pOutput = new CInstOutput(this, x, y, type);
    pOutput->SetType(type);
    pOutput->SetIndex(GetOutputCount());
    m_outputs.Add(pOutput);
    return pOutput;
}

bool CInst::CanAddInput() const
{
    return GetInputCount() < CInstConnector::kMaxConnectors;
}

bool CInst::CanAddOutput() const
{
    return GetOutputCount() < CInstConnector::kMaxConnectors;
}

void CInst::ReportConnectorLimit(const char* where, bool input) const
{
    const CString who = m_caption.IsEmpty() ? CString("a component") : "\"" + m_caption + "\"";
    CString text;
    text.Format("%s> %s takes at most %d %s; no further one was made", where, who.GetString(),
                CInstConnector::kMaxConnectors, input ? "inputs" : "outputs");
    ShowMessage(text);
}

bool CInst::IsInputTemplate(short index)
{
    CInstInput* pInput = CInst::GetInputConnector(index);
    return pInput && pInput->GetType() == ConnTemplate;
}

bool CInst::IsOutputTemplate(short index)
{
    CInstOutput* pOutput = CInst::GetOutputAt(index);
    return pOutput && pOutput->GetType() == ConnTemplate;
}

// Judges the connector's present type, not its declared one: an input declared ConnStream that has
// adopted ConnMono answers false.
bool CInst::IsInputStreamAny(short index)
{
    CInstInput* pInput = CInst::GetInputConnector(index);
    return pInput && pInput->GetType() == ConnStream;
}

bool CInst::IsOutputStreamAny(short index)
{
    CInstOutput* pOutput = CInst::GetOutputAt(index);
    return pOutput && pOutput->GetType() == ConnStream;
}

bool CInst::IsInputStreamBool(short index)
{
    CInstInput* pInput = CInst::GetInputConnector(index);
    return pInput && pInput->GetType() == ConnStreamBoolean;
}

bool CInst::IsOutputStreamBool(short index)
{
    CInstOutput* pOutput = CInst::GetOutputAt(index);
    return pOutput && pOutput->GetType() == ConnStreamBoolean;
}

// The declared type, which adoption leaves alone while the connector's own GetType changes; 0
// without a descriptor or an entry at that index.
int CInst::InputDescriptorType(int index) const
{
    const CSymbInput* pDesc = m_pSymbol ? m_pSymbol->GetInput(index) : nullptr;
    return pDesc ? pDesc->m_type : 0;
}

int CInst::OutputDescriptorType(int index) const
{
    const CSymbOutput* pDesc = m_pSymbol ? m_pSymbol->GetOutput(index) : nullptr;
    return pDesc ? pDesc->m_type : 0;
}

void CInst::OnOutputLinkChanged(int outIndex)
{
    if (!m_pSymbol || outIndex < 0 || outIndex >= m_pSymbol->GetOutputCount())
        return;
    // The adopted kind stays while the output still has a link, since that link may be what
    // requires it.
    CInstOutput* pOutput = CInst::GetOutputAt(static_cast<short>(outIndex));
    if (!pOutput || pOutput->GetLinkCount() > 0)
        return;
    const int declared = OutputDescriptorType(outIndex);
    if (!IsAnyStreamDescriptor(declared) || pOutput->GetType() == declared)
        return;

    // One id serves the walks in both directions, so a component already stamped by the upstream
    // part is not entered again by the downstream part.
    const uint32_t id = NewTriggerId();
    pOutput->SetType(declared);
    for (int i = 0; i < m_inputs.GetSize() && i < m_pSymbol->GetInputCount(); i++)
    {
        const int type = InputDescriptorType(i);
        CInstInput* pInput = static_cast<CInstInput*>(m_inputs[i]);
        // Only an input that had adopted another kind sends the change on. An input declared
        // ConnStream that became ConnMono returns to ConnStream and tells its source; one that
        // never changed stays quiet.
        if (IsAnyStreamDescriptor(type) && pInput->GetType() != type)
        {
            pInput->SetType(type);
            pInput->R2L_SetInOutType(id, type);
        }
    }
    // All outputs declared as a stream of either open kind are reset, also those that still have
    // links, because the component's connectors adopt their kind together.
    for (int j = 0; j < m_outputs.GetSize() && j < m_pSymbol->GetOutputCount(); j++)
    {
        const int type = OutputDescriptorType(j);
        if (IsAnyStreamDescriptor(type))
            static_cast<CInstOutput*>(m_outputs[j])->SetType(type);
    }
    // The notice goes out in a loop of its own, after the last output has its type back, so a
    // component reached by it finds no half-reset types here.
    for (int j = 0; j < m_outputs.GetSize(); j++)
    {
        if (IsOutputStreamAny(static_cast<short>(j)) || IsOutputStreamBool(static_cast<short>(j)))
            static_cast<CInstOutput*>(m_outputs[j])->L2R_LinkChanged(id);
    }
}

// ---- Pass-stamped walks

void CInst::L2R_LinkChanged(uint32_t passId, int /*inIndex*/)
{
    if (passId == m_passId)
        return;
    // The stamp must be set before the walk goes on: in a loop from A to B and back to A, the
    // second arrival at A finds its own id and stops.
    m_passId = passId;
    for (int j = 0; j < m_outputs.GetSize(); j++)
        static_cast<CInstOutput*>(m_outputs[j])->L2R_LinkChanged(passId);
}

int CInst::L2R_RelinkInLinksChanged(uint32_t passId, int /*inIndex*/)
{
    if (passId == m_passId)
        return 0;
    m_passId = passId;
    for (int j = 0; j < m_outputs.GetSize(); j++)
        static_cast<CInstOutput*>(m_outputs[j])->L2R_RelinkInLinksChanged(passId);
    return 0;
}

int CInst::R2L_SetInOutType(uint32_t passId, int type, int /*outIndex*/)
{
    // The first arrival decides: a second one with the same id is ignored even if it brings
    // another type or comes through another output.
    if (passId == m_passId)
        return 0;
    m_passId = passId;
    const int inputCount = m_pSymbol ? m_pSymbol->GetInputCount() : 0;
    // Both limits are needed: connectors appended beyond the descriptor's have no declared type to
    // judge by and are left as they are.
    for (int i = 0; i < m_inputs.GetSize() && i < inputCount; i++)
    {
        const int declared = InputDescriptorType(i);
        int adopted;
        // With ConnMono coming from downstream, an input declared ConnStream becomes ConnMono and
        // one declared ConnStreamBoolean becomes ConnMonoBoolean. Inputs with a fixed declared
        // type are passed over, and the walk does not go through them.
        if (declared == ConnStream)
            adopted = type;
        else if (declared == ConnStreamBoolean)
            adopted = type == ConnPoly ? ConnPolyBoolean : type == ConnMono ? ConnMonoBoolean : type;
        else
            continue;
        CInstInput* pInput = static_cast<CInstInput*>(m_inputs[i]);
        // An input that already has the kind ends the walk on its branch. The type is stored
        // before the call upstream, so a source that looks back sees the new one.
        if (pInput->GetType() != adopted)
        {
            pInput->SetType(adopted);
            pInput->R2L_SetInOutType(passId, adopted);
        }
    }
    const int outputCount = m_pSymbol ? m_pSymbol->GetOutputCount() : 0;
    for (int j = 0; j < m_outputs.GetSize() && j < outputCount; j++)
    {
        const int declared = OutputDescriptorType(j);
        int adopted;
        if (declared == ConnStream)
        {
            // A plain stream output drops the boolean form, where a plain input above takes it
            // unchanged: ConnMonoBoolean makes this output ConnMono and an input ConnMonoBoolean.
            adopted = type == ConnPolyBoolean ? ConnPoly
                    : type == ConnMonoBoolean ? ConnMono
                    : type == ConnStreamBoolean ? ConnStream : type;
        }
        else if (declared == ConnStreamBoolean)
        {
            // The reverse mapping: ConnPoly makes this output ConnPolyBoolean, and a type that is
            // boolean already stays as it is.
            adopted = type == ConnPoly ? ConnPolyBoolean
                    : type == ConnMono ? ConnMonoBoolean
                    : type == ConnStream ? ConnStreamBoolean : type;
        }
        else
        {
            continue;
        }
        // Outputs are only set; no walk downstream starts from here.
        static_cast<CInstOutput*>(m_outputs[j])->SetType(adopted);
    }
    return 0;
}

// ---- Editor

int CInst::GetModeValue(unsigned mode)
{
    // Modes 0 and 1, the two that GetModeCount reports by default, give 1 and 2; a larger number
    // gives 0.
    return mode == 0 ? 1 : mode == 1 ? 2 : 0;
}

// The answer is an empty array and not null, so the message is the only sign that the class
// supplies no text.
CStringArray* CInst::GetEditText()
{
    ShowMessage("Error: GetData");
    return new CStringArray;
}
