// CVQRichEdit: the coloured code view of the code component. Its line
// records (m_lineColours, one per text line, brought up to date by
// UpdateColouring from the grammar of the owner's code kind: code-language
// text only from the edited statements on) give each
// line's runs of colour; lines without a record are drawn plainly. With
// "Black Background in Ruby Edit" on it takes the Ruby view's colours:
// black ground, white text. Main thread.
#pragma once
#include "texteditor/IncrementalColouring.h"
#include "texteditor/LineColourRecord.h"
#include "texteditor/VQEditView.h"

#include <vector>

// What the code view and its window need of the code component.
class ICodeEditOwner
{
public:
    // The component's mode: which grammar colours the text.
    virtual int GetCodeKind() const = 0;
    // After every change of the text and each edit command; the owner
    // reads the text back from its window.
    virtual void OnCodeEdited() = 0;
    // Once, when the edit window closes: the text at focus, the final
    // text, and whether Tab or a press outside ended it.
    virtual void NotifyCodeChange(const CString& oldText, const CString& newText, uint8_t tabbed,
                                  uint8_t clickedOutside) = 0;

protected:
    ~ICodeEditOwner() = default;
};

// The code views' colours (the Ruby view's too): while "Black Background in
// Ruby Edit" is on, black ground and whitespace, white plain text; otherwise
// the kit's colour.
uint32_t CodeViewColour(int index, uint32_t kitColour);
// The code views' wheel: three lines up for a positive delta, else down
// (also for 0); the last page stays the last, the first line the first.
int CodeViewWheelTopLine(int top, int lineCount, int screenLines, short delta);

class CVQRichEdit : public CVQEditView
{
public:
    explicit CVQRichEdit(ICodeEditOwner* pOwner) : m_owner(pOwner) {}

    // With recolour, UpdateColouring after the text is in.
    void SetText(const CString& text, bool recolour);
    // The line records made those of the whole text's colouring.
    void UpdateColouring();
    const std::vector<LineColourRecord>& GetLineColours() const { return m_lineColours; }
    void SetOwner(ICodeEditOwner* pOwner) { m_owner = pOwner; }

    void DrawLineText(CTextDC& dc, gfx::PointF& origin, const gfx::RectF& clip, int line) override;
    uint32_t ColourOf(int index) const override;

protected:
    void NotifyOwner() override;
    // The last page stays the last: the top line never passes line count
    // less the screen lines.
    int WheelTopLine(short delta) const override;

private:
    std::vector<LineColourRecord> m_lineColours;
    CIncrementalColouring m_colouring;
    ICodeEditOwner* m_owner;
};
