// CParamList: a hosted plug-in's parameters as a scrolled list (name, a
// scale that moves as the parameter does or a toggle's box, the plug-in's
// display text), shown in its window when its own editor is not (both
// hosts, VST 2 and LV2, use it). One drawing area draws only the rows in
// view and asks the plug-in only for their texts, so a plug-in of 20,000
// parameters opens as fast as one of 20. CParamListGeometry is the list's arithmetic, without GTK.
#pragma once
#include "platform/vst/HostedPlugin.h"

#include <map>
#include <memory>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkAdjustment GtkAdjustment;
typedef struct _GtkWindow GtkWindow;
typedef struct _GdkEventButton GdkEventButton;
typedef struct _GdkEventMotion GdkEventMotion;
typedef struct _GdkEventScroll GdkEventScroll;
typedef struct _GdkEventKey GdkEventKey;
typedef struct _cairo cairo_t;

// Rows, columns and keyboard moves of the list: a viewport of `height`
// pixels over `count` rows of kRowHeight, scrolled down by `scroll` pixels.
class CParamListGeometry
{
public:
    static constexpr int kRowHeight = 26;
    static constexpr int kPad = 8;
    static constexpr int kNameWidth = 170;
    static constexpr int kDisplayWidth = 130;
    static constexpr int kMinScaleWidth = 120;
    static constexpr int kKnob = 12;     // the scale's knob, as wide as high

    enum class Move { Up, Down, PageUp, PageDown, Home, End };

    CParamListGeometry(int count, int width, int height, double scroll);

    double MaxScroll() const;
    // Rows [FirstInView, EndInView) show (wholly or in part).
    int FirstInView() const;
    int EndInView() const;
    // Rows wholly in view: a page for the page keys (at least one).
    int RowsPerPage() const;
    // The row under a point of the viewport; -1 under none.
    int RowAt(double y) const;
    // A row's top in the viewport.
    double RowTop(int row) const;
    // The least scroll from the present one that shows the row whole.
    double ScrollToShow(int row) const;
    // The row a key selects from `selected` (-1: none selected yet).
    int MoveSelection(int selected, Move move) const;

    // Columns: the scale takes the width left between name and display.
    int ScaleLeft() const { return kPad + kNameWidth + kPad; }
    int ScaleWidth() const;
    int DisplayLeft() const { return ScaleLeft() + ScaleWidth() + kPad; }
    // The value (0 to 1) a press or drag at x on the scale sets.
    double ValueAt(double x) const;
    // Where the knob's centre stands for a value.
    double KnobCentre(double value) const;
    // Whether x is on the scale (its knob's reach included).
    bool OnScale(double x) const;
    // Whether x is on a toggle's box (drawn at the scale's left).
    bool OnToggle(double x) const;

private:
    int m_count;
    int m_width;
    int m_height;
    double m_scroll;
};

// Main thread only. Lives as long as its widget (the window owning it
// destroys both); the plug-in outlives it.
class CParamList
{
public:
    // A step of the arrow keys on the selected row's value (a continuous one).
    static constexpr double kKeyStep = CParamScale::kKeyStep;
    // A stepped scale's stops are marked when they stand this far apart.
    static constexpr double kLeastStopGap = 5.0;
    // The window's height stays this far inside the monitor's work area.
    static constexpr int kScreenMargin = 60;
    // Wide enough for a row's three columns; at least this for any title.
    static constexpr int kListWidth = 560;
    static constexpr int kMinWidth = 320;
    // A shown window's new size is asked for again when its window manager
    // answers another within this time, at most this many times.
    static constexpr int kHoldMs = 1000;
    static constexpr int kHoldAsks = 3;

    // note: a line above the list saying something of the plug-in (its
    // editor refused and why); empty for none.
    CParamList(CHostedPlugin& plugin, const std::string& note);
    ~CParamList();
    CParamList(const CParamList&) = delete;
    CParamList& operator=(const CParamList&) = delete;

    // What goes into the window.
    GtkWidget* GetWidget() const { return m_box; }
    // Sizes the window for the list: the rows' height, capped inside the
    // monitor's work area; wide enough for its title; resizable.
    void FitWindow(GtkWindow* pWindow) const;
    void SetNote(const std::string& note);
    // The plug-in's list made the window's content, the window sized for it
    // and the keyboard's focus on it; a refusal (why the plug-in's own
    // editor is not shown) is its first line unless empty.
    static std::unique_ptr<CParamList> FillWindow(CHostedPlugin& plugin, GtkWindow* pWindow,
                                                  const std::string& refusal);
    const std::string& GetNote() const { return m_note; }

    // Idle time: the rows in view take the plug-in's present values and texts.
    void Refresh();

    int GetCount() const { return m_count; }
    // The drawing area (keys, presses and wheel go to it) and its scroll bar.
    GtkWidget* GetArea() const { return m_area; }
    GtkWidget* GetScrollbar() const { return m_scrollbar; }
    GtkAdjustment* GetAdjustment() const { return m_adjustment; }
    CParamListGeometry Geometry() const;
    int GetSelected() const { return m_selected; }
    // Rows whose texts were read from the plug-in (those in view when last
    // drawn or refreshed).
    int GetRowsRead() const { return int(m_rows.size()); }
    // A row's value as the list shows it (-1 when the row is not in view).
    double GetShownValue(int row) const;
    const std::string& GetShownDisplay(int row) const;

    // The user's ways in (the signal handlers; tests call them too).
    bool OnDraw(cairo_t* pCairo);
    bool OnPress(const GdkEventButton* pEvent);
    bool OnRelease(const GdkEventButton* pEvent);
    bool OnMotion(const GdkEventMotion* pEvent);
    bool OnScroll(const GdkEventScroll* pEvent);
    bool OnKey(const GdkEventKey* pEvent);
    void OnResize(int width, int height);
    void OnScrolled();
    // Idle time after a resize: the scroll bar shows when the rows do not fit.
    void ShowScrollbarWhenNeeded();

private:
    struct Row
    {
        std::string name;
        std::string display;
        float value = 0.0f;
    };

    Row ReadFromPlugin(int index) const;
    const Row& ReadRow(int index);
    void ForgetRowsOutOfView();
    void Select(int row);
    void SetValue(int row, double value);
    void DrawRow(cairo_t* pCairo, const CParamListGeometry& geometry, int index);

    CHostedPlugin& m_plugin;
    int m_count;
    std::string m_note;
    GtkWidget* m_box = nullptr;
    GtkWidget* m_noteLabel = nullptr;
    GtkWidget* m_area = nullptr;
    GtkWidget* m_scrollbar = nullptr;
    GtkAdjustment* m_adjustment = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_selected = -1;
    int m_dragRow = -1;             // the row whose scale the pointer holds
    unsigned m_scrollbarIdle = 0;   // the idle that shows or hides the scroll bar
    std::map<int, Row> m_rows;      // texts read, by parameter index
};
