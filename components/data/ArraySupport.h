// What the array, stack and queue components share: the limits on element
// counts (from files and from inputs), the saved forms of arrays (a count,
// then the elements), and per element kind its pull, its saved form and
// its filler. No component lives here.
#pragma once
#include "core/ValueTypes.h"
#include "core/InstInput.h"
#include "platform/file/Archive.h"

#include <cstdint>

class CInst;

// The most elements an array may hold when a file or an input asks for
// it: 16,777,216. A saved count above it fails the load; an index or size
// from an input at or above it leaves the component unchanged.
constexpr int32_t kMaxArrayElements = 1 << 24;

// True when an index from an input may be stored (0 <= index < limit).
inline bool IndexWithinLimit(int32_t index)
{
    return index >= 0 && index < kMaxArrayElements;
}

// Reads an int32 element count. A negative count reads as 0 (nothing is
// read, as the readers always did); one above kMaxArrayElements, or one
// that needs more than the bytes left at minBytes each, fails the load
// with an archive error naming what and the owner's module.
int32_t ReadArrayCount(CArchive& ar, int minBytes, CInst* pOwner, const char* what);

// ---- Per element kind
template <class E>
struct ElementOps;

template <>
struct ElementOps<CString>
{
    static constexpr int kMinBytes = 1;     // the length prefix
    static CString Pull(CInstInput* pInput, uint32_t id) { return pInput->R2L_GetString(id); }
    static StringVector* PullArray(CInstInput* pInput, uint32_t id) { return pInput->R2L_GetStringArray(id); }
    static CString Filler() { return CString(); }
};

template <>
struct ElementOps<int32_t>
{
    static constexpr int kMinBytes = 4;
    static int32_t Pull(CInstInput* pInput, uint32_t id) { return pInput->R2L_GetInt(id); }
    static IntVector* PullArray(CInstInput* pInput, uint32_t id) { return pInput->R2L_GetIntArray(id); }
    static int32_t Filler() { return 0; }
};

template <>
struct ElementOps<float>
{
    static constexpr int kMinBytes = 4;
    static float Pull(CInstInput* pInput, uint32_t id) { return pInput->R2L_GetFloat(id); }
    static FloatVector* PullArray(CInstInput* pInput, uint32_t id) { return pInput->R2L_GetFloatArray(id); }
    static float Filler() { return 0.0f; }
};

// A count, then the elements.
template <class E>
void SaveArray(CArchive& ar, const std::vector<E>& values)
{
    ar << static_cast<int32_t>(values.size());
    for (const E& value : values)
        ar << value;
}

// Reads a count (checked) and appends that many elements.
template <class E>
void LoadArray(CArchive& ar, std::vector<E>& values, CInst* pOwner, const char* what)
{
    const int32_t count = ReadArrayCount(ar, ElementOps<E>::kMinBytes, pOwner, what);
    values.reserve(values.size() + static_cast<size_t>(count));
    for (int32_t i = 0; i < count; i++)
    {
        E value{};
        ar >> value;
        values.push_back(value);
    }
}

// The ids behind the lazily built results (appenders, float array
// operands, biquad curves): built at the first pull, then at each trigger
// with a new id, and at a pull with a new id only while a trigger is being
// passed on (InFanOut) and that id is not the last trigger's.
struct CLazyResultIds
{
    static constexpr uint32_t kNeverBuilt = 0xFFFFFFFE;

    // True when a pull with this id must build. With storeTrigger a
    // building pull's id also becomes the last trigger id.
    bool PullBuilds(uint32_t id, bool inFanOut, bool storeTrigger = false)
    {
        if (lastTrigger == kNeverBuilt)
        {
            lastTrigger = id;
            lastPull = id;
            return true;
        }
        if (id == lastPull)
            return false;
        lastPull = id;
        if (id == lastTrigger || !inFanOut)
            return false;
        if (storeTrigger)
            lastTrigger = id;
        return true;
    }
    // True (and the id kept) when a trigger brings a new id.
    bool TriggerBuilds(uint32_t id)
    {
        if (id == lastTrigger)
            return false;
        lastTrigger = id;
        return true;
    }

    uint32_t lastTrigger = kNeverBuilt;
    uint32_t lastPull = 0xFFFFFFFF;
};
