// The plug-in component's editor on a real display (Xvfb in the suite): the
// small gain CMake builds with a GTK 3 editor of its own (a GtkScale over its
// level port) opens through suil in the editor window; a click on the scale
// made by the X server (XTest) moves the plug-in's parameter, which the
// parameter query and the audio then show and which marks the document
// modified; the editor and the component's
// face with the editor's picture on it are saved in the build folder. And a
// Debian VST 2 plug-in's own editor (X11) opened by the component, shown on
// its face, and closed with the component. And the warnings a misbehaving
// plug-in earns (a refused stored state, samples that are not numbers, a
// flood of MIDI) in message boxes, each shown once, pictured and closed by
// a click. A plug-in shown as its parameter list: its face after a reopen
// (where a window manager maps windows late), a silent change counted when
// the window closes or before Quit, the window closed when the box or its
// module is deleted. A click on a box whose window is open behind the
// schematic brings the window to the front; a one-row list opens at one
// row's height each time; a second box of the same
// plug-in opens its window beside the first (not over it), a third beside
// the second moved to the screen's corner, and an editor that asks for a
// taller window near the bottom is moved up to stay on the work area. An
// LV2 plug-in whose editor cannot be shown opens its parameter list, whose
// changes mark the document modified and are saved, and whose picture is
// the face's. Runs in a child process: GTK stays out of the other tests.
#include "tests/components/stream/CodeEditFixture.h"
#include "tests/components/stream/PluginChangeHost.h"

#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "components/stream/InstVst2.h"
#include "core/InstCustom.h"
#include "core/MouseEvent.h"
#include "core/VstParamInfo.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/lv2/DlgLv2Gui.h"
#include "platform/vst/DlgVstGui.h"
#include "platform/vst/ParamListWindow.h"
#include "platform/vst/VSTPlugin.h"
#include "settings/AppFolders.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/UserInterface.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/HeldDisplay.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr const char* kGainUri = "urn:schematic:test:gtkui";
constexpr gfx::ARGB kGround = 0xFF505050;
constexpr int kZoom = 12;

GtkWidget* FindNamed(GtkWidget* pWidget, const char* name)
{
    if (std::string(gtk_widget_get_name(pWidget)) == name)
        return pWidget;
    GtkWidget* pFound = nullptr;
    if (GTK_IS_CONTAINER(pWidget))
    {
        GList* pChildren = gtk_container_get_children(GTK_CONTAINER(pWidget));
        for (GList* p = pChildren; p && !pFound; p = p->next)
            pFound = FindNamed(static_cast<GtkWidget*>(p->data), name);
        g_list_free(pChildren);
    }
    return pFound;
}

// Button 1 pressed and released by the X server at a point of the widget.
void ServerClickOn(GtkWidget* pWidget, double fx, double fy)
{
    GtkAllocation a;
    gtk_widget_get_allocation(pWidget, &a);
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(pWidget), &ox, &oy);
    Display* pDisplay = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    const int x = ox + a.x + int(fx * a.width), y = oy + a.y + int(fy * a.height);
    XTestFakeMotionEvent(pDisplay, -1, x, y, CurrentTime);
    XSync(pDisplay, False);
    RunMainLoopFor(50);
    XTestFakeButtonEvent(pDisplay, 1, True, CurrentTime);
    XSync(pDisplay, False);
    RunMainLoopFor(50);
    XTestFakeButtonEvent(pDisplay, 1, False, CurrentTime);
    XSync(pDisplay, False);
}

// Answers the message boxes the run shows: each, once mapped and settled,
// is pictured in the build folder and its OK button clicked by the X server.
struct CMessageBoxAnswerer
{
    std::vector<std::string> texts;
    int ticks = 0;
    guint source = 0;

    void Start() { source = g_timeout_add(100, &CMessageBoxAnswerer::Tick, this); }
    void Stop() { g_source_remove(source); }

    static GtkWidget* ShownBox()
    {
        GList* pWindows = gtk_window_list_toplevels();
        GtkWidget* pFound = nullptr;
        for (GList* p = pWindows; p && !pFound; p = p->next)
        {
            if (GTK_IS_MESSAGE_DIALOG(p->data) && gtk_widget_get_mapped(GTK_WIDGET(p->data)))
                pFound = GTK_WIDGET(p->data);
        }
        g_list_free(pWindows);
        return pFound;
    }

    static gboolean Tick(gpointer pData)
    {
        auto* pSelf = static_cast<CMessageBoxAnswerer*>(pData);
        GtkWidget* pBox = ShownBox();
        if (!pBox || g_object_get_data(G_OBJECT(pBox), "answered"))
        {
            pSelf->ticks = 0;
            return G_SOURCE_CONTINUE;
        }
        // A few ticks for the box to settle on the server.
        if (++pSelf->ticks < 4)
            return G_SOURCE_CONTINUE;
        gchar* pText = nullptr;
        g_object_get(pBox, "text", &pText, nullptr);
        pSelf->texts.push_back(pText ? pText : "");
        g_free(pText);
        GdkWindow* pWindow = gtk_widget_get_window(pBox);
        if (GdkPixbuf* pPicture = gdk_pixbuf_get_from_window(pWindow, 0, 0, gdk_window_get_width(pWindow),
                                                              gdk_window_get_height(pWindow)))
        {
            const std::string name = "vst2_warning_" + std::to_string(pSelf->texts.size()) + ".png";
            gdk_pixbuf_save(pPicture, BuildFolderFile(name).c_str(), "png", nullptr, nullptr);
            g_object_unref(pPicture);
        }
        g_object_set_data(G_OBJECT(pBox), "answered", pBox);
        if (GtkWidget* pOk = gtk_dialog_get_widget_for_response(GTK_DIALOG(pBox), IDOK))
            ServerClickOn(pOk, 0.5, 0.5);
        pSelf->ticks = 0;
        return G_SOURCE_CONTINUE;
    }
};

void Settle(CInstVst2* p, int rounds)
{
    for (int i = 0; i < rounds; i++)
    {
        p->IdleTick();
        RunMainLoopFor(20);
    }
}

// A window manager of the plainest kind, on a connection of its own: it
// takes the requests to map and configure top-level windows, as every
// window manager does, and grants each map only after a delay, as a real one
// does once it has framed the window. (Xvfb runs none.)
class CSlowWindowManager
{
public:
    explicit CSlowWindowManager(int delayMs) : m_delayMs(delayMs), m_pDisplay(XOpenDisplay(nullptr))
    {
        if (!m_pDisplay)
            return;
        XSelectInput(m_pDisplay, DefaultRootWindow(m_pDisplay), SubstructureRedirectMask);
        XSync(m_pDisplay, False);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CSlowWindowManager()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_pDisplay)
            XCloseDisplay(m_pDisplay);
    }
    bool IsRunning() const { return m_pDisplay != nullptr; }
    int GetMaps() const { return m_maps; }

private:
    void Serve()
    {
        while (!m_stop)
        {
            while (XPending(m_pDisplay))
            {
                XEvent event;
                XNextEvent(m_pDisplay, &event);
                if (event.type == MapRequest)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
                    XMapWindow(m_pDisplay, event.xmaprequest.window);
                    m_maps++;
                }
                else if (event.type == ConfigureRequest)
                {
                    const XConfigureRequestEvent& r = event.xconfigurerequest;
                    XWindowChanges changes{ r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail };
                    XConfigureWindow(m_pDisplay, r.window, unsigned(r.value_mask), &changes);
                }
                XFlush(m_pDisplay);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    const int m_delayMs;
    Display* m_pDisplay;
    std::atomic<bool> m_stop{ false };
    std::atomic<int> m_maps{ 0 };
    std::thread m_thread;
};

// componentvst's stand-ins for its editor: the amount set with the host
// told, its state changed without.
constexpr VstInt32 kTouchAutomated = 1;
constexpr VstInt32 kTouchSilently = 2;

// The share of a bitmap's area within a rectangle that is black.
double BlackShare(const gfx::Bitmap& canvas, int left, int top, int right, int bottom)
{
    int black = 0, all = 0;
    for (int y = top; y < bottom; y++)
        for (int x = left; x < right; x++, all++)
            black += (gfxtest::Px(canvas, x, y) & 0xFFFFFF) == 0 ? 1 : 0;
    return all > 0 ? double(black) / all : 0.0;
}

class Vst2EditorDisplayTest : public CodeEditFixture
{
protected:
    // A VST Plugin box placed in the module at row y.
    CInstVst2* PlaceBox(int y)
    {
        CInst* pInst = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), 140, 8, y);
        m_h.Module()->GetContents()->AddInstance(pInst);
        return dynamic_cast<CInstVst2*>(pInst);
    }

    // A new box at row y loaded from the record of p, as a schematic
    // opened again has it.
    CInstVst2* ReopenedCopy(CInstVst2& p, int y)
    {
        CMemFile file;
        {
            CArchive out(&file, CArchive::store);
            p.SaveData(out);
            out.Close();
        }
        file.SeekToBegin();
        CInstVst2* q = PlaceBox(y);
        CArchive in(&file, CArchive::load);
        q->LoadData(in, 0);
        return q;
    }

    // The box drawn at kZoom on the ground, saved in the build folder.
    static std::unique_ptr<gfx::Bitmap> DrawnFace(CInstVst2& p, const char* fileName)
    {
        int x, y, cw, ch;
        p.GetRect(&x, &y, &cw, &ch, float(kZoom));
        auto canvas = gfxtest::Canvas(x + cw + 2 * kZoom, y + ch + 2 * kZoom, kGround);
        {
            gfx::Graphics graphics(canvas.get());
            p.Draw(graphics, float(kZoom), nullptr, nullptr);
        }
        canvas->Save(BuildFolderFile(fileName).c_str(), "image/png");
        return canvas;
    }

    // The scenario in the child: empty when every step held, else what failed.
    std::string Scenario()
    {
        // The world is made from LV2_PATH when the component first needs it.
        setenv("LV2_PATH", LV2_TEST_BUNDLES, 1);
        if (!InitUserInterface(true))
            return "no user interface";
        CInst* pInst = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), 140, 8, 3);
        m_h.Module()->GetContents()->AddInstance(pInst);
        auto* p = dynamic_cast<CInstVst2*>(pInst);
        if (!p || !p->LoadPlugin(kGainUri))
            return "the gain did not load: " + std::string(p ? p->GetLoadError().GetString() : "no component");
        CHostedPlugin& plugin = *p->GetPlugin();
        if (plugin.GetNumParams() != 1 || std::fabs(plugin.GetParameter(0) - 0.25f) > 1e-6f)
            return "the level does not start at its default";
        p->ShowEditor();
        auto* pEditor = dynamic_cast<CDlgLv2Gui*>(p->GetEditor());
        if (!pEditor || !pEditor->IsEditorOpen())
            return "no editor: " + std::string(pEditor ? pEditor->GetNoUiReason() : "none made");
        if (pEditor->GetUiType().find("Gtk3UI") == std::string::npos)
            return "the editor is a " + pEditor->GetUiType();
        Settle(p, 10);
        GtkWidget* pScale = FindNamed(pEditor->GetWindow(), "level");
        if (!pScale)
            return "the editor's scale is not in the window";
        if (std::fabs(gtk_range_get_value(GTK_RANGE(pScale)) - 0.25) > 1e-6)
            return "the scale did not start from the plug-in's value";

        // A click near the right end of the trough moves the slider there,
        // and the document counts as modified.
        CChangeHost notes(m_h.Synth());
        ServerClickOn(pScale, 0.85, 0.7);
        Settle(p, 10);
        if (notes.m_changes.empty())
            return "the editor's change did not mark the document modified";
        const double moved = gtk_range_get_value(GTK_RANGE(pScale));
        if (moved < 0.6)
            return "the click did not move the scale (" + std::to_string(moved) + ")";
        if (plugin.GetParameter(0) != float(moved))
            return "the parameter is " + std::to_string(plugin.GetParameter(0)) + ", the scale " +
                   std::to_string(moved);
        // The parameter component's query answers the same.
        const VstParamInfo* pInfo = p->R2L_GetVstParamInfo(m_h.Synth().NewTriggerId(), 0, 0);
        if (!pInfo || pInfo->value != float(moved) || pInfo->name != "Level")
            return "the parameter query does not show the move";
        // The plug-in's run hears it: out = in x level.
        float in[64], out[64];
        std::fill(std::begin(in), std::end(in), 1.0f);
        float* pIns[] = { in };
        float* pOuts[] = { out };
        plugin.Process(pIns, pOuts, 64);
        if (out[63] != float(moved))
            return "the plug-in's output is " + std::to_string(out[63]);

        // The editor as it shows now, and the component's face with the
        // picture the editor gave when it was first shown.
        if (!pEditor->TakePicture())
            return "the editor gave no picture";
        const int w = pEditor->GetPictureWidth(), h = pEditor->GetPictureHeight();
        gfx::Bitmap editor(w, h, w * 4, gfx::PixelFormat32bppARGB,
                           reinterpret_cast<const uint8_t*>(pEditor->GetPicture().data()));
        editor.Save(BuildFolderFile("lv2_editor_gtkui.png").c_str(), "image/png");
        int x, y, cw, ch;
        p->GetRect(&x, &y, &cw, &ch, float(kZoom));
        auto canvas = gfxtest::Canvas(x + cw + 2 * kZoom, y + ch + 2 * kZoom, kGround);
        {
            gfx::Graphics g(canvas.get());
            p->Draw(g, float(kZoom), nullptr, nullptr);
        }
        canvas->Save(BuildFolderFile("lv2_editor_gtkui_schematic.png").c_str(), "image/png");
        return FaceShowsThePicture(*canvas, *p);
    }

    std::string Vst2Scenario(const std::string& file)
    {
        if (!InitUserInterface(true))
            return "no user interface";
        unsetenv("VST_PATH");
        CInst* pInst = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), 140, 8, 3);
        m_h.Module()->GetContents()->AddInstance(pInst);
        auto* p = dynamic_cast<CInstVst2*>(pInst);
        if (!p || !p->LoadPlugin(file.c_str()))
            return file + " did not load: " + std::string(p ? p->GetLoadError().GetString() : "no component");
        auto* pEditor = dynamic_cast<CDlgVstGui*>(p->GetEditor());
        // The editor's trial ends off the main thread; the editor then opens
        // in the window and gives the face its picture.
        if (pEditor)
            RunMainLoopUntil([&]() { return !pEditor->IsPending(); }, 15000);
        if (!pEditor || !pEditor->IsEditorOpen())
            return "no editor: " + std::string(pEditor ? pEditor->GetNoUiReason() : "none made");
        if (!pEditor->IsVisible())
            return "the editor is not shown after the load";
        Settle(p, 25);
        // The face is as wide as always and as high as the editor's shape.
        int x, y, cw, ch;
        p->GetRect(&x, &y, &cw, &ch, 1.0f);
        const float expected = 10.0f * float(pEditor->GetEditorHeight()) / float(pEditor->GetEditorWidth()) + 3.0f;
        if (std::fabs(float(ch) - expected) > 1.0f || cw != 16)
            return "the face is " + std::to_string(cw) + " x " + std::to_string(ch);
        p->GetRect(&x, &y, &cw, &ch, float(kZoom));
        auto canvas = gfxtest::Canvas(x + cw + 2 * kZoom, y + ch + 2 * kZoom, kGround);
        {
            gfx::Graphics g(canvas.get());
            p->Draw(g, float(kZoom), nullptr, nullptr);
        }
        canvas->Save(BuildFolderFile("vst2_editor_schematic.png").c_str(), "image/png");
        const std::string face = FaceShowsThePicture(*canvas, *p);
        if (!face.empty())
            return face;
        // Gone with the component: the editor is closed before its window.
        m_h.Module()->GetContents()->RemoveInst(p);
        delete p;
        RunMainLoopFor(50);
        return std::string();
    }

    // A saved component of a plug-in of 20,000 parameters and no editor,
    // loaded back: the load makes the list window for the face's picture,
    // and reads and draws only the rows that picture shows.
    std::string ManyParametersScenario()
    {
        if (!InitUserInterface(true))
            return "no user interface";
        unsetenv("VST_PATH");
        CAppSettings::Instance().m_pluginsFolder = SystemPathFromPosix(VST2_TEST_PLUGINS);
        CInstVst2* p = PlaceBox(3);
        if (!p || !p->LoadPlugin("paramlist20000.so"))
            return "the plug-in did not load: " + std::string(p ? p->GetLoadError().GetString() : "no component");
        CInstVst2* q = ReopenedCopy(*p, 30);
        auto* pEditor = dynamic_cast<CDlgVstGui*>(q->GetEditor());
        if (!q->GetPlugin() || !pEditor || !pEditor->GetList())
            return "the loaded component has no parameter list";
        const CParamList& list = *pEditor->GetList();
        const CParamListGeometry g = list.Geometry();
        if (list.GetCount() != 20000 || g.EndInView() - g.FirstInView() < 10 ||
            list.GetRowsRead() > g.EndInView() - g.FirstInView())
            return std::to_string(list.GetRowsRead()) + " rows read for " +
                   std::to_string(g.EndInView() - g.FirstInView()) + " in view";
        // The face holds the picture of a window that fits the screen.
        if (pEditor->IsVisible() || pEditor->GetPictureHeight() > 1024 || pEditor->GetPictureHeight() < 200)
            return "the picture is " + std::to_string(pEditor->GetPictureHeight()) + " high";
        return FaceShowsThePicture(*DrawnFace(*q, "paramlist_20000_schematic.png"), *q);
    }

    // An LV2 plug-in whose editor this host cannot show, as its parameter
    // list: a press on a row marks the document modified, the component's
    // record keeps the value, and the face shows the list.
    std::string Lv2ListScenario()
    {
        setenv("LV2_PATH", LV2_TEST_BUNDLES, 1);
        if (!InitUserInterface(true))
            return "no user interface";
        CChangeHost notes(m_h.Synth());
        CInstVst2* p = PlaceBox(3);
        if (!p || !p->LoadPlugin("urn:schematic:test:controls"))
            return "the plug-in did not load: " + std::string(p ? p->GetLoadError().GetString() : "no component");
        p->ShowEditor();
        auto* pEditor = dynamic_cast<CDlgLv2Gui*>(p->GetEditor());
        if (!pEditor || !pEditor->GetList() || !pEditor->IsVisible())
            return "no parameter list in a shown window";
        Settle(p, 10);
        notes.m_changes.clear();
        // A press on Bypass's box (row 1) turns it on.
        CParamList& list = *pEditor->GetList();
        const CParamListGeometry g = list.Geometry();
        GdkEventButton press {};
        press.type = GDK_BUTTON_PRESS;
        press.button = 1;
        press.x = g.ScaleLeft() + 4;
        press.y = g.RowTop(1) + CParamListGeometry::kRowHeight / 2.0;
        list.OnPress(&press);
        Settle(p, 10);
        if (notes.m_changes.empty())
            return "the list's change did not mark the document modified";
        if (p->GetPlugin()->GetParamDisplay(1) != "on")
            return "Bypass is " + p->GetPlugin()->GetParamDisplay(1);
        CInstVst2* q = ReopenedCopy(*p, 30);
        if (!q->GetPlugin() || q->GetPlugin()->GetParamDisplay(1) != "on")
            return "the saved component does not keep Bypass on";
        return FaceShowsThePicture(*DrawnFace(*p, "lv2_paramlist_schematic.png"), *p);
    }

    // A plug-in without an editor, shown as its parameter list: reopened
    // from its record, its face shows the list, not black; a change of its
    // state the plug-in does not tell the host counts when the window
    // closes; deleting the box, or the module holding it, closes the window
    // and undoing opens nothing.
    std::string ListScenario()
    {
        if (!InitUserInterface(true))
            return "no user interface";
        unsetenv("VST_PATH");
        CAppSettings::Instance().m_pluginsFolder = SystemPathFromPosix(VST2_TEST_PLUGINS);
        CChangeHost notes(m_h.Synth());
        CString record;
        {
            CInst* pFirst = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), 140, 8, 3);
            m_h.Module()->GetContents()->AddInstance(pFirst);
            auto* p = dynamic_cast<CInstVst2*>(pFirst);
            if (!p || !p->LoadPlugin("componentvst.so"))
                return "componentvst.so did not load";
            CMemFile file;
            CArchive out(&file, CArchive::store);
            p->SaveData(out);
            out.Close();
            std::string bytes(size_t(file.GetLength()), '\0');
            file.SeekToBegin();
            file.Read(bytes.data(), unsigned(bytes.size()));
            record = CString(bytes.data(), int(bytes.size()));
            m_h.Module()->GetContents()->RemoveInst(p);
            delete p;
        }
        // Reopened where a window manager maps windows when it is ready.
        CSlowWindowManager manager(300);
        if (!manager.IsRunning())
            return "no window manager";
        CInst* pInst = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), 140, 8, 3);
        m_h.Module()->GetContents()->AddInstance(pInst);
        auto* p = dynamic_cast<CInstVst2*>(pInst);
        CMemFile file(reinterpret_cast<uint8_t*>(const_cast<char*>(record.GetString())), size_t(record.GetLength()));
        {
            CArchive in(&file, CArchive::load);
            p->LoadData(in, 0);
        }
        if (!p->GetPlugin() || !p->GetEditor())
            return "the record did not load the plug-in";
        if (p->GetEditor()->IsVisible())
            return "the list stays open after the load";
        int x, y, cw, ch;
        p->GetRect(&x, &y, &cw, &ch, float(kZoom));
        auto canvas = gfxtest::Canvas(x + cw + 2 * kZoom, y + ch + 2 * kZoom, kGround);
        {
            gfx::Graphics g(canvas.get());
            p->Draw(g, float(kZoom), nullptr, nullptr);
        }
        canvas->Save(BuildFolderFile("vst2_list_reopened_schematic.png").c_str(), "image/png");
        const int left = x + 3 * kZoom, top = y + 2 * kZoom;
        const double black = BlackShare(*canvas, left, top, left + 10 * kZoom, std::min(y + ch, top + 4 * kZoom));
        if (black > 0.5)
            return "the reopened face is black (" + std::to_string(int(black * 100)) + " %)";
        const std::string face = FaceShowsThePicture(*canvas, *p);
        if (!face.empty())
            return face;
        if (manager.GetMaps() < 1)
            return "the list's window was never mapped by the window manager";

        // A change the plug-in keeps to itself, made while its window is
        // open, counts once the window is closed.
        p->ShowEditor();
        Settle(p, 5);
        notes.m_changes.clear();
        dynamic_cast<CVSTPlugin&>(*p->GetPlugin()).Dispatch(effVendorSpecific, kTouchSilently);
        p->GetEditor()->Hide();
        Settle(p, 5);
        if (notes.m_changes.size() != 1)
            return "a silent change seen " + std::to_string(notes.m_changes.size()) + " times after the window closed";
        // Quit asks the plug-ins whose windows are still open.
        p->ShowEditor();
        Settle(p, 5);
        notes.m_changes.clear();
        dynamic_cast<CVSTPlugin&>(*p->GetPlugin()).Dispatch(effVendorSpecific, kTouchSilently);
        CInstVst2::NoteChangesInOpenEditors(m_h.Module());
        CInstVst2::NoteChangesInOpenEditors(m_h.Module());
        if (notes.m_changes.size() != 1 || !p->GetEditor()->IsVisible())
            return "a silent change in an open window seen " + std::to_string(notes.m_changes.size()) +
                   " times before Quit";
        p->GetEditor()->Hide();
        Settle(p, 5);
        if (notes.m_changes.size() != 1)
            return "the change seen before Quit was seen again when the window closed";
        // Closed with no idle since (a plug-in the engine does not run):
        // Quit still sees it.
        p->ShowEditor();
        notes.m_changes.clear();
        dynamic_cast<CVSTPlugin&>(*p->GetPlugin()).Dispatch(effVendorSpecific, kTouchSilently);
        p->GetEditor()->Hide();
        CInstVst2::NoteChangesInOpenEditors(m_h.Module());
        if (notes.m_changes.size() != 1)
            return "a silent change in a window closed without an idle since seen " +
                   std::to_string(notes.m_changes.size()) + " times before Quit";

        // Deleted with its window open: the window closes, stays closed while
        // the box is out, and the undo's restore opens nothing.
        p->ShowEditor();
        Settle(p, 5);
        if (!p->GetEditor()->IsVisible())
            return "the list did not open";
        notes.m_changes.clear();
        dynamic_cast<CVSTPlugin&>(*p->GetPlugin()).Dispatch(effVendorSpecific, kTouchSilently);
        m_h.Module()->GetContents()->RemoveInsts({ p });
        Settle(p, 5);
        if (p->GetEditor()->IsVisible())
            return "the window stays open after the box was deleted";
        if (notes.m_changes.size() != 1)
            return "a silent change made before the deletion seen " + std::to_string(notes.m_changes.size()) + " times";
        dynamic_cast<CVSTPlugin&>(*p->GetPlugin()).Dispatch(effVendorSpecific, kTouchAutomated, 0, nullptr, 0.5f);
        Settle(p, 5);
        if (notes.m_changes.size() != 1)
            return "a change of the deleted plug-in counted";
        p->ShowEditor();
        if (p->GetEditor()->IsVisible())
            return "a deleted box's window opened";
        m_h.Module()->GetContents()->RestoreInsts({ p });
        Settle(p, 5);
        if (p->GetEditor()->IsVisible())
            return "the undo opened the window";
        p->ShowEditor();
        if (!p->GetEditor()->IsVisible())
            return "the restored box does not open its window";

        // The same when the module holding the box is deleted.
        auto* pModule = new CInstCustom(&m_h.Synth(), m_h.Module(), GetSymbolByKind(1), 40, 3);
        m_h.Module()->GetContents()->AddInstance(pModule);
        auto* pInner = dynamic_cast<CInstVst2*>(CreateInstByType(pModule, &m_h.Synth(), pModule, 140, 2, 2));
        pModule->GetContents()->AddInstance(pInner);
        if (!pInner || !pInner->LoadPlugin("componentvst.so") || !pInner->GetEditor()->IsVisible())
            return "the box inside the module did not load and open";
        m_h.Module()->GetContents()->RemoveInsts({ pModule });
        Settle(pInner, 5);
        if (pInner->GetEditor()->IsVisible())
            return "the window stays open after the module holding the box was deleted";
        m_h.Module()->GetContents()->RestoreInsts({ pModule });
        Settle(pInner, 5);
        if (pInner->GetEditor()->IsVisible())
            return "the module's undo opened the window";
        pInner->ShowEditor();
        if (!pInner->GetEditor()->IsVisible())
            return "the box of the restored module does not open its window";
        return std::string();
    }

    // Plug-in windows and the schematic as a person meets them: the
    // schematic (a plain window here, whose presses reach the boxes as the
    // real one's do) in front of an open plug-in window, a click on the box
    // brings the window forward; a second box of the same plug-in opens its
    // window beside the first, not over it; a third beside the second
    // moved to the screen's corner; an editor growing near the bottom of
    // the work area is moved up to stay on it.
    std::string FrontScenario()
    {
        if (!InitUserInterface(true))
            return "no user interface";
        unsetenv("VST_PATH");
        CAppSettings::Instance().m_pluginsFolder = SystemPathFromPosix(VST2_TEST_PLUGINS);
        // Stacking requests go through a window manager, as on a desktop.
        CSlowWindowManager manager(20);
        if (!manager.IsRunning())
            return "no window manager";
        auto place = [&](int y) {
            CInst* pInst = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), 140, 8, y);
            m_h.Module()->GetContents()->AddInstance(pInst);
            return dynamic_cast<CInstVst2*>(pInst);
        };
        CInstVst2* p = place(3);
        if (!p || !p->LoadPlugin("componentvst.so") || !p->GetEditor() || !p->GetEditor()->IsVisible())
            return "componentvst.so did not load and open";
        GtkWidget* pEditor = dynamic_cast<CDlgVstGui&>(*p->GetEditor()).GetWindow();
        // Its one-row list: the same size when closed and opened again,
        // one row high, no blank strip below it.
        Settle(p, 15);
        const GdkRectangle opened = RootRect(pEditor);
        p->GetEditor()->Hide();
        Settle(p, 15);
        p->ShowEditor();
        Settle(p, 15);
        const GdkRectangle reopened = RootRect(pEditor);
        if (opened.width != reopened.width || opened.height != reopened.height ||
            opened.height != CParamListGeometry::kRowHeight)
            return "the one-row list opened at " + Text(opened) + ", and at " + Text(reopened) + " again";

        static CInstVst2* s_clicked = nullptr;
        s_clicked = p;
        GtkWidget* pSchematic = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(pSchematic), "schematic");
        gtk_window_set_default_size(GTK_WINDOW(pSchematic), 1000, 800);
        gtk_window_move(GTK_WINDOW(pSchematic), 0, 0);
        gtk_widget_add_events(pSchematic, GDK_BUTTON_PRESS_MASK);
        g_signal_connect(pSchematic, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton*, gpointer) {
                             MouseEvent click{};
                             click.m_kind = MouseLDown;
                             s_clicked->OnEditMouse(&click);
                             return TRUE;
                         }), nullptr);
        gtk_widget_show_all(pSchematic);
        gtk_window_present(GTK_WINDOW(pSchematic));
        Settle(p, 15);
        if (!StackedAbove(pSchematic, pEditor))
            return "the schematic is not in front of the plug-in's window to begin with";
        ServerClickOn(pSchematic, 0.9, 0.9);
        Settle(p, 15);
        SaveScreen("vst2_window_brought_forward.png");
        if (!StackedAbove(pEditor, pSchematic))
            return "a click on the box left its open window behind the schematic";

        // A second box of the same plug-in: its window beside the first.
        CInstVst2* q = place(20);
        if (!q || !q->LoadPlugin("componentvst.so") || !q->GetEditor()->IsVisible())
            return "the second box did not load and open";
        GtkWidget* pSecond = dynamic_cast<CDlgVstGui&>(*q->GetEditor()).GetWindow();
        Settle(q, 15);
        SaveScreen("vst2_second_window_beside.png");
        const GdkRectangle a = RootRect(pEditor), b = RootRect(pSecond);
        if (Overlap(a, b) || !Beside(a, b))
            return "the second window opened at " + Text(b) + ", the first is at " + Text(a) +
                   ": not beside it";
        // Moved to the screen's lower right corner: the third opens beside
        // it, inside the work area, over neither.
        const WindowArea area = MonitorWorkArea(pSecond);
        gtk_window_move(GTK_WINDOW(pSecond), area.x + area.width - b.width - 4, area.y + area.height - b.height - 4);
        Settle(q, 15);
        CInstVst2* r = place(40);
        if (!r || !r->LoadPlugin("componentvst.so") || !r->GetEditor()->IsVisible())
            return "the third box did not load and open";
        Settle(r, 15);
        SaveScreen("vst2_third_window_beside.png");
        const GdkRectangle moved = RootRect(pSecond);
        const GdkRectangle c = RootRect(dynamic_cast<CDlgVstGui&>(*r->GetEditor()).GetWindow());
        if (!Inside(c, area) || Overlap(c, a) || Overlap(c, moved) || !Beside(moved, c))
            return "the third window opened at " + Text(c) + " beside " + Text(moved) + " and " + Text(a);

        // An editor near the work area's bottom that asks for a taller
        // window is moved up to keep inside the area.
        // (An editor of the test plug-ins that opens: its own thread's size
        // requests are waited out first.)
        CInstVst2* e = place(60);
        if (!e || !e->LoadPlugin("hostileeditor_size.so") || !e->GetEditor())
            return "hostileeditor_size.so did not load";
        auto& editor = dynamic_cast<CDlgVstGui&>(*e->GetEditor());
        RunMainLoopUntil([&] { return !editor.IsPending(); }, 15000);
        RunMainLoopUntil([&] { return e->GetPlugin()->GetParameter(0) > 0.5f; }, 15000);
        Settle(e, 15);
        if (!editor.IsEditorOpen() || !editor.IsVisible())
            return "the editor did not open: " + editor.GetNoUiReason();
        const GdkRectangle small = RootRect(editor.GetWindow());
        gtk_window_move(GTK_WINDOW(editor.GetWindow()), area.x + 10, area.y + area.height - small.height - 10);
        Settle(e, 15);
        editor.SizeTo(small.width, area.height * 3 / 4);
        Settle(e, 30);
        SaveScreen("vst2_editor_grown_inside.png");
        const GdkRectangle grown = RootRect(editor.GetWindow());
        if (grown.height < area.height * 3 / 4 || !Inside(grown, area))
            return "the grown editor's window is at " + Text(grown) + ", the work area " +
                   Text({ area.x, area.y, area.width, area.height });
        gtk_widget_destroy(pSchematic);
        return std::string();
    }

    static bool Overlap(const GdkRectangle& a, const GdkRectangle& b)
    {
        return gdk_rectangle_intersect(&a, &b, nullptr);
    }
    // b lies a gap beside a: at its right, left, below or above.
    static bool Beside(const GdkRectangle& a, const GdkRectangle& b)
    {
        const int gap = CHostedEditor::kBesideGap;
        return b.x == a.x + a.width + gap || b.x + b.width + gap == a.x || b.y == a.y + a.height + gap ||
               b.y + b.height + gap == a.y;
    }
    static bool Inside(const GdkRectangle& r, const WindowArea& area)
    {
        return r.x >= area.x && r.y >= area.y && r.x + r.width <= area.x + area.width &&
               r.y + r.height <= area.y + area.height;
    }
    static std::string Text(const GdkRectangle& r)
    {
        return std::to_string(r.width) + "x" + std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
               std::to_string(r.y);
    }

    // Whether the top-level window of pUpper is stacked above pLower's on
    // the server (the root's children run from bottom to top).
    static bool StackedAbove(GtkWidget* pUpper, GtkWidget* pLower)
    {
        Display* pDisplay = gdk_x11_display_get_xdisplay(gdk_display_get_default());
        const Window upper = gdk_x11_window_get_xid(gtk_widget_get_window(pUpper));
        const Window lower = gdk_x11_window_get_xid(gtk_widget_get_window(pLower));
        Window root = 0, parent = 0;
        Window* pChildren = nullptr;
        unsigned count = 0;
        if (!XQueryTree(pDisplay, DefaultRootWindow(pDisplay), &root, &parent, &pChildren, &count))
            return false;
        int upperAt = -1, lowerAt = -1;
        for (unsigned i = 0; i < count; i++)
        {
            upperAt = pChildren[i] == upper ? int(i) : upperAt;
            lowerAt = pChildren[i] == lower ? int(i) : lowerAt;
        }
        XFree(pChildren);
        return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
    }

    static GdkRectangle RootRect(GtkWidget* pWindow)
    {
        GdkWindow* pGdk = gtk_widget_get_window(pWindow);
        GdkRectangle r = { 0, 0, gdk_window_get_width(pGdk), gdk_window_get_height(pGdk) };
        gdk_window_get_origin(pGdk, &r.x, &r.y);
        return r;
    }

    static void SaveScreen(const std::string& name)
    {
        GdkWindow* pRoot = gdk_get_default_root_window();
        if (GdkPixbuf* pPicture = gdk_pixbuf_get_from_window(pRoot, 0, 0, gdk_window_get_width(pRoot),
                                                              gdk_window_get_height(pRoot)))
        {
            gdk_pixbuf_save(pPicture, BuildFolderFile(name).c_str(), "png", nullptr, nullptr);
            g_object_unref(pPicture);
        }
    }

    // The picture's area on the face holds more than the body's grey and
    // the editor's background: the scale and its caption were drawn.
    static std::string FaceShowsThePicture(const gfx::Bitmap& canvas, CInstVst2& component)
    {
        int x, y, w, h;
        component.GetRect(&x, &y, &w, &h, float(kZoom));
        // The picture starts 2 units right of the body (1 unit in) and 2 down.
        const int left = x + 3 * kZoom, top = y + 2 * kZoom;
        const int right = left + 10 * kZoom, bottom = std::min(y + h, top + 4 * kZoom);
        int colours = 0;
        gfx::ARGB seen[8] = {};
        for (int py = top + 2; py < bottom - 2 && colours < 8; py += 2)
        {
            for (int px = left + 2; px < right - 2 && colours < 8; px += 2)
            {
                const gfx::ARGB c = gfxtest::Px(canvas, px, py);
                if (std::find(seen, seen + colours, c) == seen + colours)
                    seen[colours++] = c;
            }
        }
        return colours >= 4 ? "" : "the face shows no picture (" + std::to_string(colours) + " colours)";
    }
};

// The warnings a misbehaving plug-in earns, in real message boxes: an
// engine of its own, without the harness's recorder of messages.
class Vst2WarningDisplayTest : public ::testing::Test
{
protected:
    Vst2WarningDisplayTest()
    {
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
    }

    CInstVst2* AddVst2(const char* file, int y)
    {
        CInstCustom* pModule = m_pSynth->GetRootModule();
        CInst* pInst = CreateInstByType(pModule, m_pSynth.get(), pModule, 140, 8, y);
        pModule->GetContents()->AddInstance(pInst);
        auto* p = dynamic_cast<CInstVst2*>(pInst);
        return p && (!file || p->LoadPlugin(file)) ? p : nullptr;
    }

    // Blocks of the plug-in with the main loop between them, as the engine's
    // blocks and the posted idle work would run.
    static void RunBlocks(CInstVst2* p, int blocks)
    {
        for (int i = 0; i < blocks; i++)
        {
            p->ProcessAudio(256);
            p->IdleTick();
            RunMainLoopFor(20);
        }
    }

    std::string WarningsScenario()
    {
        if (!InitUserInterface(true))
            return "no user interface";
        m_pSynth = std::make_unique<CSynth>();
        unsetenv("VST_PATH");
        CAppSettings::Instance().m_pluginsFolder = SystemPathFromPosix(VST2_TEST_PLUGINS);
        CMessageBoxAnswerer answerer;
        answerer.Start();
        auto waitFor = [&](size_t count) {
            RunMainLoopUntil([&] { return answerer.texts.size() >= count && !CMessageBoxAnswerer::ShownBox(); },
                             10000);
            return answerer.texts.size() == count;
        };
        // A stored state the plug-in refuses: said while the record loads.
        CInstVst2* pFirst = AddVst2("hostaudio_refusesstate.so", 3);
        if (!pFirst)
            return "hostaudio_refusesstate.so did not load";
        pFirst->GetPlugin()->SetParameter(0, 0.25f);
        CMemFile file;
        {
            CArchive out(&file, CArchive::store);
            pFirst->SaveData(out);
            out.Close();
        }
        file.SeekToBegin();
        CInstVst2* pLoaded = AddVst2(nullptr, 20);
        {
            CArchive in(&file, CArchive::load);
            pLoaded->LoadData(in, 0);
        }
        if (!waitFor(1) || answerer.texts[0].find("refused the state") == std::string::npos)
            return "no box for the refused state";
        // Samples that are not numbers, and a flood of MIDI: each said once
        // however many blocks do it.
        const std::pair<const char*, const char*> blocks[] = { { "hostaudio_notfinite.so", "NaN or infinity" },
                                                               { "hostaudio_midiflood.so", "MIDI messages" } };
        size_t count = 1;
        for (const auto& [plugin, words] : blocks)
        {
            CInstVst2* p = AddVst2(plugin, 40 + 20 * int(count));
            if (!p)
                return std::string(plugin) + " did not load";
            p->GetPlugin()->SetParameter(0, 0.5f);
            RunBlocks(p, 3);
            if (!waitFor(++count) || answerer.texts.back().find(words) == std::string::npos)
                return std::string("no box for ") + plugin;
            RunBlocks(p, 10);
            RunMainLoopFor(500);
            if (answerer.texts.size() != count)
                return std::string(plugin) + " was said again";
        }
        answerer.Stop();
        return std::string();
    }

    std::unique_ptr<CSynth> m_pSynth;
};

TEST_F(Vst2EditorDisplayTest, AScaleClickedInTheGtkEditorSetsTheParameterAndTheFaceShowsTheEditor)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            const std::string failure = Scenario();
            if (!failure.empty())
                std::fprintf(stderr, "%s\n", failure.c_str());
            std::_Exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Vst2WarningDisplayTest, WarningsAboutAMisbehavingPluginShowInABoxOnceAndAClickClosesThem)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            const std::string failure = WarningsScenario();
            if (!failure.empty())
                std::fprintf(stderr, "%s\n", failure.c_str());
            std::_Exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Vst2EditorDisplayTest, AListPluginReopensWithItsFaceCountsSilentChangesAndClosesWhenDeleted)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            const std::string failure = ListScenario();
            if (!failure.empty())
                std::fprintf(stderr, "%s\n", failure.c_str());
            std::_Exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Vst2EditorDisplayTest, AnLv2PluginWithoutAShowableEditorOpensItsListWhoseChangesAreSaved)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            const std::string failure = Lv2ListScenario();
            if (!failure.empty())
                std::fprintf(stderr, "%s\n", failure.c_str());
            std::_Exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Vst2EditorDisplayTest, ADebianVst2EditorOpensFromTheComponentShowsOnItsFaceAndClosesWithIt)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
    if (!std::filesystem::exists("/usr/lib/vst/lsp-plugins/comp-delay-mono.so"))
        GTEST_SKIP() << "lsp-plugins-vst is not installed";
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            const std::string failure = Vst2Scenario("lsp-plugins/comp-delay-mono.so");
            if (!failure.empty())
                std::fprintf(stderr, "%s\n", failure.c_str());
            std::_Exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
}

TEST_F(Vst2EditorDisplayTest, ALoadedPluginOfManyParametersReadsOnlyTheRowsItsPictureShows)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            const std::string failure = ManyParametersScenario();
            if (!failure.empty())
                std::fprintf(stderr, "%s\n", failure.c_str());
            std::_Exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Vst2EditorDisplayTest, AClickOnABoxBringsItsWindowForwardAndASecondWindowOpensBesideTheFirst)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            const std::string failure = FrontScenario();
            if (!failure.empty())
                std::fprintf(stderr, "%s\n", failure.c_str());
            std::_Exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
