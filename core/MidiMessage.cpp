// MidiMessage: construction, deep copies and the system-exclusive buffer.
#include "core/MidiMessage.h"

#include <cstring>

// Construction adopts the caller's buffer, while both copy forms go through Copy and SetSysex,
// which duplicate the bytes. FreeSysex does every delete and resets pointer and length together,
// so calling it again is harmless.
MidiMessage::MidiMessage(int16_t status, int16_t channel, int16_t data1, int16_t data2, uint8_t* pSysexData,
                         int32_t sysexLength, int16_t port, uint32_t delay)
    : m_status(status), m_channel(channel), m_data1(data1), m_data2(data2), m_pSysexData(pSysexData),
      m_sysexLength(pSysexData && sysexLength > 0 ? sysexLength : 0), m_port(port), m_delay(delay)
{
}

MidiMessage::~MidiMessage()
{
    FreeSysex();
}

MidiMessage::MidiMessage(const MidiMessage& other)
{
    // The default member initialisers have already run, so SetSysex finds a null buffer to free
    // rather than an indeterminate pointer.
    Copy(other);
}

MidiMessage& MidiMessage::operator=(const MidiMessage& other)
{
    if (this != &other)
        Copy(other);
    return *this;
}

void MidiMessage::Copy(const MidiMessage& source)
{
    if (this == &source)
        return;
    m_status = source.m_status;
    m_channel = source.m_channel;
    m_data1 = source.m_data1;
    m_data2 = source.m_data2;
    m_port = source.m_port;
    m_delay = source.m_delay;
    SetSysex(source.m_pSysexData, source.m_sysexLength);
}

void MidiMessage::SetSysex(const uint8_t* pData, int32_t length)
{
    // Copy first: pData may point into our own buffer.
    uint8_t* pCopy = nullptr;
    if (pData && length > 0)
    {
        // If this allocation throws, the old bytes and their length are still in place.
        pCopy = new uint8_t[length];
        std::memcpy(pCopy, pData, static_cast<size_t>(length));
    }
    FreeSysex();
    m_pSysexData = pCopy;
    // A negative length is stored as 0.
    m_sysexLength = pCopy ? length : 0;
}

void MidiMessage::FreeSysex()
{
    delete[] m_pSysexData;
    m_pSysexData = nullptr;
    m_sysexLength = 0;
}
