// The colour computation of a code view: a code text and the code kind of
// its component in, one LineColourRecord per text line out. The views only
// draw what this gives them.
#pragma once
#include "asm/Format.h"
#include "platform/base/String.h"
#include "texteditor/LineColourRecord.h"

#include <vector>

// Code kinds with a colouring grammar (the code component's modes); any
// other kind is not coloured.
enum : int
{
    kColourAssembly = 0,
    kColourDspCode = 2,
    kColourEventCode = 3,
};

// The grammar's spans of text for kind: assembly text measured first for
// its label names, then coloured; an empty list for a kind without grammar.
CFormatList ColourCodeSpans(const CString& text, int kind);

// One record per line of text built from spans; lines end at CR (the LF
// after it is stepped over). An empty span list or an empty text gives no
// records, and a text ending in CR LF none for the empty line after it.
std::vector<LineColourRecord> BuildLineColours(const CString& text, const CFormatList& spans);

// The records of the lines from first (a line's first character) to last
// (inclusive: a line's CR or the text's last character) appended, as
// BuildLineColours builds them from the whole span list.
void AppendLineColours(const CString& text, const CFormatList& spans, int first, int last,
                       std::vector<LineColourRecord>* pRecords);

// What a view's recolouring computes: BuildLineColours of ColourCodeSpans.
// Main thread only (the grammars keep their state per call in globals).
std::vector<LineColourRecord> ColourCodeLines(const CString& text, int kind);
