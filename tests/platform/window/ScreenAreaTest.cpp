// The screen area a popup beside a window is placed in: the primary monitor,
// or the second one moved to the side of the primary where the window lies.
#include "platform/window/Pointer.h"
#include "platform/window/UserInterface.h"
#include "platform/window/Window.h"
#include "platform/window/WindowHeadless.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const CRect kPrimary(0, 0, 1920, 1080);
// Both monitors start at (0, 0), so their own rectangles do not tell where the second one stands.
// The window's position has to decide it.
const CRect kSecond(0, 0, 1280, 1024);

// The name becomes part of the test's name, where GoogleTest allows no blanks or punctuation.
struct AreaCase
{
    const char* name;
    CRect window;
    CRect expected;
};

class ScreenAreaTest : public ::testing::TestWithParam<AreaCase>
{
};

TEST_P(ScreenAreaTest, TheSecondMonitorLiesOnTheWindowsSide)
{
    const AreaCase& c = GetParam();
    EXPECT_EQ(c.expected, ScreenAreaBeside({ kPrimary, kSecond }, c.window));
}

void PrintTo(const AreaCase& c, std::ostream* os)
{
    *os << c.name;
}

// The second monitor keeps its size and touches the primary. On the left its 1280 pixels run from
// -1280 to 0; below, its top is at 1080 and its bottom at 1080 + 1024 = 2104. Along the other axis
// it starts at 0.
INSTANTIATE_TEST_SUITE_P(
    Sides, ScreenAreaTest,
    ::testing::Values(AreaCase { "OnThePrimary", CRect(100, 100, 500, 400), kPrimary },
                      AreaCase { "Left", CRect(-800, 100, -400, 400), CRect(-1280, 0, 0, 1024) },
                      AreaCase { "Right", CRect(2000, 100, 2400, 400), CRect(1920, 0, 3200, 1024) },
                      AreaCase { "Above", CRect(100, -700, 500, -400), CRect(0, -1024, 1280, 0) },
                      AreaCase { "Below", CRect(100, 1200, 500, 1500), CRect(0, 1080, 1280, 2104) }),
    [](const ::testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

TEST(ScreenAreaSingleTest, WithOneMonitorItIsAlwaysTheDesktop)
{
    EXPECT_EQ(kPrimary, ScreenAreaBeside({ kPrimary }, CRect(-800, -700, -400, -400)));
    InitUserInterface(false);
    HeadlessSetMonitors({ CRect(0, 0, 1024, 768) });
    // Without a window the answer is the desktop as well.
    EXPECT_EQ(CRect(0, 0, 1024, 768), GetScreenRectForWindow(nullptr));
    CWnd top;
    // The window lies far to the right of the 1024 pixel desktop, yet there is no second monitor
    // to move there.
    ASSERT_TRUE(top.CreateTopLevel("area", CRect(3000, 100, 3200, 300), WindowBackend::Headless));
    EXPECT_EQ(CRect(0, 0, 1024, 768), GetScreenRectForWindow(&top));
}
}
