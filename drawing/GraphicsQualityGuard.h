// GraphicsQualityGuard: for the length of a scope, a Graphics draws shapes
// smoothed and text anti-aliased; the previous modes come back at the end
// of the scope, also when it is left by an exception.
#pragma once

namespace gfx
{
class Graphics;
}

class GraphicsQualityGuard
{
public:
    // Saves the smoothing mode and the text rendering hint, then sets
    // smoothing mode 2 (high quality) and hint 4 (anti-alias).
    explicit GraphicsQualityGuard(gfx::Graphics& graphics);
    ~GraphicsQualityGuard();
    GraphicsQualityGuard(const GraphicsQualityGuard&) = delete;
    GraphicsQualityGuard& operator=(const GraphicsQualityGuard&) = delete;

private:
    gfx::Graphics* m_pGraphics;
    int m_smoothing = -1;
    int m_textHint = 0;
};
