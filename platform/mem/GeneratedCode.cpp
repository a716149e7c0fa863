// What the entry trampoline calls when it is handed a pointer generated code
// cannot use. The trampoline itself is EntryTrampoline.S.
#include "platform/mem/GeneratedCode.h"

#include <cstdio>
#include <cstdlib>

// Called by the trampoline only (a tail jump with its arguments untouched).
extern "C" [[noreturn]] void GeneratedCodeBadEntry(const void* code, const void* dataBase)
{
    std::fprintf(stderr,
                 "Entering generated code at %p with data base %p: the code must be non-null and both must lie below "
                 "2 GB, the only memory generated code can address. Aborting.\n",
                 code, dataBase);
    std::fflush(stderr);
    std::abort();
}
