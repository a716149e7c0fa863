// libFuzzer target: any bytes as an exported plug-in's binary, taken as the
// shell takes its own file: the payload trailer, the "mod.vst" entry
// unscrambled, the document's fields, then the whole document (plain or
// zipped) into an instance of its own, which runs one block with no port
// connected. Every input must end cleanly: refused with a reason, or an
// instance that runs. HOME, XDG_DATA_HOME and the settings file point into
// a temporary folder, removed at exit. Built by the clang build folder
// (SCHEMATIC_FUZZ).
#include "plugin/PluginInstance.h"
#include "plugin/PluginPayload.h"
#include "platform/ui/MessageRecorder.h"
#include "FuzzScratchFile.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
std::string& Home()
{
    static std::string s_home;
    return s_home;
}

void RemoveHome()
{
    std::error_code ignored;
    if (!Home().empty())
        std::filesystem::remove_all(Home(), ignored);
}
}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-plugin-payload-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    Home() = pattern;
    std::atexit(RemoveHome);
    ::setenv("HOME", pattern.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (pattern + "/documents").c_str(), 1);
    ::setenv("SCHEMATIC_SETTINGS_FILE", (pattern + "/settings.ini").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    const std::string path = Home() + "/plugin.so";
    if (!WriteScratchFile(path, pData, size))
        return 0;
    CMessageRecorder messages;
    std::vector<uint8_t> document;
    CString error;
    if (!ReadPluginPayload(path, &document, &error))
    {
        if (error.IsEmpty())
            std::abort();       // a refusal always says why
        return 0;
    }
    CPluginDocumentFields fields;
    if (!ReadPluginDocumentFields(document, &fields, &error))
        return 0;
    std::unique_ptr<CPluginInstance> instance = CPluginInstance::Create(document, 44100.0, &error);
    if (!instance)
    {
        if (error.IsEmpty())
            std::abort();
        return 0;
    }
    instance->Run(64);
    return 0;
}
