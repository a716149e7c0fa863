// CZoomBar: the zoom bar's slider and its link to the editing model.
#include "editor/modifier/ZoomBar.h"

#include "editor/modifier/SchematicModifier.h"

CZoomBar::~CZoomBar()
{
    SetModifier(nullptr);
}

void CZoomBar::SetModifier(CSchematicModifier* pModifier)
{
    if (pModifier == m_pModifier)
        return;
    CSchematicModifier* pOld = m_pModifier;
    // Stored first: the model calls back here, and must find it done.
    m_pModifier = pModifier;
    if (pOld && pOld->GetZoomBar() == this)
        pOld->SetZoomBar(nullptr);
    if (pModifier)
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
