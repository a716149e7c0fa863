// CDlgLv2Gui: suil in a GTK 3 window.
#include "platform/lv2/DlgLv2Gui.h"
#include "platform/base/CodePage.h"
#include "platform/vst/ParamListWindow.h"

#include "platform/ui/MessageService.h"

#include <gtk/gtk.h>
#include <lv2/data-access/data-access.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <suil/suil.h>

#include <cstring>

namespace
{
// Shows a plug-in's own editor in a GTK window through suil, or its control ports as a list when
// no editor can be opened. The constructor does all the building: it makes the window, takes the
// first UI suil can wrap, opens it and tells it the present port values. Afterwards values travel
// both ways, from the UI to the plug-in in OnUiWrite and from the plug-in to the UI in Idle, which
// the owner has to call regularly. m_sent holds the value last known to the UI for each port, so
// only differences are sent.
const char* const kHostType = LV2_UI__Gtk3UI;

// The controller is the dialog itself, given to suil_instance_new as this.
void WriteFromUi(SuilController controller, uint32_t port, uint32_t size, uint32_t protocol, const void* pBuffer)
{
    static_cast<CDlgLv2Gui*>(controller)->OnUiWrite(port, size, protocol, pBuffer);
}

// Gives the invalid index for every symbol, so a UI has to address ports by number.
uint32_t PortIndex(SuilController controller, const char* symbol)
{
    (void)controller;
    (void)symbol;
    return LV2UI_INVALID_PORT_INDEX;
}

// Zero means suil cannot wrap the type; OpenUi accepts any other value.
unsigned UiSupported(const char* hostType, const char* uiType)
{
    return suil_ui_supported(hostType, uiType);
}

// The kinds of the plug-in's UIs by their short names ("WindowsUI"), each
// once, separated by commas.
std::string UiKinds(const LilvUIs* pUis)
{
    std::string kinds;
    LILV_FOREACH(uis, it, pUis)
    {
        const LilvNodes* pClasses = lilv_ui_get_classes(lilv_uis_get(pUis, it));
        LILV_FOREACH(nodes, c, pClasses)
        {
            std::string kind = lilv_node_as_uri(lilv_nodes_get(pClasses, c));
            // Keeps what follows the last '#' or '/', so "ui#WindowsUI" gives "WindowsUI". When
            // neither occurs, npos + 1 is 0 and the whole text stays.
            kind = kind.substr(kind.find_last_of("#/") + 1);
            // The commas around both sides make whole names match: "UI" is not taken for present
            // because "X11UI" is.
            if (("," + kinds + ",").find("," + kind + ",") == std::string::npos)
                kinds += (kinds.empty() ? "" : ",") + kind;
        }
    }
    // Done last, since the duplicate test above relies on bare commas. Going on from at + 2 steps
    // over the blank just put in: "A,B,C" becomes "A, B,C" and then "A, B, C".
    for (size_t at = kinds.find(','); at != std::string::npos; at = kinds.find(',', at + 2))
        kinds.replace(at, 1, ", ");
    return kinds;
}
}

CDlgLv2Gui::CDlgLv2Gui(CLv2Plugin& plugin) : m_plugin(plugin), m_xErrors(plugin.GetName())
{
    if (HasDisplay())
        Create();
    else
        m_noUiReason = "no display";
}

// Takes things down in the reverse order of their use: the UI while its window and host still
// exist, then the window, then the host. Each may be null, after a start without a display or an
// editor that did not open.
CDlgLv2Gui::~CDlgLv2Gui()
{
    if (m_instance)
    {
        CEditorXErrors::CCall trap(m_xErrors, "closing");
        suil_instance_free(m_instance);
    }
    if (m_window)
        gtk_widget_destroy(m_window);
    if (m_host)
        suil_host_free(m_host);
}

void CDlgLv2Gui::Create()
{
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_window), DisplayUtf8(m_plugin.GetName()).c_str());
    gtk_window_set_position(GTK_WINDOW(m_window), GTK_WIN_POS_CENTER);
    // Closing only hides: the component shows the same window again.
    g_signal_connect(m_window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    // Without a UI it can show, the plug-in's control ports as a list; a UI
    // refused says why above it.
    bool refused = false;
    // The reason is passed on only for a UI that exists but cannot be shown; a plug-in that simply
    // has none gets the plain list.
    if (!OpenUi(&refused))
        m_list = CParamList::FillWindow(m_plugin, GTK_WINDOW(m_window), refused ? m_noUiReason : std::string());
}

bool CDlgLv2Gui::OpenUi(bool* pRefused)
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
        // The first UI suil supports wins, in lilv's order; later ones are not compared for a
        // better fit.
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
        // An empty text means there was no UI to name, which is not a refusal: *pRefused becomes
        // true only when kinds were found.
        const std::string kinds = pUis ? UiKinds(pUis) : std::string();
        *pRefused = !kinds.empty();
        m_noUiReason = kinds.empty() ? "the plug-in has no editor"
                                     : "this host cannot show editors of its kind (" + kinds + ")";
        if (pUis)
            lilv_uis_free(pUis);
        return false;
    }
    // Copied into strings now, because the chosen UI and its type belong to pUis and go away with
    // it below.
    m_uiUri = lilv_node_as_uri(lilv_ui_get_uri(pChosen));
    m_uiType = lilv_node_as_uri(pChosenType);
    // suil takes file paths, not URIs. lilv allocates both, so they are freed with lilv_free once
    // the instance has been made.
    char* pBundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(pChosen)), nullptr);
    char* pBinary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(pChosen)), nullptr);

    // May be null, in which case the two access features below carry null pointers.
    LilvInstance* pInstance = m_plugin.GetInstance();
    CLv2UridMap& urids = m_plugin.GetWorld().GetUrids();
    LV2_Extension_Data_Feature dataAccess = { pInstance ? lilv_instance_get_descriptor(pInstance)->extension_data
                                                        : nullptr };
    const LV2_Feature mapFeature = { LV2_URID__map, urids.GetMapFeature() };
    const LV2_Feature unmapFeature = { LV2_URID__unmap, urids.GetUnmapFeature() };
    const LV2_Feature instanceFeature = { LV2_INSTANCE_ACCESS_URI,
                                          pInstance ? lilv_instance_get_handle(pInstance) : nullptr };
    const LV2_Feature dataFeature = { LV2_DATA_ACCESS_URI, &dataAccess };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &instanceFeature, &dataFeature, nullptr };

    // The two nulls are the port subscription calls: a UI cannot ask for single ports, and the
    // control ports are all sent instead.
    m_host = suil_host_new(&WriteFromUi, &PortIndex, nullptr, nullptr);
    // Trapped to the end: embedding and the first values are the UI's work too.
    CEditorXErrors::CCall trap(m_xErrors, "opening");
    m_instance = suil_instance_new(m_host, this, kHostType, m_plugin.GetUri().c_str(), m_uiUri.c_str(),
                                   m_uiType.c_str(), pBundle, pBinary, features);
    lilv_free(pBundle);
    lilv_free(pBinary);
    lilv_uis_free(pUis);
    // The host made above stays in m_host until the destructor, and the refusal makes Create show
    // the list with this reason.
    if (!m_instance)
    {
        m_noUiReason = "the plug-in's editor did not open";
        *pRefused = true;
        return false;
    }
    auto* pWidget = static_cast<GtkWidget*>(suil_instance_get_widget(m_instance));
    gtk_container_add(GTK_CONTAINER(m_window), pWidget);
    gtk_widget_show_all(pWidget);
    // The UI starts from the plug-in's present values.
    m_sent.assign(m_plugin.GetLayout().m_ports.size(), 0.0f);
    // Port indexes must be below the number of ports, since they select the slot in m_sent here
    // and in IdleUi.
    for (const Lv2Port& port : m_plugin.GetLayout().m_ports)
    {
        if (port.m_kind == Lv2PortKind::ControlIn || port.m_kind == Lv2PortKind::ControlOut)
        {
            m_sent[port.m_index] = m_plugin.GetPortValue(port.m_index);
            suil_instance_port_event(m_instance, port.m_index, sizeof(float), 0, &m_sent[port.m_index]);
        }
    }
    return true;
}

void CDlgLv2Gui::OnUiWrite(uint32_t port, uint32_t size, uint32_t protocol, const void* pBuffer)
{
    if (protocol != 0 || size != sizeof(float) || !pBuffer)
        return;     // only control values travel this way here
    float value;
    // Copied bytewise because pBuffer comes untyped, with no promise of a float's alignment.
    std::memcpy(&value, pBuffer, sizeof(float));
    m_plugin.SetPortValue(port, value);
    // Noting the value keeps it from being echoed: when a knob writes 0.5 to port 3 and the port
    // still reads 0.5 at the next idle, nothing is sent. The bound also covers a UI that writes
    // while it is being opened, when m_sent is still empty.
    if (port < m_sent.size())
        m_sent[port] = value;
}

void CDlgLv2Gui::Show()
{
    PresentWindow(m_window);
}

void CDlgLv2Gui::Hide()
{
    if (m_window)
        gtk_widget_hide(m_window);
}

bool CDlgLv2Gui::IsVisible() const
{
    return m_window && gtk_widget_get_visible(m_window);
}

void CDlgLv2Gui::Idle()
{
    // A hidden list is not refreshed, whereas an open UI is served below even while hidden.
    if (m_list && IsVisible())
        m_list->Refresh();
    if (!m_instance)
        return;
    // The trap inside ends when this returns, so Collect runs outside it.
    IdleUi();
    m_xErrors.Collect();
}

void CDlgLv2Gui::IdleUi()
{
    CEditorXErrors::CCall trap(m_xErrors, "idling");
    for (const Lv2Port& port : m_plugin.GetLayout().m_ports)
    {
        if (port.m_kind != Lv2PortKind::ControlIn && port.m_kind != Lv2PortKind::ControlOut)
            continue;
        const float value = m_plugin.GetPortValue(port.m_index);
        if (value != m_sent[port.m_index])
        {
            m_sent[port.m_index] = value;
            suil_instance_port_event(m_instance, port.m_index, sizeof(float), 0, &m_sent[port.m_index]);
        }
    }
    // The idle interface is optional; a UI without it gives null here. It is called with the UI's
    // own handle, not suil's instance.
    if (auto* pIdle = static_cast<const LV2UI_Idle_Interface*>(
            suil_instance_extension_data(m_instance, LV2_UI__idleInterface)))
        pIdle->idle(suil_instance_get_handle(m_instance));
}

void CDlgLv2Gui::Repaint()
{
    if (m_window)
        gtk_widget_queue_draw(m_window);
}

bool CDlgLv2Gui::TakePicture()
{
    return CopyWindowPixels(m_window);
}
