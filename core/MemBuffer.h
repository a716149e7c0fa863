// MemBuffer: the sample-memory value that Mem links carry (a block of bytes,
// its size, its channel count and the components whose generated code reads
// it), ReleaseMemUsers that withdraws a block from its readers, the reader
// side CMemUser, and CMemHolder, the producer side that owns the current
// block and replaces it in the order readers rely on. The readers
// themselves are the wave components'.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <vector>

class CInst;

// The data lives in low memory: generated code of the readers addresses it.
// The record and the data are two allocations; the record does not own the
// data (its producer does). Main thread only.
struct MemBuffer
{
    MemBuffer(void* pData, int32_t sizeBytes, int32_t channelCount)
        : data(pData), size(sizeBytes), channels(channelCount)
    {
    }

    // Appended at the end; a component may be listed more than once.
    void AddUser(CInst* pUser) { users.push_back(pUser); }
    // Every entry of that component.
    void RemoveUser(CInst* pUser) { users.remove(pUser); }
    bool HasUser(const CInst* pUser) const;

    void* data;                 // first byte; null only while torn down
    int32_t size;               // bytes
    std::list<CInst*> users;    // registration order; not owned
    int32_t channels;           // 1 mono, 2 stereo (frames left, right); 0: a piece of another block
};

// The value of MemArray links: the producer's own ordered array of records;
// an entry may be null (an empty slot). The producer owns every record.
struct MemBufferArray : std::vector<MemBuffer*>
{
};

// What a reader of blocks implements: forget the block when it is the one
// held (clear what the generated code reads), else nothing.
class CMemUser
{
public:
    virtual void DropMem(MemBuffer* pBlock) = 0;

protected:
    ~CMemUser() = default;
};

// The kinds whose components register as readers of a block: the wave
// readers, writers, array readers, Mem to MemArray, Mipmap and the user
// table reader.
bool IsMemUserKind(int kindId);

// Tells every listed user whose kind reads blocks, in list order (a user
// listed twice is told twice), to drop the block, then empties the list.
// Users of other kinds and users without a descriptor are skipped. The
// record and its data stay: the owner frees them next.
void ReleaseMemUsers(MemBuffer* pBlock);

// Sample data in low memory, zeroed, with kMemDataSpareBytes zero bytes after
// the block: byte readers load four bytes at the last byte's address. Throws
// CMemoryException for more than kMaxMemDataBytes or when low memory is
// exhausted (callers refuse the block). FreeMemData takes null.
constexpr size_t kMemDataSpareBytes = 3;
constexpr size_t kMaxMemDataBytes = 0x7FFFFFF0;
void* AllocMemData(size_t bytes);
void FreeMemData(void* pData);

// A producer's current block: the record and the data it owns. Main thread.
class CMemHolder
{
public:
    CMemHolder() = default;
    // Releases the current block (readers told, then freed).
    ~CMemHolder();
    CMemHolder(const CMemHolder&) = delete;
    CMemHolder& operator=(const CMemHolder&) = delete;

    MemBuffer* Get() const { return m_pBlock; }

    // Makes a new record over data that this holder now owns (from
    // AllocMemData) current, then: announce() (the producer's output
    // triggers, so readers pull the new block), ReleaseMemUsers on the old
    // record, delete it, free its data unless the new record shares it.
    // From the announcement until the old data is freed the global audio
    // lock is held, so no audio block reads a freed block.
    void Replace(void* pData, int32_t sizeBytes, int32_t channels, const std::function<void()>& announce);
    // The same sequence with no new block: the output then yields null.
    void Release(const std::function<void()>& announce = {});

private:
    void Swap(MemBuffer* pNew, const std::function<void()>& announce);

    MemBuffer* m_pBlock = nullptr;      // owned, with its data
};
