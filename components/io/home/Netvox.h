// The ZigBee home devices: the USB adapter (1037) opens the network, one per
// process; the device components find one device each by its IEEE address
// and read it: power outlet (1038), temperature sensor (1039), alarm
// security (1040), light sensor (1041). The network (platform/devices/
// NetvoxLink.h) is the simulated one while the settings simulate the
// devices, else the shared object the library check loads. Every network
// call runs on the main thread: the device components post their own
// inputs to themselves and the network's callbacks only post.
#pragma once
#include "components/io/devices/IOComponentBases.h"
#include "platform/devices/NetvoxLink.h"

#include <cstdint>
#include <memory>

class CInstFactory;

// The adapter's state, process-wide: written by the adapter component, its
// connected flag read by every device component. Main thread.
struct NetvoxNetwork
{
    bool connected = false;
    CString status = "Not Connected";
    std::unique_ptr<CNetvoxLink> pLink;

    static NetvoxNetwork& Instance();
    // The link of the chosen back end, opened (or reopened when the choice
    // changed while the adapter is closed); null when it does not load.
    CNetvoxLink* Link();
};

class CInstNetvoxUSB : public CInstIOComponentBase
{
public:
    using CInstIOComponentBase::CInstIOComponentBase;
    ~CInstNetvoxUSB() override;

    CString GetDisplayName() override { return "Netvox USB Adapter"; }
    CString GetDescription() override { return "Connects to a Netvox USB adapter"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool TriggerOnConnect(int inIndex) override { return inIndex > 0; }
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void StopRunning() override;
    void AfterDuplicate() override;

private:
    void StartAdapter(uint32_t triggerId);
    void FireAll(uint32_t triggerId);
};

// The device components' base: the search for the device, its end point
// and callback, the Status and Battery outputs.
class CInstNetvox : public CInstIOComponentBase
{
public:
    CInstNetvox(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstNetvox() override;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool TriggerOnConnect(int inIndex) override { return inIndex > 2; }
    void OnSyncEvent(SyncEvent* pEvent) override;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override;
    void StopRunning() override;
    void AfterDuplicate() override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;

    virtual void ClearValues() { m_battery = 0; }
    virtual void ReadValues();

    const CString& GetStatus() const { return m_status; }
    uint16_t GetSearchCount() const { return m_searchCount; }

protected:
    // The inputs from 3 that the kind handles itself (only with an end point).
    virtual void OnKindInput(uint32_t triggerId, int inIndex) {}
    virtual void OnKindEvent(int tag) {}
    // Does the kind post this input to itself?
    virtual bool IsPostedInput(int inIndex) const { return inIndex <= 2; }
    void SetStatus(const CString& status);
    void FireFrom(int first, uint32_t triggerId);
    NetvoxHandle EndPoint() const { return m_endPoint; }
    CNetvoxLink* Link() const;
    // The sensors' Rmin, Rmax and Change (inputs 3 to 5) as the cluster's
    // report configuration.
    void ConfigureReport(uint32_t triggerId, int cluster, uint8_t dataType);
    int m_battery = 0;

private:
    void Connect();
    void CheckAlive();
    void SearchStep();
    void ScheduleSearchStep();
    void DetachCallback();

    CString m_status = "Not Connected";
    NetvoxHandle m_endPoint = 0;
    uint16_t m_searchCount = 0;
};

class CInstNetvoxLightSensor : public CInstNetvox
{
public:
    using CInstNetvox::CInstNetvox;
    CString GetDisplayName() override { return "Netvox Light Sensor"; }
    CString GetDescription() override { return "Allows you to connect to a Netvox Light Sensor device"; }
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    void ClearValues() override;
    void ReadValues() override;

protected:
    void OnKindInput(uint32_t triggerId, int inIndex) override;

private:
    int m_brightness = 0;
};

class CInstNetvoxTempSensor : public CInstNetvox
{
public:
    using CInstNetvox::CInstNetvox;
    CString GetDisplayName() override { return "Netvox Temperature Sensor"; }
    CString GetDescription() override { return "Allows you to connect to a Netvox Temperature Sensor device"; }
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    void ClearValues() override;
    void ReadValues() override;

protected:
    void OnKindInput(uint32_t triggerId, int inIndex) override;

private:
    float m_temperature = 0.0f;
    float m_humidity = 0.0f;
    int m_ultraViolet = 0;
};

class CInstNetvoxPowerOutlet : public CInstNetvox
{
public:
    using CInstNetvox::CInstNetvox;
    CString GetDisplayName() override { return "Netvox Mains Power Outlet"; }
    CString GetDescription() override { return "Allows you to connect to a Netvox Mains Power Outlet device"; }
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    void ClearValues() override;
    void ReadValues() override;

protected:
    void OnKindInput(uint32_t triggerId, int inIndex) override;

private:
    bool m_on = false;
    int m_current = 0;
    int m_voltage = 0;
    int m_power = 0;
    float m_energy = 0.0f;
};

class CInstNetvoxAlarmSecurity : public CInstNetvox
{
public:
    using CInstNetvox::CInstNetvox;
    CString GetDisplayName() override { return "Netvox Alarm Security"; }
    CString GetDescription() override
    {
        return "Allows you to connect to any Netvox alarm security device, window sensors, IR motion detectors etc.";
    }
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    void ClearValues() override;
    void ReadValues() override;

protected:
    bool IsPostedInput(int inIndex) const override { return inIndex <= 3; }
    void OnKindEvent(int tag) override;

private:
    CString m_type = "Unknown";
    int m_heartBeat = 0;
    bool m_alarm = false;
    bool m_tamper = false;
    bool m_fault = false;
};

// On a thread of the network: a report for the component in context.
int32_t NetvoxDeviceCallback(void* context, int32_t a, int32_t b, int32_t c, int32_t d);

void RegisterNetvoxKinds(CInstFactory& factory);
