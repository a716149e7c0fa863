// CVQCustomDlg: the modal window in which a Custom Dialog component shows
// the view on its output at 8 pixels per grid unit and takes the mouse. The
// engine knows it as its current custom dialog while it runs, so redraw
// requests of the component repaint it (InvalidateAll). Main thread.
#pragma once
#include "audio/RedrawQueue.h"
#include "platform/window/Dialog.h"

#include <cstdint>

class CInstCustomDlg;

class CVQCustomDlg : public CDialog, public CModalRedrawTarget
{
public:
    // The client size until the component gives one.
    static constexpr int kDefaultSize = 100;
    static constexpr float kScale = 8.0f;

    explicit CVQCustomDlg(CWnd* pParent = nullptr);
    ~CVQCustomDlg() override { DestroyWindow(); }

    // The component shown; null shows nothing and sends nothing.
    void SetComponent(CInstCustomDlg* pComponent) { m_pComponent = pComponent; }
    CInstCustomDlg* GetComponent() const { return m_pComponent; }
    bool IsPressed() const { return m_pressed != 0; }

    void InvalidateAll() override;

    // The view is drawn over a fill of its own: no separate erase.
    bool OnEraseBkgnd(gfx::Graphics&) override { return true; }
    void OnPaint() override;
    void OnLButtonDown(unsigned flags, CPoint point) override;
    void OnLButtonUp(unsigned flags, CPoint point) override;
    void OnMouseMove(unsigned flags, CPoint point) override;

private:
    // The event record at point (grid point = pixels / 8) to the component.
    void SendMouse(int kind, CPoint point);
    bool HitsControl(CPoint point) const;

    uint8_t m_pressed = 0;      // the left button went down on the control
    CInstCustomDlg* m_pComponent = nullptr;
};
