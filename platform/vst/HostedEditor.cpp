// CHostedEditor: the picture of a plug-in's window, shared by both hosts.
#include "platform/vst/HostedPlugin.h"

#include <gtk/gtk.h>

bool CHostedEditor::CopyWindowPixels(void* pGtkWindow)
{
    auto* pWindow = static_cast<GtkWidget*>(pGtkWindow);
    if (!pWindow || !gtk_widget_get_visible(pWindow))
        return false;
    while (gtk_events_pending())
        gtk_main_iteration_do(false);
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
