// The MIDI input byte parser and the packed-message encoder.
#include "platform/midi/MidiByteParser.h"

#include <utility>

namespace midi
{

CMidiByteParser::CMidiByteParser(ShortHandler onShort, SysexHandler onSysex)
    : m_onShort(std::move(onShort)), m_onSysex(std::move(onSysex))
{
}

int MidiDataCount(uint8_t status)
{
    if (status < 0xF0)
    {
        const uint8_t kind = status & 0xF0;
        return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
    }
    switch (status)
    {
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    default:
        return 0;
    }
}

void CMidiByteParser::Feed(const uint8_t* pData, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const uint8_t b = pData[i];
        if (b >= 0xF8)
            m_onShort(b);       // real-time: may sit anywhere, even inside sysex
        else if (b & 0x80)
            FeedStatus(b);
        else
            FeedData(b);
    }
}

void CMidiByteParser::Reset()
{
    m_status = 0;
    m_have = 0;
    m_inSysex = false;
    m_sysex.reset();
    m_sysexCount = 0;
}

void CMidiByteParser::FeedStatus(uint8_t b)
{
    if (m_inSysex)
    {
        if (b == 0xF7)
        {
            AppendSysex(b);     // may follow a full piece already handed on
            FlushSysex();
            m_inSysex = false;
            m_status = 0;
            return;
        }
        // Another status ends the dump without its F7: hand on what came.
        FlushSysex();
        m_inSysex = false;
    }
    m_have = 0;
    if (b == 0xF0)
    {
        m_inSysex = true;
        m_status = 0;
        m_sysex.reset(new uint8_t[SysexPieceSize]);
        m_sysex[0] = b;
        m_sysexCount = 1;
        return;
    }
    if (b == 0xF7)
    {
        m_status = 0;           // a stray end mark
        return;
    }
    m_status = b;
    if (MidiDataCount(b) == 0)
    {
        m_onShort(b);
        m_status = 0;
    }
}

void CMidiByteParser::FeedData(uint8_t b)
{
    if (m_inSysex)
    {
        AppendSysex(b);
        if (m_sysexCount == SysexPieceSize)
            FlushSysex();
        return;
    }
    if (m_status == 0)
        return;                 // no status to belong to
    m_data[m_have++] = b;
    if (m_have < MidiDataCount(m_status))
        return;
    uint32_t packed = m_status | (static_cast<uint32_t>(m_data[0]) << 8);
    if (m_have == 2)
        packed |= static_cast<uint32_t>(m_data[1]) << 16;
    m_have = 0;
    if (m_status >= 0xF0)
        m_status = 0;           // system common messages cancel running status
    m_onShort(packed);
}

void CMidiByteParser::AppendSysex(uint8_t b)
{
    if (!m_sysex)
    {
        // The last piece went to its receiver with its buffer: start the next.
        m_sysex.reset(new uint8_t[SysexPieceSize]);
        m_sysexCount = 0;
    }
    m_sysex[m_sysexCount++] = b;
}

void CMidiByteParser::FlushSysex()
{
    if (m_sysex && m_sysexCount > 0)
        m_onSysex(std::move(m_sysex), m_sysexCount);
    m_sysex.reset();
    m_sysexCount = 0;
}

int PackedToBytes(uint32_t packed, uint8_t out[3])
{
    const uint8_t status = packed & 0xFF;
    if (!(status & 0x80) || status == 0xF0 || status == 0xF7)
        return 0;
    out[0] = status;
    out[1] = (packed >> 8) & 0x7F;
    out[2] = (packed >> 16) & 0x7F;
    if (status >= 0xF8)
        return 1;
    return 1 + MidiDataCount(status);
}

}
