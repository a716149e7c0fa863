// Front-panel editing in a real GTK window with the pointer, buttons and
// keys made by the X server: a module with three panel objects on layers
// gets its edit panel from the action bar, an object is dragged, resized by
// its grip, the area's edge is dragged, the object nudged by an arrow key
// and its layer brought to the front from the layer menu; undoing every
// edit gives back the saved bytes. Each step leaves a picture in the build
// folder. Skipped without a display.
#include "tests/window_display/MenuItems.h"
#include "tests/window_display/WindowTestSupport.h"

#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "editor/actions/UndoStack.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"
#include "tests/core/ModuleTestSupport.h"
#include "tests/editor/support/PanelEditScene.h"
#include "window/PanelObjects.h"

#include <gtk/gtk.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace
{
// While the menu the right click opens runs its own loop, a timer clicks
// the item labelled text through the server.
struct MenuChoice
{
    const char* text;
    int ticks = 0;
    bool clicked = false;

    static gboolean Tick(gpointer pData)
    {
        auto* pChoice = static_cast<MenuChoice*>(pData);
        GtkWidget* pItem = FindMenuItem(pChoice->text);
        if (!pItem || ++pChoice->ticks < 3)
            return pChoice->ticks < 60 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        GtkWidget* pTop = gtk_widget_get_toplevel(pItem);
        int x = 0, y = 0, originX = 0, originY = 0;
        gtk_widget_translate_coordinates(pItem, pTop, gtk_widget_get_allocated_width(pItem) / 2,
                                         gtk_widget_get_allocated_height(pItem) / 2, &x, &y);
        gdk_window_get_origin(gtk_widget_get_window(pTop), &originX, &originY);
        ServerClick(CPoint(originX + x, originY + y));
        pChoice->clicked = true;
        return G_SOURCE_REMOVE;
    }
    void RunFrom(CWnd& wnd, CPoint client)
    {
        const guint source = g_timeout_add(150, &MenuChoice::Tick, this);
        MoveTo(wnd, client);
        Settle();
        ServerClicks(3, 1);
        RunMainLoopUntil([this] { return clicked && !FindMenuItem(text); }, 15000);
        if (!clicked)
            g_source_remove(source);
        Settle(300);
    }
};

CPoint Centre(const gfx::RectF& r)
{
    return CPoint(static_cast<int>(r.X + r.Width / 2), static_cast<int>(r.Y + r.Height / 2));
}
}

TEST(PanelEditDisplayTest, APanelLaidOutByTheMouseAndKeysThenUndoneToItsBytes)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    CWindowHarness h(WindowBackend::Gtk, true, 560, 400);
    ASSERT_TRUE(h.IsCreated() && WaitUntilShown(&h.Wnd(), 5000));
    h.Root()->SetZoom(8.0f);
    PanelEditScene s = BuildLayeredPanelScene(h.Root(), 14, 4, "Panel", { { 2, 2, 4, 3 }, { 5, 8, 4, 3 }, { 12, 3, 3, 4 } });
    // The scene comes in panel editing; the action bar is to switch it on.
    CInstRef(s.module).TogglePanelFlag();
    auto& model = static_cast<CSchematicModifier&>(h.Wnd().GetModifier());
    const UndoStack& stack = model.GetUndoStack();
    h.Wnd().RedrawAllNow();
    Settle();
    const Bytes start = SaveRecord(h.Root());
    const float z = 8.0f;
    // Panel pixels to client pixels (the view is not scrolled).
    const auto client = [&](float x, float y) {
        int px = static_cast<int>(x), py = static_cast<int>(y);
        CPanelEditOverlay(CInstRef(s.module)).PanelToView(px, py, z);
        return CPoint(px, py);
    };
    const auto picture = [&](const char* name) {
        h.Wnd().RedrawAllNow();
        Settle();
        EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile(name).c_str())) << name;
    };

    // 1. The module selected by a click in its box beside the panel area,
    // then its edit panel switched on by the action button.
    Click(h.Wnd(), CPoint(400, 200));
    ASSERT_TRUE(model.IsSelected(CInstRef(s.module)));
    int editPanel = -1;
    for (int i = 0; model.GetItemAt(static_cast<int16_t>(i)) != -1; i++)
        if (model.GetItemAt(static_cast<int16_t>(i)) == CSchematicModifier::kActionEditPanel)
            editPanel = i;
    ASSERT_GE(editPanel, 0) << "the bar offers the edit panel";
    MoveTo(h.Wnd(), Centre(model.GetActionButtonRect(editPanel)));
    Settle();
    Click(h.Wnd(), Centre(model.GetActionButtonRect(editPanel)));
    ASSERT_FALSE(CInstRef(s.module).IsPanelFlagClear()) << "the panel is edited in the box";
    picture("panel-edit-1-on.png");

    // 2. Object 0 (panel (16, 16) 32 x 24) dragged by (24, 16).
    ServerDrag(h.Wnd(), client(24, 24), client(48, 40));
    EXPECT_EQ(5.0f, GuiObjectGetRect(s.objects[0]).X);
    EXPECT_EQ(4.0f, GuiObjectGetRect(s.objects[0]).Y);
    ASSERT_EQ(1u, stack.GetDoneActions().size());
    picture("panel-edit-2-dragged.png");

    // 3. Its grip, now at panel (72, 56), pulled out by (16, 8).
    ServerDrag(h.Wnd(), client(72, 56), client(88, 64));
    EXPECT_EQ(6.0f, GuiObjectGetRect(s.objects[0]).Width);
    EXPECT_EQ(4.0f, GuiObjectGetRect(s.objects[0]).Height);
    ASSERT_EQ(2u, stack.GetDoneActions().size());
    picture("panel-edit-3-resized.png");

    // 4. The area's bottom edge (y = 96) pulled down two units.
    ServerDrag(h.Wnd(), client(60, 96), client(60, 112));
    EXPECT_EQ(14.0f, s.client->GetArea().height);
    ASSERT_EQ(3u, stack.GetDoneActions().size());
    picture("panel-edit-4-area.png");

    // 5. The selected object nudged one unit right.
    PressKey(XK_Right);
    Settle();
    EXPECT_EQ(6.0f, GuiObjectGetRect(s.objects[0]).X);
    ASSERT_EQ(4u, stack.GetDoneActions().size());
    picture("panel-edit-5-nudged.png");

    // 6. Layer 0 brought to the front from its menu.
    MenuChoice front { "Bring to Front" };
    front.RunFrom(h.Wnd(), client(60, 44));
    EXPECT_TRUE(front.clicked);
    EXPECT_EQ(2, CGuiItemRef(s.layers[0], s.sender).GetOrder());
    ASSERT_EQ(5u, stack.GetDoneActions().size());
    picture("panel-edit-6-restacked.png");

    // Every edit undone: the saved bytes are the first ones.
    while (h.Wnd().UndoEdit())
        Settle(50);
    EXPECT_EQ(start, SaveRecord(h.Root()));
    picture("panel-edit-7-undone.png");
}
