// CZoomBar: what the editor keeps of the zoom bar: its slider scale and the
// two-way link to the editing model. The bar window derives from it and
// repaints the slider in InvalidateSlider.
#pragma once
#include "editor/geometry/ZoomSlider.h"

class CSchematicModifier;

class CZoomBar
{
public:
    CZoomBar() = default;
    // Detaches from the model, so that it never calls a bar that is gone.
    virtual ~CZoomBar();
    CZoomBar(const CZoomBar&) = delete;
    CZoomBar& operator=(const CZoomBar&) = delete;

    // Two-way, as CNavigatorPanel::SetModifier.
    void SetModifier(CSchematicModifier* pModifier);
    CSchematicModifier* GetModifier() const { return m_pModifier; }

    // The slider shows the zoom; then the slider is repainted.
    void SetZoom(float zoom);
    // The slider's range and step, then the zoom shown; then repainted.
    void SetRange(float zoom, float min, float max, float step);
    const CZoomSlider& GetSlider() const { return m_slider; }

protected:
    // The window's: the slider must be drawn again.
    virtual void InvalidateSlider();

private:
    CSchematicModifier* m_pModifier = nullptr;  // not owned
    CZoomSlider m_slider;
};
