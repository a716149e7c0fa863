// CMultiLineEditWnd: the text window of the Text component. Stand-in for the
// full text edit window (colouring, its own menus): a plain multi-line edit
// laid over the component's text area that ends like the in-place boxes
// (Tab, Esc, a click outside, focus loss; Enter types a new line) and tells
// its owner once. An object that is never shown keeps a copy of the text
// and paints it into the schematic (DrawToGraphics). Main thread.
#pragma once
#include "texteditor/InPlaceEdit.h"

class ITextWindowOwner
{
public:
    // Every change of the text by the user.
    virtual void OnTextChanged() = 0;
    // Once, when the window closes: the text at focus, the final text, and
    // whether Tab or a click outside ended it.
    virtual void NotifyEditChange(const CString& before, const CString& after, uint8_t tabbed,
                                  uint8_t clickedOutside) = 0;

protected:
    ~ITextWindowOwner() = default;
};

class CMultiLineEditWnd : public CInPlaceEdit
{
public:
    explicit CMultiLineEditWnd(ITextWindowOwner* pOwner = nullptr)
        : CInPlaceEdit(kMultiLine | kAutoVScroll), m_owner(pOwner)
    {
    }
    // Paints the text at zoom z (one line a grid unit) into rect.
    void DrawToGraphics(gfx::Graphics& graphics, const gfx::RectF& rect, float zoom);
    void EndEdit(uint8_t tabbed, uint8_t clickedOutside) override;
    int OnCreate() override;
    // The owner is going away: the window closes without telling it.
    void Detach() { m_owner = nullptr; }

protected:
    void OnTextChanged() override;

private:
    ITextWindowOwner* m_owner;
    uint8_t m_ending = 0;
};
