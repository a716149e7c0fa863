// CMidiByteParser: turns the raw MIDI byte stream of an input port into
// packed short messages and system-exclusive pieces of at most 1000 bytes.
// Also PackedToBytes, the inverse for the output side. No threads here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace midi
{

// Largest system-exclusive piece handed on at once, as one input buffer.
constexpr int SysexPieceSize = 1000;

class CMidiByteParser
{
public:
    // packed: the platform's 32-bit form (status in bits 0-7, data1 in 8-15,
    // data2 in 16-23). Real-time bytes (F8-FF) come as packed messages too;
    // the receiver decides what to drop.
    using ShortHandler = std::function<void(uint32_t packed)>;
    // The handler takes ownership of bytes (allocated with new uint8_t[]).
    using SysexHandler = std::function<void(std::unique_ptr<uint8_t[]> bytes, int count)>;

    CMidiByteParser(ShortHandler onShort, SysexHandler onSysex);

    // Feeds bytes in arrival order. Data bytes without a status are dropped;
    // running status is honoured; a status byte inside system-exclusive data
    // cuts the piece there (delivered without its F7); a dump longer than
    // SysexPieceSize comes out in several pieces.
    void Feed(const uint8_t* pData, size_t n);
    // Forgets a partial message (a port reopened).
    void Reset();

private:
    void FeedStatus(uint8_t b);
    void FeedData(uint8_t b);
    void AppendSysex(uint8_t b);
    void FlushSysex();

    ShortHandler m_onShort;
    SysexHandler m_onSysex;
    uint8_t m_status = 0;       // running status; 0 when none
    uint8_t m_data[2] = {};
    int m_have = 0;
    bool m_inSysex = false;
    std::unique_ptr<uint8_t[]> m_sysex;
    int m_sysexCount = 0;
};

// Data bytes that follow a status byte (0 for real-time and sysex marks).
int MidiDataCount(uint8_t status);

// Bytes of a packed short message: 1 to 3, by its status; 0 for a packed
// value whose low byte is not a status.
int PackedToBytes(uint32_t packed, uint8_t out[3]);

}
