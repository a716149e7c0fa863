// A Colour component in the schematic window of a real GTK window (under
// Xvfb when there is no display): a click on its swatch made by the X
// server opens GTK's colour chooser, clicks on a palette swatch and on
// "Select" choose a colour, and the component and its drawn swatch take it,
// opaque. Pictures before and after (and of the chooser) go to the build
// folder. Skipped without a display.
#include "tests/support/WindowTestSupport.h"

#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "components/gui/InstGraphicsValues.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowGtk.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace
{

Display* XDisplay()
{
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

// The X server moves the pointer there and presses or releases button 1.
void ServerButton(int screenX, int screenY, bool down)
{
    XTestFakeMotionEvent(XDisplay(), -1, screenX, screenY, CurrentTime);
    XTestFakeButtonEvent(XDisplay(), 1, down ? True : False, CurrentTime);
    XFlush(XDisplay());
}

// The centre of a widget in screen pixels.
bool WidgetCentre(GtkWidget* pWidget, int* pX, int* pY)
{
    GtkWidget* pTop = gtk_widget_get_toplevel(pWidget);
    int x = 0, y = 0, originX = 0, originY = 0;
    if (!gtk_widget_translate_coordinates(pWidget, pTop, gtk_widget_get_allocated_width(pWidget) / 2,
                                          gtk_widget_get_allocated_height(pWidget) / 2, &x, &y))
        return false;
    gdk_window_get_origin(gtk_widget_get_window(pTop), &originX, &originY);
    *pX = originX + x;
    *pY = originY + y;
    return true;
}

// The mapped descendants whose type is named so (GTK's palette swatches and
// its "+" button are "GtkColorSwatch").
void FindByTypeName(GtkWidget* pWidget, const char* typeName, std::vector<GtkWidget*>& found)
{
    if (std::strcmp(G_OBJECT_TYPE_NAME(pWidget), typeName) == 0 && gtk_widget_get_mapped(pWidget))
        found.push_back(pWidget);
    if (!GTK_IS_CONTAINER(pWidget))
        return;
    GList* pChildren = gtk_container_get_children(GTK_CONTAINER(pWidget));
    for (GList* p = pChildren; p; p = p->next)
        FindByTypeName(GTK_WIDGET(p->data), typeName, found);
    g_list_free(pChildren);
}

// The top-left palette swatch, in screen pixels.
bool TopLeftSwatch(GtkWidget* pDialog, int* pX, int* pY)
{
    std::vector<GtkWidget*> swatches;
    FindByTypeName(pDialog, "GtkColorSwatch", swatches);
    bool found = false;
    for (GtkWidget* pSwatch : swatches)
    {
        int x = 0, y = 0;
        if (WidgetCentre(pSwatch, &x, &y) && (!found || y < *pY || (y == *pY && x < *pX)))
        {
            *pX = x;
            *pY = y;
            found = true;
        }
    }
    return found;
}

GtkWidget* FindChooserDialog()
{
    GList* pWindows = gtk_window_list_toplevels();
    GtkWidget* pFound = nullptr;
    for (GList* p = pWindows; p && !pFound; p = p->next)
    {
        if (GTK_IS_COLOR_CHOOSER_DIALOG(p->data) && gtk_widget_get_mapped(GTK_WIDGET(p->data)))
            pFound = GTK_WIDGET(p->data);
    }
    g_list_free(pWindows);
    return pFound;
}

// Drives the chooser from inside its modal run, one step per timeout:
// click a palette swatch, then note the colour and click "Select".
struct CChooserScript
{
    int step = 0;
    int waited = 0;
    int x = 0, y = 0;
    bool clickedSwatch = false;
    bool clickedSelect = false;
    uint32_t expected = 0;      // 0x00BBGGRR the dialog showed when Select was clicked
    std::string picturePath;

    static gboolean Tick(gpointer pData)
    {
        auto* pScript = static_cast<CChooserScript*>(pData);
        GtkWidget* pDialog = FindChooserDialog();
        if (!pDialog)
            return ++pScript->waited < 40 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        // One tick for the dialog to settle on the server, one for the
        // swatch click to arrive.
        if (++pScript->step == 1 || (pScript->clickedSwatch && pScript->step == 3))
            return G_SOURCE_CONTINUE;
        if (!pScript->clickedSwatch)
        {
            if (TopLeftSwatch(pDialog, &pScript->x, &pScript->y))
            {
                ServerButton(pScript->x, pScript->y, true);
                ServerButton(pScript->x, pScript->y, false);
                pScript->clickedSwatch = true;
            }
            return G_SOURCE_CONTINUE;
        }
        GdkRGBA rgba;
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(pDialog), &rgba);
        const auto byte = [](double v) { return static_cast<uint32_t>(std::lround(v * 255.0)) & 0xFF; };
        pScript->expected = byte(rgba.red) | (byte(rgba.green) << 8) | (byte(rgba.blue) << 16);
        GdkWindow* pWindow = gtk_widget_get_window(pDialog);
        if (GdkPixbuf* pPicture = gdk_pixbuf_get_from_window(pWindow, 0, 0, gdk_window_get_width(pWindow),
                                                              gdk_window_get_height(pWindow)))
        {
            gdk_pixbuf_save(pPicture, pScript->picturePath.c_str(), "png", nullptr, nullptr);
            g_object_unref(pPicture);
        }
        GtkWidget* pSelect = gtk_dialog_get_widget_for_response(GTK_DIALOG(pDialog), GTK_RESPONSE_OK);
        if (pSelect && WidgetCentre(pSelect, &pScript->x, &pScript->y))
        {
            ServerButton(pScript->x, pScript->y, true);
            ServerButton(pScript->x, pScript->y, false);
            pScript->clickedSelect = true;
        }
        return G_SOURCE_REMOVE;
    }
};

}

TEST(ColourChooserDisplayTest, ASwatchClickChoosesTheColourThroughGtksChooser)
{
    if (!InitUserInterface(true))
        GTEST_SKIP() << "no display (run under xvfb-run or with DISPLAY set)";
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    CWindowHarness h(WindowBackend::Gtk, true);     // the editor: a component's control takes the press
    ASSERT_TRUE(h.IsCreated());
    ASSERT_TRUE(WaitUntilShown(&h.Wnd(), 5000));

    CInst* pInst = h.Root()->NewInst(&h.Synth(), h.Root(), 403, 2, 12);
    ASSERT_NE(nullptr, pInst);
    h.Root()->GetContents()->AddInstance(pInst);
    auto* pColour = dynamic_cast<CInstColour*>(pInst);
    ASSERT_NE(nullptr, pColour);
    h.Wnd().RedrawAllNow();
    RunMainLoopFor(200);
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("colour-chooser-before.png").c_str()));
    // The swatch: grid (1.25, 2) to (3.75, 4) of the component, zoom 8.
    const CPoint swatch(2 * 8 + 20, 12 * 8 + 24);
    EXPECT_EQ(0xFF000000, h.ScreenPixel(swatch.x, swatch.y));

    CChooserScript script;
    script.picturePath = BuildFolderFile("colour-chooser-dialog.png");
    const guint source = g_timeout_add(300, &CChooserScript::Tick, &script);
    const CPoint screen = h.Wnd().ClientToScreen(swatch);
    ServerButton(screen.x, screen.y, true);
    ServerButton(screen.x, screen.y, false);
    RunMainLoopUntil([&] { return script.clickedSelect && !FindChooserDialog(); }, 15000);
    gdk_display_sync(gdk_display_get_default());
    RunMainLoopFor(300);
    if (!script.clickedSelect)
        g_source_remove(source);

    ASSERT_TRUE(script.clickedSwatch);
    ASSERT_TRUE(script.clickedSelect);
    const uint32_t ref = script.expected;
    const ArgbColour chosen = 0xFF000000 | ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
    EXPECT_NE(0xFF000000, chosen);
    EXPECT_EQ(chosen, pColour->GetColour());
    h.Wnd().RedrawAllNow();
    RunMainLoopFor(200);
    EXPECT_EQ(chosen, h.ScreenPixel(swatch.x, swatch.y));
    EXPECT_TRUE(h.Wnd().SaveScreenPicture(BuildFolderFile("colour-chooser-after.png").c_str()));
}
