// SplitString and FindLastOf.
#include "platform/base/TextSplit.h"

#include <cstring>

void SplitString(const CString& text, std::vector<CString>& out, const CString& delimiter, bool trimFirst,
                 bool joinLines)
{
    CString rest(text);
    if (trimFirst)
        rest.TrimRight();
    if (joinLines && delimiter != "\r\n")
    {
        rest.Replace((delimiter + "\r\n").GetString(), delimiter.GetString());
        rest.Replace("\r\n", delimiter.GetString());
    }
    rest.Trim();
    if (rest.IsEmpty())
        return;
    if (delimiter.IsEmpty())
    {
        out.push_back(rest);
        return;
    }
    int start = 0;
    for (;;)
    {
        const int found = rest.Find(delimiter.GetString(), start);
        CString piece = found < 0 ? rest.Mid(start) : rest.Mid(start, found - start);
        out.push_back(piece.Trim());
        if (found < 0)
            return;
        start = found + delimiter.GetLength();
    }
}

int FindLastOf(const CString& text, const CString& part)
{
    if (text.IsEmpty() || part.IsEmpty())
        return -1;
    const std::string& whole = text.Std();
    const std::string& wanted = part.Std();
    size_t end = whole.size();     // the text still searched is [0, end)
    while (end > 0)
    {
        const size_t at = whole.rfind(wanted[0], end - 1);
        if (at == std::string::npos)
            return -1;
        if (wanted.size() < 2)
            return static_cast<int>(at);
        // Only what is left of the text counts: a match that would run into
        // the part cut off earlier is no match.
        if (end - at >= wanted.size() && whole.compare(at, wanted.size(), wanted) == 0)
            return static_cast<int>(at);
        end = at;
    }
    return -1;
}
