// Reading the plug-in's own document from the payload of its binary. The
// trailer walk (and its refusal of a trailer that does not fit the file) is
// the run-time's PayloadExtractor's.
#include "plugin/PluginPayload.h"

#include "app/PayloadExtractor.h"
#include "app/PayloadFormat.h"
#include "app/PluginDocument.h"
#include "settings/AppFolders.h"
#include "platform/base/Exception.h"
#include "platform/file/File.h"

namespace
{
// Finds the document entry in a binary's payload and returns its bytes unscrambled, or a reason
// for the user. The extractor walks the trailer and yields each entry's name, offset and size; the
// file is then opened again by the same path to read the bytes.
CString DescribeTrailerResult(int result)
{
    // Called only after a failure: a success code would fall to the default and read as damage.
    switch (result)
    {
    case kPayloadCannotOpen: return "the plug-in's binary cannot be opened";
    case kPayloadInvalidSignature: return "the plug-in's binary carries no document (no payload)";
    case kPayloadNothingToDo: return "the plug-in's payload is empty";
    default: return "the plug-in's payload is damaged";
    }
}

bool ReadEntry(const CString& path, const PayloadEntry& entry, std::vector<uint8_t>* pDocument)
{
    CFile file;
    if (!file.OpenForReading(path.GetString()))
        return false;
    try
    {
        pDocument->assign(entry.m_size, 0);
        file.Seek(int64_t(entry.m_offset), CFile::begin);
        // An empty entry skips the read; 0 then equals its size, so it succeeds with an empty
        // document.
        const size_t read = entry.m_size > 0 ? file.Read(pDocument->data(), entry.m_size) : 0;
        file.Abort();
        if (read != entry.m_size)
            return false;
    }
    catch (const CException&)
    {
        file.Abort();
        return false;
    }
    // Done in place, and only once the full count has arrived.
    UnscramblePayloadBytes(pDocument->data(), pDocument->size(), 0);
    return true;
}
}

bool ReadPluginPayload(const std::string& posixPath, std::vector<uint8_t>* pDocument, CString* pError)
{
    pDocument->clear();
    const CString path = SystemPathFromPosix(posixPath);
    PayloadExtractor extractor;
    const int result = extractor.ReadPayload(path);
    if (result != kPayloadSuccess)
    {
        *pError = DescribeTrailerResult(result);
        return false;
    }
    for (uint32_t i = 0; i < extractor.GetCount(); i++)
    {
        const PayloadEntry& entry = extractor.GetEntry(int(i));
        // The first entry of this name decides: a later duplicate is not tried, even if reading
        // the first fails.
        if (entry.m_name != kPluginDocumentEntryName)
            continue;
        if (!ReadEntry(path, entry, pDocument))
        {
            // A short read or an exception can leave zeros or still scrambled bytes here, so the
            // caller gets an empty vector instead.
            pDocument->clear();
            *pError = "the plug-in's document cannot be read whole";
            return false;
        }
        return true;
    }
    *pError = "the plug-in's payload holds no document";
    return false;
}
