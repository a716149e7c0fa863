/* An editor for the gain (GTK 3, on the host's own X connection) that makes
   requests naming a window it destroyed: when it is made, at every idle
   call, from a timer it adds to the host's main loop, and at cleanup. It
   never waits for the server: the errors arrive whenever the connection
   next reads. Its label still shows the level the host sends. */
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <lv2/ui/ui.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kLevelPort = 2 };

typedef struct
{
    Display* display;
    Window gone;
    guint timer;
    GtkWidget* label;
} Ui;

static void RequestOnGoneWindow(Ui* ui)
{
    XMapWindow(ui->display, ui->gone);
    XResizeWindow(ui->display, ui->gone, 16, 16);
}

static gboolean TimerRequest(gpointer data)
{
    RequestOnGoneWindow((Ui*)data);
    return G_SOURCE_CONTINUE;
}

static LV2UI_Handle Instantiate(const LV2UI_Descriptor* d, const char* pluginUri, const char* bundle,
                                LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                                const LV2_Feature* const* features)
{
    Ui* ui = (Ui*)calloc(1, sizeof(Ui));
    ui->display = gdk_x11_get_default_xdisplay();
    /* A window made and destroyed at once: its id names nothing now. */
    ui->gone = XCreateSimpleWindow(ui->display, DefaultRootWindow(ui->display), 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow(ui->display, ui->gone);
    RequestOnGoneWindow(ui);
    ui->timer = g_timeout_add(20, TimerRequest, ui);
    ui->label = gtk_label_new("Level");
    gtk_widget_set_size_request(ui->label, 240, 60);
    gtk_widget_set_name(ui->label, "level");
    g_object_add_weak_pointer(G_OBJECT(ui->label), (gpointer*)&ui->label);
    *widget = ui->label;
    return ui;
}

static void Cleanup(LV2UI_Handle handle)
{
    Ui* ui = (Ui*)handle;
    RequestOnGoneWindow(ui);
    g_source_remove(ui->timer);
    if (ui->label)
        g_object_remove_weak_pointer(G_OBJECT(ui->label), (gpointer*)&ui->label);
    free(ui);
}

static void PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    Ui* ui = (Ui*)handle;
    char text[32];
    if (port != kLevelPort || format != 0 || size != sizeof(float) || !ui->label)
        return;
    snprintf(text, sizeof(text), "Level %.2f", *(const float*)buffer);
    gtk_label_set_text(GTK_LABEL(ui->label), text);
}

static int Idle(LV2UI_Handle handle)
{
    RequestOnGoneWindow((Ui*)handle);
    return 0;
}

static const void* ExtensionData(const char* uri)
{
    static const LV2UI_Idle_Interface s_idle = { Idle };
    return !strcmp(uri, LV2_UI__idleInterface) ? &s_idle : NULL;
}

static const LV2UI_Descriptor s_descriptor = { "urn:schematic:test:xerrorui#ui", Instantiate, Cleanup, PortEvent,
                                               ExtensionData };

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    return index == 0 ? &s_descriptor : NULL;
}
