// The settings file text: a tree of keys to text and back. Reading and
// writing the file itself (atomically) is the store's.
//
// Format (ASCII; any byte of a name or value survives through escapes):
//   ; comment              blank lines and lines opening with ';' or '#' are skipped
//   [ROOT\key\path]        a key; its ancestors exist too. Path parts are
//                          percent-escaped (%25 for '%'; '[', ']', controls
//                          and bytes from 0x7F up as %HH)
//   "name" = type:payload  a value of the last key above
// Names and text payloads are double-quoted with \\ \" \n \r \t \xHH escapes.
// type:payload is one of
//   sz:"text"  expand_sz:"text"   text plus its terminating zero
//   dword:0x0000002A              4 bytes, little-endian
//   binary:01FF                   hex bytes (none for an empty value)
//   <type>:hex:01FF               any other data of any type; <type> may be
//                                 sz, expand_sz, binary, dword or typeN (N decimal)
#pragma once
#include <string>
#include <string_view>

class CSettingsKey;

// Text of every key below top (top itself is the nameless parent of roots).
std::string FormatSettingsText(const CSettingsKey& top);

// Adds what text holds below top. On malformed text answers false with
// *pError = "line N: what is wrong"; top may then hold part of the text.
bool ParseSettingsText(std::string_view text, CSettingsKey& top, std::string* pError);
