// Bytes written as hexadecimal text, two digits a byte, and back: what the
// serial and network components send and show in their hex mode.
#pragma once
#include <cstdint>
#include <string>

// Each pair of characters from the start is one byte; a trailing odd
// character is ignored, and a pair that is not two hexadecimal digits
// gives 0 (so a slip in one pair never shifts the bytes after it).
std::string HexTextToBytes(const std::string& text);
// Each byte as two upper-case digits, no separators.
std::string BytesToHexText(const uint8_t* pBytes, size_t count);
