// The doors to the colouring grammars: a code text in, the colour spans of
// the tokens each grammar recognises appended to the caller's list, in the
// order they matched (a later span wins where two overlap). Colouring stops
// quietly at the first statement no form matches; what was read up to there
// is the result.
#pragma once
#include "asm/Format.h"
#include "platform/base/Collections.h"
#include "platform/base/String.h"

#include <functional>
#include <string>
#include <vector>

// All of them: main thread only, not re-entrant (each grammar keeps its state
// in globals for the length of one call). The text is taken by value; the
// caller's string never changes.

// Assembly text (CAssFormats). pLabelNames: the label names the measuring
// pass found (MeasureCodeText); a jump to one of them is blue, to any other
// name red; null: every jump target is unknown. pLabelOffsets is not read.
void FormatAssText(CString text, CFormatList* pSpans, const CStringArray* pLabelNames,
                   const CDWordArray* pLabelOffsets);
// Code-language text (CAssEasyFormats): declarations, then statements.
void FormatEasyText(CString text, CFormatList* pSpans);

// Where the code-language grammar tried a top-level statement: its first
// character (blanks and comments skipped) and how many spans the list held
// then. From such a place the rest of the colouring depends only on the
// text from there on and the declared names.
struct CStatementMark
{
    int offset;
    int spanCount;
};
// What a colouring of code-language text leaves to resume it later: the
// names its declarations read, in order, and every statement mark.
struct CEasyColourState
{
    std::vector<std::string> names;
    std::vector<CStatementMark> marks;
};
// FormatEasyText, keeping the state for FormatEasyStatements; with stop,
// stopping as FormatEasyStatements does.
void FormatEasyText(CString text, CFormatList* pSpans, CEasyColourState* pState,
                    const std::function<bool(int)>& stop = {});
// The statements of text from offset from (a statement mark of an earlier
// colouring) coloured with the names given, as FormatEasyText would colour
// them there; the marks reached are appended to pMarks. Stops, before its
// statement, at the first mark for which stop(offset) is true.
void FormatEasyStatements(const CString& text, int from, const std::vector<std::string>& names,
                          CFormatList* pSpans, std::vector<CStatementMark>* pMarks,
                          const std::function<bool(int)>& stop);
// Event code (CAssEventFormats): declarations, then handlers; blanks only
// between tokens, so a comment ends the colouring.
void FormatEventText(CString text, CFormatList* pSpans);

// Drawing statements (CGFormats, GText.h): the statement names green, the
// numbers dark olive, brackets, commas and semicolons magenta.
void FormatGText(CString text, CFormatList* pSpans);

// How deep parentheses and blocks may nest before the colouring stops there
// (deeper texts would exhaust the stack of the recursive grammars).
constexpr int kMaxColourNesting = 200;
