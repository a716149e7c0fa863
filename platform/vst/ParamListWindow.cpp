// CParamList: the parameter list drawn row by row for the rows in view only;
// CParamListGeometry: its rows, columns and keyboard moves.
#include "platform/vst/ParamListWindow.h"

#include "platform/base/CodePage.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

// ---- CParamListGeometry ----

CParamListGeometry::CParamListGeometry(int count, int width, int height, double scroll)
    : m_count(std::max(count, 0)), m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_scroll(0.0)
{
    m_scroll = std::clamp(scroll, 0.0, MaxScroll());
}

double CParamListGeometry::MaxScroll() const
{
    return std::max(0.0, double(m_count) * kRowHeight - m_height);
}

int CParamListGeometry::FirstInView() const
{
    return std::min(m_count, int(m_scroll / kRowHeight));
}

int CParamListGeometry::EndInView() const
{
    return std::min(m_count, int(std::ceil((m_scroll + m_height) / kRowHeight)));
}

int CParamListGeometry::RowsPerPage() const
{
    return std::max(1, m_height / kRowHeight);
}

int CParamListGeometry::RowAt(double y) const
{
    if (y < 0.0 || y >= m_height)
        return -1;
    const int row = int((m_scroll + y) / kRowHeight);
    return row < m_count ? row : -1;
}

double CParamListGeometry::RowTop(int row) const
{
    return double(row) * kRowHeight - m_scroll;
}

double CParamListGeometry::ScrollToShow(int row) const
{
    const double top = double(row) * kRowHeight;
    if (top < m_scroll)
        return top;
    if (top + kRowHeight > m_scroll + m_height)
        return std::min(MaxScroll(), top + kRowHeight - m_height);
    return m_scroll;
}

int CParamListGeometry::MoveSelection(int selected, Move move) const
{
    if (m_count == 0)
        return -1;
    // Nothing selected yet: the first key picks the first row in view.
    if (selected < 0)
        return move == Move::End ? m_count - 1 : FirstInView();
    int row = selected;
    switch (move)
    {
    case Move::Up: row--; break;
    case Move::Down: row++; break;
    case Move::PageUp: row -= RowsPerPage(); break;
    case Move::PageDown: row += RowsPerPage(); break;
    case Move::Home: row = 0; break;
    case Move::End: row = m_count - 1; break;
    }
    return std::clamp(row, 0, m_count - 1);
}

int CParamListGeometry::ScaleWidth() const
{
    return std::max(kMinScaleWidth, m_width - (kPad + kNameWidth + kPad) - (kPad + kDisplayWidth + kPad));
}

double CParamListGeometry::ValueAt(double x) const
{
    // The knob's centre follows the pointer along the trough, whose ends
    // are half a knob inside the scale.
    const double run = ScaleWidth() - kKnob;
    return std::clamp((x - ScaleLeft() - kKnob / 2.0) / run, 0.0, 1.0);
}

double CParamListGeometry::KnobCentre(double value) const
{
    return ScaleLeft() + kKnob / 2.0 + std::clamp(value, 0.0, 1.0) * (ScaleWidth() - kKnob);
}

bool CParamListGeometry::OnScale(double x) const
{
    return x >= ScaleLeft() && x < ScaleLeft() + ScaleWidth();
}

bool CParamListGeometry::OnToggle(double x) const
{
    // The box and a knob's width beside it: a press need not hit it exactly.
    return x >= ScaleLeft() && x < ScaleLeft() + 3 * kKnob;
}

// ---- CParamList ----

namespace
{
gboolean DrawList(GtkWidget*, cairo_t* pCairo, gpointer data)
{
    return static_cast<CParamList*>(data)->OnDraw(pCairo);
}

gboolean PressList(GtkWidget*, GdkEventButton* pEvent, gpointer data)
{
    return static_cast<CParamList*>(data)->OnPress(pEvent);
}

gboolean ReleaseList(GtkWidget*, GdkEventButton* pEvent, gpointer data)
{
    return static_cast<CParamList*>(data)->OnRelease(pEvent);
}

gboolean MoveOverList(GtkWidget*, GdkEventMotion* pEvent, gpointer data)
{
    return static_cast<CParamList*>(data)->OnMotion(pEvent);
}

gboolean ScrollList(GtkWidget*, GdkEventScroll* pEvent, gpointer data)
{
    return static_cast<CParamList*>(data)->OnScroll(pEvent);
}

gboolean KeyInList(GtkWidget*, GdkEventKey* pEvent, gpointer data)
{
    return static_cast<CParamList*>(data)->OnKey(pEvent);
}

void ResizeList(GtkWidget*, GdkRectangle* pAllocation, gpointer data)
{
    static_cast<CParamList*>(data)->OnResize(pAllocation->width, pAllocation->height);
}

void ListScrolled(GtkAdjustment*, gpointer data)
{
    static_cast<CParamList*>(data)->OnScrolled();
}

gboolean IdleScrollbar(gpointer data)
{
    static_cast<CParamList*>(data)->ShowScrollbarWhenNeeded();
    return G_SOURCE_REMOVE;
}

// A theme colour by name, or the fallback when the theme has none.
GdkRGBA ThemeColour(GtkStyleContext* pStyle, const char* name, const GdkRGBA& fallback)
{
    GdkRGBA colour;
    return gtk_style_context_lookup_color(pStyle, name, &colour) ? colour : fallback;
}

void RoundedRect(cairo_t* pCairo, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(pCairo);
    cairo_arc(pCairo, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(pCairo, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(pCairo, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(pCairo, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(pCairo);
}

// Text in a column, cut with "..." when longer than the column.
void DrawText(cairo_t* pCairo, GtkWidget* pWidget, const std::string& text, double x, double top, int width,
              const GdkRGBA& colour)
{
    PangoLayout* pLayout = gtk_widget_create_pango_layout(pWidget, text.c_str());
    pango_layout_set_width(pLayout, width * PANGO_SCALE);
    pango_layout_set_ellipsize(pLayout, PANGO_ELLIPSIZE_END);
    pango_layout_set_single_paragraph_mode(pLayout, TRUE);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(pLayout, &w, &h);
    gdk_cairo_set_source_rgba(pCairo, &colour);
    cairo_move_to(pCairo, x, top + (CParamListGeometry::kRowHeight - h) / 2.0);
    pango_cairo_show_layout(pCairo, pLayout);
    g_object_unref(pLayout);
}

// The path filled light and outlined in a shade of the text (a knob, an
// unticked box).
void FillLightOutlined(cairo_t* pCairo, const GdkRGBA& text)
{
    cairo_set_source_rgb(pCairo, 0.98, 0.98, 0.98);
    cairo_fill_preserve(pCairo);
    cairo_set_source_rgba(pCairo, text.red, text.green, text.blue, 0.5);
    cairo_set_line_width(pCairo, 1.0);
    cairo_stroke(pCairo);
}

// A toggle's box, ticked when on, where the scale would begin.
void DrawToggle(cairo_t* pCairo, const CParamListGeometry& geometry, double top, bool on,
                const GdkRGBA& text, const GdkRGBA& accent)
{
    const double size = CParamListGeometry::kKnob + 2;
    const double x = geometry.ScaleLeft() + 0.5, y = top + (CParamListGeometry::kRowHeight - size) / 2.0 + 0.5;
    RoundedRect(pCairo, x, y, size, size, 3);
    if (on)
    {
        gdk_cairo_set_source_rgba(pCairo, &accent);
        cairo_fill(pCairo);
        // The tick.
        cairo_move_to(pCairo, x + size * 0.22, y + size * 0.52);
        cairo_line_to(pCairo, x + size * 0.42, y + size * 0.72);
        cairo_line_to(pCairo, x + size * 0.78, y + size * 0.28);
        cairo_set_source_rgb(pCairo, 0.98, 0.98, 0.98);
        cairo_set_line_width(pCairo, 2.0);
        cairo_stroke(pCairo);
        return;
    }
    FillLightOutlined(pCairo, text);
}

void DrawScale(cairo_t* pCairo, const CParamListGeometry& geometry, double top, double value,
               const std::vector<double>& stops, const GdkRGBA& text, const GdkRGBA& accent)
{
    // The scale: a trough filled up to the value, and its knob.
    const double left = geometry.ScaleLeft() + CParamListGeometry::kKnob / 2.0;
    const double right = geometry.ScaleLeft() + geometry.ScaleWidth() - CParamListGeometry::kKnob / 2.0;
    const double middle = top + CParamListGeometry::kRowHeight / 2.0;
    const double knob = geometry.KnobCentre(value);
    RoundedRect(pCairo, left, middle - 2, right - left, 4, 2);
    cairo_set_source_rgba(pCairo, text.red, text.green, text.blue, 0.25);
    cairo_fill(pCairo);
    // The values a stepped scale stops at, marked below the trough where
    // they stand apart enough to be told apart.
    if (stops.size() >= 2 && (right - left) / double(stops.size() - 1) >= CParamList::kLeastStopGap)
    {
        for (double stop : stops)
        {
            const double x = std::round(geometry.KnobCentre(stop)) + 0.5;
            cairo_move_to(pCairo, x, middle + 7);
            cairo_line_to(pCairo, x, middle + 10);
        }
        cairo_set_source_rgba(pCairo, text.red, text.green, text.blue, 0.45);
        cairo_set_line_width(pCairo, 1.0);
        cairo_stroke(pCairo);
    }
    RoundedRect(pCairo, left, middle - 2, std::max(4.0, knob - left), 4, 2);
    gdk_cairo_set_source_rgba(pCairo, &accent);
    cairo_fill(pCairo);
    cairo_arc(pCairo, knob, middle, CParamListGeometry::kKnob / 2.0, 0, 2 * M_PI);
    FillLightOutlined(pCairo, text);
}

// The size a shown window was asked to take, held while its window manager
// settles it.
struct HeldSize
{
    int width;
    int height;
    gint64 until;   // monotonic microseconds
    int asks;
};
constexpr const char* kHeldSizeKey = "schematic-param-list-held-size";

gboolean KeepHeldSize(GtkWidget* pWindow, GdkEventConfigure* pEvent, gpointer)
{
    auto* pHeld = static_cast<HeldSize*>(g_object_get_data(G_OBJECT(pWindow), kHeldSizeKey));
    if (!pHeld || g_get_monotonic_time() > pHeld->until || pHeld->asks >= CParamList::kHoldAsks)
    {
        g_signal_handlers_disconnect_by_func(pWindow, reinterpret_cast<gpointer>(KeepHeldSize), nullptr);
        g_object_set_data(G_OBJECT(pWindow), kHeldSizeKey, nullptr);
        return FALSE;
    }
    if (pEvent->width != pHeld->width || pEvent->height != pHeld->height)
    {
        pHeld->asks++;
        gtk_window_resize(GTK_WINDOW(pWindow), pHeld->width, pHeld->height);
    }
    return FALSE;
}

// A window manager given a shown window's new least size, position and
// size at once may answer in its own order: openbox, after granting the
// size asked, settles on the least size (three rows) when the new least
// height comes last. A size the manager answers otherwise, soon after, is
// asked for again, a few times at most (never against the user's resizing
// later on).
void HoldSize(GtkWindow* pWindow, int width, int height)
{
    const bool watching = g_object_get_data(G_OBJECT(pWindow), kHeldSizeKey) != nullptr;
    g_object_set_data_full(G_OBJECT(pWindow), kHeldSizeKey,
                           new HeldSize{ width, height, g_get_monotonic_time() + CParamList::kHoldMs * 1000, 0 },
                           [](gpointer p) { delete static_cast<HeldSize*>(p); });
    if (!watching)
        g_signal_connect(pWindow, "configure-event", G_CALLBACK(KeepHeldSize), nullptr);
}

int TextWidth(GtkWidget* pWidget, const char* text)
{
    PangoLayout* pLayout = gtk_widget_create_pango_layout(pWidget, text);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(pLayout, &w, &h);
    g_object_unref(pLayout);
    return w;
}
}

CParamList::CParamList(CHostedPlugin& plugin, const std::string& note)
    : m_plugin(plugin), m_count(std::max(plugin.GetNumParams(), 0))
{
    m_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    g_object_ref_sink(m_box);
    m_noteLabel = gtk_label_new("");
    g_object_ref(m_noteLabel);
    gtk_label_set_line_wrap(GTK_LABEL(m_noteLabel), TRUE);
    gtk_label_set_xalign(GTK_LABEL(m_noteLabel), 0.0f);
    gtk_widget_set_margin_start(m_noteLabel, CParamListGeometry::kPad);
    gtk_widget_set_margin_end(m_noteLabel, CParamListGeometry::kPad);
    gtk_widget_set_margin_top(m_noteLabel, CParamListGeometry::kPad);
    gtk_widget_set_margin_bottom(m_noteLabel, CParamListGeometry::kPad);
    gtk_widget_set_no_show_all(m_noteLabel, TRUE);
    gtk_box_pack_start(GTK_BOX(m_box), m_noteLabel, FALSE, FALSE, 0);
    SetNote(note);

    if (m_count == 0)
    {
        GtkWidget* pEmpty = gtk_label_new("(no parameters)");
        gtk_widget_set_margin_start(pEmpty, CParamListGeometry::kPad);
        gtk_widget_set_margin_end(pEmpty, CParamListGeometry::kPad);
        gtk_widget_set_margin_top(pEmpty, CParamListGeometry::kPad);
        gtk_widget_set_margin_bottom(pEmpty, CParamListGeometry::kPad);
        gtk_box_pack_start(GTK_BOX(m_box), pEmpty, TRUE, TRUE, 0);
        return;
    }
    m_adjustment = gtk_adjustment_new(0.0, 0.0, double(m_count) * CParamListGeometry::kRowHeight,
                                      CParamListGeometry::kRowHeight, CParamListGeometry::kRowHeight, 0.0);
    g_object_ref_sink(m_adjustment);
    g_signal_connect(m_adjustment, "value-changed", G_CALLBACK(ListScrolled), this);

    GtkWidget* pRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    m_area = gtk_drawing_area_new();
    gtk_widget_set_can_focus(m_area, TRUE);
    gtk_widget_add_events(m_area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK |
                                      GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK);
    // Three rows at least: the window may be made small, never empty.
    gtk_widget_set_size_request(m_area, CParamListGeometry::kNameWidth + CParamListGeometry::kMinScaleWidth +
                                            CParamListGeometry::kDisplayWidth + 4 * CParamListGeometry::kPad,
                                std::min(m_count, 3) * CParamListGeometry::kRowHeight);
    gtk_style_context_add_class(gtk_widget_get_style_context(m_area), GTK_STYLE_CLASS_VIEW);
    g_signal_connect(m_area, "draw", G_CALLBACK(DrawList), this);
    g_signal_connect(m_area, "button-press-event", G_CALLBACK(PressList), this);
    g_signal_connect(m_area, "button-release-event", G_CALLBACK(ReleaseList), this);
    g_signal_connect(m_area, "motion-notify-event", G_CALLBACK(MoveOverList), this);
    g_signal_connect(m_area, "scroll-event", G_CALLBACK(ScrollList), this);
    g_signal_connect(m_area, "key-press-event", G_CALLBACK(KeyInList), this);
    g_signal_connect(m_area, "size-allocate", G_CALLBACK(ResizeList), this);
    m_scrollbar = gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, m_adjustment);
    // Three rows or fewer always show whole (the area asks for their
    // height): no scroll bar, whose own least height, taller than a row,
    // would leave a blank strip below one row once the window is sized anew.
    gtk_widget_set_no_show_all(m_scrollbar, m_count <= 3);
    gtk_box_pack_start(GTK_BOX(pRow), m_area, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(pRow), m_scrollbar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(m_box), pRow, TRUE, TRUE, 0);
    g_object_ref(m_area);
    g_object_ref(m_scrollbar);
}

CParamList::~CParamList()
{
    // The window may outlive the list, or go first: the list holds its own
    // references to the widgets it names, and the handlers that know this
    // list are cut here.
    if (m_scrollbarIdle)
        g_source_remove(m_scrollbarIdle);
    if (m_area)
    {
        g_signal_handlers_disconnect_by_data(m_area, this);
        g_object_unref(m_area);
        g_object_unref(m_scrollbar);
    }
    if (m_adjustment)
    {
        g_signal_handlers_disconnect_by_data(m_adjustment, this);
        g_object_unref(m_adjustment);
    }
    g_object_unref(m_noteLabel);
    g_object_unref(m_box);
}

std::unique_ptr<CParamList> CParamList::FillWindow(CHostedPlugin& plugin, GtkWindow* pWindow,
                                                   const std::string& refusal)
{
    auto list = std::make_unique<CParamList>(plugin, refusal.empty() ? std::string()
                                                                     : "The plug-in's editor is not shown: " + refusal);
    gtk_container_add(GTK_CONTAINER(pWindow), list->GetWidget());
    list->FitWindow(pWindow);
    if (list->GetArea())
        gtk_widget_grab_focus(list->GetArea());
    return list;
}

void CParamList::SetNote(const std::string& note)
{
    m_note = note;
    gtk_label_set_text(GTK_LABEL(m_noteLabel), note.c_str());
    gtk_widget_set_visible(m_noteLabel, !note.empty());
}

void CParamList::FitWindow(GtkWindow* pWindow) const
{
    const WindowArea area = MonitorWorkArea(pWindow);
    const int maxWidth = std::max(kMinWidth, area.width - 2 * kScreenMargin);
    const int maxHeight = std::max(4 * CParamListGeometry::kRowHeight, area.height - 2 * kScreenMargin);

    // The title is the plug-in's name: room for it and the frame's buttons.
    const char* title = gtk_window_get_title(pWindow);
    const int titleWidth = title ? TextWidth(GTK_WIDGET(pWindow), title) + 160 : 0;
    int width = std::max(kMinWidth, titleWidth);
    int height = 0;
    if (!m_note.empty())
    {
        int natural = 0;
        gtk_widget_get_preferred_height_for_width(m_noteLabel, std::max(width, kListWidth) - 2 * CParamListGeometry::kPad,
                                                  nullptr, &natural);
        height += natural + 2 * CParamListGeometry::kPad;
    }
    if (m_count > 0)
    {
        width = std::max(width, kListWidth);
        height += m_count * CParamListGeometry::kRowHeight;
    }
    else
    {
        height += 3 * CParamListGeometry::kRowHeight;
    }
    width = std::min(width, maxWidth);
    height = std::min(height, maxHeight);
    gtk_window_set_resizable(pWindow, TRUE);
    gtk_window_set_default_size(pWindow, width, height);
    // A default size counts only for a window never shown: one that showed
    // something else first (an editor's trial that ran out) keeps that size,
    // a few rows high, on every later opening unless resized too.
    gtk_window_resize(pWindow, width, height);
    if (!gtk_widget_get_visible(GTK_WIDGET(pWindow)))
        return;
    HoldSize(pWindow, width, height);
    // Shown, it grows from where it stands: kept inside the work area.
    int x = 0, y = 0;
    gtk_window_get_position(pWindow, &x, &y);
    const int left = std::max(area.x, std::min(x, area.x + area.width - width));
    const int top = std::max(area.y, std::min(y, area.y + area.height - height));
    if (left != x || top != y)
        gtk_window_move(pWindow, left, top);
}

CParamListGeometry CParamList::Geometry() const
{
    return CParamListGeometry(m_count, m_width, m_height, m_adjustment ? gtk_adjustment_get_value(m_adjustment) : 0.0);
}

CParamList::Row CParamList::ReadFromPlugin(int index) const
{
    Row row;
    // Plug-ins from Windows sources write their own code page ("\xB5s"
    // for microseconds), which Pango refuses: DisplayUtf8 takes either.
    row.name = DisplayUtf8(m_plugin.GetParamName(index));
    row.value = m_plugin.GetParameter(index);
    row.display = DisplayUtf8(m_plugin.GetParamDisplay(index)) + " " + DisplayUtf8(m_plugin.GetParamLabel(index));
    return row;
}

const CParamList::Row& CParamList::ReadRow(int index)
{
    auto it = m_rows.find(index);
    if (it == m_rows.end())
        it = m_rows.emplace(index, ReadFromPlugin(index)).first;
    return it->second;
}

void CParamList::ForgetRowsOutOfView()
{
    const CParamListGeometry geometry = Geometry();
    const int first = geometry.FirstInView(), end = geometry.EndInView();
    for (auto it = m_rows.begin(); it != m_rows.end();)
        it = it->first < first || it->first >= end ? m_rows.erase(it) : std::next(it);
}

double CParamList::GetShownValue(int row) const
{
    const auto it = m_rows.find(row);
    return it == m_rows.end() ? -1.0 : it->second.value;
}

const std::string& CParamList::GetShownDisplay(int row) const
{
    static const std::string s_none;
    const auto it = m_rows.find(row);
    return it == m_rows.end() ? s_none : it->second.display;
}

void CParamList::Refresh()
{
    if (!m_area || !gtk_widget_get_mapped(m_area))
        return;
    ForgetRowsOutOfView();
    const CParamListGeometry geometry = Geometry();
    bool changed = false;
    for (int index = geometry.FirstInView(); index < geometry.EndInView(); index++)
    {
        Row now = ReadFromPlugin(index);
        auto it = m_rows.find(index);
        if (it == m_rows.end())
        {
            m_rows.emplace(index, std::move(now));
            changed = true;
        }
        else if (now.value != it->second.value || now.name != it->second.name || now.display != it->second.display)
        {
            it->second = std::move(now);
            changed = true;
        }
    }
    if (changed)
        gtk_widget_queue_draw(m_area);
}

bool CParamList::OnDraw(cairo_t* pCairo)
{
    GtkStyleContext* pStyle = gtk_widget_get_style_context(m_area);
    gtk_render_background(pStyle, pCairo, 0, 0, m_width, m_height);
    ForgetRowsOutOfView();
    const CParamListGeometry geometry = Geometry();
    for (int index = geometry.FirstInView(); index < geometry.EndInView(); index++)
        DrawRow(pCairo, geometry, index);
    return TRUE;
}

void CParamList::DrawRow(cairo_t* pCairo, const CParamListGeometry& geometry, int index)
{
    const Row& row = ReadRow(index);
    GtkStyleContext* pStyle = gtk_widget_get_style_context(m_area);
    GdkRGBA text;
    gtk_style_context_get_color(pStyle, gtk_style_context_get_state(pStyle), &text);
    const GdkRGBA accent = ThemeColour(pStyle, "theme_selected_bg_color", { 0.2, 0.4, 0.8, 1.0 });
    const double top = geometry.RowTop(index);
    const double h = CParamListGeometry::kRowHeight;

    if (index == m_selected)
    {
        // The selected row: a tint of the accent, so the row's own text and
        // scale keep their colours.
        cairo_set_source_rgba(pCairo, accent.red, accent.green, accent.blue, 0.22);
        cairo_rectangle(pCairo, 0, top, m_width, h);
        cairo_fill(pCairo);
    }
    else if (index % 2)
    {
        cairo_set_source_rgba(pCairo, text.red, text.green, text.blue, 0.04);
        cairo_rectangle(pCairo, 0, top, m_width, h);
        cairo_fill(pCairo);
    }
    DrawText(pCairo, m_area, row.name, CParamListGeometry::kPad, top, CParamListGeometry::kNameWidth, text);

    const CParamScale& scale = m_plugin.GetParamScale(index);
    if (scale.GetKind() == CParamScale::Kind::toggle)
        DrawToggle(pCairo, geometry, top, row.value >= 0.5f, text, accent);
    else
        DrawScale(pCairo, geometry, top, row.value, scale.Stops(), text, accent);
    DrawText(pCairo, m_area, row.display, geometry.DisplayLeft(), top, CParamListGeometry::kDisplayWidth, text);
}

void CParamList::OnResize(int width, int height)
{
    m_width = width;
    m_height = height;
    const double upper = double(m_count) * CParamListGeometry::kRowHeight;
    const double value = std::clamp(gtk_adjustment_get_value(m_adjustment), 0.0, std::max(0.0, upper - height));
    gtk_adjustment_configure(m_adjustment, value, 0.0, upper, CParamListGeometry::kRowHeight,
                             std::max(height - CParamListGeometry::kRowHeight, CParamListGeometry::kRowHeight),
                             height);
    // A list that fits whole has nothing to scroll. The bar is shown or
    // hidden from the main loop, not here: the box allocating the area goes
    // on to the children it counted visible before, and a bar shown in
    // between would be given a width read from past that count.
    if (gtk_widget_get_visible(m_scrollbar) != (upper > height) && m_scrollbarIdle == 0)
        m_scrollbarIdle = g_idle_add(IdleScrollbar, this);
}

void CParamList::ShowScrollbarWhenNeeded()
{
    m_scrollbarIdle = 0;
    // The bar's width is not the area's height, so this settles at once.
    gtk_widget_set_visible(m_scrollbar, double(m_count) * CParamListGeometry::kRowHeight > m_height);
}

void CParamList::OnScrolled()
{
    gtk_widget_queue_draw(m_area);
}

void CParamList::Select(int row)
{
    if (row < 0 || row >= m_count)
        return;
    m_selected = row;
    gtk_adjustment_set_value(m_adjustment, Geometry().ScrollToShow(row));
    gtk_widget_queue_draw(m_area);
}

void CParamList::SetValue(int row, double value)
{
    m_plugin.SetParameter(row, float(m_plugin.GetParamScale(row).Snap(value)));
    // The plug-in's own word on what it took and how it reads.
    auto it = m_rows.find(row);
    if (it != m_rows.end())
        it->second = ReadFromPlugin(row);
    gtk_widget_queue_draw(m_area);
}

bool CParamList::OnPress(const GdkEventButton* pEvent)
{
    if (pEvent->type != GDK_BUTTON_PRESS || pEvent->button != 1)
        return FALSE;
    gtk_widget_grab_focus(m_area);
    const CParamListGeometry geometry = Geometry();
    const int row = geometry.RowAt(pEvent->y);
    if (row < 0)
        return TRUE;
    Select(row);
    if (m_plugin.GetParamScale(row).GetKind() == CParamScale::Kind::toggle)
    {
        // A toggle turns over with each press on it: nothing to drag.
        if (geometry.OnToggle(pEvent->x))
            SetValue(row, m_plugin.GetParameter(row) >= 0.5f ? 0.0 : 1.0);
    }
    else if (geometry.OnScale(pEvent->x))
    {
        m_dragRow = row;
        SetValue(row, geometry.ValueAt(pEvent->x));
    }
    return TRUE;
}

bool CParamList::OnMotion(const GdkEventMotion* pEvent)
{
    if (m_dragRow < 0 || !(pEvent->state & GDK_BUTTON1_MASK))
        return FALSE;
    SetValue(m_dragRow, Geometry().ValueAt(pEvent->x));
    return TRUE;
}

bool CParamList::OnRelease(const GdkEventButton* pEvent)
{
    if (pEvent->button != 1)
        return FALSE;
    m_dragRow = -1;
    return TRUE;
}

bool CParamList::OnScroll(const GdkEventScroll* pEvent)
{
    double rows = 0.0;
    switch (pEvent->direction)
    {
    case GDK_SCROLL_UP: rows = -3.0; break;
    case GDK_SCROLL_DOWN: rows = 3.0; break;
    case GDK_SCROLL_SMOOTH: rows = 3.0 * pEvent->delta_y; break;
    default: return FALSE;
    }
    gtk_adjustment_set_value(m_adjustment, gtk_adjustment_get_value(m_adjustment) +
                                               rows * CParamListGeometry::kRowHeight);
    return TRUE;
}

bool CParamList::OnKey(const GdkEventKey* pEvent)
{
    using Move = CParamListGeometry::Move;
    Move move;
    switch (pEvent->keyval)
    {
    case GDK_KEY_Up: case GDK_KEY_KP_Up: move = Move::Up; break;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: move = Move::Down; break;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: move = Move::PageUp; break;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: move = Move::PageDown; break;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: move = Move::Home; break;
    case GDK_KEY_End: case GDK_KEY_KP_End: move = Move::End; break;
    case GDK_KEY_Left: case GDK_KEY_KP_Left: case GDK_KEY_minus: case GDK_KEY_KP_Subtract:
    case GDK_KEY_Right: case GDK_KEY_KP_Right: case GDK_KEY_plus: case GDK_KEY_KP_Add:
    {
        if (m_selected < 0)
            return TRUE;
        const bool down = pEvent->keyval == GDK_KEY_Left || pEvent->keyval == GDK_KEY_KP_Left ||
                          pEvent->keyval == GDK_KEY_minus || pEvent->keyval == GDK_KEY_KP_Subtract;
        SetValue(m_selected, m_plugin.GetParamScale(m_selected).Step(m_plugin.GetParameter(m_selected), down ? -1 : 1));
        return TRUE;
    }
    default: return FALSE;
    }
    Select(Geometry().MoveSelection(m_selected, move));
    return TRUE;
}
