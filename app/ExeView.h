// CEXEView: the run-time's one view, inside the frame: it owns the
// schematic window that shows the top module's front panel, loads the
// document on its first timer tick with LOADING and a progress bar, builds
// the device menus and fits the frame, switches full screen, shows the
// context menu and turns the components' notifications into frame and
// view actions.
#pragma once
#include "platform/window/Window.h"
#include "window/SchematicWnd.h"

#include <functional>
#include <memory>

class CEXEDoc;
class CMainFrame;

namespace gfx
{
class Bitmap;
}

// Where one progress step draws: the grey rest and the dark done part
// (empty rectangles draw nothing).
struct CProgressBarRects
{
    CRect rest;
    CRect done;
};

// One load step of the progress bar in a w x h view: count becomes
// min(old + 1, total); true (and the rectangles) only when the whole
// percentage grew, which happens at most 100 times per load. Nothing for a
// total of 0 or less.
bool ProgressStepRects(int total, int& count, int width, int height, CProgressBarRects& rects);

// Main thread.
class CEXEView : public CWnd
{
public:
    static constexpr TimerId kLoadTimer = 99;
    static constexpr unsigned kLoadDelayMs = 200;
    static constexpr int kSchematicWndId = 1;
    // Notification codes from the schematic's components.
    static constexpr int32_t kNotifyFullScreen = 5;
    static constexpr int32_t kNotifyZoom25 = 6;
    static constexpr int32_t kNotifyZoom200 = 12;
    static constexpr int32_t kNotifyFitScreen = 13;
    static constexpr int32_t kNotifyQuit = 999;

    CEXEView(CEXEDoc& doc, CMainFrame& frame);
    ~CEXEView() override;

    // The view fills the frame's client area; the schematic window is its
    // child 1, hidden until a panel is loaded.
    bool Create();
    // Attaches the engine, starts the 200 ms load timer.
    void OnInitialUpdate();
    // Runs after the first tick's load and fit (the run-time reports what
    // plays from here).
    void SetLoadedCallback(std::function<void()> callback) { m_loaded = std::move(callback); }
    // Runs at every load step, after the progress bar (a test hook).
    void SetStepObserver(std::function<void()> observer) { m_stepObserver = std::move(observer); }

    // The first tick: load, menus, switches, fit.
    void LoadDocument();
    void ProgressStep();
    void ToggleFullScreen(bool topmost);
    void CentreSchematicWindow();
    // 1: centre (full screen), repaint everything; 2: fill the frame;
    // others: redraw the schematic window.
    void OnUpdate(int hint);

    bool IsLoading() const { return m_loading; }
    bool IsFullScreen() const { return m_fullScreen; }
    bool IsCentring() const { return m_centre; }
    int GetProgressCount() const { return m_progressCount; }
    CSchematicWnd& GetSchematicWnd() { return m_schematicWnd; }

// Overrides of CWnd
    int OnCreate() override;
    void OnSize(int width, int height) override;
    bool OnEraseBkgnd(gfx::Graphics& graphics) override;
    void OnPaint() override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnRButtonDown(unsigned flags, CPoint point) override;
    void OnTimer(TimerId id) override;
    bool OnCommand(unsigned id, unsigned code, CWnd* pFrom) override;
    intptr_t OnNotify(uintptr_t wParam, CNotifyRecord& record) override;

private:
    void OnToggleCentre();
    void OnExit();
    void OnEscape();
    void FillBackground(gfx::Graphics& graphics);
    void DrawLoading(gfx::Graphics& graphics);
    void RepaintAll();
    // The keyboard to the schematic window when it is shown.
    void FocusSchematicWnd();

    CEXEDoc& m_doc;
    CMainFrame& m_frame;
    CSchematicWnd m_schematicWnd;
    bool m_loading = true;
    bool m_fullScreen = false;
    bool m_centre = true;
    bool m_eraseRequested = false;
    int m_progressCount = 0;
    CRect m_framedPlacement;            // the frame's client area before full screen
    std::unique_ptr<gfx::Bitmap> m_loadingBitmap;
    std::unique_ptr<gfx::Bitmap> m_emptyBitmap;
    std::function<void()> m_loaded;
    std::function<void()> m_stepObserver;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
