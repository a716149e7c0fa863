// libFuzzer target: any bytes as the texts the device components read from
// their inputs. The first byte chooses the reader, the rest is the text.
// A reader must answer for every text without reading past it; what it
// answers must agree with the text's pieces. Built by the clang build
// folder (SCHEMATIC_FUZZ).
#include "components/io/phidgets/PhidgetsConn.h"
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
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size == 0)
        return 0;
    const CString text(std::string(reinterpret_cast<const char*>(pData) + 1, size - 1));
    switch (pData[0])
    {
    default: CheckPhidgetsConn(text); break;
    }
    return 0;
}
