// ScheduleTableReadsAhead: the buffer read into units (an instruction, or a
// forward jump with everything up to and including its target), cut at the
// table-read groups into fronts and tails, renamed, reordered, checked
// against the order as built, and written out with its jumps recomputed.
#include "codegen/TableReadsAhead.h"

#include "codegen/InstructionEffects.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace
{
std::atomic<int> s_depth{ 2 };

constexpr uint32_t kAllRegisters = 0x1FFFFFFu;
constexpr uint32_t kGprBits = 0xFF0000u;
// ebp holds the data base and esp the stack from the prologue on: every
// form reads them, and only barriers write them.
constexpr uint32_t kBaseBits = GprEffectBit(4) | GprEffectBit(5);
constexpr int kMaxRounds = 8;
// Classify keeps the last writer of each 16-byte block of the cells (a
// coarser record only keeps more units back); the data a program may span:
// 256 MB.
constexpr int kBlockShift = 4;
constexpr int64_t kMaxWords = int64_t(16) << 20;

// The records' memory: blocks of 2 MB and more in large pages where the
// system gives them, since on first touch a small page faults once per 4 KB
// and the records of a large program (some 20 MB) cost more in faults than
// in work. Advice only: without large pages the blocks work the same.
template <typename T>
struct CRecordAllocator
{
    using value_type = T;
    static constexpr size_t kLargePage = size_t(2) << 20;

    CRecordAllocator() = default;
    template <typename U>
    CRecordAllocator(const CRecordAllocator<U>&) {}

    T* allocate(size_t count)
    {
        const size_t bytes = count * sizeof(T);
        if (bytes < kLargePage)
            return static_cast<T*>(::operator new(bytes));
        void* p = std::aligned_alloc(kLargePage, (bytes + kLargePage - 1) & ~(kLargePage - 1));
        if (!p)
            throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
        madvise(p, bytes & ~(kLargePage - 1), MADV_HUGEPAGE);
#endif
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t count)
    {
        if (count * sizeof(T) < kLargePage)
            ::operator delete(p);
        else
            std::free(p);
    }
    template <typename U>
    bool operator==(const CRecordAllocator<U>&) const { return true; }
    template <typename U>
    bool operator!=(const CRecordAllocator<U>&) const { return false; }
};

template <typename T>
using CRecords = std::vector<T, CRecordAllocator<T>>;

struct SAccess
{
    int32_t cell;
    int32_t width;
    bool write;
};

// Instructions [first, end) that move together.
struct SUnit
{
    int32_t first = 0;
    int32_t end = 0;
    uint32_t reads = 0;
    uint32_t writes = 0;
    uint32_t namedXmm = 0;          // xmm registers a barrier names or clobbers
    bool barrier = false;
    bool tableRead = false;
    int32_t accessBegin = 0;        // its ebp-cell accesses in m_accesses
    int32_t accessEnd = 0;
};

// A jump and the instruction it is.
struct SJump
{
    int32_t index;
    SInstructionEffects effects;
};

bool Overlap(const SAccess& a, const SAccess& b)
{
    return (a.write || b.write) && a.cell < b.cell + b.width && b.cell < a.cell + a.width;
}

int PopCount(uint32_t bits)
{
    int count = 0;
    for (; bits; bits &= bits - 1)
        count++;
    return count;
}

// The xmm bits of mask renamed by map; other bits as they are.
uint32_t Renamed(uint32_t mask, const int8_t map[16])
{
    uint32_t out = mask & ~kEffectXmmBits;
    for (uint32_t xmm = mask & kEffectXmmBits; xmm; xmm &= xmm - 1)
        out |= XmmEffectBit(map[__builtin_ctz(xmm)]);
    return out;
}

// A quick look for the table reads' bytes (F2 0F 10, ModRM with a SIB, no
// base, index eax): without them the pass has nothing to do and reads no
// instruction.
bool MayHoldTableReads(const uint8_t* pCode, int32_t size)
{
    for (int32_t i = 0; i + 4 < size; i++)
    {
        if (pCode[i] == 0xF2 && pCode[i + 1] == 0x0F && pCode[i + 2] == 0x10 && (pCode[i + 3] & 0xC7) == 0x04
            && (pCode[i + 4] & 0x3F) == 0x05)
            return true;
    }
    return false;
}

class CTableReadsAhead
{
public:
    // The pass keeps its records from one program to the next: first
    // touches of fresh memory cost more than the pass itself.
    static CTableReadsAhead& Instance();
    void Reset(const uint8_t* pCode, int32_t size);
    bool Read();
    bool Schedule(int depth);
    bool Write(int32_t capacity);
    const std::vector<uint8_t>& Written() const { return m_out; }

private:
    void CloseUnit(SUnit& unit, int32_t end);
    int32_t IndexAt(int32_t offset) const;
    bool FindGroups();
    bool SizeWords();
    void Classify();
    void KeepFrontWithItsReads(int segment, int32_t groupEnd);
    int Chain(int32_t unit) const { return m_front[unit] ? m_segment[unit] : m_segment[unit] - 1; }
    int ChooseDepth(int depth, std::vector<int>& unrenamed);
    void ChooseSlots(int depth);
    void Rename(int depth);
    void ReadCarries(std::vector<uint32_t>& carried, std::vector<uint32_t>& fixed) const;
    void SplitChains(bool memoryOnly);
    void Order(int depth);
    bool Check(std::vector<int>& failing);
    void CheckMemory(int depth, std::vector<int>& failing);
    uint32_t UnitReads(int32_t unit) const;
    bool Moves() const;
    uint32_t UnitWrites(int32_t unit) const;

    const uint8_t* m_pCode = nullptr;
    int32_t m_size = 0;
    int32_t m_keptFor = 0;      // the largest program the records were sized for
    CRecords<int32_t> m_at;                  // each instruction's offset
    std::vector<SJump> m_jumps;
    CRecords<SUnit> m_units;
    CRecords<SAccess> m_accesses;
    uint32_t m_usedXmm = 0;
    // The xmm registers the code reads before it writes them (on some path):
    // it reads what the sample before left there.
    uint32_t m_xmmLiveIn = 0;
    std::vector<int32_t> m_groupEnds;    // the last table-read unit of each group
    CRecords<int> m_segment;             // of each unit: 0 to groups
    std::vector<bool> m_front;           // of each unit
    std::vector<bool> m_disabled;        // segments whose front stays
    std::vector<std::array<int8_t, 16>> m_maps;     // of each chain
    CRecords<int32_t> m_order;
    // Scratch of the steps, kept with their capacity.
    std::vector<uint32_t> m_carried, m_fixed;
    std::vector<int> m_slots;       // of each chain: 0 its own registers, n the free registers' slot n
    std::vector<std::vector<int32_t>> m_fronts, m_tails;   // units of each chain
    CRecords<uint32_t> m_reads, m_writes;
    CRecords<int32_t> m_readAt, m_expected, m_newAt;
    std::vector<uint8_t> m_out;
    CRecords<int32_t> m_wordWriter;         // of each block from m_firstWord on
    CRecords<uint32_t> m_wordStamp;
    int32_t m_firstWord = 0;
    uint32_t m_walk = 0;
};

CTableReadsAhead& CTableReadsAhead::Instance()
{
    static CTableReadsAhead s_pass;
    return s_pass;
}

void CTableReadsAhead::Reset(const uint8_t* pCode, int32_t size)
{
    // Records kept for a program four times the size go: the memory of one
    // large program is not held for good.
    if (int64_t(size) * 4 < m_keptFor)
        *this = CTableReadsAhead();
    m_keptFor = std::max(m_keptFor, size);
    m_pCode = pCode;
    m_size = size;
    m_at.clear();
    m_jumps.clear();
    m_units.clear();
    m_accesses.clear();
    m_usedXmm = 0;
    m_xmmLiveIn = 0;
    m_groupEnds.clear();
}

// One walk over the instructions makes the units: a unit open at a forward
// jump takes every instruction up to and including its target's. Only each
// instruction's offset is kept (Write reads the moved ones again): records
// of their effects would be the pass's largest memory, written once and
// read once.
bool CTableReadsAhead::Read()
{
    SInstructionEffects insn;
    m_at.reserve(size_t(m_size / 4));
    m_units.reserve(size_t(m_size / 4));
    m_accesses.reserve(size_t(m_size / 4));
    SUnit unit;
    bool open = false;
    int32_t reach = 0;          // the last offset the open unit takes
    uint32_t written = 0;
    for (int32_t position = 0; position < m_size; position += insn.length)
    {
        if (!ReadInstructionEffects(m_pCode, m_size, position, insn))
            return false;
        const int32_t index = int32_t(m_at.size());
        m_at.push_back(position);
        if (!open)
        {
            unit = SUnit();
            unit.first = index;
            unit.accessBegin = int32_t(m_accesses.size());
            open = true;
            reach = position;
        }
        if (insn.jump)
        {
            if (insn.target <= insn.at || insn.target > m_size)
                return false;
            m_jumps.push_back({ index, insn });
            reach = std::max(reach, insn.target);
        }
        m_usedXmm |= (insn.reads | insn.writes) & kEffectXmmBits;
        m_xmmLiveIn |= insn.reads & kEffectXmmBits & ~written;
        // A write a jump may skip leaves the value from before on that path.
        if (position >= reach)
            written |= insn.writes;
        unit.barrier |= insn.barrier;
        unit.namedXmm |= insn.barrier ? insn.reads : 0;
        unit.tableRead |= insn.memory == EMemoryEffect::tableRead;
        unit.reads |= insn.reads;
        unit.writes |= insn.writes;
        if (insn.memory == EMemoryEffect::ebpCell)
            m_accesses.push_back({ insn.cell, insn.width, insn.memoryWritten });
        if (position + insn.length > reach || position + insn.length == m_size)
        {
            CloseUnit(unit, index + 1);
            open = false;
        }
    }
    // Every jump lands on an instruction (or the end).
    for (const SJump& jump : m_jumps)
    {
        if (IndexAt(jump.effects.target) < 0)
            return false;
    }
    return SizeWords() && FindGroups();
}

void CTableReadsAhead::CloseUnit(SUnit& unit, int32_t end)
{
    unit.end = end;
    // A jump's skipped part may or may not write: what it writes is
    // also read (the value from before may pass).
    if (unit.end - unit.first > 1)
        unit.reads |= unit.writes;
    unit.accessEnd = int32_t(m_accesses.size());
    m_units.push_back(unit);
}

// The instruction that starts at offset (the count for the end); -1 when
// none does.
int32_t CTableReadsAhead::IndexAt(int32_t offset) const
{
    if (offset == m_size)
        return int32_t(m_at.size());
    const auto it = std::lower_bound(m_at.begin(), m_at.end(), offset);
    return it != m_at.end() && *it == offset ? int32_t(it - m_at.begin()) : -1;
}

// The blocks the cells take, for Classify's record of their writers; false
// when they span more than the pass keeps.
bool CTableReadsAhead::SizeWords()
{
    int32_t low = 0, high = 0;
    for (size_t a = 0; a < m_accesses.size(); a++)
    {
        const int32_t first = m_accesses[a].cell >> kBlockShift, last = (m_accesses[a].cell + m_accesses[a].width - 1) >> kBlockShift;
        low = a == 0 ? first : std::min(low, first);
        high = a == 0 ? last : std::max(high, last);
    }
    if (int64_t(high) - low >= kMaxWords)
        return false;
    m_firstWord = low;
    const size_t words = size_t(high - low + 1);
    if (m_wordStamp.size() < words)
    {
        m_wordStamp.resize(words, 0);
        m_wordWriter.resize(words, -1);
    }
    return true;
}

// A group of table reads ends where something reads what it loaded; false
// when there are fewer than two groups.
bool CTableReadsAhead::FindGroups()
{
    bool open = false;
    uint32_t loaded = 0;
    int32_t last = -1;
    for (int32_t u = 0; u < int32_t(m_units.size()); u++)
    {
        const SUnit& unit = m_units[size_t(u)];
        if (unit.tableRead && !unit.barrier)
        {
            loaded = (open ? loaded : 0) | (unit.writes & kEffectXmmBits);
            open = true;
            last = u;
            continue;
        }
        if (open && (unit.barrier || (unit.reads & loaded)))
        {
            m_groupEnds.push_back(last);
            open = false;
        }
        loaded &= ~unit.writes;
    }
    if (open)
        m_groupEnds.push_back(last);
    return m_groupEnds.size() >= 2;
}

// Segment j (1 to groups - 1) runs from after group j - 1 to the end of
// group j: a unit there belongs to the front of chain j unless it reads
// what segment j - 1 or the tail part of segment j wrote (then it is chain
// j - 1's tail), is a barrier, or follows one in its segment.
void CTableReadsAhead::Classify()
{
    const int32_t unitCount = int32_t(m_units.size());
    m_segment.assign(size_t(unitCount), 0);
    m_front.assign(size_t(unitCount), true);
    std::vector<int32_t> lastWriter(25, -1);
    // The last writer of each block of the cells, valid where its
    // stamp is this walk's.
    m_walk++;
    int segment = 0;
    bool barrierSeen = false;
    const int groups = int(m_groupEnds.size());
    for (int32_t u = 0; u < unitCount; u++)
    {
        const SUnit& unit = m_units[size_t(u)];
        m_segment[size_t(u)] = segment;
        auto stays = [&](int32_t writer)
        {
            return writer >= 0 && (m_segment[size_t(writer)] == segment - 1
                                   || (m_segment[size_t(writer)] == segment && !m_front[size_t(writer)]));
        };
        if (segment > 0)
        {
            bool tail = segment == groups || m_disabled[size_t(segment)] || unit.barrier || barrierSeen;
            for (uint32_t bits = UnitReads(u) & ~kBaseBits; bits && !tail; bits &= bits - 1)
                tail = stays(lastWriter[size_t(__builtin_ctz(bits))]);
            for (int32_t a = unit.accessBegin; a < unit.accessEnd && !tail; a++)
            {
                const SAccess& access = m_accesses[size_t(a)];
                for (int32_t word = access.cell >> kBlockShift; word <= (access.cell + access.width - 1) >> kBlockShift && !tail; word++)
                {
                    const size_t i = size_t(word - m_firstWord);
                    tail = m_wordStamp[i] == m_walk && stays(m_wordWriter[i]);
                }
            }
            m_front[size_t(u)] = !tail;
            barrierSeen |= unit.barrier;
        }
        for (uint32_t bits = UnitWrites(u); bits; bits &= bits - 1)
            lastWriter[size_t(__builtin_ctz(bits))] = u;
        for (int32_t a = unit.accessBegin; a < unit.accessEnd && segment < groups; a++)
        {
            const SAccess& access = m_accesses[size_t(a)];
            for (int32_t word = access.cell >> kBlockShift; access.write && word <= (access.cell + access.width - 1) >> kBlockShift; word++)
            {
                m_wordStamp[size_t(word - m_firstWord)] = m_walk;
                m_wordWriter[size_t(word - m_firstWord)] = u;
            }
        }
        if (segment < groups && u == m_groupEnds[size_t(segment)])
        {
            KeepFrontWithItsReads(segment, u);
            segment++;
            barrierSeen = false;
        }
    }
}

// A front whose table reads stay has nothing worth moving: all of its
// segment stays.
void CTableReadsAhead::KeepFrontWithItsReads(int segment, int32_t groupEnd)
{
    if (segment == 0 || m_front[size_t(groupEnd)])
        return;
    for (int32_t u = groupEnd; u >= 0 && m_segment[size_t(u)] == segment; u--)
        m_front[size_t(u)] = false;
}

uint32_t CTableReadsAhead::UnitReads(int32_t unit) const
{
    const SUnit& u = m_units[size_t(unit)];
    return u.barrier ? (kAllRegisters & ~kEffectXmmBits) | u.namedXmm : u.reads;
}

uint32_t CTableReadsAhead::UnitWrites(int32_t unit) const
{
    const SUnit& u = m_units[size_t(unit)];
    return u.barrier ? (kAllRegisters & ~kEffectXmmBits) | u.namedXmm : u.writes;
}

// The registers chain k carries from its front to its tail; the depth
// reduced until each chain in flight has a slot of unused registers (the
// chains at slot 0 keep their own); the chains whose carried registers
// cannot be renamed into unrenamed.
int CTableReadsAhead::ChooseDepth(int depth, std::vector<int>& unrenamed)
{
    const int chains = int(m_groupEnds.size());
    std::vector<uint32_t>& carried = m_carried;
    std::vector<uint32_t>& fixed = m_fixed;
    ReadCarries(carried, fixed);
    int most = 0;
    for (uint32_t bits : carried)
        most = std::max(most, PopCount(bits));
    const int free = PopCount(~m_usedXmm & kEffectXmmBits);
    if (most > 0)
        depth = std::min(depth, free / most);
    m_maps.assign(size_t(chains), {});
    std::vector<int> freeRegisters;
    for (int n = 0; n < 16; n++)
    {
        if (!(m_usedXmm >> n & 1))
            freeRegisters.push_back(n);
    }
    ChooseSlots(depth);
    for (int k = 0; k < chains; k++)
    {
        std::array<int8_t, 16>& map = m_maps[size_t(k)];
        for (int n = 0; n < 16; n++)
            map[size_t(n)] = int8_t(n);
        const int slot = m_slots[size_t(k)];
        if (slot == 0)
            continue;
        // A front that carries what it may not rename would overwrite the
        // registers of the chains it passes: it stays (known before the
        // order is checked).
        if ((carried[size_t(k)] & fixed[size_t(k)]) != 0)
        {
            unrenamed.push_back(k);
            continue;
        }
        int i = (slot - 1) * most;
        for (uint32_t xmm = carried[size_t(k)]; xmm; xmm &= xmm - 1)
            map[size_t(__builtin_ctz(xmm))] = int8_t(freeRegisters[size_t(i++)]);
    }
    return depth;
}

// The slot of each chain: one no chain whose tail its front passes has (the
// depth chains before it); slot 0, the chain's own registers, only when
// every one of them moves too (the tail of a chain that stays holds its
// values in their own registers).
void CTableReadsAhead::ChooseSlots(int depth)
{
    const int chains = int(m_groupEnds.size());
    std::vector<bool> moves(size_t(chains), false);
    moves[0] = true;
    for (size_t u = 0; u < m_units.size(); u++)
    {
        if (m_front[u] && m_segment[u] > 0)
            moves[size_t(m_segment[u])] = true;
    }
    m_slots.assign(size_t(chains), 0);
    for (int k = 1; k < chains && depth > 0; k++)
    {
        uint32_t taken = 0;
        for (int j = std::max(0, k - depth); j < k; j++)
            taken |= moves[size_t(j)] ? 1u << m_slots[size_t(j)] : 1u;
        int slot = 0;
        while (slot < depth && (taken >> slot & 1))
            slot++;
        m_slots[size_t(k)] = moves[size_t(k)] ? slot : 0;
    }
}

// What each chain carries: the xmm registers a tail unit reads from its own
// chain's front. Renaming a register within one chain keeps what the code
// computes when every value of it the chain reads, the chain wrote, and
// every value of it the chain writes, only the chain reads; and no barrier
// of the chain names it: the registers each chain may not rename are fixed.
// One walk finds both.
void CTableReadsAhead::ReadCarries(std::vector<uint32_t>& carried, std::vector<uint32_t>& fixed) const
{
    carried.assign(m_groupEnds.size(), 0);
    // A renamed register read before it is written would no longer get the
    // value the sample before left in it.
    fixed.assign(m_groupEnds.size(), m_xmmLiveIn);
    std::array<int32_t, 16> lastWriter;
    lastWriter.fill(-1);
    for (int32_t u = 0; u < int32_t(m_units.size()); u++)
    {
        const int chain = Chain(u);
        const bool front = m_front[size_t(u)];
        fixed[size_t(chain)] |= m_units[size_t(u)].namedXmm;
        for (uint32_t xmm = UnitReads(u) & kEffectXmmBits; xmm; xmm &= xmm - 1)
        {
            const uint32_t bit = xmm & (0u - xmm);
            const int32_t w = lastWriter[size_t(__builtin_ctz(xmm))];
            const int writerChain = w >= 0 ? Chain(w) : -1;
            if (!front && w >= 0 && m_front[size_t(w)] && writerChain == chain)
                carried[size_t(chain)] |= bit;
            if (writerChain != chain)
            {
                fixed[size_t(chain)] |= bit;
                if (w >= 0)
                    fixed[size_t(writerChain)] |= bit;
            }
        }
        for (uint32_t xmm = UnitWrites(u) & kEffectXmmBits; xmm; xmm &= xmm - 1)
            lastWriter[size_t(__builtin_ctz(xmm))] = u;
    }
}

// The units of each chain's front and tail (those with memory accesses or
// barriers only, for the memory check).
void CTableReadsAhead::SplitChains(bool memoryOnly)
{
    const size_t chains = m_groupEnds.size();
    m_fronts.resize(chains);
    m_tails.resize(chains);
    for (size_t k = 0; k < chains; k++)
        m_fronts[k].clear(), m_tails[k].clear();
    for (int32_t u = 0; u < int32_t(m_units.size()); u++)
    {
        const SUnit& unit = m_units[size_t(u)];
        if (!memoryOnly || unit.barrier || unit.accessEnd > unit.accessBegin)
            (m_front[size_t(u)] ? m_fronts : m_tails)[size_t(Chain(u))].push_back(u);
    }
}

// Chain k's front, then the tail of the chain depth places before it.
void CTableReadsAhead::Order(int depth)
{
    SplitChains(false);
    const int chains = int(m_groupEnds.size());
    m_order.clear();
    auto append = [&](const std::vector<int32_t>& units) { m_order.insert(m_order.end(), units.begin(), units.end()); };
    for (int k = 0; k < chains; k++)
    {
        append(m_fronts[size_t(k)]);
        if (k >= depth)
            append(m_tails[size_t(k - depth)]);
    }
    for (int k = std::max(0, chains - depth); k < chains; k++)
        append(m_tails[size_t(k)]);
}

// No ebp-cell access of a front passes a write of the same bytes, and no
// front passes a barrier. A front's units pass the tails of the depth
// chains before it (those before them in the built order).
void CTableReadsAhead::CheckMemory(int depth, std::vector<int>& failing)
{
    SplitChains(true);
    const int chains = int(m_groupEnds.size());
    for (int k = 1; k < chains; k++)
    {
        bool conflict = false;
        for (int j = std::max(0, k - depth); j < k && !conflict; j++)
        {
            for (int32_t x : m_fronts[size_t(k)])
            {
                const SUnit& a = m_units[size_t(x)];
                for (int32_t y : m_tails[size_t(j)])
                {
                    const SUnit& b = m_units[size_t(y)];
                    if (y > x)
                        break;
                    conflict |= a.barrier || b.barrier;
                    for (int32_t i = a.accessBegin; i < a.accessEnd && !conflict; i++)
                        for (int32_t n = b.accessBegin; n < b.accessEnd && !conflict; n++)
                            conflict = Overlap(m_accesses[size_t(i)], m_accesses[size_t(n)]);
                }
            }
        }
        if (conflict)
            failing.push_back(k);
    }
}

// Every register and flag read, in the new order with the new names, sees
// the write it saw in the built order (with the same names): that keeps
// every value, however registers are shared. The general registers (and
// the xmm registers when the code reads one it did not write) leave the
// code with the same writes. A failure names the fronts involved.
bool CTableReadsAhead::Check(std::vector<int>& failing)
{
    const int32_t unitCount = int32_t(m_units.size());
    CRecords<uint32_t>& reads = m_reads;
    CRecords<uint32_t>& writes = m_writes;
    CRecords<int32_t>& readAt = m_readAt;
    reads.resize(size_t(unitCount));
    writes.resize(size_t(unitCount));
    readAt.resize(size_t(unitCount) + 1);
    readAt[0] = 0;
    for (int32_t u = 0; u < unitCount; u++)
    {
        const int8_t* map = m_maps[size_t(Chain(u))].data();
        reads[size_t(u)] = Renamed(UnitReads(u), map);
        writes[size_t(u)] = Renamed(UnitWrites(u), map);
        readAt[size_t(u) + 1] = readAt[size_t(u)] + PopCount(reads[size_t(u)]);
    }
    CRecords<int32_t>& expected = m_expected;
    expected.resize(size_t(readAt[size_t(unitCount)]));
    std::vector<int32_t> lastWriter(25, -1);
    for (int32_t u = 0; u < unitCount; u++)
    {
        int32_t i = readAt[size_t(u)];
        for (uint32_t bits = reads[size_t(u)]; bits; bits &= bits - 1)
            expected[size_t(i++)] = lastWriter[size_t(__builtin_ctz(bits))];
        for (uint32_t bits = writes[size_t(u)]; bits; bits &= bits - 1)
            lastWriter[size_t(__builtin_ctz(bits))] = u;
    }
    const std::vector<int32_t> builtLast = lastWriter;
    std::fill(lastWriter.begin(), lastWriter.end(), -1);
    auto blame = [&](int32_t unit)
    {
        if (unit >= 0 && m_front[size_t(unit)] && m_segment[size_t(unit)] > 0)
            failing.push_back(m_segment[size_t(unit)]);
    };
    bool same = true;
    for (int32_t u : m_order)
    {
        int32_t i = readAt[size_t(u)];
        for (uint32_t bits = reads[size_t(u)]; bits; bits &= bits - 1)
        {
            const int32_t w = lastWriter[size_t(__builtin_ctz(bits))];
            if (w != expected[size_t(i++)])
            {
                same = false;
                blame(u), blame(w), blame(expected[size_t(i - 1)]);
            }
        }
        for (uint32_t bits = writes[size_t(u)]; bits; bits &= bits - 1)
            lastWriter[size_t(__builtin_ctz(bits))] = u;
    }
    const uint32_t liveOut = kGprBits | (m_xmmLiveIn ? kEffectXmmBits : 0);
    for (uint32_t bits = liveOut; bits; bits &= bits - 1)
    {
        const int r = __builtin_ctz(bits);
        if (lastWriter[size_t(r)] != builtLast[size_t(r)])
        {
            same = false;
            blame(lastWriter[size_t(r)]), blame(builtLast[size_t(r)]);
        }
    }
    return same;
}

// Whether any front lies after a tail in the built order (a front of a
// segment that is to stay does not count).
bool CTableReadsAhead::Moves() const
{
    for (size_t u = 0; u < m_units.size(); u++)
    {
        if (m_front[u] && m_segment[u] > 0 && !m_disabled[size_t(m_segment[u])])
            return true;
    }
    return false;
}

// Fronts that fail a check stay where they were built, and the cut is made
// again; answers false when nothing can move.
bool CTableReadsAhead::Schedule(int depth)
{
    m_disabled.assign(m_groupEnds.size() + 1, false);
    for (int round = 0; round < kMaxRounds; round++)
    {
        Classify();
        // With no front to move the order is the built one: nothing to
        // check (and a failing front only keeps more in place).
        if (!Moves())
            return false;
        std::vector<int> failing;
        const int used = ChooseDepth(depth, failing);
        if (used <= 0)
            return false;
        if (failing.empty())
            CheckMemory(used, failing);
        if (failing.empty())
        {
            Order(used);
            if (Check(failing))
                return Moves();
            if (failing.empty())
                return false;
        }
        for (int k : failing)
            m_disabled[size_t(k)] = true;
        // Fronts that stay only keep more in place: when every front that
        // moved failed, no cut again can move one.
        if (!Moves())
            return false;
    }
    return false;
}

// The units in their new order, each instruction with its chain's
// registers, the jumps' displacements recomputed.
bool CTableReadsAhead::Write(int32_t capacity)
{
    std::vector<uint8_t>& out = m_out;
    const int32_t count = int32_t(m_at.size());
    CRecords<int32_t>& newAt = m_newAt;
    newAt.assign(size_t(count) + 1, -1);
    out.clear();
    out.reserve(size_t(capacity));
    SInstructionEffects insn;
    for (int32_t u : m_order)
    {
        const SUnit& unit = m_units[size_t(u)];
        for (int32_t i = unit.first; i < unit.end; i++)
        {
            newAt[size_t(i)] = int32_t(out.size());
            ReadInstructionEffects(m_pCode, m_size, m_at[size_t(i)], insn);     // read before
            if (!AppendRenamed(m_pCode, insn, m_maps[size_t(Chain(u))].data(), out))
                return false;
        }
    }
    // A jump to the end is one to the end of the new code: its unit must
    // come last.
    if (count > 0 && newAt[size_t(count - 1)] + (m_size - m_at[size_t(count - 1)]) != int32_t(out.size()))
        newAt[size_t(count)] = -1;
    else
        newAt[size_t(count)] = int32_t(out.size());
    if (int64_t(out.size()) > capacity)
        return false;
    for (const SJump& jump : m_jumps)
    {
        const SInstructionEffects& x = jump.effects;
        const int32_t to = newAt[size_t(IndexAt(x.target))];
        if (to < 0)
            return false;
        const int32_t rel = to - (newAt[size_t(jump.index)] + x.length);
        uint8_t* pField = out.data() + newAt[size_t(jump.index)] + x.length - x.displacementSize;
        if (x.displacementSize == 1)
        {
            if (rel < -128 || rel > 127)
                return false;
            *pField = uint8_t(int8_t(rel));
        }
        else
            std::memcpy(pField, &rel, sizeof rel);
    }
    return true;
}
}

int32_t ScheduleTableReadsAhead(uint8_t* pCode, int32_t size, int32_t capacity)
{
    const int depth = TableReadsAheadDepth();
    if (!pCode || size <= 0 || depth <= 0 || !MayHoldTableReads(pCode, size))
        return size;
    CTableReadsAhead& pass = CTableReadsAhead::Instance();
    pass.Reset(pCode, size);
    if (!pass.Read())
        return size;
    // Each chain in flight takes more registers that need a REX or a
    // longer VEX prefix: a program that does not fit may at a smaller depth.
    for (int tried = depth; tried > 0; tried--)
    {
        if (!pass.Schedule(tried))
            return size;
        if (pass.Write(capacity))
        {
            const std::vector<uint8_t>& out = pass.Written();
            std::memcpy(pCode, out.data(), out.size());
            return int32_t(out.size());
        }
    }
    return size;
}

void SetTableReadsAhead(int depth)
{
    // Sixteen registers never hold more than sixteen chains in flight; the
    // slots are kept as bits of one word.
    s_depth = std::clamp(depth, 0, 16);
}

int TableReadsAheadDepth()
{
    return s_depth;
}
