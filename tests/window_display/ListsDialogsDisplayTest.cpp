// List controls and dialogs in a real GTK window (under Xvfb when there is
// no display), driven by input the X server makes: on a module's front
// panel a press on a Popup List opens its list window, a drag down and a
// release choose; a click on a Mouse Area opens a Drop List's menu and a
// click on an entry chooses it. In the editor a click on a Trigger Button
// opens a Message Box, a File Dialog or a Colour Dialog, each answered by a
// click on its button. Pictures go to the build folder. Skipped without a
// display.
#include "tests/window_display/PanelBuilder.h"
#include "tests/window_display/WindowTestSupport.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "components/gui/InstDialogs.h"
#include "components/gui/InstListControls.h"
#include "core/Area.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstGuiObject.h"
#include "core/ModuleContents.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/PopupListWnd.h"
#include "platform/window/WindowGtk.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// The menu item labelled text inside a mapped menu.
GtkWidget* FindMenuItem(const char* text)
{
    GtkWidget* pFound = nullptr;
    GList* pWindows = gtk_window_list_toplevels();
    for (GList* p = pWindows; p && !pFound; p = p->next)
    {
        GtkWidget* pTop = GTK_WIDGET(p->data);
        if (!gtk_widget_get_mapped(pTop) || !GTK_IS_CONTAINER(pTop))
            continue;
        std::function<void(GtkWidget*)> walk = [&](GtkWidget* w) {
            if (pFound)
                return;
            if (GTK_IS_MENU_ITEM(w) && gtk_widget_get_mapped(w))
            {
                const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(w));
                if (label && std::strcmp(label, text) == 0)
                {
                    pFound = w;
                    return;
                }
            }
            if (GTK_IS_CONTAINER(w))
            {
                GList* pChildren = gtk_container_get_children(GTK_CONTAINER(w));
                for (GList* c = pChildren; c; c = c->next)
                    walk(GTK_WIDGET(c->data));
                g_list_free(pChildren);
            }
        };
        walk(pTop);
    }
    g_list_free(pWindows);
    return pFound;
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

}

TEST(ListsDialogsDisplayTest, PopupListAndDropListChooseByPointerOnAPanel)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    CKindStore kinds;
    CWindowHarness h(WindowBackend::Gtk, false, 400, 260);
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());

    // The module's panel area (1, 1, 36, 14) covers client pixels (16, 80)
    // to (304, 192): panel grid (gx, gy) is client (8 gx + 16, 8 gy + 80).
    auto* pModule = new CInstCustom(&h.Synth(), h.Root(), GetSymbolByKind(1), 1, 9);
    h.Root()->GetContents()->AddInstance(pModule);
    CPanelBuilder b(&h.Synth(), pModule, nullptr, kinds);
    auto* pStart = static_cast<CInstModStart*>(b.AddAt(16, 0, 0));
    pStart->SetPanelSize(38, 16);
    pStart->SetArea(1, 1, 36, 14, true);
    pModule->RefreshPanel();

    CInst* pBack = b.AddAt(218, 0, 0);
    b.Link(pStart, 0, pBack, 0);
    b.Value(pBack, 1, ConnArea)->m_area = Area { 0, 0, 36, 14 };
    b.Value(pBack, 2, ConnColour)->m_colour = 0xFFE8ECF0;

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
    CInst* pDropFace = b.AddAt(218, 0, 0);
    b.Link(pStart, 0, pDropFace, 0);
    b.Value(pDropFace, 1, ConnArea)->m_area = Area { 16, 2, 8, 2 };
    b.Value(pDropFace, 2, ConnColour)->m_colour = 0xFF80A0C0;
    CInst* pMouseArea = b.AddAt(65, 0, 0);
    b.Link(pStart, 0, pMouseArea, 0);
    b.Value(pMouseArea, 1, ConnArea)->m_area = Area { 16, 2, 8, 2 };
    CInst* pUp = b.AddAt(213, 0, 0);
    b.Link(pMouseArea, 0, pUp, 0);
    const int upTrigger = CPanelBuilder::OutputOfType(pUp, ConnTrigger);
    ASSERT_GE(upTrigger, 0);
    b.Link(pUp, upTrigger, pDrop, 4);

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
