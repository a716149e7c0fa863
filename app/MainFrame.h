// CMainFrame: the run-time's top-level window: a fixed-size frame whose
// client area is the exported front panel at the chosen zoom, its zoom
// levels and Fit Screen, its menu bar and accelerators, and its caption.
// The view inside it (ExeView.h) loads and shows the schematic.
#pragma once
#include "platform/base/String.h"
#include "platform/window/Window.h"

#include <functional>

class CEXEDoc;
class CEXEView;

// Main thread. Made once after the document; destroyed at exit.
class CMainFrame : public CWnd
{
public:
    CMainFrame();
    ~CMainFrame() override;

    // The window at CalcFrameSize(1) near the screen's top-left corner,
    // transparent for a full-screen start, with the menu bar unless option
    // bit 0 is set. backend: Automatic (GTK with a display).
    bool Create(WindowBackend backend = WindowBackend::Automatic);

    // The client size for the start-up header's size times factor,
    // truncated; never below 1 x 1 (a negative header size stays the
    // document's, but no window is smaller than a pixel).
    struct CFrameSize
    {
        int cx = 0;
        int cy = 0;
    };
    CFrameSize CalcFrameSize(float factor) const;
    // Resizes the client area for factor and keeps the document's zoom in
    // step; the view follows (hint 2) unless full screen.
    void ApplyZoom(float factor);
    // Fit mode: min(monitor width / header width, monitor height / header
    // height) of the frame's monitor, each header size taken as at least
    // 1; else the factor of the zoom index.
    float GetZoom() const;

    void SetDocument(CEXEDoc* pDoc) { m_pDoc = pDoc; }
    CEXEDoc* GetDocument() const { return m_pDoc; }
    // The title string the document gives the frame (UpdateTitle); the
    // caption is not made from it.
    void SetTitle(const CString& title) { m_title = title; }
    const CString& GetTitle() const { return m_title; }
    void SetView(CEXEView* pView) { m_pView = pView; }
    CEXEView* GetView() const { return m_pView; }

    // The zoom commands, Fit Screen and the fit after the load.
    void OnZoom(unsigned command);
    void OnFitScreen();
    void OnFitToDocument();
    void OnLeaveFullScreen();
    void OnEnterFullScreen();
    bool IsFullScreenMode() const { return m_fullScreen; }
    bool IsFitMode() const { return m_fitMode; }
    int GetZoomIndex() const { return m_zoomIndex; }
    // The check mark of a zoom or Fit Screen item.
    bool IsCommandChecked(unsigned command) const;
    // Sets the check marks of the menu bar and shows it again.
    void UpdateMenuBar();
    // The executable's file name up to its first dot; "Application" when
    // the module path is empty or has no folder.
    static CString CaptionFromModulePath(const CString& modulePath);
    void OnUpdateFrameTitle();

    // Runs once the frame's window has been destroyed (closing the frame
    // ends the run: the run-time quits its loop here). Not from the
    // destructor.
    void SetClosedCallback(std::function<void()> callback) { m_closed = std::move(callback); }

    // The view's load has ended: a close asked for meanwhile happens now.
    void OnLoadFinished();

    // The monitor the frame lies on (by its top-left corner), else the
    // primary one.
    CRect GetFrameMonitor() const;

// Overrides of CWnd
    bool OnCommand(unsigned id, unsigned code, CWnd* pFrom) override;
    bool TranslateAccelerator(unsigned vk) override;
    // The keyboard belongs to the view (and through it to the panel): a
    // frame that takes the focus passes it on.
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnClose() override;
    void OnDestroy() override;

private:
    void SendViewUpdate(int hint);

    CEXEDoc* m_pDoc = nullptr;          // not owned
    CEXEView* m_pView = nullptr;        // not owned
    CString m_title;
    bool m_fullScreen = false;
    int m_zoomIndex = 1;
    bool m_fitMode = false;
    bool m_fitOnFullScreen = false;
    bool m_closePending = false;        // a close that waits for the load
    std::function<void()> m_closed;     // the frame's window has gone
};
