// CDlgVstGui: suil in a GTK 3 window.
#include "platform/lv2/DlgVstGui.h"

#include "platform/ui/MessageService.h"

#include <gtk/gtk.h>
#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <suil/suil.h>

#include <cstring>

namespace
{
// Opens a plug-in's editor in a GTK window through suil and can copy that window into a picture.
// The constructor makes the window and OpenUi fills it with the first UI suil can wrap; when that
// fails, a small empty window remains and m_noUiReason says why. Port values then pass from the UI
// to the plug-in in OnUiWrite and back in Idle, with m_sent recording what the UI already knows.
// The owner must call Idle regularly, or the UI neither follows the plug-in nor gets its own idle
// time.
const char* const kHostType = LV2_UI__Gtk3UI;

// suil hands back the pointer it was given as controller, which is this dialog.
void WriteFromUi(SuilController controller, uint32_t port, uint32_t size, uint32_t protocol, const void* pBuffer)
{
    static_cast<CDlgVstGui*>(controller)->OnUiWrite(port, size, protocol, pBuffer);
}

// No symbol is looked up: the invalid index is the answer to each, so UIs must use port numbers.
uint32_t PortIndex(SuilController controller, const char* symbol)
{
    (void)controller;
    (void)symbol;
    return LV2UI_INVALID_PORT_INDEX;
}

unsigned UiSupported(const char* hostType, const char* uiType)
{
    return suil_ui_supported(hostType, uiType);
}
}

// Without a display no GTK object is made and m_window stays null, which the other methods check
// before they touch it.
CDlgVstGui::CDlgVstGui(CVSTPlugin& plugin) : m_plugin(plugin)
{
    if (HasDisplay())
        Create();
    else
        m_noUiReason = "no display";
}

// The UI goes first, while the window it sits in and the host it calls are still there; the host
// goes last.
CDlgVstGui::~CDlgVstGui()
{
    if (m_instance)
        suil_instance_free(m_instance);
    if (m_window)
        gtk_widget_destroy(m_window);
    if (m_host)
        suil_host_free(m_host);
}

void CDlgVstGui::Create()
{
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_window), m_plugin.GetName().c_str());
    gtk_window_set_position(GTK_WINDOW(m_window), GTK_WIN_POS_CENTER);
    // Closing only hides: the component shows the same window again.
    g_signal_connect(m_window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    OpenUi();
    // With no widget inside, the window has no content to take its size from.
    if (!m_instance)
        gtk_window_set_default_size(GTK_WINDOW(m_window), 240, 80);
}

void CDlgVstGui::OpenUi()
{
    const LilvPlugin* pPlugin = m_plugin.GetLilvPlugin();
    LilvUIs* pUis = pPlugin ? lilv_plugin_get_uis(pPlugin) : nullptr;
    const LilvUI* pChosen = nullptr;
    const LilvNode* pChosenType = nullptr;
    LilvNode* pHostType = lilv_new_uri(m_plugin.GetWorld().GetWorld(), kHostType);
    LILV_FOREACH(uis, it, pUis)
    {
        const LilvUI* pUi = lilv_uis_get(pUis, it);
        const LilvNode* pType = nullptr;
        // The search stops at the first UI that suil can wrap. The type it reports is owned by
        // that UI, so it is not freed here.
        if (lilv_ui_is_supported(pUi, &UiSupported, pHostType, &pType))
        {
            pChosen = pUi;
            pChosenType = pType;
            break;
        }
    }
    lilv_node_free(pHostType);
    if (!pChosen)
    {
        m_noUiReason = "the plug-in has no editor this host can show";
        lilv_uis_free(pUis);
        return;
    }
    // These strings must be taken before pUis is freed, as it owns the nodes they are read from.
    m_uiUri = lilv_node_as_uri(lilv_ui_get_uri(pChosen));
    m_uiType = lilv_node_as_uri(pChosenType);
    // Paths allocated by lilv for suil, released with lilv_free whether or not the editor opens.
    char* pBundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(pChosen)), nullptr);
    char* pBinary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(pChosen)), nullptr);

    LilvInstance* pInstance = m_plugin.GetInstance();
    CLv2UridMap& urids = m_plugin.GetWorld().GetUrids();
    // Gives the UI the plug-in's extension_data function, or null when no instance is running.
    LV2_Extension_Data_Feature dataAccess = { pInstance ? lilv_instance_get_descriptor(pInstance)->extension_data
                                                        : nullptr };
    const LV2_Feature mapFeature = { LV2_URID__map, urids.GetMapFeature() };
    const LV2_Feature unmapFeature = { LV2_URID__unmap, urids.GetUnmapFeature() };
    const LV2_Feature instanceFeature = { LV2_INSTANCE_ACCESS_URI,
                                          pInstance ? lilv_instance_get_handle(pInstance) : nullptr };
    const LV2_Feature dataFeature = { LV2_DATA_ACCESS_URI, &dataAccess };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &instanceFeature, &dataFeature, nullptr };

    // No subscribe or unsubscribe call is offered, so the control ports are sent to the UI without
    // its asking.
    m_host = suil_host_new(&WriteFromUi, &PortIndex, nullptr, nullptr);
    m_instance = suil_instance_new(m_host, this, kHostType, m_plugin.GetUri().c_str(), m_uiUri.c_str(),
                                   m_uiType.c_str(), pBundle, pBinary, features);
    lilv_free(pBundle);
    lilv_free(pBinary);
    lilv_uis_free(pUis);
    // The caller tells this failure by the null m_instance; the host is kept for the destructor to
    // free.
    if (!m_instance)
    {
        m_noUiReason = "the plug-in's editor did not open";
        return;
    }
    auto* pWidget = static_cast<GtkWidget*>(suil_instance_get_widget(m_instance));
    gtk_container_add(GTK_CONTAINER(m_window), pWidget);
    gtk_widget_show_all(pWidget);
    // The UI starts from the plug-in's present values.
    m_sent.assign(m_plugin.GetLayout().m_ports.size(), 0.0f);
    // Input and output controls both start from their real values. The event's protocol 0 means
    // one plain float, and m_index has to lie within m_sent.
    for (const Lv2Port& port : m_plugin.GetLayout().m_ports)
    {
        if (port.m_kind == Lv2PortKind::ControlIn || port.m_kind == Lv2PortKind::ControlOut)
        {
            m_sent[port.m_index] = m_plugin.GetPortValue(port.m_index);
            suil_instance_port_event(m_instance, port.m_index, sizeof(float), 0, &m_sent[port.m_index]);
        }
    }
}

void CDlgVstGui::OnUiWrite(uint32_t port, uint32_t size, uint32_t protocol, const void* pBuffer)
{
    // The size test guarantees that the copy below reads exactly the four bytes of a float.
    if (protocol != 0 || size != sizeof(float) || !pBuffer)
        return;     // only control values travel this way here
    float value;
    std::memcpy(&value, pBuffer, sizeof(float));
    m_plugin.SetPortValue(port, value);
    // Marks the value as known to the UI, so Idle does not send it back unless the port reads
    // differently by then. While the UI is still being opened m_sent is empty and nothing is
    // noted.
    if (port < m_sent.size())
        m_sent[port] = value;
}

void CDlgVstGui::Show()
{
    if (m_window)
        gtk_widget_show_all(m_window);
}

void CDlgVstGui::Hide()
{
    if (m_window)
        gtk_widget_hide(m_window);
}

bool CDlgVstGui::IsVisible() const
{
    return m_window && gtk_widget_get_visible(m_window);
}

void CDlgVstGui::Idle()
{
    // Without an editor there is nobody to tell, and m_sent was never sized for the loop below.
    if (!m_instance)
        return;
    for (const Lv2Port& port : m_plugin.GetLayout().m_ports)
    {
        if (port.m_kind != Lv2PortKind::ControlIn && port.m_kind != Lv2PortKind::ControlOut)
            continue;
        const float value = m_plugin.GetPortValue(port.m_index);
        // Only a changed port is sent: one last told 0.5 and now reading 0.7 gets one event, then
        // stays quiet until it moves again.
        if (value != m_sent[port.m_index])
        {
            m_sent[port.m_index] = value;
            suil_instance_port_event(m_instance, port.m_index, sizeof(float), 0, &m_sent[port.m_index]);
        }
    }
    // Asked for on each call; a UI that offers no idle interface gives null and is skipped.
    if (auto* pIdle = static_cast<const LV2UI_Idle_Interface*>(
            suil_instance_extension_data(m_instance, LV2_UI__idleInterface)))
        pIdle->idle(suil_instance_get_handle(m_instance));
}

void CDlgVstGui::Repaint()
{
    if (m_window)
        gtk_widget_queue_draw(m_window);
}

bool CDlgVstGui::TakePicture()
{
    // The pixels are read from the window on screen, so a hidden one gives no picture and the
    // previous one stays.
    if (!m_window || !gtk_widget_get_visible(m_window))
        return false;
    // Runs the redraws still waiting, so the copy shows the present state; other pending GTK
    // events are handled here too.
    while (gtk_events_pending())
        gtk_main_iteration_do(false);
    GdkWindow* pGdk = gtk_widget_get_window(m_window);
    if (!pGdk)
        return false;
    const int w = gdk_window_get_width(pGdk);
    const int h = gdk_window_get_height(pGdk);
    // A window without area is not read at all and ends in the same false as a failed copy.
    GdkPixbuf* pPixbuf = w > 0 && h > 0 ? gdk_pixbuf_get_from_window(pGdk, 0, 0, w, h) : nullptr;
    if (!pPixbuf)
        return false;
    const int channels = gdk_pixbuf_get_n_channels(pPixbuf);
    // Rows can be padded: 5 pixels of 3 channels are 15 bytes, yet the next row may start at 16.
    // Rows are therefore stepped by the stride, not by width times channels.
    const int stride = gdk_pixbuf_get_rowstride(pPixbuf);
    const guchar* pPixels = gdk_pixbuf_get_pixels(pPixbuf);
    // Size and pixels change only after the copy succeeded, so a failure above leaves the last
    // picture whole.
    m_width = w;
    m_height = h;
    m_picture.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; y++)
    {
        for (int x = 0; x < w; x++)
        {
            const guchar* p = pPixels + y * stride + x * channels;
            // Without a fourth channel the pixel counts as fully opaque.
            const uint32_t alpha = channels == 4 ? p[3] : 0xFF;
            // Packs alpha, red, green and blue from the top byte down: opaque 0x12, 0x34, 0x56
            // gives 0xFF123456. Rows lie end to end, so in a picture 100 wide the pixel at x 5, y
            // 2 is entry 205.
            m_picture[size_t(y) * size_t(w) + size_t(x)] = (alpha << 24) | (uint32_t(p[0]) << 16) |
                                                           (uint32_t(p[1]) << 8) | p[2];
        }
    }
    // The pixbuf belongs to this method, and pPixels points into it, so it is released only after
    // the loop.
    g_object_unref(pPixbuf);
    return true;
}
