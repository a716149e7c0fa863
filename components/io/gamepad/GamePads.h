// Game controllers on a schematic, polled on the 100 Hz ticker: XBox360
// (591) reads the first standard-layout controller and drives its two
// rumble motors; PS2 (601) reads the first joystick, its outputs named after
// the Lynxmotion PS2 controller's buttons. Each keeps a small wrapper of its
// own around platform/gamepad: CXInputPad and CDIJoystick.
#pragma once
#include "components/data/InstTimers.h"
#include "platform/gamepad/GamePad.h"

#include <memory>

class CInstFactory;

// The pad the XBox 360 component reads: its index (-1 when not connected)
// and the last state read.
class CXInputPad
{
public:
    // A negative index leaves the pad unconnected; else the pad at that
    // index, when there is one. Answers whether the index is 0 or more.
    bool Connect(int userIndex);
    // False while unconnected or when the read fails; a pad unplugged and
    // plugged back is found again here.
    bool Poll();
    // Motor speeds from 0..1 each (truncated to 16 bits).
    void Vibrate(float left, float right);
    const gamepad::PadState& State() const { return m_state; }
    int UserIndex() const { return m_userIndex; }

private:
    std::unique_ptr<gamepad::CController> m_pController;
    gamepad::PadState m_state;
    int m_userIndex = -1;
};

// The joystick the PS2 component reads.
class CDIJoystick
{
public:
    // Releases what it held, then opens the first joystick.
    bool Open();
    // False without a device or when the read fails (the state is then not
    // read); a joystick that went is looked for again on the next poll.
    bool Poll();
    void Release() { m_pJoystick.reset(); }
    bool HasDevice() const { return m_pJoystick != nullptr; }
    const gamepad::StickState& State() const { return m_state; }

private:
    std::unique_ptr<gamepad::CJoystick> m_pJoystick;
    gamepad::StickState m_state {};
    bool m_lost = false;
};

class CInstXBox360 : public CInstTicker100
{
public:
    CInstXBox360(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    CString GetDisplayName() override { return "XBox360"; }
    CString GetDescription() override
    {
        return "Allows you to use input from an XBox360 controller that is connected to your PC";
    }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void Tick() override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    bool TriggerOnConnect(int inIndex) override { return inIndex != 0; }
    bool NeedsXInput() override { return true; }
    void AfterDuplicate() override;

    CXInputPad& Pad() { return m_pad; }

private:
    void Connect();
    void Rumble(uint32_t triggerId);

    CXInputPad m_pad;
    bool m_connected = false;
    bool m_buttons[14] = {};
    float m_floats[6] = {};
};

class CInstLynxmotionPS2Controller : public CInstTicker100
{
public:
    CInstLynxmotionPS2Controller(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstLynxmotionPS2Controller() override;

    CString GetDisplayName() override { return "PS2 Lynxmotion Controller"; }
    CString GetDescription() override
    {
        return "Allows you to use input from a Lynxmotion PS2 controller that is connected to your PC";
    }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void Tick() override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    bool TriggerOnConnect(int) override { return false; }
    bool NeedsXInput() override { return true; }
    void StopRunning() override;
    void AfterDuplicate() override;

private:
    CDIJoystick m_joystick;
    bool m_connected = false;
    bool m_buttons[12] = {};
    float m_floats[4] = {};
    int m_dpad = -1;
};

// The D-pad angle of a hat value: degrees, or -1 when centred or outside
// the eight directions.
int DPadAngle(uint32_t hat);
// A stick value of the XBox 360 pad as -1..1.
float StickValue(int16_t value);

void RegisterGamePadKinds(CInstFactory& factory);
