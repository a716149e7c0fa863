// Checks that the schematic readers apply to what a file claims: counts
// against sane limits and against the bytes the file still holds, and the
// error they raise. The records themselves are elsewhere.
#pragma once

class CArchive;
class CInstCustom;

// Counts are stored as signed 16-bit numbers.
constexpr int kMaxRecordCount = 32767;
// Deeper nesting than any real schematic; it keeps a damaged file from
// exhausting the stack.
constexpr int kMaxModuleDepth = 200;

// Throws CArchiveException (badSchema) with the formatted text.
[[noreturn]] void ThrowRecordError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Fails the load when count is negative, above kMaxRecordCount, or needs
// more than the bytes left at minBytes each. what names the count in the
// message; the module names where it was found.
void CheckRecordCount(CArchive& ar, int count, int minBytes, const char* what, CInstCustom* pModule);
// The same against a limit of the caller's (element counts of saved arrays).
void CheckCountWithin(CArchive& ar, long long count, long long limit, int minBytes, const char* what,
                      CInstCustom* pModule);

// Bytes still to read; UINT64_MAX when the file cannot tell.
unsigned long long ArchiveBytesLeft(CArchive& ar);
