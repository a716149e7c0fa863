// The link actions. Every undo puts a link back at the places it had in the
// connectors' lists and in its module's list (CInstRef::ReattachLink), and
// an action whose Do changed nothing has nothing to undo.
#include "editor/actions/LinkActions.h"

#include "catalogue/ConnType.h"
#include "core/Inst.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/file/Archive.h"

#include <memory>

namespace
{
// The kinds whose text a new link into them may overwrite.
bool IsEditTextKind(int typeId)
{
    return typeId == 11 || typeId == 29 || typeId == 88 || typeId == 406 || typeId == 236;
}

CInstRef OwnerOf(CInstConnector* pConnector)
{
    // A null connector gives an empty reference, so callers can ask it questions without a check
    // of their own.
    return CInstRef(pConnector ? pConnector->GetOwner() : nullptr);
}

CInstRef RootOf(CSchematicModifier* pModifier)
{
    return pModifier ? pModifier->GetRootModule() : CInstRef();
}

// Both ends retriggered after a link change between them: a Wireless In
// upstream re-sends, a Wireless Out downstream takes its input again.
void RetriggerEnds(const CInstRef& upstream, const CInstRef& downstream)
{
    upstream.RetriggerWirelessIn();
    downstream.RetriggerWirelessOut();
}

// Each wireless end re-resolves its channel: the one in force before the
// step that has just run (the types before Do; after an undo, those after).
bool RelinkEndsByChannel(const CInstRef& upstream, int upstreamType, const CInstRef& downstream,
                         int downstreamType)
{
    // The result says that at least one end was wireless, not that a channel was found for it.
    bool relinked = false;
    if (downstream.IsWireless())
    {
        downstream.RelinkWirelessNamed(downstreamType, downstream.GetDisplayCaption());
        relinked = true;
    }
    if (upstream.IsWireless())
    {
        upstream.RelinkWirelessNamed(upstreamType, upstream.GetDisplayCaption());
        relinked = true;
    }
    return relinked;
}
}

bool IsStreamGraphType(int type)
{
    return IsStreamConnType(type) || type == ConnBus || type == ConnMonoInt;
}

// ---- ActCreateNewLink ----

ActCreateNewLink::ActCreateNewLink(CSchematicModifier* pModifier, const CInstRef& up, int outIndex,
                                   const CInstRef& down, int inIndex, uint8_t actionFlag, bool relative)
    : ModifierAction(pModifier, actionFlag), upstream(up), downstream(down), outputIndex(outIndex),
      inputIndex(inIndex), relativeOutput(relative)
{
    // The Before types and the text are read here, so the action has to be built while the ends
    // are still as they were without the link. Do fills in only the After types.
    RecordEnds();
}

ActCreateNewLink::ActCreateNewLink(CSchematicModifier* pModifier) : ModifierAction(pModifier, 0)
{
}

ActCreateNewLink::~ActCreateNewLink()
{
    // While undone, the link is in no list of the schematic and would be lost with this action.
    // While done, the schematic holds it and it must not be deleted here. If no link was made, the
    // pointer is null and the delete does nothing.
    if (!done)
        delete m_pLink;
}

int ActCreateNewLink::EffectiveOutputIndex() const
{
    // Connector indexes on an item run through the inputs first. With 3 inputs, relative output 1
    // becomes 1 + 3 = 4; a combined index is passed through unchanged. The input count is asked
    // afresh on each call.
    return relativeOutput ? outputIndex + upstream.GetInputCount() : outputIndex;
}

void ActCreateNewLink::RecordEnds()
{
    // With an end missing nothing is recorded, and the types keep the values they had, which is -1
    // on a fresh action.
    if (upstream.IsEmpty() || downstream.IsEmpty())
        return;
    downstreamTypeBefore = downstream.GetInputType(inputIndex);
    upstreamTypeBefore = upstream.GetConnectorType(EffectiveOutputIndex());
    // Cleared first because LoadBin can run this again on an action that already holds a text.
    m_hasSavedText = false;
    if (!IsEditTextKind(downstream.GetTypeId()))
        return;
    // The returned array is ours to free. Only its first string is kept, and a null or empty array
    // counts as no text to give back.
    std::unique_ptr<CStringArray> pText(downstream.Get()->GetEditText());
    if (pText && pText->GetSize() > 0)
    {
        m_savedText = pText->GetAt(0);
        m_hasSavedText = true;
    }
}

void ActCreateNewLink::Do()
{
    m_pLink = upstream.LinkTo(EffectiveOutputIndex(), downstream, inputIndex, true, -1, -1);
    // Making the link may change a connector's type, so both are read again. AfterEditWireless
    // needs these values when the step is undone.
    downstreamTypeAfter = downstream.GetInputType(inputIndex);
    upstreamTypeAfter = upstream.GetConnectorType(EffectiveOutputIndex());
}

void ActCreateNewLink::Undo()
{
    // The link this action made, not merely the input's newest: when no
    // link was made there is nothing to take.
    if (!m_pLink)
        return;
    // The link object is kept after it is detached: Redo puts the same one back, and the
    // destructor deletes it if that never happens.
    m_pLink->Detach(true);
    if (m_hasSavedText)
    {
        CStringArray text;
        text.Add(m_savedText);
        downstream.Get()->SetEditText(&text);
    }
}

void ActCreateNewLink::Redo()
{
    // Do is not run again, as it would make a second link and overwrite the only pointer to the
    // detached one.
    downstream.ReattachLink(m_pLink);
}

std::unique_ptr<ModifierAction> ActCreateNewLink::CloneInto(const CInstRef& source, const CInstRef& target)
{
    // The output index is passed on in its original form together with relativeOutput, so a
    // relative one is worked out against the copy's own upstream. The constructor then records the
    // types and text of the copy's own ends.
    return std::make_unique<ActCreateNewLink>(modifier, upstream.Rebase(source, target), outputIndex,
                                              downstream.Rebase(source, target), inputIndex, flag,
                                              relativeOutput);
}

bool ActCreateNewLink::NeedsRecompile()
{
    const int out = EffectiveOutputIndex();
    // An index that does not name a connector of the right side counts as needing a recompile. The
    // order matters: the types are asked for only once both indexes have proved good.
    return !downstream.IsInputIndex(inputIndex) || !upstream.IsOutputIndex(out)
           || IsStreamGraphType(downstream.GetInputType(inputIndex))
           || IsStreamGraphType(upstream.GetConnectorType(out));
}

bool ActCreateNewLink::InvolvesWireless()
{
    return upstream.IsWireless() || downstream.IsWireless();
}

void ActCreateNewLink::AfterEditRefresh(bool, bool, bool)
{
    RetriggerEnds(upstream, downstream);
}

bool ActCreateNewLink::AfterEditWireless(bool, bool, bool undone)
{
    // If Do turned an input from type 5 into type 7, the channel is looked up with 5 after do and
    // redo, and with 7 after undo.
    return RelinkEndsByChannel(upstream, undone ? upstreamTypeAfter : upstreamTypeBefore, downstream,
                               undone ? downstreamTypeAfter : downstreamTypeBefore);
}

bool ActCreateNewLink::SaveBin(CArchive& ar)
{
    // LoadBin must read the fields in this same order, with the input index before the output
    // index and downstream before upstream. It starts at the module, so the kind has to be
    // consumed before it is called.
    ar << kJournalKind;
    module.SaveBin(ar);
    ar << inputIndex << outputIndex;
    downstream.SaveBin(ar);
    upstream.SaveBin(ar);
    ar << static_cast<uint8_t>(relativeOutput ? 1 : 0);
    return true;
}

bool ActCreateNewLink::LoadBin(CArchive& ar)
{
    // Read whole before anything is kept: a damaged record (the archive
    // throws) leaves the action as it was.
    const CInstRef root = RootOf(modifier);
    CInstRef readModule = module;
    CInstRef readDown;
    CInstRef readUp;
    int32_t in = 0;
    int32_t out = 0;
    uint8_t relative = 0;
    readModule.LoadPath(ar, root);
    ar >> in >> out;
    readDown.LoadPath(ar, root);
    readUp.LoadPath(ar, root);
    ar >> relative;
    module = readModule;
    inputIndex = in;
    outputIndex = out;
    downstream = readDown;
    upstream = readUp;
    // Only 1 means relative; any other byte is read as a combined index.
    relativeOutput = relative == 1;
    // Must follow the assignments above, since it reads the types and the text from the new ends.
    RecordEnds();
    return true;
}

// ---- ActDeleteLink ----

ActDeleteLink::ActDeleteLink(CSchematicModifier* pModifier, const CInstRef& up, int outIndex, const CInstRef& down,
                             int inIndex)
    : ModifierAction(pModifier, 0), upstream(up), downstream(down), outputIndex(outIndex), inputIndex(inIndex),
      downstreamTypeBefore(down.GetInputType(inIndex)), upstreamTypeBefore(up.GetConnectorType(outIndex))
{
}

ActDeleteLink::~ActDeleteLink()
{
    // The reverse of ActCreateNewLink: here done means that the link is out of the schematic and
    // belongs to the action. After an undo the schematic has it back.
    if (done)
        delete m_pLink;
}

void ActDeleteLink::Do()
{
    // The link is picked by both of its ends, not by its place in the input's list. It stays null
    // when nothing was detached, which ChangedSomething reports.
    m_pLink = downstream.DetachLinkFrom(inputIndex, upstream, outputIndex);
    downstreamTypeAfter = downstream.GetInputType(inputIndex);
    upstreamTypeAfter = upstream.GetConnectorType(outputIndex);
}

void ActDeleteLink::Undo()
{
    // The very object that Do took out goes back in, so no new link is made.
    downstream.ReattachLink(m_pLink);
}

std::unique_ptr<ModifierAction> ActDeleteLink::CloneInto(const CInstRef& source, const CInstRef& target)
{
    return std::make_unique<ActDeleteLink>(modifier, upstream.Rebase(source, target), outputIndex,
                                           downstream.Rebase(source, target), inputIndex);
}

bool ActDeleteLink::NeedsRecompile()
{
    // The index is tested first, so the type is asked for only on a real input; a bad index
    // answers yes.
    return !downstream.IsInputIndex(inputIndex) || IsStreamGraphType(downstream.GetInputType(inputIndex));
}

bool ActDeleteLink::InvolvesWireless()
{
    return upstream.IsWireless() || downstream.IsWireless();
}

void ActDeleteLink::AfterEditRefresh(bool, bool, bool)
{
    RetriggerEnds(upstream, downstream);
}

bool ActDeleteLink::AfterEditWireless(bool, bool, bool undone)
{
    return RelinkEndsByChannel(upstream, undone ? upstreamTypeAfter : upstreamTypeBefore, downstream,
                               undone ? downstreamTypeAfter : downstreamTypeBefore);
}

// ---- ActDeleteTopLink ----

ActDeleteTopLink::ActDeleteTopLink(CSchematicModifier* pModifier, const CInstRef& item, int inIndex)
    : ModifierAction(pModifier, 0), component(item), inputIndex(inIndex)
{
    // A linked input has at least one link, so the count less one below is a valid place. Without
    // a link both Before types stay -1.
    if (component.IsInputLinked(inputIndex))
    {
        CInstInput* pInput = component.Get()->GetInputAt(static_cast<short>(inputIndex));
        // The newest link is the last in the list. Do looks for it again when it runs, so these
        // types fit the detached link only if the input's links have not changed in between.
        CLink* pNewest = pInput->GetLink(pInput->GetLinkCount() - 1);
        inputTypeBefore = pInput->GetType();
        outputTypeBefore = pNewest->GetOutput() ? pNewest->GetOutput()->GetType() : -1;
    }
}

ActDeleteTopLink::~ActDeleteTopLink()
{
    if (done)
        delete m_pLink;
}

CInstRef ActDeleteTopLink::LinkUpstream() const
{
    // The action stores only the input side, so the other end is found through the link, which
    // still names its output after being detached. Before Do, or when nothing was detached, the
    // reference is empty.
    return m_pLink ? OwnerOf(m_pLink->GetOutput()) : CInstRef();
}

void ActDeleteTopLink::Do()
{
    m_pLink = component.DetachTopInputLink(inputIndex);
    // Both After types stay -1 when there was no link to take.
    if (!m_pLink)
        return;
    inputTypeAfter = m_pLink->GetInput() ? m_pLink->GetInput()->GetType() : -1;
    outputTypeAfter = m_pLink->GetOutput() ? m_pLink->GetOutput()->GetType() : -1;
}

void ActDeleteTopLink::Undo()
{
    component.ReattachLink(m_pLink);
}

std::unique_ptr<ModifierAction> ActDeleteTopLink::CloneInto(const CInstRef& source, const CInstRef& target)
{
    return std::make_unique<ActDeleteTopLink>(modifier, component.Rebase(source, target), inputIndex);
}

bool ActDeleteTopLink::NeedsRecompile()
{
    return !component.IsInputIndex(inputIndex) || IsStreamGraphType(component.GetInputType(inputIndex));
}

bool ActDeleteTopLink::InvolvesWireless()
{
    // The link is tested first because the upstream end is known only through it.
    return m_pLink && (component.IsWireless() || LinkUpstream().IsWireless());
}

void ActDeleteTopLink::AfterEditRefresh(bool, bool, bool)
{
    if (m_pLink)
        RetriggerEnds(LinkUpstream(), component);
}

bool ActDeleteTopLink::AfterEditWireless(bool, bool, bool undone)
{
    if (!m_pLink)
        return false;
    return RelinkEndsByChannel(LinkUpstream(), undone ? outputTypeAfter : outputTypeBefore, component,
                               undone ? inputTypeAfter : inputTypeBefore);
}

// ---- ActMoveLink ----

ActMoveLink::ActMoveLink(CSchematicModifier* pModifier, const CInstRef& a, int aInput, const CInstRef& b, int bInput)
    : ModifierAction(pModifier, 0), first(a), second(b), firstInput(aInput), secondInput(bInput)
{
}

void ActMoveLink::Do()
{
    // The result is kept so that Undo does not carry off some other link of the second input when
    // nothing was moved.
    m_moved = first.MoveInputLink(firstInput, second, secondInput);
}

void ActMoveLink::Undo()
{
    // Only the link this action moved: it is the second input's newest.
    if (m_moved)
        second.MoveInputLink(secondInput, first, firstInput);
}

std::unique_ptr<ModifierAction> ActMoveLink::CloneInto(const CInstRef& source, const CInstRef& target)
{
    return std::make_unique<ActMoveLink>(modifier, first.Rebase(source, target), firstInput,
                                         second.Rebase(source, target), secondInput);
}

bool ActMoveLink::NeedsRecompile()
{
    // The link leaves one input and enters the other, so either being a stream type is enough.
    return IsStreamGraphType(first.GetInputType(firstInput)) || IsStreamGraphType(second.GetInputType(secondInput));
}

bool ActMoveLink::InvolvesWireless()
{
    return first.IsWireless() || second.IsWireless();
}

void ActMoveLink::AfterEditRefresh(bool, bool, bool)
{
    // Both items are on the receiving side of the link and its upstream end stays the same, so
    // only Wireless Out is retriggered.
    first.RetriggerWirelessOut();
    second.RetriggerWirelessOut();
}

bool ActMoveLink::AfterEditWireless(bool, bool, bool)
{
    bool relinked = false;
    for (const CInstRef* p : { &first, &second })
    {
        if (p->IsWireless())
        {
            // No connector types are recorded for a move, so this is the form that takes none, and
            // undo is treated like do.
            p->RelinkWireless();
            relinked = true;
        }
    }
    return relinked;
}

// ---- ActMoveLinkPos ----

ActMoveLinkPos::ActMoveLinkPos(CSchematicModifier* pModifier, const CInstRef& item, int inIndex, int fromPos,
                               int toPos)
    : ModifierAction(pModifier, 0), component(item), inputIndex(inIndex), from(fromPos), to(toPos)
{
}

void ActMoveLinkPos::Do()
{
    // Reset on every run, so a run that moves nothing is not reported as a change because of an
    // earlier one.
    m_takenFrom = -1;
    m_landedAt = -1;
    // A bad input index counts as no links. The checks below then either refuse the positions or
    // resolve both to -1, which are equal, so nothing is reordered.
    const int count = component.IsInputIndex(inputIndex)
                          ? component.Get()->GetInputAt(static_cast<short>(inputIndex))->GetLinkCount()
                          : 0;
    // With 4 links, from may be -1 to 3 and to may be -1 to 4; the extra value stands for the end
    // of the list.
    if (from < -1 || from >= count || to < -1 || to > count)
        return;
    // -1 names the newest; a place at or past the last one appends.
    const int taken = from == -1 ? count - 1 : from;
    // With 4 links, a to of -1, 3 or 4 lands at 3. From -1 to 0 gives taken 3 and landed 0, which
    // Undo reverses by moving 0 to 3.
    const int landed = to == -1 || to >= count - 1 ? count - 1 : to;
    // A link already in its place is not a change, so the reorder is not even tried.
    if (taken == landed || !component.ReorderInputLink(inputIndex, taken, landed))
        return;
    m_takenFrom = taken;
    m_landedAt = landed;
}

void ActMoveLinkPos::Undo()
{
    if (m_landedAt >= 0)
        component.ReorderInputLink(inputIndex, m_landedAt, m_takenFrom);
}

std::unique_ptr<ModifierAction> ActMoveLinkPos::CloneInto(const CInstRef& source, const CInstRef& target)
{
    // The positions are passed on as they were given, not as resolved here, so a copy resolves -1
    // against its own input's link count.
    return std::make_unique<ActMoveLinkPos>(modifier, component.Rebase(source, target), inputIndex, from, to);
}

bool ActMoveLinkPos::NeedsRecompile()
{
    return IsStreamGraphType(component.GetInputType(inputIndex));
}
