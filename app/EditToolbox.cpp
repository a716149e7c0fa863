// CEditToolbox: the toolbox panel's painting, its gestures and keys, the
// drag handed over to the schematic window, and the window's questions.
#include "app/EditToolbox.h"

#include "app/ToolboxHost.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/StringFormat.h"
#include "window/SchematicWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr int kWheelRows = 3;           // rows per notch of the wheel
constexpr int kTextLeft = 18;           // the name, right of the mark's star
constexpr float kStarCentreX = 9.0f;

const gfx::Color kFace(246, 246, 246);
const gfx::Color kEdge(200, 200, 200);
const gfx::Color kHeaderFace(228, 228, 232);
const gfx::Color kHeaderInk(90, 90, 100);
const gfx::Color kInk(32, 32, 32);
const gfx::Color kRefusedInk(165, 165, 165);
const gfx::Color kDetailInk(112, 112, 124);
constexpr float kDetailGap = 6.0f;  // pixels between a name and its detail
const gfx::Color kSelectedFace(204, 222, 250);
const gfx::Color kMarkedFace(255, 247, 214);
const gfx::Color kStar(232, 170, 0);
const gfx::Color kTrack(232, 232, 232);
const gfx::Color kThumb(176, 176, 180);

// A five-pointed star of that outer radius around the centre.
void FillStar(gfx::Graphics& graphics, float cx, float cy, float radius)
{
    // Ten corners in steps of 36 degrees, alternating between the outer radius and 0.45 of it. The
    // first lies at -90 degrees, which is straight up because y grows downwards. For a radius of 6
    // the inner corners lie 2.7 from the centre.
    gfx::PointF points[10];
    for (int i = 0; i < 10; i++)
    {
        const float r = i % 2 == 0 ? radius : radius * 0.45f;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        points[i] = gfx::PointF(cx + r * static_cast<float>(std::cos(angle)), cy + r * static_cast<float>(std::sin(angle)));
    }
    gfx::SolidBrush brush(kStar);
    graphics.SetSmoothingMode(gfx::SmoothingModeAntiAlias);
    graphics.FillPolygon(&brush, points, 10);
    // Smoothing is left off, not put back to what it was before; the caller's later drawing runs
    // with it off.
    graphics.SetSmoothingMode(gfx::SmoothingModeNone);
}

// A row's name and detail fonts and their layout in the row.
gfx::Font RowFont(bool entry)
{
    // DrawRow paints with this font and IsRowCut measures with it; both must use the same one, or
    // tips appear for rows that fit.
    return gfx::Font("Tahoma", 12.0f, entry ? gfx::FontStyleRegular : gfx::FontStyleBold, gfx::UnitPixel);
}

gfx::Font DetailFont()
{
    return gfx::Font("Tahoma", 10.0f, gfx::FontStyleRegular, gfx::UnitPixel);
}

gfx::StringFormat RowFormat()
{
    gfx::StringFormat format;
    // One line, centred in the row's height; a name too long for the row ends in an ellipsis
    // instead of wrapping into the next row.
    format.SetFormatFlags(gfx::StringFormatFlagsNoWrap);
    format.SetTrimming(gfx::StringTrimmingEllipsisCharacter);
    format.SetLineAlignment(gfx::StringAlignmentCenter);
    return format;
}

// The width a text takes on one line, uncut.
float TextWidth(const CString& text, const gfx::Font& font)
{
    // Measuring needs a graphics object, and tips are worked out outside painting. One pixel is
    // enough: the text is measured from a point, without a rectangle that could cut it.
    gfx::Bitmap scratch(1, 1, gfx::PixelFormat32bppPARGB);
    gfx::Graphics graphics(&scratch);
    gfx::RectF box;
    graphics.MeasureString(text.GetString(), text.GetLength(), &font, gfx::PointF(0.0f, 0.0f), &box);
    return box.Width;
}

std::vector<CString> NamesOf(const std::vector<ToolboxItem>& items)
{
    std::vector<CString> names;
    for (const ToolboxItem& item : items)
        names.push_back(item.GetName());
    return names;
}
}

// ---- CToolboxFilterEdit

void CToolboxFilterEdit::OnKeyDown(unsigned vk, unsigned repeat, unsigned flags)
{
    // The list gets each key first, so arrows, Page Up and Down, Home, End and Enter work on the
    // list while the user types in the filter. Keys it does not use, and Escape with an empty
    // filter, go on to the edit box.
    if (!m_panel.OnListKey(vk))
        CEditChild::OnKeyDown(vk, repeat, flags);
}

void CToolboxFilterEdit::OnTextChanged()
{
    m_panel.OnFilterChanged(GetText());
}

// ---- CEditToolbox

CEditToolbox::CEditToolbox(CToolboxHost& host) : m_host(host), m_list(host), m_filter(*this)
{
    // The host keeps a function that points at this panel, so the destructor has to clear it.
    m_host.onRecentChanged = [this] { ListChanged(); };
}

CEditToolbox::~CEditToolbox()
{
    // The window may outlive the panel: it must not call it any more.
    if (m_pWnd != nullptr && m_pWnd->GetToolboxPanel() == this)
        m_pWnd->SetToolboxPanel(nullptr);
    m_host.onRecentChanged = nullptr;
    m_tip.DestroyWindow();
    DestroyWindow();
}

void CEditToolbox::ListChanged()
{
    // The tip belongs to a row number, and a rebuild can put another entry at that number, so the
    // tip goes first. OnFilterChanged hides it for the same reason.
    ShowTipOfRow(-1);
    m_list.Rebuild();
    if (IsCreated())
        Invalidate(true);
}

int CEditToolbox::OnCreate()
{
    if (!m_filter.CreateChild(this, kFilterId, CRect()))
        return -1;
    m_filter.SetFont("Tahoma", 13, false, false);
    // The filter box was created with an empty rectangle; this gives it its place and the list its
    // height.
    OnSize(GetClientRect().Width(), GetClientRect().Height());
    return 0;
}

void CEditToolbox::OnSize(int width, int height)
{
    if (m_filter.IsCreated())
        m_filter.MoveWindow(CRect(CToolboxList::kFilterLeft, CToolboxList::kFilterTop,
                                  std::max(CToolboxList::kFilterLeft + 1, width - CToolboxList::kFilterLeft),
                                  CToolboxList::kFilterTop + CToolboxList::kFilterHeight));
    m_list.SetViewHeight(height - CToolboxList::kListTop);
}

// ---- The window's questions and commands

void CEditToolbox::SetSchematicWnd(CSchematicWnd* pWnd)
{
    // The old window is told to let go only if it still points at this panel, so a panel it has
    // been given since is left in place.
    if (m_pWnd != nullptr && m_pWnd != pWnd && m_pWnd->GetToolboxPanel() == this)
        m_pWnd->SetToolboxPanel(nullptr);
    m_pWnd = pWnd;
    // An entry still on its way belongs to the former window; an edit in the new one must not
    // count as its drop.
    m_handedOver.reset();
    if (m_pWnd)
        m_pWnd->SetToolboxPanel(this);
}

bool CEditToolbox::IsEntryAllowed(const ToolboxItem& entry) const
{
    if (!m_pWnd || !m_pWnd->CanEdit())
        return false;
    // A negative type id stands for no type the modifier could refuse, so such an entry is allowed
    // whenever the window can be edited. With another kind of modifier the cast gives null and
    // typed entries are refused. The same answer decides the row's ink, the drag cursor and
    // whether Enter or a drag does anything.
    const int typeId = entry.GetTypeId();
    const auto* pModifier = dynamic_cast<const CSchematicModifier*>(&m_pWnd->GetModifier());
    return typeId < 0 || (pModifier && pModifier->CanInsertType(static_cast<short>(typeId)));
}

void CEditToolbox::InsertEntry(const ToolboxItem& entry)
{
    if (!m_pWnd)
        return;
    m_pWnd->DropToolboxItems({ entry });
    // Counted as used after the drop. When the host reports a changed recent list, ListChanged
    // rebuilds the rows.
    m_host.UseItems({ entry });
}

void CEditToolbox::InsertSelected()
{
    const ToolboxItem* pEntry = m_list.GetEntryOfRow(m_list.GetSelected());
    // Hands over a copy, because the insert can lead to a rebuild of the list while pEntry points
    // into it.
    if (pEntry && IsEntryAllowed(*pEntry))
        InsertEntry(ToolboxItem(*pEntry));
}

void CEditToolbox::UseListedItem(const std::vector<ToolboxItem>& list, int index)
{
    // An index outside the list is ignored.
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        return;
    InsertEntry(list[static_cast<size_t>(index)]);
}

void CEditToolbox::UseRecentItem(int index, CPoint /*point*/)
{
    UseListedItem(m_host.GetRecentItems(), index);
}

void CEditToolbox::UseMarkedItem(int index, CPoint /*point*/)
{
    UseListedItem(m_host.GetMarkedItems(), index);
}

void CEditToolbox::UseItemOfType(int typeId)
{
    m_host.UseItemOfType(typeId);
}

std::vector<CString> CEditToolbox::GetMarkedItemNames() const
{
    return NamesOf(m_host.GetMarkedItems());
}

std::vector<CString> CEditToolbox::GetRecentItemNames() const
{
    return NamesOf(m_host.GetRecentItems());
}

bool CEditToolbox::IsItemWindow(const CWnd* pWnd) const
{
    return pWnd != nullptr && (pWnd == this || pWnd == &m_filter);
}

bool CEditToolbox::ContainsScreenPoint(CPoint screen) const
{
    return IsCreated() && IsWindowVisible() && GetClientRect().PtInRect(ScreenToClient(screen));
}

void CEditToolbox::ReceiveModules(CPoint /*screen*/, const std::vector<CInstRef>& items)
{
    // This program keeps no stored module files (it writes none): the
    // modules are announced to the host, which may keep them.
    CWnd* pTarget = GetOwner() ? GetOwner() : GetParent();
    // One record serves for all the notices: action 0 once for each module, then a single action 4
    // at the end. Items that are not modules are passed over.
    CToolboxNotifyRecord record;
    record.pFrom = this;
    record.controlId = GetDlgCtrlID();
    for (const CInstRef& item : items)
    {
        if (!item.IsModule())
            continue;
        record.module = item;
        record.action = 0;
        SendNotify(pTarget, static_cast<uintptr_t>(GetDlgCtrlID()), record);
    }
    // The last notice names no module, so the receiver does not take the previous one twice. It is
    // sent even when no item was a module.
    record.module = CInstRef();
    record.action = 4;
    SendNotify(pTarget, static_cast<uintptr_t>(GetDlgCtrlID()), record);
    if (IsCreated())
        SetFocus();
    RedrawNow();
}

void CEditToolbox::RedrawNow()
{
    if (IsCreated())
    {
        Invalidate(true);
        UpdateWindow();
    }
}

void CEditToolbox::OnSchematicEdited()
{
    // Called after every edit of the schematic; only the first one after HandDragOver passed an
    // entry on matters here.
    if (!m_handedOver)
        return;
    // The first edit while the window still moves the drop is the drop
    // itself; once the move is over without one, the entry was let go
    // outside and is not used.
    const ToolboxItem entry = *m_handedOver;
    // Cleared before the host is told, so each handed-over drag is settled once, whether it counts
    // as used or not.
    m_handedOver.reset();
    if (m_pWnd && m_pWnd->IsMovingSelection())
        m_host.UseItems({ entry });
}

// ---- Filter and keys

void CEditToolbox::OnFilterChanged(const CString& text)
{
    ShowTipOfRow(-1);
    m_list.SetFilter(text);
    if (IsCreated())
        Invalidate(true);
}

bool CEditToolbox::OnListKey(unsigned vk)
{
    // A page is one row less than fits, so one row stays in view as a guide: ten visible rows move
    // the selection by nine. A very low panel still moves by one.
    const int page = std::max(1, m_list.GetViewHeight() / CToolboxList::kRowHeight - 1);
    // Home and End move by the number of rows, which is enough to reach either end from anywhere.
    const int rows = static_cast<int>(m_list.GetRows().size());
    switch (vk)
    {
    case VK_UP: m_list.MoveSelection(-1); break;
    case VK_DOWN: m_list.MoveSelection(1); break;
    case VK_PRIOR: m_list.MoveSelection(-page); break;
    case VK_NEXT: m_list.MoveSelection(page); break;
    case VK_HOME: m_list.MoveSelection(-rows); break;
    case VK_END: m_list.MoveSelection(rows); break;
    case VK_RETURN: InsertSelected(); break;
    case VK_ESCAPE:
        // The first Escape empties the filter; with nothing to empty the key is reported as
        // unused.
        if (m_filter.GetText().IsEmpty())
            return false;
        m_filter.SetText(CString());
        break;
    default: return false;
    }
    if (IsCreated())
        Invalidate(true);
    return true;
}

void CEditToolbox::OnKeyDown(unsigned vk, unsigned /*repeat*/, unsigned /*flags*/)
{
    OnListKey(vk);
}

void CEditToolbox::OnChar(unsigned ch, unsigned repeat, unsigned flags)
{
    // Typing over the list goes on in the filter box.
    if (ch < 0x20 || !m_filter.IsCreated())
        return;
    // Later keys go to the filter by themselves, but this character has already arrived here and
    // must be passed on by hand. The caret is put behind the text first, so the character is added
    // to the filter and replaces nothing. Control characters were turned away above; OnListKey
    // deals with keys such as Enter.
    m_filter.SetFocus();
    m_filter.SetSel(m_filter.GetText().GetLength(), -1);
    m_filter.OnChar(ch, repeat, flags);
}

// ---- Mouse

CRect CEditToolbox::ScrollBarRect() const
{
    // An empty rectangle when all rows fit, so the hit tests of the mouse methods fail without a
    // check of their own. The bar stops one pixel short of the right side, where OnPaint draws the
    // edge line.
    const CRect client = GetClientRect();
    if (!m_list.NeedsScrollBar())
        return CRect();
    return CRect(client.right - 1 - CToolboxList::kScrollBarWidth, CToolboxList::kListTop, client.right - 1,
                 client.bottom);
}

void CEditToolbox::ScrollThumbTo(int y)
{
    const CRect bar = ScrollBarRect();
    int thumbTop = 0;
    int thumbHeight = 0;
    m_list.GetThumb(bar.Height(), &thumbTop, &thumbHeight);
    // The thumb's top moves over the bar's height less its own, and that way is scaled to the
    // scroll range. With a bar of 200, a thumb of 50 and a grip of 10, a pointer 85 below the
    // bar's top puts the thumb at 75 of 150, half the greatest scroll. Without travel there is
    // nothing to divide by, so the method leaves.
    const int travel = bar.Height() - thumbHeight;
    if (travel <= 0)
        return;
    const int top = std::clamp(y - bar.top - m_thumbGrip, 0, travel);
    m_list.ScrollTo(static_cast<int>(int64_t(top) * m_list.GetMaxScroll() / travel));
    Invalidate(true);
}

void CEditToolbox::OnLButtonDown(unsigned /*flags*/, CPoint point)
{
    ShowTipOfRow(-1);
    SetFocus();
    // A new press ends the wait for an earlier drag's drop.
    m_handedOver.reset();
    const CRect bar = ScrollBarRect();
    if (bar.PtInRect(point))
    {
        int thumbTop = 0;
        int thumbHeight = 0;
        m_list.GetThumb(bar.Height(), &thumbTop, &thumbHeight);
        const int y = point.y - bar.top;
        if (y >= thumbTop && y < thumbTop + thumbHeight)
        {
            // Remembers where on the thumb it was taken, so it does not jump under the pointer. A
            // value of 0 or more also tells OnMouseMove that the thumb is being dragged; -1 means
            // it is not.
            m_thumbGrip = y - thumbTop;
            SetCapture();
        }
        else
        {
            // A press on the track pages towards it.
            const int page = std::max(CToolboxList::kRowHeight, m_list.GetViewHeight() - CToolboxList::kRowHeight);
            // Above the thumb pages back, below it forward, by the view's height less one row and
            // by at least one row.
            m_list.ScrollTo(m_list.GetScroll() + (y < thumbTop ? -page : page));
            Invalidate(true);
        }
        return;
    }
    const int row = m_list.RowAt(point.y);
    m_list.Select(row);
    // A press can become a drag only if the list has a selected row after it. The row and the
    // point are kept for OnMouseMove, and the capture keeps the moves coming when the pointer
    // leaves the panel.
    if (m_list.GetSelected() >= 0)
    {
        m_pressRow = row;
        m_pressPoint = point;
        SetCapture();
    }
    Invalidate(true);
}

void CEditToolbox::OnLButtonUp(unsigned /*flags*/, CPoint /*point*/)
{
    // Both gestures end here, whichever was running; the insert itself happens in a double click,
    // Enter or the schematic's drop.
    m_pressRow = -1;
    m_thumbGrip = -1;
    if (GetCapture() == this)
        ReleaseCapture();
    SetCursor(CursorShape::Arrow);
}

void CEditToolbox::OnLButtonDblClk(unsigned /*flags*/, CPoint point)
{
    const int row = m_list.RowAt(point.y);
    // Counts only on the row that is selected already, and not on the scroll bar, which covers the
    // right end of the rows.
    if (row < 0 || row != m_list.GetSelected() || ScrollBarRect().PtInRect(point))
        return;
    // The press is forgotten before the insert, so a move that follows does not start a drag of
    // the same entry.
    m_pressRow = -1;
    if (GetCapture() == this)
        ReleaseCapture();
    InsertSelected();
}

void CEditToolbox::OnRButtonDown(unsigned /*flags*/, CPoint point)
{
    const int row = m_list.RowAt(point.y);
    // Headers and empty space have no entry and so cannot be marked.
    if (!m_list.GetEntryOfRow(row) || ScrollBarRect().PtInRect(point))
        return;
    m_list.ToggleMark(row);
    Invalidate(true);
}

void CEditToolbox::OnMouseMove(unsigned /*flags*/, CPoint point)
{
    // Three cases in order: a held thumb scrolls, no press shows the tip of the row below the
    // pointer, and a held row turns into a drag.
    if (m_thumbGrip >= 0)
    {
        ScrollThumbTo(point.y);
        return;
    }
    // The press and its release bound the drag (the button state the
    // moves carry is not the same on every back end).
    if (m_pressRow < 0)
    {
        ShowTipOfRow(ScrollBarRect().PtInRect(point) ? -1 : m_list.RowAt(point.y));
        return;
    }
    // The distance is the sum of both directions: 3 across and 2 down count as 5. Shorter moves
    // stay a click.
    if (std::abs(point.x - m_pressPoint.x) + std::abs(point.y - m_pressPoint.y) < kDragDistance)
        return;
    const ToolboxItem* pEntry = m_list.GetEntryOfRow(m_pressRow);
    // Tells the user before the pointer reaches the schematic whether the entry can go there.
    SetCursor(pEntry && IsEntryAllowed(*pEntry) ? CursorShape::Grab : CursorShape::NoDrop);
    HandDragOver(point);
}

intptr_t CEditToolbox::OnMouseLeave()
{
    ShowTipOfRow(-1);
    return 0;
}

int CEditToolbox::ListWidth() const
{
    // What the edge line and, when shown, the scroll bar leave. Painting and IsRowCut both work
    // with this width.
    return GetClientRect().Width() - 1 - (m_list.NeedsScrollBar() ? CToolboxList::kScrollBarWidth : 0);
}

CString CEditToolbox::WholeRowText(int row) const
{
    const CToolboxList::Row& r = m_list.GetRows()[static_cast<size_t>(row)];
    return r.detail.IsEmpty() ? r.text : r.text + ": " + r.detail;
}

bool CEditToolbox::IsRowCut(int row) const
{
    const CToolboxList::Row& r = m_list.GetRows()[static_cast<size_t>(row)];
    const bool entry = r.entry >= 0;
    // As DrawRow lays the row out: the name from its left, the detail a gap
    // after it, both within the row less 2 pixels at the right.
    float needed = static_cast<float>(entry ? kTextLeft : 6) + TextWidth(r.text, RowFont(entry)) + 2.0f;
    if (!r.detail.IsEmpty())
        needed += kDetailGap + TextWidth(r.detail, DetailFont());
    // An entry with a name 80 pixels wide needs 18 + 80 + 2 = 100; a detail of 40 adds 6 + 40 and
    // makes it 146. A list narrower than that cuts the row.
    return needed > static_cast<float>(ListWidth());
}

void CEditToolbox::ShowTipOfRow(int row)
{
    // Only an entry that does not fit gets a tip; any other row becomes -1, which hides it. The
    // row must be tested before IsRowCut, which uses it as an index unchecked.
    if (row >= 0 && (!m_list.GetEntryOfRow(row) || !IsRowCut(row)))
        row = -1;
    const int top = m_list.RowTop(row);
    m_tip.ShowForPart(this, row, row >= 0 ? WholeRowText(row) : CString(),
                      CRect(kTextLeft, top, ListWidth(), top + CToolboxList::kRowHeight));
}

void CEditToolbox::HandDragOver(CPoint point)
{
    const ToolboxItem* pEntry = m_list.GetEntryOfRow(m_pressRow);
    if (!m_pWnd || !m_pWnd->IsCreated() || !pEntry || !IsEntryAllowed(*pEntry))
        return;
    // The two windows share no coordinates, so the point goes through the screen. Until it lies
    // inside the schematic nothing changes, and each further move tries again.
    const CPoint inWnd = m_pWnd->ScreenToClient(ClientToScreen(point));
    if (!m_pWnd->GetClientRect().PtInRect(inWnd))
        return;
    // Copied before the window is called, since the list may change while it takes over;
    // m_handedOver also has to outlast the row.
    const ToolboxItem entry = *pEntry;
    // The panel's part ends here, so later moves do not hand the same entry over twice. If the
    // window declines the drag, the capture is given back below.
    m_pressRow = -1;
    SetCursor(CursorShape::Arrow);
    // The window takes the mouse from here to the release.
    if (m_pWnd->DragToolboxItems({ entry }, inWnd))
        m_handedOver = entry;
    else if (GetCapture() == this)
        ReleaseCapture();
}

void CEditToolbox::OnCaptureChanged(CWnd* pNewWnd)
{
    if (pNewWnd == this)
        return;
    // Another window has the mouse now and the release may never arrive here, so both gestures are
    // dropped.
    m_pressRow = -1;
    m_thumbGrip = -1;
}

bool CEditToolbox::OnMouseWheel(unsigned /*flags*/, short delta, CPoint /*screenPoint*/)
{
    ShowTipOfRow(-1);
    // A notch is 120: a delta of 120 scrolls three rows up, and -40 from a finer wheel one row
    // down. Multiplying before dividing keeps such small steps from being lost.
    m_list.ScrollTo(m_list.GetScroll() - delta * kWheelRows * CToolboxList::kRowHeight / 120);
    Invalidate(true);
    return true;
}

// ---- Painting

void CEditToolbox::DrawRow(gfx::Graphics& graphics, int row, int width) const
{
    const CToolboxList::Row& r = m_list.GetRows()[static_cast<size_t>(row)];
    const float top = static_cast<float>(m_list.RowTop(row));
    const float height = static_cast<float>(CToolboxList::kRowHeight);
    const ToolboxItem* pEntry = m_list.GetEntryOfRow(row);
    const bool selected = row == m_list.GetSelected();
    // A plain entry keeps the face OnPaint filled in. Selection wins over the mark's colour, but
    // the star is still drawn.
    if (!pEntry || selected || pEntry->marked)
    {
        gfx::SolidBrush face(!pEntry ? kHeaderFace : selected ? kSelectedFace : kMarkedFace);
        graphics.FillRectangle(&face, gfx::RectF(0.0f, top, static_cast<float>(width), height));
    }
    if (pEntry && pEntry->marked)
        FillStar(graphics, kStarCentreX, top + height / 2, 6.0f);
    const float left = pEntry ? static_cast<float>(kTextLeft) : 6.0f;
    const gfx::Font font = RowFont(pEntry != nullptr);
    gfx::SolidBrush ink(!pEntry ? kHeaderInk : IsEntryAllowed(*pEntry) ? kInk : kRefusedInk);
    const gfx::StringFormat format = RowFormat();
    const gfx::RectF textRect(left, top, std::max(1.0f, static_cast<float>(width) - left - 2.0f), height);
    graphics.DrawString(r.text.GetString(), r.text.GetLength(), &font, textRect, &format, &ink);
    if (r.detail.IsEmpty())
        return;
    // What tells same-named entries apart, smaller and greyer, after the
    // name as far as the row's width goes.
    gfx::RectF nameBox;
    // Measured with the same rectangle and format as the drawing, so a shortened name counts with
    // its shortened width. If that leaves less than a pixel, the detail is left out.
    graphics.MeasureString(r.text.GetString(), r.text.GetLength(), &font, textRect, &format, &nameBox);
    const float detailLeft = left + nameBox.Width + kDetailGap;
    const float detailWidth = textRect.GetRight() - detailLeft;
    if (detailWidth < 1.0f)
        return;
    const gfx::Font detailFont = DetailFont();
    gfx::SolidBrush detailInk(IsEntryAllowed(*pEntry) ? kDetailInk : kRefusedInk);
    graphics.DrawString(r.detail.GetString(), r.detail.GetLength(), &detailFont,
                        gfx::RectF(detailLeft, top, detailWidth, height), &format, &detailInk);
}

void CEditToolbox::DrawScrollBar(gfx::Graphics& graphics) const
{
    const CRect bar = ScrollBarRect();
    if (bar.IsRectEmpty())
        return;
    gfx::SolidBrush track(kTrack);
    graphics.FillRectangle(&track, gfx::Rect(bar.left, bar.top, bar.Width(), bar.Height()));
    int thumbTop = 0;
    int thumbHeight = 0;
    m_list.GetThumb(bar.Height(), &thumbTop, &thumbHeight);
    gfx::SolidBrush thumb(kThumb);
    // The thumb is drawn 2 pixels in from the sides and 1 from its top and bottom; presses are
    // tested against its full height.
    graphics.FillRectangle(&thumb, gfx::Rect(bar.left + 2, bar.top + thumbTop + 1, bar.Width() - 4, thumbHeight - 2));
}

void CEditToolbox::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* pGraphics = paint.Get();
    if (pGraphics == nullptr)
        return;
    const CRect client = GetClientRect();
    gfx::SolidBrush face(kFace);
    pGraphics->FillRectangle(&face, gfx::Rect(0, 0, client.Width(), client.Height()));
    gfx::SolidBrush edge(kEdge);
    pGraphics->FillRectangle(&edge, gfx::Rect(client.Width() - 1, 0, 1, client.Height()));
    const int listWidth = ListWidth();
    // Rows scroll by pixels, so the first may start above the list. The clip keeps it out of the
    // filter's area, and long rows off the scroll bar.
    pGraphics->SetClip(gfx::Rect(0, CToolboxList::kListTop, std::max(0, listWidth), client.Height()));
    const int rows = static_cast<int>(m_list.GetRows().size());
    // Starts at the first row that is at least partly visible: scrolled by two and a half rows,
    // painting begins with row 2. Rows below the panel are not drawn.
    const int first = std::max(0, m_list.GetScroll() / CToolboxList::kRowHeight);
    for (int row = first; row < rows && m_list.RowTop(row) < client.bottom; row++)
        DrawRow(*pGraphics, row, listWidth);
    // The scroll bar lies outside the clip and would not appear if it were still set.
    pGraphics->ResetClip();
    DrawScrollBar(*pGraphics);
}
