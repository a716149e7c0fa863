// The sensor and analog boards: temperature and accelerometer (twins: a
// value per channel, a change trigger per channel), the bridge board, the
// analog output board, the frequency counter and the GPS receiver. Inputs
// from 2 upward reach the board only while it is attached; pulls answer
// stored values (the counter's frequency and the ambient temperature are
// asked of the board while attached).
#pragma once
#include "components/io/phidgets/PhidgetsBase.h"

// Thermocouple type text to the library's code: "J" 2, "E" 3, "T" 4,
// anything else (lower case too) 1 (K).
int ThermocoupleCode(const CString& type);
// The bridge's data rate: to the nearest multiple of 8, within 8..1000.
int BridgeDataRate(int milliseconds);
// The bridge's gain code 1..6 of gains 1, 8, 16, 32, 64, 128: the nearest
// gain, halfway taking the larger.
int BridgeGainCode(int gain);
// The frequency counter's filter code: 1 gives 2 (logic level), 0 and
// below 1 (zero crossing), 2 and above 3.
int FrequencyFilterCode(int filter);

// A board with one float per channel and a change trigger per channel.
struct CPhidgetsChannelBoard
{
    const char* createFunction;
    const char* valueHandler;       // (index, double)
    const char* triggerSetter;      // (index, double)
    int channels;
    int firstOutput;                // of channel 0 (its tag too)
    int firstSensitivityInput;
    int deviceIds[3];               // 0 ends the list
};

class CInstPhidgetsChannels : public CInstPhidgets
{
public:
    static constexpr int kMaxChannels = 4;

    CInstPhidgetsChannels(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                          const CPhidgetsChannelBoard& board);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;

protected:
    void CreateHandle() override;
    void SetHandlers() override;
    bool IsDeviceIdAccepted(int deviceId) override;
    void OnBoardEvent(SyncEvent* pEvent) override;
    const CPhidgetsChannelBoard& m_board;

private:
    void ValueEvent(const PhidgetsEvent& event);

    float m_values[kMaxChannels] = {};
};

class CInstPhidgetsTemp : public CInstPhidgetsChannels
{
public:
    CInstPhidgetsTemp(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    // Inputs 2..5: thermocouple types.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // Output 1: the board's ambient temperature while attached, else 0.
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
};

class CInstPhidgetsAccel : public CInstPhidgetsChannels
{
public:
    CInstPhidgetsAccel(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
};

class CInstPhidgetsBridge : public CInstPhidgets
{
public:
    using CInstPhidgets::CInstPhidgets;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;

protected:
    void CreateHandle() override;
    void SetHandlers() override;
    bool IsDeviceIdAccepted(int deviceId) override { return deviceId == 59; }
    void OnBoardEvent(SyncEvent* pEvent) override;

private:
    void DataEvent(const PhidgetsEvent& event);

    float m_values[4] = {};
};

class CInstPhidgetsAnalog : public CInstPhidgets
{
public:
    using CInstPhidgets::CInstPhidgets;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

protected:
    void CreateHandle() override;
    bool IsDeviceIdAccepted(int deviceId) override { return deviceId == 55; }
};

// Channel c: inputs 2 + 4c (Enable, Filter, Timeout, Reset), outputs 1 + 3c
// (Freq, Count, Time).
class CInstPhidgetsFreqCtr : public CInstPhidgets
{
public:
    using CInstPhidgets::CInstPhidgets;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;

protected:
    void CreateHandle() override;
    void SetHandlers() override;
    bool IsDeviceIdAccepted(int deviceId) override { return deviceId == 53; }
    void OnBoardEvent(SyncEvent* pEvent) override;

private:
    void CountEvent(const PhidgetsEvent& event);
    // Any thread: the channel's frequency and totals as records.
    void Report(int channel, float frequency);

    struct CChannel
    {
        float frequency = 0.0f;
        int32_t count = 0;
        int32_t time = 0;
    };
    CChannel m_channels[2];
};

class CInstPhidgetsGPS : public CInstPhidgets
{
public:
    using CInstPhidgets::CInstPhidgets;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;

protected:
    void CreateHandle() override;
    void SetHandlers() override;
    bool IsDeviceIdAccepted(int deviceId) override { return deviceId == 121; }
    void OnBoardEvent(SyncEvent* pEvent) override;

private:
    void PositionEvent(const PhidgetsEvent& event);
    void FixEvent(const PhidgetsEvent& event);

    bool m_fix = false;
    float m_values[5] = {};     // latitude, longitude, altitude, velocity, heading: outputs 2..6
};
