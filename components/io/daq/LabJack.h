// The LabJack U3 components, polled on the shared 100 Hz ticker: U3-LV
// (1014: twenty flexible pins 0..19) and U3-HV (1013: pins 0..3 analog
// inputs only, 4..19 flexible). "Start" opens the device; a pin text, a
// timer text and a counter count configure it, and the pin connectors are
// retyped to match. "On" follows the device: it falls, with a trigger, when
// the device goes. Main thread.
#pragma once
#include "components/io/daq/DaqPinLayer.h"
#include "components/io/daq/LabJackU3.h"
#include "components/io/devices/IOComponentBases.h"

#include <vector>

class CInstFactory;

class CInstLabJackLV : public CInstIOComponentTickerBase
{
public:
    CInstLabJackLV(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstLabJackLV() override;

    CString GetDisplayName() override { return "LabJack U3-LV"; }
    CString GetDescription() override { return "Allows you to connect to a LabJack U3-LV DAQ device"; }
    void Tick() override;
    bool TriggerOnConnect(int inIndex) override { return inIndex != 0; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    void AfterDuplicate() override;
    void StopRunning() override;
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    void DrawConnectorsAt(gfx::Graphics& graphics, float scale, float gx, float gy) override;

    void Open();
    void ApplyConfig(const CString& text);
    void ConfigureTimers(const CString& text, int counters, int startPin);
    const CLabJackU3& Device() const { return m_device; }
    // The pin layer's rows as the configuration stands.
    std::vector<CDaqPinRow> PinRows() const;

protected:
    // The U3-HV's constructor.
    CInstLabJackLV(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, bool highVoltage);

private:
    int FirstPin() const { return m_device.IsHighVoltage() ? 4 : 0; }
    // Pins first..last retyped by the device's masks; timer/counter pins
    // are skipped, or given Int outputs.
    void RetypePins(int first, int last, bool skipTimerCounters);
    void UpdateOutputs();
    void Redraw(bool wholeView);

    CLabJackU3 m_device;
    uint8_t m_on = 0;
    uint8_t m_lastDigital[20] = {};
    float m_lastAnalog[20] = {};
    int32_t m_lastTimerCounter[4] = {};
    float m_lastTemperature = 0.0f;
    int16_t m_firstPinOutput = 2;
    int16_t m_firstPinInput = 11;
};

class CInstLabJack : public CInstLabJackLV
{
public:
    CInstLabJack(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    CString GetDisplayName() override { return "LabJack U3-HV"; }
    CString GetDescription() override { return "Allows you to connect to a LabJack U3-HV DAQ device"; }
};

void RegisterLabJackKinds(CInstFactory& factory);
