// libFuzzer target: a module record in the resource layout (uint32 length,
// uint16 version, type id, record) is loaded into a fresh engine's top
// module, the engine loading as a document load has it; a refused record
// must leave nothing on the engine's after-load list. What loads is
// finished as a document load finishes it (wireless links, each
// component's after-load step), compiled and run for a block; then saved,
// and what is saved must load again. A damaged record may only end in a
// CException. Built by the clang build folder (SCHEMATIC_FUZZ).
#include "audio/StreamProgram.h"
#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/ui/MessageRecorder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

// Loads a record (type id first) into a new top module, with the engine's
// loading flag up as a document load has it (components then join the
// after-load list); null when the record is refused.
std::unique_ptr<CInstCustom> Load(CSynth* pSynth, std::vector<uint8_t> bytes, int version)
{
    auto pTop = std::make_unique<CInstCustom>(pSynth, nullptr, GetSymbolByKind(1), 10, 10);
    pSynth->SetLoading(true);
    try
    {
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        int16_t typeId;
        ar >> typeId;
        pTop->LoadBin(ar, version);
        ar.Close();
    }
    catch (const CException&)
    {
        pTop.reset();
    }
    pSynth->SetLoading(false);
    return pTop;
}

std::vector<uint8_t> Save(CInstCustom* pModule)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    pModule->SaveBin(ar);
    ar.Close();
    const uint8_t* p = file.GetData();
    return p ? std::vector<uint8_t>(p, p + file.GetLength()) : std::vector<uint8_t>();
}

}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    SymbolLibrary::Build();
    // Every family's own record data is fuzzed too, not only the core's.
    RegisterAllKinds(CInstFactory::Instance());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    uint32_t length;
    uint16_t version;
    std::memcpy(&length, data, 4);
    std::memcpy(&version, data + 4, 2);
    // The length field is not trusted: the bytes that are there are read.
    std::vector<uint8_t> record(data + 6, data + size);

    CMessageRecorder messages;      // damaged links are reported in message boxes
    // One engine for the run: building one starts its threads. It lives as
    // long as the process: destroyed by exit it would reach the audio paths'
    // process-wide objects, which exit destroys first (built after it).
    static CSynth& synth = *new CSynth;
    std::unique_ptr<CInstCustom> pTop = Load(&synth, record, version);
    if (!pTop)
    {
        // A refused record leaves none of its components on the list; the
        // pass would read them after their deletion.
        if (synth.MarkAfterLoad().count != 0)
            std::abort();
        synth.RunAfterLoad();
        return 0;
    }
    // As a document load ends: stored wireless paths become links, the
    // components finish their loading, and the engine compiles and plays.
    synth.ResolveAllWireless();
    synth.RunAfterLoad();
    synth.Compile(true);
    if (synth.GetProgram().IsBuilt())
    {
        CGlobalAudioLock lock;
        synth.GetProgram().RunSamples(64);
    }

    std::vector<uint8_t> saved;
    try
    {
        saved = Save(pTop.get());
    }
    catch (const CException&)
    {
        return 0;       // more than a record can hold
    }
    // What was loaded is written in the current layout, which must load.
    // The first tree goes first, as a document closes before the next one
    // opens: components that hold one engine-wide slot (the extra left and
    // right outputs) refuse a second while the first is alive.
    pTop.reset();
    std::unique_ptr<CInstCustom> pAgain = Load(&synth, saved, CurrentFileVersion());
    if (!pAgain)
        std::abort();
    // Its components finish their loading before it goes, as a document's
    // do: the after-load list must not keep them past their deletion.
    synth.RunAfterLoad();
    return 0;
}

// The script interpreter keeps its objects in pages it maps itself, which
// the leak checker does not scan, and never finishes before exit: the
// library's own allocations (its objects' bodies, their tables, the data of
// the objects ours wrap, which the interpreter's allocator makes) are
// reported as leaked. Only those are suppressed: everything of ours is
// either reachable from our own memory (the low heap registers its arenas
// as roots) or a leak.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libruby-3.1.so\n";
}
