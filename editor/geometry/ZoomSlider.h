// CZoomSlider: the zoom bar's slider scale: a zoom between a minimum and a
// maximum shown at a logarithmic position 0..1, so that small zooms get
// room. The zoom bar window draws it and reads the position.
#pragma once

class CZoomSlider
{
public:
    // Stores the three values; min > max are swapped.
    void SetRange(double min, double max, double step);
    // log(1 + 99 (z - min) / (max - min)) / log(100) when max - min > 0 and
    // step > 0, else 0 (not clamped).
    double ZoomToPosition(double zoom) const;
    // The inverse for a position clamped to 0..1: min + (max - min) x
    // (100^position - 1) / 99; min when the range or step is not positive.
    double PositionToZoom(double position) const;
    // The position of the zoom, clamped to 0..1.
    void SetZoom(double zoom);
    double GetPosition() const { return m_position; }
    // True when the flag changed (the slider must be drawn again).
    bool SetActive(bool active);
    bool IsActive() const { return m_active; }

private:
    double m_min = 1.0;
    double m_max = 200.0;
    double m_step = 0.01;
    double m_position = 0.0;
    bool m_active = false;
};
