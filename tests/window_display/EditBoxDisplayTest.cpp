// The edit components in the schematic window of a real GTK window (under
// Xvfb when there is no display), driven through the X server: clicks open
// the value boxes' edit box, keys typed into it end with Enter, Tab and Esc,
// the Int handle is dragged up, a Boolean toggled and a Text edited over
// two lines; on a module's front panel an Edit Control is typed into.
// Pictures while typing and at the end go to the build folder. Skipped
// without a display.
#include "tests/window_display/WindowTestSupport.h"

#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "components/data/InstAllEdit.h"
#include "components/gui/InstGuiEdit.h"
#include "components/gui/InstMultiLineEdit.h"
#include "core/Area.h"
#include "core/InstCustom.h"
#include "core/InstGuiObject.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>

#include <X11/keysym.h>

namespace
{

// Answers an area and a boolean on output 0 (its kind's type decides).
class CPanelInput : public CInst
{
public:
    using CInst::CInst;
    Area* R2L_GetArea(uint32_t, int) override { return &m_area; }
    bool R2L_GetBoolean(uint32_t, int) override { return m_bool; }
    Area m_area;
    bool m_bool = false;
};

CInstAllEdit* AddBox(CWindowHarness& h, int typeId, int x, int y)
{
    CInst* pInst = h.Root()->NewInst(&h.Synth(), h.Root(), typeId, x, y);
    if (!pInst)
        return nullptr;
    h.Root()->GetContents()->AddInstance(pInst);
    return dynamic_cast<CInstAllEdit*>(pInst);
}

// A click's box opens once the main loop has handled the press, which a
// busy machine may leave for longer than a settle.
bool BoxOpens(CInstAllEdit* pBox)
{
    return RunMainLoopUntil([pBox] { return pBox->GetEditBox() != nullptr; }, 5000);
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
    ASSERT_TRUE(BoxOpens(pString));
    TypeText("hello");
    EXPECT_STREQ("hello", pString->GetEditBox() ? pString->GetEditBox()->GetText().GetString() : "");
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("edit-box-typing.png").c_str()));
    PressKey(XK_Return);
    Settle();
    EXPECT_EQ(nullptr, pString->GetEditBox());
    EXPECT_STREQ("hello", pString->GetStringValue().GetString());

    // Int: type 42 and Tab; then 9 and Esc keeps 42.
    Click(h.Wnd(), CPoint(40, 152));
    ASSERT_TRUE(BoxOpens(pInt));
    TypeText("42");
    PressKey(XK_Tab);
    Settle();
    EXPECT_EQ(nullptr, pInt->GetEditBox());
    EXPECT_EQ(42, pInt->GetIntValue());
    Click(h.Wnd(), CPoint(40, 152));
    ASSERT_TRUE(BoxOpens(pInt));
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
    ServerButton(true);
    Settle();
    EXPECT_TRUE(pInt->IsDragging());
    for (int step = 1; step <= 3; step++)
    {
        MoveTo(h.Wnd(), CPoint(handle.x, handle.y - 8 * step));
        Settle();
    }
    ServerButton(false);
    Settle();
    EXPECT_FALSE(pInt->IsDragging());
    EXPECT_EQ(45, pInt->GetIntValue());

    // A click on the Boolean toggles it.
    Click(h.Wnd(), CPoint(40, 200));
    EXPECT_TRUE(pBool->GetBoolValue());

    // Text: its text area lies at x 136..216, y 16..128; two lines typed,
    // then a click outside ends the edit.
    CInst* pTextInst = h.Root()->NewInst(&h.Synth(), h.Root(), 236, 16, 2);
    ASSERT_NE(nullptr, pTextInst);
    h.Root()->GetContents()->AddInstance(pTextInst);
    auto* pText = dynamic_cast<CInstMultiLineEdit*>(pTextInst);
    ASSERT_NE(nullptr, pText);
    h.Wnd().RedrawAllNow();
    Settle();
    Click(h.Wnd(), CPoint(150, 40));
    ASSERT_TRUE(pText->GetEditWindow().IsCreated());
    TypeText("ab");
    PressKey(XK_Return);
    TypeText("c");
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("edit-text-typing.png").c_str()));
    Click(h.Wnd(), CPoint(300, 240));
    EXPECT_FALSE(pText->GetEditWindow().IsCreated());
    EXPECT_STREQ("ab\r\nc", pText->GetText().GetString());

    h.Wnd().RedrawAllNow();
    Settle();
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("edit-box-after.png").c_str()));
    // The value fields show the values: white fields with dark text.
    EXPECT_EQ(0xFFFFFFFFu, h.ScreenPixel(90, 104));
}

TEST(EditBoxDisplayTest, TypingIntoAnEditControlOnAFrontPanel)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CWindowHarness h(WindowBackend::Gtk, false, 400, 260);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());

    // The module at grid (1, 9); its panel area (1, 1, 36, 14) covers the
    // client pixels (16, 80) to (304, 192) at zoom 8.
    auto* pModule = new CInstCustom(&h.Synth(), h.Root(), GetSymbolByKind(1), 1, 9);
    h.Root()->GetContents()->AddInstance(pModule);
    CInst* pStartInst = pModule->NewInst(&h.Synth(), pModule, 16, 0, 0);
    ASSERT_NE(nullptr, pStartInst);
    pModule->GetContents()->AddInstance(pStartInst);
    auto* pStart = static_cast<CInstModStart*>(pStartInst);
    pStart->SetPanelSize(38, 16);
    pStart->SetArea(1, 1, 36, 14, true);
    pModule->RefreshPanel();

    CInst* pInst = pModule->NewInst(&h.Synth(), pModule, 193, 0, 0);
    ASSERT_NE(nullptr, pInst);
    pModule->GetContents()->AddInstance(pInst);
    auto* pControl = dynamic_cast<CInstGuiEdit*>(pInst);
    ASSERT_NE(nullptr, pControl);
    ASSERT_NE(nullptr, pModule->AddLink(pStart, pControl, 0, 0));
    auto pAreaKind = std::make_unique<CSymbol>();
    pAreaKind->m_kindId = 930;
    pAreaKind->AddOutputAt(ConnArea, 6, 3, "");
    auto* pArea = new CPanelInput(&h.Synth(), pModule, pAreaKind.get(), 0, 0);
    pModule->GetContents()->AddInstance(pArea);
    pArea->m_area = Area { 2, 2, 12, 2 };
    ASSERT_NE(nullptr, pModule->AddLink(pArea, pControl, 0, 1));
    pControl->SetEditTextRaw("start");

    h.Wnd().RepaintBackBuffer();
    h.Wnd().Invalidate(false);
    Settle();
    // The panel's grid starts at the module's place plus its area's corner,
    // (2, 10): the area (2, 2, 12, 2) lies at client (32, 96) to (128, 112).
    Click(h.Wnd(), CPoint(60, 104));
    ASSERT_TRUE(pControl->IsEditWindowOpen());
    EXPECT_EQ(CRect(33, 97, 127, 111), pControl->GetEditWindow().GetPlacement());
    EXPECT_TRUE(pControl->GetOutputAt(2)->R2L_GetBoolean(h.Synth().NewTriggerId()));
    TypeText("panel");
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("edit-control-typing.png").c_str()));
    PressKey(XK_Return);
    Settle();
    EXPECT_FALSE(pControl->IsEditWindowOpen());
    EXPECT_STREQ("panel", pControl->GetText().GetString());
    h.Wnd().RepaintBackBuffer();
    h.Wnd().Invalidate(false);
    Settle();
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("edit-control-after.png").c_str()));
    h.Root()->GetContents()->RemoveInst(pModule);
    delete pModule;
}
