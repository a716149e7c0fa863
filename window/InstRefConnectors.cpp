// CInstRef: connectors by combined index (inputs first, then outputs),
// their types and names, adding, removing, putting back and moving them,
// and the links between them, so that every structural edit renumbers and
// notifies in one way.
#include "window/InstRef.h"

#include "catalogue/ConnType.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/ModuleContents.h"

namespace
{
// Type given to a new connector when its side has none yet to copy a type from; AddInputConnector
// and AddOutputConnector both fall back on it.
constexpr int kStringType = 1;

// A null component and an index out of range both give null, so callers can pass an unchecked
// index and test only the result.
CInstInput* InputOf(CInst* pInst, int n)
{
    return pInst && n >= 0 && n < pInst->GetInputCount() ? pInst->GetInputAt(static_cast<short>(n)) : nullptr;
}

// Combined index n names output n - inputs.
CInstOutput* OutputOf(CInst* pInst, int n)
{
    if (!pInst)
        return nullptr;
    // With 3 inputs and 2 outputs, n = 3 gives output 0 and n = 4 gives output 1, while n = 5
    // gives 2 and fails the range test. An input's index comes out negative, so it is not taken
    // for an output.
    const int out = n - pInst->GetInputCount();
    return out >= 0 && out < pInst->GetOutputCount() ? pInst->GetOutputAt(static_cast<short>(out)) : nullptr;
}

// The input and output ranges do not overlap, so at most one of the two lookups can succeed.
CInstConnector* ConnectorOf(CInst* pInst, int n)
{
    if (CInstInput* pInput = InputOf(pInst, n))
        return pInput;
    return OutputOf(pInst, n);
}

// Takes the last link in the input's list, so position decides and not age: a reordering can
// change which link the methods built on this act on. Null for a missing input or one without
// links.
CLink* NewestLink(CInstInput* pInput)
{
    return pInput && pInput->GetLinkCount() > 0 ? pInput->GetLink(pInput->GetLinkCount() - 1) : nullptr;
}

// Both ids are compared with CInstRef::GetTypeId() of the compiled components.
constexpr int kPolyToMono = 8;
constexpr int kRunOnce = 145;

// The ends whose meeting the loop tests look at: kind with Poly, Template
// or Stream.
bool MeetsStream(int kind, int a, int b)
{
    const auto streamy = [](int t) { return t == ConnPoly || t == ConnTemplate || t == ConnStream; };
    // The order of the ends does not matter. Two Poly ends meet when kind is ConnPoly, since Poly
    // is in the set itself; two Mono ends do not meet when kind is ConnMono.
    return (a == kind && streamy(b)) || (b == kind && streamy(a));
}

// Both flags start false and are only ever turned on, so an empty compile list leaves them clear.
struct CompiledKinds
{
    bool polyToMono = false;
    bool runOnce = false;
};

// The stream components compiled together with connector m of pInst and
// input n of pOther (once when they are the same connector).
CompiledKinds CollectCompiledKinds(CInst* pInst, int m, CInst* pOther, int n)
{
    CObArray list;
    // One id serves both collecting calls, which gather the two ends as a single pass into the
    // same list.
    const uint32_t passId = pInst->NewTriggerId();
    if (CInstInput* pInput = InputOf(pInst, m))
        pInput->L2R_GetCompileInsts(passId, &list);
    else if (CInstOutput* pOutput = OutputOf(pInst, m))
        pOutput->CollectCompileInsts(passId, &list);
    // The far end is looked up as an input only; an output index there adds nothing to the list.
    if (pOther != pInst || n != m)
        if (CInstInput* pInput = InputOf(pOther, n))
            pInput->L2R_GetCompileInsts(passId, &list);
    CompiledKinds kinds;
    for (CObject* p : list)
    {
        const int typeId = CInstRef(static_cast<CInst*>(p)).GetTypeId();
        // A flag once set stays set, whatever components follow in the list.
        kinds.polyToMono = kinds.polyToMono || typeId == kPolyToMono;
        kinds.runOnce = kinds.runOnce || typeId == kRunOnce;
    }
    return kinds;
}
}

int CInstRef::GetConnectorCount() const
{
    return GetInputCount() + GetOutputCount();
}

bool CInstRef::IsOutputIndex(int n) const
{
    return OutputOf(m_pInst, n) != nullptr;
}

// An output's index gives false here even if that output has links; IsConnectorLinked answers for
// both sides.
bool CInstRef::IsInputLinked(int n) const
{
    CInstInput* pInput = InputOf(m_pInst, n);
    return pInput && pInput->GetLinkCount() > 0;
}

bool CInstRef::IsConnectorLinked(int n) const
{
    CInstConnector* p = ConnectorOf(m_pInst, n);
    return p && p->GetLinkCount() > 0;
}

// Returns 0 where there is no such connector; the input-only and output-only versions below do the
// same.
int CInstRef::GetConnectorType(int n) const
{
    CInstConnector* p = ConnectorOf(m_pInst, n);
    return p ? p->GetType() : 0;
}

int CInstRef::GetInputType(int n) const
{
    CInstInput* p = InputOf(m_pInst, n);
    return p ? p->GetType() : 0;
}

int CInstRef::GetOutputType(int n) const
{
    CInstOutput* p = OutputOf(m_pInst, n);
    return p ? p->GetType() : 0;
}

int32_t CInstRef::GetOutputLabelBox(int n) const
{
    CInstOutput* p = OutputOf(m_pInst, n);
    int alpha = 0, red = 0, green = 0, blue = 0;
    if (!p || !p->GetColour(&alpha, &red, &green, &blue))
        return kNoLabelBox;
    // Each channel is cut to 8 bits so that a value out of range cannot spill into its neighbour.
    // Alpha 255, red 16, green 32 and blue 48 give 0xFF102030. The shifts are done unsigned
    // because 0xFF << 24 does not fit a signed int.
    const uint32_t packed = (uint32_t(alpha & 0xFF) << 24) | (uint32_t(red & 0xFF) << 16) |
                            (uint32_t(green & 0xFF) << 8) | uint32_t(blue & 0xFF);
    return static_cast<int32_t>(packed);
}

bool CInstRef::IsConnectorTemplate(int n) const
{
    // The lookup checks the range and also proves m_pInst is not null before it is used. The
    // component numbers its outputs from 0, hence the subtraction below: with 3 inputs, n = 4 asks
    // about output 1.
    if (InputOf(m_pInst, n))
        return m_pInst->IsInputTemplate(static_cast<short>(n));
    return OutputOf(m_pInst, n) && m_pInst->IsOutputTemplate(static_cast<short>(n - GetInputCount()));
}

bool CInstRef::IsConnectorStreamAny(int n) const
{
    if (InputOf(m_pInst, n))
        return m_pInst->IsInputStreamAny(static_cast<short>(n));
    return OutputOf(m_pInst, n) && m_pInst->IsOutputStreamAny(static_cast<short>(n - GetInputCount()));
}

bool CInstRef::IsConnectorGeneric(int n) const
{
    if (InputOf(m_pInst, n))
        return m_pInst->IsGenericInput(n);
    return OutputOf(m_pInst, n) && m_pInst->IsGenericOutput(n - GetInputCount());
}

// Goes through the component, not straight to the connector, so the component takes part in the
// change. An index that names no connector does nothing.
void CInstRef::SetConnectorType(int n, int type) const
{
    if (InputOf(m_pInst, n))
        m_pInst->SetInputType(n, type);
    else if (OutputOf(m_pInst, n))
        m_pInst->SetOutputType(n - GetInputCount(), type);
}

bool CInstRef::HasSeveralTemplateConnectors() const
{
    int count = 0;
    // Stops at the second match, since the answer cannot change after that.
    for (int n = 0; n < GetConnectorCount() && count < 2; n++)
        if (IsConnectorTemplate(n))
            count++;
    return count >= 2;
}

bool CInstRef::HasOneEditableConnector() const
{
    int count = 0;
    for (int i = 0; i < GetInputCount(); i++)
        count += m_pInst->IsInputEditable(i) ? 1 : 0;
    for (int i = 0; i < GetOutputCount(); i++)
        count += m_pInst->IsOutputEditable(i) ? 1 : 0;
    // Both sides share one count, so one editable input plus one editable output gives false.
    return count == 1;
}

// Gives the types the connector may take, not the one it has now; an empty string if there is no
// such connector.
CString CInstRef::GetConnectorTypeLabel(int n) const
{
    if (InputOf(m_pInst, n))
        return m_pInst->GetAllowedInputTypes(n);
    if (OutputOf(m_pInst, n))
        return m_pInst->GetAllowedOutputTypes(n - GetInputCount());
    return CString();
}

CLink* CInstRef::GetTopInputLink(int n) const
{
    return NewestLink(InputOf(m_pInst, n));
}

// A square reaching one grid unit each way from the output that feeds the input's last link. An
// output at grid (10, 4) with zoom 8 has its centre at (80, 32) and gives the box (72, 24, 16,
// 16). Empty if there is no link or the link has no output.
gfx::RectF CInstRef::GetInputSourceRect(int n, float zoom) const
{
    CLink* pLink = NewestLink(InputOf(m_pInst, n));
    CInstOutput* pSource = pLink ? pLink->GetOutput() : nullptr;
    if (!pSource)
        return gfx::RectF();
    const float cx = pSource->GetGridX() * zoom;
    const float cy = pSource->GetGridY() * zoom;
    return gfx::RectF(cx - zoom, cy - zoom, 2 * zoom, 2 * zoom);
}

void CInstRef::SetConnectorName(int n, const CString& name) const
{
    if (CInstConnector* p = ConnectorOf(m_pInst, n))
        p->SetLabel(name);
}

// The result is a position in the input's link list. If the same output is linked twice, the lower
// position is returned.
int CInstRef::FindLinkFrom(int n, const CInstRef& source, int m) const
{
    CInstInput* pInput = InputOf(m_pInst, n);
    CInstOutput* pFrom = OutputOf(source.m_pInst, m);
    if (!pInput || !pFrom)
        return -1;
    for (int i = 0; i < pInput->GetLinkCount(); i++)
    {
        if (pInput->GetLink(i)->GetOutput() == pFrom)
            return i;
    }
    return -1;
}

CLink* CInstRef::GetLinkFrom(int n, const CInstRef& source, int m) const
{
    const int at = FindLinkFrom(n, source, m);
    // The input cannot be null here, because FindLinkFrom returns -1 when it is missing.
    return at < 0 ? nullptr : InputOf(m_pInst, n)->GetLink(at);
}

// ---- Adding, removing and moving connectors

CInstInput* CInstRef::AddInputConnector(int n) const
{
    // n = -1 inserts before the first input; any other n must name an existing input, and the new
    // one goes right after it.
    if (!m_pInst || (n != -1 && !InputOf(m_pInst, n)))
        return nullptr;
    // Checked before anything is changed, so a refused call leaves the component as it was.
    if (!m_pInst->CanAddInput())
    {
        m_pInst->ReportConnectorLimit("CInstRef::AddInputConnector", true);
        return nullptr;
    }
    // The type is copied from input n, or from input 0 when inserting at the front.
    const int type = n == -1 && GetInputCount() == 0 ? kStringType : GetInputType(n == -1 ? 0 : n);
    const int k = n + 1;
    // The component is told before its list changes, so it still sees the old numbering at this
    // point.
    m_pInst->OnInputInserted(k);
    // Slots lie two grid rows apart: k = 0 starts at row 1 and k = 3 at row 7.
    auto* pInput = new CInstInput(m_pInst, 0, 2 * k + 1, type);
    // Typed here: a component that already has this type ignores being
    // told it again and would leave the new connector without one.
    pInput->SetType(type);
    m_pInst->InsertInputAt(k, pInput);
    // Must follow the insertion, because SetConnectorType finds the connector by its index.
    SetConnectorType(k, type);
    return pInput;
}

CInstOutput* CInstRef::AddOutputConnector(int n) const
{
    // Here the value for "before the first output" is -2, not -1 as for inputs; any other n is a
    // combined index.
    if (!m_pInst || (n != -2 && !OutputOf(m_pInst, n)))
        return nullptr;
    if (!m_pInst->CanAddOutput())
    {
        m_pInst->ReportConnectorLimit("CInstRef::AddOutputConnector", false);
        return nullptr;
    }
    // With -2 the type comes from combined index GetInputCount(), which is output 0.
    const int type = n == -2 && GetOutputCount() == 0 ? kStringType
                     : GetOutputType(n == -2 ? GetInputCount() : n);
    // k is an output number: with 3 inputs, n = 4 names output 1 and the new output becomes number
    // 2.
    const int k = n == -2 ? 0 : n - GetInputCount() + 1;
    m_pInst->OnOutputInserted(k);
    auto* pOutput = new CInstOutput(m_pInst, GetGridRect().Width - 2, 2 * k + 1, type);
    pOutput->SetType(type);
    m_pInst->InsertOutputAt(k, pOutput);
    // k has to be turned back into a combined index here.
    SetConnectorType(GetInputCount() + k, type);
    return pOutput;
}

CInstInput* CInstRef::RemoveInputConnector(int n) const
{
    CInstInput* pInput = InputOf(m_pInst, n);
    if (!pInput)
        return nullptr;
    // Links are detached and the component told while the connector still has its place. The
    // connector is handed to the caller, not deleted, and InsertInputConnector can put it back.
    pInput->DetachLinks();
    m_pInst->OnInputRemoved(n);
    return m_pInst->RemoveInputAt(n);
}

CInstOutput* CInstRef::RemoveOutputConnector(int n) const
{
    // -1 stands for the first output. A component without outputs then fails the lookup and
    // returns null.
    if (m_pInst && n == -1)
        n = GetInputCount();
    CInstOutput* pOutput = OutputOf(m_pInst, n);
    if (!pOutput)
        return nullptr;
    const int number = n - GetInputCount();
    pOutput->DetachLinks();
    m_pInst->OnOutputRemoved(number);
    return m_pInst->RemoveOutputAt(number);
}

// Puts back a connector that was taken out. On false nothing was inserted, and the connector stays
// with the caller.
bool CInstRef::InsertInputConnector(CInstInput* pInput) const
{
    if (!m_pInst || !pInput)
        return false;
    if (!m_pInst->CanAddInput())
    {
        m_pInst->ReportConnectorLimit("CInstRef::InsertInputConnector", true);
        return false;
    }
    // An index past the end is brought down to an append: index 4 in a component with 2 inputs
    // becomes slot 2.
    const int k = pInput->GetIndex() > GetInputCount() - 1 ? GetInputCount() : pInput->GetIndex();
    m_pInst->OnInputInserted(k);
    m_pInst->InsertInputAt(k, pInput);
    // Only once the connector is in its place again, the reverse of the order used in removal.
    pInput->AttachLinks();
    return true;
}

bool CInstRef::InsertOutputConnector(CInstOutput* pOutput) const
{
    if (!m_pInst || !pOutput)
        return false;
    if (!m_pInst->CanAddOutput())
    {
        m_pInst->ReportConnectorLimit("CInstRef::InsertOutputConnector", false);
        return false;
    }
    // GetIndex() is used as an output number here, not as a combined index.
    const int k = pOutput->GetIndex() > GetOutputCount() - 1 ? GetOutputCount() : pOutput->GetIndex();
    m_pInst->OnOutputInserted(k);
    m_pInst->InsertOutputAt(k, pOutput);
    pOutput->AttachLinks();
    return true;
}

bool CInstRef::CanMoveConnector(int n, bool up) const
{
    if (InputOf(m_pInst, n))
        return up ? n > 0 : n < GetInputCount() - 1;
    if (OutputOf(m_pInst, n))
    {
        // Outputs move only among themselves: the first output cannot go up into the inputs,
        // although its combined index may be above 0.
        const int number = n - GetInputCount();
        return up ? number > 0 : number < GetOutputCount() - 1;
    }
    return false;
}

void CInstRef::MoveConnector(int n, bool up) const
{
    if (!CanMoveConnector(n, up))
        return;
    const int step = up ? -1 : 1;
    if (InputOf(m_pInst, n))
    {
        m_pInst->OnInputMoved(n, up);
        // The removal runs first, as the argument, so n + step is a place in the shortened list.
        // Moving B down in A, B, C leaves A, C and inserts at 2, giving A, C, B. Links stay
        // attached throughout.
        m_pInst->InsertInputAt(n + step, m_pInst->RemoveInputAt(n));
        return;
    }
    const int number = n - GetInputCount();
    m_pInst->OnOutputMoved(number, up);
    m_pInst->InsertOutputAt(number + step, m_pInst->RemoveOutputAt(number));
}

// ---- Links

CLink* CInstRef::LinkTo(int m, const CInstRef& target, int n, bool notify, int outPos, int inPos) const
{
    CInstOutput* pOutput = OutputOf(m_pInst, m);
    CInstInput* pInput = InputOf(target.m_pInst, n);
    CInstCustom* pModule = m_pInst ? m_pInst->GetParent() : nullptr;
    if (!pOutput || !pInput || !pModule)
        return nullptr;
    auto* pLink = new CLink(pModule);
    pLink->SetOutput(pOutput);
    pLink->SetInput(pInput);
    if (!pLink->GetOutput() || !pLink->GetInput())
    {
        // A full connector refused it.
        if (pLink->GetOutput())
            pOutput->RemoveLink(pLink);
        // Whichever end did accept the link must drop it before the delete, or its list would keep
        // a dangling pointer.
        if (pLink->GetInput())
            pInput->RemoveLink(pLink);
        delete pLink;
        return nullptr;
    }
    // Given positions put the link back where an undone deletion took it.
    if (outPos >= 0)
    {
        // SetOutput has already put the link in the list, so it is taken out and entered again at
        // the wanted position.
        pOutput->RemoveLink(pLink);
        pLink->SetOutputPosition(outPos);
        pOutput->ReinsertLink(pLink);
    }
    if (inPos >= 0)
    {
        pInput->RemoveLink(pLink);
        pLink->SetInputPosition(inPos);
        pInput->ReinsertLink(pLink);
    }
    // The module lists the link only after both ends have accepted it.
    pModule->GetContents()->AddLink(pLink);
    // Without notify neither end is told here, and that is left to the caller.
    if (notify)
    {
        pInput->LinksChanged();
        pOutput->LinksChanged();
        pInput->LinksChanged();
    }
    return pLink;
}

bool CInstRef::MoveInputLink(int a, const CInstRef& target, int b) const
{
    CInstInput* pFrom = InputOf(m_pInst, a);
    CInstInput* pTo = InputOf(target.m_pInst, b);
    CLink* pLink = NewestLink(pFrom);
    CInstCustom* pFromModule = m_pInst ? m_pInst->GetParent() : nullptr;
    CInstCustom* pToModule = target.m_pInst ? target.m_pInst->GetParent() : nullptr;
    // Moving a link onto the input it already has counts as a failure, not as a move.
    if (!pLink || !pTo || pTo == pFrom || !pFromModule || !pToModule)
        return false;
    pLink->SetInput(pTo);
    if (!pLink->GetInput())
    {
        // Input b is full (it said so): the link goes back where it was.
        pLink->SetInput(pFrom);
        return false;
    }
    // Links are listed by the module they lie in, so one that crosses modules has to change lists.
    if (pToModule != pFromModule)
    {
        pFromModule->GetContents()->RemoveLink(pLink);
        pToModule->GetContents()->AddLink(pLink);
    }
    pFrom->LinksChanged();
    pTo->LinksChanged();
    if (pLink->GetOutput())
        pLink->GetOutput()->LinksChanged();
    return true;
}

bool CInstRef::ReorderInputLink(int n, int from, int to) const
{
    CInstInput* pInput = InputOf(m_pInst, n);
    // The input is told of a change only if MoveLink accepted the positions.
    if (!pInput || !pInput->MoveLink(from, to))
        return false;
    pInput->LinksChanged();
    return true;
}

// The link is detached but not freed, so the caller can hand it to ReattachLink later.
CLink* CInstRef::DetachTopInputLink(int n) const
{
    CLink* pLink = NewestLink(InputOf(m_pInst, n));
    if (pLink)
        pLink->Detach(true);
    return pLink;
}

CLink* CInstRef::DetachLinkFrom(int n, const CInstRef& source, int m) const
{
    CLink* pLink = GetLinkFrom(n, source, m);
    if (pLink)
        pLink->Detach(true);
    return pLink;
}

// Works on the link alone; the component this object refers to plays no part.
bool CInstRef::ReattachLink(CLink* pLink) const
{
    if (!pLink)
        return false;
    pLink->Reattach();
    return true;
}

bool CInstRef::DeleteLink(CLink* pLink) const
{
    if (!pLink)
        return false;
    // Read before detaching, so that Detach cannot influence the answer. The link object is not
    // freed here and is still used afterwards.
    const bool hadError = pLink->HasError();
    pLink->Detach(true);
    if (hadError && pLink->GetParent())
        pLink->GetParent()->SetErrorFlag(false);
    return true;
}

bool CInstRef::IsPolyLinkRefused(int m, const CInstRef& other, int n) const
{
    if (!m_pInst || !other.m_pInst || !MeetsStream(ConnPoly, GetConnectorType(m), other.GetInputType(n)))
        return false;
    const CompiledKinds kinds = CollectCompiledKinds(m_pInst, m, other.m_pInst, n);
    // Both kinds must be present in the compiled set; either one alone lets the link through.
    return kinds.polyToMono && kinds.runOnce;
}

bool CInstRef::IsMonoLinkRefused(int m, const CInstRef& other, int n) const
{
    if (!m_pInst || !other.m_pInst || !MeetsStream(ConnMono, GetConnectorType(m), other.GetInputType(n)))
        return false;
    // Stricter than the Poly test: the first kind alone is enough to refuse.
    return CollectCompiledKinds(m_pInst, m, other.m_pInst, n).polyToMono;
}
