// CVQEditView: what the program's two multi-line views add to the kit's
// edit view. Each owns its buffer (FindBuffer answers it), tells its owner
// after every completed edit and after each of the five edit commands
// (cut, copy, paste, undo, redo: a paste or cut tells it twice, a copy
// once although nothing changed), ends the edit of its frame when it loses
// the focus, and hands Tab and Esc to the frame. Main thread.
#pragma once
#include "platform/textview/CrystalEditView.h"

class CVQEditView : public CCrystalEditView
{
public:
    CVQEditView();
    ~CVQEditView() override;

    // The whole text replaced: no undo record and no owner notification.
    void SetText(const CString& text);
    CString GetText() const { return m_buffer.GetAllText(); }
    CCrystalTextBuffer& Buffer() { return m_buffer; }

    CCrystalTextBuffer* FindBuffer() override { return &m_buffer; }
    void OnEditDone(int action, const CString& text) override;
    bool OnCommand(unsigned id, unsigned code, CWnd* pFrom) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    bool OnMouseWheel(unsigned flags, short delta, CPoint screenPoint) override;
    // The view holds the mouse for its frame: presses outside go to the
    // frame (which ends the edit), releases keep the mouse.
    void OnLButtonDown(unsigned flags, CPoint point) override;
    void OnLButtonUp(unsigned flags, CPoint point) override;

protected:
    // The owner is told that the text may have changed.
    virtual void NotifyOwner() = 0;
    // The top line after a wheel step of the sign of delta (3 lines).
    virtual int WheelTopLine(short delta) const = 0;

    CCrystalTextBuffer m_buffer;
};
