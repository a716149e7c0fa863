// The Wii remote on a schematic: Wiimote (583) connects to the first free
// remote, drives its LEDs and rumble and reports buttons, acceleration and
// orientation on the 100 Hz tick; Wiimote IR (584) and Wii Nunchuk (585)
// find the remote by the number Wiimote publishes on output 17 and are
// clocked by it.
#pragma once
#include "components/data/InstTimers.h"
#include "components/io/devices/NumberedList.h"
#include "platform/wii/WiiRemote.h"

#include <memory>

class CInstFactory;

// The connected remotes (numbers on output 17).
using WiimoteList = CNumberedList<CWiiRemote>;

class CInstWiimote : public CInstTicker100
{
public:
    CInstWiimote(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstWiimote() override;

    CString GetDisplayName() override { return "Wiimote"; }
    CString GetDescription() override
    {
        return "Allows you to use input from a Wiimote that is connected to your PC via Bluetooth";
    }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void Tick() override;
    // The remote is let go; output 0 falls to false and fires, output 17
    // (now 0) fires.
    void StopRunning() override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    bool TriggerOnConnect(int) override { return false; }
    void AfterDuplicate() override;

    CWiiRemote& Remote() { return *m_pRemote; }

private:
    void Connect();
    void Leds(uint32_t triggerId);
    void Rumble(uint32_t triggerId);
    // The device layer's callback: any thread.
    static void OnStateChange(CWiiRemote& remote, unsigned changed);

    std::unique_ptr<CWiiRemote> m_pRemote;
    bool m_connected = false;
    bool m_buttons[11] = {};
    float m_floats[5] = {};     // pitch, roll, acceleration x, y, z
    int m_number = 0;
};

// What IR and Nunchuk share: the remote their input 0 selects, resolved on
// each update, and the updates run by triggers of input 0.
class CInstWiiFollower : public CInst
{
public:
    CInstWiiFollower(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void OnInputLinkChanged(int inIndex) override;
    bool TriggerOnConnect(int inIndex) override { return inIndex == 0; }
    void AfterDuplicate() override;

protected:
    // Runs with the remote resolved (or none) and output 0 fired.
    virtual void Update(uint32_t triggerId) = 0;
    void Resolve(uint32_t triggerId);
    void Fire(int outIndex, uint32_t triggerId);

    CWiiRemote* m_pRemote = nullptr;
};

class CInstWiimoteIR : public CInstWiiFollower
{
public:
    using CInstWiiFollower::CInstWiiFollower;

    CString GetDisplayName() override { return "Wiimote IR"; }
    CString GetDescription() override
    {
        return "Allows you to access the ifrared input from a Wiimote that is connected to your PC via Bluetooth";
    }
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;

private:
    void Update(uint32_t triggerId) override;

    WiiDot m_dots[4];
};

class CInstWiiNunchuck : public CInstWiiFollower
{
public:
    using CInstWiiFollower::CInstWiiFollower;

    CString GetDisplayName() override { return "Wii Nunchuk"; }
    CString GetDescription() override
    {
        return "Allows you to access the Nunchuk input from a Wiimote that is connected to your PC via Bluetooth";
    }
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;

private:
    void Update(uint32_t triggerId) override;

    WiiNunchukState m_nunchuk;
};

void RegisterWiimoteKinds(CInstFactory& factory);
