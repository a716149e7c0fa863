// CTextEditFrame: what the code edit window and the Text component's window
// share. A frame laid over a component's edit area with its text view as
// the only child (control id 3, filling it). It holds the mouse, passes
// presses inside to the view, ends the edit on a press outside, Tab, Esc or
// the loss of the focus, and tells its owner once with the text at focus
// and the final text. While no window exists, the same object paints the
// text into the component's drawing (DrawToGraphics). Main thread.
#pragma once
#include "platform/textview/CrystalEditView.h"

#include <cstdint>

class CTextEditFrame : public CWnd
{
public:
    // The view is the derived frame's member: only its address is kept here.
    explicit CTextEditFrame(CCrystalEditView& view) : m_frameView(view) {}
    ~CTextEditFrame() override;

    // A hidden child of pParent at rect; the view's font is "Courier New"
    // at trunc(2 zoom + 0.5) pixels. Show and focus it afterwards.
    bool Create(CWnd* pParent, const CRect& rect, int controlId, float zoom);
    // The whole text of the view's buffer (CR LF between lines).
    CString GetText() const;
    int GetTopLine() const { return m_frameView.GetTopLine(); }
    void SetTopLine(int line);
    // 1 when the last DrawToGraphics had more lines than fit.
    bool OverflowsRect() const { return m_overflow != 0; }
    const CString& GetTextAtFocus() const { return m_textAtFocus; }

    // Paints the text into the rectangle at font size·2 pixels; nothing
    // while the window is open (the live view shows the text).
    void DrawToGraphics(gfx::Graphics& graphics, int left, int top, int right, int bottom, float size);
    // Reads the text, tells the owner the first time, destroys the window;
    // nothing without a window.
    virtual void EndEdit(uint8_t tabbed, uint8_t clickedOutside);
    // The owner is going away: the window closes without telling it.
    void Detach();

    int OnCreate() override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnLButtonDown(unsigned flags, CPoint point) override;
    void OnLButtonDblClk(unsigned flags, CPoint point) override;
    void OnLButtonUp(unsigned flags, CPoint point) override;
    void OnMouseMove(unsigned flags, CPoint point) override;
    bool OnMouseWheel(unsigned flags, short delta, CPoint screenPoint) override { return true; }
    bool WantsAllKeys() const override { return true; }
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnChar(unsigned ch, unsigned repeat, unsigned flags) override;

protected:
    // The owner's end-edit handler.
    virtual void TellOwnerEnded(const CString& before, const CString& after, uint8_t tabbed,
                                uint8_t clickedOutside) = 0;
    // Drops the owner (the frame's and the view's).
    virtual void ForgetOwner() = 0;
    // The view's font for a zoom (the line is twice the zoom high).
    void SetViewFont(float zoom);

    CString m_textAtFocus;
    uint8_t m_ending = 0;
    uint8_t m_overflow = 0;

private:
    CCrystalEditView& m_frameView;
    float m_zoom = 8.0f;
    bool m_closing = false;
    // True while the frame hands the focus to its view.
    bool m_passingFocus = false;
};
