// Loads the vision module (the calls of Entries.h) on the first call that
// needs it, so that a program maps OpenCV (and the C++ run-time it brings)
// only when a schematic uses images. The module is looked for next to the
// program, in ../lib and lib beside it, then on the loader's path.
#pragma once
#include <string>

namespace vision
{
// Whether the module is (or now gets) loaded.
bool IsVisionModuleLoaded();
// Why it did not load; empty when it did.
std::string VisionModuleError();

namespace detail
{
// The call of that name in the module; null when the module or the call
// is missing.
void* VisionSymbol(const char* name);

template <class TEntry>
TEntry Entry(const char* name)
{
    return reinterpret_cast<TEntry>(VisionSymbol(name));
}
}
}
