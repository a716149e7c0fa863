// CCodeEditWnd: the code component's edit window, a frame over the code
// area carrying the coloured code view. A second, never shown object of
// the same class holds the component's text and paints it, coloured, into
// the schematic (DrawToGraphics). Main thread.
#pragma once
#include "texteditor/TextEditFrame.h"
#include "texteditor/VQRichEdit.h"

class CCodeEditWnd : public CTextEditFrame
{
public:
    explicit CCodeEditWnd(ICodeEditOwner* pOwner = nullptr);

    // The whole text replaced; with recolour the view is coloured again.
    void SetText(const CString& text, bool recolour);
    // Recolours the view while colouring is on (m_colouring).
    void UpdateColouring();
    CVQRichEdit& GetView() { return m_view; }
    // Closes the window without telling the owner.
    ~CCodeEditWnd() override { Detach(); }

protected:
    void ForgetOwner() override;
    void TellOwnerEnded(const CString& before, const CString& after, uint8_t tabbed, uint8_t clickedOutside) override;

private:
    CVQRichEdit m_view;
    ICodeEditOwner* m_owner;
    uint8_t m_colouring = 1;
};
