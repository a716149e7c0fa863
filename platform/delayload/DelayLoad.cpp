// The resolver behind the delay-load stubs: the first call of a stubbed
// function loads its library, looks the function up, fills the stub's slot
// and runs it. The stubs and their tables are generated; DelayLoadEntry.S
// saves the call's arguments around the resolver.
#include "platform/delayload/DelayLoad.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

// The generated tables (cmake/delayload-stubs.sh).
extern "C"
{
extern const uint8_t delayload_symbol_library[];
extern const uint32_t delayload_symbol_offsets[];
extern const uint32_t delayload_library_offsets[];
extern const char delayload_symbol_names[];
extern const char delayload_library_names[];
extern void* delayload_slots[];
}

namespace
{
constexpr uint32_t kMaxLibraries = 256;     // the symbol table stores one byte
std::atomic<void*> s_handles[kMaxLibraries];

const char* LibraryName(uint32_t library)
{
    return delayload_library_names + delayload_library_offsets[library];
}

// Like the loader when a needed library is missing at start: the program
// cannot go on without it, so it says which and stops with the loader's
// status, rather than crash later on a null function.
[[noreturn]] void Fail(const char* what, const char* name, const char* reason)
{
    std::fprintf(stderr, "error while loading shared libraries: %s %s: %s\n", what, name, reason ? reason : "unknown");
    std::fflush(stderr);
    _exit(127);
}

void* LibraryHandle(uint32_t library)
{
    void* handle = s_handles[library].load(std::memory_order_acquire);
    if (handle)
        return handle;
    // Global, as the loader would have mapped it at start: a library loaded
    // later (a plug-in of GTK's, say) finds its symbols the usual way.
    // Two threads may both open it; the second open only counts a reference.
    handle = dlopen(LibraryName(library), RTLD_NOW | RTLD_GLOBAL);
    if (!handle)
        Fail("cannot open", LibraryName(library), dlerror());
    s_handles[library].store(handle, std::memory_order_release);
    return handle;
}
} // namespace

extern "C" void* DelayLoadResolve(uint32_t index)
{
    const char* name = delayload_symbol_names + delayload_symbol_offsets[index];
    void* function = dlsym(LibraryHandle(delayload_symbol_library[index]), name);
    if (!function)
        Fail("cannot find", name, dlerror());
    __atomic_store_n(&delayload_slots[index], function, __ATOMIC_RELEASE);
    return function;
}
