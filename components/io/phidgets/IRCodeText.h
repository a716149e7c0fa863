// The IR transceiver's code texts: received data as hex, a learned code as
// its full text (hex, then the code description), and the reading of such a
// text back into the bytes and record a transmission takes. Any thread.
#pragma once
#include "platform/devices/phidgets/PhidgetsRecords.h"

#include <cstdint>
#include <string>
#include <vector>

// Each byte as two lower-case hex digits; a length of 0 or less gives "".
// Also the RFID tag's text.
std::string LowerCaseHex(const uint8_t* pData, int length);

// The description part of a code text: the eleven timing fields, the
// repeat sequence ("|" after the last value unless all 26 are set), the
// minimum repeat count, the toggle mask's bytes up to its first zero, the
// carrier frequency and the duty cycle; comma-separated, in decimal.
std::string FormatIRCodeInfo(const PhidgetsIRCodeInfo& info);
// The reverse, over a record the caller zeroed; false (record partly
// filled) when pieces are missing.
bool ParseIRCodeInfo(const std::string& text, PhidgetsIRCodeInfo& info);

// A code text as the "Code" input gives it (one line, or pieces on lines of
// their own) read into the data bytes and the record. False when it has no
// comma, the description does not parse, or the data does not hold what the
// library will read: at least bit count / 8 bytes (rounded up, bit count at
// least 1) and at most 16.
bool ParseIRSendText(const std::string& text, std::vector<uint8_t>* pData, PhidgetsIRCodeInfo* pInfo);
