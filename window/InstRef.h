// CInstRef: the value through which the schematic window and the editor
// speak about one component: null-safe questions and commands, the geometry
// of its box and connectors at a zoom, its view as a module, and the nine
// mouse dispatchers. It never owns the component: whoever holds one drops it
// when the component is deleted.
#pragma once
#include "platform/base/String.h"
#include "platform/graphics/Types.h"

#include <cstdint>
#include <vector>

namespace gfx
{
class Graphics;
}

class CArchive;
class CInst;
class CInstCustom;
class CInstInput;
class CInstOutput;
class CLink;
class CSynth;

class CInstRef
{
public:
    CInstRef() = default;
    explicit CInstRef(CInst* pInst) : m_pInst(pInst) {}

    CInst* Get() const { return m_pInst; }
    bool IsEmpty() const { return m_pInst == nullptr; }
    void Clear() { m_pInst = nullptr; }
    // Two references denote the same item when they name the same
    // component; the mark is not compared.
    bool operator==(const CInstRef& other) const { return m_pInst == other.m_pInst; }
    bool operator!=(const CInstRef& other) const { return m_pInst != other.m_pInst; }
    // The flag byte the editor sets on the item it flashes.
    uint8_t GetMark() const { return m_mark; }
    void SetMark(uint8_t mark) { m_mark = mark; }

// ---- Identity and kind (empty: false, -1, null)
    bool IsModule() const;
    bool IsReference() const;
    // 1 for a module, else the descriptor's type id; -1 without a descriptor.
    int16_t GetTypeId() const;
    CSynth* GetSynth() const;
    bool IsRubyEdit() const;
    bool HasEditControl() const;
    void ShowEditControl() const;
    bool IsResizable() const;
    CString GetCaption() const;

// ---- Geometry; rectangles are (x, y, width, height), view pixels unless
// said (empty: all zero)
    // The box in grid units (CInst::GetRect at scale 1).
    gfx::Rect GetGridRect() const;
    // The grid box with each value multiplied by the zoom.
    gfx::RectF GetRect(float zoom) const;
    int GetInputCount() const;
    int GetOutputCount() const;
    // Combined connector index: inputs first (0 .. inputs - 1), then outputs.
    bool IsInputIndex(int n) const;
    // The connector's name; empty for an index out of range.
    CString GetConnectorName(int n) const;
    // The square of side 2 x zoom centred on connector n's grid point times
    // the zoom; all zero for an index out of range.
    gfx::RectF GetConnectorRect(int n, float zoom) const;
    gfx::PointF GetConnectorCenter(int n, float zoom) const;
    // A module showing its front panel in its box: the box less 3 x zoom
    // in width and 1 x zoom in height; otherwise the box.
    gfx::RectF GetContentRect(float zoom) const;
    // Module only: the front panel's area (offset and size) times the zoom.
    gfx::RectF GetPanelRect(float zoom) const;
    // Where a front panel drawn inside a module's box begins: (2 zoom, 0)
    // for a module, (0, 0) otherwise.
    gfx::PointF GetPanelInset(float zoom) const;

// ---- Hit tests; x, y are view pixels
    // CInst::HitTestControl with the point relative to the component in grid
    // units: ((x - cx zoom) / zoom, (y - cy zoom) / zoom).
    bool HitTestControl(int x, int y, float zoom) const;
    bool IsInsidePanel(int x, int y, float zoom) const;
    // Resizable components: the square of side zoom + 1 at the box's
    // lower-right corner.
    bool HitTestResizeHandle(int x, int y, float zoom) const;
    // Combined index of the connector under the point (inputs searched
    // first; strictly inside the square of half-side zoom); -1 when none.
    int HitTestConnector(int x, int y, float zoom) const;
    // A module with a properties start: the square of side 2 x zoom, 3 x
    // zoom in from the box's right edge and 2 x zoom up from its bottom.
    bool HitTestPropertiesButton(int x, int y, float zoom) const;
    // The cursor resource for the component's cursor kind at the point
    // (kinds 1 to 14; any other answer 104). 0: the window's own cursor.
    int GetCursorId(int x, int y) const;

// ---- Movement and size (the view is told before and after)
    void MoveBy(int16_t dx, int16_t dy, float scale) const;
    // The grid rectangle's width and height, each at least 2.
    void Resize(const gfx::Rect& gridRect) const;
    // w + dx + 0.5 and h + dy + 0.5, each at least 2, cut to whole units.
    void ResizeBy(float dx, float dy) const;
    // Draws the component with its view moved by (-dx, -dy).
    void DrawAt(gfx::Graphics& graphics, float zoom, float dx, float dy) const;

// ---- A module's view (other components: zoom 8, setters ignored)
    float GetZoom() const;
    void SetZoom(float zoom) const;
    // Leaves the pair untouched for an empty reference or a non-module.
    void GetViewOrigin(float* pX, float* pY) const;
    void SetViewOrigin(float x, float y) const;
    // Left to right, then top to bottom; an empty side counts as (0, 0, 0, 0).
    bool LessByPosition(const CInstRef& other) const;

// ---- Connectors by combined index and their links (InstRefConnectors.cpp).
// An index naming no connector gives the none answer (false, 0, -1, null,
// empty) and a command does nothing; so does an empty reference.
    int GetConnectorCount() const;
    bool IsOutputIndex(int n) const;
    bool IsInputLinked(int n) const;
    bool IsConnectorLinked(int n) const;
    int GetConnectorType(int n) const;
    int GetInputType(int n) const;
    int GetOutputType(int n) const;
    // The colour of output n's glyph (combined index) packed one byte each,
    // alpha in the top byte, then red, green and blue; kNoLabelBox when n
    // names no output or the glyph has no colour.
    static constexpr int32_t kNoLabelBox = INT32_MIN;
    int32_t GetOutputLabelBox(int n) const;
    bool IsConnectorTemplate(int n) const;
    bool IsConnectorStreamAny(int n) const;
    bool IsConnectorGeneric(int n) const;
    CString GetConnectorTypeLabel(int n) const;
    // The connector square around the output that feeds the newest link of
    // input n; all zero when there is none.
    gfx::RectF GetInputSourceRect(int n, float zoom) const;
    // Input n's newest link (the one a press on the input picks up); null
    // when it has none.
    CLink* GetTopInputLink(int n) const;
    void SetConnectorName(int n, const CString& name) const;
    // Through the component's own type handling.
    void SetConnectorType(int n, int type) const;
    // More than one connector is a template (counting stops at two).
    bool HasSeveralTemplateConnectors() const;
    // Exactly one connector's type may be edited by the author.
    bool HasOneEditableConnector() const;
    // Position in input n's list of the first link from connector m
    // (combined index) of source; -1 when none.
    int FindLinkFrom(int n, const CInstRef& source, int m) const;
    CLink* GetLinkFrom(int n, const CInstRef& source, int m) const;
    // A new connector after connector n (input index; combined output
    // index), of n's type, or String after -1 (inputs) / -2 (outputs);
    // null when that side is full (with a message).
    CInstInput* AddInputConnector(int n) const;
    CInstOutput* AddOutputConnector(int n) const;
    // Takes the connector out with its links detached (kept for undo); -1
    // names the first output.
    CInstInput* RemoveInputConnector(int n) const;
    CInstOutput* RemoveOutputConnector(int n) const;
    // Puts a removed connector back at its index and re-attaches its links;
    // false when that side is full (with a message), the connector still
    // the caller's.
    bool InsertInputConnector(CInstInput* pInput) const;
    bool InsertOutputConnector(CInstOutput* pOutput) const;
    bool CanMoveConnector(int n, bool up) const;
    void MoveConnector(int n, bool up) const;
    // A link from output m (combined) to input n of target; outPos, inPos
    // below 0 append. Null when either end is missing.
    CLink* LinkTo(int m, const CInstRef& target, int n, bool notify, int outPos, int inPos) const;
    // The newest link of input a goes to input b of target (re-filed in
    // target's module when that is another one; within one module it keeps
    // its place, so that moving it back restores the order); then input a,
    // input b and the link's output are told, in that order. False for the same input, a missing input, an input a
    // without links, or an input b that is full (the link stays).
    bool MoveInputLink(int a, const CInstRef& target, int b) const;
    bool ReorderInputLink(int n, int from, int to) const;
    // Detached links are the caller's (kept for undo).
    CLink* DetachTopInputLink(int n) const;
    CLink* DetachLinkFrom(int n, const CInstRef& source, int m) const;
    // Puts a detached link back at the places it left in both connectors'
    // lists and in its module's list, with notification (the module hears
    // of a link carrying a loop error); false for null. Several links go
    // back in the reverse of the order they were detached in.
    bool ReattachLink(CLink* pLink) const;
    // Out of both connectors' lists and the module's; not freed.
    bool DeleteLink(CLink* pLink) const;
    // Stream loop tests before a link from connector m to input n of
    // other: a Poly (Mono) end meeting a Poly, Template or Stream end is
    // refused when the stream components compiled together with both ends
    // hold a Poly to Mono and a Run Once (a Poly to Mono).
    bool IsPolyLinkRefused(int m, const CInstRef& other, int n) const;
    bool IsMonoLinkRefused(int m, const CInstRef& other, int n) const;

// ---- Component: captions, copies, saving (InstRefComponent.cpp)
    CInstRef GetParent() const;
    CString GetDescription() const;
    // The tooltip text: the name (a module's caption or help text), then a
    // line break and the description when there is one; empty for an
    // empty reference.
    CString GetInfoText() const;
    // The position in the parent module's contents; -1 without a parent.
    int GetIndexInParent() const;
    bool IsWireless() const;
    bool IsWirelessOut() const;
    bool IsWirelessOut419() const;
    // The parent's CInstCustom::UpdateConnectors.
    void UpdateParentConnectors() const;
    // A linked Wireless In sends a fresh trigger from output 0, a linked
    // Wireless Out (401) takes one at input 0: 0 (the Out: its own answer).
    // Anything else answers its type id; an empty reference 0.
    int RetriggerWirelessIn() const;
    int RetriggerWirelessOut() const;
    // The parent re-resolves this component's wireless links: the old
    // channel is its first connector's previous type (when it changed,
    // else -1) with the display caption; or the given channel.
    void RelinkWireless() const;
    void RelinkWirelessNamed(int type, const CString& text) const;
    // The partners of a wireless anchor are a Wireless In's senders or a
    // sender's receivers, in their list order: Tab steps anchor -> first
    // -> ... -> last -> anchor (Previous the other way); the anchor itself
    // when it has none; empty when current is neither the anchor nor a
    // partner, or the anchor is not wireless (InstRefWireless.cpp).
    static CInstRef NextWirelessPartner(const CInstRef& anchor, const CInstRef& current);
    static CInstRef PreviousWirelessPartner(const CInstRef& anchor, const CInstRef& current);
    // 0 for the anchor, k + 1 for partner k, -1 otherwise; the partner
    // count and whether the anchor is a Wireless In go out (0, false when
    // the anchor is not wireless).
    static int GetWirelessPartnerPosition(const CInstRef& anchor, const CInstRef& current, int* pCount,
                                          bool* pAnchorIsInput);
    // Module Input and Output: the caption with its connector label after
    // the two characters "\n" ("<0>" stands for an empty label).
    CString GetDisplayCaption() const;
    void SetCaption(const CString& text) const;
    // The copy made in target (a module); empty otherwise.
    CInstRef DuplicateInto(const CInstRef& target) const;
    // Follows an index path (pPath[0] its length, steps pPath[k] .. pPath[1])
    // down from start; a property component on the way stands for its
    // panel module, made and kept when missing. True and set on success;
    // false and unchanged otherwise.
    bool ResolvePath(CInst* pStart, const int32_t* pPath);
    // The path from context down to this component, innermost first.
    bool GetPathIndices(CInstCustom* pContext, std::vector<int32_t>& path) const;
    // The item with, below target, the path this one has below source;
    // empty when there is none.
    CInstRef Rebase(const CInstRef& source, const CInstRef& target) const;
    // The path from the document's top module: int32 count, then the
    // indices innermost first (the top module itself: count 0); int32 -1
    // for an empty reference and for a component whose path cannot be
    // built.
    void SaveBin(CArchive& ar) const;
    // Reads what SaveBin wrote: -1 gives an empty reference, 0 gives base;
    // a path that does not resolve from base leaves the reference
    // unchanged. A count larger than the bytes left throws the archive's
    // exception before anything is read.
    void LoadPath(CArchive& ar, const CInstRef& base);
    CInstRef DuplicateIntoParent() const;
    void RemoveFromModule() const;
    void RestoreToModule() const;
    // Destroys the component (taken out of its module first when it is
    // still there) with the engine's deleting flag raised, so what goes with
    // it (host voices among them) knows it is being deleted; the flag's old
    // value is restored. The reference is empty afterwards.
    void DeleteInst();
    // AfterDuplicateCounted with the engine's loading flag raised.
    void RunAfterLoad() const;
    // The instance record and the array position, bitmaps written inline.
    void SaveRef(CArchive& ar) const;
    // Reads what SaveRef wrote into a new component of module (not added)
    // and refers to it. A damaged record throws the archive's exception,
    // deletes what was made and leaves this reference unchanged.
    void LoadRef(CArchive& ar, CInstCustom* pModule);

// ---- Modules: locks, sync ids, structure, thumbnails (InstRefModule.cpp)
    bool IsLocked() const;
    bool IsUnlocked() const;
// Front-panel objects: the shown panel and the front panel remembered
// while the properties panel shows.
    bool HasFrontPanel() const;
    bool HasPanelObject() const { return HasFrontPanel(); }
    bool IsPanelVisible() const;
    bool GetPanelOption(int n) const;
    bool HasPropsStart() const;
    bool HasPropertiesPanel() const;
    bool HasOnlyAudioMidiConnectors() const;
    // Without a properties panel: no front-panel object; with one: no
    // remembered front panel.
    bool IsPanelObjectMissing() const;
    // False only for a module with a front-panel object whose panel flag is
    // set (its panel is being edited in its box).
    bool IsPanelFlagClear() const;
    void TogglePanelFlag() const;
    bool TogglePanelStartFlag() const;
    // The area in view pixels, stored in grid units.
    void SetPanelArea(float x, float y, float w, float h, float zoom) const;
    // A module with a properties start shows its properties panel.
    void ApplyFrontPanel() const;
    void ShowGuiPanel() const;
    bool CanEnableGui() const;
    bool CanEnableProperties() const;
    void ToggleGui() const;
    void ToggleProperties() const;
    // The hidden parts, only while their helper is enabled; empty otherwise.
    CInstRef GetGuiStart() const;
    CInstRef GetPropertiesStart() const;
    CInstRef GetGuiWirelessIn() const;
    CInstRef GetGuiWirelessOut() const;
    CInstRef GetPropertiesWirelessOut() const;
    // Bit 0 of the module flags: the editor leaves a deselected module on
    // its GUI panel while it is set.
    void SetKeepGuiPanel(bool keep) const;
    bool GetKeepGuiPanel() const;
    void ResolveWirelessOuts() const;
    bool ContainsWireless() const;
    // The root module's first property connector (a module input or output
    // of any type) keeps the root, a property panel, alive when the
    // property window closes; false when none.
    bool KeepRootPropertyPanel() const;
    void SuspendSync() const;
    void ResumeSync() const;
    void SetSyncId(uint16_t id) const;
    uint16_t GetSyncId() const;
    bool HasSyncId() const;
    bool SameSyncId(CInst* pOther) const;
    void EnsureSyncId() const;
    int CountSyncedModules() const;
    // The component itself when it is such a module, else the innermost
    // module around it, whose id another module of the document shares;
    // empty when none.
    CInstRef GetSyncedModule() const;
    // Components (modules and others) and links of the module tree, items
    // inside property panels not counted; untouched for a non-module.
    void CountContents(int* pComponents, int* pLinks) const;
    // Same counts of components and links, then position by position the
    // same type, grid position, connector and link counts (modules
    // compared recursively).
    bool SameStructure(const CInstRef& other) const;
    bool HasNoComponents() const;
    bool IsTopModule() const;
    // The module has front-panel start components; false for others.
    bool HasGuiStarts() const;
    // A module with front-panel starts that shows no panel in its box (its
    // panel was toggled away): the minimise button offers to restore it.
    bool IsPanelMinimized() const;
    // The flag byte of the module's first front-panel start; false for
    // other components and for a module without one.
    bool GetPanelStartFlag() const;
    // (0, 0, max(right + 5, 55), max(bottom + 5, 39)) in grid units.
    gfx::Rect GetThumbnailExtent() const;
    // The module's contents scaled into (x, y, w, h); the world transform
    // is reset afterwards. Nothing for a width or height not above 0.
    void DrawThumbnail(gfx::Graphics& graphics, int x, int y, int w, int h) const;
    // Where the engine's wireless source / current partner (Tab's pair) lies
    // in this module, in grid units: its box when it is one of the module's
    // components, else the box of the component of the module that holds it;
    // empty otherwise.
    gfx::Rect GetWirelessSourceGridRect() const;
    gfx::Rect GetWirelessPartnerGridRect() const;

// ---- Front-panel layers (InstRefPanelLayers.cpp): the referenced
// component is a layer's receiver; its objects are the front-panel
// objects its output 0 leads to. Empty references: false, zero, nothing.
    bool HasGuiItem(CInst* pObject) const;
    // The union of the objects' panel rectangles times the scale.
    gfx::RectF GetGuiBounds(float scale) const;
    // The point lies in one object's scaled rectangle (left and top edges
    // inside, right and bottom outside).
    bool HitTestGuiRects(int x, int y, float scale) const;
    bool HasSeveralGuiRects() const;
    // The bounds of a layer of two or more objects, dotted and faint.
    void DrawGuiBounds(gfx::Graphics& graphics, float scale) const;
    // Every property panel module the component lies in, however deeply
    // panels nest, stays alive when its panel window closes: an edit made
    // inside it must still find it to be undone. True when any panel was
    // passed.
    bool KeepPanelModules() const;

// ---- Mouse dispatch (non-empty references only): x, y are the pixel
// point in the shown module's view space, zoom its pixels per grid unit,
// graphics the window's surface for this event. The answer is the event's
// handled flag after the component's OnEditMouse.
    bool SendMouseLDown(int x, int y, float zoom, gfx::Graphics* pGraphics) const;
    bool SendMouseLUp(int x, int y, float zoom, gfx::Graphics* pGraphics) const;
    bool SendMouseLUpCaptured(int x, int y, float zoom, gfx::Graphics* pGraphics) const;
    bool SendMouseMove(int x, int y, float zoom, gfx::Graphics* pGraphics) const;
    bool SendMouseMoveCaptured(int x, int y, float zoom, gfx::Graphics* pGraphics) const;
    bool SendMouseRDown(int x, int y, float zoom, gfx::Graphics* pGraphics) const;
    bool SendMouseRUp(int x, int y, float zoom, gfx::Graphics* pGraphics) const;
    bool SendMouseLDouble(int x, int y, float zoom, gfx::Graphics* pGraphics) const;
    bool SendMouseRDouble(int x, int y, float zoom, gfx::Graphics* pGraphics) const;

private:
    bool SendMouse(int kind, int x, int y, float zoom, gfx::Graphics* pGraphics) const;

    CInst* m_pInst = nullptr;
    uint8_t m_mark = 0;
};

// (left + width / 2, top + height / 2).
gfx::PointF GetRectCenter(const gfx::RectF& rect);
