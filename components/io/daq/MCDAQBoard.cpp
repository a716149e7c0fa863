// The Measurement Computing boards.
#include "components/io/daq/MCDAQBoard.h"

#include "core/LibraryChecks.h"
#include "platform/devices/mcc/MccLink.h"

#include <algorithm>
#include <string>

namespace
{
// Library numbers: ports, directions, configuration items.
constexpr int kAuxPort = 1;
constexpr int kPortA = 10;
constexpr int kPortB = 11;
constexpr int kDirectionIn = 2;
constexpr int kDirectionOut = 1;
constexpr int kBoardInfo = 2;
constexpr int kAnalogChannelCount = 7;
constexpr int kCounter = 1;
constexpr int kAnalogOutRange = 114;
}

// Defined here, where CMccLink is a complete type, because the unique_ptr member has to be able to
// delete it.
CMCDAQBoard::CMCDAQBoard() = default;
CMCDAQBoard::~CMCDAQBoard() = default;

// Opens the link at most once: m_linkTried is set before the attempt, so a failed load is
// remembered as null and not repeated at every poll. For this board the choice between simulated
// and real is therefore fixed at first use.
CMccLink* CMCDAQBoard::Link()
{
    if (!m_linkTried)
    {
        m_linkTried = true;
        std::string reason;
        m_pLink = OpenMccLink(AreBoardsSimulated() ? std::string() : std::string(kMccLibrary), &reason);
    }
    return m_pLink.get();
}

int CMCDAQBoard::DIn(int port, uint16_t* pWord)
{
    CMccLink* pLink = Link();
    return pLink ? pLink->DIn(m_boardNumber, port, pWord) : kMccNoBoard;
}

// ReadAnalog sets m_status on each path and UpdateCounter leaves it alone, so a poll ends with the
// status of the last analog channel read.
void CMCDAQBoard::Poll()
{
    ReadDigital();
    ReadAnalog();
    UpdateCounter();
}

void CMCDAQBoard::ReadAnalog()
{
    CMccLink* pLink = Link();
    if (!pLink)
    {
        m_status = kMccNoBoard;
        return;
    }
    // Differential channel k reads with range k into slot 2k.
    const int channels = m_singleEnded ? 8 : 4;
    for (int k = 0; k < channels; ++k)
    {
        uint16_t raw = 0;
        m_status = pLink->AIn(m_boardNumber, k, m_ranges[k], &raw);
        float volts = 0.0f;
        // If the conversion fails, the slot keeps its old volts and m_status stays 0.
        if (m_status == 0 && pLink->ToEngUnits(m_boardNumber, m_ranges[k], raw, &volts) == 0)
            m_analog[m_singleEnded ? k : 2 * k] = volts;
    }
}

void CMCDAQBoard::UpdateCounter()
{
    CMccLink* pLink = Link();
    if (!pLink)
        return;
    // A reset takes the place of this poll's counter read. The value is 0 at once, so Tick sees
    // the change in the same poll.
    if (m_counterResetRequest)
    {
        m_counterResetRequest = 0;
        m_counterValue = 0;
        pLink->CLoad(m_boardNumber, kCounter, 0);
        return;
    }
    uint16_t count = 0;
    if (pLink->CIn(m_boardNumber, kCounter, &count) == 0)
        m_counterValue = count;
}

void CMCDAQBoard::WriteBit(int bit, bool value)
{
    CMccLink* pLink = Link();
    if (pLink && bit >= 0 && bit < 16)
        pLink->DBitOut(m_boardNumber, kAuxPort, bit, value ? 1 : 0);
}

bool CMCDAQBoard::GetDigital(int bit, uint8_t* pOut) const
{
    if (bit < 0 || bit >= 16)
        return false;
    *pOut = m_digital[bit];
    return true;
}

bool CMCDAQBoard::GetAnalog(int channel, float* pOut) const
{
    // In differential mode just the even slots are filled; a refusal leaves *pOut untouched.
    if (channel < 0 || channel >= 8 || (!m_singleEnded && channel % 2 != 0))
        return false;
    *pOut = m_analog[channel];
    return true;
}

void CMCDAQBoard::SetAnalogConfig(const int ranges[8], bool singleEnded)
{
    // The library is told the channel count just when the mode changes; ranges are merely stored
    // and go with each later AIn call.
    if (singleEnded != (m_singleEnded != 0))
    {
        m_singleEnded = singleEnded ? 1 : 0;
        if (CMccLink* pLink = Link())
            pLink->SetConfig(kBoardInfo, m_boardNumber, 0, kAnalogChannelCount, singleEnded ? 8 : 4);
    }
    std::copy(ranges, ranges + 8, m_ranges);
}

void CMCDAQBoard1608FS::ReadDigital()
{
    uint16_t word = 0;
    m_status = DIn(kAuxPort, &word);
    // A failed read leaves the states as they were.
    if (m_status == 0)
        for (int bit = 0; bit < 8; ++bit)
            m_digital[bit] = (word >> bit) & 1;
}

void CMCDAQBoard1608FS::Configure(const uint8_t directions[8], const int ranges[8])
{
    CMccLink* pLink = Link();
    for (int bit = 0; bit < 8; ++bit)
    {
        // Reduced to 0 or 1 so that the comparison with the stored direction holds for any
        // non-zero input; an unchanged line is not configured again.
        const uint8_t input = directions[bit] ? 1 : 0;
        if (input == m_directions[bit])
            continue;
        m_directions[bit] = input;
        m_status = pLink ? pLink->DConfigBit(m_boardNumber, kAuxPort, bit, input ? kDirectionIn : kDirectionOut)
                         : kMccNoBoard;
    }
    SetAnalogConfig(ranges, true);
}

void CMCDAQBoard1208FS::ReadDigital()
{
    uint16_t word = 0;
    if (m_portAInput)
    {
        m_status = DIn(kPortA, &word);
        if (m_status == 0)
            for (int bit = 0; bit < 8; ++bit)
                m_digital[bit] = (word >> bit) & 1;
    }
    if (m_portBInput)
    {
        m_status = DIn(kPortB, &word);
        if (m_status == 0)
            for (int bit = 0; bit < 8; ++bit)
                m_digital[8 + bit] = (word >> bit) & 1;
    }
}

void CMCDAQBoard1208FS::WriteBit(int bit, bool value)
{
    const bool portOut = (bit >= 0 && bit < 8 && !m_portAInput) || (bit >= 8 && bit < 16 && !m_portBInput);
    CMccLink* pLink = Link();
    // Port B's bits also go through kPortA: the library counts bits on from the first port, so bit
    // 8 is port B's first.
    if (portOut && pLink)
        pLink->DBitOut(m_boardNumber, kPortA, bit, value ? 1 : 0);
}

void CMCDAQBoard1208FS::ConfigurePort(uint8_t& stored, bool input, int port, int firstState)
{
    if ((stored != 0) == input)
        return;
    stored = input ? 1 : 0;
    if (CMccLink* pLink = Link())
        pLink->DConfigPort(m_boardNumber, port, input ? kDirectionIn : kDirectionOut);
    // ReadDigital skips an output port, so without this its last input states would stay frozen.
    if (!input)
        std::fill(m_digital + firstState, m_digital + firstState + 8, 0);
}

void CMCDAQBoard1208FS::Configure(bool portAInput, bool portBInput, bool singleEnded, const int ranges[8])
{
    ConfigurePort(m_portAInput, portAInput, kPortA, 0);
    ConfigurePort(m_portBInput, portBInput, kPortB, 8);
    SetAnalogConfig(ranges, singleEnded);
}

void CMCDAQBoard1208FS::WriteAnalog(int channel, int value)
{
    CMccLink* pLink = Link();
    // Clamped before the cast: 5000 becomes 4095 and -5 becomes 0, whereas the bare cast would
    // wrap -5 to 65531.
    if (pLink && (channel == 0 || channel == 1))
        pLink->AOut(m_boardNumber, channel, kAnalogOutRange, static_cast<uint16_t>(std::clamp(value, 0, 4095)));
}
