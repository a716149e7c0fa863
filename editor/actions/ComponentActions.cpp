/*
 * Implements dropping, deleting, moving and resizing components as undoable steps over a list of
 * item references. The list comes from the caller for a drop and from the editor's selection
 * otherwise; copies for another module and loaded records then replace it. Drop and delete hand
 * their items to the editor to take out or restore, and free them on destruction if they are out
 * at that time. Move and resize compare grid rectangles before and after to learn whether anything
 * changed. LoadBin must read fields in the order SaveBin wrote them, less the kind code.
 */
#include "editor/actions/ComponentActions.h"

#include "editor/actions/ActionJournal.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "editor/modifier/LinkSets.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/file/Archive.h"

#include <algorithm>

namespace
{
std::vector<CInstRef> SelectionOf(CSchematicModifier* pModifier)
{
    // Actions built without an editor start with an empty list.
    return pModifier ? pModifier->GetSelection() : std::vector<CInstRef>();
}

void RunAfterLoad(const std::vector<CInstRef>& items)
{
    for (const CInstRef& item : items)
        item.RunAfterLoad();
}

void DeleteAll(std::vector<CInstRef>& items)
{
    for (CInstRef& item : items)
        item.DeleteInst();
}

// Grid positions and sizes: what a move or resize may have changed.
std::vector<gfx::Rect> GridRects(const std::vector<CInstRef>& items)
{
    std::vector<gfx::Rect> rects;
    for (const CInstRef& item : items)
        rects.push_back(item.GetGridRect());
    return rects;
}

bool SameRects(const std::vector<gfx::Rect>& a, const std::vector<gfx::Rect>& b)
{
    // The four-iterator form also returns false when the lists differ in length.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const gfx::Rect& p, const gfx::Rect& q)
                      { return p.X == q.X && p.Y == q.Y && p.Width == q.Width && p.Height == q.Height; });
}

void SaveRefs(CArchive& ar, const std::vector<CInstRef>& items)
{
    ar << static_cast<int32_t>(items.size());
    for (const CInstRef& item : items)
        item.SaveBin(ar);
}

// Item references resolved from the top module (each at least a count).
std::vector<CInstRef> LoadRefs(CArchive& ar, const CInstRef& root)
{
    // Four bytes is the least a reference can take, so 12 bytes left allow a count of 3 at the
    // most. The check comes before the vector is sized.
    const int32_t n = ReadBoundedCount(ar, sizeof(int32_t));
    std::vector<CInstRef> items(static_cast<size_t>(n));
    for (CInstRef& item : items)
        item.LoadPath(ar, root);
    return items;
}

// The constructors of the delete and move actions take the selection as their items; this makes
// the selection agree with the items once they come from a record.
void SelectLoaded(CSchematicModifier* pModifier, const std::vector<CInstRef>& items)
{
    if (!pModifier)
        return;
    pModifier->ClearSelection(false);
    for (const CInstRef& item : items)
        pModifier->SetItemSelected(item, true);
}

CInstRef RootOf(CSchematicModifier* pModifier)
{
    return pModifier ? pModifier->GetRootModule() : CInstRef();
}

// Each component outside the items that a link crossing their border
// reaches and that is wireless finds its partners again.
void RelinkWirelessBorderEnds(const std::vector<CInstRef>& items)
{
    for (const CLinkRef& link : GetBorderLinks(items))
    {
        const LinkEnds ends = link.GetLinkEnds();
        // A crossing link has one end in the list. A negative index for its from end means that
        // end is the outside one; otherwise the to end is.
        const CInstRef& outside = IndexOfComponent(ends.from.Get(), items) < 0 ? ends.from : ends.to;
        if (outside.IsWireless())
            outside.RelinkWireless();
    }
}
}

// Positions are kept: an item without a counterpart leaves an empty reference in its place, and a
// caller that can't use those must remove them, as ActDeleteSelected::CloneInto does.
std::vector<CInstRef> RebaseAll(const std::vector<CInstRef>& items, const CInstRef& source, const CInstRef& target)
{
    std::vector<CInstRef> rebased;
    rebased.reserve(items.size());
    for (const CInstRef& item : items)
        rebased.push_back(item.Rebase(source, target));
    return rebased;
}

// ---- ActDropItems

ActDropItems::ActDropItems(CSchematicModifier* pModifier, int dropX, int dropY, std::vector<CInstRef> dropped)
    : ModifierAction(pModifier, 0), dx(dropX), dy(dropY), items(std::move(dropped))
{
}

ActDropItems::~ActDropItems()
{
    if (!done)
        DeleteAll(items);
}

// The components are already in the module when the action is made, so Do has only the offset to
// apply.
void ActDropItems::Do()
{
    if (modifier)
        modifier->OffsetItems(items, static_cast<float>(dx), static_cast<float>(dy));
}

void ActDropItems::Undo()
{
    if (modifier)
        modifier->DeleteItems(items);
}

// Undo took the components out, so they have to be put back. The inherited Redo would call Do,
// which would shift them a second time and restore nothing.
void ActDropItems::Redo()
{
    if (modifier)
        modifier->RestoreItems(items);
}

std::unique_ptr<ModifierAction> ActDropItems::CloneInto(const CInstRef& source, const CInstRef& target)
{
    // The dropped components are new and are duplicated, not rebased. The module is rebased first
    // because the duplicates are made in it.
    const CInstRef into = module.Rebase(source, target);
    std::vector<CInstRef> copies;
    for (const CInstRef& item : items)
        copies.push_back(item.DuplicateInto(into));
    auto copy = std::make_unique<ActDropItems>(modifier, dx, dy, std::move(copies));
    // The constructor set the editor's current module, which need not be the one that received the
    // duplicates.
    copy->module = into;
    return copy;
}

bool ActDropItems::NeedsRecompile()
{
    return std::any_of(items.begin(), items.end(), [](const CInstRef& item) { return item.IsModule(); });
}

bool ActDropItems::InvolvesWireless()
{
    return std::any_of(items.begin(), items.end(), [](const CInstRef& item)
                       { return item.IsWireless() || (item.IsModule() && item.ContainsWireless()); });
}

void ActDropItems::AfterEditRefresh(bool isDone, bool redone, bool)
{
    if (isDone || redone)
        RunAfterLoad(items);
}

bool ActDropItems::AfterEditWireless(bool isDone, bool redone, bool)
{
    // After an undo the components are out of the schematic, so there is nothing to link.
    if (!isDone && !redone)
        return false;
    for (const CInstRef& item : items)
    {
        item.ResolveWirelessOuts();
        item.RelinkWireless();
    }
    return true;
}

bool ActDropItems::SaveBin(CArchive& ar)
{
    ar << static_cast<int32_t>(kActDropItems);
    module.SaveBin(ar);
    ar << static_cast<int32_t>(dx) << static_cast<int32_t>(dy) << static_cast<int32_t>(items.size());
    // SaveRef, not the SaveBin used for references in the other records: loading has to make these
    // components anew, so a path to an existing item would not do.
    for (const CInstRef& item : items)
        item.SaveRef(ar);
    return true;
}

bool ActDropItems::LoadBin(CArchive& ar)
{
    // A drop that is not done owns its components, so any already held are freed before the list
    // is refilled.
    DeleteAll(items);
    items.clear();
    module.LoadPath(ar, RootOf(modifier));
    // Read through int32 variables to match the width SaveBin casts to, whatever the size of int.
    int32_t x = 0, y = 0;
    ar >> x >> y;
    dx = x;
    dy = y;
    // The smallest record: an int16 type id, then the int16 position.
    const int32_t n = ReadBoundedCount(ar, 2 * sizeof(int16_t));
    // The cast to CInstCustom is made only after IsModule has confirmed the kind.
    auto* pModule = module.IsModule() ? static_cast<CInstCustom*>(module.Get()) : nullptr;
    for (int32_t k = 0; k < n; k++)
    {
        CInstRef item;
        item.LoadRef(ar, pModule);
        // The items read so far stay in the list, and the destructor frees them because the action
        // is not done.
        if (item.IsEmpty())
            return false;
        items.push_back(item);
    }
    return true;
}

// ---- ActDeleteSelected

ActDeleteSelected::ActDeleteSelected(CSchematicModifier* pModifier)
    : ModifierAction(pModifier, 0), items(SelectionOf(pModifier))
{
}

ActDeleteSelected::~ActDeleteSelected()
{
    if (done)
        DeleteAll(items);
}

void ActDeleteSelected::Do()
{
    if (modifier)
        modifier->DeleteItems(items);
}

void ActDeleteSelected::Undo()
{
    if (modifier)
        modifier->RestoreItems(items);
}

std::unique_ptr<ModifierAction> ActDeleteSelected::CloneInto(const CInstRef& source, const CInstRef& target)
{
    auto copy = std::make_unique<ActDeleteSelected>(modifier);
    copy->items = RebaseAll(items, source, target);
    // Items without a counterpart are dropped. If they stayed, a copy with nothing to delete would
    // have a non-empty list and ChangedSomething would answer true.
    copy->items.erase(std::remove(copy->items.begin(), copy->items.end(), CInstRef()), copy->items.end());
    return copy;
}

void ActDeleteSelected::AfterEditRefresh(bool, bool, bool undone)
{
    // Undo is the step that brings the components back; after Do or Redo they are out.
    if (undone)
        RunAfterLoad(items);
}

bool ActDeleteSelected::AfterEditWireless(bool, bool, bool undone)
{
    if (!undone)
        return false;
    for (const CInstRef& item : items)
    {
        item.ResolveWirelessOuts();
        if (item.ContainsWireless() || item.IsWirelessOut())
            item.RelinkWireless();
    }
    // Links restored with the items also reach components that were never deleted; wireless ones
    // among those must be relinked too.
    RelinkWirelessBorderEnds(items);
    return true;
}

bool ActDeleteSelected::SaveBin(CArchive& ar)
{
    ar << static_cast<int32_t>(kActDeleteSelected);
    module.SaveBin(ar);
    SaveRefs(ar, items);
    return true;
}

bool ActDeleteSelected::LoadBin(CArchive& ar)
{
    module.LoadPath(ar, RootOf(modifier));
    items = LoadRefs(ar, RootOf(modifier));
    SelectLoaded(modifier, items);
    return true;
}

// ---- ActOffsetSelected

ActOffsetSelected::ActOffsetSelected(CSchematicModifier* pModifier, float offsetX, float offsetY)
    : ModifierAction(pModifier, 0), dx(offsetX), dy(offsetY), items(SelectionOf(pModifier))
{
}

void ActOffsetSelected::Do()
{
    if (!modifier)
        return;
    // The offset is in pixels but the comparison is in grid units, so a move that leaves the grid
    // rectangles as they were counts as no change and the action is not kept.
    const std::vector<gfx::Rect> before = GridRects(items);
    modifier->OffsetItems(items, dx, dy);
    m_moved = !SameRects(before, GridRects(items));
}

void ActOffsetSelected::Undo()
{
    // Moves by the opposite offset, so (12, -5) is undone by (-12, 5); no earlier positions are
    // stored.
    if (modifier)
        modifier->OffsetItems(items, -dx, -dy);
}

std::unique_ptr<ModifierAction> ActOffsetSelected::CloneInto(const CInstRef& source, const CInstRef& target)
{
    // The constructor fills the list from the selection, so it is overwritten with the
    // counterparts.
    auto copy = std::make_unique<ActOffsetSelected>(modifier, dx, dy);
    copy->items = RebaseAll(items, source, target);
    return copy;
}

bool ActOffsetSelected::SaveBin(CArchive& ar)
{
    ar << static_cast<int32_t>(kActOffsetSelected);
    module.SaveBin(ar);
    ar << dx << dy;
    SaveRefs(ar, items);
    return true;
}

bool ActOffsetSelected::LoadBin(CArchive& ar)
{
    module.LoadPath(ar, RootOf(modifier));
    // The offsets are floats here and go through the archive as such, unlike the int32 pair of a
    // drop.
    ar >> dx >> dy;
    items = LoadRefs(ar, RootOf(modifier));
    SelectLoaded(modifier, items);
    return true;
}

// ---- ActResizeSelected

ActResizeSelected::ActResizeSelected(CSchematicModifier* pModifier, const gfx::Rect& before, const gfx::Rect& after)
    : ModifierAction(pModifier, 0), oldRect(before), newRect(after), items(SelectionOf(pModifier))
{
}

void ActResizeSelected::Do()
{
    if (items.empty())
    {
        // The flag starts out true, so with nothing selected it has to be cleared here.
        m_resized = false;
        return;
    }
    const std::vector<gfx::Rect> before = GridRects(items);
    items.front().Resize(newRect);
    m_resized = !SameRects(before, GridRects(items));
}

void ActResizeSelected::Undo()
{
    // Restores the rectangle given to the constructor, not the one measured in Do, so the caller
    // must pass the component's real rectangle from before the resize.
    if (!items.empty())
        items.front().Resize(oldRect);
}

std::unique_ptr<ModifierAction> ActResizeSelected::CloneInto(const CInstRef& source, const CInstRef& target)
{
    auto copy = std::make_unique<ActResizeSelected>(modifier, oldRect, newRect);
    copy->items = RebaseAll(items, source, target);
    return copy;
}
