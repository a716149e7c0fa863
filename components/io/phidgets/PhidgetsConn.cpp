// Reading the connection text.
#include "components/io/phidgets/PhidgetsConn.h"

#include "platform/base/TextSplit.h"
#include "platform/crt/CrtNumber.h"

#include <algorithm>
#include <vector>

// Turns the comma-separated connection text into a serial number and a way to open the board,
// chosen by the number of pieces. Three pieces are ambiguous, so the dot test decides whether the
// last is a password or a port.
bool LooksLikeDottedAddress(const std::string& text)
{
    const size_t first = text.find('.', 1);
    if (first == std::string::npos)
        return false;
    const size_t second = text.find('.', std::max<size_t>(first + 1, 3));
    if (second == std::string::npos)
        return false;
    return text.find('.', std::max<size_t>(second + 1, 5)) != std::string::npos;
}

CPhidgetsConn ParsePhidgetsConn(const CString& text)
{
    std::vector<CString> pieces;
    SplitString(text, pieces, ",", true, true);
    CPhidgetsConn conn;
    const size_t n = pieces.size();
    if (n == 0)
        return conn;
    conn.serial = CrtAtoi(pieces[0].GetString());
    if (n == 1)
        return conn;
    conn.server = pieces[1].Std();
    if (n == 2)
    {
        conn.way = CPhidgetsConn::EWay::Remote;
        return conn;
    }
    if (n == 3 && !LooksLikeDottedAddress(conn.server))
    {
        conn.way = CPhidgetsConn::EWay::Remote;
        conn.password = pieces[2].Std();
        return conn;
    }
    conn.way = CPhidgetsConn::EWay::RemoteIP;
    conn.port = CrtAtoi(pieces[2].GetString());
    if (n >= 4)
        conn.password = pieces[3].Std();
    return conn;
}
