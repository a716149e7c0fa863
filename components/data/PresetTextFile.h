// The preset text file format: a whole file read and checked into a model
// before anything of it is applied (the table layout and the older column
// layout), and the pieces the writer composes. No components here.
#pragma once
#include "platform/base/String.h"

#include <string>
#include <vector>

extern const char kPresetTableHeader[];
extern const char kPresetTableOrderingHeader[];

// One table row: the name (text before the first tab) and the rest split
// at tabs; an array row keeps its entry lines, leading columns removed.
struct CPresetTableRow
{
    CString name;
    std::vector<CString> columns;
    std::vector<std::vector<CString>> entries;
};

// One column-layout block: the values in file order.
struct CPresetColumnBlock
{
    CString name;
    bool isArray = false;
    int arrays = 0;         // arrays: a x size values, array by array
    int size = 0;
    std::vector<float> values;
};

struct CPresetTextFile
{
    bool table = false;
    bool hasOrder = false;          // the ordering layout
    int programs = 0;
    int parameters = 0;
    // Table layout: the header's program columns, joined by CR LF.
    CString programNames;
    std::vector<CPresetTableRow> rows;
    std::vector<CPresetColumnBlock> blocks;
};

// Reads the whole file. False, with *pError saying why, for a file that is
// not text, is empty, cut short or claims counts it does not hold; the
// model is then incomplete and must not be applied.
bool ParsePresetTextFile(const std::string& bytes, CPresetTextFile* pFile, CString* pError);

// The file's lines: bytes up to each LF, every CR dropped.
std::vector<std::string> SplitPresetLines(const std::string& bytes);
// The number after the first "=" of a line (the whole line without one),
// trimmed; 0 when not a number. False when it does not fit 32 bits.
bool ReadIntAfterEquals(const std::string& line, int* pValue);
// A trimmed line as a float; 0 when not a number ("C" notation, whatever
// the locale).
float ReadFloatText(const CString& text);
// "%f" in the "C" locale.
CString FormatPresetFloat(float value);
// A text as one field: tabs, CR and LF become spaces (the format has no
// escapes); *pChanged is set when any did.
CString PresetField(const CString& text, bool* pChanged);
