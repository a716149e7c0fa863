// The LabJack U3 device object.
#include "components/io/daq/LabJackU3.h"

#include "core/LibraryChecks.h"
#include "platform/devices/labjack/LabJackLink.h"

#include <algorithm>
#include <string>

namespace
{
// Library numbers: device and connection, requests, channels.
constexpr long kU3 = 3;
constexpr long kUsb = 1;
constexpr long kPinConfigReset = 2017;
constexpr long kAnalogEnable = 2015;
constexpr long kAnalogInput = 15;
constexpr long kDigitalBit = 30;
constexpr long kAnalogPlain = 10;
constexpr long kTemperatureChannel = 30;
constexpr int16_t kSingleEnded = 31;
constexpr double kKelvinOffset = 273.0;    // as this family has always reported it (not 273.15)
}

// Mask 0xF marks pins 0..3 as analog from the start. Every pin begins as an input, by the default
// of m_inputMask, and as single-ended.
CLabJackU3::CLabJackU3(bool highVoltage) : m_analogMask(highVoltage ? 0xF : 0), m_highVoltage(highVoltage ? 1 : 0)
{
    std::fill(std::begin(m_negative), std::end(m_negative), kSingleEnded);
}

CLabJackU3::~CLabJackU3() = default;

// The link is created on first use and kept for the object's life, so reopening reuses it. If
// creation fails, the next call tries again.
CLabJackLink* CLabJackU3::Link()
{
    if (!m_pLink)
    {
        std::string reason;
        m_pLink = OpenLabJackLink(DeviceLinkLibrary(LibraryFamily::LabJack), &reason);
    }
    return m_pLink.get();
}

bool CLabJackU3::Open(const char* address)
{
    CLabJackLink* pLink = Link();
    if (!m_open && pLink)
    {
        // An empty or null address passes "1" with the first-found flag set; otherwise the given
        // address is used with the flag at 0.
        const bool any = !address || !*address;
        long handle = 0;
        m_open = pLink->OpenLabJack(kU3, kUsb, any ? "1" : address, any ? 1 : 0, &handle) == 0 ? 1 : 0;
        // A nonzero handle implies that m_pLink exists, as only this path sets it. The other
        // methods test just the handle before they use the link.
        m_handle = m_open ? handle : 0;
    }
    if (m_open && m_handle != 0)
        pLink->ePut(m_handle, kPinConfigReset, 0, 0.0, 0);
    return m_open != 0;
}

// Masks, timer layout and last values survive, so the getters go on answering. The zero handle
// turns polling, configuring and writing into no-ops until the next Open.
void CLabJackU3::Close()
{
    m_open = 0;
    m_handle = 0;
}

// Takes m_lock itself. The mutex is not recursive, so neither this method nor SlotOfPin may be
// called with the lock held.
bool CLabJackU3::IsTimerCounterPin(int pin) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return pin >= m_pinOffset && pin < m_pinOffset + m_timers + m_counters;
}

int CLabJackU3::SlotOfPin(int pin) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (pin < m_pinOffset || pin >= m_pinOffset + m_timers + m_counters)
        return -1;
    const int slot = pin - m_pinOffset;
    // Counters start at slot 2 however many timers are enabled. With offset 4, one timer and one
    // counter, pin 5 gives 1 - 1 + 2 = slot 2, or slot 3 when counter 1 runs alone.
    return slot < m_timers ? slot : slot - m_timers + 2 + (m_counter1Only ? 1 : 0);
}

void CLabJackU3::SetPinConfig(int analogMask, int inputMask, const int16_t negativeChannels[16])
{
    if (m_handle == 0)
        return;
    m_analogMask = analogMask;
    m_inputMask = inputMask;
    // Only 16 of the 20 entries are replaced. The last four are not used, because pins 16..19 are
    // never read as analog.
    std::copy(negativeChannels, negativeChannels + 16, m_negative);
    m_pLink->ePut(m_handle, kAnalogEnable, 0, analogMask, 16);
}

// Takes no lock, because ReadTimersCounters calls it while holding m_lock.
bool CLabJackU3::CounterEnabled(int counter) const
{
    if (m_counter1Only)
        return counter == 1 && m_counters == 1;
    return counter < m_counters;
}

void CLabJackU3::ConfigureTimersCounters(int timers, int counters, int pinOffset, int clockBase, int divisor,
                                         const int modes[2], const double values[2], bool counter1Only)
{
    if (m_handle == 0)
        return;
    long enableTimers[2] = { timers > 0, timers > 1 };
    // Counter 1 alone with a count of 1 gives { 0, 1 }; in the normal case a count of 1 gives { 1,
    // 0 }.
    long enableCounters[2] = { counter1Only ? 0 : counters > 0, counter1Only ? counters == 1 : counters > 1 };
    // Pins that carry a timer or counter lose their analog bit before the configuration is sent.
    // Offset 4 with two timers and one counter clears bits 4, 5 and 6.
    for (int pin = pinOffset; pin < pinOffset + timers + counters; ++pin)
        m_analogMask &= ~(1 << pin);
    m_pLink->ePut(m_handle, kAnalogEnable, 0, m_analogMask, 16);
    long longModes[2] = { modes[0], modes[1] };
    double valueCopies[2] = { values[0], values[1] };
    m_pLink->eTCConfig(m_handle, enableTimers, enableCounters, pinOffset, clockBase, divisor, longModes, valueCopies);
    // The layout is stored under the lock as one unit, so a reader taking the lock never sees a
    // new offset with old counts.
    std::lock_guard<std::mutex> guard(m_lock);
    m_timers = timers;
    m_counter1Only = counter1Only ? 1 : 0;
    m_counters = counters;
    m_pinOffset = pinOffset;
}

// Requests add up: a flag already set stays set until ReadTimersCounters hands it to the library.
void CLabJackU3::RequestReset(bool timer0, bool timer1, bool counter0, bool counter1)
{
    if (m_handle == 0)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    const bool requests[4] = { timer0, timer1, counter0, counter1 };
    for (int i = 0; i < 4; ++i)
        if (requests[i])
            m_resetRequests[i] = 1;
}

void CLabJackU3::Poll()
{
    if (m_handle == 0)
        return;
    CLabJackLink& link = *m_pLink;
    struct CRead
    {
        long ioType;
        long channel;
    };
    // Room for twenty pins and the temperature.
    CRead reads[21];
    int count = 0;
    for (int pin = 0; pin < 20; ++pin)
    {
        // Output pins are not read back, and timer and counter pins have their own call in
        // ReadTimersCounters.
        if (IsTimerCounterPin(pin) || !(m_inputMask >> pin & 1))
            continue;
        const bool analog = pin < 16 && (m_analogMask >> pin & 1);
        reads[count++] = { analog ? kAnalogInput : kDigitalBit, pin };
    }
    // Added whatever the pins are set to, so the list is never empty and a lost device is noticed
    // even when all pins are outputs.
    reads[count++] = { kAnalogPlain, kTemperatureChannel };
    long error = 0;
    for (int i = 0; i < count && error == 0; ++i)
    {
        const long channel = reads[i].channel;
        // Only analog reads have a negative channel; the others pass 0.
        const double negative = reads[i].ioType == kAnalogInput ? m_negative[channel] : 0;
        error = link.AddRequest(m_handle, reads[i].ioType, channel, 0, static_cast<long>(negative), 0);
    }
    if (error == 0)
        error = link.GoOne(m_handle);
    // The list failing means the device is gone: closed, the values kept.
    if (error != 0)
    {
        Close();
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        double value = 0;
        // Results are fetched by the same type and channel as requested. One that fails is
        // skipped, so that reading keeps its previous value and the rest still update.
        if (link.GetResult(m_handle, reads[i].ioType, reads[i].channel, &value) != 0)
            continue;
        // Converts from kelvin: 298 is reported as 25.
        if (reads[i].ioType == kAnalogPlain)
            m_temperature = static_cast<float>(value - kKelvinOffset);
        else if (reads[i].ioType == kAnalogInput)
            m_analog[reads[i].channel] = static_cast<float>(value);
        else
            m_digital[reads[i].channel] = value == 1.0 ? 1 : 0;
    }
    ReadTimersCounters();
}

void CLabJackU3::ReadTimersCounters()
{
    long readTimers[2] = {};
    long resetTimers[2] = {};
    long readCounters[2] = {};
    long resetCounters[2] = {};
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Returning here leaves pending reset requests in place until a timer or counter is
        // configured.
        if (m_timers == 0 && m_counters == 0)
            return;
        for (int i = 0; i < 2; ++i)
        {
            readTimers[i] = i < m_timers;
            readCounters[i] = CounterEnabled(i);
            resetTimers[i] = m_resetRequests[i];
            resetCounters[i] = m_resetRequests[2 + i];
        }
        // Copied and cleared under one lock, so a request made during the library call below is
        // kept for the next poll. The lock is released before that call.
        std::fill(std::begin(m_resetRequests), std::end(m_resetRequests), 0);
    }
    double timerValues[2] = {};
    double counterValues[2] = {};
    // On failure all four values stay as they were.
    if (m_pLink->eTCValues(m_handle, readTimers, resetTimers, readCounters, resetCounters, timerValues,
                           counterValues) != 0)
        return;
    for (int i = 0; i < 2; ++i)
    {
        m_timerCounterValues[i] = static_cast<int32_t>(timerValues[i]);
        m_timerCounterValues[2 + i] = static_cast<int32_t>(counterValues[i]);
    }
}

// Returns false for pins outside the range and for those set as outputs or analog, leaving *pOut
// untouched. Callers rely on their own initial value then.
bool CLabJackU3::GetDigital(int pin, uint8_t* pOut) const
{
    if (pin < 0 || pin >= 20 || !(m_inputMask >> pin & 1) || (m_analogMask >> pin & 1))
        return false;
    *pOut = m_digital[pin];
    return true;
}

bool CLabJackU3::GetAnalog(int pin, float* pOut) const
{
    if (pin < 0 || pin >= 16 || !(m_inputMask >> pin & 1) || !(m_analogMask >> pin & 1))
        return false;
    *pOut = m_analog[pin];
    return true;
}

bool CLabJackU3::GetTimerCounter(int slot, int* pOut) const
{
    if (slot < 0 || slot >= 4)
        return false;
    *pOut = m_timerCounterValues[slot];
    return true;
}

void CLabJackU3::WriteDAC(int channel, float volts)
{
    if (m_handle != 0)
        m_pLink->eDAC(m_handle, channel, std::clamp(volts, 0.0f, 5.0f));
}

void CLabJackU3::WriteDigital(int pin, bool value)
{
    // A pin still configured as an input is not driven. As all pins start as inputs, no write
    // passes until SetPinConfig has cleared the pin's mask bit.
    if (m_handle != 0 && pin >= 0 && pin < 20 && !(m_inputMask >> pin & 1))
        m_pLink->eDO(m_handle, pin, value ? 1 : 0);
}
