// The value boxes of data constants in the schematic window of a real GTK
// window (under Xvfb when there is no display), driven through the X server:
// clicks open the edit box, keys typed into it end with Enter, Tab and Esc,
// the Int handle is dragged up and a Boolean toggled. Pictures while typing
// and at the end go to the build folder. Skipped without a display.
#include "tests/support/WindowTestSupport.h"

#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "components/data/InstAllEdit.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/WindowGtk.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace
{

Display* XDisplay()
{
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

void Settle()
{
    gdk_display_sync(gdk_display_get_default());
    RunMainLoopFor(150);
}

void MoveTo(CWnd& wnd, CPoint client)
{
    const CPoint screen = wnd.ClientToScreen(client);
    XTestFakeMotionEvent(XDisplay(), -1, screen.x, screen.y, CurrentTime);
    XFlush(XDisplay());
}

void Button(bool down)
{
    XTestFakeButtonEvent(XDisplay(), 1, down ? True : False, CurrentTime);
    XFlush(XDisplay());
}

void Click(CWnd& wnd, CPoint client)
{
    MoveTo(wnd, client);
    Settle();
    Button(true);
    Settle();
    Button(false);
    Settle();
}

void PressKey(KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(XDisplay(), sym);
    XTestFakeKeyEvent(XDisplay(), code, True, CurrentTime);
    XTestFakeKeyEvent(XDisplay(), code, False, CurrentTime);
    XFlush(XDisplay());
}

// Lower-case letters and digits.
void TypeText(const char* text)
{
    for (const char* c = text; *c; c++)
        PressKey(static_cast<KeySym>(*c));
    Settle();
}

CInstAllEdit* AddBox(CWindowHarness& h, int typeId, int x, int y)
{
    CInst* pInst = h.Root()->NewInst(&h.Synth(), h.Root(), typeId, x, y);
    if (!pInst)
        return nullptr;
    h.Root()->GetContents()->AddInstance(pInst);
    return dynamic_cast<CInstAllEdit*>(pInst);
}

}

TEST(EditBoxDisplayTest, TypingDraggingAndClickingTheBoxesThroughTheServer)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    CWindowHarness h(WindowBackend::Gtk, true, 320, 260);     // the editor: a control takes the press
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));

    // At zoom 8 a box at grid (2, y) has its value field at x 24..104,
    // rows 8y..8y+16; the Int handle is x 96..103.
    CInstAllEdit* pString = AddBox(h, 88, 2, 12);
    CInstAllEdit* pInt = AddBox(h, 29, 2, 18);
    CInstAllEdit* pBool = AddBox(h, 406, 2, 24);
    ASSERT_NE(nullptr, pString);
    ASSERT_NE(nullptr, pInt);
    ASSERT_NE(nullptr, pBool);
    h.Wnd().RedrawAllNow();
    Settle();

    // String: click, type, Enter.
    Click(h.Wnd(), CPoint(40, 104));
    ASSERT_NE(nullptr, pString->GetEditBox());
    TypeText("hello");
    EXPECT_STREQ("hello", pString->GetEditBox() ? pString->GetEditBox()->GetText().GetString() : "");
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("edit-box-typing.png").c_str()));
    PressKey(XK_Return);
    Settle();
    EXPECT_EQ(nullptr, pString->GetEditBox());
    EXPECT_STREQ("hello", pString->GetStringValue().GetString());

    // Int: type 42 and Tab; then 9 and Esc keeps 42.
    Click(h.Wnd(), CPoint(40, 152));
    ASSERT_NE(nullptr, pInt->GetEditBox());
    TypeText("42");
    PressKey(XK_Tab);
    Settle();
    EXPECT_EQ(nullptr, pInt->GetEditBox());
    EXPECT_EQ(42, pInt->GetIntValue());
    Click(h.Wnd(), CPoint(40, 152));
    ASSERT_NE(nullptr, pInt->GetEditBox());
    TypeText("9");
    EXPECT_EQ(9, pInt->GetIntValue());
    PressKey(XK_Escape);
    Settle();
    EXPECT_EQ(nullptr, pInt->GetEditBox());
    EXPECT_EQ(42, pInt->GetIntValue());

    // The Int handle dragged up 24 pixels gains 3.
    const CPoint handle(100, 152);
    MoveTo(h.Wnd(), handle);
    Settle();
    Button(true);
    Settle();
    EXPECT_TRUE(pInt->IsDragging());
    for (int step = 1; step <= 3; step++)
    {
        MoveTo(h.Wnd(), CPoint(handle.x, handle.y - 8 * step));
        Settle();
    }
    Button(false);
    Settle();
    EXPECT_FALSE(pInt->IsDragging());
    EXPECT_EQ(45, pInt->GetIntValue());

    // A click on the Boolean toggles it.
    Click(h.Wnd(), CPoint(40, 200));
    EXPECT_TRUE(pBool->GetBoolValue());

    h.Wnd().RedrawAllNow();
    Settle();
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("edit-box-after.png").c_str()));
    // The value fields show the values: white fields with dark text.
    EXPECT_EQ(0xFFFFFFFFu, h.ScreenPixel(90, 104));
}
