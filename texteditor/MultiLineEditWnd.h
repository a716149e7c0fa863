// CMultiLineEditWnd: the Text component's edit window, a frame over the
// component's text area carrying the plain multi-line view. An object that
// is never shown keeps a copy of the text and paints it into the schematic
// (DrawToGraphics). Main thread.
#pragma once
#include "texteditor/TextEditFrame.h"
#include "texteditor/VQMLRichEdit.h"

class ITextWindowOwner
{
public:
    // Every change of the text by the user and each edit command.
    virtual void OnTextChanged() = 0;
    // Once, when the window closes: the text at focus, the final text, and
    // whether Tab or a click outside ended it.
    virtual void NotifyEditChange(const CString& before, const CString& after, uint8_t tabbed,
                                  uint8_t clickedOutside) = 0;

protected:
    ~ITextWindowOwner() = default;
};

class CMultiLineEditWnd : public CTextEditFrame
{
public:
    explicit CMultiLineEditWnd(ITextWindowOwner* pOwner = nullptr);

    // The whole text replaced.
    void SetText(const CString& text) { m_view.SetText(text); }
    CVQMLRichEdit& GetView() { return m_view; }
    // Closes the window without telling the owner.
    ~CMultiLineEditWnd() override { Detach(); }

protected:
    void ForgetOwner() override;
    void TellOwnerEnded(const CString& before, const CString& after, uint8_t tabbed, uint8_t clickedOutside) override;

private:
    CVQMLRichEdit m_view;
    ITextWindowOwner* m_owner;
};
