// Executable memory below 2 GB for the code the assemblers write: the free
// functions and an owning buffer. Data that code addresses is LowMemory.h's.
#pragma once
#include <cstddef>

// Design: blocks come from a heap of their own (CLowHeap), whose arenas are
// mapped readable, writable and executable at once with MAP_32BIT. Code is
// written in place and run with no protection change; x86 needs no cache
// flush after writing code. Where the system refuses such mappings,
// AllocExecutable throws CMemoryException saying so (no W^X fallback).

// Any thread. size bytes of low, 16-byte aligned, writable and executable
// memory, not zeroed. Throws CMemoryException when none can be had.
void* AllocExecutable(size_t size);
// Any thread. Null is ignored; anything not from AllocExecutable, or freed
// already, aborts the process with a message.
void FreeExecutable(void* p);

// Owns one executable block; movable, not copyable.
class CExecMemory
{
public:
    CExecMemory() = default;
    explicit CExecMemory(size_t size);
    ~CExecMemory();
    CExecMemory(CExecMemory&& other) noexcept;
    CExecMemory& operator=(CExecMemory&& other) noexcept;
    CExecMemory(const CExecMemory&) = delete;
    CExecMemory& operator=(const CExecMemory&) = delete;

    unsigned char* Data() const { return m_pData; }
    size_t Size() const { return m_size; }
    void Reset();               // frees the block; Data() becomes null

private:
    unsigned char* m_pData = nullptr;
    size_t m_size = 0;
};
