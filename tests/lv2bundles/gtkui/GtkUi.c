/* The gain's editor, a GTK 3 UI: a caption and a horizontal GtkScale over
   the level port (0 to 1). Moving the scale writes the port through the
   host's write function; the host's port events move the scale without
   writing back. */
#include <gtk/gtk.h>
#include <lv2/ui/ui.h>

#include <stdlib.h>

enum { kLevelPort = 2 };

typedef struct
{
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    /* GObject sets this to NULL through the weak pointer once the scale is destroyed, so PortEvent
       and Cleanup test it before touching the widget. */
    GtkWidget* scale;
    /* Nonzero only while PortEvent is setting the scale; OnValueChanged then returns without
       writing. */
    int fromHost;
} Ui;

static void OnValueChanged(GtkRange* range, gpointer data)
{
    Ui* ui = (Ui*)data;
    if (ui->fromHost)
        return;
    const float value = (float)gtk_range_get_value(range);
    /* Format 0 means a plain float, the same form PortEvent accepts. */
    ui->write(ui->controller, kLevelPort, sizeof(float), 0, &value);
}

static LV2UI_Handle Instantiate(const LV2UI_Descriptor* d, const char* pluginUri, const char* bundle,
                                LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                                const LV2_Feature* const* features)
{
    Ui* ui = (Ui*)calloc(1, sizeof(Ui));
    ui->write = write;
    ui->controller = controller;
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_container_set_border_width(GTK_CONTAINER(box), 8);
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new("Level"), FALSE, FALSE, 0);
    ui->scale = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0.0, 1.0, 0.01);
    gtk_scale_set_digits(GTK_SCALE(ui->scale), 2);
    gtk_widget_set_size_request(ui->scale, 300, -1);
    gtk_widget_set_name(ui->scale, "level");
    /* Destroyed with the host's window, perhaps before cleanup. */
    g_object_add_weak_pointer(G_OBJECT(ui->scale), (gpointer*)&ui->scale);
    g_signal_connect(ui->scale, "value-changed", G_CALLBACK(OnValueChanged), ui);
    gtk_box_pack_start(GTK_BOX(box), ui->scale, TRUE, TRUE, 0);
    *widget = box;
    return ui;
}

static void Cleanup(LV2UI_Handle handle)
{
    Ui* ui = (Ui*)handle;
    if (ui->scale)
    {
        /* The scale may outlive this struct, so its handler must go before the free, or a later
           move would call OnValueChanged with a dangling pointer. */
        g_signal_handlers_disconnect_by_data(ui->scale, ui);
        /* The registered address lies inside ui; left in place, the scale's destruction would
           write NULL into freed memory. */
        g_object_remove_weak_pointer(G_OBJECT(ui->scale), (gpointer*)&ui->scale);
    }
    free(ui);
}

static void PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    Ui* ui = (Ui*)handle;
    /* The size check comes before the buffer is read as one float. */
    if (port != kLevelPort || format != 0 || size != sizeof(float) || !ui->scale)
        return;
    /* gtk_range_set_value emits value-changed before it returns, so the flag need only span the
       call: a host event of 0.5 on a scale at 0.2 runs OnValueChanged, which sees 1 and sends
       nothing back. */
    ui->fromHost = 1;
    gtk_range_set_value(GTK_RANGE(ui->scale), *(const float*)buffer);
    ui->fromHost = 0;
}

static const LV2UI_Descriptor s_descriptor = { "urn:schematic:test:gtkui#ui", Instantiate, Cleanup, PortEvent,
                                               NULL };

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    return index == 0 ? &s_descriptor : NULL;
}
