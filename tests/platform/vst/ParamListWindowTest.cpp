// The parameter list a plug-in without an editor shows: its arithmetic
// (rows in view, keys, the scale's values) without a display; and on a real
// display (Xvfb in the suite) plug-ins of 2,000 and 20,000 parameters whose
// lists open inside the screen, go to their ends by keys and by the scroll
// bar and set their last parameter by a press the X server makes; a list
// reads the plug-in's texts only for the rows in view; a plug-in without
// parameters gets a window wide enough for its title. Pictures are saved
// beside the tests. The display cases run in child processes.
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/vst/DlgVstGui.h"
#include "platform/vst/ParamListWindow.h"
#include "platform/vst/VSTPlugin.h"
#include "platform/window/UserInterface.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/HeldDisplay.h"

// gtest before Xlib, whose None is a macro.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Geometry = CParamListGeometry;
constexpr int kRow = Geometry::kRowHeight;

// ---- The list's arithmetic ----

TEST(ParamListGeometryTest, RowsInViewFollowTheScrollAndStopAtTheEnds)
{
    struct Case
    {
        int count, height;
        double scroll;
        int first, end, perPage;
        double maxScroll;
    };
    const Case cases[] = {
        { 20000, 10 * kRow, 0.0, 0, 10, 10, 19990.0 * kRow },
        // Half a row scrolled: the first row shows in part, one more below.
        { 20000, 10 * kRow, kRow / 2.0, 0, 11, 10, 19990.0 * kRow },
        // Scrolled past the end: held at the last page.
        { 2000, 10 * kRow, 1e9, 1990, 2000, 10, 1990.0 * kRow },
        { 2000, 10 * kRow, -50.0, 0, 10, 10, 1990.0 * kRow },
        // Fewer rows than the viewport holds: no scrolling at all.
        { 3, 10 * kRow, 100.0, 0, 3, 10, 0.0 },
        { 0, 10 * kRow, 0.0, 0, 0, 10, 0.0 },
        // A viewport lower than a row still pages by one.
        { 50, kRow / 2, 0.0, 0, 1, 1, 50.0 * kRow - kRow / 2 },
    };
    for (const Case& c : cases)
    {
        const Geometry g(c.count, 600, c.height, c.scroll);
        SCOPED_TRACE(std::to_string(c.count) + " rows, scroll " + std::to_string(c.scroll));
        EXPECT_EQ(c.first, g.FirstInView());
        EXPECT_EQ(c.end, g.EndInView());
        EXPECT_EQ(c.perPage, g.RowsPerPage());
        EXPECT_DOUBLE_EQ(c.maxScroll, g.MaxScroll());
    }
}

TEST(ParamListGeometryTest, PointsFindTheirRowsAndRowsAreScrolledIntoViewWhole)
{
    const Geometry g(100, 600, 10 * kRow, 5.5 * kRow);
    EXPECT_EQ(5, g.RowAt(0.0));
    EXPECT_EQ(6, g.RowAt(kRow / 2.0 + 1));
    EXPECT_EQ(15, g.RowAt(10 * kRow - 1.0));
    EXPECT_EQ(-1, g.RowAt(-1.0));
    EXPECT_EQ(-1, g.RowAt(10 * kRow));
    EXPECT_DOUBLE_EQ(-kRow / 2.0, g.RowTop(5));
    // Above: its top at the top; below: its bottom at the bottom; a row
    // wholly in view leaves the scroll alone.
    EXPECT_DOUBLE_EQ(5.0 * kRow, g.ScrollToShow(5));
    EXPECT_DOUBLE_EQ(2.0 * kRow, g.ScrollToShow(2));
    EXPECT_DOUBLE_EQ(6.0 * kRow, g.ScrollToShow(15));
    EXPECT_DOUBLE_EQ(90.0 * kRow, g.ScrollToShow(99));
    EXPECT_DOUBLE_EQ(5.5 * kRow, g.ScrollToShow(10));
    // The last rows of a short list: none past the last.
    const Geometry end(100, 600, 10 * kRow, 90.0 * kRow);
    EXPECT_EQ(-1, Geometry(3, 600, 10 * kRow, 0.0).RowAt(3.5 * kRow));
    EXPECT_EQ(99, end.RowAt(10 * kRow - 1.0));
}

TEST(ParamListGeometryTest, KeysMoveTheSelectionByRowsAndPagesWithinTheList)
{
    using Move = Geometry::Move;
    struct Case
    {
        int selected;
        Move move;
        int expected;
    };
    // 1,000 rows, 10 to a page, scrolled to row 40.
    const Geometry g(1000, 600, 10 * kRow, 40.0 * kRow);
    const Case cases[] = {
        { 10, Move::Down, 11 }, { 10, Move::Up, 9 }, { 0, Move::Up, 0 }, { 999, Move::Down, 999 },
        { 10, Move::PageDown, 20 }, { 995, Move::PageDown, 999 }, { 5, Move::PageUp, 0 }, { 500, Move::Home, 0 },
        { 3, Move::End, 999 },
        // Nothing selected: the first key picks the first row in view, End the last.
        { -1, Move::Down, 40 }, { -1, Move::PageUp, 40 }, { -1, Move::End, 999 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, g.MoveSelection(c.selected, c.move)) << "from " << c.selected << ", move " << int(c.move);
    EXPECT_EQ(-1, Geometry(0, 600, 10 * kRow, 0.0).MoveSelection(-1, Move::End));
}

TEST(ParamListGeometryTest, TheScaleTakesTheWidthLeftAndMapsPointsToValues)
{
    for (const int width : { 200, 560, 1200 })
    {
        const Geometry g(10, width, 10 * kRow, 0.0);
        SCOPED_TRACE(width);
        EXPECT_GE(g.ScaleWidth(), Geometry::kMinScaleWidth);
        // Wide enough for all three columns: the display text ends a pad in.
        if (width >= 560)
        {
            EXPECT_EQ(width - Geometry::kPad, g.DisplayLeft() + Geometry::kDisplayWidth);
        }
        // Each end of the trough gives its end value; beyond them, the same.
        EXPECT_DOUBLE_EQ(0.0, g.ValueAt(g.ScaleLeft()));
        EXPECT_DOUBLE_EQ(1.0, g.ValueAt(g.ScaleLeft() + g.ScaleWidth()));
        EXPECT_DOUBLE_EQ(0.0, g.ValueAt(-100.0));
        EXPECT_DOUBLE_EQ(1.0, g.ValueAt(5000.0));
        for (const double value : { 0.0, 0.25, 0.5, 0.8, 1.0 })
            EXPECT_NEAR(value, g.ValueAt(g.KnobCentre(value)), 1e-12);
        EXPECT_TRUE(g.OnScale(g.KnobCentre(0.0)));
        EXPECT_TRUE(g.OnScale(g.KnobCentre(1.0)));
        EXPECT_FALSE(g.OnScale(Geometry::kPad + 1.0));          // the name
        EXPECT_FALSE(g.OnScale(g.DisplayLeft() + 1.0));         // the display text
    }
}

// ---- On the display ----

std::string TestPlugin(const std::string& name)
{
    return std::string(VST2_TEST_PLUGINS) + "/" + name + ".so";
}

void SavePicture(const CHostedEditor& editor, const std::string& name)
{
    gfx::Bitmap picture(editor.GetPictureWidth(), editor.GetPictureHeight(), editor.GetPictureWidth() * 4,
                        gfx::PixelFormat32bppARGB, reinterpret_cast<const uint8_t*>(editor.GetPicture().data()));
    picture.Save(BuildFolderFile(name).string().c_str(), "image/png");
}

Display* XDisplay()
{
    return gdk_x11_display_get_xdisplay(gdk_display_get_default());
}

void Pump()
{
    XSync(XDisplay(), False);
    RunMainLoopFor(60);
}

// The X server's pointer to a point of a widget, then a press and release
// of a button there (1: the left; 5: the wheel turned down).
void ServerClick(GtkWidget* pWidget, double x, double y, unsigned button = 1)
{
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(pWidget), &ox, &oy);
    GtkAllocation a;
    gtk_widget_get_allocation(pWidget, &a);
    // A widget without a window of its own sits at its allocation's place
    // in its parent's.
    if (!gtk_widget_get_has_window(pWidget))
        ox += a.x, oy += a.y;
    XTestFakeMotionEvent(XDisplay(), -1, ox + int(x), oy + int(y), CurrentTime);
    Pump();
    XTestFakeButtonEvent(XDisplay(), button, True, CurrentTime);
    Pump();
    XTestFakeButtonEvent(XDisplay(), button, False, CurrentTime);
    Pump();
}

void ServerKey(KeySym key)
{
    const KeyCode code = XKeysymToKeycode(XDisplay(), key);
    XTestFakeKeyEvent(XDisplay(), code, True, CurrentTime);
    XTestFakeKeyEvent(XDisplay(), code, False, CurrentTime);
    Pump();
}

class ParamListWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    }

    // Runs the scenario in a child; it answers empty when every step held.
    static void InChild(const std::function<std::string()>& scenario)
    {
        EXPECT_EXIT(
            {
                // A warning of GLib's (a handler on a freed widget) fails the case.
                g_log_set_always_fatal(GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
                const std::string failure = InitUserInterface(true) ? scenario() : "no user interface";
                if (!failure.empty())
                    std::fprintf(stderr, "%s\n", failure.c_str());
                std::_Exit(failure.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
};

std::string ManyParameters(int count)
{
    const std::string tag = std::to_string(count) + " parameters: ";
    CVSTPlugin plugin(nullptr);
    if (plugin.Load(TestPlugin("paramlist" + std::to_string(count)), 48000.0, 512) != CVSTPlugin::kLoaded)
        return tag + "not loaded: " + plugin.GetError();
    CDlgVstGui editor(plugin);
    CParamList* pList = editor.GetList();
    if (!pList || pList->GetCount() != count)
        return tag + "no list of them";
    // No editor is no refusal: nothing to explain above the rows.
    if (!pList->GetNote().empty())
        return tag + "a note: " + pList->GetNote();
    editor.Show();
    for (int i = 0; i < 5; i++)
        Pump();

    // The window fits the screen (1280 x 1024 in the suite) and takes all
    // the height it may.
    GdkRectangle screen;
    gdk_monitor_get_workarea(gdk_display_get_monitor(gdk_display_get_default(), 0), &screen);
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(editor.GetWindow()), &w, &h);
    if (w > screen.width || h != screen.height - 2 * CParamList::kScreenMargin || w < CParamList::kListWidth)
        return tag + "the window is " + std::to_string(w) + " x " + std::to_string(h) + " on a screen of " +
               std::to_string(screen.width) + " x " + std::to_string(screen.height);
    Geometry g = pList->Geometry();
    const int perPage = g.RowsPerPage();
    if (perPage < 20 || pList->GetRowsRead() > g.EndInView() - g.FirstInView())
        return tag + std::to_string(pList->GetRowsRead()) + " rows read for " + std::to_string(perPage) + " in view";
    if (std::fabs(pList->GetShownValue(5) - plugin.GetParameter(5)) > 1e-6)
        return tag + "row 5 does not show its parameter";

    // Keys reach the list once it has the focus (a press on a name gives it).
    ServerClick(pList->GetArea(), Geometry::kPad + 4, kRow / 2.0);
    if (pList->GetSelected() != 0)
        return tag + "the press did not select row 0";
    ServerKey(XK_Page_Down);
    if (pList->GetSelected() != perPage)
        return tag + "Page Down selected " + std::to_string(pList->GetSelected());
    ServerKey(XK_End);
    g = pList->Geometry();
    if (pList->GetSelected() != count - 1 || g.EndInView() != count)
        return tag + "End selected " + std::to_string(pList->GetSelected()) + ", rows up to " +
               std::to_string(g.EndInView()) + " in view";
    if (pList->GetShownValue(count - 1) < 0.0 || pList->GetRowsRead() > perPage + 1)
        return tag + "the last row was not read alone with its page";

    // A press on the last row's scale sets the last parameter.
    const double x = g.KnobCentre(0.8), y = g.RowTop(count - 1) + kRow / 2.0;
    ServerClick(pList->GetArea(), x, y);
    const float expected = float(g.ValueAt(std::floor(x)));
    if (std::fabs(plugin.GetParameter(count - 1) - expected) > 0.01f)
        return tag + "the last parameter is " + std::to_string(plugin.GetParameter(count - 1)) + ", not " +
               std::to_string(expected);
    // The plug-in's own display text follows; the arrow keys step it.
    ServerKey(XK_Right);
    if (std::fabs(plugin.GetParameter(count - 1) - (expected + float(CParamList::kKeyStep))) > 1e-4f)
        return tag + "Right did not step the value";
    char display[32];
    std::snprintf(display, sizeof(display), "%.1f %%", double(plugin.GetParameter(count - 1)) * 100.0);
    if (pList->GetShownDisplay(count - 1) != display)
        return tag + "the row shows " + pList->GetShownDisplay(count - 1) + ", not " + display;
    editor.TakePicture();
    SavePicture(editor, "paramlist_" + std::to_string(count) + "_end.png");

    // Home, the wheel, and the scroll bar's trough pressed at its foot.
    ServerKey(XK_Home);
    if (pList->GetSelected() != 0 || pList->Geometry().FirstInView() != 0)
        return tag + "Home did not go back to the top";
    ServerClick(pList->GetArea(), 10, 10, 5);
    if (pList->Geometry().FirstInView() != 3)
        return tag + "the wheel scrolled to row " + std::to_string(pList->Geometry().FirstInView());
    GtkAllocation bar;
    gtk_widget_get_allocation(pList->GetScrollbar(), &bar);
    ServerClick(pList->GetScrollbar(), bar.width / 2.0, bar.height - 3);
    g = pList->Geometry();
    if (g.EndInView() != count)
        return tag + "the scroll bar's foot shows rows up to " + std::to_string(g.EndInView());

    // Made smaller, the window shows fewer rows from the same first one,
    // reads only those, and End still reaches the last.
    const int first = g.FirstInView();
    gtk_window_resize(GTK_WINDOW(editor.GetWindow()), 600, 10 * kRow);
    for (int i = 0; i < 3; i++)
        Pump();
    g = pList->Geometry();
    if (g.RowsPerPage() != 10 || g.FirstInView() != first || pList->GetRowsRead() > g.RowsPerPage() + 1)
        return tag + "made smaller, " + std::to_string(g.RowsPerPage()) + " rows to a page from row " +
               std::to_string(g.FirstInView()) + ", " + std::to_string(pList->GetRowsRead()) + " read";
    // (Without a window manager the keys go where the pointer is: back
    // into the smaller window first.)
    ServerClick(pList->GetArea(), Geometry::kPad + 4, kRow / 2.0);
    ServerKey(XK_End);
    if (pList->Geometry().EndInView() != count || pList->Geometry().FirstInView() != count - 10)
        return tag + "End in the smaller window shows rows from " + std::to_string(pList->Geometry().FirstInView());
    editor.TakePicture();
    SavePicture(editor, "paramlist_" + std::to_string(count) + "_small.png");
    return std::string();
}

TEST_F(ParamListWindowTest, ListsOfThousandsOpenOnTheScreenScrollToTheEndAndSetTheLastParameter)
{
    for (const int count : { 2000, 20000 })
    {
        SCOPED_TRACE(count);
        InChild([count]() { return ManyParameters(count); });
    }
}

// A plug-in of 20,000 parameters that counts the texts asked of it.
class CCountingPlugin : public CHostedPlugin
{
public:
    static constexpr int kCount = 20000;
    int m_count = kCount;           // parameters it says it has (kCount at most)
    mutable int m_textCalls = 0;
    std::string m_label;            // every parameter's label when set
    std::vector<float> m_values = std::vector<float>(kCount, 0.5f);

    const std::string& GetName() const override { return m_name; }
    const std::string& GetError() const override { return m_name; }
    bool IsVst2() const override { return true; }
    bool IsSynth() const override { return false; }
    int GetNumInputs() const override { return 0; }
    int GetNumOutputs() const override { return 0; }
    bool CanDo(const std::string&) override { return false; }
    bool CanReceiveMidi() const override { return false; }
    bool CanSendMidi() const override { return false; }
    int GetNumParams() const override { return m_count; }
    float GetParameter(int index) const override { return index >= 0 && index < kCount ? m_values[size_t(index)] : 0.0f; }
    void SetParameter(int index, float value) override
    {
        if (index >= 0 && index < kCount)
            m_values[size_t(index)] = value;
    }
    std::string GetParamName(int index) const override { return Text("Param ", index); }
    std::string GetParamDisplay(int index) const override { return Text("", index); }
    std::string GetParamLabel(int index) const override { return m_label.empty() ? Text("unit ", index) : m_label; }
    bool QueueMidi(uint8_t, uint8_t, uint8_t) override { return false; }
    void Process(float* const*, float* const*, int) override {}
    double GetSamplePos() const override { return 0.0; }
    int TakeDisplayChanges() override { return 0; }
    std::string SaveState() override { return std::string(); }
    bool RestoreState(const char*, size_t) override { return false; }
    std::unique_ptr<CHostedEditor> CreateEditor() override { return nullptr; }

private:
    std::string Text(const char* prefix, int index) const
    {
        m_textCalls++;
        return prefix + std::to_string(index);
    }
    std::string m_name = "Counting";
};

TEST_F(ParamListWindowTest, TheListAsksThePluginOnlyForTheRowsInView)
{
    InChild([]() -> std::string {
        CCountingPlugin plugin;
        GtkWidget* pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(pWindow), "Counting");
        CParamList list(plugin, std::string());
        gtk_container_add(GTK_CONTAINER(pWindow), list.GetWidget());
        list.FitWindow(GTK_WINDOW(pWindow));
        gtk_widget_show_all(pWindow);
        Pump();
        const int inView = list.Geometry().EndInView() - list.Geometry().FirstInView();
        if (inView < 10 || inView > 60)
            return std::to_string(inView) + " rows in view";
        // Opening: three texts a row in view, none for the others.
        if (plugin.m_textCalls > 3 * inView)
            return "opening asked " + std::to_string(plugin.m_textCalls) + " texts for " + std::to_string(inView) + " rows";
        // Idle rounds read the rows in view again, and only those.
        plugin.m_textCalls = 0;
        for (int i = 0; i < 10; i++)
            list.Refresh();
        if (plugin.m_textCalls > 10 * 3 * inView)
            return "10 refreshes asked " + std::to_string(plugin.m_textCalls) + " texts";
        // A change the plug-in makes shows at the next refresh.
        plugin.SetParameter(1, 0.125f);
        list.Refresh();
        if (list.GetShownValue(1) != 0.125)
            return "row 1 did not take the plug-in's change";
        // Scrolled to the end: the rows there are read, the old ones forgotten.
        plugin.m_textCalls = 0;
        gtk_adjustment_set_value(list.GetAdjustment(), 1e9);
        Pump();
        list.Refresh();
        if (plugin.m_textCalls > 2 * 3 * (inView + 1) || list.GetRowsRead() > inView + 1 ||
            list.GetShownValue(CCountingPlugin::kCount - 1) != 0.5 || list.GetShownValue(1) != -1.0)
            return "after the scroll: " + std::to_string(plugin.m_textCalls) + " texts, " +
                   std::to_string(list.GetRowsRead()) + " rows read";
        gtk_widget_destroy(pWindow);
        return std::string();
    });
}

TEST_F(ParamListWindowTest, TextsInAPluginsOwnCodePageAreShownAsTheirCharacters)
{
    // GLib's warning of text that is not UTF-8 fails the case.
    InChild([]() -> std::string {
        struct Case
        {
            const char* label;
            const char* shown;
        };
        const Case cases[] = {
            { "\xB5s", "0 \xC2\xB5s" },                // Windows-1252 micro sign
            { "\xB0" "C", "0 \xC2\xB0" "C" },              // degree sign
            { "\xC2\xB5s", "0 \xC2\xB5s" },            // UTF-8 already: kept
            { "\xE2\x82", "0 \xC3\xA2\xE2\x80\x9A" },  // a cut UTF-8 sequence, taken byte by byte
        };
        for (const Case& c : cases)
        {
            CCountingPlugin plugin;
            plugin.m_label = c.label;
            GtkWidget* pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            CParamList list(plugin, std::string());
            gtk_container_add(GTK_CONTAINER(pWindow), list.GetWidget());
            list.FitWindow(GTK_WINDOW(pWindow));
            gtk_widget_show_all(pWindow);
            Pump();
            if (list.GetShownDisplay(0) != c.shown)
                return std::string("the label ") + c.label + " shows as " + list.GetShownDisplay(0);
            gtk_widget_destroy(pWindow);
        }
        return std::string();
    });
}

TEST_F(ParamListWindowTest, AWindowWithoutParametersIsWideEnoughForItsTitle)
{
    InChild([]() -> std::string {
        CVSTPlugin plugin(nullptr);
        if (plugin.Load(TestPlugin("paramlist0"), 48000.0, 512) != CVSTPlugin::kLoaded)
            return "not loaded: " + plugin.GetError();
        CDlgVstGui editor(plugin);
        if (!editor.GetList() || editor.GetList()->GetCount() != 0 || editor.GetList()->GetArea())
            return "not an empty list";
        editor.Show();
        Pump();
        int w = 0, h = 0;
        gtk_window_get_size(GTK_WINDOW(editor.GetWindow()), &w, &h);
        PangoLayout* pLayout = gtk_widget_create_pango_layout(editor.GetWindow(), plugin.GetName().c_str());
        int titleWidth = 0;
        pango_layout_get_pixel_size(pLayout, &titleWidth, nullptr);
        g_object_unref(pLayout);
        // The title with room for a frame's buttons beside it.
        if (plugin.GetName().find("Parameter List Test") != 0 || w < titleWidth + 120 || w < CParamList::kMinWidth)
            return "the window is " + std::to_string(w) + " wide for a title of " + std::to_string(titleWidth);
        if (!editor.TakePicture())
            return "no picture";
        SavePicture(editor, "paramlist_none.png");
        return std::string();
    });
}

// The scroll bar comes and goes as the window is made smaller than its rows
// and large again; the box that holds it beside the rows gives it its own
// width each time (shown in the middle of that box's allocation, it would
// get a width read from beyond the children the box had counted: a GTK
// warning of a negative width, or a bar as wide as chance makes it).
TEST_F(ParamListWindowTest, TheScrollBarComesAndGoesWithTheWindowsSizeAtItsOwnWidth)
{
    InChild([]() -> std::string {
        CCountingPlugin plugin;
        plugin.m_count = 12;
        GtkWidget* pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(pWindow), "Counting");
        CParamList list(plugin, std::string());
        gtk_container_add(GTK_CONTAINER(pWindow), list.GetWidget());
        list.FitWindow(GTK_WINDOW(pWindow));
        std::vector<int> widths;
        g_signal_connect(list.GetScrollbar(), "size-allocate",
                         G_CALLBACK(+[](GtkWidget*, GdkRectangle* pAllocation, gpointer data) {
                             static_cast<std::vector<int>*>(data)->push_back(pAllocation->width);
                         }),
                         &widths);
        gtk_widget_show_all(pWindow);
        for (int i = 0; i < 3; i++)
            Pump();
        struct Step
        {
            int rows;           // the window's height in rows
            bool scrolls;
        };
        int width = 0, height = 0;
        gtk_window_get_size(GTK_WINDOW(pWindow), &width, &height);
        int barWidth = 0;
        for (const Step step : { Step{ 4, true }, Step{ 12, false }, Step{ 4, true }, Step{ 12, false }, Step{ 3, true } })
        {
            widths.clear();
            gtk_window_resize(GTK_WINDOW(pWindow), width, step.rows * kRow);
            for (int i = 0; i < 4; i++)
                Pump();
            const std::string tag = std::to_string(step.rows) + " rows high: ";
            if (gtk_widget_get_visible(list.GetScrollbar()) != step.scrolls)
                return tag + "the scroll bar is " + (step.scrolls ? "hidden" : "shown");
            // Its own width, asked while it shows (a hidden widget asks for none).
            if (step.scrolls)
                gtk_widget_get_preferred_width(list.GetScrollbar(), nullptr, &barWidth);
            if (barWidth <= 0)
                return tag + "the scroll bar asks for no width";
            for (const int w : widths)
            {
                if (w != barWidth)
                    return tag + "the scroll bar was given a width of " + std::to_string(w) + ", not its " +
                           std::to_string(barWidth);
            }
            GtkAllocation area;
            gtk_widget_get_allocation(list.GetArea(), &area);
            if (area.width + (step.scrolls ? barWidth : 0) != width)
                return tag + "the rows are " + std::to_string(area.width) + " wide in a window of " +
                       std::to_string(width);
        }
        gtk_widget_destroy(pWindow);
        return std::string();
    });
}
}
