// One LabJack U3 (U3-LV or U3-HV) over the device's library link
// (platform/devices/labjack: the simulated device while the settings
// simulate the devices, else the vendor's library). It opens on request,
// configures the twenty pins (FIO0..7, EIO0..7, CIO0..3 = 0..19), two
// timers and two counters on consecutive pins, and polls once per tick,
// keeping the last values read. A poll whose request list fails closes the
// object (the device is gone); a reading that fails keeps its last value.
// Main thread; the lock guards the reset requests and the timer layout.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>

class CLabJackLink;

class CLabJackU3
{
public:
    explicit CLabJackU3(bool highVoltage);
    ~CLabJackU3();
    CLabJackU3(const CLabJackU3&) = delete;
    CLabJackU3& operator=(const CLabJackU3&) = delete;

    // The first U3 found for an empty address. True when open.
    bool Open(const char* address);
    // Forgets the device; no library call.
    void Close();
    void Poll();
    void SetPinConfig(int analogMask, int inputMask, const int16_t negativeChannels[16]);
    void ConfigureTimersCounters(int timers, int counters, int pinOffset, int clockBase, int divisor,
                                 const int modes[2], const double values[2], bool counter1Only);
    void RequestReset(bool timer0, bool timer1, bool counter0, bool counter1);

    bool GetDigital(int pin, uint8_t* pOut) const;
    bool GetAnalog(int pin, float* pOut) const;
    // Slots: timer 0, timer 1, counter 0, counter 1.
    bool GetTimerCounter(int slot, int* pOut) const;
    float GetTemperature() const { return m_temperature; }
    void WriteDAC(int channel, float volts);
    void WriteDigital(int pin, bool value);

    bool IsOpen() const { return m_open != 0; }
    int GetInputMask() const { return m_inputMask; }
    int GetAnalogMask() const { return m_analogMask; }
    const int16_t* GetNegativeChannels() const { return m_negative; }
    int GetTimers() const { return m_timers; }
    int GetCounters() const { return m_counters; }
    int GetPinOffset() const { return m_pinOffset; }
    bool IsCounter1Only() const { return m_counter1Only != 0; }
    bool IsHighVoltage() const { return m_highVoltage != 0; }
    // Pin p carries a timer or counter.
    bool IsTimerCounterPin(int pin) const;
    // The timer/counter slot the pin carries; -1 for another pin.
    int SlotOfPin(int pin) const;

private:
    CLabJackLink* Link();
    bool CounterEnabled(int counter) const;
    void ReadTimersCounters();

    uint8_t m_open = 0;
    long m_handle = 0;
    mutable std::mutex m_lock;
    uint8_t m_resetRequests[4] = {};
    uint8_t m_digital[20] = {};
    float m_analog[20] = {};
    float m_temperature = 0.0f;
    int16_t m_negative[20];
    int32_t m_inputMask = 0xFFFFF;
    int32_t m_analogMask;
    int32_t m_timers = 0;
    int32_t m_counters = 0;
    int32_t m_pinOffset = 4;
    int32_t m_timerCounterValues[4] = {};
    uint8_t m_counter1Only = 0;
    uint8_t m_highVoltage;
    std::unique_ptr<CLabJackLink> m_pLink;
};
