// CDlgVstGui: a VST 2 editor in a GTK 3 window on X11, or the plug-in's
// parameters as a list of scales.
#include "platform/vst/DlgVstGui.h"
#include "platform/base/CodePage.h"

#include "platform/base/AsanBuild.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/vst/ElfNeeds.h"
#include "platform/vst/ParamListWindow.h"
#include "platform/vst/TrialResults.h"
#include "platform/vst/VSTPlugin.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <unistd.h>

namespace
{
constexpr int kTrialOpenFailed = 2;
constexpr int kTrialNoDisplay = 3;
constexpr int kTrialGtk2 = 4;
// The editor called exit(status): the child leaves with this plus the
// status (at most 100), without the exit work of the program it was forked
// from (which may wait for threads the child does not have).
constexpr int kTrialExited = 150;

void LeaveAtExit(int status, void*)
{
    _exit(kTrialExited + std::clamp(status, 0, 100));
}
const char* const kGtk2Library = "libgtk-x11-2.0.so";

// In the trial child: GTK 2 is in the process (a plug-in may load it
// itself, past what its file names).
bool Gtk2Mapped()
{
    return dl_iterate_phdr(
               [](struct dl_phdr_info* pInfo, size_t, void*) {
                   return pInfo->dlpi_name && std::strstr(pInfo->dlpi_name, kGtk2Library) ? 1 : 0;
               },
               nullptr) != 0;
}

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
    // A trial still running is stopped (its child ended) before the window
    // it would fill goes; its posted answer finds no editor.
    m_alive.reset();
    m_cancelTrial->store(true);
    if (m_trial.joinable())
        m_trial.join();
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
    gtk_window_set_title(GTK_WINDOW(m_window), DisplayUtf8(m_plugin.GetName()).c_str());
    gtk_window_set_position(GTK_WINDOW(m_window), GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(GTK_WINDOW(m_window), FALSE);
    // Closing only hides: the component shows the same window again.
    g_signal_connect(m_window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    m_idleSource = g_timeout_add(kIdleMs, &IdleEditor, this);
    std::string reason;
    if (!NeedsTrial(&reason))
    {
        FillWindow(reason);
        return;
    }
    // The trial takes up to seconds: it runs on a worker while the window
    // says so, and the editor (or the list with the reason) takes its place
    // when it ends.
    m_pending = true;
    m_waitLabel = gtk_label_new("Trying the plug-in's editor...");
    gtk_widget_set_size_request(m_waitLabel, 320, 80);
    gtk_container_add(GTK_CONTAINER(m_window), m_waitLabel);
    const std::string path = m_plugin.GetPath();
    const std::string display = gdk_display_get_name(gdk_display_get_default());
    std::weak_ptr<CDlgVstGui*> alive = m_alive;
    std::shared_ptr<std::atomic<bool>> cancel = m_cancelTrial;
    m_trial = std::thread([path, display, alive, cancel]() {
        bool verdict = true;
        const std::string refusal = TryEditor(path, display, cancel.get(), &verdict);
        if (*cancel)
            return;     // stopped: says nothing about the plug-in
        if (verdict)
        {
            CTrialResults::Instance().Update(path, [&](PluginTrialFacts& facts) {
                facts.editorTried = true;
                facts.editorRefusal = refusal;
            });
        }
        PostToMainThread([alive, refusal]() {
            if (auto self = alive.lock())
                (*self)->FinishTrial(refusal);
        });
    });
}

bool CDlgVstGui::NeedsTrial(std::string* pReason)
{
    AEffect* pEffect = m_plugin.GetEffect();
    if (!pEffect || !(pEffect->flags & effFlagsHasEditor))
    {
        *pReason = "the plug-in has no editor";
        return false;
    }
    if (!IsX11())
    {
        *pReason = "the plug-in's editor needs an X11 display";
        return false;
    }
    const std::string path = m_plugin.GetPath();
    PluginTrialFacts kept;
    if (CTrialResults::Instance().Find(path, &kept) && kept.editorTried)
    {
        *pReason = kept.editorRefusal;
        return false;
    }
    // Two GUI toolkits cannot share one process: an editor that would bring
    // GTK 2 is refused from the file's needs, read without running it.
    *pReason = Gtk2NeedReason(path);
    if (!pReason->empty())
    {
        CTrialResults::Instance().Update(path, [&](PluginTrialFacts& facts) {
            facts.editorTried = true;
            facts.editorRefusal = *pReason;
        });
        return false;
    }
    return true;
}

void CDlgVstGui::FinishTrial(const std::string& refusal)
{
    m_pending = false;
    if (m_waitLabel)
        gtk_widget_destroy(m_waitLabel);
    m_waitLabel = nullptr;
    FillWindow(refusal);
    if (IsVisible())
        gtk_widget_show_all(m_window);
    if (m_onReady)
        m_onReady();
}

void CDlgVstGui::FillWindow(const std::string& refusal)
{
    m_noUiReason = refusal;
    if (!m_noUiReason.empty() || !OpenEditor())
        BuildParameterList();
}

std::string CDlgVstGui::TryEditor(const std::string& path, const std::string& display,
                                  const std::atomic<bool>* pCancel, bool* pVerdict)
{
    // The editor opens first in a child process with its own connection to
    // the display: an editor that never returns, crashes, or ends its
    // process in any way costs the child. The child opens its own copy of
    // the plug-in.
    auto child = [&]() {
        // A GTK critical in the child (a second toolkit fighting ours) ends
        // it, so the trial refuses what would go wrong in the program.
        g_log_set_always_fatal(GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR));
        // Run first of all exit work: an Xlib error or a toolkit giving up
        // calls exit().
        on_exit(&LeaveAtExit, nullptr);
        Display* pDisplay = XOpenDisplay(display.c_str());
        if (!pDisplay)
            return kTrialNoDisplay;
        CVSTPlugin copy(nullptr);
        if (copy.Load(path, 44100.0, 512, false) != CVSTPlugin::kLoaded)
            return kTrialOpenFailed;
        if (Gtk2Mapped())
            return kTrialGtk2;
        const Window parent = XCreateSimpleWindow(pDisplay, DefaultRootWindow(pDisplay), 0, 0, 64, 64, 0, 0, 0);
        XSync(pDisplay, False);
        copy.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(parent)));
        int w = 0, h = 0;
        EditorRect(copy, &w, &h);
        for (int i = 0; i < 3; i++)
            copy.Dispatch(effEditIdle);
        if (Gtk2Mapped())
            return kTrialGtk2;
        copy.Dispatch(effEditClose);
        XDestroyWindow(pDisplay, parent);
        XSync(pDisplay, False);
        XCloseDisplay(pDisplay);
        return 0;
    };
    bool noDisplay = false;
    auto explain = [&noDisplay](int code) -> std::string {
        noDisplay = code == kTrialNoDisplay;
        switch (code)
        {
        case kTrialNoDisplay: return "the display could not be opened for the editor's trial";
        case kTrialOpenFailed: return "the plug-in's editor did not open: the plug-in did not load for its trial";
        case kTrialGtk2:
            return "its editor loads GTK 2, which cannot run beside this program's GTK 3 in one process";
        default:
            return "the plug-in's editor ended its trial process (exit status " +
                   std::to_string(code >= kTrialExited ? code - kTrialExited : code) + ")";
        }
    };
    const char* const what = "opening its editor";
    bool hung = false;
    std::string refusal = RunPluginTrial(child, kEditorTrialMs, what, explain, &hung, pCancel);
#ifdef SCHEMATIC_ASAN
    // As for the load trial: a child forked while another thread held the
    // address checker's allocator lock can hang; a hang is tried once more.
    if (hung)
        refusal = RunPluginTrial(child, kEditorTrialMs, what, explain, &hung, pCancel);
#endif
    // The display's failure is the moment's, not the plug-in's.
    *pVerdict = !noDisplay && IsTrialVerdict(refusal);
    return refusal;
}

bool CDlgVstGui::OpenEditor()
{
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
    m_list = CParamList::FillWindow(m_plugin, GTK_WINDOW(m_window), refused ? m_noUiReason : std::string());
}

void CDlgVstGui::Show()
{
    PresentWindow(m_window);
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
    if (m_pending)
        return false;   // the window holds only the waiting line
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
