// libFuzzer target: any bytes as a stored module file of the toolbox, read
// as the toolbox reads one: its header only, then header and module (a
// module of no engine and no parent), then the lazy module read. Every
// input must end cleanly, read or refused with its load error. Built by the
// clang build folder (SCHEMATIC_FUZZ).
#include "app/ModuleFile.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "core/InstFactory.h"
#include "platform/ui/MessageRecorder.h"
#include "settings/AppFolders.h"
#include "FuzzScratchFile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static const std::string path = "/tmp/fuzz-module-" + std::to_string(getpid()) + ".hsm";
    if (!WriteScratchFile(path, pData, size))
        return 0;
    CMessageRecorder messages;
    const CString systemPath = SystemPathFromPosix(path);
    CModuleFileEntry header;
    header.Load(systemPath, true);
    CModuleFileEntry entry;
    if (entry.Load(systemPath, false))
        entry.EnsureLoaded();
    if (header.Load(systemPath, true))
        header.EnsureLoaded();
    return 0;
}
