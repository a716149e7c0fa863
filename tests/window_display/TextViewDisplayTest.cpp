// The kit's edit view in a real GTK window (under Xvfb when there is no
// display) holding more lines than fit: the wheel turned through the X
// server scrolls it three lines a notch and moves the scroll bar's thumb; a
// click below the thumb pages down. The picture goes to the build folder.
// Skipped without a display.
#include "tests/window_display/WindowTestSupport.h"

#include "platform/graphics/Image.h"
#include "platform/textview/CrystalEditView.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextViewDisplayTest, TheWheelAndTheScrollBarScrollTheLines)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CWnd frame;
    ASSERT_TRUE(frame.CreateTopLevel("text view", CRect(0, 0, 300, 200), WindowBackend::Gtk));
    CCrystalTextBuffer buffer;
    std::string text = "line 0";
    for (int i = 1; i < 40; i++)
        text += "\r\nline " + std::to_string(i);
    buffer.ReplaceAll(nullptr, text.c_str());
    CCrystalEditView view;
    view.BindBuffer(&buffer);
    // 16-pixel lines in 160 pixels: ten show.
    ASSERT_TRUE(view.CreateChild(&frame, 3, CRect(10, 10, 290, 170)));
    CTextViewFont font;
    font.height = 16;
    view.SetFont(font);
    frame.ShowWindow(true);
    ASSERT_TRUE(WaitUntilShown(&frame, 5000));
    Settle();
    ASSERT_TRUE(view.HasScrollBar());
    const CRect before = view.GetThumbRect();

    // Two notches down (button 5 over the view), one up (button 4).
    MoveTo(view, CPoint(100, 80));
    Settle();
    ServerClicks(5, 2);
    Settle();
    EXPECT_EQ(6, view.GetTopLine());
    ServerClicks(4, 1);
    Settle();
    EXPECT_EQ(3, view.GetTopLine());
    const CRect after = view.GetThumbRect();
    EXPECT_GT(after.top, before.top) << "the thumb follows the lines";
    EXPECT_TRUE(view.SaveScreenPicture(BuildFolderFile("textview-wheel.png").c_str()));
    // The thumb is painted where it says it is: darker than the trough.
    ASSERT_NE(nullptr, view.GetScreenSurface());
    gfx::Color thumb, trough;
    view.GetScreenSurface()->GetPixel(after.left + after.Width() / 2, after.top + after.Height() / 2, &thumb);
    view.GetScreenSurface()->GetPixel(after.left + after.Width() / 2, 158, &trough);
    EXPECT_LT(thumb.GetR() + 40, trough.GetR());

    // A click on the trough below the thumb: a page (nine lines) down.
    Click(view, CPoint(280 - CCrystalTextView::kScrollBarWidth / 2, 150));
    Settle();
    EXPECT_EQ(12, view.GetTopLine());
    EXPECT_TRUE(view.SaveScreenPicture(BuildFolderFile("textview-paged.png").c_str()));
    view.DestroyWindow();
    view.UnbindBuffer();
}
