// CConnTypeChooser: the cells and their layout, placement on the screen,
// painting (type icons grey on a white disc unless selected), hover, keys
// and the click that changes the connector's type. The list editor's own
// cells and commands are in IOModifier.cpp.
#include "window/ConnTypeChooser.h"

#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageAttributes.h"
#include "platform/graphics/Pen.h"
#include "window/SchematicWnd.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace
{
// Where the cursor wraps: a cell at x below this has a right neighbour.
constexpr int kLastColumnX = 42;
// A row's step and the extra gap a group break leaves.
constexpr int kGroupGap = 5;
// The popup's margin beyond the last cell's origin.
constexpr int kWidthBeyond = 24;
// Both margins count from the last cell's origin, so they contain the cell itself as well as the
// space for the frame.
constexpr int kHeightBeyond = 23;
// The icon inside its 21 x 20 picture.
constexpr float kGlyphInset = 2.0f;
// With an inset of 2, the glyph covers 2 to 18 in each direction of its picture.
constexpr float kGlyphSide = 16.0f;
// The faint colour tint over a grey icon.
constexpr float kTintAlpha = 0.3f;

// The chooser's groups, three cells to a row.
const std::initializer_list<const char*> kTypeGroups[] = {
    { "Template", "Trigger", "Boolean", "Float", "Int", "String", "FloatArray", "IntArray", "StringArray" },
    { "Value", "Mem", "MemArray" },
    { "Stream", "Poly", "Mono", "StreamBoolean", "PolyBoolean", "MonoBoolean", "StreamDouble", "PolyInt", "Mono4" },
    { "Midi", "Preset", "Bus" },
    { "View", "Area", "Mouse", "Colour", "Pen", "Font", "StringFormat", "Bitmap", "PointArray" },
};

void HighQuality(gfx::Graphics& graphics)
{
    graphics.SetSmoothingMode(gfx::SmoothingModeAntiAlias);
    graphics.SetTextRenderingHint(gfx::TextRenderingHintAntiAlias);
}

// The icon's picture: background, then the type's glyph.
void PaintIcon(gfx::Bitmap& picture, gfx::Bitmap* pBackground, int nameIndex)
{
    // The picture is cleared first because DrawTypeEntry paints the same bitmap a second time
    // after turning it grey.
    gfx::Graphics g(&picture);
    HighQuality(g);
    g.Clear(gfx::Color(0, 0, 0, 0));
    if (pBackground)
        g.DrawImage(pBackground, 0.0f, 0.0f);
    DrawConnTypeGlyph(&g, nameIndex, kGlyphInset, kGlyphInset, kGlyphSide, kGlyphSide);
}
}

CConnTypeChooser::CConnTypeChooser()
    : m_normalImage(MakeCellBackground(false)), m_selectedImage(MakeCellBackground(true))
{
}

// Destroys the window directly rather than through Close, so the focus is not handed to the owner
// here.
CConnTypeChooser::~CConnTypeChooser()
{
    DestroyWindow();
}

// Builds the cells, marks the current type and opens the popup. The caller owns the result and
// keeps it alive while the popup is open; null means that no window could be made.
std::unique_ptr<CConnTypeChooser> CConnTypeChooser::Show(CSchematicWnd* pOwner, int controlId, int screenX,
                                                         int screenY, const CInstRef& item, int connector)
{
    auto pChooser = std::make_unique<CConnTypeChooser>();
    // The entries must exist before the next steps: SelectByName marks one of them and Open takes
    // the popup's size from them.
    pChooser->AddTypeEntries();
    // Template and any-stream connectors show their kind, not the type
    // they happen to carry now.
    CString current = ConnTypeName(ConnTypeToNameIndex(item.GetConnectorType(connector)));
    if (item.IsConnectorTemplate(connector))
        current = "Template";
    else if (item.IsConnectorStreamAny(connector))
        current = "Stream";
    pChooser->SelectByName(current);
    if (!pChooser->Open(pOwner, controlId, CPoint(screenX, screenY), item, connector))
        return nullptr;
    return pChooser;
}

void CConnTypeChooser::AddEntry(const CString& name, bool selected, int& x, int& y)
{
    // x and y hold the place of this cell and are then moved on to the next. With cells of 21 x
    // 20, the origins run (0, 0), (21, 0), (42, 0) and then wrap to (0, 20).
    m_entries.push_back(ChooserEntry { name, selected, x, y });
    if (x < kLastColumnX)
        x += kCellWidth;
    else
    {
        x = 0;
        y += kCellHeight;
    }
}

void CConnTypeChooser::GroupBreak(int& x, int& y)
{
    // When x is 0, AddEntry has already moved on to a new row and only the gap is missing; a
    // part-filled row must first be finished. After the nine cells of the first group y is 60, so
    // the second group starts at 65.
    y += x == 0 ? kGroupGap : kCellHeight + kGroupGap;
    x = 0;
}

void CConnTypeChooser::AddTypeEntries()
{
    int x = 0;
    int y = 0;
    bool first = true;
    for (const auto& group : kTypeGroups)
    {
        if (!first)
            GroupBreak(x, y);
        first = false;
        for (const char* name : group)
            AddEntry(name, false, x, y);
    }
}

// Adds the margins to the largest cell origins. The type list's last column is at 42 and its last
// row at 220, which gives a popup of 66 x 243.
CPoint CConnTypeChooser::GetRequiredSize() const
{
    if (m_entries.empty())
        return CPoint(0, 0);
    int right = 0;
    int bottom = 0;
    for (const ChooserEntry& e : m_entries)
    {
        right = std::max(right, e.x);
        bottom = std::max(bottom, e.y);
    }
    return CPoint(right + kWidthBeyond, bottom + kHeightBeyond);
}

void CConnTypeChooser::SelectByName(const CString& name)
{
    for (ChooserEntry& e : m_entries)
        e.selected = e.name == name;
    // The name is kept even when no entry carries it, in which case no cell is selected.
    m_selectedName = name;
}

CRect CConnTypeChooser::CellArea(const ChooserEntry& entry)
{
    // The shift by one pixel leaves room for the popup's frame, and the drawing code uses the same
    // shift. Right and bottom are exclusive, so neighbours do not overlap: the cell at x 0 covers
    // pixels 1 to 21 and the next one starts at 22.
    return CRect(entry.x + 1, entry.y + 1, entry.x + kCellWidth + 1, entry.y + kCellHeight + 1);
}

int CConnTypeChooser::HitTestEntry(CPoint point) const
{
    for (size_t i = 0; i < m_entries.size(); i++)
        if (CellArea(m_entries[i]).PtInRect(point))
            return static_cast<int>(i);
    // The gaps between groups and the popup's margin belong to no cell.
    return -1;
}

CPoint CConnTypeChooser::PlaceOnScreen(CPoint requested, CPoint size, const CRect& screen)
{
    // Pulls the popup back only from the right and bottom edges: on a screen ending at 1920, a
    // popup 66 wide asked for at 1900 lands at 1854. A position further left or up is kept.
    return CPoint(std::min(requested.x, screen.right - size.x), std::min(requested.y, screen.bottom - size.y));
}

bool CConnTypeChooser::Open(CSchematicWnd* pOwner, int controlId, CPoint screen, const CInstRef& item, int connector)
{
    m_controlId = controlId;
    // The connector is remembered here because the choice comes later, from a click, when Choose
    // needs to know what to change.
    m_item = item;
    m_connector = connector;
    const CPoint size = GetRequiredSize();
    const std::vector<CRect> monitors = GetMonitorRects();
    // The first monitor's rectangle is the limit; when no monitor is reported the requested
    // position is used as it is.
    const CPoint at = monitors.empty() ? screen : PlaceOnScreen(screen, size, monitors.front());
    // m_owner is set only once the window exists, so after a failed opening it is left unchanged.
    if (!pOwner || !CreatePopup(pOwner, CRect(at.x, at.y, at.x + size.x, at.y + size.y)))
        return false;
    ShowWindow(true);
    SetFocus();
    m_owner = pOwner;
    // With the mouse captured, presses outside the popup arrive here too, which is how
    // OnLButtonDown can close it.
    SetCapture();
    Invalidate(true);
    UpdateWindow();
    return true;
}

void CConnTypeChooser::Close()
{
    if (!IsCreated())
        return;
    // This has to be asked before DestroyWindow, since a destroyed window no longer has the focus.
    const bool hadFocus = HasFocus();
    m_hoverRect = CRect();
    DestroyWindow();
    // The schematic takes the keys again, as the system gives the focus
    // back to a closed popup's owner.
    if (hadFocus && m_owner && m_owner->IsCreated())
        m_owner->SetFocus();
}

// ---- Painting

std::unique_ptr<gfx::Bitmap> CConnTypeChooser::MakeCellBackground(bool selected)
{
    auto pCell = std::make_unique<gfx::Bitmap>(kCellWidth, kCellHeight, gfx::PixelFormat32bppPARGB);
    gfx::Graphics g(pCell.get());
    // A raised grey tile; the selected one a pale tile in an amber frame
    // (the hover frame is blue).
    g.Clear(gfx::Color(selected ? 0xFFFFFBEA : 0xFFDCDCDC));
    const gfx::Pen light(gfx::Color(selected ? 0xFFF8DFA8 : 0xFFF6F6F6), 1.0f);
    const gfx::Pen dark(gfx::Color(selected ? 0xFFD08A1C : 0xFFA4A4A4), 1.0f);
    // These are the last pixel column and row, because lines and rectangles include their end
    // points.
    const int r = kCellWidth - 1;
    const int b = kCellHeight - 1;
    if (selected)
    {
        g.DrawRectangle(&dark, gfx::Rect(0, 0, r, b));
        // The light frame lies one pixel inside the dark one on all four sides: from 1 to r - 1
        // across and from 1 to b - 1 down.
        g.DrawRectangle(&light, gfx::Rect(1, 1, r - 2, b - 2));
    }
    else
    {
        g.DrawLine(&light, 0, 0, r, 0);
        g.DrawLine(&light, 0, 0, 0, b);
        // The dark edges come after the light ones and so take the two corners they share, bottom
        // left and top right.
        g.DrawLine(&dark, 0, b, r, b);
        g.DrawLine(&dark, r, 0, r, b);
    }
    return pCell;
}

void CConnTypeChooser::MakeGrey(gfx::Bitmap& bitmap)
{
    gfx::BitmapData data;
    // The bitmap is premultiplied but is locked as plain ARGB, so the loop can write a new alpha
    // without scaling the colours to it. If the lock fails the picture stays coloured.
    if (bitmap.LockBits(nullptr, gfx::ImageLockModeRead | gfx::ImageLockModeWrite, gfx::PixelFormat32bppARGB, &data)
        != gfx::Ok)
        return;
    for (unsigned row = 0; row < data.Height; row++)
    {
        // Stride counts bytes, so the row is found on a byte pointer before the cast to pixels.
        auto* pPixel = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data.Scan0) + row * data.Stride);
        for (unsigned col = 0; col < data.Width; col++)
        {
            const uint32_t c = pPixel[col];
            const uint32_t red = (c >> 16) & 0xFF;
            const uint32_t green = (c >> 8) & 0xFF;
            const uint32_t blue = c & 0xFF;
            // Whole-number weights: the truncation the weights in tenths
            // and hundredths describe, without float rounding at white.
            const uint32_t l = ((59 * green + 30 * red + 11 * blue) / 100) & 0xFF;
            // The old alpha is discarded: every pixel gets kGreyAlpha, including those that were
            // transparent.
            pPixel[col] = (uint32_t(kGreyAlpha) << 24) | (l << 16) | (l << 8) | l;
        }
    }
    bitmap.UnlockBits(&data);
}

void CConnTypeChooser::DrawBackground(gfx::Graphics& graphics, const ChooserEntry& entry)
{
    gfx::Bitmap* pImage = entry.selected ? m_selectedImage.get() : m_normalImage.get();
    if (pImage)
        graphics.DrawImage(pImage, static_cast<float>(entry.x + 1), static_cast<float>(entry.y + 1));
}

void CConnTypeChooser::DrawTypeEntry(gfx::Graphics& graphics, const ChooserEntry& entry)
{
    DrawBackground(graphics, entry);
    const int nameIndex = ConnTypeFromName(entry.name);
    // Index 0 stands for a name that is no connector type; such a cell shows its background only.
    if (nameIndex == 0)
        return;
    gfx::Bitmap* pBackground = entry.selected ? m_selectedImage.get() : m_normalImage.get();
    gfx::Bitmap icon(kCellWidth, kCellHeight, gfx::PixelFormat32bppPARGB);
    PaintIcon(icon, pBackground, nameIndex);
    const float x = static_cast<float>(entry.x + 1);
    const float y = static_cast<float>(entry.y + 1);
    if (!entry.selected)
    {
        // The grey picture is partly see-through if kGreyAlpha is below 255, so the white disc has
        // to be on the target before the icon is drawn over it.
        MakeGrey(icon);
        const gfx::SmoothingMode before = graphics.GetSmoothingMode();
        HighQuality(graphics);
        const gfx::SolidBrush white(gfx::Color(0xFFFFFFFF));
        // The offset of 3 is the cell's shift of 1 plus the glyph inset of 2, which puts the disc
        // exactly behind the glyph.
        graphics.FillEllipse(&white, static_cast<float>(entry.x + 3), static_cast<float>(entry.y + 3), kGlyphSide,
                             kGlyphSide);
        graphics.SetSmoothingMode(before);
    }
    graphics.DrawImage(&icon, x, y);
    // The colour icon once more at 30 % opacity: a faint tint over grey.
    PaintIcon(icon, pBackground, nameIndex);
    // The matrix is the identity except for the alpha factor, so colours pass unchanged and an
    // opaque pixel is drawn with an alpha of about 76 of 255.
    gfx::ColorMatrix tint {};
    for (int i = 0; i < 5; i++)
        tint.m[i][i] = 1.0f;
    tint.m[3][3] = kTintAlpha;
    gfx::ImageAttributes attributes;
    attributes.SetColorMatrix(&tint);
    // Source and destination have the same size, so the tint falls on the same pixels as the
    // picture beneath it.
    graphics.DrawImage(&icon, gfx::RectF(x, y, kCellWidth, kCellHeight), 0, 0, kCellWidth, kCellHeight,
                       gfx::UnitPixel, &attributes);
}

void CConnTypeChooser::DrawEntry(gfx::Graphics& graphics, const ChooserEntry& entry)
{
    DrawTypeEntry(graphics, entry);
}

void CConnTypeChooser::Render(gfx::Graphics& graphics)
{
    // Without a window the required size takes the place of the client area, so the cells can also
    // be rendered into another Graphics.
    const CRect client = IsCreated() ? GetClientRect() : CRect(0, 0, GetRequiredSize().x, GetRequiredSize().y);
    const gfx::SolidBrush back { gfx::Color(kBackColour) };
    graphics.FillRectangle(&back, gfx::Rect(0, 0, client.Width(), client.Height()));
    for (size_t j = 0; j < m_entries.size(); j++)
    {
        DrawEntry(graphics, m_entries[j]);
        // The selected cell lies on top of its right neighbour.
        if (j > 0 && m_entries[j - 1].selected)
            DrawEntry(graphics, m_entries[j - 1]);
    }
    // Drawn after the cells so that none of them covers it; the size is one less because the
    // rectangle's right and bottom edges are drawn inside the client area.
    const gfx::Pen frame(gfx::Color(kFrameColour), 1.0f);
    graphics.DrawRectangle(&frame, gfx::Rect(0, 0, client.Width() - 1, client.Height() - 1));
    // The hover frame comes last and so stays visible over the cell's own edges. An empty
    // rectangle means that the mouse is over no cell.
    if (!m_hoverRect.IsRectEmpty())
    {
        const gfx::Pen hover(gfx::Color(kHoverColour), 1.0f);
        graphics.DrawRectangle(&hover, gfx::Rect(m_hoverRect.left, m_hoverRect.top, m_hoverRect.Width(),
                                                 m_hoverRect.Height()));
    }
}

void CConnTypeChooser::OnPaint()
{
    CPaintGraphics paint(this);
    if (gfx::Graphics* g = paint.Get())
        Render(*g);
}

// ---- Input

void CConnTypeChooser::OnMouseMove(unsigned, CPoint point)
{
    // The capture also delivers moves from outside the popup; they leave the last hovered cell
    // marked.
    if (!GetClientRect().PtInRect(point))
        return;
    const int hit = HitTestEntry(point);
    const CRect hover = hit >= 0 ? CellArea(m_entries[static_cast<size_t>(hit)]) : CRect();
    // Most moves stay within one cell, so the popup is repainted only when the hovered cell
    // changes.
    if (hover == m_hoverRect)
        return;
    m_hoverRect = hover;
    Invalidate(true);
    UpdateWindow();
}

void CConnTypeChooser::OnLButtonDown(unsigned, CPoint point)
{
    if (!GetClientRect().PtInRect(point))
    {
        Close();
        return;
    }
    const int hit = HitTestEntry(point);
    // A press in a gap between cells neither chooses nor closes.
    if (hit < 0)
        return;
    // A copy, so the entry handed to Choose does not depend on m_entries after the popup has been
    // repainted and closed.
    const ChooserEntry chosen = m_entries[static_cast<size_t>(hit)];
    SelectByName(chosen.name);
    Invalidate(true);
    UpdateWindow();
    // The popup goes first, giving up the mouse and the focus before the schematic changes. Close
    // leaves m_owner, m_item and m_connector alone, and Choose still needs them.
    Close();
    Choose(chosen);
}

void CConnTypeChooser::OnKeyDown(unsigned vk, unsigned, unsigned)
{
    // Return does not confirm anything: all three keys close the popup and leave the connector's
    // type as it was.
    if (vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE)
        Close();
}

void CConnTypeChooser::Choose(const ChooserEntry& entry)
{
    const int nameIndex = ConnTypeFromName(entry.name);
    // The name is turned into its index and the index into the type; a name without an index, or a
    // chooser without an owner, changes nothing.
    if (m_owner && nameIndex != 0)
        m_owner->ChangeConnectorType(m_item, m_connector, NameIndexToConnType(nameIndex));
}
