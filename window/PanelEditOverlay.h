// CPanelEditOverlay: what the front-panel editor knows about the panel of
// one module shown in its box: the panel's objects (later ones on top), the
// selected ones, the panel's layers, the drag anchor, and the geometry that
// ties panel pixels (pixels at the zoom, (0, 0) at the top-left of the
// module's panel area) to the window's view pixels. It only selects,
// measures, tests and, during a live drag, moves or resizes objects; every
// lasting change is an edit action made by the window. The window keeps one
// for the module whose panel is edited; the painter makes passing ones.
#pragma once
#include "platform/base/String.h"
#include "platform/graphics/Types.h"
#include "window/GuiItemRef.h"
#include "platform/window/WindowTypes.h"
#include "window/InstRef.h"

#include <vector>

class CInst;

namespace gfx
{
class Graphics;
}

// Marker colours (ARGB) of the overlay's own drawing.
constexpr gfx::ARGB kPanelMultiFrameColour = 0x96FFFFFF;
constexpr gfx::ARGB kPanelReadoutShadow = 0xFF404040;
constexpr gfx::ARGB kPanelReadoutText = 0xFFFFFFFF;
constexpr gfx::ARGB kPanelAreaFrameColour = 0x5A404040;
constexpr gfx::ARGB kPanelEdgeLineColour = 0xC8404040;
constexpr gfx::ARGB kPanelOffAreaColour = 0xFFFF0000;
constexpr gfx::ARGB kPanelGripColour = 0xE6FFFFFF;

// Edge codes of the panel area.
enum PanelEdge
{
    kPanelEdgeNone = -1,
    kPanelEdgeLeft = 0,
    kPanelEdgeTop = 1,
    kPanelEdgeRight = 2,
    kPanelEdgeBottom = 3,
};

class CPanelEditOverlay
{
public:
    CPanelEditOverlay() = default;
    explicit CPanelEditOverlay(const CInstRef& module);

    // False, nothing changed, unless the reference holds a module. The
    // objects and layers are read again; for the same module the selection
    // keeps the objects still on the panel (in their order), for another
    // one it is emptied.
    bool SetModule(const CInstRef& module);
    const CInstRef& GetModule() const { return m_module; }
    const std::vector<CInst*>& GetItems() const { return m_items; }
    const std::vector<CInst*>& GetSelection() const { return m_selection; }
    const std::vector<CGuiItemRef>& GetLayers() const { return m_layers; }
    const CGuiItemRef& GetClickedLayer() const { return m_clickedLayer; }

// ---- Selection; points are view pixels unless said otherwise
    int GetSelectionCount() const { return static_cast<int>(m_selection.size()); }
    bool IsSelected(CInst* pItem) const;
    void ToggleSelected(CInst* pItem);
    // The selection becomes exactly these (duplicates and non-objects left
    // out).
    void ReplaceSelection(const std::vector<CInst*>& items);
    void ClearSelection() { m_selection.clear(); }
    // Without add the selection is emptied first; every listed object is
    // then toggled (so with add a selected one becomes unselected).
    void SelectItems(const std::vector<CInst*>& items, bool add);
    // Panel pixels: the objects wholly inside (enclose) or meeting the
    // rectangle, in list order; none for a rectangle without area.
    std::vector<CInst*> CollectItemsInRect(const gfx::RectF& rect, float zoom, bool enclose) const;
    // The band from (x1, y1) to (x2, y2): the objects inside / touching it.
    void SelectItemsInsideBand(int x1, int y1, int x2, int y2, float zoom, bool add);
    void SelectItemsTouchingBand(int x1, int y1, int x2, int y2, float zoom, bool add);
    // The left press: Shift toggles the topmost object at the point; an
    // unselected one becomes the only selected object; on a selected one
    // Alt (held now) passes the selection to the next object below it at
    // the point. True when an object was hit.
    bool ClickItem(unsigned keyFlags, int x, int y, float zoom);
    // The topmost layer at the point becomes the clicked layer and its
    // objects the selection; none empties the clicked layer.
    bool ClickLayer(int x, int y, float zoom);
    // The clicked layer is not the last / not the first of its owner's
    // list; false without one.
    bool ClickedLayerHasNext() const;
    bool ClickedLayerHasPrevious() const;

// ---- Hit tests (half-open)
    // Panel pixels: the topmost object containing the point; with a start
    // object the search begins just below it and then wraps round once.
    bool FindItemAt(int x, int y, CInst** ppItem, float zoom, CInst* pStart = nullptr) const;
    bool HasItemAt(int x, int y, float zoom) const;
    // The area grown by 3 pixels on every side.
    bool HitTestPanelArea(int x, int y, float zoom) const;
    // One of PanelEdge: the edge within 3 pixels; the left or right edge
    // wins a corner only when strictly nearer than the top and bottom.
    int HitTestPanelEdge(int x, int y, float zoom) const;
    bool HitTestResizeHandle(int x, int y, float zoom) const;
    // The readout box, as wide as its text measures.
    bool HitTestReadout(int x, int y, float zoom, gfx::Graphics& graphics) const;

// ---- Geometry
    void ViewToPanel(int& x, int& y, float zoom) const;
    void PanelToView(int& x, int& y, float zoom) const;
    gfx::PointF ViewToPanelF(gfx::PointF view, float zoom) const;
    // Panel pixels; all zero without a selection.
    gfx::RectF GetSelectionBounds(float zoom) const;
    gfx::RectF GetReadoutRect(float zoom) const;
    // The square of side zoom / 2 centred on the selection's lower right.
    gfx::RectF GetResizeHandleRect(float zoom) const;
    // The selection's top-left in client pixels.
    CPoint GetSelectionClientOrigin(float zoom, float scrollX, float scrollY) const;
    // What to repaint for the selection (with its readout and layer
    // frames), client pixels; pulled to the area when it lies outside.
    CRect GetSelectionClientRect(float zoom, float scrollX, float scrollY) const;
    // The owners' captions and the selection's top-left, in grid squares
    // or, with "Show Measurements in Pixels", pixels at the default zoom.
    CString GetReadoutText(float zoom) const;
    // The readout's bold "Arial" is 1.2 grid units high.
    static float ReadoutEmSize(float zoom) { return 1.2f * zoom; }

// ---- Dragging
    void StoreAnchor(float zoom);
    gfx::PointF GetAnchor() const { return m_anchor; }
    // With snap the moved selection's top-left lands on a grid line of
    // step; with clamp it stays right of and below the panel's origin.
    void SnapOffset(float& dx, float& dy, float step, bool snap, bool clamp) const;
    void OffsetSelection(float dx, float dy, float zoom);
    // Only with one selected object, and only to a size of a unit or more.
    void ResizeSingleSelection(float width, float height, float zoom);

// ---- Drawing (PanelEditOverlayDraw.cpp): the object frames, layer frames,
// multiple-selection frame and readout clipped to the area, then the
// area's frame, edge lines, marks of objects outside it and edge grips.
// g draws in client pixels; (scrollX, scrollY) is the view's origin.
    void Draw(gfx::Graphics& g, float zoom, float scrollX, float scrollY) const;

private:
    gfx::RectF AreaRect(float zoom) const;
    void SelectByBand(int x1, int y1, int x2, int y2, float zoom, bool add, bool enclose);
    void DrawOffAreaMarks(gfx::Graphics& g, float zoom) const;
    void DrawEdgeGrips(gfx::Graphics& g, const gfx::RectF& frame, float zoom) const;

    gfx::PointF m_anchor;
    CInstRef m_module;
    std::vector<CInst*> m_items;
    std::vector<CInst*> m_selection;
    std::vector<CGuiItemRef> m_layers;
    CGuiItemRef m_clickedLayer;
};

// Half away from zero to two decimals, as the readout shows values.
float RoundReadoutValue(float value);
