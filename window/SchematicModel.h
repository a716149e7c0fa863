// CSchematicModel: what the schematic window asks of its editing model, the
// editor's CSchematicModifier (editor/modifier/SchematicModifier.h, where each
// operation is described). The window sits below the editor: it knows the
// model only through this interface, and whoever makes a window (the
// application view, a test) hands it the editor's maker.
#pragma once
#include "platform/graphics/Types.h"
#include "window/InstRef.h"
#include "window/LinkEnds.h"

#include <memory>
#include <vector>

namespace gfx
{
class Graphics;
}

class CSchematicWnd;
class CSynth;
class CWnd;

// The module board: grid units along each axis.
constexpr int kGridExtent = 1024;
// The scroll origin stays within 0 .. zoom x (board - this margin).
constexpr int kScrollMargin = 5;

// What a link drag's release makes (see CSchematicWnd::EndLinkDrag).
enum class LinkEdit
{
    DeleteTopLink,      // the picked-up link dropped on nothing
    MoveToFront,        // dropped back on its own input: first in its order
    MoveToInput,        // dropped on another input
    CreateLink,         // a new link from an output to an input
};

// The connector editor's commands that are edits.
enum class ConnectorEdit
{
    Delete,
    Add,
    MoveUp,
    MoveDown,
};

class CSchematicModel
{
public:
    virtual ~CSchematicModel() = default;

// ---- Document
    virtual void SetDocument(CSynth* pSynth) = 0;
    virtual CSynth* GetDocument() const = 0;
    virtual bool IsApplicationMode() const = 0;

// ---- The shown module and the transforms (view = grid x zoom; client =
// view - scroll origin)
    virtual CInstRef GetCurrentModule() const = 0;
    virtual float GetZoom() const = 0;
    virtual gfx::PointF GetScrollOrigin() const = 0;
    virtual void SetScrollOrigin(float x, float y) = 0;
    virtual void ScrollBy(float dx, float dy) = 0;
    virtual void ScrollByZoomed(gfx::PointF origin, float dx, float dy) = 0;
    virtual gfx::PointF ClientPointToView(int x, int y) const = 0;
    virtual gfx::RectF ViewRectToClient(float x, float y, float w, float h) const = 0;

// ---- Zoom
    virtual void SetZoom(float zoom, bool updateZoomBar) = 0;
    virtual void ResetZoom() = 0;
    virtual void SetZoomAndOrigin(float x, float y, float zoom) = 0;

// ---- Views around the window
    virtual void UpdateNavigator(bool force) = 0;
    // A component of the shown module redrew itself: what the navigator
    // keeps of that module's look is out of date.
    virtual void ShownModuleChanged() {}
    virtual void CreateControlWindows(CWnd* pParent) = 0;

// ---- Selection, hit tests and geometry (view pixels)
    virtual std::vector<CInstRef> GetSelection() const = 0;
    virtual bool IsSelected(const CInstRef& item) const = 0;
    virtual void SetItemSelected(const CInstRef& item, bool on) = 0;
    virtual void ClearSelection(bool closeProperties) = 0;
    virtual bool SelectAt(int x, int y, bool toggle) = 0;
    virtual bool HitTest(int x, int y, CInstRef& out) const = 0;
    virtual gfx::RectF GetSelectionRect(bool withItemLinks, bool withLabels, bool withSelectionLinks) const = 0;
    virtual gfx::RectF GetInputLabelsRect(const CInstRef& item) const = 0;
    virtual gfx::RectF GetOutputLabelsRect(const CInstRef& item) const = 0;
    virtual void OffsetItems(const std::vector<CInstRef>& items, float dx, float dy) = 0;
    virtual bool HasWirelessHighlight() const = 0;
    virtual int ClearWirelessHighlight() = 0;

// ---- Drawing the module's view (client pixels)
    virtual void DrawModuleView(gfx::Graphics& graphics, const gfx::RectF& view) = 0;
    // While the selection moves: the content without the selected items and
    // the links touching them (the window's content cache), and those items
    // with their links where they are now, drawn over it.
    virtual void DrawModuleViewWithoutSelection(gfx::Graphics& graphics, const gfx::RectF& view) = 0;
    virtual void DrawSelectedItems(gfx::Graphics& graphics) = 0;
    virtual void DrawCanvas(gfx::Graphics& graphics, int flag) = 0;
    virtual void DrawItemRegion(gfx::Graphics& graphics, const gfx::RectF& region, const CInstRef& item) = 0;
    virtual void DrawRegion(gfx::Graphics& graphics, const gfx::RectF& region, int mode) = 0;

// ---- The window's mouse gestures (SchematicWndDrag*.cpp): link rules, band
// selection, automatic-link proposals and the edits that end a gesture. Each
// edit makes one action and runs it through the window's edit entry; false
// when it changed nothing.
    // A link drag from connector fromIndex of from (an output, or an input
    // whose newest link is picked up) may end on input toInput of to: a
    // link not yet there that the link rules allow, or the picked-up link
    // back on its own input.
    virtual bool CanDropLink(const CInstRef& from, int fromIndex, const CInstRef& to, int toInput) const = 0;
    // Band selection by a view rectangle, adding to the selection or
    // replacing it.
    virtual void SelectItemsInsideRect(int left, int top, int right, int bottom, bool add) = 0;
    virtual void SelectItemsTouchingRect(int left, int top, int right, int bottom, bool add) = 0;
    // The links proposed for items held opposite other components.
    virtual std::vector<LinkEnds> FindAutoLinks(const std::vector<CInstRef>& items) const = 0;
    // The links the "Link Selected" action button would make.
    virtual std::vector<LinkEnds> GetLinkSelectedLinks() const = 0;
    // The end of a link drag; connectors are combined indices (from an
    // input: the input whose newest link was picked up).
    virtual bool PerformLinkEdit(LinkEdit edit, const CInstRef& from, int fromIndex, const CInstRef& to,
                                 int toIndex) = 0;
    // The selection moved by (dx, dy) pixels.
    virtual bool PerformOffsetSelected(float dx, float dy) = 0;
    // Items just inserted from the toolbox, placed where they are now.
    virtual bool PerformDropItems(const std::vector<CInstRef>& items) = 0;
    // The first selected item grows by (dx, dy) pixels, whole grid units.
    virtual void ResizeSelectionBy(float dx, float dy) = 0;
    // The single selected item's new grid rectangle.
    virtual bool PerformResizeSelected(const gfx::Rect& oldRect, const gfx::Rect& newRect) = 0;
    virtual bool PerformConnectorEdit(ConnectorEdit edit, const CInstRef& item, int connector) = 0;
    // Automatic links, each an output-number link, the second and later
    // grouped with the first. direct: each runs at once and is kept (the
    // gesture is still going on); else each goes through the edit entry.
    // Answers how many were made.
    virtual int CreateAutoLinks(const std::vector<LinkEnds>& links, bool direct) = 0;
    // The kept links are undone and performed again through the edit
    // entry, so that they follow the gesture's own edit on the undo stack.
    virtual void PerformKeptAutoLinks() = 0;
    // The kept links are undone and forgotten.
    virtual void DiscardKeptAutoLinks() = 0;

// ---- The editor's painting of the schematic layer and the action bar
// (client pixels for drawing, view pixels for geometry)
    virtual void DrawSchematic(gfx::Graphics& graphics, const gfx::RectF& clientRect, bool drawSelection,
                               bool button3Hover, bool dropFeedback, bool band) = 0;
    virtual gfx::RectF GetSelectionBounds(bool withLinks) const = 0;
    virtual int HitTestActionButton(int x, int y) const = 0;
    virtual gfx::RectF GetActionButtonRect(int index) const = 0;
    virtual int16_t GetItemAt(int16_t index) const = 0;
    virtual CString GetActionText(int16_t kind) const = 0;
    // The selected modules' front panels applied; their keep-panel switch.
    virtual void ApplyModuleFrontPanels() = 0;
    virtual void SetSelectedModulesFlag(bool keep) = 0;
    virtual gfx::RectF MeasureItemLabel(const CInstRef& item, float zoom) const = 0;
    virtual gfx::RectF GetConnectorLabelRect(const CInstRef& item, int connector) const = 0;
    virtual int GetWirelessPartnerIndex(int* pCount, bool* pIsWirelessIn) const = 0;
};

// Makes the editing model of a window (the editor's MakeSchematicModifier).
using SchematicModelMaker = std::unique_ptr<CSchematicModel> (*)(CSchematicWnd* pWnd);
