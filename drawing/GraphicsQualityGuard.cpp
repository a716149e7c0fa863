// GraphicsQualityGuard.
#include "drawing/GraphicsQualityGuard.h"

#include "platform/graphics/Graphics.h"

GraphicsQualityGuard::GraphicsQualityGuard(gfx::Graphics& graphics) : m_pGraphics(&graphics)
{
    // Both modes are read before either is set, since the destructor can only put back what was
    // saved here.
    m_smoothing = graphics.GetSmoothingMode();
    m_textHint = graphics.GetTextRenderingHint();
    graphics.SetSmoothingMode(gfx::SmoothingModeHighQuality);
    graphics.SetTextRenderingHint(gfx::TextRenderingHintAntiAlias);
}

GraphicsQualityGuard::~GraphicsQualityGuard()
{
    // The Graphics is borrowed, not owned, so it must outlive the guard.
    m_pGraphics->SetSmoothingMode(static_cast<gfx::SmoothingMode>(m_smoothing));
    m_pGraphics->SetTextRenderingHint(static_cast<gfx::TextRenderingHint>(m_textHint));
}
