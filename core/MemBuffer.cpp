// MemBuffer users, their release, and the producer's replacement sequence.
#include "core/MemBuffer.h"

#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "core/Inst.h"
#include "platform/base/Exception.h"
#include "platform/mem/LowMemory.h"

#include <algorithm>

bool MemBuffer::HasUser(const CInst* pUser) const
{
    return std::find(users.begin(), users.end(), pUser) != users.end();
}

bool IsMemUserKind(int kindId)
{
    // 345 and 355, the mono and stereo writers, are told too: a producer
    // destroyed without a trigger must not leave them writing a freed block.
    static const int s_kinds[] = { 342, 345, 349, 355, 362, 363, 377, 379, 448, 451, 452, 482, 491, 528, 532, 608 };
    return std::find(std::begin(s_kinds), std::end(s_kinds), kindId) != std::end(s_kinds);
}

void ReleaseMemUsers(MemBuffer* pBlock)
{
    if (!pBlock)
        return;
    // A reader's DropMem may unregister itself: walk a copy.
    const std::list<CInst*> users = pBlock->users;
    for (CInst* pUser : users)
    {
        const CSymbol* pSymbol = pUser ? pUser->GetSymbol() : nullptr;
        if (!pSymbol || !IsMemUserKind(pSymbol->m_kindId))
            continue;
        if (auto* pReader = dynamic_cast<CMemUser*>(pUser))
            pReader->DropMem(pBlock);
    }
    pBlock->users.clear();
}

void* AllocMemData(size_t bytes)
{
    if (bytes > kMaxMemDataBytes)
        throw CMemoryException("a sample block of that size does not fit in sample memory");
    return LowCalloc(bytes + kMemDataSpareBytes, 1);
}

void FreeMemData(void* pData)
{
    LowFree(pData);
}

// ---- CMemHolder ----

CMemHolder::~CMemHolder()
{
    Release();
}

void CMemHolder::Replace(void* pData, int32_t sizeBytes, int32_t channels, const std::function<void()>& announce)
{
    Swap(new MemBuffer(pData, sizeBytes, channels), announce);
}

void CMemHolder::Release(const std::function<void()>& announce)
{
    if (m_pBlock)
        Swap(nullptr, announce);
}

void CMemHolder::Swap(MemBuffer* pNew, const std::function<void()>& announce)
{
    MemBuffer* pOld = m_pBlock;
    m_pBlock = pNew;
    CGlobalAudioLock lock;
    if (announce)
        announce();
    if (!pOld)
        return;
    ReleaseMemUsers(pOld);
    void* pOldData = pOld->data;
    delete pOld;
    if (!pNew || pNew->data != pOldData)
        FreeMemData(pOldData);
}
