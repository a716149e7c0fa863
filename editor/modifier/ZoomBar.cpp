// CZoomBar: the zoom bar's slider and its link to the editing model.
#include "editor/modifier/ZoomBar.h"

#include "editor/modifier/SchematicModifier.h"
#include "editor/modifier/TwoWayLink.h"

// Ties the bar and the model to each other. Each model change goes through SetModifier, where
// asking for the model already held does nothing, which ends the mutual calls.
CZoomBar::~CZoomBar()
{
    SetModifier(nullptr);
}

void CZoomBar::SetModifier(CSchematicModifier* pModifier)
{
    const bool changed = SwitchLink(m_pModifier, pModifier, [this](CSchematicModifier* pOld) {
        // An old model that already has another bar keeps it.
        if (pOld->GetZoomBar() == this)
            pOld->SetZoomBar(nullptr);
    });
    if (changed && pModifier)
        pModifier->SetZoomBar(this);
}

void CZoomBar::SetZoom(float zoom)
{
    m_slider.SetZoom(zoom);
    InvalidateSlider();
}

void CZoomBar::SetRange(float zoom, float min, float max, float step)
{
    m_slider.SetRange(min, max, step);
    m_slider.SetZoom(zoom);
    InvalidateSlider();
}

void CZoomBar::InvalidateSlider()
{
}
