// Game controllers over SDL2: a controller with the standard layout (read
// in the XInput-like state the XBox 360 component uses, with its two
// rumble motors) and a plain joystick (read in the 36-byte state of the
// PS2 component: four unsigned axes, a point-of-view hat in hundredths of a
// degree, twelve buttons). Virtual devices, which SDL lists like attached
// ones, stand in for real pads in tests. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace gamepad
{
// Bits of PadState::buttons.
enum PadButton : uint16_t
{
    kPadUp = 0x0001,
    kPadDown = 0x0002,
    kPadLeft = 0x0004,
    kPadRight = 0x0008,
    kPadStart = 0x0010,
    kPadBack = 0x0020,
    kPadLeftThumb = 0x0040,
    kPadRightThumb = 0x0080,
    kPadLeftShoulder = 0x0100,
    kPadRightShoulder = 0x0200,
    kPadA = 0x1000,
    kPadB = 0x2000,
    kPadX = 0x4000,
    kPadY = 0x8000,
};

struct PadState
{
    uint32_t packet = 0;        // counts reads
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0;    // 0..255
    uint8_t rightTrigger = 0;
    int16_t thumbLX = 0;        // up and right positive
    int16_t thumbLY = 0;
    int16_t thumbRX = 0;
    int16_t thumbRY = 0;
};

// A controller's trigger value (0..32767) as a byte.
uint8_t TriggerByte(int16_t value);
// A controller's vertical stick value (down positive) as up positive.
int16_t UpPositive(int16_t value);

class CController
{
public:
    // The game controller at that index of SDL's list; null when none.
    static std::unique_ptr<CController> Open(int index, std::string* pError);
    ~CController();
    // False when the controller has gone (the state is then unchanged).
    bool Read(PadState* pState);
    // Motor speeds until the next call; false when the controller has none.
    bool Rumble(uint16_t low, uint16_t high);

private:
    explicit CController(void* pController) : m_pController(pController) {}
    void* m_pController;
    uint32_t m_packet = 0;
};

constexpr uint32_t kPovCentred = 0xFFFFFFFF;

struct StickState
{
    uint32_t axes[4];       // 0..65535, centre 32768
    uint32_t pov;           // hundredths of a degree clockwise from north, or kPovCentred
    uint8_t buttons[12];    // non-zero: pressed
    uint8_t padding[4];
};
static_assert(sizeof(StickState) == 36);

class CJoystick
{
public:
    // The first joystick of SDL's list; null when none.
    static std::unique_ptr<CJoystick> OpenFirst(std::string* pError);
    ~CJoystick();
    // False when the joystick has gone.
    bool Read(StickState* pState);

private:
    explicit CJoystick(void* pJoystick) : m_pJoystick(pJoystick) {}
    void* m_pJoystick;
};

// The buttons and axes of a virtual controller, in the standard layout.
enum class VirtualButton
{
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder, Up, Down, Left, Right,
};
enum class VirtualAxis
{
    LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger,
};
// Hat directions of a virtual joystick (combine two for a diagonal).
enum VirtualHat : uint8_t
{
    kHatCentred = 0,
    kHatUp = 1,
    kHatRight = 2,
    kHatDown = 4,
    kHatLeft = 8,
};

// A virtual device attached while the object lives (tests).
class CVirtualDevice
{
public:
    // A controller with the standard layout (an XBox 360 pad).
    static std::unique_ptr<CVirtualDevice> AttachController();
    // A plain joystick: 4 axes, 12 buttons, one hat.
    static std::unique_ptr<CVirtualDevice> AttachJoystick();
    ~CVirtualDevice();

    void SetButton(VirtualButton button, bool pressed) { SetButton(int(button), pressed); }
    void SetButton(int index, bool pressed);
    void SetAxis(VirtualAxis axis, int16_t value) { SetAxis(int(axis), value); }
    void SetAxis(int index, int16_t value);
    void SetHat(uint8_t hat);
    // The last motor speeds asked of the device.
    uint16_t RumbleLow() const { return m_rumbleLow; }
    uint16_t RumbleHigh() const { return m_rumbleHigh; }

    // SDL's rumble callback.
    void OnRumble(uint16_t low, uint16_t high);

private:
    CVirtualDevice() = default;
    bool Attach(bool controller);

    int m_instanceId = -1;
    void* m_pJoystick = nullptr;    // kept open so that values can be set
    uint16_t m_rumbleLow = 0;
    uint16_t m_rumbleHigh = 0;
};
}
