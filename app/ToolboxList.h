// CToolboxList: what the toolbox panel shows of its host's lists, without
// the window: the rows, the filter that narrows them, the selected row, the
// scroll position and the marks.
//
// Rows: while the filter is empty, a "Recently Used" header and the recent
// entries (when there are any), then an "All Components" header and every
// entry in the host's order. With a filter, only the entries whose name
// holds its text (any case), no headers: the exact names first, then those
// that start with it, then the rest, each group in the host's order; the
// selection is the first of them, so Enter inserts the best match.
//
// Layout in the panel's client pixels, fixed so that a user (and a test)
// finds a row the same way every time: the filter box is (kFilterLeft,
// kFilterTop) to (width - kFilterLeft, kFilterTop + kFilterHeight); the list
// starts at kListTop; row i lies from RowTop(i) = kListTop + i x kRowHeight
// - scroll, kRowHeight pixels tall, with the scroll bar (kScrollBarWidth
// wide) at the right edge while the rows do not fit. A test that types a
// kind's exact name into the filter finds its entry in row 0, centred at
// y = kListTop + kRowHeight / 2.
#pragma once
#include "platform/base/String.h"
#include "window/ToolboxPanel.h"

#include <vector>

class CToolboxHost;

class CToolboxList
{
public:
    static constexpr int kFilterLeft = 4;
    static constexpr int kFilterTop = 4;
    static constexpr int kFilterHeight = 20;
    static constexpr int kListTop = 30;
    static constexpr int kRowHeight = 18;
    static constexpr int kScrollBarWidth = 10;

    struct Row
    {
        // -1 for a header; else the entry's index in the host's list.
        int entry = -1;
        CString text;
        // Beside the name: for an entry whose name others share what
        // tells them apart, else the kind's hint (DescribeEntries).
        CString detail;
        // The row lists a recently used entry.
        bool recent = false;
    };

    explicit CToolboxList(CToolboxHost& host);

    // Builds the rows again from the host's lists (after they changed),
    // keeping the selected entry where it is still shown.
    void Rebuild();
    void SetFilter(const CString& text);
    const CString& GetFilter() const { return m_filter; }
    const std::vector<Row>& GetRows() const { return m_rows; }
    // The entry a row lists; null for a header or outside the rows.
    const ToolboxItem* GetEntryOfRow(int row) const;

    // Geometry (client pixels). RowAt: the row under the point's y, -1 above
    // the list or below the last row.
    int RowTop(int row) const { return kListTop + row * kRowHeight - m_scroll; }
    int RowAt(int y) const;
    // The height the list has below kListTop.
    void SetViewHeight(int height);
    int GetViewHeight() const { return m_viewHeight; }
    int GetContentHeight() const { return static_cast<int>(m_rows.size()) * kRowHeight; }
    bool NeedsScrollBar() const { return GetContentHeight() > m_viewHeight; }
    int GetScroll() const { return m_scroll; }
    int GetMaxScroll() const;
    // Kept within 0 .. GetMaxScroll.
    void ScrollTo(int pixels);
    // Scrolls just enough for the whole row to show.
    void EnsureVisible(int row);
    // The scroll bar's thumb for a bar of that height (top and height);
    // height 0 without a bar.
    void GetThumb(int barHeight, int* pTop, int* pHeight) const;

    // -1 when no entry row is selected.
    int GetSelected() const { return m_selected; }
    // Selects an entry row (a header or a row outside selects nothing).
    void Select(int row);
    // Moves the selection by delta entry rows (headers skipped), staying on
    // the first or the last one; with nothing selected, the first.
    void MoveSelection(int delta);

    // The mark of the entry of the row flips (nothing for a header).
    void ToggleMark(int row);

private:
    void AddEntryRow(int entry, bool recent);
    int FirstEntryRow() const;

    CToolboxHost& m_host;
    std::vector<CString> m_details;     // by entry index
    CString m_filter;
    std::vector<Row> m_rows;
    int m_selected = -1;
    int m_scroll = 0;
    int m_viewHeight = 0;
};
