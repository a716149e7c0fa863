// libFuzzer target: any bytes as the texts users give the Phidgets boards.
// The first byte chooses the text: the connection text, the LCD's size
// text and a text laid out on its rows, or an IR code text to send. What
// is read must stay within what the board takes: a known screen, rows no
// more than the screen has, IR data the library can read whole. Built by
// the clang build folder (SCHEMATIC_FUZZ).
#include "components/io/phidgets/IRCodeText.h"
#include "components/io/phidgets/PhidgetsConn.h"
#include "components/io/phidgets/TextLcdLayout.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void FuzzLcd(const std::string& text, uint8_t shape)
{
    int code = 7;
    if (ParseLcdScreenSize(text, &code) && (code < 2 || code > 12))
        std::abort();
    const int rows = LcdRows(code);
    const int columns = LcdColumns(code);
    const std::vector<std::string> lines = LayoutLcdText(text, rows, columns);
    if (lines.size() != (text.empty() ? 2u : static_cast<size_t>(rows)))
        std::abort();
    int row = -1, column = -1;
    if (LcdCharacterCell(static_cast<int8_t>(shape) * 3, rows, columns, &row, &column)
        && (row < 0 || row >= rows || column < 0 || column >= columns))
        std::abort();
}

void FuzzIR(const std::string& text)
{
    std::vector<uint8_t> data;
    PhidgetsIRCodeInfo info;
    if (!ParseIRSendText(text, &data, &info))
        return;
    if (data.size() > 16 || info.bitCount < 1 || (static_cast<int64_t>(info.bitCount) + 7) / 8 > int64_t(data.size()))
        std::abort();
    // A code that was read writes a text that is read again.
    PhidgetsIRCodeInfo again;
    if (!ParseIRCodeInfo(FormatIRCodeInfo(info), again))
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(pData) + 1, size - 1);
    switch (pData[0] % 3)
    {
    case 0: ParsePhidgetsConn(CString(text)); break;
    case 1: FuzzLcd(text, pData[0]); break;
    default: FuzzIR(text); break;
    }
    return 0;
}
