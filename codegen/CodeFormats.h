// The doors to the colouring grammars: a code text in, the colour spans of
// the tokens each grammar recognises appended to the caller's list, in the
// order they matched (a later span wins where two overlap). Colouring stops
// quietly at the first statement no form matches; what was read up to there
// is the result.
#pragma once
#include "asm/Format.h"
#include "platform/base/Collections.h"
#include "platform/base/String.h"

// All three: main thread only, not re-entrant (each grammar keeps its state
// in globals for the length of one call). The text is taken by value; the
// caller's string never changes.

// Assembly text (CAssFormats). pLabelNames: the label names the measuring
// pass found (MeasureCodeText); a jump to one of them is blue, to any other
// name red; null: every jump target is unknown. pLabelOffsets is not read.
void FormatAssText(CString text, CFormatList* pSpans, const CStringArray* pLabelNames,
                   const CDWordArray* pLabelOffsets);
// Code-language text (CAssEasyFormats): declarations, then statements.
void FormatEasyText(CString text, CFormatList* pSpans);
// Event code (CAssEventFormats): declarations, then handlers; blanks only
// between tokens, so a comment ends the colouring.
void FormatEventText(CString text, CFormatList* pSpans);

// How deep parentheses and blocks may nest before the colouring stops there
// (deeper texts would exhaust the stack of the recursive grammars).
constexpr int kMaxColourNesting = 200;
