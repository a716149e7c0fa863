// CConnectorBlock: the shared allocation of a component's descriptor
// connectors and its release by the last connector deleted.
#include "core/ConnectorBlock.h"

#include "core/InstConnector.h"
#include "platform/base/BlockPool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A deleted connector's slot stays allocated until the block goes: poisoned,
// a use after its delete is still reported.
#define CONNECTOR_SLOT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define CONNECTOR_SLOT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define CONNECTOR_SLOT_POISON(p, n) ((void)(p), (void)(n))
#define CONNECTOR_SLOT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

CConnectorBlock::CConnectorBlock(size_t bytes)
{
    // The limit counts the header too: at most 65519 bytes of connectors fit, since 65519 + 16 is
    // 65535, so every offset inside the block fits the connector's 16 bits.
    if (bytes == 0 || bytes + kHeaderBytes > kMaxBytes)
        return;
    const size_t total = bytes + kHeaderBytes;
    // filling starts true, so a connector deleted while its siblings are still being built cannot
    // free the block, even when live drops back to 0.
    m_pHeader = new (PoolAlloc(total)) CHeader { static_cast<uint32_t>(total), 0, true };
}

CConnectorBlock::~CConnectorBlock()
{
    if (!m_pHeader)
        return;
    m_pHeader->filling = false;
    if (m_pHeader->live == 0)
        Free(m_pHeader);
}

void* CConnectorBlock::Take(size_t bytes)
{
    // Slots start at 16 and grow by multiples of 8, so each lies a multiple of 8 from the block's
    // start.
    if (!m_pHeader || bytes % 8 != 0 || m_used + bytes > m_pHeader->bytes)
        return nullptr;
    void* p = reinterpret_cast<char*>(m_pHeader) + m_used;
    m_used += bytes;
    return p;
}

void CConnectorBlock::Adopt(CInstConnector* pConnector)
{
    const auto offset = reinterpret_cast<char*>(pConnector) - reinterpret_cast<char*>(m_pHeader);
    pConnector->m_blockOffset = static_cast<uint16_t>(offset);
    m_pHeader->live++;
}

void CConnectorBlock::Release(void* pSlot, uint16_t offset, size_t bytes) noexcept
{
    auto* pHeader = reinterpret_cast<CHeader*>(static_cast<char*>(pSlot) - offset);
    // Poison first: the next step may free the whole block, and Free has to lift the poison again.
    CONNECTOR_SLOT_POISON(pSlot, bytes);
    if (--pHeader->live == 0 && !pHeader->filling)
        Free(pHeader);
}

void CConnectorBlock::Free(CHeader* pHeader) noexcept
{
    // The size is read before the header is destroyed, because PoolFree still needs it afterwards.
    const size_t bytes = pHeader->bytes;
    CONNECTOR_SLOT_UNPOISON(pHeader, bytes);
    pHeader->~CHeader();
    PoolFree(pHeader, bytes);
}
