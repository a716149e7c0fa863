// CArray<TYPE, ARG_TYPE>: the framework's growable array with its index
// rules (an index out of range throws CInvalidArgException). The named
// arrays (CObArray, CStringArray, ...) are in Collections.h.
#pragma once
#include "platform/base/BlockPool.h"
#include "platform/base/Exception.h"
#include "platform/base/Object.h"

#include <type_traits>
#include <vector>

namespace ArrayDetail
{
[[noreturn]] void ThrowIndex(const char* where, int index, int count, int size);
}

// Elements live in one contiguous block (GetData); growth is geometric, so
// the growBy hint of SetSize is accepted and otherwise ignored. A block of
// up to kMaxPooledBlock bytes comes from the small-block pool: most arrays
// of a schematic (a component's connectors, a connector's links) are a few
// pointers long, and a load makes them by the hundred thousand. A value
// passed by reference may be an element of the same array.
template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CArray : public CObject
{
    // std::vector<bool> packs bits and has no GetData or element references.
    static_assert(!std::is_same_v<TYPE, bool>, "CArray<bool> is not supported: use CByteArray");

public:
    CArray() = default;
    CArray(const CArray&) = default;
    CArray(CArray&&) noexcept = default;
    CArray& operator=(const CArray&) = default;
    CArray& operator=(CArray&&) noexcept = default;
    ~CArray() override = default;

    int  GetSize() const { return static_cast<int>(m_items.size()); }
    int  GetCount() const { return GetSize(); }
    int  GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_items.empty(); }

    // New elements are value-initialised (0, null, empty); shrinking
    // destroys the elements cut off. A negative size throws.
    void SetSize(int newSize, int growBy = -1)
    {
        if (newSize < 0)
            ArrayDetail::ThrowIndex("CArray::SetSize", newSize, 0, GetSize());
        m_items.resize(static_cast<size_t>(newSize));
    }
    void FreeExtra() { m_items.shrink_to_fit(); }
    // Room for count elements in all without moving them; never shrinks.
    void Reserve(int count)
    {
        if (count > 0)
            m_items.reserve(static_cast<size_t>(count));
    }
    void RemoveAll() { m_items.clear(); }

    const TYPE& GetAt(int index) const { return m_items[Checked("CArray::GetAt", index)]; }
    TYPE& GetAt(int index) { return m_items[Checked("CArray::GetAt", index)]; }
    TYPE& ElementAt(int index) { return m_items[Checked("CArray::ElementAt", index)]; }
    const TYPE& ElementAt(int index) const { return m_items[Checked("CArray::ElementAt", index)]; }
    const TYPE& operator[](int index) const { return GetAt(index); }
    TYPE& operator[](int index) { return GetAt(index); }
    void SetAt(int index, ARG_TYPE value) { m_items[Checked("CArray::SetAt", index)] = value; }

    // Null when empty.
    const TYPE* GetData() const { return m_items.empty() ? nullptr : m_items.data(); }
    TYPE* GetData() { return m_items.empty() ? nullptr : m_items.data(); }

    // Grows to index + 1 when needed; a negative index throws.
    void SetAtGrow(int index, ARG_TYPE value)
    {
        if (index < 0)
            ArrayDetail::ThrowIndex("CArray::SetAtGrow", index, 1, GetSize());
        if (index >= GetSize())
        {
            TYPE copy(value);    // value may refer into the block that grows
            SetSize(index + 1);
            m_items[static_cast<size_t>(index)] = std::move(copy);
        }
        else
        {
            m_items[static_cast<size_t>(index)] = value;
        }
    }

    // Answers the new element's index.
    int Add(ARG_TYPE value)
    {
        m_items.push_back(value);
        return GetUpperBound();
    }

    // Appends a copy of src (which may be this array); answers the old size.
    int Append(const CArray& src)
    {
        const int oldSize = GetSize();
        if (&src == this)
            InsertAt(oldSize, &src);
        else
            m_items.insert(m_items.end(), src.m_items.begin(), src.m_items.end());
        return oldSize;
    }

    void Copy(const CArray& src)
    {
        if (&src != this)
            m_items = src.m_items;
    }

    // Inserts count copies of value before index. An index at or past the
    // end first grows the array to index (value-initialised elements).
    // A negative index or count throws; a count of 0 changes nothing.
    void InsertAt(int index, ARG_TYPE value, int count = 1)
    {
        if (index < 0 || count < 0)
            ArrayDetail::ThrowIndex("CArray::InsertAt", index, count, GetSize());
        if (count == 0)
            return;
        const TYPE copy(value);    // value may refer into the block that moves
        if (index > GetSize())
            SetSize(index);
        m_items.insert(m_items.begin() + index, static_cast<size_t>(count), copy);
    }

    // Inserts a copy of every element of *pNew (which may be this array)
    // before index, growing first as above. A null array throws.
    void InsertAt(int index, const CArray* pNew)
    {
        if (!pNew || index < 0)
            ArrayDetail::ThrowIndex("CArray::InsertAt", index, pNew ? pNew->GetSize() : -1, GetSize());
        const Items copy(pNew->m_items);
        if (index > GetSize())
            SetSize(index);
        m_items.insert(m_items.begin() + index, copy.begin(), copy.end());
    }

    // Removes count elements from index; the whole run must lie inside.
    void RemoveAt(int index, int count = 1)
    {
        if (index < 0 || count < 0 || count > GetSize() - index)
            ArrayDetail::ThrowIndex("CArray::RemoveAt", index, count, GetSize());
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    }

    // Range-for over the elements.
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    size_t Checked(const char* where, int index) const
    {
        if (index < 0 || index >= GetSize())
            ArrayDetail::ThrowIndex(where, index, 1, GetSize());
        return static_cast<size_t>(index);
    }

    using Items = std::vector<TYPE, CPoolAllocator<TYPE>>;
    Items m_items;
};
