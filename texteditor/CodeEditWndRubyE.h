// CCodeEditWndRubyE: the Ruby code component's edit window and its
// renderer, two objects of one class. The live one opens over the code text
// region while the user edits; the other never gets a window and paints the
// coloured code into the schematic (RenderCode). Their colours come from the
// script's own parse method: the view hands its text to the owner, whose
// interpreter fills the view's line records. Unlike the code component's
// window no key ends the edit: Tab and Esc are text. Main thread.
#pragma once
#include "texteditor/LineColourRecord.h"
#include "texteditor/TextEditFrame.h"
#include "texteditor/VQEditView.h"

#include <cstdint>
#include <vector>

// What the Ruby code views need of their component.
class IRubyCodeEditOwner
{
public:
    // Has the script's parse fill *pLines from the text (one record per
    // line) and returns when it has (true when the script ran); nothing for
    // an empty text.
    virtual bool PostParseText(const CString& text, std::vector<LineColourRecord>* pLines) = 0;
    // After each finished edit and each changing edit command: the owner
    // takes the live editor's text and runs it anew.
    virtual void OnCodeEdited() = 0;
    // Once when the edit ends: the text at focus, the final text and the
    // two flags of the end (the second: a press outside ended it).
    virtual void CommitCodeEdit(const CString& before, const CString& after, uint8_t a, uint8_t b) = 0;

protected:
    ~IRubyCodeEditOwner() = default;
};

class CVQRichEditRubyE : public CVQEditView
{
public:
    explicit CVQRichEditRubyE(IRubyCodeEditOwner* pOwner) : m_owner(pOwner) {}

    // The whole text replaced; with recolour, RequestColouring.
    void SetText(const CString& text, bool recolour);
    // Forgets the records (the lines are drawn plainly meanwhile) and asks
    // the owner to parse the whole text into them.
    void RequestColouring();
    const std::vector<LineColourRecord>& GetLineColours() const { return m_lineColours; }
    void SetOwner(IRubyCodeEditOwner* pOwner) { m_owner = pOwner; }

    // A line with a record: its runs only, each in its colour; characters
    // no run covers stay blank. A line past the records: the kit's plain
    // drawing.
    void DrawLineText(CTextDC& dc, gfx::PointF& origin, const gfx::RectF& clip, int line) override;
    uint32_t ColourOf(int index) const override;
    void OnEditDone(int action, const CString& text) override;
    bool OnCommand(unsigned id, unsigned code, CWnd* pFrom) override;
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override;
    void OnRButtonDown(unsigned flags, CPoint point) override;

protected:
    void NotifyOwner() override;
    int WheelTopLine(short delta) const override;

private:
    std::vector<LineColourRecord> m_lineColours;
    IRubyCodeEditOwner* m_owner;
};

class CCodeEditWndRubyE : public CTextEditFrame
{
public:
    explicit CCodeEditWndRubyE(IRubyCodeEditOwner* pOwner = nullptr);
    // Closes the window without telling the owner.
    ~CCodeEditWndRubyE() override { Detach(); }

    void SetText(const CString& text, bool recolour) { m_view.SetText(text, recolour); }
    void UpdateColouring() { m_view.RequestColouring(); }
    // The code painted into the device rectangle at scale (the line is
    // twice the scale high); nothing while the window is open. Records
    // whether lines remain below the visible ones (MoreBelow).
    void RenderCode(gfx::Graphics& graphics, int left, int top, int right, int bottom, float scale)
    {
        DrawToGraphics(graphics, left, top, right, bottom, scale);
    }
    bool MoreBelow() const { return OverflowsRect(); }
    CVQRichEditRubyE& GetView() { return m_view; }

    // Commits once, then closes; the area the frame covered is repainted.
    void EndEdit(uint8_t a, uint8_t b) override;
    void OnRButtonDown(unsigned flags, CPoint point) override;
    // No key ends a Ruby edit.
    void OnKeyDown(unsigned, unsigned, unsigned) override {}
    void OnChar(unsigned, unsigned, unsigned) override {}

protected:
    void ForgetOwner() override;
    void TellOwnerEnded(const CString& before, const CString& after, uint8_t a, uint8_t b) override;

private:
    CVQRichEditRubyE m_view;
    IRubyCodeEditOwner* m_owner;
};
