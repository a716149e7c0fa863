// CSchematicModifier: the editing model of one schematic window: the shown
// module's zoom and scroll origin, the conversions between grid, view and
// client points, the selection, hit tests and item geometry, the background
// grid, and the drawing of the module's view that the window paints with;
// module navigation and bookmarks, Tab stepping and insertion, link rules,
// module making, the action bar and the painting of the schematic layer.
#pragma once
#include "core/ValueTypes.h"
#include "editor/geometry/LinkRef.h"
#include "platform/base/Collections.h"
#include "platform/graphics/Enums.h"
#include "platform/graphics/Types.h"
#include "window/InstRef.h"
#include "window/SchematicModel.h"

#include <map>
#include <memory>
#include <vector>

namespace gfx
{
class Brush;
class Graphics;
class Pen;
}

class CInstCustom;
class CNavigatorPanel;
class ActCreateNewLink;
class ModifierAction;
class UndoStack;
class CSchematicWnd;
class CSynth;
class CWnd;
class CZoomBar;
struct CRect;
struct ToolboxItem;

// Text measured in regular Arial (layout width 1000) as the window's own
// Graphics measures it.
gfx::RectF MeasureArial(const CString& text, float emSize);

class CSchematicModifier : public CSchematicModel
{
public:
    // The window served (not owned; may be null for a model without one).
    explicit CSchematicModifier(CSchematicWnd* pWnd);
    ~CSchematicModifier() override;
    CSchematicModifier(const CSchematicModifier&) = delete;
    CSchematicModifier& operator=(const CSchematicModifier&) = delete;

// ---- Document
    // Attaches the engine (null detaches); empties the selection; rebuilds
    // the module path (the navigator shows it at its deepest level); the
    // background around a front panel becomes white.
    void SetDocument(CSynth* pSynth) override;
    CSynth* GetDocument() const override { return m_pSynth; }
    // A document is attached and the process-wide application mode or the
    // document's own application flag is set.
    bool IsApplicationMode() const override;
    CSchematicWnd* GetWindow() const { return m_pWnd; }
    // The stand-alone window's background around the panel: the colour of
    // the document's first Exe Background Colour component, white without one.
    gfx::ARGB GetBackgroundColour() const;

// ---- The shown module and the transforms (view = grid x zoom; client =
// view - scroll origin). Without a document: zoom 8, origin (0, 0), setters
// do nothing.
    CInstRef GetCurrentModule() const override;
    CInstRef GetRootModule() const;
    float GetZoom() const override;
    gfx::PointF GetScrollOrigin() const override;
    // Each coordinate rounded to whole pixels (add 0.5, truncate).
    void SetScrollOrigin(float x, float y) override;
    // Origin plus delta, each coordinate clamped to 0 .. zoom x (1024 - 5).
    void ScrollBy(float dx, float dy) override;
    // Sets the origin, then scrolls by (dx, dy) grid units.
    void ScrollByZoomed(gfx::PointF origin, float dx, float dy) override;
    // Rounded (add 0.5, truncate), at least 1, stored in the shown module.
    void SetCurrentZoom(float zoom);
    gfx::PointF ViewPointToClient(float x, float y) const;
    gfx::PointF ClientPointToViewF(float x, float y) const;
    gfx::PointF ClientPointToView(int x, int y) const override;
    gfx::RectF ViewRectToClient(float x, float y, float w, float h) const override;
    gfx::RectF ClientRectToView(int left, int top, int right, int bottom) const;
    // The window's client area in grid units; all zero without a window.
    gfx::RectF GetVisibleGridRect() const;
    // The board's side in pixels at the zoom.
    float GetCanvasPixels() const { return GetZoom() * kGridExtent; }
    // Where the next keyboard-inserted component goes (grid units).
    void SetNextPlaceFromClient(int x, int y);
    gfx::PointF GetNextPlace() const { return m_nextPlace; }
    // Square n of side 2 x zoom below r: (r.x + zoom / 2 + n 2 zoom,
    // r.y + r.h + 1).
    gfx::RectF GetLabelRectAt(const gfx::RectF& r, int n) const;

// ---- Zoom
    // Stores the zoom (rounded, at least 1); the window repaints, keeping
    // the centre of the selection (or of the client area) in place when the
    // zoom grew to or past the "Default Zoom".
    void SetZoom(float zoom, bool updateZoomBar) override;
    // "Default Zoom"; outside the document's run mode the origin goes to
    // (0, 0). Nothing without a document.
    void ResetZoom() override;
    // Zoom, then origin (each rounded); nothing without a document.
    void SetZoomAndOrigin(float x, float y, float zoom) override;

// ---- Views around the window. The navigator panel and the zoom bar attach
// themselves (two-way, null detaches); every call to them is skipped while
// none is attached.
    // The panel gets the module path at the shown module's level (0 when
    // it is not on the path). The same panel again does nothing.
    void SetNavigator(CNavigatorPanel* pNavigator);
    CNavigatorPanel* GetNavigator() const { return m_pNavigator; }
    // The bar's slider gets the range 1 .. 200, step 0.01, at the zoom.
    void SetZoomBar(CZoomBar* pZoomBar);
    CZoomBar* GetZoomBar() const { return m_pZoomBar; }
    // full: the whole panel renders again; else the current level only.
    void UpdateNavigator(bool full) override;
    // The contents of pModule changed (null: of any module, as after an
    // edit): the navigator draws its thumbnail again when it next renders.
    void ModuleContentsChanged(const CInstCustom* pModule);
    // A component of the shown module redrew itself: the thumbnails of the
    // shown module and of those above it (its front panel may show there).
    void ShownModuleChanged() override;
    // The window and the navigator repaint, each unless it is the caller.
    void RedrawViewsExcept(const void* pCaller);
    // The navigator's hold flag (the window holds it from the end of a drag
    // to the next press); the setter answers the panel (null: none).
    CNavigatorPanel* SetNavigatorHold();
    void ClearNavigatorHold();
    // The shown module's in-schematic control windows, on pParent.
    void CreateControlWindows(CWnd* pParent) override;

// ---- The document's own services, for the window (none without one)
    void OnKeyDown(int key, int repeat, int flags);
    void OnKeyUp(int key, int repeat, int flags);
    void SetModified(bool modified);
    // A MIDI In plays the PC keyboard: the digit keys play notes then.
    bool HasMidiInComponent() const;
    void ToggleMidiIn();
    // The component after (before) the item in the shown module's reading
    // order, wrapping; empty when that is the item itself.
    CInstRef GetNextItem(CInst* pItem) const;
    CInstRef GetPreviousItem(CInst* pItem) const;

// ---- Module navigation and bookmarks (Navigation.cpp). Every switch of the
// shown module empties the selection.
    // The modules from the root down to the shown module.
    void RebuildModulePath();
    const std::vector<CInstCustom*>& GetModulePath() const { return m_modulePath; }
    // Shows the module (nothing for a non-module or the shown one); the
    // navigator moves to its level, or the path is rebuilt.
    void ShowModule(const CInstRef& module);
    // Shows the parent and selects the module left; false at the root.
    bool GoToParentModule();
    // Opens a module, or a reference's module; the navigator goes one level
    // deeper. Coming back into a module left before selects the module the
    // path continues through. False for anything else.
    bool OpenItem(const CInstRef& item);
    // Needs a navigator. Shows path[level] and selects the module the path
    // continues through (or the wireless pair's end shown there); answers
    // the level, or the path length when it is out of range.
    int GoToPathLevel(unsigned level);
    // The digit keys: the level clamped to the deepest one.
    void GoToPathLevelClamped(int level);
    // One level down the navigator's path; false when there is none.
    bool GoDownPathLevel();
    // Keys are function-key codes, F1 = 112 .. F24 = 135. A key names one
    // module, a module has one key; bookmarking a module again under its
    // own key removes the bookmark.
    void SetBookmark(int key, const CInstRef& module);
    void BookmarkCurrentModule(int key);
    // Shows the module; pressed in that module, returns to the one shown
    // before the last jump.
    void GoToBookmark(int key);
    // Drops the bookmarks of the module and of every module inside it.
    void ForgetBookmarksWithin(const CInstRef& module);
    // 1 .. 24 for a bookmarked module holding components; 0 otherwise.
    int GetBookmarkNumber(const CInstRef& module) const;
    // Tab (Shift+Tab) through a wireless component's partners and back to
    // it, showing the module where each lives (the engine keeps the pair).
    void ShowNextWirelessPartner(const CInstRef& item);
    void ShowPreviousWirelessPartner(const CInstRef& item);

// ---- Selection: components of the shown module, in the order selected,
// never twice.
    std::vector<CInstRef> GetSelection() const override { return m_selection; }
    bool IsSelected(const CInstRef& item) const override;
    void SetItemSelected(const CInstRef& item, bool on) override;
    void ToggleItemSelected(const CInstRef& item);
    // Empties the selection and tells the window. With closeProperties and
    // "Auto close properties" on, selected modules showing their properties
    // panel go back to their front panel unless told to keep it.
    void ClearSelection(bool closeProperties) override;
    // Set while ClearSelection closes property panels: the overlay is not
    // painted meanwhile.
    bool IsOverlaySuppressed() const { return m_overlaySuppressed; }
    // Hit test at a view point: nothing hit changes nothing (false); toggle
    // toggles the hit item, else it becomes the only selected item.
    bool SelectAt(int x, int y, bool toggle) override;
    // Components of the shown module in array order whose rectangle at the
    // zoom lies inside r (edges included) or overlaps it with positive area.
    std::vector<CInstRef> FindItemsInRect(const gfx::RectF& r, bool inside) const;
    // Unless add, the selection is cleared first; then each item toggles.
    void SelectItems(const std::vector<CInstRef>& items, bool add);
    void SelectItemsInsideRect(int left, int top, int right, int bottom, bool add) override;
    void SelectItemsTouchingRect(int left, int top, int right, int bottom, bool add) override;
    // Tab (Shift+Tab) through the components with an edit control: null
    // from starts at the first selected one that has one, else the first in
    // reading order; the target alone is selected and shows its control.
    void SelectNextItem(CInst* pFrom);
    void SelectPreviousItem(CInst* pFrom);
    void CollectSelected(CPtrArray& out) const;
    bool SelectionHasModule() const;
    // True for an empty selection.
    bool SelectionAllModules() const;
    // Some selected module has front-panel starts; some selected module's
    // first front-panel start has its flag byte set.
    bool SelectionHasGuiStarts() const;
    bool SelectionHasPanelStartFlag() const;
    // Some selected module has a front-panel object; some such module's
    // panel flag is clear (its panel can go into editing); exactly one item
    // is selected and it shows its properties panel.
    bool SelectionHasFrontPanel() const;
    bool SelectionHasEditablePanel() const;
    bool SingleSelectionHasProperties() const;
    // Selected modules with a properties start: switch between their
    // properties and front panels; keep (or not) their front panel when
    // they are deselected.
    void ApplyModuleFrontPanels() override;
    void SetSelectedModulesFlag(bool keep) override;
    // Repaints the back buffer, marks the first selected item, shows the
    // selection, waits 150 ms, unmarks and repaints everything.
    void FlashFirstSelected();
    // The no-selection switch: while set no selection feedback is drawn.
    bool IsSelectionHidden() const { return m_noSelection; }
    void HideSelection(bool hide) { m_noSelection = hide; }

// ---- Wireless highlight (the engine's pair)
    int ClearWirelessHighlight() override;
    bool HasWirelessHighlight() const override;
    // With both of the engine's pair set: the partner's position among the
    // source's partners (0 the source itself, k + 1 partner k, -1 not
    // found), with their count and whether the source is a Wireless In.
    // Either unset: -1 (0, false).
    int GetWirelessPartnerIndex(int* pCount, bool* pIsWirelessIn) const override;

// ---- Hit tests and item geometry (view pixels of the shown module)
    // The item under the point: selected items (last selected first), then
    // the components from the last array position to the first; left and
    // top edges inside, right and bottom outside. In application mode only
    // a module's body is hit. False (out unchanged) when none.
    bool HitTest(int x, int y, CInstRef& out) const override;
    // The tab of connector n's name ("New Name" when it has none).
    gfx::RectF GetConnectorLabelRect(const CInstRef& item, int connector) const override;
    // Union of the named inputs' (outputs') tabs; all zero when none.
    gfx::RectF GetInputLabelsRect(const CInstRef& item) const override;
    gfx::RectF GetOutputLabelsRect(const CInstRef& item) const override;
    // The caption label's box above the item at the zoom (view pixels):
    // one line of 1.1 x zoom Arial, as wide as the caption, centred over a
    // component narrower than it. Zero for an empty reference.
    gfx::RectF MeasureItemLabel(const CInstRef& item, float zoom) const override;
    // Union of the items' rectangles at the zoom, with their caption labels
    // (withLabels, captioned items only), then with the selection's links
    // (withSelectionLinks) or else the links among the items
    // (withItemLinks); all zero for no items.
    gfx::RectF GetItemsBounds(const std::vector<CInstRef>& items, bool withItemLinks, bool withLabels,
                              bool withSelectionLinks) const;
    gfx::RectF GetSelectionRect(bool withItemLinks, bool withLabels, bool withSelectionLinks) const override;
    // Moves by whole grid units (pixels / zoom, truncated) with the bend
    // points of the links among them; the next place goes 4 units right of
    // the moved items; the module reorders its outer connectors.
    void OffsetItems(const std::vector<CInstRef>& items, float dx, float dy) override;
    // The first item's size: max(2, w + dx / z + 0.5) by max(2, h + dy / z
    // + 0.5), whole units.
    void ResizeFirstItemBy(const std::vector<CInstRef>& items, float dx, float dy);
    void ResizeSelectionBy(float dx, float dy) override;

// ---- Insertion (Insertion.cpp). Points are view points of the target
// module at its own zoom. Neither records an edit action.
    // A stored module copied in, or a new component of the item's kind;
    // the module rebuilds its outer connectors. Empty when nothing was made.
    CInstRef InsertItemIntoModule(const CInstRef& module, float x, float y, const ToolboxItem* pItem);
    CInstRef InsertItemAt(float x, float y, const ToolboxItem* pItem);
    CInstRef InsertTypeAt(const CInstRef& module, float x, float y, int typeId);
    // The one-of-a-kind rules: -1 no rule for the kind, 0 refused, 1
    // allowed (0 without a document).
    int GetInsertRule(short typeId) const;
    bool CanInsertType(short typeId) const;
    // A keyboard insertion at the next place: left to right in rows 10
    // units apart inside the visible client rectangle; the next place then
    // lies 4 units right of the new component.
    CInstRef AddItemAtNextPlace(const ToolboxItem* pItem, const CRect& visible);
// ---- Link lists and link proposals (LinkServices.cpp)
    // Each item's links (inputs, then outputs, in connector and list order),
    // a link met twice kept at its first place.
    std::vector<CLinkRef> CollectLinksOfItems(const std::vector<CInstRef>& items) const;
    std::vector<CLinkRef> CollectSelectionLinks() const;
    // The shown module's links in its link-array order; none without a
    // document.
    std::vector<CLinkRef> CollectModuleLinks() const;
    // The first unlinked output of from (in order) with the first unlinked
    // input of to that no proposal in taken already uses; a component with
    // only one output (input) on that side may serve several proposals.
    // False when there is none, or from has no outputs or to no inputs.
    bool FindFreeConnectorPair(const CInstRef& from, const CInstRef& to, const std::vector<LinkEnds>& taken,
                               LinkEnds& out) const;

// ---- Item services of the edit actions (ItemServices.cpp)
    // Takes the items out of their modules (kept alive for the action that
    // holds them), under the global audio lock; then clears the selection.
    // A module taken out leaves the module path (and the navigator) and
    // takes its bookmarks and those of the modules inside it.
    void DeleteItems(const std::vector<CInstRef>& items);
    // Puts removed items back at their array positions (last first), under
    // the global audio lock.
    void RestoreItems(const std::vector<CInstRef>& items);
    // A copy of the action (flag 1) for every module of the document
    // synchronised with source, depth first from the top module in array
    // order, not entering source itself.
    std::vector<std::unique_ptr<ModifierAction>> MakeSyncedActionCopies(ModifierAction& action,
                                                                        const CInstRef& source) const;
    // An in-schematic edit control of the shown module changed: its owner
    // takes the text (true); an id nobody owns is reported (false).
    bool OnChangeEdit(int controlId);
    // End of a mouse gesture: the front-panel components holding a view
    // capture let it go.
    void ReleaseViewCaptures();

// ---- Link rules and automatic links (LinkRules.cpp)
    // A link from connector fromConnector of from (normally an output) to
    // input toInput of to may be made: types compatible, double-precision
    // kinds only among themselves, a Template's list obeyed, no stream loop
    // through a Poly to Mono. Shift and Ctrl held together allow any pair of
    // existing connectors; an index that names no connector is refused.
    bool CanLink(const CInstRef& from, int fromConnector, const CInstRef& to, int toInput) const;
    // The test while a link is dragged between two view points: the
    // connectors under them, unless allowExisting not already linked.
    bool CanLinkAtPoints(int x1, int y1, int x2, int y2, bool allowExisting) const;
    // At most one proposal: the item's first output level with, not yet
    // linked to and allowed into an input of the nearest neighbour to its
    // right within "Auto Link Proximity" (left: the twin into its inputs).
    std::vector<LinkEnds> FindRightAutoLink(const CInstRef& item) const;
    std::vector<LinkEnds> FindLeftAutoLink(const CInstRef& item) const;
    std::vector<LinkEnds> FindRightAutoLinks(const std::vector<CInstRef>& items) const;
    std::vector<LinkEnds> FindLeftAutoLinks(const std::vector<CInstRef>& items) const;
    // Every item's left proposal, then every item's right proposal.
    std::vector<LinkEnds> FindAutoLinks(const std::vector<CInstRef>& items) const override;
    // The links "Link Selected" makes: the selection by position, each item
    // chained to the next column to its right.
    std::vector<LinkEnds> GetLinkSelectedLinks() const override;

// ---- Making a module from items (MakeModule.cpp)
    // A new module in the items' module holding copies of them, every link
    // that crossed the group's border rerouted through a module input or
    // output; the items themselves stay (the action takes them out). Empty
    // when the list is empty, its items are not all of one module, or the
    // module could not be made; nothing changes then.
    CInstRef MakeModule(const std::vector<CInstRef>& items);

// ---- The edits that end the window's mouse gestures (GestureEdits.cpp)
    bool CanDropLink(const CInstRef& from, int fromIndex, const CInstRef& to, int toInput) const override;
    bool PerformLinkEdit(LinkEdit edit, const CInstRef& from, int fromIndex, const CInstRef& to,
                         int toIndex) override;
    bool PerformOffsetSelected(float dx, float dy) override;
    bool PerformDropItems(const std::vector<CInstRef>& items) override;
    bool PerformResizeSelected(const gfx::Rect& oldRect, const gfx::Rect& newRect) override;
    bool PerformConnectorEdit(ConnectorEdit edit, const CInstRef& item, int connector) override;
    int CreateAutoLinks(const std::vector<LinkEnds>& links, bool direct) override;
    void PerformKeptAutoLinks() override;
    void DiscardKeptAutoLinks() override;
    // The gestures' actions go through the window's edit entry
    // (CSchematicWnd::PerformAction); a model without a window runs them
    // through an edit sequence over an undo stack of its own.
    bool PerformGestureAction(std::unique_ptr<ModifierAction> action);
    // The stack those edits land on: the window's, else the model's own.
    const UndoStack& GetUndoStack() const;

// ---- Action bar (ActionButtons.cpp): the actions the selection offers,
// in display order, their texts and icons; the bar hangs below the
// selection rectangle S, button i being the square of side 2 zoom at
// (S.x + zoom / 2 + 2 zoom i, S.y + S.h + 1) (view pixels).
    enum ActionKind : int16_t
    {
        kActionDelete = 0, kActionSetName = 1, kActionOpen = 2, kActionMakeModule = 3, kActionLinkSelected = 4,
        kActionAddToToolbox = 5, kActionEditPanel = 6, kActionShowInParent = 7, kActionProperties = 8,
        kActionCreateVst = 9, kActionExportPlugin = 10, kActionAutoSync = 11, kActionFrontPanel = 12,
        kActionMinimise = 13, kActionStandalone = 14, kActionFocusMode = 15,
    };
    // Rebuilt on every call: Delete always, then what the selection allows.
    std::vector<int16_t> GetActionList() const;
    int16_t GetItemCount() const;
    // -1 out of range.
    int16_t GetItemAt(int16_t index) const override;
    // The button's tooltip; empty for an unknown kind.
    CString GetActionText(int16_t kind) const override;
    // Every selected module with a front panel (with front-panel starts)
    // ends in one state: a second press undoes the first.
    void ToggleEditPanelOfSelection();
    void ToggleShowInParentOfSelection();
    // The bar's hit rectangle with its top-left corner at (x, y).
    gfx::RectF GetActionBarRect(float x, float y) const;
    gfx::RectF GetActionButtonRect(int index) const override;
    // The first button square holding the point; -1 when none does or the
    // selection rectangle has no area.
    int HitTestActionButton(int x, int y) const override;
    // The bar below s (the selection rectangle in client pixels).
    void DrawActionBar(gfx::Graphics& graphics, const gfx::RectF& s);
    // The icon of a kind inside the button square; unknown kinds draw nothing.
    void DrawActionIcon(gfx::Graphics& graphics, int16_t kind, gfx::RectF rect, const gfx::Pen* pen) const;

// ---- Drawing the module's view (client pixels; SchematicPainting.cpp)
    // Editor: the ground beyond the board, the board's background, grid
    // and frame, then the shown module's contents at its zoom and origin.
    // Application mode: the background and the front panel only.
    void DrawModuleView(gfx::Graphics& graphics, const gfx::RectF& view) override;
    void DrawModuleViewWithoutSelection(gfx::Graphics& graphics, const gfx::RectF& view) override;
    void DrawSelectedItems(gfx::Graphics& graphics) override;
    // The whole board from its own origin (no scrolling), for the pan
    // picture: flag 1 with every component, 0 without the selected ones.
    void DrawCanvas(gfx::Graphics& graphics, int flag) override;
    void PaintBoard(gfx::Graphics& graphics, bool withoutSelection);
    // Only the listed components, over what is there (items being dragged).
    void DrawItems(gfx::Graphics& graphics, const std::vector<CInstRef>& items);
    // An item's immediate redraw: the board's background, the item alone
    // (unless selected), then the schematic layer, all cut to the region.
    void DrawItemRegion(gfx::Graphics& graphics, const gfx::RectF& region, const CInstRef& item) override;
    // A strip of the view (the connector labels' redraw): the board without
    // the selection, then the schematic layer; mode 1 draws the tabs.
    void DrawRegion(gfx::Graphics& graphics, const gfx::RectF& region, int mode) override;
    // The background grid: 1-pixel lines every zoom pixels, every fifth in
    // the major colour, over the area grown by 2 pixels.
    void DrawGrid(gfx::Graphics& graphics, float left, float top, float width, float height, float originX,
                  float originY) const;
    // The editing feedback over the contents in the client rectangle: the
    // wireless pair's circle and label, the selection's fills, outlines,
    // badges, resize mark, group frame, connector tabs and action bar.
    // Nothing of the selection while it is hidden (and during a snapshot).
    void DrawSchematic(gfx::Graphics& graphics, const gfx::RectF& clientRect, bool drawSelection,
                       bool button3Hover, bool dropFeedback, bool band) override;
    // What the selection's feedback covers (view pixels), links included
    // with withLinks; all zero without a selection.
    gfx::RectF GetSelectionBounds(bool withLinks) const override;
    // The name tabs of the single selected item's named connectors.
    void DrawConnectorLabels(gfx::Graphics& graphics);
    // "x%d " for two or more synchronised copies, then, with "Show Module
    // Statistics" on, "(components/links)" of a non-empty module; empty
    // when neither applies.
    CString GetBadgeText(const CInstRef& item) const;
    // "SOURCE" for the wireless source itself, else "i OF n".
    CString GetWirelessLabel() const;

private:
    // Painting helpers (SchematicPainting.cpp)
    bool IsSnapshotDrawing() const;
    void DrawCanvasBackground(gfx::Graphics& graphics, const gfx::RectF& view);
    void DrawBoardFrame(gfx::Graphics& graphics, float originX, float originY);
    // withoutSelectionLinks: the links touching the selection are left out too.
    void DrawBoardRegion(gfx::Graphics& graphics, const gfx::RectF& region, bool withoutSelection,
                         bool withoutSelectionLinks = false);
    void DrawFrontPanelRegion(gfx::Graphics& graphics, const gfx::RectF& region);
    void ClipToPanelCutOut(gfx::Graphics& graphics, const gfx::RectF& box, gfx::CombineMode mode) const;
    gfx::RectF ViewRectFromItem(const CInstRef& item) const;
    CInstRef FindWirelessHighlight(bool* pLabelled) const;
    void DrawWirelessHighlight(gfx::Graphics& graphics, const gfx::Pen& pen);
    void DrawSelectedPasses(gfx::Graphics& graphics, const gfx::RectF& clip, bool withLinks);
    void FillSelected(gfx::Graphics& graphics, const CInstRef& item, const gfx::RectF& box, const gfx::Brush& brush,
                      bool tab, bool snapshot);
    void ClearInnerArea(gfx::Graphics& graphics, const CInstRef& item, const gfx::RectF& box, const gfx::RectF& view);
    void DrawBadge(gfx::Graphics& graphics, const CInstRef& item, const gfx::RectF& box);
    void DrawResizeMark(gfx::Graphics& graphics, const gfx::RectF& box, const gfx::Pen& pen);
    // A selected module whose panel is edited in its box: the panel-edit
    // overlay over it (the window's own for the module it edits).
    void DrawPanelEditOverlay(gfx::Graphics& graphics, const CInstRef& item);

    CInstCustom* ShownModule() const;
    // The shown module's zoom and scroll origin as CSynth::ShowModule takes
    // them (whole pixels).
    void ShowInWindow(CInstCustom* pModule);
    bool ShowInWindowAt(CInst* pItem);
    int LevelOnPath(const CInst* pModule) const;
    void ShowZoomOnBar();
    void SelectAlone(const CInstRef& item);
    void StepWirelessPartner(const CInstRef& item, bool forward);
    void SelectWirelessEndShown();
    void StepEditControl(CInst* pFrom, bool forward);
    void ForgetNavigationWithin(const CInstRef& module);
    bool HitsItem(const CInstRef& item, int x, int y, float zoom) const;
    gfx::RectF LabelsRect(const CInstRef& item, bool inputs) const;

    CSchematicWnd* m_pWnd;
    CNavigatorPanel* m_pNavigator = nullptr;    // not owned
    CZoomBar* m_pZoomBar = nullptr;             // not owned
    std::vector<CInstCustom*> m_modulePath;     // root first, shown module last
    CSynth* m_pSynth = nullptr;
    gfx::PointF m_nextPlace { 6.0f, 6.0f };
    std::vector<CInstRef> m_selection;
    bool m_noSelection = false;
    bool m_overlaySuppressed = false;
    std::map<int, CInstRef> m_bookmarks;        // function-key code -> module
    CInstRef m_previousModule;                  // shown before the last bookmark jump
    gfx::ARGB m_background = 0xFF000000;
    // The mouse gestures' edits (GestureEdits.cpp): the stand-in undo stack,
    // and the automatic links run at once while a move goes on.
    std::unique_ptr<UndoStack> m_gestureStack;
    std::vector<std::unique_ptr<ActCreateNewLink>> m_keptAutoLinks;
};

// The editing model of a window (what a CSchematicWnd is made with).
std::unique_ptr<CSchematicModel> MakeSchematicModifier(CSchematicWnd* pWnd);

// Position of the first reference to the component in the list; -1 when none.
int IndexOfComponent(const CInst* pInst, const std::vector<CInstRef>& list);

// The Exe Background Colour component (it answers its colour to any colour
// pull).
constexpr int kExeBackgroundColourKind = 1055;
// The colour of the first Exe Background Colour found depth-first in the
// module (content order, a nested module searched before the components
// after it); false without one or without a module.
bool FindExeBackgroundColour(CInstCustom* pModule, ArgbColour* pColour);
