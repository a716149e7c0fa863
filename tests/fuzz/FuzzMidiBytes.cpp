// libFuzzer target: any bytes as the raw stream of a MIDI input port (a
// device may send anything). What the parser hands on must not depend on
// how the stream was cut into reads: fed whole, byte by byte and in two
// reads, it gives the same messages and pieces. Every short message starts
// with a status byte, carries data bytes only, and packs back to as many
// bytes as its status takes; every piece of system-exclusive data holds
// 1 to SysexPieceSize bytes. Built by the clang build folder
// (SCHEMATIC_FUZZ).
#include "platform/midi/MidiByteParser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// What the parser handed on, in order: a short message as its packed
// value, a piece as its bytes behind a marker larger than any packed value.
using Events = std::vector<uint64_t>;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

Events Parse(const uint8_t* pData, size_t size, size_t readSize)
{
    Events events;
    midi::CMidiByteParser parser(
        [&events](uint32_t packed)
        {
            uint8_t bytes[3];
            const int count = midi::PackedToBytes(packed, bytes);
            Check(count >= 1 && count == 1 + midi::MidiDataCount(bytes[0]));
            for (int i = 1; i < count; i++)
                Check(bytes[i] < 0x80);
            events.push_back(packed);
        },
        [&events](std::unique_ptr<uint8_t[]> pBytes, int count)
        {
            Check(pBytes != nullptr && count >= 1 && count <= midi::SysexPieceSize);
            events.push_back(uint64_t(1) << 40 | uint64_t(count));
            for (int i = 0; i < count; i++)
                events.push_back(pBytes[i]);
        });
    for (size_t done = 0; done < size; done += readSize)
        parser.Feed(pData + done, std::min(readSize, size - done));
    return events;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size == 0)
        return 0;
    const Events whole = Parse(pData, size, size);
    Check(Parse(pData, size, 1) == whole);
    Check(Parse(pData, size, 1 + pData[0] % size) == whole);
    return 0;
}
