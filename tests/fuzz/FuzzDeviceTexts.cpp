// libFuzzer target: any bytes as the texts the device components read from
// their inputs. The first byte chooses the reader, the rest is the text.
// A reader must answer for every text without reading past it; what it
// answers must agree with the text's pieces. Built by the clang build
// folder (SCHEMATIC_FUZZ).
#include "components/io/phidgets/IRCodeText.h"
#include "components/io/phidgets/PhidgetsConn.h"
#include "components/io/phidgets/TextLcdLayout.h"
#include "platform/base/TextSplit.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// A board's "Conn": the way of opening follows the number of pieces.
void CheckPhidgetsConn(const CString& text)
{
    const CPhidgetsConn conn = ParsePhidgetsConn(text);
    std::vector<CString> pieces;
    SplitString(text, pieces, ",", true, true);
    const size_t n = pieces.size();
    using EWay = CPhidgetsConn::EWay;
    const bool local = conn.way == EWay::Local;
    if (local != (n <= 1))
        std::abort();
    if (n == 0 && conn.serial != -1)
        std::abort();
    if (conn.way == EWay::RemoteIP && (n < 3 || (n == 3 && !LooksLikeDottedAddress(conn.server))))
        std::abort();
    if (!local && conn.server != pieces[1].Std())
        std::abort();
}

// The LCD's "Size" and "Text": a known screen, one text a row (two to
// clear), a character cell on the screen.
void CheckLcdText(const std::string& text)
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
    const int position = static_cast<int>(text.size() % 200) - 20;
    if (LcdCharacterCell(position, rows, columns, &row, &column)
        && (row < 0 || row >= rows || column < 0 || column >= columns))
        std::abort();
}

// The IR "Code" to send: only data the library can read whole, and a
// description that reads again once written.
void CheckIRCode(const std::string& text)
{
    std::vector<uint8_t> data;
    PhidgetsIRCodeInfo info;
    if (!ParseIRSendText(text, &data, &info))
        return;
    if (data.size() > 16 || info.bitCount < 1 || (int64_t(info.bitCount) + 7) / 8 > int64_t(data.size()))
        std::abort();
    PhidgetsIRCodeInfo again;
    if (!ParseIRCodeInfo(FormatIRCodeInfo(info), again))
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size == 0)
        return 0;
    const CString text(std::string(reinterpret_cast<const char*>(pData) + 1, size - 1));
    switch (pData[0])
    {
    case 1: CheckLcdText(text.Std()); break;
    case 2: CheckIRCode(text.Std()); break;
    default: CheckPhidgetsConn(text); break;
    }
    return 0;
}
