// CDlgVstGui: a VST 2 editor in a GTK 3 window on X11, or the plug-in's
// parameters as a list of scales.
#include "platform/vst/DlgVstGui.h"

#include "platform/ui/MessageService.h"
#include "platform/vst/ParamListWindow.h"
#include "platform/vst/VSTPlugin.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>

namespace
{
constexpr int kTrialOpenFailed = 2;
constexpr int kTrialNoDisplay = 3;

gboolean IdleEditor(gpointer data)
{
    static_cast<CDlgVstGui*>(data)->Idle();
    return G_SOURCE_CONTINUE;
}

bool IsX11()
{
    GdkDisplay* pDisplay = gdk_display_get_default();
    return pDisplay && GDK_IS_X11_DISPLAY(pDisplay);
}

// The editor's rectangle as the plug-in gives it; false when it gives none
// or an impossible one.
bool EditorRect(CVSTPlugin& plugin, int* pWidth, int* pHeight)
{
    ERect* pRect = nullptr;
    plugin.Dispatch(effEditGetRect, 0, 0, &pRect);
    if (!pRect)
        return false;
    const int w = pRect->right - pRect->left;
    const int h = pRect->bottom - pRect->top;
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192)
        return false;
    *pWidth = w;
    *pHeight = h;
    return true;
}
}

CDlgVstGui::CDlgVstGui(CVSTPlugin& plugin) : m_plugin(plugin), m_xErrors(plugin.GetName())
{
    m_plugin.SetEditor(this);
    if (HasDisplay())
        Create();
    else
        m_noUiReason = "no display";
}

CDlgVstGui::~CDlgVstGui()
{
    if (m_idleSource)
        g_source_remove(m_idleSource);
    if (m_editorOpen)
    {
        // Closed while its window still exists: the editor unmaps and
        // destroys its own windows inside ours.
        EditorCall(effEditClose, "closing");
        m_editorOpen = false;
    }
    if (m_window)
        gtk_widget_destroy(m_window);
    m_plugin.SetEditor(nullptr);
}

void CDlgVstGui::Create()
{
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_window), m_plugin.GetName().c_str());
    gtk_window_set_position(GTK_WINDOW(m_window), GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(GTK_WINDOW(m_window), FALSE);
    // Closing only hides: the component shows the same window again.
    g_signal_connect(m_window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    if (!OpenEditor())
        BuildParameterList();
    m_idleSource = g_timeout_add(kIdleMs, &IdleEditor, this);
}

std::string CDlgVstGui::TryEditor()
{
    // The editor opens first in a child process with its own connection to
    // the display: an editor that never returns, or crashes, costs the
    // child. The child opens its own copy of the plug-in.
    const std::string path = m_plugin.GetPath();
    const std::string display = gdk_display_get_name(gdk_display_get_default());
    auto child = [&]() {
        Display* pDisplay = XOpenDisplay(display.c_str());
        if (!pDisplay)
            return kTrialNoDisplay;
        CVSTPlugin copy(nullptr);
        if (copy.Load(path, 44100.0, 512, false) != CVSTPlugin::kLoaded)
            return kTrialOpenFailed;
        const Window parent = XCreateSimpleWindow(pDisplay, DefaultRootWindow(pDisplay), 0, 0, 64, 64, 0, 0, 0);
        XSync(pDisplay, False);
        copy.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(parent)));
        int w = 0, h = 0;
        EditorRect(copy, &w, &h);
        for (int i = 0; i < 3; i++)
            copy.Dispatch(effEditIdle);
        copy.Dispatch(effEditClose);
        XDestroyWindow(pDisplay, parent);
        XCloseDisplay(pDisplay);
        return 0;
    };
    auto explain = [](int code) -> std::string {
        return code == kTrialNoDisplay ? "the display could not be opened for the editor's trial"
                                       : "the plug-in's editor did not open";
    };
    return RunPluginTrial(child, kEditorTrialMs, "opening its editor", explain);
}

bool CDlgVstGui::OpenEditor()
{
    AEffect* pEffect = m_plugin.GetEffect();
    if (!pEffect || !(pEffect->flags & effFlagsHasEditor))
    {
        m_noUiReason = "the plug-in has no editor";
        return false;
    }
    if (!IsX11())
    {
        m_noUiReason = "the plug-in's editor needs an X11 display";
        return false;
    }
    m_noUiReason = TryEditor();
    if (!m_noUiReason.empty())
        return false;
    m_socket = gtk_drawing_area_new();
    int w = 0, h = 0;
    // Some editors know their size only once open: asked before and after.
    if (!TrappedEditorRect(&w, &h))
        w = 320, h = 200;
    gtk_widget_set_size_request(m_socket, w, h);
    gtk_container_add(GTK_CONTAINER(m_window), m_socket);
    gtk_widget_realize(m_socket);
    GdkWindow* pGdk = gtk_widget_get_window(m_socket);
    if (!pGdk || !gdk_window_ensure_native(pGdk))
    {
        m_noUiReason = "no native window for the editor";
        gtk_widget_destroy(m_socket);
        m_socket = nullptr;
        return false;
    }
    const Window xid = gdk_x11_window_get_xid(pGdk);
    // The plug-in draws into this window: GTK paints no background over it.
    gtk_widget_set_app_paintable(m_socket, TRUE);
    gdk_display_sync(gdk_display_get_default());
    EditorCall(effEditOpen, "opening", reinterpret_cast<void*>(uintptr_t(xid)));
    m_editorOpen = true;
    EditorCall(effEditTop, "coming to the top");
    if (TrappedEditorRect(&w, &h))
        gtk_widget_set_size_request(m_socket, w, h);
    m_editorWidth = w;
    m_editorHeight = h;
    return true;
}

VstIntPtr CDlgVstGui::EditorCall(VstInt32 opcode, const char* what, void* ptr)
{
    CEditorXErrors::CCall trap(m_xErrors, what);
    return m_plugin.Dispatch(opcode, 0, 0, ptr);
}

bool CDlgVstGui::TrappedEditorRect(int* pWidth, int* pHeight)
{
    CEditorXErrors::CCall trap(m_xErrors, "giving its size");
    return EditorRect(m_plugin, pWidth, pHeight);
}

void CDlgVstGui::SizeTo(int width, int height)
{
    if (!m_socket)
        return;
    m_editorWidth = width;
    m_editorHeight = height;
    gtk_widget_set_size_request(m_socket, width, height);
}

void CDlgVstGui::BuildParameterList()
{
    // A plug-in whose editor was refused says why, once, above its list.
    AEffect* pEffect = m_plugin.GetEffect();
    const bool refused = pEffect && (pEffect->flags & effFlagsHasEditor) && !m_noUiReason.empty();
    m_list = std::make_unique<CParamList>(m_plugin, refused ? "The plug-in's editor is not shown: " + m_noUiReason
                                                            : std::string());
    gtk_container_add(GTK_CONTAINER(m_window), m_list->GetWidget());
    m_list->FitWindow(GTK_WINDOW(m_window));
    if (m_list->GetArea())
        gtk_widget_grab_focus(m_list->GetArea());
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
    if (m_editorOpen)
    {
        EditorCall(effEditIdle, "idling");
        m_xErrors.Collect();
    }
    else if (m_list && IsVisible())
        m_list->Refresh();
}

void CDlgVstGui::Repaint()
{
    if (m_window)
        gtk_widget_queue_draw(m_window);
}

bool CDlgVstGui::TakePicture()
{
    if (m_editorOpen && IsVisible())
    {
        // Editors draw from their idle calls: a few rounds of idle and the
        // display's work before the pixels are read, so that a picture
        // taken as the window first shows holds the drawn editor.
        for (int round = 0; round < kPictureRounds; round++)
        {
            EditorCall(effEditIdle, "idling");
            gdk_display_sync(gdk_display_get_default());
            while (gtk_events_pending())
                gtk_main_iteration_do(false);
            g_usleep(kIdleMs * 1000);
        }
    }
    return CopyWindowPixels(m_window);
}
