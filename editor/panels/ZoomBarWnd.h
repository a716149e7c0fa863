// CZoomBarWnd: the zoom bar's window: a horizontal track with a round thumb
// at the slider's position (CZoomBar keeps the scale). Dragging the thumb,
// or pressing on the track, sets the editor's zoom to the zoom of the
// pointer's position (the slider's inverse). Main thread.
#pragma once
#include "editor/modifier/ZoomBar.h"
#include "platform/window/Window.h"

class CZoomBarWnd : public CWnd, public CZoomBar
{
public:
    static constexpr int kHeight = 24;

    CZoomBarWnd() = default;
    // Detaches from the model before the window goes.
    ~CZoomBarWnd() override;

    // The track's ends in client pixels: position 0 at the left, 1 at the
    // right.
    int GetTrackLeft() const;
    int GetTrackRight() const;
    // The client x of a position, and the position (0..1) of a client x.
    int PositionToX(double position) const;
    double XToPosition(int x) const;

// Overrides of CWnd
    void OnPaint() override;
    void OnLButtonDown(unsigned flags, CPoint point) override;
    void OnMouseMove(unsigned flags, CPoint point) override;
    void OnLButtonUp(unsigned flags, CPoint point) override;
    void OnCaptureChanged(CWnd* pNewWnd) override;

protected:
    void InvalidateSlider() override;

private:
    // The zoom of the pointer's place goes to the editor (the slider shows
    // the zoom the editor took).
    void ZoomToPoint(CPoint point);

    bool m_dragging = false;
};
