// CHostedEditor: the picture of a plug-in's window, shared by both hosts.
#include "platform/vst/HostedPlugin.h"

#include <gtk/gtk.h>

namespace
{
// Long enough for a window manager to map a window just shown; a window
// that is still not on the screen by then gives no picture.
constexpr gint64 kDrawWaitUs = 2000 * 1000;
constexpr gulong kPollUs = 2000;
const char* const kWatchKey = "hosted-editor-draw-watch";
const char* const kDrawnKey = "hosted-editor-drawn";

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
