// Data given as hexadecimal text, as the network and serial components send
// and show it: two characters a byte, upper-case digits when shown.
#pragma once
#include "platform/base/String.h"

#include <cstdint>
#include <vector>

// Byte i is the pair at 2i, 2i+1; an odd last character is ignored. A pair
// that is not two hexadecimal digits gives 0, so the byte count is always
// half the text length.
std::vector<uint8_t> HexTextToBytes(const CString& text);
// Each byte as two upper-case digits, no separators.
CString BytesToHexText(const uint8_t* pBytes, size_t count);
