// The few dialog controls the program's own dialogs use, drawn by the layer
// itself so that they look and behave alike on GTK and headless: a static
// text, a section header, a push button or check box, and a hyperlink. Each
// is a child window with its control id; main thread.
#pragma once
#include "platform/window/Popups.h"
#include "platform/window/ScrollBar.h"
#include "platform/window/Window.h"

#include <vector>

#include <functional>

// Text wrapped into the control's rectangle.
class CStaticText : public CWnd
{
public:
    ~CStaticText() override { DestroyWindow(); }
    void SetText(const CString& text);
    const CString& GetText() const { return m_text; }
    void OnPaint() override;

private:
    CString m_text;
};

// A static text that heads a section of a dialog: "Tahoma" with a 13-pixel
// character cell, bold unless set otherwise, in dark grey at the top-left.
// Transparent (the start) it shows the dialog's face around the text;
// otherwise its background colour fills the text's box.
class CSectionHeader : public CWnd
{
public:
    // The system's colour values (0x00BBGGRR): two dark greys.
    static constexpr uint32_t kBackColour = 0x545454;
    static constexpr uint32_t kTextColour = 0x404040;

    ~CSectionHeader() override { DestroyWindow(); }
    void SetText(const CString& text);
    const CString& GetText() const { return m_text; }
    void SetBold(bool bold);
    void SetTransparent(bool transparent);
    void SetColours(uint32_t backColour, uint32_t textColour);
    void OnPaint() override;

private:
    CString m_text;
    bool m_bold = true;
    bool m_transparent = true;
    uint32_t m_backColour = kBackColour;
    uint32_t m_textColour = kTextColour;
};

// A push button sends its id as a command to its parent when clicked (press
// and release on it). A check box also toggles its check first; a radio
// button checks itself and clears the other radio buttons of its parent
// (one group per parent).
class CButton : public CWnd
{
public:
    enum class Style
    {
        Push,
        CheckBox,
        Radio,
    };
    explicit CButton(Style style = Style::Push) : m_style(style) {}
    ~CButton() override { DestroyWindow(); }
    void SetText(const CString& text);
    const CString& GetText() const { return m_text; }
    // 0 unchecked, 1 checked (the system's BST_ values).
    int GetCheck() const { return m_checked ? 1 : 0; }
    void SetCheck(int check);
    void OnPaint() override;
    void OnLButtonDown(unsigned flags, CPoint point) override;
    void OnLButtonUp(unsigned flags, CPoint point) override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;

    // A radio button: checks this one and clears the parent's others of
    // the same group.
    void CheckRadio();
    // The radio group (0 unless set): a dialog with two sets of choices
    // gives the second its own number.
    void SetRadioGroup(int group) { m_group = group; }

private:
    void Click();

    Style m_style;
    CString m_text;
    int m_group = 0;
    bool m_checked = false;
    bool m_pressed = false;
};

// A static text shown as a hyperlink: underlined, in the unvisited colour
// until it has been opened once, then in the visited one; a click opens its
// address with the desktop's handler for it, and beeps when it cannot (the
// link then keeps its colour). The pointer over it is the hand.
class CStaticLink : public CWnd
{
public:
    // The system's colour values (0x00BBGGRR): blue and purple.
    static constexpr uint32_t kUnvisitedColour = 0x00FF0000;
    static constexpr uint32_t kVisitedColour = 0x00800080;

    ~CStaticLink() override { DestroyWindow(); }
    void SetText(const CString& text);
    const CString& GetText() const { return m_text; }
    // Empty: the text is the address.
    void SetAddress(const CString& address) { m_address = address; }
    bool IsVisited() const { return m_visited; }
    // What opens an address (true when it could); the default hands it to
    // the desktop (GIO's default handler for the address's scheme). Tests
    // and headless runs set their own. Null restores the default.
    using Opener = std::function<bool(const CString& address)>;
    static void SetOpener(Opener opener);

    void OnPaint() override;
    void OnLButtonUp(unsigned flags, CPoint point) override;
    void OnMouseMove(unsigned flags, CPoint point) override;

private:
    CString m_text;
    CString m_address;
    uint32_t m_unvisitedColour = kUnvisitedColour;
    uint32_t m_visitedColour = kVisitedColour;
    bool m_visited = false;
};

// A dialog's OK and Cancel push buttons, side by side at the right of a
// client area clientWidth wide, their tops at top, margin apart.
void CreateOkCancelButtons(CWnd* pDialog, CButton& ok, CButton& cancel, int clientWidth, int top, int width,
                           int height, int margin);
// The same two buttons placed again, for a client area resized.
void PlaceOkCancelButtons(CButton& ok, CButton& cancel, int clientWidth, int top, int width, int height, int margin);

// A list of texts to pick one from: a click selects a row and tells the
// parent (command code kSelChange), a double click sends it IDOK. A scroll
// bar at the right shows while the rows do not all fit (a press pages, the
// thumb drags); the wheel, the arrow keys, Home, End, Page Up and Page Down
// move through the list, and typed letters select the next row beginning
// with them. A row is one line: a text longer than the list is wide ends in
// "...", and the pointer resting on it shows the whole text in a tool tip.
class CListBox : public CWnd
{
public:
    static constexpr unsigned kSelChange = 1;
    static constexpr int kRowHeight = 18;
    // Letters typed within this time make one prefix.
    static constexpr int kTypeAheadMs = 1000;

    ~CListBox() override;
    // The list's width that shows a row of this text whole (its indent and
    // the border included; the scroll bar not).
    static int WidthForText(const CString& text);
    // alsoFoundAs: another name type-ahead finds the row by (a file's name
    // beside what the row shows); may be empty.
    void AddString(const CString& text, const CString& alsoFoundAs = CString());
    void ResetContent();
    int GetCount() const { return int(m_items.size()); }
    // -1 when nothing is selected.
    int GetCurSel() const { return m_selection; }
    void SetCurSel(int index);
    // Empty outside the list.
    CString GetText(int index) const;
    int GetTopIndex() const { return m_top; }
    // Whole rows in view.
    int VisibleRows() const;
    bool HasScrollBar() const { return ScrollBar().IsShown(); }
    CVScrollBar ScrollBar() const;
    // Whether the row's text is cut at the list's present width.
    bool IsRowCut(int index) const;
    // The tool tip of a cut row (hidden unless the pointer rests on one).
    const CToolTipWindow& GetTip() const { return m_tip; }

    void OnPaint() override;
    void OnSize(int width, int height) override;
    void OnLButtonDown(unsigned flags, CPoint point) override;
    void OnLButtonUp(unsigned flags, CPoint point) override;
    void OnMouseMove(unsigned flags, CPoint point) override;
    void OnLButtonDblClk(unsigned flags, CPoint point) override;
    bool OnMouseWheel(unsigned flags, short delta, CPoint screenPoint) override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnChar(unsigned ch, unsigned repeat, unsigned flags) override;
    intptr_t OnMouseLeave() override;

private:
    // The tip shows the whole text of the row when it is cut; -1 hides it.
    void ShowTipOfRow(int index);
    void ScrollTo(int top);
    void Select(int index);
    // Selects index and scrolls no further than it takes to show it.
    void MoveTo(int index);
    // The first row from start on (round the end) whose text or other name
    // begins with prefix, ignoring case; -1 when none does.
    int FindPrefix(const std::string& prefix, int start) const;

    struct Item
    {
        CString text;
        CString alsoFoundAs;
    };
    std::vector<Item> m_items;
    int m_selection = -1;
    int m_top = 0;
    int m_thumbGrab = -1;           // while the thumb is dragged
    std::string m_typed;
    int64_t m_typedAtMs = 0;
    CToolTipWindow m_tip;
};

