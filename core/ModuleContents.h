// CModuleContents: the components of one module by array position, and the
// module's links; taking components out and putting them back; the
// contents record (ModuleContentsRecord.cpp); the geometry of the contents
// (ModuleContentsOrder.cpp) and the tree statistics (ModuleContentsCount.cpp).
#pragma once
#include "platform/base/Collections.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace gfx
{
class Graphics;
struct RectF;
}

class CArchive;
class CInst;
class CInstCustom;
class CLink;
class CWnd;

// Statistics of a module tree, filled by CModuleContents::CountItems; the
// fields in the record's order. entered grows with each module entered and
// deepest keeps its largest value; the "panel" fields count what lies
// inside property components' editor modules.
struct CItemCounts
{
    int32_t links = 0;
    int32_t modules = 0;
    int32_t primitives = 0;     // components that are not modules
    int32_t deepest = 0;
    int32_t entered = 0;
    int32_t panelLinks = 0;
    int32_t panelModules = 0;
    int32_t panelPrimitives = 0;
    int32_t panelLevel = 0;     // working field: property-panel nesting
    int32_t duplicateIds = 0;   // modules whose id another module carries
};

// What a module's contents draw: with a non-empty item list only those
// components (and the links attached to them when attachedLinksOnly), else
// every component but those left out; links before the components unless
// componentsFirst, none with noLinks. In application mode only modules draw.
struct ContentsDrawOptions
{
    std::vector<CInst*> items;
    std::vector<CInst*> leftOut;
    bool leftOutLinks = false;              // the links touching left-out components go too
    bool attachedLinksOnly = false;
    const gfx::RectF* pClip = nullptr;      // pixels; passed to each component
    bool panelFlag = false;
    bool componentsFirst = false;
    bool noLinks = false;
    // Pixels: a component whose box is smaller on both sides is drawn as
    // its box in one plain shade (0: every component is drawn whole).
    float plainBelow = 0.0f;
};

// Owned by exactly one module; main thread.
class CModuleContents
{
public:
    explicit CModuleContents(CInstCustom* pOwner) : m_owner(pOwner) {}
    // Deletes every component in array order (each takes its links with
    // it), then every link left in the list.
    ~CModuleContents();
    CModuleContents(const CModuleContents&) = delete;
    CModuleContents& operator=(const CModuleContents&) = delete;

    CInstCustom* GetOwner() const { return m_owner; }

    // Appends and gives the component its array position. A null entry
    // (a component that could not be made) keeps its place empty.
    void AddInstance(CInst* pInst);
    bool ContainsInst(const CInst* pInst) const;
    // The first component that owns the in-schematic control; null when none.
    CInst* FindControlOwner(int controlId) const;
    int GetInstCount() const { return m_insts.GetSize(); }
    // The reading order of the contents (tab order): by left edge, and
    // components sharing a column top to bottom. Next wraps to the first,
    // Prev to the last; a null key gives the first; a key not in the order
    // (editableOnly: no edit control) gives null.
    CInst* GetNextInst(CInst* pKey, bool editableOnly) const;
    CInst* GetPrevInst(CInst* pKey, bool editableOnly) const;
    // The other components whose box starts at or right of c's right edge,
    // overlaps c's rows, and lies less than distance away; nearest first,
    // ties top first. True when any.
    bool FindInstsToRight(CInst* pInst, int distance, CObArray& out) const;
    // The same on the left side (right edges at or left of c's left edge).
    bool FindInstsToLeft(CInst* pInst, CObArray& out, int distance) const;
    // Adds this module's tree to the counts: modules, primitives and links
    // as asked, entering sub-modules and property editor modules; with
    // duplicateIds, modules whose id is used elsewhere in the engine's tree.
    void CountItems(CItemCounts& counts, bool modules, bool primitives, bool links, bool duplicateIds) const;
    // Direct components only, in array order: each is told that its
    // module's view is left or entered, or makes or drops its control
    // window (parent window, scale, scroll origin in pixels).
    void NotifyLeaveView();
    void NotifyEnterView();
    void CreateControlWindows(CWnd* pParent, float scale, int scrollX, int scrollY);
    void DestroyControlWindows();
    // Depth first: the first MIDI In whose first device is off gets it
    // switched on; false when there is none to switch.
    bool EnableFirstMidiIn();
    // The first sub-module (depth first, in array order) that has a preset
    // manager registered or finds one below; its manager, else null.
    CInst* FindPresetManager() const;
    // Null outside the array.
    CInst* GetInstAt(int position) const;
    // Takes the component out (it is switched off and leaves the redraw
    // queues); the caller owns it afterwards. Later ones move up.
    void RemoveInst(CInst* pInst);
    // Puts a removed component back at its stored array position (appended
    // when that lies outside) and switches it on again.
    void RestoreInst(CInst* pInst);
    // The editor's removal of several components (those not in these
    // contents are skipped): each taken out as RemoveInst does, in one pass
    // over the array and the link list. Each link that leaves the list
    // remembers its place there, since the order decides evaluation.
    void RemoveInsts(const std::vector<CInst*>& insts);
    // Puts back components that RemoveInsts took out, given in the same
    // list: each at its stored array position, and the links that left with
    // them at their remembered places in the link list (the list as it was
    // before the removal, when nothing else changed meanwhile).
    void RestoreInsts(const std::vector<CInst*>& insts);

    // Draws the components and links at zoom (ModuleContentsDrawing.cpp).
    void Draw(gfx::Graphics& graphics, float zoom, const ContentsDrawOptions& options);
    // The largest right and bottom edges of the components' grid boxes;
    // 0 and 0 without components.
    void GetExtent(int* pWidth, int* pHeight) const;

    void AddLink(CLink* pLink);
    // At that place of the list (appended when it lies outside): a link
    // taken out and put back keeps its place, which sets evaluation order.
    void InsertLink(CLink* pLink, int position);
    // Takes the link out of the list without deleting it; answers the place
    // it had, -1 when it was not listed.
    int RemoveLink(CLink* pLink);
    bool ContainsLink(const CLink* pLink) const;
    int GetLinkCount() const { return m_links.GetSize(); }
    // Null outside the list, and for a link already taken out while the
    // contents are being deleted.
    CLink* GetLinkAt(int index) const;

// ---- Contents record: slot count, slots (type id and instance record),
// link count, link records
    // While the engine exports, sub-modules flagged "left out of exports"
    // become empty slots and their links are left out.
    void SaveBin(CArchive& ar);
    // Reads into empty contents. A type id without a class, or a count or
    // index that cannot be right, fails the load with a CArchiveException
    // naming what and where; the contents are then empty again. Links that
    // name no component are dropped (reported by the link reader).
    void LoadBin(CArchive& ar, int version);
    // A module record that failed: every component and link of the contents
    // is deleted, and nothing the record made (these components, what they
    // hold, the module's hidden panel parts) stays on the engine's
    // after-load list or redraw queues (the other lists a component leaves
    // as it is deleted). The contents' own reader ends this way, and so
    // does the module's reader when what follows the contents fails.
    void DiscardFailedLoad();
    // Takes one component that a load made out of these contents and
    // deletes it, leaving nothing of it (nor of what it holds) on the
    // engine's after-load list or redraw queues: for a document whose
    // stream fails after this component was read.
    void DeleteLoaded(CInst* pInst);
    // Whether the last LoadBin read the contents whole and every component
    // in them keeps its type walks inside this module (CInst::
    // TypeWalksStayInModule); false until then. Not kept up to date by edits:
    // the loader of the module above asks right after this load.
    bool TypeWalksStayedInside() const { return m_walksStayedInside; }

private:
    void Renumber();
    // What RemoveInst does to one component once it has left the array.
    void TakeOut(CInst* pInst);
    // Deletes every component and link (a load that failed).
    void DeleteAll();
    // Replaces an obsolete component read from a file by its successor;
    // answers the new component.
    CInst* ReplaceObsolete(CInst* pLoaded, int typeId);
    void AddMidiInFor(CInst* pVoices);
    void ReadLinks(CArchive& ar, int version);

    CInstCustom* m_owner;
    CObArray m_links;       // CLink, owned
    // While the destructor runs: each link still listed and its position.
    std::unordered_map<const CLink*, int>* m_pTeardownPositions = nullptr;
    CObArray m_insts;       // CInst, owned; entry i has array position i
    bool m_walksStayedInside = false;
};
