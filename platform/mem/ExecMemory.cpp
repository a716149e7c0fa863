// The heap of executable memory and CExecMemory. The sub-allocator is
// CLowHeap (LowHeap.cpp); entering the code is EntryTrampoline.S's.
#include "platform/mem/ExecMemory.h"

#include <utility>

#include "platform/mem/LowHeap.h"

namespace
{
// Never destroyed, as the data heap (see LowMemory.cpp).
CLowHeap& CodeHeap()
{
    static CLowHeap* s_pHeap = new CLowHeap(CLowHeap::readWriteExecute, "executable");
    return *s_pHeap;
}
}

void* AllocExecutable(size_t size)
{
    return CodeHeap().Allocate(size, 16, false);
}

void FreeExecutable(void* p)
{
    CodeHeap().Free(p);
}

// ---- CExecMemory ----

CExecMemory::CExecMemory(size_t size)
    : m_pData(static_cast<unsigned char*>(AllocExecutable(size))),
      m_size(size)
{
}

CExecMemory::~CExecMemory()
{
    Reset();
}

CExecMemory::CExecMemory(CExecMemory&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)),
      m_size(std::exchange(other.m_size, 0))
{
}

CExecMemory& CExecMemory::operator=(CExecMemory&& other) noexcept
{
    if (this != &other)
    {
        Reset();
        m_pData = std::exchange(other.m_pData, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void CExecMemory::Reset()
{
    FreeExecutable(m_pData);
    m_pData = nullptr;
    m_size = 0;
}
