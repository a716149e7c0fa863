// The one instantiation of each named array's CArray, so that users of
// Collections.h do not each compile them. The classes themselves are in
// Collections.h and add nothing to CArray.
#include "platform/base/Collections.h"

template class CArray<CObject*, CObject*>;
template class CArray<CString, const CString&>;
template class CArray<uint16_t, uint16_t>;
template class CArray<uint8_t, uint8_t>;
template class CArray<uint32_t, uint32_t>;    // also CUIntArray's: the same type here
template class CArray<void*, void*>;
