// CConnTypeChooser: the small popup grid of connector-type icons a right
// press on a component with one type-editable connector opens; a click on
// an icon changes that connector's type as an undoable edit. Its cells,
// drawing, hover, keys and placement are shared by CIOModifier (the
// connector list editor), which derives from it.
#pragma once
#include "platform/window/Window.h"
#include "window/InstRef.h"

#include <memory>
#include <vector>

namespace gfx
{
class Bitmap;
class Graphics;
}

class CSchematicWnd;

// One cell: a connector-type name, or a command name beginning with '*';
// its origin in client pixels.
struct ChooserEntry
{
    CString name;
    bool selected = false;
    int x = 0;
    int y = 0;
};

// Main thread. The schematic window owns the object; closing destroys the
// window only (the object may be opened again or dropped by the owner).
class CConnTypeChooser : public CWnd
{
public:
    static constexpr int kCellWidth = 21;
    static constexpr int kCellHeight = 20;
    static constexpr gfx::ARGB kBackColour = 0xFFCFCFCF;
    static constexpr gfx::ARGB kFrameColour = 0xFF575757;
    static constexpr gfx::ARGB kHoverColour = 0xFF5087E1;
    // An unselected icon's grey copy: this alpha over luminance grey.
    static constexpr uint8_t kGreyAlpha = 0x82;

    CConnTypeChooser();
    ~CConnTypeChooser() override;

    // Builds and fills the chooser for the connector (combined index) and
    // opens it at the screen point, kept on the primary screen; null when
    // its window cannot be made.
    static std::unique_ptr<CConnTypeChooser> Show(CSchematicWnd* pOwner, int controlId, int screenX, int screenY,
                                                  const CInstRef& item, int connector);

    // Appends a cell at (x, y), then moves the cursor on: three cells to a
    // row.
    void AddEntry(const CString& name, bool selected, int& x, int& y);
    // Starts a new group: 5 pixels below a full row, else 25 below the
    // current one.
    static void GroupBreak(int& x, int& y);
    // The chooser's cells: five groups of connector types.
    void AddTypeEntries();
    // (largest x + 24, largest y + 23); (0, 0) without cells.
    CPoint GetRequiredSize() const;
    // Selects the cells named exactly name (bytewise); none when no cell has it.
    void SelectByName(const CString& name);
    // The cell's drawn and clickable area: right and bottom outside.
    static CRect CellArea(const ChooserEntry& entry);
    // The first cell whose area holds the client point; -1 when none.
    int HitTestEntry(CPoint point) const;
    // The top-left screen point where a popup of this size opens for the
    // requested point: moved left and up so that it lies on the screen.
    static CPoint PlaceOnScreen(CPoint requested, CPoint size, const CRect& screen);

    // Paints the whole popup into graphics (client pixels from (0, 0)).
    void Render(gfx::Graphics& graphics);
    // An icon's grey copy: every pixel becomes kGreyAlpha over the grey of
    // trunc(0.59 G + 0.30 R + 0.11 B) of its colour.
    static void MakeGrey(gfx::Bitmap& bitmap);
    // The cell backgrounds (21 x 20): the normal and the selected one.
    static std::unique_ptr<gfx::Bitmap> MakeCellBackground(bool selected);

    const std::vector<ChooserEntry>& GetEntries() const { return m_entries; }
    const CString& GetSelectedName() const { return m_selectedName; }
    const CRect& GetHoverRect() const { return m_hoverRect; }
    const CInstRef& GetItem() const { return m_item; }
    int GetConnector() const { return m_connector; }
    int GetControlId() const { return m_controlId; }
    bool IsOpen() const { return IsCreated(); }
    // Closes without a change, as Escape does.
    void Close();

// Overrides of CWnd
    void OnPaint() override;
    bool OnEraseBkgnd(gfx::Graphics&) override { return true; }
    void OnLButtonDown(unsigned flags, CPoint point) override;
    void OnMouseMove(unsigned flags, CPoint point) override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;

protected:
    // Sizes, places and shows the popup with the focus and the mouse; false
    // when the window cannot be made.
    bool Open(CSchematicWnd* pOwner, int controlId, CPoint screen, const CInstRef& item, int connector);
    // A type cell drawn as the chooser draws it (grey unless selected).
    void DrawTypeEntry(gfx::Graphics& graphics, const ChooserEntry& entry);
    void DrawBackground(gfx::Graphics& graphics, const ChooserEntry& entry);
    virtual void DrawEntry(gfx::Graphics& graphics, const ChooserEntry& entry);
    // The chosen cell, after the popup closed: the type change.
    virtual void Choose(const ChooserEntry& entry);

    CSchematicWnd* m_owner = nullptr;      // not owned
    std::vector<ChooserEntry> m_entries;

private:
    CInstRef m_item;
    int m_connector = -1;
    int m_controlId = 0;
    CString m_selectedName;
    CRect m_hoverRect;
    std::unique_ptr<gfx::Bitmap> m_normalImage;
    std::unique_ptr<gfx::Bitmap> m_selectedImage;
};
