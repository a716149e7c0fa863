// Text utilities shared by components that read lists out of texts:
// SplitString (pieces between delimiters, trimmed) and FindLastOf (the last
// occurrence of one text inside another). No state; any thread.
#pragma once
#include "platform/base/String.h"

#include <vector>

// Appends the pieces of text between occurrences of delimiter to out:
// 1. trimFirst: trailing white space leaves the text first;
// 2. joinLines (and a delimiter other than CR LF): every delimiter + CR LF,
//    then every remaining CR LF, becomes the delimiter;
// 3. the text is trimmed of white space at both ends; an empty text gives
//    no piece at all;
// 4. the pieces, searched from the left, each trimmed of white space, empty
//    ones included; a text ending in the delimiter gives a last empty piece.
// An empty delimiter gives the whole trimmed text as one piece.
void SplitString(const CString& text, std::vector<CString>& out, const CString& delimiter, bool trimFirst,
                 bool joinLines);

// The last occurrence of part inside text, searched from the end: the last
// occurrence of part's first character is taken when the text from there
// (up to where earlier tries cut it off) begins with part, else the text is
// cut before it and the search repeats. -1 when none is left or either text
// is empty. So "aba" is not found in "abab": each try sees only "ab".
int FindLastOf(const CString& text, const CString& part);
