// A section header (transparent and on its background) and a hyperlink in
// a real GTK window (under Xvfb when there is no display): the link clicked
// through the X server turns to its visited colour. The picture goes to the
// build folder. Skipped without a display.
#include "tests/window_display/WindowTestSupport.h"

#include "platform/graphics/Image.h"
#include "platform/window/Controls.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(SmallControlsDisplayTest, HeadersAndALinkClickedThroughTheServer)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CWnd frame;
    ASSERT_TRUE(frame.CreateTopLevel("small controls", CRect(0, 0, 260, 110), WindowBackend::Gtk));
    CSectionHeader plain;
    CSectionHeader onBand;
    CStaticLink link;
    ASSERT_TRUE(plain.CreateChild(&frame, 1, CRect(10, 10, 250, 28)));
    ASSERT_TRUE(onBand.CreateChild(&frame, 2, CRect(10, 36, 250, 54)));
    ASSERT_TRUE(link.CreateChild(&frame, 3, CRect(10, 70, 250, 90)));
    plain.SetText("Audio Settings");
    onBand.SetText("MIDI Settings");
    onBand.SetTransparent(false);
    link.SetText("https://example.org/help");
    std::vector<std::string> opened;
    CStaticLink::SetOpener([&](const CString& address) {
        opened.emplace_back(address.GetString());
        return true;
    });
    frame.ShowWindow(true);
    ASSERT_TRUE(WaitUntilShown(&frame, 5000));
    Settle();

    Click(link, CPoint(20, 10));
    Settle();
    EXPECT_EQ(std::vector<std::string> { "https://example.org/help" }, opened);
    EXPECT_TRUE(link.IsVisited());
    gfx::Color c;
    ASSERT_TRUE(onBand.GetScreenSurface());
    onBand.GetScreenSurface()->GetPixel(1, 1, &c);
    EXPECT_EQ(0xFF545454u, c.GetValue()) << "the header's background behind its text";
    EXPECT_TRUE(plain.SaveScreenPicture(BuildFolderFile("section-header.png").c_str()));
    EXPECT_TRUE(onBand.SaveScreenPicture(BuildFolderFile("section-header-band.png").c_str()));
    EXPECT_TRUE(link.SaveScreenPicture(BuildFolderFile("static-link-visited.png").c_str()));
    CStaticLink::SetOpener(nullptr);
}
