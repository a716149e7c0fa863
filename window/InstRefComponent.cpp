// CInstRef: the component's parent, wireless kinds, the display caption of
// module inputs and outputs, copies into modules, taking a component out
// and back, and saving and loading one component as a record.
#include "window/InstRef.h"

#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "core/Inst.h"
#include "core/IndexPath.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/InstModuleIO.h"
#include "core/ModuleContents.h"
#include "core/ScriptHost.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"

#include <memory>
#include <string>

namespace
{
constexpr int kModuleInput = 138;
constexpr int kModuleOutput = 139;
constexpr int kWirelessOut = 401;
constexpr int kWirelessIn = 402;
constexpr int kWirelessOut419 = 419;
// LoadRef passes this to LoadBin for every record instead of reading a version from the archive,
// so what it reads must be in the format that SaveBin currently writes.
constexpr int kCurrentFileVersion = 131;
// SetCaption skips this text with a literal 2, so a separator of another length needs a change
// there too.
const char kLabelSeparator[] = "\\n";       // backslash and n, not a line break
// Stored in place of a label that is present but empty, so that a caption ending in the separator
// can be told from a caption with no label at all.
const char kEmptyLabel[] = "<0>";
// The written form of a reference that names nothing.
constexpr int32_t kEmptyReference = -1;

// The connector label of a Module Input or Output; null for other kinds.
CString* LabelOf(CInst* pInst, int typeId)
{
    // Both the type id and the class must fit; when the cast fails, control falls through to the
    // null at the end. The const_cast gives callers the component's own string, which SetCaption
    // writes through.
    if (typeId == kModuleInput)
        if (auto* p = dynamic_cast<CInstAllIn*>(pInst))
            return const_cast<CString*>(&p->GetLabel());
    if (typeId == kModuleOutput)
        if (auto* p = dynamic_cast<CInstAllOut*>(pInst))
            return const_cast<CString*>(&p->GetLabel());
    return nullptr;
}

// Raises an engine flag for a scope and puts the old value back.
class CBitmapsInline
{
public:
    // Turns the by-index flag off for the scope and remembers its old value. Without an engine the
    // old value counts as false and nothing is set.
    explicit CBitmapsInline(CSynth* pSynth) : m_pSynth(pSynth), m_was(pSynth && pSynth->GetBitmapsByIndex())
    {
        if (m_pSynth)
            m_pSynth->SetBitmapsByIndex(false);
    }
    // Runs on an exception as well, so a save that throws halfway still leaves the engine's flag
    // as it was.
    ~CBitmapsInline()
    {
        if (m_pSynth)
            m_pSynth->SetBitmapsByIndex(m_was);
    }
    // A copy would put the flag back a second time, possibly while the first guard's scope is
    // still running.
    CBitmapsInline(const CBitmapsInline&) = delete;
    CBitmapsInline& operator=(const CBitmapsInline&) = delete;

private:
    CSynth* m_pSynth;
    bool m_was;
};
}

CInstRef CInstRef::GetParent() const
{
    return CInstRef(m_pInst ? m_pInst->GetParent() : nullptr);
}

CString CInstRef::GetDescription() const
{
    return m_pInst ? m_pInst->GetDescription() : CString();
}

// The order of the steps matters: help text, caption and the tag "sup" replace what was gathered
// before them, while the lock and error notes are appended and so must come last.
CString CInstRef::GetInfoText() const
{
    if (!m_pInst)
        return CString();
    CString name = m_pInst->GetDisplayName();
    CString description = m_pInst->GetDescription();
    CInstCustom* pModule = m_pInst->IsModule() ? static_cast<CInstCustom*>(m_pInst) : nullptr;
    if (pModule && pModule->FindMHelp())
    {
        name = pModule->GetHelpText();
        description.Empty();
    }
    else if (pModule)
    {
        if (!GetCaption().IsEmpty())
            name = GetCaption();
        // A module with nothing inside keeps its own description, as there is nothing to go inside
        // for.
        if (pModule->GetContents()->GetInstCount() > 0)
            description = "Module component - these are built from low-level primitives and other modules. "
                          "Double-click to go inside";
    }
    if (!pModule && m_pInst->HasTag("beta"))
        name += " (R&D)";
    if (m_pInst->HasTag("sup"))
        description = "SUPERCEDED\nThis component is either no longer supported or has been replaced by an "
                      "updated version.";
    if (pModule && !pModule->IsUnlocked())
        description += "\nThe author has locked this module";
    if (pModule && pModule->GetErrorFlag())
        description += "\nWARNING: module contains one or more errors. Navigate inside and look for any Ruby "
                       "components with errors, infinite loops (dotted red links) or sub modules which "
                       "themselves show an error";
    return description.IsEmpty() ? name : name + "\n" + description;
}

// Searches by pointer. Having a parent is not enough: a component whose parent no longer lists it
// also gives -1.
int CInstRef::GetIndexInParent() const
{
    CInstCustom* pParent = m_pInst ? m_pInst->GetParent() : nullptr;
    if (!pParent)
        return -1;
    CModuleContents* pContents = pParent->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        if (pContents->GetInstAt(i) == m_pInst)
            return i;
    }
    return -1;
}

bool CInstRef::IsWireless() const
{
    const int id = GetTypeId();
    return !IsModule() && (id == kWirelessOut || id == kWirelessIn || id == kWirelessOut419);
}

bool CInstRef::IsWirelessOut() const
{
    const int id = GetTypeId();
    return !IsModule() && (id == kWirelessOut || id == kWirelessOut419);
}

bool CInstRef::IsWirelessOut419() const
{
    return !IsModule() && GetTypeId() == kWirelessOut419;
}

void CInstRef::UpdateParentConnectors() const
{
    if (CInstCustom* pParent = m_pInst ? m_pInst->GetParent() : nullptr)
        pParent->UpdateConnectors();
}

// A return of 0 means the trigger was sent or the reference is empty. An unlinked Wireless In
// answers 402 and a module answers 1, both without sending anything.
int CInstRef::RetriggerWirelessIn() const
{
    if (!m_pInst)
        return 0;
    CInstOutput* pOutput = m_pInst->GetOutputCount() > 0 ? m_pInst->GetOutputAt(0) : nullptr;
    if (IsModule() || GetTypeId() != kWirelessIn || !pOutput || pOutput->GetLinkCount() == 0)
        return GetTypeId();
    pOutput->L2R_TriggerId(m_pInst->NewTriggerId());
    return 0;
}

int CInstRef::RetriggerWirelessOut() const
{
    if (!m_pInst)
        return 0;
    CInstInput* pInput = m_pInst->GetInputCount() > 0 ? m_pInst->GetInputAt(0) : nullptr;
    if (IsModule() || GetTypeId() != kWirelessOut || !pInput || pInput->GetLinkCount() == 0)
        return GetTypeId();
    // The trigger goes to the component itself, for its input 0, not to the connector as in
    // RetriggerWirelessIn. Type 419 never gets here, even when linked: it answers 419 above.
    m_pInst->L2R_TriggerId(m_pInst->NewTriggerId(), 0);
    return 0;
}

void CInstRef::RelinkWireless() const
{
    if (!m_pInst)
        return;
    // Input 0 is preferred and output 0 is used only when there are no inputs. A component with
    // neither relinks with type -1.
    CInstConnector* pFirst = nullptr;
    if (m_pInst->GetInputCount() > 0)
        pFirst = m_pInst->GetInputAt(0);
    else if (m_pInst->GetOutputCount() > 0)
        pFirst = m_pInst->GetOutputAt(0);
    const int previous = pFirst ? pFirst->GetPreviousType() : -1;
    // For example, a previous type of 5 with a current type of 7 passes 5 on as the old channel; 5
    // and 5 pass -1.
    const bool changed = pFirst && previous != pFirst->GetType();
    RelinkWirelessNamed(changed ? previous : -1, GetDisplayCaption());
}

void CInstRef::RelinkWirelessNamed(int type, const CString& text) const
{
    if (CInstCustom* pParent = m_pInst ? m_pInst->GetParent() : nullptr)
        pParent->RelinkWireless(m_pInst, type, text);
}

bool CInstRef::ResolvePath(CInst* pStart, const int32_t* pPath)
{
    // The leading :: is needed because inside the class the plain name finds this member instead
    // of the free function.
    CInst* pFound = ::ResolvePath(pStart, pPath);
    if (!pFound)
        return false;
    m_pInst = pFound;
    return true;
}

bool CInstRef::GetPathIndices(CInstCustom* pContext, std::vector<int32_t>& path) const
{
    return ::GetPathIndices(m_pInst, pContext, path);
}

// Takes the path from source down to this component and walks the same indices from target. With
// the path {2, 0}, innermost first, the result is item 2 inside item 0 of target. The source must
// be a module; an empty one fails the cast and gives an empty result.
CInstRef CInstRef::Rebase(const CInstRef& source, const CInstRef& target) const
{
    auto* pSource = dynamic_cast<CInstCustom*>(source.Get());
    std::vector<int32_t> path;
    // The live tree's own positions: an export under way changes nothing
    // about which component a copy acts on.
    if (!m_pInst || !pSource || !target.Get() || !::GetPathIndices(m_pInst, pSource, path, false))
        return CInstRef();
    return CInstRef(::ResolvePath(target.Get(), path));
}

void CInstRef::SaveBin(CArchive& ar) const
{
    CSynth* pSynth = m_pInst ? m_pInst->GetSynth() : nullptr;
    std::vector<int32_t> path;
    // Written as a count even when empty, so a reader always finds one; a
    // path that cannot be built (outside the top module's tree, a module
    // left out of the export) would name another component: empty too.
    if (!pSynth || !GetPathIndices(pSynth->GetRootModule(), path))
    {
        ar << kEmptyReference;
        return;
    }
    // A path {4, 1} is written as 2, 4, 1. LoadPath relies on this order and on the count being an
    // int32.
    ar << static_cast<int32_t>(path.size());
    for (int32_t index : path)
        ar << index;
}

void CInstRef::LoadPath(CArchive& ar, const CInstRef& base)
{
    int32_t count = 0;
    ar >> count;
    // Any negative count is taken as the empty reference, not just -1. Clear leaves the mark as it
    // was.
    if (count < 0)
    {
        Clear();
        return;
    }
    if (count == 0)
    {
        *this = base;
        return;
    }
    // Dividing the bytes left, rather than multiplying the count, cannot overflow, and testing
    // before the vector is made keeps a damaged count from causing a huge allocation. With 10
    // bytes left, 10 / 4 allows 2 steps and a count of 3 throws.
    if (uint64_t(count) > ar.BytesLeft() / sizeof(int32_t))
        throw CArchiveException(CArchiveException::badSchema,
                                "CInstRef::LoadPath> a path of " + std::to_string(count) + " steps in a shorter record");
    std::vector<int32_t> path(size_t(count), 0);
    for (int32_t& index : path)
        ar >> index;
    // All the indices have been read by now, so the archive stands behind the path even when it
    // does not resolve. Only the component is replaced here, whereas a count of 0 copies the mark
    // of base too.
    if (CInst* pFound = ::ResolvePath(base.Get(), path))
        m_pInst = pFound;
}

// With the caption Gain, the label Vol gives Gain\nVol, the label <0> gives Gain\n, and an empty
// label gives Gain alone. SetCaption takes these forms apart again, so the two must change
// together.
CString CInstRef::GetDisplayCaption() const
{
    if (!m_pInst)
        return CString();
    const CString* pLabel = LabelOf(m_pInst, GetTypeId());
    if (!pLabel || pLabel->IsEmpty())
        return m_pInst->GetCaption();
    if (*pLabel == kEmptyLabel)
        return m_pInst->GetCaption() + kLabelSeparator;
    return m_pInst->GetCaption() + kLabelSeparator + *pLabel;
}

void CInstRef::SetCaption(const CString& text) const
{
    if (!m_pInst)
        return;
    CString* pLabel = LabelOf(m_pInst, GetTypeId());
    const int at = pLabel ? text.Find(kLabelSeparator) : -1;
    if (!pLabel)
    {
        m_pInst->SetCaption(text);
        return;
    }
    // Without a separator the label is emptied, not set to <0>, so GetDisplayCaption gives back
    // the same text without a separator.
    if (at < 0)
    {
        m_pInst->SetCaption(text);
        pLabel->Empty();
        return;
    }
    // For Gain\nVol the separator is found at 4: Left(4) is the caption Gain and Mid(6) the label
    // Vol.
    m_pInst->SetCaption(text.Left(at));
    const CString label = text.Mid(at + 2);
    *pLabel = label.IsEmpty() ? CString(kEmptyLabel) : label;
}

CInstRef CInstRef::DuplicateInto(const CInstRef& target) const
{
    // The IsModule test is what makes the static_cast below valid; it also turns away an empty
    // target, such as the parent of a component that has none.
    if (!m_pInst || !target.IsModule())
        return CInstRef();
    return CInstRef(m_pInst->Duplicate(static_cast<CInstCustom*>(target.m_pInst)));
}

CInstRef CInstRef::DuplicateIntoParent() const
{
    return DuplicateInto(GetParent());
}

// Takes the component out without freeing it; the caller still has it to restore or delete. The
// contents change first, so that UpdateConnectors works on the module without the component.
void CInstRef::RemoveFromModule() const
{
    CInstCustom* pParent = m_pInst ? m_pInst->GetParent() : nullptr;
    if (!pParent)
        return;
    pParent->GetContents()->RemoveInst(m_pInst);
    pParent->UpdateConnectors();
    pParent->Resize(static_cast<float>(pParent->GetPanelWidth() + 2), static_cast<float>(pParent->GetPanelHeight()));
}

void CInstRef::DeleteInst()
{
    if (!m_pInst)
        return;
    // The pointer is kept locally and the reference emptied before anything is torn down, so this
    // reference never names a component being destroyed. The engine is fetched now because the
    // component cannot be asked after its deletion.
    CInst* pInst = m_pInst;
    m_pInst = nullptr;
    CSynth* pSynth = pInst->GetSynth();
    const bool wasDeleting = pSynth && pSynth->IsDeletingComponent();
    if (pSynth)
        pSynth->SetDeletingComponent(true);
    CInstCustom* pParent = pInst->GetParent();
    // A component removed earlier may still name its parent, so the contents are asked before
    // taking it out. A temporary reference does the removal because this one is already empty.
    if (pParent && pParent->GetContents()->ContainsInst(pInst))
        CInstRef(pInst).RemoveFromModule();
    // A script component goes once its interpreter is done with it.
    DeleteLeavingComponent(pInst);
    if (pSynth)
        pSynth->SetDeletingComponent(wasDeleting);
}

// Counterpart of RemoveFromModule. It finds the module through the component's own parent pointer,
// so that pointer must still be set after the removal.
void CInstRef::RestoreToModule() const
{
    CInstCustom* pParent = m_pInst ? m_pInst->GetParent() : nullptr;
    if (!pParent)
        return;
    pParent->GetContents()->RestoreInst(m_pInst);
    pParent->UpdateConnectors();
}

void CInstRef::RunAfterLoad() const
{
    if (!m_pInst)
        return;
    CSynth* pSynth = m_pInst->GetSynth();
    // The old value is put back rather than false, so a call made during a larger load does not
    // end the loading state early.
    const bool was = pSynth && pSynth->IsLoading();
    if (pSynth)
        pSynth->SetLoading(true);
    m_pInst->AfterDuplicateCounted();
    if (pSynth)
        pSynth->SetLoading(was);
}

// An empty reference writes nothing, not even a marker like the -1 of SaveBin, so a caller must
// not expect a record for it.
void CInstRef::SaveRef(CArchive& ar) const
{
    if (!m_pInst)
        return;
    CBitmapsInline inlineBitmaps(m_pInst->GetSynth());
    m_pInst->SaveBin(ar);
    ar << static_cast<int16_t>(m_pInst->GetArrayPosition());
}

void CInstRef::LoadRef(CArchive& ar, CInstCustom* pModule)
{
    if (!pModule)
        return;
    // The type id has to be read first, because it decides which class is created; LoadBin then
    // continues from the bytes after it.
    int16_t typeId = 0;
    ar >> typeId;
    std::unique_ptr<CInst> pInst(pModule->NewInst(pModule->GetSynth(), pModule, typeId, 0, 0));
    if (!pInst)
        throw CArchiveException(CArchiveException::badSchema, "CInstRef::LoadRef> no component of type id " +
                                                                  std::to_string(typeId));
    pInst->LoadBin(ar, kCurrentFileVersion);
    int16_t position = 0;
    ar >> position;
    // Ownership passes to the reference only after the last read. Until then a throw lets the
    // unique_ptr delete the new component while this reference keeps its old one. RunAfterLoad
    // works on m_pInst, so it must follow this assignment.
    m_pInst = pInst.release();
    m_pInst->SetArrayPosition(position);
    RunAfterLoad();
}
