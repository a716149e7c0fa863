// SDL2 behind the game controller layer. SDL's joystick and controller
// subsystems start on first use; their events are ignored (states are read
// by polling on the main thread).
#include "platform/gamepad/GamePad.h"

#include <SDL.h>

#include <algorithm>

namespace gamepad
{
namespace
{
// Each opening path (CController::Open, CJoystick::OpenFirst, CVirtualDevice::Attach) comes
// through here before any other SDL call. The static flag is set only after success, so a failed
// start is tried again on the next call. pError may be null.
bool StartSdl(std::string* pError)
{
    static bool s_started = false;
    if (s_started)
        return true;
    // Pads are read while the window is in the background too.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    {
        if (pError)
            *pError = SDL_GetError();
        return false;
    }
    // With events off, SDL refreshes the states only when an update function is called, which is
    // why both Read methods and both open functions call one first.
    SDL_GameControllerEventState(SDL_IGNORE);
    SDL_JoystickEventState(SDL_IGNORE);
    s_started = true;
    return true;
}

SDL_GameController* AsController(void* p)
{
    return static_cast<SDL_GameController*>(p);
}

SDL_Joystick* AsJoystick(void* p)
{
    return static_cast<SDL_Joystick*>(p);
}

// Turns SDL's hat bits into an angle clockwise from up, in steps of 4500: right and down together
// give 13500. A value outside the eight directions, such as centred or left and right together,
// falls to the default.
uint32_t PovOf(uint8_t hat)
{
    switch (hat)
    {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kPovCentred;
    }
}

// pUser is the desc.userdata set in CVirtualDevice::Attach, so the device must outlive its
// attachment. Returning 0 tells SDL that the rumble was accepted, and CController::Rumble then
// answers true.
int SDLCALL RumbleOf(void* pUser, Uint16 low, Uint16 high)
{
    static_cast<CVirtualDevice*>(pUser)->OnRumble(low, high);
    return 0;
}
}

// Negative input counts as 0. The product is formed in int, where 32767 * 255 still fits, and the
// division truncates: 32767 gives 255, 16384 gives 127.
uint8_t TriggerByte(int16_t value)
{
    return uint8_t(std::clamp(int(value), 0, 32767) * 255 / 32767);
}

// The negation is done in int because -32768 has no positive counterpart in 16 bits: it becomes
// 32768 and is cut to 32767. At the other end 32767 gives -32767, so the result never reaches
// -32768.
int16_t UpPositive(int16_t value)
{
    return int16_t(std::min(-int(value), 32767));
}

// ---- CController

std::unique_ptr<CController> CController::Open(int index, std::string* pError)
{
    if (!StartSdl(pError))
        return nullptr;
    SDL_GameControllerUpdate();
    int controllers = 0;
    for (int i = 0; i < SDL_NumJoysticks(); i++)
    {
        if (!SDL_IsGameController(i))
            continue;
        // The index counts only devices SDL knows as game controllers, not joystick slots. With a
        // plain joystick in slot 0 and pads in slots 1 and 2, index 1 opens slot 2. The count
        // moves on even when the slot is not the wanted one.
        if (controllers++ != index)
            continue;
        if (SDL_GameController* p = SDL_GameControllerOpen(i))
            return std::unique_ptr<CController>(new CController(p));
        // A controller that is found but cannot be opened ends the search with SDL's message; the
        // next one is not tried, as it has another index.
        if (pError)
            *pError = SDL_GetError();
        return nullptr;
    }
    if (pError)
        *pError = "no game controller attached";
    return nullptr;
}

CController::~CController()
{
    SDL_GameControllerClose(AsController(m_pController));
}

bool CController::Read(PadState* pState)
{
    SDL_GameControllerUpdate();
    SDL_GameController* p = AsController(m_pController);
    // Tested after the update, so that a removal since the last read is seen. Leaving here keeps
    // both *pState and the packet count as they were.
    if (!SDL_GameControllerGetAttached(p))
        return false;
    // Pairs each SDL button with its PadState bit. The guide button has no bit in PadButton and so
    // is not read.
    static const struct
    {
        SDL_GameControllerButton button;
        uint16_t bit;
    } kButtons[] = {
        { SDL_CONTROLLER_BUTTON_DPAD_UP, kPadUp },         { SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDown },
        { SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadLeft },     { SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadRight },
        { SDL_CONTROLLER_BUTTON_START, kPadStart },        { SDL_CONTROLLER_BUTTON_BACK, kPadBack },
        { SDL_CONTROLLER_BUTTON_LEFTSTICK, kPadLeftThumb }, { SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPadRightThumb },
        { SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadLeftShoulder },
        { SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadRightShoulder },
        { SDL_CONTROLLER_BUTTON_A, kPadA },                { SDL_CONTROLLER_BUTTON_B, kPadB },
        { SDL_CONTROLLER_BUTTON_X, kPadX },                { SDL_CONTROLLER_BUTTON_Y, kPadY },
    };
    PadState state;
    // The number goes up with each successful read, whether or not anything changed; the first
    // read gives 1.
    state.packet = ++m_packet;
    for (const auto& b : kButtons)
        if (SDL_GameControllerGetButton(p, b.button))
            state.buttons = uint16_t(state.buttons | b.bit);
    state.leftTrigger = TriggerByte(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    state.rightTrigger = TriggerByte(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    state.thumbLX = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTX);
    state.thumbLY = UpPositive(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_LEFTY));
    state.thumbRX = SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_RIGHTX);
    state.thumbRY = UpPositive(SDL_GameControllerGetAxis(p, SDL_CONTROLLER_AXIS_RIGHTY));
    *pState = state;
    return true;
}

bool CController::Rumble(uint16_t low, uint16_t high)
{
    // No duration: the speeds hold until the next call.
    return SDL_GameControllerRumble(AsController(m_pController), low, high, 0) == 0;
}

// ---- CJoystick

std::unique_ptr<CJoystick> CJoystick::OpenFirst(std::string* pError)
{
    if (!StartSdl(pError))
        return nullptr;
    SDL_JoystickUpdate();
    // Unlike CController::Open, slot 0 is taken whatever its kind, so a game controller in that
    // slot is opened as a plain joystick.
    if (SDL_NumJoysticks() < 1)
    {
        if (pError)
            *pError = "no joystick attached";
        return nullptr;
    }
    SDL_Joystick* p = SDL_JoystickOpen(0);
    if (!p)
    {
        if (pError)
            *pError = SDL_GetError();
        return nullptr;
    }
    return std::unique_ptr<CJoystick>(new CJoystick(p));
}

CJoystick::~CJoystick()
{
    SDL_JoystickClose(AsJoystick(m_pJoystick));
}

bool CJoystick::Read(StickState* pState)
{
    SDL_JoystickUpdate();
    SDL_Joystick* p = AsJoystick(m_pJoystick);
    if (!SDL_JoystickGetAttached(p))
        return false;
    // The value initialisation clears the buttons the device does not have and the padding, so the
    // whole 36 bytes are defined.
    StickState state {};
    const int axes = SDL_JoystickNumAxes(p);
    // Shifts SDL's signed range to unsigned: -32768 gives 0, 0 gives 32768, 32767 gives 65535. An
    // axis the device lacks reads as centred rather than as pushed to one end.
    for (int i = 0; i < 4; i++)
        state.axes[i] = i < axes ? uint32_t(SDL_JoystickGetAxis(p, i) + 32768) : 32768u;
    state.pov = SDL_JoystickNumHats(p) > 0 ? PovOf(SDL_JoystickGetHat(p, 0)) : kPovCentred;
    const int buttons = SDL_JoystickNumButtons(p);
    // Bounded on both sides: buttons past the twelfth are ignored, and a pressed one is stored as
    // 0x80.
    for (int i = 0; i < 12 && i < buttons; i++)
        state.buttons[i] = SDL_JoystickGetButton(p, i) ? 0x80 : 0;
    *pState = state;
    return true;
}

// ---- CVirtualDevice

std::unique_ptr<CVirtualDevice> CVirtualDevice::AttachController()
{
    std::unique_ptr<CVirtualDevice> p(new CVirtualDevice);
    // When Attach fails, p still owns the object, and its destructor undoes whatever part of the
    // attachment was made.
    return p->Attach(true) ? std::move(p) : nullptr;
}

std::unique_ptr<CVirtualDevice> CVirtualDevice::AttachJoystick()
{
    std::unique_ptr<CVirtualDevice> p(new CVirtualDevice);
    return p->Attach(false) ? std::move(p) : nullptr;
}

bool CVirtualDevice::Attach(bool controller)
{
    if (!StartSdl(nullptr))
        return false;
    SDL_VirtualJoystickDesc desc {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = controller ? SDL_CONTROLLER_AXIS_MAX : 4;
    // Buttons are numbered from 0, so the last one plus one is the count, 15, which matches the
    // entries of VirtualButton. The directions are among them, hence no hat for a controller.
    desc.nbuttons = controller ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1 : 12;
    desc.nhats = controller ? 0 : 1;
    desc.name = controller ? "Virtual controller" : "Virtual joystick";
    desc.userdata = this;
    desc.Rumble = &RumbleOf;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0)
        return false;
    // Stored before the device is opened, so that the destructor can find and detach it even if
    // the open below fails.
    m_instanceId = SDL_JoystickGetDeviceInstanceID(index);
    m_pJoystick = SDL_JoystickOpen(index);
    return m_pJoystick != nullptr;
}

CVirtualDevice::~CVirtualDevice()
{
    if (m_pJoystick)
        SDL_JoystickClose(AsJoystick(m_pJoystick));
    // The slot number may have shifted since Attach as other devices came or went, so the device
    // is looked up by its instance id, which stays the same. The handle is closed before the
    // detach.
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == m_instanceId)
        {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    SDL_JoystickUpdate();
}

void CVirtualDevice::SetButton(int index, bool pressed)
{
    // SDL applies virtual values at its next update, so a Read after this call sees the change
    // because it updates first.
    SDL_JoystickSetVirtualButton(AsJoystick(m_pJoystick), index, pressed ? 1 : 0);
}

void CVirtualDevice::SetAxis(int index, int16_t value)
{
    SDL_JoystickSetVirtualAxis(AsJoystick(m_pJoystick), index, value);
}

void CVirtualDevice::SetHat(uint8_t hat)
{
    SDL_JoystickSetVirtualHat(AsJoystick(m_pJoystick), 0, hat);
}

void CVirtualDevice::OnRumble(uint16_t low, uint16_t high)
{
    m_rumbleLow = low;
    m_rumbleHigh = high;
}
}
