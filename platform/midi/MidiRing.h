// CMidiRing: a single-producer, single-consumer ring of byte records that
// carries MIDI between a back end's real-time thread and the MIDI layer's
// worker without a lock. Each record keeps its place in time beside its
// bytes: the seconds into the period (or block) it belongs to. Not here:
// framing of MIDI messages (MidiByteParser).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace midi
{

class CMidiRing
{
public:
    // capacity: bytes, a power of two.
    explicit CMidiRing(size_t capacity = 65536) : m_buffer(capacity), m_mask(capacity - 1) {}

    // Producer side. Writes one record of n bytes (n <= MaxRecord) and its
    // offset (seconds) whole, or nothing when there is no room (the caller
    // counts it as dropped).
    bool Push(const uint8_t* pData, size_t n, double offset)
    {
        if (n == 0 || n > MaxRecord)
            return false;
        const size_t head = m_head.load(std::memory_order_relaxed);
        const size_t tail = m_tail.load(std::memory_order_acquire);
        if (m_buffer.size() - (head - tail) < n + Header)
            return false;
        uint8_t header[Header];
        header[0] = static_cast<uint8_t>(n & 0xFF);
        header[1] = static_cast<uint8_t>(n >> 8);
        std::memcpy(header + 2, &offset, sizeof offset);
        for (size_t i = 0; i < Header; ++i)
            PutByte(head + i, header[i]);
        for (size_t i = 0; i < n; ++i)
            PutByte(head + Header + i, pData[i]);
        m_head.store(head + Header + n, std::memory_order_release);
        return true;
    }

    // Consumer side. Copies the oldest record into out (cleared first) and
    // its offset into *pOffset (when given); false when the ring is empty.
    bool Pop(std::vector<uint8_t>& out, double* pOffset = nullptr)
    {
        const size_t tail = m_tail.load(std::memory_order_relaxed);
        const size_t head = m_head.load(std::memory_order_acquire);
        if (head == tail)
            return false;
        uint8_t header[Header];
        for (size_t i = 0; i < Header; ++i)
            header[i] = GetByte(tail + i);
        const size_t n = header[0] | (static_cast<size_t>(header[1]) << 8);
        if (pOffset)
            std::memcpy(pOffset, header + 2, sizeof *pOffset);
        out.resize(n);
        for (size_t i = 0; i < n; ++i)
            out[i] = GetByte(tail + Header + i);
        m_tail.store(tail + Header + n, std::memory_order_release);
        return true;
    }

    bool IsEmpty() const { return m_head.load(std::memory_order_acquire) == m_tail.load(std::memory_order_acquire); }

    static constexpr size_t MaxRecord = 8192;

private:
    // Length (two bytes, low first), then the offset as the double's bytes.
    static constexpr size_t Header = 2 + sizeof(double);

    void PutByte(size_t at, uint8_t b) { m_buffer[at & m_mask] = b; }
    uint8_t GetByte(size_t at) const { return m_buffer[at & m_mask]; }

    std::vector<uint8_t> m_buffer;
    size_t m_mask;
    std::atomic<size_t> m_head { 0 };   // written by the producer only
    std::atomic<size_t> m_tail { 0 };   // written by the consumer only
};

}
