// The kinds' hints: a short table by type id.
#include "catalogue/KindHint.h"

#include <cstdint>

// Looks an id up by a linear scan of a small constant table and returns a string literal, which
// callers must not free, or null.
const char* FindKindHint(int id)
{
    struct CKindHint
    {
        int16_t id;
        const char* hint;
    };
    static constexpr CKindHint s_hints[] = {
        { 140, "hosts a plug-in" },
        { 142, "a plug-in's parameter" },
        { 427, "plug-in export defaults" },
    };
    for (const CKindHint& row : s_hints)
    {
        if (row.id == id)
            return row.hint;
    }
    return nullptr;
}
