// The standard symbol forms that most kinds are drawn in: the grey box with
// its title bar, connector rows and labels, and the small round operator,
// converter bar, adapter, edit box and module tag forms. The kinds that use
// them are in the catalogue tables (CatalogueFirst.cpp and the others).
#pragma once
#include "catalogue/Symbol.h"
#include "platform/base/String.h"

// Build-time helpers of the catalogue: main thread, start-up only. All
// coordinates are grid units relative to the component's grid position; a
// box row r has its connector point at y = 2r + 3 (row 0 just below the title
// bar), inputs at x = 0 and outputs at the body's right edge.
class CSymbolTemplates
{
public:
    // With H = 2 * rows + 3: the title, bounds (-1, 0, width + 2, H), the grey
    // body (0, 0, width, H), the white title bar (0, 0, width, 1.5) and the
    // title text in it. Comes before any AddOutput, which reads the bounds.
    static void SetTitle(int rows, CSymbol* pSymbol, float width, const CString& title);

    // The input of the row at (0, 2 * row + 3); a label box labelWidth wide
    // beside it when the short name is not empty. Null when the type has no
    // template (the descriptor reports it).
    static CSymbInput* AddInput(CSymbol* pSymbol, int row, int type, float labelWidth,
                                const CString& shortName, const CString& helpText);

    // The output of the row at the body's right edge (bounds width - 2); a
    // label from labelLeft to 0.7 before the connector when labelLeft > 0 and
    // the short name is not empty.
    static CSymbOutput* AddOutput(CSymbol* pSymbol, int row, int type, float labelLeft,
                                  const CString& shortName, const CString& helpText);

    // A free, translucent label over `lines` rows starting at `row`, at the
    // left edge or ending at the body's right edge; nothing when width <= 0.
    static void AddLabel(CSymbol* pSymbol, int row, float width, const CString& text, int atLeft,
                         int lines, int centred);

    // The small forms: each returns a new descriptor with the kind id set,
    // owned by the caller, who adds the tags and stores it.

    // A disc with the operator drawn on it; no title. Two inputs, one output.
    static CSymbol* MakeOperatorSymbol(int id, const CQFloat* fill, const CQFloat* markColour,
                                       const CString& op, int inputType, int outputType);
    // A flat bar with the title on it.
    static CSymbol* MakeConverterSymbol(int id, const CQFloat* fill, const CQFloat* textColour,
                                        const CString& title, int inputType, int outputType);
    // A small grey bar; the title is stored, not drawn.
    static CSymbol* MakeAdapterSymbol(int id, int inputType, int outputType, const CString& title);
    // A framed white field with the named area "editArea" over it.
    static CSymbol* MakeEditSymbol(int id, const CString& title, int inputType, int outputType);
    // The coloured tags of a module's inputs and outputs as seen inside the
    // module: the input tag has an output connector, the output tag an input.
    static CSymbol* MakeModuleInputSymbol(int id, const CString& title, int type);
    static CSymbol* MakeModuleOutputSymbol(int id, const CString& title, int type);

    // The colour of a module tag of a connector type (alpha, red, green, blue).
    static CQFloat ModuleTagColour(int type);
    // The frame colour of an edit box kind.
    static CQFloat EditFrameColour(int id);

private:
    static CSymbol* NewSymbol(int id, const CString& title);
    static void AddOperatorMark(CSymbol* pSymbol, const CString& op, const CQFloat* fill,
                                const CQFloat* markColour);
};
