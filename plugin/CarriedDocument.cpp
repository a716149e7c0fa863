// The carried document, read once per process.
#include "plugin/CarriedDocument.h"

#include "plugin/PluginInstance.h"
#include "plugin/PluginLog.h"
#include "plugin/PluginPayload.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace
{
// Finds the file that holds the anchor's code through the dynamic linker and reads the carried
// document from it, once; threads that call meanwhile wait for that read. Whether it worked shows
// in the record's error, and a failure is kept, not retried.
std::string BinaryPathOf(const void* anchor)
{
    Dl_info info {};
    if (dladdr(anchor, &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    return info.dli_fname;
}
}

const CCarriedDocument& CarriedDocument(const void* anchor)
{
    static CCarriedDocument s_document;
    static std::once_flag s_once;
    std::call_once(s_once, [anchor]
    {
        CPluginLog::InstallMessageSink();
        if (!ReadPluginPayload(BinaryPathOf(anchor), &s_document.bytes, &s_document.error))
            return;
        ReadPluginDocumentFields(s_document.bytes, &s_document.fields, &s_document.error);
    });
    return s_document;
}
