// CVQGuiPopupList: the scrolling list that a front-panel popup list opens
// over itself: a frameless window above the others with one row per item,
// placed so that the current item lies over the control, following the
// pointer while the button is held, scrolling while the pointer is dragged
// above or below it, and choosing the item under the pointer on release.
// Drawn with the drawing layer (the same pixels headless and on GTK).
#pragma once
#include "platform/base/String.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <functional>
#include <vector>

// Main thread. The owner fills the public members, calls SetSelection and
// Open; the object is reused for the next opening.
class CVQGuiPopupList : public CWnd
{
public:
    static constexpr TimerId kScrollTimer = 1;
    static constexpr unsigned kScrollMs = 100;

    // onPick runs when the button is released inside the list (after the
    // window is gone); onClose after every closing, picked or not.
    CVQGuiPopupList(std::function<void()> onPick, std::function<void()> onClose = nullptr);
    ~CVQGuiPopupList() override;

    // Highlights the first item equal to text (byte-wise) and scrolls so
    // that it lies near the middle; -1 (first row unchanged) when none.
    void SetSelection(const CString& text);
    // The highlighted item, empty when none.
    CString GetHotText() const;
    // Opens over rect (pParent's client pixels): rows in face (style 1
    // bold, 2 italic) of rect's height in pixels, sized to the texts, the
    // highlighted row over rect; takes the mouse. False when the window
    // cannot be made.
    bool Open(CWnd* pParent, const CRect& rect, const CString& face, int style);
    bool IsOpen() const { return IsCreated(); }
    // The row (0 = top) that Open put over the control.
    int GetOpenRow() const { return m_openRow; }
    int GetFirst() const { return m_first; }
    int GetHot() const { return m_hot; }
    int GetRows() const { return m_rows; }
    int GetItemHeight() const { return m_itemHeight; }
    int GetScrollStep() const { return m_scrollStep; }
    // Closes as a release outside would: nothing is picked.
    void Cancel();

    std::vector<CString> m_items;
    int32_t m_maxRows = 8;
    uint32_t m_bkColour = 0xFFFFFF;         // COLORREF 0x00BBGGRR
    uint32_t m_hotBkColour = 0xC36932;
    uint32_t m_textColour = 0;
    uint32_t m_hotTextColour = 0xFFFFFF;

// Overrides of CWnd
    void OnPaint() override;
    bool OnEraseBkgnd(gfx::Graphics& graphics) override { return true; }
    void OnMouseMove(unsigned flags, CPoint point) override;
    void OnLButtonUp(unsigned flags, CPoint point) override;
    void OnTimer(TimerId id) override;

private:
    int MaxFirst() const;
    void Close(bool pick);

    std::function<void()> m_onPick;
    std::function<void()> m_onClose;
    CString m_face = "Arial";
    float m_fontSize = 12.0f;           // pixels
    int m_fontStyle = 0;                // gfx font style bits
    int32_t m_itemHeight = 0;
    int32_t m_rows = 8;
    int32_t m_first = 0;
    int32_t m_hot = -1;
    uint8_t m_inside = 1;
    int32_t m_scrollStep = 0;
    bool m_scrolling = false;           // the scroll timer runs
    int m_openRow = 0;
};
