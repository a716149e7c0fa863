// CEditToolbox: the editor's toolbox panel at the left of the schematic
// window: a filter box, then the list of what can be inserted (the recently
// used entries first), scrolled by its bar, the wheel or the keys. The rows,
// the filter and the layout are CToolboxList's (ToolboxList.h says where a
// row lies); the lists and recent.dat are the host's (CToolboxHost).
//
// Gestures: a left press selects an entry; dragged into the schematic window
// it is put there and follows the pointer until the release places it (one
// undoable step); a double click, or Enter, inserts the selected entry at
// the window's next place. A right click marks or unmarks an entry (a star):
// the marked entries are the window's empty-space menu's marked list for the
// session. An entry the shown module does not take (a module input in the
// top module, a second one-of-a-kind component) is drawn grey and does
// nothing. Typing narrows the list; Escape empties the filter. Main thread.
#pragma once
#include "app/ToolboxList.h"
#include "platform/window/EditChild.h"
#include "platform/window/Popups.h"
#include "platform/window/Window.h"
#include "window/ToolboxPanel.h"

#include <optional>

class CEditToolbox;
class CToolboxHost;

// The record the panel sends its owner (else its parent) with wParam = its
// control id when modules are handed to it: per module action 0 and the
// module, then once action 4 with no module. code is 1.
struct CToolboxNotifyRecord : CNotifyRecord
{
    CWnd* pFrom = nullptr;
    int controlId = 0;
    CInstRef module;
    ToolboxItem entry;
    int32_t action = 0;
    CToolboxNotifyRecord() : CNotifyRecord(1) {}
};

// The filter box: its text narrows the panel's list; the list's keys
// (arrows, pages, Enter, Escape) go to the panel.
class CToolboxFilterEdit : public CEditChild
{
public:
    explicit CToolboxFilterEdit(CEditToolbox& panel) : m_panel(panel) {}
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;

protected:
    void OnTextChanged() override;

private:
    CEditToolbox& m_panel;
};

class CEditToolbox : public CWnd, public CToolboxPanel
{
public:
    static constexpr int kWidth = 160;
    static constexpr int kFilterId = 1;
    // Pixels the pointer moves with the button held before a drag begins.
    static constexpr int kDragDistance = 4;

    explicit CEditToolbox(CToolboxHost& host);
    ~CEditToolbox() override;

    CToolboxList& GetList() { return m_list; }
    CToolboxFilterEdit& GetFilterEdit() { return m_filter; }
    CSchematicWnd* GetSchematicWnd() const { return m_pWnd; }
    // The tool tip of a cut row (hidden unless the pointer is on one).
    const CToolTipWindow& GetTip() const { return m_tip; }

    // False when the shown module does not take the entry's kind now (or
    // no schematic is edited).
    bool IsEntryAllowed(const ToolboxItem& entry) const;
    // The entry into the window at its next place, then to the front of
    // the recent list.
    void InsertEntry(const ToolboxItem& entry);
    // The selected entry inserted (Enter, a double click).
    void InsertSelected();
    // The window's notice after an edit: an entry dragged into it counts as
    // used once its drop is an edit.
    void OnSchematicEdited();
    // The filter's text changed; the list keys of the filter box.
    void OnFilterChanged(const CString& text);
    bool OnListKey(unsigned vk);

// CToolboxPanel
    void SetSchematicWnd(CSchematicWnd* pWnd) override;
    void UseRecentItem(int index, CPoint point) override;
    void UseMarkedItem(int index, CPoint point) override;
    void RedrawNow() override;
    void UseItemOfType(int typeId) override;
    std::vector<CString> GetMarkedItemNames() const override;
    std::vector<CString> GetRecentItemNames() const override;
    bool IsItemWindow(const CWnd* pWnd) const override;
    void ReceiveModules(CPoint screen, const std::vector<CInstRef>& items) override;
    bool ContainsScreenPoint(CPoint screen) const override;

// CWnd
    int OnCreate() override;
    void OnSize(int width, int height) override;
    void OnPaint() override;
    void OnLButtonDown(unsigned flags, CPoint point) override;
    void OnLButtonUp(unsigned flags, CPoint point) override;
    void OnLButtonDblClk(unsigned flags, CPoint point) override;
    void OnRButtonDown(unsigned flags, CPoint point) override;
    void OnMouseMove(unsigned flags, CPoint point) override;
    bool OnMouseWheel(unsigned flags, short delta, CPoint screenPoint) override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnChar(unsigned ch, unsigned repeat, unsigned flags) override;
    void OnCaptureChanged(CWnd* pNewWnd) override;
    intptr_t OnMouseLeave() override;

private:
    // The rows' width (the scroll bar's left while it shows).
    int ListWidth() const;
    // A row's name and its detail as one text, and whether DrawRow cuts it.
    CString WholeRowText(int row) const;
    bool IsRowCut(int row) const;
    // The tip shows the whole text of an entry row that is cut; -1 (or a
    // row shown whole) hides it.
    void ShowTipOfRow(int row);
    // The use of an entry of a list (recent or marked) by index.
    void UseListedItem(const std::vector<ToolboxItem>& list, int index);
    CRect ScrollBarRect() const;
    void ScrollThumbTo(int y);
    // The pointer, held on an entry, reached the schematic window: the
    // entry goes there and the window takes the drag on.
    void HandDragOver(CPoint point);
    void DrawRow(gfx::Graphics& graphics, int row, int width) const;
    void DrawScrollBar(gfx::Graphics& graphics) const;
    void ListChanged();

    CToolboxHost& m_host;
    CToolboxList m_list;
    CToolboxFilterEdit m_filter;
    CSchematicWnd* m_pWnd = nullptr;    // not owned
    int m_pressRow = -1;                // an entry row held by the left button
    CPoint m_pressPoint;
    int m_thumbGrip = -1;               // the thumb held, this many pixels below its top
    std::optional<ToolboxItem> m_handedOver;    // dragged into the window, not yet placed
    CToolTipWindow m_tip;
};
