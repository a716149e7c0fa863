// The SDL2 game controller layer on SDL's virtual devices: the controller's
// buttons in the XInput-like word, its axes as the pad reports them (up
// positive, triggers as bytes), rumble speeds, and the joystick's unsigned
// axes, hat angles and buttons; devices that go are reported gone.
#include "platform/gamepad/GamePad.h"

#include <gtest/gtest.h>

namespace
{
using namespace gamepad;

TEST(GamePadTest, WithoutDevicesNothingOpensAndTheReasonIsGiven)
{
    std::string reason;
    EXPECT_EQ(nullptr, CController::Open(0, &reason));
    EXPECT_FALSE(reason.empty());
    // Cleared so that the joystick check below cannot pass on the text left by the controller
    // call.
    reason.clear();
    EXPECT_EQ(nullptr, CJoystick::OpenFirst(&reason));
    EXPECT_FALSE(reason.empty());
}

TEST(GamePadTest, AControllerReadsInTheXInputLayout)
{
    auto pVirtual = CVirtualDevice::AttachController();
    ASSERT_NE(nullptr, pVirtual);
    std::string reason;
    auto pPad = CController::Open(0, &reason);
    ASSERT_NE(nullptr, pPad) << reason;
    pVirtual->SetButton(VirtualButton::A, true);
    pVirtual->SetButton(VirtualButton::Left, true);
    pVirtual->SetButton(VirtualButton::RightShoulder, true);
    pVirtual->SetAxis(VirtualAxis::LeftX, -32768);
    pVirtual->SetAxis(VirtualAxis::LeftY, -32768);   // pushed up
    pVirtual->SetAxis(VirtualAxis::RightY, 32767);   // pushed down
    pVirtual->SetAxis(VirtualAxis::LeftTrigger, 32767);
    PadState state;
    ASSERT_TRUE(pPad->Read(&state));
    EXPECT_EQ(kPadA | kPadLeft | kPadRightShoulder, state.buttons);
    EXPECT_EQ(-32768, state.thumbLX);
    // SDL counts Y downwards and the pad state counts it upwards, so the sign is turned. Negating
    // -32768 gives 32768, one more than a signed 16-bit value holds, hence 32767; the opposite
    // end, 32767, becomes -32767 without trouble. X keeps its sign and its full -32768.
    EXPECT_EQ(32767, state.thumbLY);
    EXPECT_EQ(-32767, state.thumbRY);
    // The axis end 32767 scales down to the byte 255, while the trigger that was not moved rests
    // at 0.
    EXPECT_EQ(255, state.leftTrigger);
    EXPECT_EQ(0, state.rightTrigger);
    EXPECT_TRUE(pPad->Rumble(65535, 0));
    EXPECT_EQ(65535, pVirtual->RumbleLow());
    EXPECT_EQ(0, pVirtual->RumbleHigh());
    // The virtual device goes away while the pad is still open, so Read has to fail instead of
    // repeating the last state.
    pVirtual.reset();
    EXPECT_FALSE(pPad->Read(&state));
}

struct HatCase
{
    const char* name;
    uint8_t hat;
    // Hundredths of a degree, clockwise from up; a centred hat has no angle and gives kPovCentred.
    uint32_t pov;
};
void PrintTo(const HatCase& c, std::ostream* os) { *os << c.name; }

class GamePadHatTest : public ::testing::TestWithParam<HatCase>
{
};

TEST_P(GamePadHatTest, AJoystickHatReadsInHundredthsOfADegree)
{
    auto pVirtual = CVirtualDevice::AttachJoystick();
    ASSERT_NE(nullptr, pVirtual);
    std::string reason;
    auto pStick = CJoystick::OpenFirst(&reason);
    ASSERT_NE(nullptr, pStick) << reason;
    pVirtual->SetHat(GetParam().hat);
    StickState state;
    ASSERT_TRUE(pStick->Read(&state));
    EXPECT_EQ(GetParam().pov, state.pov);
}

// A diagonal is two hat bits set together: down (180) with right (90) lies at 135 degrees, thus
// 13500, and up with left at 315, thus 31500.
INSTANTIATE_TEST_SUITE_P(Cases, GamePadHatTest,
                         ::testing::Values(HatCase { "Centred", kHatCentred, kPovCentred }, HatCase { "Up", kHatUp, 0 },
                                           HatCase { "Right", kHatRight, 9000 },
                                           HatCase { "DownRight", kHatDown | kHatRight, 13500 },
                                           HatCase { "UpLeft", kHatUp | kHatLeft, 31500 }),
                         [](const ::testing::TestParamInfo<HatCase>& info) { return std::string(info.param.name); });

TEST(GamePadTest, AJoystickReadsUnsignedAxesAndItsButtons)
{
    auto pVirtual = CVirtualDevice::AttachJoystick();
    ASSERT_NE(nullptr, pVirtual);
    // The reason is optional: a null pointer is accepted here.
    auto pStick = CJoystick::OpenFirst(nullptr);
    ASSERT_NE(nullptr, pStick);
    pVirtual->SetAxis(0, -32768);
    pVirtual->SetAxis(1, 0);
    pVirtual->SetAxis(3, 32767);
    pVirtual->SetButton(11, true);
    StickState state;
    ASSERT_TRUE(pStick->Read(&state));
    // Signed axis values are shifted up by 32768: -32768 becomes 0, the middle 0 becomes 32768,
    // and 32767 becomes 65535.
    EXPECT_EQ(0u, state.axes[0]);
    EXPECT_EQ(32768u, state.axes[1]);
    EXPECT_EQ(65535u, state.axes[3]);
    EXPECT_EQ(0, state.buttons[0]);
    EXPECT_NE(0, state.buttons[11]);
}
}
