// The count checks of the schematic readers and their error.
#include "core/RecordChecks.h"

#include "core/InstCustom.h"
#include "platform/base/Exception.h"
#include "platform/base/String.h"
#include "platform/file/Archive.h"
#include "platform/file/File.h"

#include <cstdarg>
#include <cstdint>

void ThrowRecordError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    CString text;
    text.FormatV(format, args);
    va_end(args);
    throw CArchiveException(CArchiveException::badSchema, text.Std());
}

unsigned long long ArchiveBytesLeft(CArchive& ar)
{
    CFile* pFile = ar.GetFile();
    if (!pFile || !pFile->HasKnownLength() || !ar.IsLoading())
        return UINT64_MAX;
    // A loading archive's flush gives back what it read ahead, so the file
    // position is the archive's own.
    ar.Flush();
    const uint64_t length = pFile->GetLength();
    const uint64_t position = pFile->GetPosition();
    return length > position ? length - position : 0;
}

void CheckRecordCount(CArchive& ar, int count, int minBytes, const char* what, CInstCustom* pModule)
{
    CheckCountWithin(ar, count, kMaxRecordCount, minBytes, what, pModule);
}

void CheckCountWithin(CArchive& ar, long long count, long long limit, int minBytes, const char* what,
                      CInstCustom* pModule)
{
    const char* pName = pModule ? pModule->GetCaption().GetString() : "";
    if (count < 0 || count > limit)
        ThrowRecordError("Schematic Load: %s %lld in module \"%s\" is out of range", what, count, pName);
    // Small counts cannot make a big allocation: the reads themselves fail
    // at the end of the file.
    if (count <= 64)
        return;
    const unsigned long long left = ArchiveBytesLeft(ar);
    if (static_cast<unsigned long long>(count) * static_cast<unsigned long long>(minBytes) > left)
        ThrowRecordError("Schematic Load: %s %lld in module \"%s\" needs more data than the file holds (%llu bytes)",
                         what, count, pName, left);
}
