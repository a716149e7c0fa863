// CSchematicModel: what the schematic window asks of its editing model, the
// editor's CSchematicModifier (editor/modifier/SchematicModifier.h, where each
// operation is described). The window sits below the editor: it knows the
// model only through this interface, and whoever makes a window (the
// application view, a test) hands it the editor's maker.
#pragma once
#include "platform/graphics/Types.h"
#include "window/InstRef.h"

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
    virtual void DrawCanvas(gfx::Graphics& graphics, int flag) = 0;
    virtual void DrawItemRegion(gfx::Graphics& graphics, const gfx::RectF& region, const CInstRef& item) = 0;
    virtual void DrawRegion(gfx::Graphics& graphics, const gfx::RectF& region, int mode) = 0;

// ---- The editor's painting of the schematic layer and the action bar
// (client pixels for drawing, view pixels for geometry)
    virtual void DrawSchematic(gfx::Graphics& graphics, const gfx::RectF& clientRect, bool drawSelection,
                               bool button3Hover, bool dropFeedback, bool band) = 0;
    virtual gfx::RectF GetSelectionBounds(bool withLinks) const = 0;
    virtual int HitTestActionButton(int x, int y) const = 0;
    virtual gfx::RectF GetActionButtonRect(int index) const = 0;
    virtual int16_t GetItemAt(int16_t index) const = 0;
    virtual CString GetActionText(int16_t kind) const = 0;
    virtual gfx::RectF MeasureItemLabel(const CInstRef& item, float zoom) const = 0;
    virtual gfx::RectF GetConnectorLabelRect(const CInstRef& item, int connector) const = 0;
    virtual int GetWirelessPartnerIndex(int* pCount, bool* pIsWirelessIn) const = 0;
};

// Makes the editing model of a window (the editor's MakeSchematicModifier).
using SchematicModelMaker = std::unique_ptr<CSchematicModel> (*)(CSchematicWnd* pWnd);
