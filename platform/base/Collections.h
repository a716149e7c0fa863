// The framework's named arrays over CArray: CObArray, CStringArray,
// CWordArray, CByteArray, CDWordArray, CUIntArray and CPtrArray.
// No lists or maps: the standard containers serve where those would.
#pragma once
#include "platform/base/Array.h"
#include "platform/base/String.h"

#include <cstdint>

// Holds pointers it does not own: RemoveAt, RemoveAll and the destructor
// never delete an element. The array's owner deletes what it put in.
class CObArray : public CArray<CObject*, CObject*>
{
};

class CStringArray : public CArray<CString, const CString&>
{
};

class CWordArray : public CArray<uint16_t, uint16_t>
{
};

class CByteArray : public CArray<uint8_t, uint8_t>
{
};

class CDWordArray : public CArray<uint32_t, uint32_t>
{
};

class CUIntArray : public CArray<unsigned, unsigned>
{
};

// Holds untyped pointers it does not own, like CObArray.
class CPtrArray : public CArray<void*, void*>
{
};

// Built once, in Collections.cpp.
extern template class CArray<CObject*, CObject*>;
extern template class CArray<CString, const CString&>;
extern template class CArray<uint16_t, uint16_t>;
extern template class CArray<uint8_t, uint8_t>;
extern template class CArray<uint32_t, uint32_t>;    // also CUIntArray's
extern template class CArray<void*, void*>;
static_assert(sizeof(unsigned) == sizeof(uint32_t), "CUIntArray and CDWordArray hold 32-bit values");
