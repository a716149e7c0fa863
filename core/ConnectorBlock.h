// CConnectorBlock: one allocation holding the connectors a component gets
// from its kind's descriptor, in place of one allocation per connector. A
// load builds connectors by the hundred thousand; in one block with its
// siblings a connector costs no allocation of its own and lies next to them
// in memory.
//
// The block has no owner: it lives while any connector built in it lives.
// A connector keeps its distance from the block's start; deleting it runs
// its destructor and counts it out of the block (CInstConnector's deleting
// operator), and the last one out frees the block. So connectors of a block
// may be deleted one by one, in any order, and may outlive their component
// (a taken-out connector held elsewhere), exactly as separately allocated
// ones. A slot is never reused; its memory returns with the whole block.
#pragma once
#include <cstddef>
#include <cstdint>

class CInstConnector;

// Main thread (connectors are built and deleted there).
class CConnectorBlock
{
public:
    // The largest block: a connector keeps its distance from the start in
    // 16 bits. Larger sets of connectors take separate allocations.
    static constexpr size_t kMaxBytes = 0xFFFF;

    // Room for connectors of bytes in all; nothing is allocated for 0 or
    // more than kMaxBytes (Take then answers null).
    explicit CConnectorBlock(size_t bytes);
    // Ends the filling: from here the connectors alone keep the block, and a
    // block that holds none (every construction failed) is freed at once.
    ~CConnectorBlock();
    CConnectorBlock(const CConnectorBlock&) = delete;
    CConnectorBlock& operator=(const CConnectorBlock&) = delete;

    // Uninitialised room for one connector of bytes (a multiple of 8);
    // null when the block lacks it. Construct with the connector's
    // placement new, then Adopt it.
    void* Take(size_t bytes);
    // Counts a connector constructed in room from Take into the block.
    void Adopt(CInstConnector* pConnector);

    // For CInstConnector's deleting operator: pSlot (its destructor has run)
    // lies offset bytes past its block's start; frees the block when it was
    // the last live connector and the filling is over.
    static void Release(void* pSlot, uint16_t offset, size_t bytes) noexcept;

private:
    // At the block's start; the connectors follow it.
    struct CHeader
    {
        uint32_t bytes;         // the whole block, header included
        uint32_t live;          // connectors adopted and not yet deleted
        bool filling;           // a CConnectorBlock still fills it
    };
    static constexpr size_t kHeaderBytes = 16;
    static_assert(sizeof(CHeader) <= kHeaderBytes);

    static void Free(CHeader* pHeader) noexcept;

    CHeader* m_pHeader = nullptr;
    size_t m_used = kHeaderBytes;
};
