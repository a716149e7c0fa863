// The IR code texts.
#include "components/io/phidgets/IRCodeText.h"

#include "platform/base/TextSplit.h"
#include "platform/crt/CrtNumber.h"
#include "platform/crt/HexBytes.h"

#include <cstdio>

namespace
{
// The board reads at most this many data bytes of a code.
constexpr size_t kMaxDataBytes = 16;

// The timing fields in the order of the text.
constexpr int32_t PhidgetsIRCodeInfo::*kTimingFields[] = {
    &PhidgetsIRCodeInfo::bitCount,    &PhidgetsIRCodeInfo::encoding,    &PhidgetsIRCodeInfo::lengthType,
    &PhidgetsIRCodeInfo::gap,         &PhidgetsIRCodeInfo::trail,       &PhidgetsIRCodeInfo::headerPulse,
    &PhidgetsIRCodeInfo::headerSpace, &PhidgetsIRCodeInfo::onePulse,    &PhidgetsIRCodeInfo::oneSpace,
    &PhidgetsIRCodeInfo::zeroPulse,   &PhidgetsIRCodeInfo::zeroSpace,
};
// Eleven fields at present. kFewestPieces is built on this number (11 + 1 + 4 = 16), so a field
// added to the table has to be added there too.
constexpr size_t kTimingCount = sizeof(kTimingFields) / sizeof(kTimingFields[0]);
// Timing fields, at least "|" or one repeat value, and the four last pieces.
constexpr size_t kFewestPieces = 16;

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at each position and
// the loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string TrimmedBlanks(const std::string& text)
{
    // A text of blanks alone ends here as "". Past this test a non-blank character exists, so the
    // search from the end below finds one too.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
}

std::string LowerCaseHex(const uint8_t* pData, int length)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    // A null pointer gives "" whatever the length. The high half of a byte comes first, so 0xA5
    // becomes "a5".
    for (int i = 0; pData && i < length; ++i)
    {
        text += kDigits[pData[i] >> 4];
        text += kDigits[pData[i] & 15];
    }
    return text;
}

std::string FormatIRCodeInfo(const PhidgetsIRCodeInfo& info)
{
    std::string text;
    for (size_t i = 0; i < kTimingCount; ++i)
        text += (i ? "," : "") + std::to_string(info.*kTimingFields[i]);
    // A zero ends the sequence and is written as the bar: 100, 200, 0 gives ",100,200,|". When no
    // entry is zero the loop runs out and no bar is written, which ParseIRCodeInfo relies on.
    for (int32_t value : info.repeat)
    {
        if (value == 0)
        {
            text += ",|";
            break;
        }
        text += "," + std::to_string(value);
    }
    // The mask goes out as raw characters. It has no terminating zero when all its bytes are in
    // use, so the length is counted within the array and passed to append.
    size_t maskLength = 0;
    while (maskLength < sizeof(info.toggleMask) && info.toggleMask[maskLength] != 0)
        ++maskLength;
    text += "," + std::to_string(info.minRepeat) + ",";
    text.append(reinterpret_cast<const char*>(info.toggleMask), maskLength);
    text += "," + std::to_string(info.carrierFrequency) + "," + std::to_string(info.dutyCycle);
    return text;
}

bool ParseIRCodeInfo(const std::string& text, PhidgetsIRCodeInfo& info)
{
    std::vector<CString> pieces;
    SplitString(CString(text), pieces, ",", false, false);
    if (pieces.size() < kFewestPieces)
        return false;
    size_t next = 0;
    for (size_t i = 0; i < kTimingCount; ++i)
        info.*kTimingFields[i] = CrtAtoi(pieces[next++].GetString());
    // Mirrors the writer: the full count is tested before a piece is taken, so after a complete
    // sequence the next piece is already the minimum repeat count and not a bar.
    for (int repeat = 0;; ++repeat)
    {
        if (repeat == PhidgetsIRCodeInfo::kRepeatCount)
            break;
        if (next >= pieces.size())
            return false;
        const CString& piece = pieces[next++];
        if (piece == "|")
            break;
        info.repeat[repeat] = CrtAtoi(piece.GetString());
    }
    // The first size check does not cover this: a longer repeat sequence uses up pieces, and 16
    // pieces with three repeat values and a bar leave one where four are needed.
    if (pieces.size() - next < 4)
        return false;
    info.minRepeat = CrtAtoi(pieces[next++].GetString());
    const std::string& mask = pieces[next++].Std();
    // Bytes past the end of the piece are set to zero, which is where FormatIRCodeInfo stops
    // reading. A longer piece is cut to the array's size.
    for (size_t i = 0; i < sizeof(info.toggleMask); ++i)
        info.toggleMask[i] = i < mask.size() ? static_cast<uint8_t>(mask[i]) : 0;
    info.carrierFrequency = CrtAtoi(pieces[next++].GetString());
    info.dutyCycle = CrtAtoi(pieces[next].GetString());
    return true;
}

bool ParseIRSendText(const std::string& text, std::vector<uint8_t>* pData, PhidgetsIRCodeInfo* pInfo)
{
    std::string oneLine = text;
    // The comma with its line break has to be replaced first. In the other order "a,\r\nb" would
    // become "a,,b", with an empty piece in the middle, instead of "a,b".
    ReplaceAll(oneLine, ",\r\n", ",");
    ReplaceAll(oneLine, "\r\n", ",");
    oneLine = TrimmedBlanks(oneLine);
    const size_t comma = oneLine.find(',');
    if (comma == std::string::npos)
        return false;
    PhidgetsIRCodeInfo info;
    if (!ParseIRCodeInfo(oneLine.substr(comma + 1), info))
        return false;
    const std::string data = HexTextToBytes(oneLine.substr(0, comma));
    // The library reads bit count bits out of the data: fewer bytes would
    // have it read past them.
    const int64_t bytesRead = (static_cast<int64_t>(info.bitCount) + 7) / 8;
    // A bit count of 12 needs (12 + 7) / 8 = 2 bytes, so one byte of data is refused. The sum is
    // made in 64 bits so that a huge bit count cannot overflow it.
    if (info.bitCount < 1 || static_cast<int64_t>(data.size()) < bytesRead || data.size() > kMaxDataBytes)
        return false;
    // Both results are written after the last check, so a refused text leaves the caller's data
    // and record unchanged.
    pData->assign(data.begin(), data.end());
    *pInfo = info;
    return true;
}
