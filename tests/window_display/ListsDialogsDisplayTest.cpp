// List controls and dialogs in a real GTK window (under Xvfb when there is
// no display), driven by input the X server makes: on a module's front
// panel a press on a Popup List opens its list window, a drag down and a
// release choose; a click on a Mouse Area opens a Drop List's menu and a
// click on an entry chooses it. In the editor a click on a Trigger Button
// opens a Message Box, a File Dialog or a Colour Dialog, each answered by a
// click on its button. Pictures go to the build folder. Skipped without a
// display.
#include "tests/window_display/MenuItems.h"
#include "tests/window_display/PanelBuilder.h"
#include "tests/window_display/WindowTestSupport.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "components/data/InstAllEdit.h"
#include "components/gui/InstDialogs.h"
#include "components/gui/InstIndexSelector.h"
#include "components/gui/InstListControls.h"
#include "core/Area.h"
#include "settings/AppSettings.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstGuiObject.h"
#include "core/ModuleContents.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/PopupListWnd.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <X11/keysym.h>

namespace
{
// Dialogs and list windows take a while to map.
constexpr int kSettleMs = 200;

bool WidgetCentre(GtkWidget* pWidget, CPoint* pScreen)
{
    GtkWidget* pTop = gtk_widget_get_toplevel(pWidget);
    int x = 0, y = 0, originX = 0, originY = 0;
    if (!gtk_widget_translate_coordinates(pWidget, pTop, gtk_widget_get_allocated_width(pWidget) / 2,
                                          gtk_widget_get_allocated_height(pWidget) / 2, &x, &y))
        return false;
    gdk_window_get_origin(gtk_widget_get_window(pTop), &originX, &originY);
    *pScreen = CPoint(originX + x, originY + y);
    return true;
}

// The first mapped top level that the test accepts.
GtkWidget* FindTopLevel(const std::function<bool(GtkWidget*)>& accept)
{
    GList* pWindows = gtk_window_list_toplevels();
    GtkWidget* pFound = nullptr;
    for (GList* p = pWindows; p && !pFound; p = p->next)
    {
        GtkWidget* pWidget = GTK_WIDGET(p->data);
        if (gtk_widget_get_mapped(pWidget) && accept(pWidget))
            pFound = pWidget;
    }
    g_list_free(pWindows);
    return pFound;
}

void SaveWidgetPicture(GtkWidget* pWidget, const std::string& path)
{
    GdkWindow* pWindow = gtk_widget_get_window(pWidget);
    if (GdkPixbuf* pPicture = gdk_pixbuf_get_from_window(pWindow, 0, 0, gdk_window_get_width(pWindow),
                                                          gdk_window_get_height(pWindow)))
    {
        gdk_pixbuf_save(pPicture, path.c_str(), "png", nullptr, nullptr);
        g_object_unref(pPicture);
    }
}

// Answers a dialog from inside its modal run: waits for a top level the
// finder accepts, takes its picture, then clicks the widget chosen.
struct CDialogScript
{
    std::function<GtkWidget*()> find;
    std::function<GtkWidget*(GtkWidget*)> button;
    std::string picturePath;
    int ticks = 0;
    bool clicked = false;

    static gboolean Tick(gpointer pData)
    {
        auto* pScript = static_cast<CDialogScript*>(pData);
        GtkWidget* pDialog = pScript->find();
        if (!pDialog)
            return ++pScript->ticks < 60 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        // One tick for the dialog to settle on the server.
        if (++pScript->ticks < 3)
            return G_SOURCE_CONTINUE;
        if (!pScript->picturePath.empty())
            SaveWidgetPicture(pDialog, pScript->picturePath);
        CPoint at;
        GtkWidget* pButton = pScript->button(pDialog);
        if (pButton && WidgetCentre(pButton, &at))
        {
            ServerClick(at);
            pScript->clicked = true;
        }
        return G_SOURCE_REMOVE;
    }

    // Starts the script, makes the click that opens the dialog and serves
    // the loop until the dialog is answered.
    void Run(CPoint openScreen)
    {
        const guint source = g_timeout_add(150, &CDialogScript::Tick, this);
        ServerClick(openScreen);
        RunMainLoopUntil([this] { return clicked && !find(); }, 15000);
        if (!clicked)
            g_source_remove(source);
        Settle(kSettleMs);
    }
};

GtkWidget* ResponseButton(GtkWidget* pDialog, int response)
{
    return gtk_dialog_get_widget_for_response(GTK_DIALOG(pDialog), response);
}

// A shown GTK window of 400 x 260 (a run-time board, not the editor) with
// every kind registered; null without a display or when it does not show
// (the latter a failure).
std::unique_ptr<CWindowHarness> OpenBoard()
{
    if (!InitUserInterface(true))
        return nullptr;
    auto pBoard = std::make_unique<CWindowHarness>(WindowBackend::Gtk, false, 400, 260);
    if (!pBoard->IsCreated() || !WaitUntilShown(&pBoard->Wnd(), 5000))
    {
        ADD_FAILURE() << "the window was not created or not shown";
        return nullptr;
    }
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    return pBoard;
}

// A module at grid (1, 9) of the root with a panel start of the kind (16
// front panel, 400 properties panel) whose area (1, 1, 36, 14) covers client
// pixels (16, 80) to (304, 192): panel grid (gx, gy) is client (8 gx + 16,
// 8 gy + 80). A light background fills the panel.
CInstCustom* AddPanelModule(CWindowHarness& h, CKindStore& kinds, int startKind, CInstModStart** ppStart)
{
    auto* pModule = new CInstCustom(&h.Synth(), h.Root(), GetSymbolByKind(1), 1, 9);
    h.Root()->GetContents()->AddInstance(pModule);
    CPanelBuilder b(&h.Synth(), pModule, nullptr, kinds);
    auto* pStart = static_cast<CInstModStart*>(b.AddAt(startKind, 0, 0));
    pStart->SetPanelSize(38, 16);
    pStart->SetArea(1, 1, 36, 14, true);
    // The properties panel is shown by its own step.
    if (startKind == CInstModStart::kTypeId)
        pModule->RefreshPanel();
    CInst* pBack = b.AddAt(218, 0, 0);
    b.Link(pStart, 0, pBack, 0);
    b.Value(pBack, 1, ConnArea)->m_area = Area { 0, 0, 36, 14 };
    b.Value(pBack, 2, ConnColour)->m_colour = 0xFFE8ECF0;
    *ppStart = pStart;
    return pModule;
}

// The drop list's face in the area, and a Mouse Area over it whose release
// opens the list.
void AddDropFace(CPanelBuilder& b, CInstModStart* pStart, CInstGuiDropList* pDrop, const Area& face)
{
    CInst* pFace = b.AddAt(218, 0, 0);
    b.Link(pStart, 0, pFace, 0);
    b.Value(pFace, 1, ConnArea)->m_area = face;
    b.Value(pFace, 2, ConnColour)->m_colour = 0xFF80A0C0;
    CInst* pMouseArea = b.AddAt(65, 0, 0);
    b.Link(pStart, 0, pMouseArea, 0);
    b.Value(pMouseArea, 1, ConnArea)->m_area = face;
    CInst* pUp = b.AddAt(213, 0, 0);
    b.Link(pMouseArea, 0, pUp, 0);
    const int upTrigger = CPanelBuilder::OutputOfType(pUp, ConnTrigger);
    ASSERT_GE(upTrigger, 0);
    b.Link(pUp, upTrigger, pDrop, 4);
}

}

TEST(ListsDialogsDisplayTest, PopupListAndDropListChooseByPointerOnAPanel)
{
    std::unique_ptr<CWindowHarness> pBoard = OpenBoard();
    if (!pBoard)
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CWindowHarness& h = *pBoard;
    CKindStore kinds;

    CInstModStart* pStart = nullptr;
    CInstCustom* pModule = AddPanelModule(h, kinds, CInstModStart::kTypeId, &pStart);
    CPanelBuilder b(&h.Synth(), pModule, nullptr, kinds);

    auto* pPopup = static_cast<CInstGuiPopupList*>(b.AddAt(194, 0, 0));
    b.Link(pStart, 0, pPopup, 0);
    b.Value(pPopup, 1, ConnArea)->m_area = Area { 2, 2, 10, 2 };
    b.Value(pPopup, 3, ConnColour)->m_colour = 0xFF102060;
    CPanelValue* pItems = b.Value(pPopup, 5, ConnString);
    pItems->m_text = "alpha,beta,gamma,delta,epsilon";
    pPopup->L2R_TriggerId(h.Synth().NewTriggerId(), 5);

    // The drop list opens where a release on the Mouse Area happens.
    auto* pDrop = static_cast<CInstGuiDropList*>(b.AddAt(237, 0, 0));
    b.Link(pStart, 0, pDrop, 0);
    b.Value(pDrop, 1, ConnFloat)->m_float = 16;
    b.Value(pDrop, 2, ConnFloat)->m_float = 4;
    b.Value(pDrop, 3, ConnString)->m_text = "red,green,blue";
    AddDropFace(b, pStart, pDrop, Area { 16, 2, 8, 2 });

    h.Wnd().RedrawAllNow();
    Settle(kSettleMs);
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("lists-panel-before.png").c_str()));
    EXPECT_STREQ("alpha", pPopup->GetCurrentText().GetString());

    auto panelAt = [&](int gx, int gy) { return h.Wnd().ClientToScreen(CPoint(8 * gx + 16, 8 * gy + 80)); };
    // Press on the popup list (panel (7, 3)), drag two rows down, release.
    const CPoint popupAt = panelAt(7, 3);
    ServerMove(popupAt);
    Settle(kSettleMs);
    ServerButton(true);
    Settle(kSettleMs);
    CVQGuiPopupList& list = pPopup->GetListWindow();
    ASSERT_TRUE(list.IsOpen());
    ASSERT_GT(list.GetItemHeight(), 0);
    const int row = list.GetItemHeight();
    ServerMove(CPoint(popupAt.x, popupAt.y + 2 * row));
    Settle(kSettleMs);
    EXPECT_EQ(2, list.GetHot());
    EXPECT_TRUE(list.SaveScreenPicture(BuildFolderFile("lists-popup-open.png").c_str()));
    ServerButton(false);
    Settle(kSettleMs);
    EXPECT_FALSE(list.IsOpen());
    EXPECT_STREQ("gamma", pPopup->GetCurrentText().GetString());

    // A click on the drop list's face opens the menu; "green" is clicked.
    CDialogScript menu;
    menu.find = [] { return FindMenuItem("green") ? gtk_widget_get_toplevel(FindMenuItem("green")) : nullptr; };
    menu.button = [](GtkWidget*) { return FindMenuItem("green"); };
    menu.picturePath = BuildFolderFile("lists-drop-menu.png");
    menu.Run(panelAt(20, 3));
    EXPECT_TRUE(menu.clicked);
    EXPECT_EQ(1, pDrop->GetSelection());
    EXPECT_STREQ("green", pDrop->GetOutputAt(0)->R2L_GetString(h.Synth().NewTriggerId()).GetString());

    h.Wnd().RedrawAllNow();
    Settle(kSettleMs);
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("lists-panel-after.png").c_str()));
    h.Root()->GetContents()->RemoveInst(pModule);
    delete pModule;
}

TEST(ListsDialogsDisplayTest, TriggerButtonsOpenDialogsThatAClickAnswers)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    CKindStore kinds;
    CWindowHarness h(WindowBackend::Gtk, true, 400, 300);      // the editor: buttons take the press
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    CPanelBuilder b(&h.Synth(), h.Root(), nullptr, kinds);

    // Three buttons at grid (2, 6), (2, 16) and (2, 26); each opens one
    // dialog placed in a column of its own.
    CInst* pBoxButton = b.AddAt(17, 2, 6);
    auto* pBox = static_cast<CInstMsgBox*>(b.AddAt(18, 14, 4));
    b.Link(pBoxButton, 0, pBox, 0);
    b.Value(pBox, 1, ConnString)->m_text = "Keep the changes?";
    b.Value(pBox, 2, ConnString)->m_text = "Question";
    b.Value(pBox, 3, ConnInt)->m_float = 2;
    b.Value(pBox, 4, ConnInt)->m_float = 2;

    CInst* pFileButton = b.AddAt(17, 2, 16);
    auto* pFile = static_cast<CInstFileDialog*>(b.AddAt(103, 26, 4));
    b.Link(pFileButton, 0, pFile, 0);
    b.Value(pFile, 1, ConnString)->m_text = "Text (*.txt)|*.txt||";
    b.Value(pFile, 2, ConnInt)->m_float = 0;
    const std::string folder = BuildFolderFile("");
    b.Value(pFile, 4, ConnString)->m_text = folder.c_str();
    std::remove(BuildFolderFile("filename.txt").c_str());

    CInst* pColourButton = b.AddAt(17, 2, 26);
    auto* pColour = static_cast<CInstColourDialog*>(b.AddAt(171, 38, 4));
    b.Link(pColourButton, 0, pColour, 0);
    b.Value(pColour, 2, ConnColour)->m_colour = 0xFF2060A0;

    h.Wnd().RedrawAllNow();
    Settle(kSettleMs);
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("dialogs-buttons.png").c_str()));
    // The red button: grid (1, 2) to (3, 4) of the component at zoom 8.
    auto buttonAt = [&](int gy) { return h.Wnd().ClientToScreen(CPoint((2 + 2) * 8, (gy + 3) * 8)); };
    // A first click on empty board gives the window the pointer's focus.
    ServerClick(h.Wnd().ClientToScreen(CPoint(200, 280)));
    Settle(kSettleMs);

    CDialogScript box;
    box.find = [] { return FindTopLevel([](GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); }); };
    box.button = [](GtkWidget* d) { return ResponseButton(d, 6); };      // Yes
    box.picturePath = BuildFolderFile("dialogs-message-box.png");
    box.Run(buttonAt(6));
    EXPECT_TRUE(box.clicked);
    EXPECT_EQ(6, pBox->GetLastResult());

    CDialogScript file;
    file.find = [] { return FindTopLevel([](GtkWidget* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); }); };
    file.button = [](GtkWidget* d) { return ResponseButton(d, GTK_RESPONSE_ACCEPT); };
    file.picturePath = BuildFolderFile("dialogs-file-chooser.png");
    file.Run(buttonAt(16));
    EXPECT_TRUE(file.clicked);
    const std::string path = pFile->GetPath().GetString();
    EXPECT_NE(std::string::npos, path.find("filename.txt")) << path;

    CDialogScript colour;
    colour.find = [] { return FindTopLevel([](GtkWidget* w) { return GTK_IS_COLOR_CHOOSER_DIALOG(w); }); };
    colour.button = [](GtkWidget* d) { return ResponseButton(d, GTK_RESPONSE_OK); };
    colour.picturePath = BuildFolderFile("dialogs-colour.png");
    colour.Run(buttonAt(26));
    EXPECT_TRUE(colour.clicked);
    // The colour offered (the Set Colour input's) is the one chosen.
    EXPECT_EQ(0xA06020u, pColour->GetChosen());
}

TEST(ListsDialogsDisplayTest, ADropListsStyleBreaksItsMenuIntoColumns)
{
    std::unique_ptr<CWindowHarness> pBoard = OpenBoard();
    if (!pBoard)
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CWindowHarness& h = *pBoard;
    CKindStore kinds;

    CInstModStart* pStart = nullptr;
    CInstCustom* pModule = AddPanelModule(h, kinds, CInstModStart::kTypeId, &pStart);
    CPanelBuilder b(&h.Synth(), pModule, nullptr, kinds);

    // Twelve entries, five a column: columns of one..five, six..ten and
    // eleven, twelve.
    auto* pDrop = static_cast<CInstGuiDropList*>(b.AddAt(237, 0, 0));
    b.Link(pStart, 0, pDrop, 0);
    b.Value(pDrop, 1, ConnFloat)->m_float = 2;
    b.Value(pDrop, 2, ConnFloat)->m_float = 4;
    b.Value(pDrop, 3, ConnString)->m_text = "one,two,three,four,five,six,seven,eight,nine,ten,eleven,twelve";
    b.Value(pDrop, 6, ConnString)->m_text = "5";
    AddDropFace(b, pStart, pDrop, Area { 2, 2, 8, 2 });
    h.Wnd().RedrawAllNow();
    Settle(kSettleMs);

    // Where the entries sit in the open menu, measured before "eight" is
    // clicked.
    struct CPlace { CPoint one, five, six, eleven; bool measured = false; };
    CPlace place;
    auto centre = [](const char* text) {
        CPoint at(-1, -1);
        if (GtkWidget* p = FindMenuItem(text))
            WidgetCentre(p, &at);
        return at;
    };
    CDialogScript menu;
    menu.find = [] { return FindMenuItem("eight") ? gtk_widget_get_toplevel(FindMenuItem("eight")) : nullptr; };
    menu.button = [&](GtkWidget*) {
        place = CPlace { centre("one"), centre("five"), centre("six"), centre("eleven"), true };
        return FindMenuItem("eight");
    };
    menu.picturePath = BuildFolderFile("lists-drop-menu-columns.png");
    menu.Run(h.Wnd().ClientToScreen(CPoint(8 * 6 + 16, 8 * 3 + 80)));
    EXPECT_TRUE(menu.clicked);
    ASSERT_TRUE(place.measured);
    EXPECT_EQ(place.one.x, place.five.x) << "one to five share the first column";
    EXPECT_GT(place.five.y, place.one.y);
    EXPECT_GT(place.six.x, place.one.x) << "six starts the second column";
    EXPECT_EQ(place.one.y, place.six.y) << "at the top";
    EXPECT_GT(place.eleven.x, place.six.x) << "eleven starts the third";
    EXPECT_EQ(7, pDrop->GetSelection());
    h.Root()->GetContents()->RemoveInst(pModule);
    delete pModule;
}

namespace
{
// Counts the triggers reaching its input 0.
class CTriggerCount : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t, int) override { m_count++; }
    int m_count = 0;
};

}

// A module's properties panel holding the editors of five property
// components, one row each (moved there as the panel's author would):
// typing into the edit field, the colour swatch's dialog, the button, the
// toggle and the drop list, all by pointer and keys through the server.
TEST(ListsDialogsDisplayTest, ThePropertyEditorsOnAPropertiesPanelEditTheirOwners)
{
    std::unique_ptr<CWindowHarness> pBoard = OpenBoard();
    if (!pBoard)
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CWindowHarness& h = *pBoard;
    CKindStore kinds;

    // The author's properties panel, shown at once (no animation).
    const bool animate = CAppSettings::Instance().m_animateModules;
    CAppSettings::Instance().m_animateModules = false;
    CInstModStart* pProps = nullptr;
    CInstCustom* pModule = AddPanelModule(h, kinds, CInstModStart::kPropertiesTypeId, &pProps);
    CPanelBuilder b(&h.Synth(), pModule, nullptr, kinds);
    // Its View goes to the editors through the "Properties" sender.
    CInst* pSender = b.AddAt(401, 10, 0);
    pSender->SetInputType(0, ConnView);
    pSender->SetCaption("Properties");
    b.Link(pProps, 0, pSender, 0);

    CInst* pFloatBox = b.AddAt(118, 40, 2);
    CInst* pColour = b.AddAt(403, 40, 8);
    CInst* pButton = b.AddAt(17, 40, 14);
    auto kind = std::make_unique<CSymbol>();
    kind->m_kindId = 931;
    kind->AddInputAt(ConnTrigger, 0, 2, "");
    auto* pFired = new CTriggerCount(&h.Synth(), pModule, kind.get(), 50, 14);
    pModule->GetContents()->AddInstance(pFired);
    b.Link(pButton, 0, pFired, 0);
    auto* pToggle = dynamic_cast<CInstAllEdit*>(b.AddAt(406, 40, 20));
    ASSERT_NE(nullptr, pToggle);
    auto* pSelector = static_cast<CInstIndexSelector*>(b.AddAt(408, 40, 26));
    b.Value(pSelector, 0, ConnString)->m_text = "Red,Green,Blue";
    pSelector->RebuildOptions();

    CInst* owners[] = { pFloatBox, pColour, pButton, pToggle, pSelector };
    const char* captions[] = { "Cutoff", "Tint", "Reset", "Bypass", "Wave" };
    for (int i = 0; i < 5; i++)
    {
        owners[i]->SetCaption(captions[i]);
        owners[i]->ShowProperty();
        ASSERT_TRUE(owners[i]->HasPropertyPanel()) << i;
        CInstCustom* pEditor = owners[i]->GetPropertyPanelModule();
        ASSERT_NE(nullptr, pEditor) << i;
        for (int k = 0; k < pEditor->GetContents()->GetInstCount(); k++)
        {
            CInst* p = pEditor->GetContents()->GetInstAt(k);
            if (p->GetSymbol() && p->GetSymbol()->m_kindId == 146)
                static_cast<CInstGuiObject*>(p)->SetOrigin(1.0f, 1.0f + 2.5f * i);
        }
    }
    if (!pModule->HasPropertiesPanel())
        pModule->ShowPropertiesPanel();
    h.Synth().RelinkAllWireless();
    ASSERT_TRUE(pModule->HasPropertiesPanel());
    ASSERT_EQ(pProps, pModule->GetShownPanel());
    EXPECT_EQ(38, pModule->GetPanelWidth());
    h.Wnd().RepaintBackBuffer();
    h.Wnd().Invalidate(false);
    Settle(kSettleMs);
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("property-editors-before.png").c_str()));

    // Panel grid (gx, gy) is client (8 gx + 16, 8 gy + 80); row i's control
    // spans gx 5 to 11 at gy 1 + 2.5 i to 3 + 2.5 i.
    auto rowAt = [&](int row) { return h.Wnd().ClientToScreen(CPoint(8 * 8 + 16, int(8 * (2 + 2.5 * row)) + 80)); };
    // A first click on the board gives the window the pointer's focus.
    ServerClick(h.Wnd().ClientToScreen(CPoint(380, 20)));
    Settle(kSettleMs);

    ServerClick(rowAt(0));
    Settle(kSettleMs);
    TypeText("42");
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("property-editors-typing.png").c_str()));
    PressKey(XK_Return);
    Settle(kSettleMs);
    EXPECT_FLOAT_EQ(42.0f, pFloatBox->GetOutputAt(0)->R2L_GetFloat(h.Synth().NewTriggerId()));

    CDialogScript colour;
    colour.find = [] { return FindTopLevel([](GtkWidget* w) { return GTK_IS_COLOR_CHOOSER_DIALOG(w); }); };
    colour.button = [](GtkWidget* d) { return ResponseButton(d, GTK_RESPONSE_OK); };
    colour.Run(rowAt(1));
    EXPECT_TRUE(colour.clicked);

    const int fired = pFired->m_count;
    ServerClick(rowAt(2));
    Settle(kSettleMs);
    EXPECT_EQ(fired + 1, pFired->m_count);

    EXPECT_FALSE(pToggle->GetBoolValue());
    ServerClick(rowAt(3));
    Settle(kSettleMs);
    EXPECT_TRUE(pToggle->GetBoolValue());

    CDialogScript menu;
    menu.find = [] { return FindMenuItem("Green") ? gtk_widget_get_toplevel(FindMenuItem("Green")) : nullptr; };
    menu.button = [](GtkWidget*) { return FindMenuItem("Green"); };
    menu.picturePath = BuildFolderFile("property-editors-menu.png");
    menu.Run(rowAt(4));
    EXPECT_TRUE(menu.clicked);
    EXPECT_EQ(1, pSelector->GetOutputAt(0)->R2L_GetInt(h.Synth().NewTriggerId()));

    h.Wnd().RepaintBackBuffer();
    h.Wnd().Invalidate(false);
    Settle(kSettleMs);
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("property-editors-after.png").c_str()));
    h.Root()->GetContents()->RemoveInst(pModule);
    delete pModule;
    CAppSettings::Instance().m_animateModules = animate;
}
