// CLinkList: a connector's ordered list of links. Nearly every connector of
// a schematic holds one or two links, so those two live inside the list
// itself; a longer list moves to one block of the small-block pool (or the
// heap past its largest size), doubling as it grows. A load then makes no
// block at all for most connectors' links.
#pragma once
#include "platform/base/BlockPool.h"
#include "platform/base/Object.h"

#include <cstdint>
#include <cstring>

class CLinkList
{
public:
    // Links held without a block of their own.
    static constexpr int kInline = 2;

    CLinkList() = default;
    CLinkList(const CLinkList& other) { Assign(other); }
    CLinkList& operator=(const CLinkList& other)
    {
        if (this != &other)
        {
            m_size = 0;
            Assign(other);
        }
        return *this;
    }
    ~CLinkList() { FreeBlock(); }

    int GetSize() const { return m_size; }
    // Unchecked: callers test the index against GetSize.
    CObject* operator[](int index) const { return Data()[index]; }
    CObject*& operator[](int index) { return Data()[index]; }
    CObject* const* begin() const { return Data(); }
    CObject* const* end() const { return Data() + m_size; }
    CObject** begin() { return Data(); }
    CObject** end() { return Data() + m_size; }

    void Add(CObject* p)
    {
        if (m_size == m_capacity)
            Grow(m_capacity * 2);
        Data()[m_size++] = p;
    }
    // index from 0 to GetSize(); a later element moves up by one.
    void InsertAt(int index, CObject* p)
    {
        if (m_size == m_capacity)
            Grow(m_capacity * 2);
        CObject** pItems = Data();
        std::memmove(pItems + index + 1, pItems + index, sizeof(CObject*) * size_t(m_size - index));
        pItems[index] = p;
        m_size++;
    }
    // index from 0 to GetSize() - 1.
    void RemoveAt(int index)
    {
        CObject** pItems = Data();
        std::memmove(pItems + index, pItems + index + 1, sizeof(CObject*) * size_t(m_size - index - 1));
        m_size--;
    }
    // Keeps the room it has.
    void RemoveAll() { m_size = 0; }

private:
    bool HasBlock() const { return m_capacity > kInline; }
    CObject** Data() { return HasBlock() ? m_pItems : m_inline; }
    CObject* const* Data() const { return HasBlock() ? m_pItems : m_inline; }

    void Grow(int capacity)
    {
        auto* pItems = static_cast<CObject**>(PoolAlloc(sizeof(CObject*) * size_t(capacity)));
        std::memcpy(pItems, Data(), sizeof(CObject*) * size_t(m_size));
        FreeBlock();
        m_pItems = pItems;
        m_capacity = static_cast<uint16_t>(capacity);
    }
    void FreeBlock()
    {
        if (HasBlock())
            PoolFree(m_pItems, sizeof(CObject*) * size_t(m_capacity));
        m_capacity = kInline;
    }
    void Assign(const CLinkList& other)
    {
        if (other.m_size > m_capacity)
            Grow(other.m_size);
        std::memcpy(Data(), other.Data(), sizeof(CObject*) * size_t(other.m_size));
        m_size = other.m_size;
    }

    union
    {
        CObject* m_inline[kInline];     // while m_capacity is kInline
        CObject** m_pItems;             // a block of m_capacity pointers
    };
    uint16_t m_size = 0;
    uint16_t m_capacity = kInline;
};
