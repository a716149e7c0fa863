// XBox360 and PS2.
#include "components/io/gamepad/GamePads.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"

#include <algorithm>

namespace
{
// Outputs 1-14 of the XBox 360 kind and their bits of the button word.
constexpr uint16_t kXBoxButtonBits[14] = {
    gamepad::kPadA,           gamepad::kPadB,       gamepad::kPadX,         gamepad::kPadY,
    gamepad::kPadUp,          gamepad::kPadDown,    gamepad::kPadLeft,      gamepad::kPadRight,
    gamepad::kPadLeftShoulder, gamepad::kPadRightShoulder, gamepad::kPadStart, gamepad::kPadBack,
    gamepad::kPadLeftThumb,   gamepad::kPadRightThumb,
};
// Outputs 15 to 20 are m_floats[0] to m_floats[5], right behind the fourteen buttons.
constexpr int kFirstXBoxFloat = 15;
constexpr int kPS2DPad = 13;
// Outputs 14 to 17 are m_floats[0] to m_floats[3], behind twelve buttons and the D-pad.
constexpr int kFirstPS2Float = 14;

void FireEachOutput(CInst* pInst)
{
    for (int i = 0; i < pInst->GetOutputCount(); i++)
        pInst->GetOutputAt(short(i))->L2R_TriggerId(pInst->NewTriggerId());
}
}

int DPadAngle(uint32_t hat)
{
    // Integer division sorts the hat into steps of 4500. Values up to 35999 give at most 7 and
    // pass, so 31500 becomes 315 degrees; 36000 gives 8 and answers -1.
    return hat / 4500 <= 7 ? int(hat / 100) : -1;
}

float StickValue(int16_t value)
{
    // The negative side reaches one step further than the positive: -32768 / 32767 is about
    // -1.00003 and is held at -1, while 32767 gives exactly 1.
    return std::max(float(value) / 32767.0f, -1.0f);
}

// ---- CXInputPad

bool CXInputPad::Connect(int userIndex)
{
    // The index is set only when both the open and a first read succeed, so it doubles as the
    // connected mark. After a failed Connect it stays -1, and Poll does not search for a pad.
    m_userIndex = -1;
    m_pController.reset();
    if (userIndex < 0)
        return false;
    m_state = gamepad::PadState();
    std::string reason;
    m_pController = gamepad::CController::Open(userIndex, &reason);
    if (m_pController && m_pController->Read(&m_state))
        m_userIndex = userIndex;
    else
        m_pController.reset();
    return m_userIndex >= 0;
}

bool CXInputPad::Poll()
{
    if (m_userIndex < 0)
        return false;
    // Cleared before the read, so that the buttons of the previous poll are not carried over when
    // the pad is gone.
    m_state = gamepad::PadState();
    if (m_pController && m_pController->Read(&m_state))
        return true;
    // Gone: the pad at the index may be back.
    std::string reason;
    // m_userIndex outlives the failure, so every further poll tries to open the pad again until it
    // is back.
    m_pController = gamepad::CController::Open(m_userIndex, &reason);
    return m_pController && m_pController->Read(&m_state);
}

void CXInputPad::Vibrate(float left, float right)
{
    // Both speeds must already lie in 0..1, which CInstXBox360::Rumble ensures by clamping:
    // converting a float beyond the range of uint16_t is undefined. 0.5 gives 32767.5 and is cut
    // to 32767.
    if (m_pController)
        m_pController->Rumble(uint16_t(left * 65535.0f), uint16_t(right * 65535.0f));
}

// ---- CDIJoystick

bool CDIJoystick::Open()
{
    Release();
    m_lost = false;
    std::string reason;
    m_pJoystick = gamepad::CJoystick::OpenFirst(&reason);
    return m_pJoystick != nullptr;
}

bool CDIJoystick::Poll()
{
    if (!m_pJoystick)
        return false;
    if (m_lost)
    {
        // Held until released, as a lost device is: look for it again.
        std::string reason;
        if (auto pAgain = gamepad::CJoystick::OpenFirst(&reason))
        {
            // The poll that finds a joystick again still answers false; reading resumes with the
            // next one.
            m_pJoystick = std::move(pAgain);
            m_lost = false;
        }
        return false;
    }
    if (m_pJoystick->Read(&m_state))
        return true;
    // The device is marked, not released, so HasDevice stays true and the component goes on
    // showing connected during the search.
    m_lost = true;
    return false;
}

// ---- CInstXBox360

CInstXBox360::CInstXBox360(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstTicker100(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

void CInstXBox360::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 0)
        Connect();
    else if (inIndex == 1 || inIndex == 2)
        Rumble(triggerId);
}

void CInstXBox360::Rumble(uint32_t triggerId)
{
    // One call sets both motors, so a trigger on either input reads both.
    const float left = std::clamp(GetInputConnector(1)->R2L_GetFloat(triggerId), 0.0f, 1.0f);
    const float right = std::clamp(GetInputConnector(2)->R2L_GetFloat(triggerId), 0.0f, 1.0f);
    m_pad.Vibrate(left, right);
}

void CInstXBox360::Connect()
{
    if (!CheckXInputDll(true, true))
        return;
    const uint32_t t = NewTriggerId();
    m_connected = m_pad.Connect(0);
    // The motor inputs may have been set before there was a pad, so the linked ones are played
    // again now. With both linked, the same pair of speeds is sent twice.
    if (m_connected)
        for (int i = 1; i <= 2; i++)
            if (GetInputConnector(i)->GetLinkCount() > 0)
                L2R_TriggerId(t, i);
    // Fires after a failed attempt too, so that a receiver learns of the false.
    GetOutputAt(0)->L2R_TriggerId(t);
}

void CInstXBox360::Tick()
{
    const bool polled = m_pad.Poll();
    // Poll keeps looking for a pad that went, so this one comparison reports both its loss and its
    // return.
    if (polled != m_connected)
    {
        m_connected = polled;
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    }
    // Without a pad the button and float fields keep their last values.
    if (!m_connected)
        return;
    const gamepad::PadState& state = m_pad.State();
    const uint32_t buttonsId = NewTriggerId();
    for (int i = 0; i < 14; i++)
    {
        const bool pressed = (state.buttons & kXBoxButtonBits[i]) != 0;
        if (pressed != m_buttons[i])
        {
            // Stored before the trigger, so that a receiver asking back through R2L_GetBoolean
            // gets the new state. Buttons that change in the same tick share one trigger id.
            m_buttons[i] = pressed;
            GetOutputAt(short(1 + i))->L2R_TriggerId(buttonsId);
        }
    }
    m_floats[0] = StickValue(state.thumbLX);
    m_floats[1] = StickValue(state.thumbLY);
    m_floats[2] = StickValue(state.thumbRX);
    m_floats[3] = StickValue(state.thumbRY);
    // The triggers go one way only: 0..255 becomes 0..1, so 51 gives 0.2.
    m_floats[4] = float(state.leftTrigger) / 255.0f;
    m_floats[5] = float(state.rightTrigger) / 255.0f;
    const uint32_t valuesId = NewTriggerId();
    for (int i = 13; i <= 20; i++)
        GetOutputAt(short(i))->L2R_TriggerId(valuesId);
    GetOutputAt(17)->L2R_TriggerId(NewTriggerId());
}

bool CInstXBox360::R2L_GetBoolean(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex == 0)
        return m_connected;
    return outIndex >= 1 && outIndex <= 14 ? m_buttons[outIndex - 1] : false;
}

float CInstXBox360::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    // Output 17, for example, reads m_floats[2], the right stick's X.
    return outIndex >= kFirstXBoxFloat && outIndex < kFirstXBoxFloat + 6 ? m_floats[outIndex - kFirstXBoxFloat] : 0.0f;
}

void CInstXBox360::AfterDuplicate()
{
    FireEachOutput(this);
}

// ---- CInstLynxmotionPS2Controller

CInstLynxmotionPS2Controller::CInstLynxmotionPS2Controller(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol,
                                                           int x, int y)
    : CInstTicker100(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

CInstLynxmotionPS2Controller::~CInstLynxmotionPS2Controller()
{
    m_joystick.Release();
}

void CInstLynxmotionPS2Controller::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 0)
        return;
    const uint32_t t = NewTriggerId();
    m_connected = m_joystick.Open();
    GetOutputAt(0)->L2R_TriggerId(t);
}

void CInstLynxmotionPS2Controller::Tick()
{
    // This follows the device held, not the success of a read. A release in StopRunning therefore
    // shows up here on the next tick.
    if (m_joystick.HasDevice() != m_connected)
    {
        m_connected = m_joystick.HasDevice();
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    }
    // Without a device nothing is polled, and it takes a trigger on input 0 to open one. After a
    // failed poll the outputs keep their last values.
    if (!m_connected || !m_joystick.Poll())
        return;
    const gamepad::StickState& state = m_joystick.State();
    const uint32_t t = NewTriggerId();
    for (int i = 0; i < 12; i++)
    {
        const bool pressed = state.buttons[i] != 0;
        if (pressed != m_buttons[i])
        {
            m_buttons[i] = pressed;
            GetOutputAt(short(1 + i))->L2R_TriggerId(t);
        }
    }
    const int angle = DPadAngle(state.pov);
    // m_dpad starts at -1, so a centred hat fires nothing on the first tick.
    if (angle != m_dpad)
    {
        m_dpad = angle;
        GetOutputAt(kPS2DPad)->L2R_TriggerId(t);
    }
    // Up counts positive: the vertical axes are turned over.
    const float unit = 32767.0f;
    // Raw 32767 is the middle and gives 0. Raw 0 gives -1, or 1 on a turned axis; raw 65535 gives
    // about 1.00003 or -1.00003, which min and max cut to the limit. The axes are taken backwards,
    // from axes[3] for output 14 to axes[0] for output 17.
    const float values[4] = {
        std::min(float(state.axes[3]) / unit - 1.0f, 1.0f),
        std::max(1.0f - float(state.axes[2]) / unit, -1.0f),
        std::min(float(state.axes[1]) / unit - 1.0f, 1.0f),
        std::max(1.0f - float(state.axes[0]) / unit, -1.0f),
    };
    const uint32_t axesId = NewTriggerId();
    // An axis fires only when its value changed. Exact comparison is enough, since equal raw
    // readings give equal floats.
    for (int i = 0; i < 4; i++)
        if (values[i] != m_floats[i])
        {
            m_floats[i] = values[i];
            GetOutputAt(short(kFirstPS2Float + i))->L2R_TriggerId(axesId);
        }
}

bool CInstLynxmotionPS2Controller::R2L_GetBoolean(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex == 0)
        return m_connected;
    return outIndex >= 1 && outIndex <= 12 ? m_buttons[outIndex - 1] : false;
}

int CInstLynxmotionPS2Controller::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex == kPS2DPad ? m_dpad : 0;
}

float CInstLynxmotionPS2Controller::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex >= kFirstPS2Float && outIndex < kFirstPS2Float + 4 ? m_floats[outIndex - kFirstPS2Float] : 0.0f;
}

void CInstLynxmotionPS2Controller::StopRunning()
{
    CInstTicker100::StopRunning();
    // Opening it again takes a new trigger on input 0.
    m_joystick.Release();
}

void CInstLynxmotionPS2Controller::AfterDuplicate()
{
    FireEachOutput(this);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstXBox360", &CreateInst<CInstXBox360> },                                   // 591
    { "CInstLynxmotionPS2Controller", &CreateInst<CInstLynxmotionPS2Controller> },   // 601
};
}

void RegisterGamePadKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
