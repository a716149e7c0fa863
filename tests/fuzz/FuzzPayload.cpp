// libFuzzer target: any bytes as an exported program file, taken through
// the run-time's start-up and document load as the executable takes its
// own file: the payload trailer and its entries (library entries written
// into a private application-data folder), the schematic entry plain or
// zipped, the start-up header, then the whole document stream (fields,
// bitmap store, top module, tail) into a fresh document, which compiles.
// The same bytes are also opened as the editor opens a file (`-edit`): a
// file that opens is saved and the saved file must open again.
// Every input must end cleanly, loaded or refused with a message.
// HOME, XDG_DATA_HOME and the settings file point into a temporary folder,
// removed at exit. Built by the clang build folder (SCHEMATIC_FUZZ).
#include "app/ExeApp.h"
#include "app/ExeDocument.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "core/InstFactory.h"
#include "platform/ui/MessageRecorder.h"
#include "FuzzScratchFile.h"

#include <cstdint>
#include <cstdio>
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

namespace
{
// The editor's open of the file; what opens is written as a save writes it
// and that must open again.
void OpenForEditAndReopen(const std::string& path)
{
    std::string saved;
    {
        CEXEDoc doc;
        CString error;
        if (doc.OpenForEdit(path, &error))
            saved = doc.WriteEditedStream();
        StopDocumentAudio();
    }
    if (saved.empty())
        return;
    const std::string again = Home() + "/saved";
    if (!WriteScratchFile(again, reinterpret_cast<const uint8_t*>(saved.data()), saved.size()))
        return;
    CEXEDoc reopened;
    CString error;
    if (!reopened.OpenForEdit(again, &error))
        std::abort();
    StopDocumentAudio();
}
}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-payload-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    Home() = pattern;
    std::atexit(RemoveHome);
    ::setenv("HOME", pattern.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (pattern + "/documents").c_str(), 1);
    ::setenv("SCHEMATIC_SETTINGS_FILE", (pattern + "/settings.ini").c_str(), 1);
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    const std::string path = Home() + "/program";
    if (!WriteScratchFile(path, pData, size))
        return 0;

    CMessageRecorder messages;      // every refusal is a message box
    static CEXEApp app;
    // The interpreter library is not what is fuzzed: any library that is
    // already loaded passes the check.
    static const bool s_libraryNamed = (app.SetInterpreterLibraryNames({ "libc.so.6" }), true);
    (void)s_libraryNamed;
    if (!app.LoadPayload(CString(path.c_str())))
        std::abort();
    if (GetSchematicFile() != nullptr)
    {
        CEXEDoc doc;
        doc.LoadFromPayload();
        StopDocumentAudio();
    }
    FreeSchematicFile();
    OpenForEditAndReopen(path);
    return 0;
}
