// Reading preset text files whole into CPresetTextFile, with every count
// checked against the lines present; the field and number forms.
#include "components/data/PresetTextFile.h"

#include "platform/base/TextSplit.h"
#include "platform/crt/CrtFormat.h"
#include "platform/crt/CrtNumber.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

// Turns the bytes of a preset text file into a CPresetTextFile, or into a reason why it cannot be
// read. ParsePresetTextFile splits the bytes into lines, takes the kind, two counts and one
// skipped line, then hands the same CPresetLineReader to the table or the column parser. That
// reader holds the position the helpers share, so each call goes on where the last one stopped. A
// count that drives a loop is compared with the lines left before the loop starts, and the first
// failure ends the parse.
const char kPresetTableHeader[] = "Preset Table Format";
const char kPresetTableOrderingHeader[] = "Preset Table Format with Ordering";

// Only LF ends a line: "a", LF, LF, "b" gives three lines with an empty one in the middle, and a
// final LF adds no empty line. Empty input gives no lines at all.
std::vector<std::string> SplitPresetLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : bytes)
    {
        if (c == '\n')
        {
            lines.push_back(std::move(line));
            // A moved-from string has unspecified content, so it is emptied before it collects the
            // next line.
            line.clear();
        }
        else if (c != '\r')
        {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

bool ReadIntAfterEquals(const std::string& line, int* pValue)
{
    const size_t equals = line.find('=');
    CString text(equals == std::string::npos ? line : line.substr(equals + 1));
    text.Trim();
    // strtoll reports overflow through errno and does not reset it on success, so a leftover
    // ERANGE would make a good number fail.
    errno = 0;
    char* pEnd = nullptr;
    const long long value = std::strtoll(text.GetString(), &pEnd, 10);
    // No digits were found, which counts as success with 0; a caller that needs a positive number
    // must test for it. Text after the digits is ignored: "=12 abc" gives 12.
    if (pEnd == text.GetString())
    {
        *pValue = 0;
        return true;
    }
    // A value such as 3000000000 fits long long but not int; it fails here and leaves *pValue
    // unchanged.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    *pValue = static_cast<int>(value);
    return true;
}

float ReadFloatText(const CString& text)
{
    CString trimmed = text;
    trimmed.Trim();
    return static_cast<float>(CrtAtof(trimmed.GetString()));
}

// Six decimals are kept, so 0.0000001 is written as "0.000000" and reads back as 0.
CString FormatPresetFloat(float value)
{
    return CString(CrtFormatF(value, 6));
}

// Each character becomes one space, so CR LF turns into two. The flag is never cleared here, so
// one flag can gather the result of many fields if the caller starts it at false.
CString PresetField(const CString& text, bool* pChanged)
{
    CString field = text;
    if (field.FindOneOf("\t\r\n") < 0)
        return field;
    field.Replace('\t', ' ');
    field.Replace('\r', ' ');
    field.Replace('\n', ' ');
    *pChanged = true;
    return field;
}

namespace
{

std::vector<CString> SplitAtTabs(const CString& text)
{
    std::vector<CString> columns;
    SplitString(text, columns, "\t", true, true);
    return columns;
}

// The lines in reading order, with the reasons a read fails.
class CPresetLineReader
{
public:
    CPresetLineReader(std::vector<std::string> lines, CString* pError) : m_lines(std::move(lines)), m_pError(pError) {}

    size_t Left() const { return m_lines.size() - m_next; }
    bool Line(std::string* pLine, const char* what)
    {
        if (m_next >= m_lines.size())
            return Fail(CString("it ends before ") + what);
        *pLine = m_lines[m_next++];
        return true;
    }
    bool Count(int* pValue, const char* what)
    {
        std::string line;
        if (!Line(&line, what))
            return false;
        if (!ReadIntAfterEquals(line, pValue))
            return Fail(CString("the ") + what + " is too large");
        return true;
    }
    // A count of lines that must follow.
    bool Holds(long long count, const char* what)
    {
        // Tested before the cast below, which would turn -1 into a huge count and give the wrong
        // reason.
        if (count < 0)
            return Fail(CString("the ") + what + " is negative");
        if (static_cast<unsigned long long>(count) > Left())
            return Fail(CString("the ") + what + " runs past the end of the file");
        return true;
    }
    bool Fail(const CString& why)
    {
        *m_pError = why;
        return false;
    }

private:
    std::vector<std::string> m_lines;
    size_t m_next = 0;
    CString* m_pError;
};

// n from "Float Array (n)": the number between the first "(" and ")".
int ArrayEntryCount(const CString& type, bool* pOk)
{
    // For "Float Array (8)" open is 12 and close is 14, so Mid(13, 1) yields "8".
    const int open = type.Find('(');
    const int close = type.Find(')');
    *pOk = true;
    // Without a usable pair of brackets the array has no entries, which is not an error.
    if (open < 0 || close <= open)
        return 0;
    int value = 0;
    *pOk = ReadIntAfterEquals(type.Mid(open + 1, close - open - 1).Std(), &value);
    return value;
}

// A row that names a kind of values must hold one. Exactly "Float" or
// "String" without values is what the writer makes of a parameter without
// programs or of empty strings, and stands (it changes nothing); any other
// type word without a value would leave the reader nothing to take.
bool RowHasValues(const CPresetTableRow& row, bool hasOrder)
{
    // The name is already cut off, so the type is column 0 and the ordering layout has one more
    // column before the values. Without ordering, a lone unknown type word fails, but the same
    // word followed by a value passes.
    const size_t leading = hasOrder ? 2 : 1;
    if (row.columns.empty() || row.columns.size() > leading || (hasOrder && row.columns.size() < 2))
        return true;
    const CString& type = row.columns[0];
    return type == "Float" || type == "String" || type.Left(11) == "Float Array";
}

bool ReadTableRows(CPresetLineReader& reader, CPresetTextFile* pFile)
{
    std::string header;
    if (!reader.Line(&header, "the header"))
        return false;
    std::vector<CString> columns = SplitAtTabs(CString(header));
    // One more than in RowHasValues, because the header line still has its name column.
    const size_t leading = pFile->hasOrder ? 3 : 2;
    for (size_t i = leading; i < columns.size(); i++)
    {
        if (i > leading)
            pFile->programNames += "\r\n";
        pFile->programNames += columns[i];
    }
    if (!reader.Holds(pFile->parameters, "number of parameters"))
        return false;
    for (int p = 0; p < pFile->parameters; p++)
    {
        std::string line;
        if (!reader.Line(&line, "its last parameter"))
            return false;
        CPresetTableRow row;
        // A line without a tab gets an empty name and is taken whole as the columns.
        const size_t tab = line.find('\t');
        row.name = CString(tab == std::string::npos ? std::string() : line.substr(0, tab));
        row.columns = SplitAtTabs(CString(tab == std::string::npos ? line : line.substr(tab + 1)));
        if (!row.columns.empty() && row.columns[0].Left(11) == "Float Array")
        {
            bool ok = true;
            const int entries = ArrayEntryCount(row.columns[0], &ok);
            // Holds has already set its own reason when it fails; only the overflow case still
            // needs one.
            if (!ok || !reader.Holds(entries, "array size"))
                return ok ? false : reader.Fail("the array size is too large");
            for (int i = 0; i < entries; i++)
            {
                // The result can be ignored because Holds has just confirmed that this many lines
                // remain.
                reader.Line(&line, "an array entry");
                std::vector<CString> values = SplitAtTabs(CString(line));
                // Entry lines still carry the leading columns. The minimum keeps the erase in
                // range for a short line, which then leaves an empty entry.
                values.erase(values.begin(), values.begin() + long(std::min(leading, values.size())));
                row.entries.push_back(std::move(values));
            }
        }
        if (!RowHasValues(row, pFile->hasOrder))
            return reader.Fail("the row of " + row.name + " holds no values");
        pFile->rows.push_back(std::move(row));
    }
    return true;
}

bool ReadFloats(CPresetLineReader& reader, long long count, std::vector<float>* pValues)
{
    // This check also rejects a negative count, and it is what lets the loop below ignore the
    // result of Line.
    if (!reader.Holds(count, "value count"))
        return false;
    std::string line;
    for (long long i = 0; i < count; i++)
    {
        reader.Line(&line, "a value");
        pValues->push_back(ReadFloatText(CString(line)));
    }
    return true;
}

bool ReadColumnBlocks(CPresetLineReader& reader, CPresetTextFile* pFile)
{
    // Each block takes at least a name, a type and a count line.
    if (!reader.Holds(3LL * pFile->parameters, "number of parameters"))
        return false;
    for (int p = 0; p < pFile->parameters; p++)
    {
        CPresetColumnBlock block;
        std::string line;
        if (!reader.Line(&line, "a parameter name"))
            return false;
        block.name = CString(line);
        if (!reader.Line(&line, "a parameter type"))
            return false;
        block.isArray = CString(line).Left(11) == "Float Array";
        if (block.isArray)
        {
            if (!reader.Count(&block.arrays, "number of arrays") || !reader.Count(&block.size, "array size"))
                return false;
            // Both signs are tested before multiplying, since -2 arrays of size -3 would give a
            // plausible count of 6.
            if (block.arrays < 0 || block.size < 0)
                return reader.Fail("an array count is negative");
            // The product is formed in long long: 100000 arrays of size 100000 would overflow an
            // int.
            if (!ReadFloats(reader, (long long)block.arrays * block.size, &block.values))
                return false;
        }
        else
        {
            int count = 0;
            if (!reader.Count(&count, "value count") || !ReadFloats(reader, count, &block.values))
                return false;
        }
        pFile->blocks.push_back(std::move(block));
    }
    return true;
}

}

bool ParsePresetTextFile(const std::string& bytes, CPresetTextFile* pFile, CString* pError)
{
    *pFile = CPresetTextFile();
    if (bytes.find('\0') != std::string::npos)
    {
        *pError = "it is not a text file";
        return false;
    }
    CPresetLineReader reader(SplitPresetLines(bytes), pError);
    std::string first;
    // Replaces the reason that Line has just stored with a plainer one.
    if (!reader.Line(&first, "its first line"))
        return reader.Fail("it is empty");
    // Only the text before the first tab decides the kind. Any first line other than the two table
    // headers selects the column layout.
    const CString kind = CString(first.substr(0, first.find('\t')));
    pFile->table = kind == kPresetTableHeader || kind == kPresetTableOrderingHeader;
    pFile->hasOrder = kind == kPresetTableOrderingHeader;
    std::string skipped;
    if (!reader.Count(&pFile->programs, "number of programs") ||
        !reader.Count(&pFile->parameters, "number of parameters") || !reader.Line(&skipped, "the parameters"))
        return false;
    // Count lines without a number were read as 0 and are turned away here.
    if (pFile->programs <= 0 || pFile->parameters <= 0)
        return reader.Fail("it holds no programs or no parameters");
    return pFile->table ? ReadTableRows(reader, pFile) : ReadColumnBlocks(reader, pFile);
}
