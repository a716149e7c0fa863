// The standard symbol forms: box with title bar and connector rows, free
// labels, and the operator, converter, adapter, edit box and module tag forms.
// Which kind uses which form is the catalogue tables' business.
#include "catalogue/SymbolTemplates.h"

#include "catalogue/ConnType.h"

namespace
{

// Composes symbol descriptors from bounds, connectors, shapes and text laid out in grid units. The
// box form is put together by the caller in steps: SetTitle comes first, because AddOutput and a
// right-hand AddLabel work out the body's right edge from the bounds it sets. The Make functions
// each produce a whole small form in one call, starting from NewSymbol, and the caller owns the
// result. The colours and the row spacing below are shared so that the forms match.
const char* const kFont = "Arial";

const CQFloat kBodyGrey(255, 96, 96, 96);
const CQFloat kTitleWhite(255, 255, 255, 255);
const CQFloat kTitleText(255, 0, 0, 0);
const CQFloat kLabelBack(255, 128, 128, 128);
const CQFloat kLabelText(255, 255, 255, 255);
const CQFloat kFreeLabelBack(128, 128, 128, 128);
const CQFloat kFreeLabelText(128, 255, 255, 255);
// Alpha 0, for text that should show what lies behind it instead of a box of its own.
const CQFloat kClear(0, 0, 0, 0);

// Rows are 2 units apart: row 0 is at 3, row 1 at 5. SetTitle passes the row count instead of a
// row, which puts the bottom edge 2 units below the last connector; two rows give a height of 7.
float RowY(int row)
{
    return 2.0f * float(row) + 3.0f;
}

// The body's right edge, where outputs sit: SetTitle made the bounds one
// unit wider on each side than the body.
float BodyRight(const CSymbol* pSymbol)
{
    // A body 10 wide has bounds 12 wide, so its outputs sit at x = 10.
    return float(pSymbol->m_bounds[2]) - 2.0f;
}

// A stroke of the operator marks: start point and extent.
struct SMarkLine
{
    float x, y, dx, dy;
};

// How one operator is drawn: the pen width and the strokes, of which the first count entries are
// used. The array has room for four, so a mark with more strokes needs a larger array.
struct SOperatorMark
{
    const char* op;
    float width;
    int count;
    SMarkLine lines[4];
};

// All marks are placed around (2, 2), the middle of the operator form. Add, for example, runs from
// 1.6 to 2.4 both across and down. A stroke's last two numbers are an extent, not an end point:
// the strokes of ">" start at y 1.7 and 2.3 and meet at (2.2, 2).
const SOperatorMark kOperatorMarks[] =
{
    { "Add", 0.2f, 2, { { 1.6f, 2, 0.8f, 0 }, { 2, 1.6f, 0, 0.8f } } },
    { "Xor", 0.2f, 2, { { 1.6f, 2, 0.8f, 0 }, { 2, 1.6f, 0, 0.8f } } },
    { "Sub", 0.2f, 1, { { 1.6f, 2, 0.8f, 0 } } },
    { "Mult", 0.2f, 2, { { 1.6f, 1.6f, 0.8f, 0.8f }, { 1.6f, 2.4f, 0.8f, -0.8f } } },
    { "Div", 0.2f, 1, { { 1.6f, 2.4f, 0.8f, -0.8f } } },
    { "Mod", 0.2f, 1, { { 1.6f, 2.4f, 0.8f, -0.8f } } },
    { "BitOr", 0.2f, 1, { { 2, 1.6f, 0, 0.8f } } },
    { "Or", 0.2f, 2, { { 1.8f, 1.6f, 0, 0.8f }, { 2.2f, 1.6f, 0, 0.8f } } },
    { "<", 0.1f, 2, { { 1.8f, 2, 0.4f, -0.3f }, { 1.8f, 2, 0.4f, 0.3f } } },
    { "<=", 0.1f, 3, { { 1.8f, 2, 0.4f, -0.3f }, { 1.8f, 2, 0.4f, 0.3f }, { 1.75f, 2.25f, 0.4f, 0.3f } } },
    { ">", 0.1f, 2, { { 1.8f, 1.7f, 0.4f, 0.3f }, { 1.8f, 2.3f, 0.4f, -0.3f } } },
    { ">=", 0.1f, 3, { { 1.8f, 1.7f, 0.4f, 0.3f }, { 1.8f, 2.3f, 0.4f, -0.3f }, { 1.85f, 2.55f, 0.4f, -0.3f } } },
    { "<<", 0.1f, 4, { { 1.6f, 2, 0.4f, -0.3f }, { 2, 2, 0.4f, -0.3f }, { 1.6f, 2, 0.4f, 0.3f }, { 2, 2, 0.4f, 0.3f } } },
    { ">>", 0.1f, 4, { { 1.6f, 1.7f, 0.4f, 0.3f }, { 2, 1.7f, 0.4f, 0.3f }, { 1.6f, 2.3f, 0.4f, -0.3f }, { 2, 2.3f, 0.4f, -0.3f } } },
};

}

// The title bar is added after the body because it covers the body's top 1.5 units. The text
// rectangle is inset by half a unit on each side, so a width of 10 leaves 9 for the title.
void CSymbolTemplates::SetTitle(int rows, CSymbol* pSymbol, float width, const CString& title)
{
    const float height = RowY(rows);
    pSymbol->m_title = title;
    pSymbol->SetBounds(-1, 0, width + 2, height);
    pSymbol->AddRoundRect(0, 0, width, height, &kBodyGrey);
    pSymbol->AddRoundRect(0, 0, width, 1.5f, &kTitleWhite);
    const CQFloat rect(0.5f, 0, width - 1, 1.5f);
    pSymbol->AddText(title, kFont, 0.8f, &rect, &kTitleWhite, &kTitleText, 1, 1);
}

// The label box is 1.6 high and centred on the connector's row: row 1 has its connector at y = 5
// and its label from 4.2 to 5.8. The label is added even when the connector comes back null, so
// callers must check the result before using it.
CSymbInput* CSymbolTemplates::AddInput(CSymbol* pSymbol, int row, int type, float labelWidth,
                                       const CString& shortName, const CString& helpText)
{
    CSymbInput* pInput = pSymbol->AddInputAt(type, 0, RowY(row), helpText);
    if (!shortName.IsEmpty())
    {
        const CQFloat rect(0.7f, 2.0f * float(row) + 2.2f, labelWidth, 1.6f);
        pSymbol->AddText(shortName, kFont, 0.8f, &rect, &kLabelBack, &kLabelText, 1, 1);
    }
    return pInput;
}

// The label's width is what remains between labelLeft and the gap before the connector: with the
// body's edge at 10 and labelLeft at 6 it is 3.3, ending at 9.3. labelLeft therefore has to stay
// below the edge less 0.7.
CSymbOutput* CSymbolTemplates::AddOutput(CSymbol* pSymbol, int row, int type, float labelLeft,
                                         const CString& shortName, const CString& helpText)
{
    const float x = BodyRight(pSymbol);
    CSymbOutput* pOutput = pSymbol->AddOutputAt(type, x, RowY(row), helpText);
    if (labelLeft > 0 && !shortName.IsEmpty())
    {
        const CQFloat rect(labelLeft, 2.0f * float(row) + 2.2f, x - 0.7f - labelLeft, 1.6f);
        pSymbol->AddText(shortName, kFont, 0.8f, &rect, &kLabelBack, &kLabelText, 0, 1);
    }
    return pOutput;
}

// The height leaves 0.2 free above and below the rows covered: one line is 1.6 high, like a
// connector's label, and two lines are 3.6. atLeft picks the side and is also handed on to
// AddText.
void CSymbolTemplates::AddLabel(CSymbol* pSymbol, int row, float width, const CString& text, int atLeft,
                                int lines, int centred)
{
    if (!(width > 0))
        return;
    const float x = atLeft ? 0.0f : BodyRight(pSymbol) - width;
    const CQFloat rect(x, 2.0f * float(row) + 2.2f, width, 2.0f * float(lines) - 0.4f);
    pSymbol->AddText(text, kFont, 0.8f, &rect, &kFreeLabelBack, &kFreeLabelText, atLeft, centred);
}

// The id is narrowed to 16 bits, which holds every id the library can address (0 to 1199).
CSymbol* CSymbolTemplates::NewSymbol(int id, const CString& title)
{
    CSymbol* pSymbol = new CSymbol;
    pSymbol->m_kindId = static_cast<int16_t>(id);
    pSymbol->m_title = title;
    return pSymbol;
}

// Looks the operator up by exact text and draws its strokes. One that is not in the table is
// written out as text instead, so a new operator works without a table entry.
void CSymbolTemplates::AddOperatorMark(CSymbol* pSymbol, const CString& op, const CQFloat* fill,
                                       const CQFloat* markColour)
{
    for (const SOperatorMark& mark : kOperatorMarks)
    {
        if (!(op == mark.op))
            continue;
        for (int i = 0; i < mark.count; ++i)
        {
            const SMarkLine& l = mark.lines[i];
            pSymbol->AddLine(l.x, l.y, l.dx, l.dy, markColour, mark.width);
        }
        return;
    }
    // The text's background is the disc's own fill, so its box does not stand out.
    const CQFloat rect(1.5f, 1.4f, 1.2f, 1.2f);
    pSymbol->AddText(op, kFont, 1, &rect, fill, markColour, 1, 1);
}

// Both inputs have the same type and sit at y = 1 and 3, with the output halfway between them at y
// = 2. The disc is added before the mark so that the mark lies on top.
CSymbol* CSymbolTemplates::MakeOperatorSymbol(int id, const CQFloat* fill, const CQFloat* markColour,
                                              const CString& op, int inputType, int outputType)
{
    CSymbol* pSymbol = NewSymbol(id, CString());
    pSymbol->SetBounds(-1, 0, 6, 4);
    pSymbol->AddInputAt(inputType, 0, 1, CString());
    pSymbol->AddInputAt(inputType, 0, 3, CString());
    pSymbol->AddOutputAt(outputType, 4, 2, CString());
    pSymbol->AddFillEllipse(1, 1, 2, fill);
    AddOperatorMark(pSymbol, op, fill, markColour);
    return pSymbol;
}

// The text box, from y = 1.25 to 2.25, lies inside the bar, which runs from 1 to 2.6, and has a
// clear background so the bar's fill shows through.
CSymbol* CSymbolTemplates::MakeConverterSymbol(int id, const CQFloat* fill, const CQFloat* textColour,
                                               const CString& title, int inputType, int outputType)
{
    CSymbol* pSymbol = NewSymbol(id, title);
    pSymbol->SetBounds(-1, 0, 7, 4);
    pSymbol->AddInputAt(inputType, 0, 2, CString());
    pSymbol->AddOutputAt(outputType, 5, 2, CString());
    pSymbol->AddFillRect(0, 1, 5, 1.6f, fill);
    const CQFloat rect(0, 1.25f, 5, 1);
    pSymbol->AddText(title, kFont, 0.8f, &rect, &kClear, textColour, 1, 1);
    return pSymbol;
}

// The bar spans the gap between the connectors at x = 0 and 4 and is centred on their height, y =
// 1.
CSymbol* CSymbolTemplates::MakeAdapterSymbol(int id, int inputType, int outputType, const CString& title)
{
    CSymbol* pSymbol = NewSymbol(id, title);
    pSymbol->SetBounds(-1, 0, 6, 2);
    pSymbol->AddInputAt(inputType, 0, 1, CString());
    pSymbol->AddOutputAt(outputType, 4, 1, CString());
    pSymbol->AddRoundRect(0, 0.4f, 4, 1.2f, &kBodyGrey);
    return pSymbol;
}

// An id without a case gets the value colour, so a new variable box has to be listed here.
CQFloat CSymbolTemplates::EditFrameColour(int id)
{
    switch (id)
    {
    case 117:
    case 118:
    case 119:
        return CQFloat(255, 96, 0, 0);      // the variable boxes
    default:
        return CQFloat(255, 0, 96, 0);      // 11, 29, 88, 406: the value boxes
    }
}

CSymbol* CSymbolTemplates::MakeEditSymbol(int id, const CString& title, int inputType, int outputType)
{
    CSymbol* pSymbol = NewSymbol(id, title);
    // This is the width of the bounds, chosen by the exact title, so renaming the Boolean kind
    // would change its size. The body is 2 units narrower: 10 puts the output at x = 8, 14 puts it
    // at x = 12.
    const float width = title == "Boolean" ? 10.0f : 14.0f;
    pSymbol->SetBounds(-1, -1, width, 4);
    pSymbol->AddInputAt(inputType, 0, 1, CString());
    pSymbol->AddOutputAt(outputType, width - 2, 1, CString());
    const CQFloat frame = EditFrameColour(id);
    // The frame is a filled rectangle with the white field added over it; what stays visible is 1
    // unit at each side and 0.4 above and below. The edit area must keep the same rectangle as the
    // white field.
    pSymbol->AddFillRect(0, -0.4f, width - 2, 2.8f, &frame);
    pSymbol->AddFillRect(1, 0, width - 4, 2, &kTitleWhite);
    pSymbol->AddEditArea(1, 0, width - 4, 2);
    return pSymbol;
}

// Connector types are grouped by colour, all of them opaque. A type without a case falls to the
// dark grey of the default.
CQFloat CSymbolTemplates::ModuleTagColour(int type)
{
    switch (type)
    {
    case ConnString:
    case ConnFloat:
    case ConnInt:
    case ConnTrigger:
        return CQFloat(255, 0, 96, 0);
    case ConnMidi:
        return CQFloat(255, 96, 0, 0);
    case ConnPoly:
        return CQFloat(255, 96, 96, 96);
    case ConnMono:
        return CQFloat(255, 64, 64, 128);
    case ConnView:
    case ConnArea:
    case ConnColour:
    case ConnBitmap:
    case ConnPointer:
        return CQFloat(255, 96, 96, 0);
    default:
        return CQFloat(255, 64, 64, 64);    // Template, Bus and any other
    }
}

// The tag is 7 wide and the bounds 8, which leaves the spare unit on the right, where the output
// connector sits at x = 7.
CSymbol* CSymbolTemplates::MakeModuleInputSymbol(int id, const CString& title, int type)
{
    CSymbol* pSymbol = NewSymbol(id, title);
    pSymbol->SetBounds(0, 0, 8, 2);
    const CQFloat tag = ModuleTagColour(type);
    pSymbol->AddFillRect(0, 0, 7, 2, &tag);
    const CQFloat rect(0.2f, 0.2f, 6, 1.6f);
    pSymbol->AddText(title, kFont, 1.2f, &rect, &tag, &kLabelText, 1, 1);
    pSymbol->AddOutputAt(type, 7, 1, CString());
    return pSymbol;
}

// Mirrors the input tag: the bounds start at -1, so the spare unit is on the left, around the
// input connector at x = 0.
CSymbol* CSymbolTemplates::MakeModuleOutputSymbol(int id, const CString& title, int type)
{
    CSymbol* pSymbol = NewSymbol(id, title);
    pSymbol->SetBounds(-1, 0, 8, 2);
    const CQFloat tag = ModuleTagColour(type);
    pSymbol->AddFillRect(0, 0, 7, 2, &tag);
    const CQFloat rect(0.2f, 0.2f, 6, 1.6f);
    pSymbol->AddText(title, kFont, 1.2f, &rect, &tag, &kLabelText, 1, 1);
    pSymbol->AddInputAt(type, 0, 1, CString());
    return pSymbol;
}
