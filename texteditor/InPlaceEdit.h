// CInPlaceEdit: an edit box laid over a piece of a drawing so the user can
// type a value, which then disappears. It holds the mouse so that a click
// anywhere outside ends the edit, ends on Enter (one line), Tab, Esc or
// focus loss, and tells its parent once. CVQEdit serves the value boxes of
// the edit components, CVQGuiEdit the front-panel edit control; their
// owners are reached through the interfaces below. Main thread.
#pragma once
#include "platform/window/EditChild.h"

class CInPlaceEdit : public CEditChild
{
public:
    explicit CInPlaceEdit(unsigned style = kAutoHScroll) : CEditChild(style) {}

    // A child of pParent at rect with its control id; shown.
    bool Create(CWnd* pParent, const CRect& rect, int controlId, bool visible = true);
    // Height + 0.5 truncated, or the client height + 0.5 when 0; style 1
    // bold, 2 italic.
    void SetFont(const CString& face, int style, float height);
    // The system's colour values (0x00BBGGRR).
    void SetBackgroundColour(uint32_t colourRef) { SetBackColour(colourRef); }
    const CString& GetTextAtFocus() const { return m_textAtFocus; }
    bool HasNotified() const { return m_notified != 0; }

    // Reports the end to the parent the first time, then destroys the
    // window; nothing without a window.
    virtual void EndEdit(uint8_t tabbed, uint8_t clickedOutside);

    int OnCreate() override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnChar(unsigned ch, unsigned repeat, unsigned flags) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnLButtonDown(unsigned flags, CPoint point) override;
    void OnLButtonUp(unsigned flags, CPoint point) override;
    void OnRButtonDown(unsigned flags, CPoint point) override {}
    bool OnMouseWheel(unsigned flags, short delta, CPoint screenPoint) override { return true; }

protected:
    uint8_t m_notified = 0;
    CString m_textAtFocus;
};

// What a value box's component does with its box.
class IEditBoxOwner
{
public:
    // Every change of the box's text.
    virtual void OnEditChanged() = 0;
    // Once, when the edit ends: the text at focus, the final text, and how
    // it ended.
    virtual void SendEditNotify(const CString& before, const CString& after, uint8_t tabbed,
                                uint8_t clickedOutside) = 0;
    // The box is closing: the owner forgets it.
    virtual void EditBoxClosed() = 0;

protected:
    ~IEditBoxOwner() = default;
};

// The value box of an edit component. It deletes itself (from the main
// loop, after the handler that ended it returns) at the end of its first
// end edit.
class CVQEdit : public CInPlaceEdit
{
public:
    explicit CVQEdit(IEditBoxOwner* pOwner) : m_owner(pOwner) {}

    // The owner is going away: close without telling it, then delete.
    void Abandon();
    void EndEdit(uint8_t tabbed, uint8_t clickedOutside) override;
    int OnCreate() override;

protected:
    void OnTextChanged() override;

private:
    ~CVQEdit() override = default;
    void DeleteLater();

    IEditBoxOwner* m_owner;
    uint8_t m_ending = 0;
    uint8_t m_deleting = 0;
};

// What the front-panel edit control does with its window.
class IGuiEditOwner
{
public:
    virtual void OnTextChanged() = 0;
    virtual void OnEditEnded(const CString& before, const CString& after, uint8_t tabbed, uint8_t clickedOutside) = 0;

protected:
    ~IGuiEditOwner() = default;
};

// The front-panel edit control's window; the owner keeps the object.
class CVQGuiEdit : public CInPlaceEdit
{
public:
    explicit CVQGuiEdit(IGuiEditOwner* pOwner) : m_owner(pOwner) {}
    void EndEdit(uint8_t tabbed, uint8_t clickedOutside) override;
    int OnCreate() override;
    // True once the end has begun (the window is closing or closed).
    bool IsEnding() const { return m_ending != 0; }

protected:
    void OnTextChanged() override;

private:
    IGuiEditOwner* m_owner;
    uint8_t m_ending = 0;
};
