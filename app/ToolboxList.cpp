// CToolboxList: the toolbox panel's rows, filter, selection, scroll
// position and marks.
#include "app/ToolboxList.h"

#include "app/ToolboxHost.h"
#include "app/ToolboxKinds.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{
// Turns the host's entries into a flat list of rows and answers questions about them in row
// indexes and pixels. Rebuild is the centre: it reads the host's lists and the filter, fills
// m_details and m_rows, then repairs the selection and the scroll position that refer to them.
// Rows hold entry indexes, not pointers, so they are valid only for the host's lists they were
// built from. Scroll changes go through ScrollTo, which keeps them in range, except for the reset
// to 0 on a new filter.
const char* const kRecentHeader = "Recently Used";
const char* const kAllHeader = "All Components";

// How well a name matches the filter (lower case both): 0 the whole name,
// 1 its start, 2 inside it, -1 not at all.
int MatchRank(CString name, const CString& lowerFilter)
{
    name.MakeLower();
    const int at = name.Find(lowerFilter.GetString());
    if (at < 0)
        return -1;
    // Find gives the first place of the text. With the filter "osc", "Osc" ranks 0, "Oscillator" 1
    // and "Sub Osc" 2.
    if (at > 0)
        return 2;
    return name.GetLength() == lowerFilter.GetLength() ? 0 : 1;
}
}

CToolboxList::CToolboxList(CToolboxHost& host) : m_host(host)
{
    Rebuild();
}

void CToolboxList::AddEntryRow(int entry, bool recent)
{
    Row row;
    row.entry = entry;
    row.text = m_host.GetEntries()[static_cast<size_t>(entry)].GetName();
    // m_details runs parallel to the host's entries, so Rebuild refreshes it before it adds rows;
    // an index beyond it leaves the detail empty.
    if (static_cast<size_t>(entry) < m_details.size())
        row.detail = m_details[static_cast<size_t>(entry)];
    row.recent = recent;
    m_rows.push_back(row);
}

void CToolboxList::Rebuild()
{
    // Read before m_rows is cleared, because m_selected is only an index into those rows.
    const ToolboxItem* pSelected = GetEntryOfRow(m_selected);
    const int selectedEntry = pSelected ? m_host.FindEntry(*pSelected) : -1;
    const bool selectedRecent = pSelected && m_rows[static_cast<size_t>(m_selected)].recent;
    m_rows.clear();
    const std::vector<ToolboxItem>& entries = m_host.GetEntries();
    m_details = DescribeEntries(entries);
    const int count = static_cast<int>(entries.size());
    if (m_filter.IsEmpty())
    {
        std::vector<int> recent;
        for (const ToolboxItem& item : m_host.GetRecentItems())
        {
            // A recent item that FindEntry cannot place is left out, and when none remains the
            // header goes too.
            const int entry = m_host.FindEntry(item);
            if (entry >= 0)
                recent.push_back(entry);
        }
        if (!recent.empty())
        {
            m_rows.push_back(Row { -1, kRecentHeader, CString(), true });
            for (int entry : recent)
                AddEntryRow(entry, true);
        }
        m_rows.push_back(Row { -1, kAllHeader, CString(), false });
        for (int entry = 0; entry < count; entry++)
            AddEntryRow(entry, false);
    }
    else
    {
        CString lowerFilter = m_filter;
        lowerFilter.MakeLower();
        // One pass per rank keeps the host's order within each group. A name has a single rank, so
        // no entry is listed twice, and -1 matches no pass.
        for (int rank = 0; rank <= 2; rank++)
            for (int entry = 0; entry < count; entry++)
                if (MatchRank(entries[static_cast<size_t>(entry)].GetName(), lowerFilter) == rank)
                    AddEntryRow(entry, false);
    }
    // The entry stays selected where it is still listed (in the same
    // section when it can).
    m_selected = -1;
    // An entry can be listed in both sections, say in rows 1 and 6. The first match is taken at
    // once, and a later one replaces it only if its section is the old one: row 6 wins when the
    // selection was under all components, else row 1 stays.
    for (size_t i = 0; i < m_rows.size() && selectedEntry >= 0; i++)
    {
        if (m_rows[i].entry == selectedEntry && (m_selected < 0 || m_rows[i].recent == selectedRecent))
            m_selected = static_cast<int>(i);
    }
    // Fewer rows may now lie below the old position, so it is clamped again.
    ScrollTo(m_scroll);
}

void CToolboxList::SetFilter(const CString& text)
{
    if (text == m_filter)
        return;
    m_filter = text;
    // Dropped before Rebuild, which would otherwise carry the old selection over to the new rows.
    m_selected = -1;
    Rebuild();
    m_scroll = 0;
    if (!m_filter.IsEmpty())
        m_selected = FirstEntryRow();
}

const ToolboxItem* CToolboxList::GetEntryOfRow(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size() || m_rows[static_cast<size_t>(row)].entry < 0)
        return nullptr;
    const size_t entry = static_cast<size_t>(m_rows[static_cast<size_t>(row)].entry);
    return entry < m_host.GetEntries().size() ? &m_host.GetEntries()[entry] : nullptr;
}

int CToolboxList::RowAt(int y) const
{
    // Needed before the division, which rounds toward zero: one pixel above the list, -1 / 18
    // would give row 0.
    if (y < kListTop)
        return -1;
    const int row = (y - kListTop + m_scroll) / kRowHeight;
    return row < static_cast<int>(m_rows.size()) ? row : -1;
}

void CToolboxList::SetViewHeight(int height)
{
    m_viewHeight = std::max(height, 0);
    ScrollTo(m_scroll);
}

int CToolboxList::GetMaxScroll() const
{
    return std::max(0, GetContentHeight() - m_viewHeight);
}

void CToolboxList::ScrollTo(int pixels)
{
    m_scroll = std::clamp(pixels, 0, GetMaxScroll());
}

void CToolboxList::EnsureVisible(int row)
{
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size())
        return;
    const int top = row * kRowHeight;
    // A row above the view is aligned with its top edge, one below with its bottom edge. Row 9 in
    // a view of 100 at scroll 0 ends at 180, so the scroll becomes 80.
    if (top < m_scroll)
        ScrollTo(top);
    else if (top + kRowHeight > m_scroll + m_viewHeight)
        ScrollTo(top + kRowHeight - m_viewHeight);
}

void CToolboxList::GetThumb(int barHeight, int* pTop, int* pHeight) const
{
    *pTop = 0;
    *pHeight = 0;
    const int content = GetContentHeight();
    if (!NeedsScrollBar() || content <= 0 || barHeight <= 0)
        return;
    // Never so small that it cannot be taken hold of.
    *pHeight = std::min(barHeight, std::max(kRowHeight, static_cast<int>(int64_t(barHeight) * m_viewHeight / content)));
    // The thumb's free way is mapped onto the scroll range. With a bar and view of 100 and a
    // content of 180, the thumb is 55 and travel 45; scroll 40 of 80 puts its top at 22. The
    // products are 64-bit so that they cannot overflow an int.
    const int travel = barHeight - *pHeight;
    const int maxScroll = GetMaxScroll();
    *pTop = maxScroll > 0 ? static_cast<int>(int64_t(travel) * m_scroll / maxScroll) : 0;
}

void CToolboxList::Select(int row)
{
    m_selected = GetEntryOfRow(row) ? row : -1;
}

int CToolboxList::FirstEntryRow() const
{
    for (size_t i = 0; i < m_rows.size(); i++)
        if (m_rows[i].entry >= 0)
            return static_cast<int>(i);
    return -1;
}

void CToolboxList::MoveSelection(int delta)
{
    if (m_selected < 0)
    {
        m_selected = FirstEntryRow();
        EnsureVisible(m_selected);
        return;
    }
    const int step = delta < 0 ? -1 : 1;
    int row = m_selected;
    // Only entry rows count against delta. From the first entry below a header, -1 finds no entry
    // before the edge, so row keeps the last entry reached.
    for (int left = std::abs(delta); left > 0;)
    {
        int next = row + step;
        while (next >= 0 && static_cast<size_t>(next) < m_rows.size() && m_rows[static_cast<size_t>(next)].entry < 0)
            next += step;
        if (next < 0 || static_cast<size_t>(next) >= m_rows.size())
            break;
        row = next;
        left--;
    }
    m_selected = row;
    EnsureVisible(m_selected);
}

void CToolboxList::ToggleMark(int row)
{
    const ToolboxItem* pEntry = GetEntryOfRow(row);
    if (!pEntry)
        return;
    m_host.SetMarked(static_cast<size_t>(m_rows[static_cast<size_t>(row)].entry), !pEntry->marked);
}
