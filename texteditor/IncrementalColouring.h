// CIncrementalColouring: a code view's line records kept equal to
// ColourCodeLines of its text edit after edit. For code-language text an
// edit is recoloured from a statement or two before it to the first
// statement after it at which the colouring is where it was before; any
// other text, an edit among the declarations or anything it cannot vouch
// for is coloured whole. Main thread only, like the grammars.
#pragma once
#include "codegen/CodeFormats.h"
#include "texteditor/LineColourRecord.h"

#include <vector>

class CIncrementalColouring
{
public:
    // *pRecords made ColourCodeLines(text, kind). pRecords: the same vector
    // at every call, left as the last call left it (the records of the
    // text before the edit are what is updated).
    void Update(const CString& text, int kind, std::vector<LineColourRecord>* pRecords);
    // How the last Update went: true when only part of the text was read.
    bool LastWasPartial() const { return m_lastPartial; }

private:
    void ColourWhole(const CString& text, int kind, std::vector<LineColourRecord>* pRecords);
    bool ColourFromEdit(const CString& text, std::vector<LineColourRecord>* pRecords);

    CString m_text;
    int m_kind = -1;
    CFormatList m_spans;
    CEasyColourState m_state;
    bool m_lastPartial = false;
};
