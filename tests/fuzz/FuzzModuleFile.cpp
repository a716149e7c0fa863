// libFuzzer target: any bytes as a stored module file of the toolbox, read
// as the toolbox reads one: its header only, then header and module (a
// module of no engine and no parent), then the lazy module read, the forced
// analysis and the insertion of a copy into a module of an engine. Every
// input must end cleanly, read or refused with its load error; a refused
// insertion leaves the target as it was. Built by the clang build folder
// (SCHEMATIC_FUZZ).
#include "app/ModuleFile.h"
#include "audio/Synth.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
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
    {
        header.Analyse(true);
        CSynth synth;
        CInstCustom target(&synth, nullptr, nullptr, 0, 0);
        CInstCustom* pCopy = header.CreateInstance(&target, 17, 9, 8.0f);
        if ((pCopy != nullptr) != (target.GetContents()->GetInstCount() == 1))
            __builtin_trap();   // a refused copy must leave nothing behind
    }
    return 0;
}
