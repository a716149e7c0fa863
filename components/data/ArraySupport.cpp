// The checked count of saved arrays.
#include "components/data/ArraySupport.h"

#include "core/Inst.h"
#include "core/RecordChecks.h"

int32_t ReadArrayCount(CArchive& ar, int minBytes, CInst* pOwner, const char* what)
{
    int32_t count = 0;
    ar >> count;
    if (count <= 0)
        return 0;
    // Only positive counts get this far. Without an owner the check gets a null module instead of
    // a parent.
    CheckCountWithin(ar, count, kMaxArrayElements, minBytes, what, pOwner ? pOwner->GetParent() : nullptr);
    return count;
}
