// Every slot of the kind table through the library's lookup, which builds
// each kind on the way: what a reader that walks the whole library sees.
#pragma once
#include "catalogue/SymbolLibrary.h"

#include <vector>

// Indexed by type id, null where no kind exists.
inline std::vector<CSymbol*> LookUpEveryKindId()
{
    std::vector<CSymbol*> kinds;
    for (int id = 0; id < kSymbolKindCapacity; ++id)
        kinds.push_back(GetSymbolByKind(id));
    return kinds;
}
