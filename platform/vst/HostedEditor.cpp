// CHostedEditor: the picture of a plug-in's window and its showing (in
// front, beside the others), shared by both hosts.
#include "platform/vst/HostedPlugin.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
// Long enough for a window manager to map a window just shown; a window
// that is still not on the screen by then gives no picture.
constexpr gint64 kDrawWaitUs = 2000 * 1000;
constexpr gulong kPollUs = 2000;
const char* const kWatchKey = "hosted-editor-draw-watch";
const char* const kDrawnKey = "hosted-editor-drawn";
const char* const kPlacedKey = "hosted-editor-placed";
const char* const kSizeKey = "hosted-editor-size";

// The plug-in windows shown so far, the one shown last at the end (main
// thread only); a window leaves as it is destroyed.
std::vector<GtkWidget*>& ShownWindows()
{
    static std::vector<GtkWidget*> s_windows;
    return s_windows;
}

void ForgetWindow(GtkWidget* pWindow, gpointer)
{
    auto& windows = ShownWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), pWindow), windows.end());
}

void NoteShownLast(GtkWidget* pWindow)
{
    auto& windows = ShownWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), pWindow), windows.end());
    windows.push_back(pWindow);
}

// Another plug-in window shown with its corner near (x, y).
bool CornerTaken(GtkWidget* pWindow, int x, int y)
{
    for (GtkWidget* pOther : ShownWindows())
    {
        if (pOther == pWindow || !gtk_widget_get_visible(pOther))
            continue;
        int ox = 0, oy = 0;
        gtk_window_get_position(GTK_WINDOW(pOther), &ox, &oy);
        if (std::abs(ox - x) < CHostedEditor::kCascadeStep / 2 && std::abs(oy - y) < CHostedEditor::kCascadeStep / 2)
            return true;
    }
    return false;
}

// A shown window's rectangle on the screen with the window manager's frame
// (its own size until the window is mapped).
GdkRectangle FrameRect(GtkWidget* pWindow)
{
    GdkRectangle r = { 0, 0, 0, 0 };
    GdkWindow* pGdk = gtk_widget_get_window(pWindow);
    if (pGdk && gtk_widget_get_mapped(pWindow))
    {
        gdk_window_get_frame_extents(pGdk, &r);
        return r;
    }
    gtk_window_get_position(GTK_WINDOW(pWindow), &r.x, &r.y);
    gtk_window_get_size(GTK_WINDOW(pWindow), &r.width, &r.height);
    return r;
}

bool Inside(const GdkRectangle& r, const WindowArea& area)
{
    return r.x >= area.x && r.y >= area.y && r.x + r.width <= area.x + area.width &&
           r.y + r.height <= area.y + area.height;
}

// The rectangle overlaps a shown plug-in window other than pWindow.
bool OverlapsOthers(GtkWidget* pWindow, const GdkRectangle& r)
{
    for (GtkWidget* pOther : ShownWindows())
    {
        if (pOther == pWindow || !gtk_widget_get_visible(pOther))
            continue;
        const GdkRectangle o = FrameRect(pOther);
        if (gdk_rectangle_intersect(&r, &o, nullptr))
            return true;
    }
    return false;
}

// Where a window of that framed size stands beside the newest window: at
// its right, left, below or above (tops or lefts aligned), the first place
// inside the work area that covers no other plug-in window; false when
// none does.
bool FindPlaceBeside(GtkWidget* pWindow, GtkWidget* pNewest, int width, int height, const WindowArea& area,
                     int* pX, int* pY)
{
    const GdkRectangle n = FrameRect(pNewest);
    const int gap = CHostedEditor::kBesideGap;
    const GdkRectangle places[] = {
        { n.x + n.width + gap, n.y, width, height },
        { n.x - gap - width, n.y, width, height },
        { n.x, n.y + n.height + gap, width, height },
        { n.x, n.y - gap - height, width, height },
    };
    for (const GdkRectangle& r : places)
    {
        if (Inside(r, area) && !OverlapsOthers(pWindow, r))
        {
            *pX = r.x;
            *pY = r.y;
            return true;
        }
    }
    return false;
}

// A window about to show for the first time, while other plug-in windows
// are open (two instances of one plug-in would open at the same place, one
// hiding the other): beside the one shown last where the work area has
// room; else a step right of and below it, on to the next free corner,
// starting again at the work area's corner where it would leave the area.
void PlaceBesideOthers(GtkWidget* pWindow)
{
    GtkWidget* pNewest = nullptr;
    for (auto it = ShownWindows().rbegin(); it != ShownWindows().rend() && !pNewest; ++it)
        pNewest = *it != pWindow && gtk_widget_get_visible(*it) ? *it : nullptr;
    if (!pNewest)
        return;     // the first one: where it is placed by itself (centred)
    const WindowArea area = MonitorWorkArea(pWindow);
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(pWindow), &w, &h);
    // Its frame will be as the newest one's is.
    int newestW = 0, newestH = 0;
    gtk_window_get_size(GTK_WINDOW(pNewest), &newestW, &newestH);
    const GdkRectangle newest = FrameRect(pNewest);
    const int framedW = w + std::max(0, newest.width - newestW);
    const int framedH = h + std::max(0, newest.height - newestH);
    int x = 0, y = 0;
    if (!FindPlaceBeside(pWindow, pNewest, framedW, framedH, area, &x, &y))
    {
        gtk_window_get_position(GTK_WINDOW(pNewest), &x, &y);
        const int step = CHostedEditor::kCascadeStep;
        x += step;
        y += step;
        for (size_t tries = 0; tries <= ShownWindows().size(); tries++)
        {
            if (x + framedW > area.x + area.width || y + framedH > area.y + area.height)
            {
                x = area.x;
                y = area.y;
            }
            if (!CornerTaken(pWindow, x, y))
                break;
            x += step;
            y += step;
        }
    }
    gtk_window_set_position(GTK_WINDOW(pWindow), GTK_WIN_POS_NONE);
    gtk_window_move(GTK_WINDOW(pWindow), std::max(x, area.x), std::max(y, area.y));
}

// A plug-in window whose size changed (its first showing, an editor that
// asks for another size, a list that grows) is moved back inside the work
// area as far as its size lets it: its top-left corner stays on the area.
// Moves of the user's, which keep the size, are left alone.
gboolean KeepInsideWorkArea(GtkWidget* pWindow, GdkEventConfigure*, gpointer)
{
    // The size with the frame: the window manager's frame, added after the
    // first showing, counts as a change too.
    const GdkRectangle r = FrameRect(pWindow);
    const int size = (r.width << 16) ^ r.height;
    if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(pWindow), kSizeKey)) == size)
        return FALSE;
    g_object_set_data(G_OBJECT(pWindow), kSizeKey, GINT_TO_POINTER(size));
    const WindowArea area = MonitorWorkArea(pWindow);
    const int x = std::max(area.x, std::min(r.x, area.x + area.width - r.width));
    const int y = std::max(area.y, std::min(r.y, area.y + area.height - r.height));
    if (x != r.x || y != r.y)
        gtk_window_move(GTK_WINDOW(pWindow), x, y);
    return FALSE;
}

gboolean NoteDrawn(GtkWidget* pWidget, cairo_t*, gpointer)
{
    g_object_set_data(G_OBJECT(pWidget), kDrawnKey, GINT_TO_POINTER(1));
    return FALSE;
}

void NoteUnmapped(GtkWidget* pWidget, gpointer)
{
    g_object_set_data(G_OBJECT(pWidget), kDrawnKey, nullptr);
}

// A window just shown is on the screen only once the window manager has
// mapped it, and holds its pixels only once GTK has drawn its next frame:
// pixels read before then are black. Waits (serving the loop) until the
// window is mapped and has drawn itself since; false when that does not
// happen in time.
bool WaitUntilDrawn(GtkWidget* pWindow)
{
    if (!g_object_get_data(G_OBJECT(pWindow), kWatchKey))
    {
        g_object_set_data(G_OBJECT(pWindow), kWatchKey, GINT_TO_POINTER(1));
        g_signal_connect(pWindow, "draw", G_CALLBACK(NoteDrawn), nullptr);
        g_signal_connect(pWindow, "unmap", G_CALLBACK(NoteUnmapped), nullptr);
        // Drawn before the watch began: drawn again for it.
        gtk_widget_queue_draw(pWindow);
    }
    const gint64 end = g_get_monotonic_time() + kDrawWaitUs;
    for (;;)
    {
        gdk_display_flush(gdk_display_get_default());
        while (gtk_events_pending())
            gtk_main_iteration_do(false);
        if (gtk_widget_get_mapped(pWindow) && g_object_get_data(G_OBJECT(pWindow), kDrawnKey))
            break;
        if (g_get_monotonic_time() > end)
            return false;
        g_usleep(kPollUs);
    }
    gdk_display_sync(gdk_display_get_default());
    return true;
}
}

WindowArea MonitorWorkArea(void* pGtkWidget)
{
    WindowArea area;
    GdkDisplay* pDisplay = pGtkWidget ? gtk_widget_get_display(static_cast<GtkWidget*>(pGtkWidget)) : nullptr;
    GdkMonitor* pMonitor = pDisplay ? gdk_display_get_primary_monitor(pDisplay) : nullptr;
    if (!pMonitor && pDisplay && gdk_display_get_n_monitors(pDisplay) > 0)
        pMonitor = gdk_display_get_monitor(pDisplay, 0);
    if (!pMonitor)
        return area;
    GdkRectangle r;
    gdk_monitor_get_workarea(pMonitor, &r);
    return { r.x, r.y, r.width, r.height };
}

void CHostedEditor::PresentWindow(void* pGtkWindow)
{
    auto* pWindow = static_cast<GtkWidget*>(pGtkWindow);
    if (!pWindow)
        return;
    if (!g_object_get_data(G_OBJECT(pWindow), kPlacedKey))
    {
        g_object_set_data(G_OBJECT(pWindow), kPlacedKey, GINT_TO_POINTER(1));
        g_signal_connect(pWindow, "destroy", G_CALLBACK(ForgetWindow), nullptr);
        g_signal_connect(pWindow, "configure-event", G_CALLBACK(KeepInsideWorkArea), nullptr);
        PlaceBesideOthers(pWindow);
    }
    gtk_widget_show_all(pWindow);
    // Open already, perhaps behind the schematic or on another desktop: it
    // comes here and to the front, as a second click on an open window does
    // in every host. The click's own time lets the window manager know the
    // user asked for it.
    GdkWindow* pGdk = gtk_widget_get_window(pWindow);
    if (pGdk && GDK_IS_X11_WINDOW(pGdk))
        gdk_x11_window_move_to_current_desktop(pGdk);
    gtk_window_present_with_time(GTK_WINDOW(pWindow), gtk_get_current_event_time());
    NoteShownLast(pWindow);
}

bool CHostedEditor::CopyWindowPixels(void* pGtkWindow)
{
    auto* pWindow = static_cast<GtkWidget*>(pGtkWindow);
    if (!pWindow || !gtk_widget_get_visible(pWindow) || !WaitUntilDrawn(pWindow))
        return false;
    GdkWindow* pGdk = gtk_widget_get_window(pWindow);
    if (!pGdk)
        return false;
    const int w = gdk_window_get_width(pGdk);
    const int h = gdk_window_get_height(pGdk);
    GdkPixbuf* pPixbuf = w > 0 && h > 0 ? gdk_pixbuf_get_from_window(pGdk, 0, 0, w, h) : nullptr;
    if (!pPixbuf)
        return false;
    const int channels = gdk_pixbuf_get_n_channels(pPixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pPixbuf);
    const guchar* pPixels = gdk_pixbuf_get_pixels(pPixbuf);
    m_width = w;
    m_height = h;
    m_picture.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; y++)
    {
        for (int x = 0; x < w; x++)
        {
            const guchar* p = pPixels + y * stride + x * channels;
            const uint32_t alpha = channels == 4 ? p[3] : 0xFF;
            m_picture[size_t(y) * size_t(w) + size_t(x)] = (alpha << 24) | (uint32_t(p[0]) << 16) |
                                                           (uint32_t(p[1]) << 8) | p[2];
        }
    }
    g_object_unref(pPixbuf);
    return true;
}
