// The text LCD's sizes and text layout.
#include "components/io/phidgets/TextLcdLayout.h"

#include "platform/crt/CrtNumber.h"

#include <algorithm>
#include <cctype>

namespace
{
// Translates between the board's size codes and row and column counts, and cuts a text into the
// strings for the rows. Parsing and the two size lookups search one constant table, so a size
// added there is known to both. The layout works from the rows and columns it is given, picks a
// method by the number of rows and returns a new vector; nothing is kept between calls.
struct LcdSize
{
    int code;
    int rows;
    int columns;
};
// The board's own size codes.
constexpr LcdSize kSizes[] = {
    { 2, 1, 8 },  { 3, 2, 8 },  { 4, 1, 16 },  { 5, 2, 16 },  { 6, 4, 16 },  { 7, 2, 20 },
    { 8, 4, 20 }, { 9, 2, 24 }, { 10, 1, 40 }, { 11, 2, 40 }, { 12, 4, 40 },
};
constexpr LcdSize kFallback = { 7, 2, 20 };

// The returned reference stays valid after the call, since the table and the fallback both have
// static storage.
const LcdSize& SizeOfCode(int code)
{
    for (const LcdSize& size : kSizes)
        if (size.code == code)
            return size;
    return kFallback;
}

std::string Trimmed(const std::string& text)
{
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), blank);
    // base() of the reverse hit points one past the last non-blank, so the pair forms a half-open
    // range. In an all-blank text first is end() and last is begin(), which the comparison turns
    // into an empty string.
    auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string WithoutCarriageReturns(std::string text)
{
    // A lone \r stays. The search resumes at the same index, where the \n now stands.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

// Two rows: a line break parts the rows (later breaks stay on row 1);
// without one the text is cut once after `columns` characters.
void LayoutTwoRows(const std::string& text, int columns, std::vector<std::string>& lines)
{
    const size_t lineBreak = text.find('\n');
    if (lineBreak != std::string::npos)
    {
        lines[0] = text.substr(0, lineBreak);
        lines[1] = text.substr(lineBreak + 1);
    }
    else if (text.size() <= static_cast<size_t>(columns))
        lines[0] = text;
    else
    {
        // With 20 columns, 50 characters put 20 on row 0 and the other 30 on row 1.
        lines[0] = text.substr(0, columns);
        lines[1] = text.substr(columns);
    }
}

// Four rows: split at line breaks from the top, or wrap at `columns`; at
// most three splits either way, the last row filled keeps the rest.
void LayoutFourRows(const std::string& text, int columns, std::vector<std::string>& lines)
{
    std::string rest = text;
    size_t row = 0;
    if (rest.find('\n') != std::string::npos)
    {
        // Stopping at row 3 keeps that index for the rest: "A\nB\nC\nD\nE" gives A, B, C and
        // "D\nE". The caller must pass at least four entries.
        for (size_t at = rest.find('\n'); at != std::string::npos && row < 3; at = rest.find('\n'))
        {
            lines[row++] = rest.substr(0, at);
            rest = rest.substr(at + 1);
        }
    }
    else
    {
        // Strictly greater, so a text of exactly `columns` characters stays on one row without an
        // empty one after it.
        while (rest.size() > static_cast<size_t>(columns) && row < 3)
        {
            lines[row++] = rest.substr(0, columns);
            rest = rest.substr(columns);
        }
    }
    lines[row] = rest;
}
}

bool ParseLcdScreenSize(const std::string& text, int* pCode)
{
    if (text.empty())
        return false;
    std::string size = Trimmed(text);
    std::transform(size.begin(), size.end(), size.begin(), [](unsigned char c) { return std::tolower(c); });
    // The x must stand at index 1, which limits the rows to one digit: "10x2" has it at index 2
    // and is refused.
    if (size.find('x') != 1)
        return false;
    const int rows = CrtAtoi(size.substr(0, 1).c_str());
    const int columns = CrtAtoi(size.c_str() + 2);
    for (const LcdSize& known : kSizes)
    {
        if (known.rows == rows && known.columns == columns)
        {
            *pCode = known.code;
            return true;
        }
    }
    return false;
}

int LcdRows(int sizeCode)
{
    return SizeOfCode(sizeCode).rows;
}

int LcdColumns(int sizeCode)
{
    return SizeOfCode(sizeCode).columns;
}

std::vector<std::string> LayoutLcdText(const std::string& text, int rows, int columns)
{
    // Two entries come back even for a one-row screen, so the result can be longer than `rows`.
    if (text.empty())
        return { std::string(), std::string() };
    const std::string plain = WithoutCarriageReturns(text);
    // At least one entry, so that lines[0] exists when rows is 0 or negative.
    std::vector<std::string> lines(std::max(rows, 1));
    if (rows >= 4)
        LayoutFourRows(plain, columns, lines);
    else if (rows >= 2)
        LayoutTwoRows(plain, columns, lines);
    else
        lines[0] = plain;
    return lines;
}

bool LcdCharacterCell(int position, int rows, int columns, int* pRow, int* pColumn)
{
    // Testing columns first keeps a zero divisor out of the division below. On 2 rows of 20,
    // position 25 is row 1, column 5, and position 40 is refused.
    if (columns <= 0 || position < 0 || position >= rows * columns)
        return false;
    *pRow = position / columns;
    *pColumn = position % columns;
    return true;
}
