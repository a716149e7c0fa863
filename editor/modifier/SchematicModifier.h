// CSchematicModifier: the editing model of one schematic window: the shown
// module's zoom and scroll origin, the conversions between grid, view and
// client points, the selection, hit tests and item geometry, the background
// grid, and the drawing of the module's view that the window paints with.
// Navigation, link rules, action buttons, module making and the editor's
// painting are added by the editor's own work; until then their questions
// answer "none" (named in each place).
#pragma once
#include "core/ValueTypes.h"
#include "platform/base/Collections.h"
#include "platform/graphics/Types.h"
#include "window/InstRef.h"
#include "window/SchematicModel.h"

#include <memory>
#include <vector>

namespace gfx
{
class Graphics;
}

class CInstCustom;
class ModifierAction;
class CSchematicWnd;
class CSynth;
class CWnd;

class CSchematicModifier : public CSchematicModel
{
public:
    // The window served (not owned; may be null for a model without one).
    explicit CSchematicModifier(CSchematicWnd* pWnd);
    ~CSchematicModifier() override;
    CSchematicModifier(const CSchematicModifier&) = delete;
    CSchematicModifier& operator=(const CSchematicModifier&) = delete;

// ---- Document
    // Attaches the engine (null detaches); empties the selection; the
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

// ---- Views around the window. The navigator and the zoom bar are not
// built yet: there is none to update.
    void UpdateNavigator(bool force) override;
    // The window repaints when it is not the caller.
    void RedrawViewsExcept(const void* pCaller);
    // The shown module's in-schematic control windows, on pParent.
    void CreateControlWindows(CWnd* pParent) override;

// ---- Selection: components of the shown module, in the order selected,
// never twice.
    std::vector<CInstRef> GetSelection() const override { return m_selection; }
    bool IsSelected(const CInstRef& item) const override;
    void SetItemSelected(const CInstRef& item, bool on) override;
    void ToggleItemSelected(const CInstRef& item);
    // Empties the selection and tells the window. (Closing the property
    // panels of selected modules comes with the module panels.)
    void ClearSelection(bool closeProperties) override;
    // Hit test at a view point: nothing hit changes nothing (false); toggle
    // toggles the hit item, else it becomes the only selected item.
    bool SelectAt(int x, int y, bool toggle) override;
    // Components of the shown module in array order whose rectangle at the
    // zoom lies inside r (edges included) or overlaps it with positive area.
    std::vector<CInstRef> FindItemsInRect(const gfx::RectF& r, bool inside) const;
    // Unless add, the selection is cleared first; then each item toggles.
    void SelectItems(const std::vector<CInstRef>& items, bool add);
    void SelectItemsInsideRect(int left, int top, int right, int bottom, bool add);
    void SelectItemsTouchingRect(int left, int top, int right, int bottom, bool add);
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
    // Repaints the back buffer, marks the first selected item, shows the
    // selection, waits 150 ms, unmarks and repaints everything.
    void FlashFirstSelected();
    // The no-selection switch: while set no selection feedback is drawn.
    bool IsSelectionHidden() const { return m_noSelection; }
    void HideSelection(bool hide) { m_noSelection = hide; }

// ---- Wireless highlight (the engine's pair)
    int ClearWirelessHighlight() override;
    bool HasWirelessHighlight() const override;
    // The partner's position among the source's partners: the partner
    // lists come with the wireless components, so -1 until then.
    int GetWirelessPartnerIndex(int* pCount, bool* pIsWirelessIn) const;

// ---- Hit tests and item geometry (view pixels of the shown module)
    // The item under the point: selected items (last selected first), then
    // the components from the last array position to the first; left and
    // top edges inside, right and bottom outside. In application mode only
    // a module's body is hit. False (out unchanged) when none.
    bool HitTest(int x, int y, CInstRef& out) const override;
    // The tab of connector n's name ("New Name" when it has none).
    gfx::RectF GetConnectorLabelRect(const CInstRef& item, int connector) const;
    // Union of the named inputs' (outputs') tabs; all zero when none.
    gfx::RectF GetInputLabelsRect(const CInstRef& item) const override;
    gfx::RectF GetOutputLabelsRect(const CInstRef& item) const override;
    // Union of the items' rectangles at the zoom; all zero for none.
    // (Caption labels and links join the bounds with their own work.)
    gfx::RectF GetItemsBounds(const std::vector<CInstRef>& items, bool withItemLinks, bool withLabels,
                              bool withSelectionLinks) const;
    gfx::RectF GetSelectionRect(bool withItemLinks, bool withLabels, bool withSelectionLinks) const override;
    // Moves by whole grid units (pixels / zoom, truncated); the next place
    // goes 4 units right of the moved items; the module reorders its outer
    // connectors.
    void OffsetItems(const std::vector<CInstRef>& items, float dx, float dy) override;
    // The first item's size: max(2, w + dx / z + 0.5) by max(2, h + dy / z
    // + 0.5), whole units.
    void ResizeFirstItemBy(const std::vector<CInstRef>& items, float dx, float dy);
    void ResizeSelectionBy(float dx, float dy);

// ---- Item services of the edit actions (ItemServices.cpp)
    // Takes the items out of their modules (kept alive for the action that
    // holds them), under the global audio lock; then clears the selection.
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
    // The document's modified state (nothing without a document).
    void SetModified(bool modified);

// ---- Drawing the module's view (client pixels)
    // Background (and the grid outside application mode), then the shown
    // module's contents at its zoom and origin.
    void DrawModuleView(gfx::Graphics& graphics, const gfx::RectF& view) override;
    // The whole board of the shown module at its zoom from the board's
    // origin (no scrolling): background, grid, border, contents.
    void DrawCanvas(gfx::Graphics& graphics, int flag) override;
    // The part of the view inside the region (client pixels), for an item's
    // immediate redraw. Stand-in until the schematic drawing: the region is
    // painted as the whole view is.
    void DrawItemRegion(gfx::Graphics& graphics, const gfx::RectF& region, const CInstRef& item) override;
    void DrawRegion(gfx::Graphics& graphics, const gfx::RectF& region, int mode) override;
    // The background grid: 1-pixel lines every zoom pixels, every fifth in
    // the major colour, over the area grown by 2 pixels.
    void DrawGrid(gfx::Graphics& graphics, float left, float top, float width, float height, float originX,
                  float originY) const;

private:
    CInstCustom* ShownModule() const;
    bool HitsItem(const CInstRef& item, int x, int y, float zoom) const;
    gfx::RectF LabelsRect(const CInstRef& item, bool inputs) const;

    CSchematicWnd* m_pWnd;
    CSynth* m_pSynth = nullptr;
    gfx::PointF m_nextPlace { 6.0f, 6.0f };
    std::vector<CInstRef> m_selection;
    bool m_noSelection = false;
    gfx::ARGB m_background = 0xFF000000;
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
