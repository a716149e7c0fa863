// Transforms, clip, loop and smoothing around the pass-on to output 0.
#include "components/gui/InstDrawTransforms.h"

#include "components/gui/DrawSupport.h"
#include "core/InstFactory.h"
#include "core/MouseEvent.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Matrix.h"
#include "platform/graphics/Region.h"

#include <algorithm>
#include <cmath>

namespace
{
// Used to turn degrees into radians for the sine and cosine calls; RotateTransform takes the
// degrees as they are.
constexpr float kPi = 3.14159265358979f;

// The box of four corners.
Area BoundingBox(const float* xs, const float* ys)
{
    // The corners may come in any order, and the width and height never come out negative: xs of
    // 4, -2, 4, -2 give left -2 and width 6.
    const float left = std::min({ xs[0], xs[1], xs[2], xs[3] });
    const float right = std::max({ xs[0], xs[1], xs[2], xs[3] });
    const float top = std::min({ ys[0], ys[1], ys[2], ys[3] });
    const float bottom = std::max({ ys[0], ys[1], ys[2], ys[3] });
    return Area { left, top, right - left, bottom - top };
}

// Runs pass with the event's m_x, m_y set to (x, y) and puts them back.
template <class Pass>
void WithEventPoint(MouseEvent* pEvent, float x, float y, Pass pass)
{
    // The event is changed in place, so the old point must be saved first and restored once pass
    // returns. Otherwise the caller would go on with coordinates meant for the chain behind.
    // Nested transforms each restore their own level.
    const float oldX = pEvent->m_x;
    const float oldY = pEvent->m_y;
    pEvent->m_x = x;
    pEvent->m_y = y;
    pass();
    pEvent->m_x = oldX;
    pEvent->m_y = oldY;
}
}

// ---- CInstDrawTranslate ----

void CInstDrawTranslate::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                                  float scale, int inIndex, void* pContext, const Area* pClip)
{
    // Unlike the shapes, a transform without a Graphics ends the chain here instead of passing the
    // draw on.
    if (inIndex != 0 || !pGraphics)
        return;
    // These are pixels, while the hit test, mouse and area methods below use the same inputs
    // unscaled: 2 units at scale 8 are 16 pixels here.
    const float dx = PullFloat(this, 1, NewTriggerId()) * scale;
    const float dy = PullFloat(this, 2, NewTriggerId()) * scale;
    gfx::Matrix saved;
    pGraphics->GetTransform(&saved);
    // The shift in the Graphics' own space: through the linear part only.
    float m[6];
    // Elements 0 to 3 are the linear part, 4 and 5 the translation. The translation is left out
    // because a shift is a direction, not a position.
    saved.GetElements(m);
    const gfx::Matrix linear(m[0], m[1], m[2], m[3], 0, 0);
    gfx::PointF shift(dx, dy);
    // If the Graphics is already scaled by 2, a shift of 16 becomes 32. Appending that gives the
    // same result as shifting the content before the existing transform.
    linear.TransformPoints(&shift);
    pGraphics->TranslateTransform(shift.X, shift.Y, gfx::MatrixOrderAppend);
    // The clip moves against the shift so that it is expressed in the moved content's coordinates:
    // x of 100 with a shift of 16 becomes 84. The local must stay in scope during PassDraw, and a
    // null clip stays null.
    Area movedClip;
    if (pClip)
        movedClip = Area { pClip->x - dx, pClip->y - dy, pClip->width, pClip->height };
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip ? &movedClip : nullptr);
    // Restores the transform so that the shift affects only the chain behind this component.
    pGraphics->SetTransform(&saved);
}

bool CInstDrawTranslate::L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex)
{
    // The point moves opposite to the drawing: with a shift of 3, a point at 10 is tested as 7 by
    // the chain behind.
    const float dx = PullFloat(this, 1, NewTriggerId());
    const float dy = PullFloat(this, 2, NewTriggerId());
    return CInstDrawBase::L2R_HitTest(flag, passId, x - dx, y - dy, inIndex);
}

void CInstDrawTranslate::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex)
{
    const float dx = PullFloat(this, 1, NewTriggerId());
    const float dy = PullFloat(this, 2, NewTriggerId());
    // Both new coordinates are worked out before the event is changed, and the original point is
    // back when this returns.
    WithEventPoint(pEvent, pEvent->m_x - dx, pEvent->m_y - dy,
                   [&] { CInstDrawBase::L2R_Mouse(passId, pEvent, inIndex); });
}

void CInstDrawTranslate::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex)
{
    if (!pArea)
        return;
    // Areas travel back towards the View, so the shift is added here where the hit test subtracts
    // it. The pulls use the caller's trigger id, not new ones.
    const Area moved { pArea->x + PullFloat(this, 1, triggerId), pArea->y + PullFloat(this, 2, triggerId),
                       pArea->width, pArea->height };
    CInstDrawBase::R2L_InvalidateArea(triggerId, &moved, outIndex);
}

bool CInstDrawTranslate::R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH,
                                        int outIndex)
{
    // Work is done on local copies, so the caller's four values stay as they were when the base
    // call returns false.
    float x = *pX + PullFloat(this, 1, triggerId);
    float y = *pY + PullFloat(this, 2, triggerId);
    float w = *pW;
    float h = *pH;
    if (!CInstDrawBase::R2L_GetWndArea(triggerId, &x, &y, &w, &h, outIndex))
        return false;
    *pX = x;
    *pY = y;
    *pW = w;
    *pH = h;
    return true;
}

// ---- CInstDrawScale ----

bool CInstDrawScale::PullFactors(float* pSx, float* pSy)
{
    *pSx = PullFloat(this, 1, NewTriggerId());
    *pSy = PullFloat(this, 2, NewTriggerId());
    // Zero is refused because the hit test and mouse methods divide by the factors. NaN passes the
    // comparisons with 0, so the finite check has to catch it. Negative factors are allowed and
    // mirror the drawing. Both outputs are written even when the result is false.
    return *pSx != 0 && *pSy != 0 && std::isfinite(*pSx) && std::isfinite(*pSy);
}

void CInstDrawScale::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                              float scale, int inIndex, void* pContext, const Area* pClip)
{
    float sx = 0;
    float sy = 0;
    // A singular transform shows nothing and would leave the surface's
    // state unusable: the chain behind is skipped instead.
    if (inIndex != 0 || !pGraphics || !PullFactors(&sx, &sy))
        return;
    gfx::Matrix saved;
    pGraphics->GetTransform(&saved);
    // Appending applies the factors after the transform already present, including its
    // translation: an existing offset of 10 with a factor of 2 becomes 20.
    pGraphics->ScaleTransform(sx, sy, gfx::MatrixOrderAppend);
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
    pGraphics->SetTransform(&saved);
}

bool CInstDrawScale::L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex)
{
    float sx = 0;
    float sy = 0;
    // The factors are checked first, so no division happens with unusable ones and the test simply
    // misses. With a factor of 2, a point at 6 is tested as 3.
    return PullFactors(&sx, &sy) && CInstDrawBase::L2R_HitTest(flag, passId, x / sx, y / sy, inIndex);
}

void CInstDrawScale::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex)
{
    float sx = 0;
    float sy = 0;
    // With unusable factors the event goes no further, matching the draw, which shows nothing
    // then.
    if (!PullFactors(&sx, &sy))
        return;
    WithEventPoint(pEvent, pEvent->m_x / sx, pEvent->m_y / sy,
                   [&] { CInstDrawBase::L2R_Mouse(passId, pEvent, inIndex); });
}

void CInstDrawScale::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex)
{
    float sx = 0;
    float sy = 0;
    if (!pArea || !PullFactors(&sx, &sy))
        return;
    // All four corners are scaled and boxed again because a negative factor swaps the edges: x 1
    // and width 2 with a factor of -1 give edges at -1 and -3, so the box starts at -3 with width
    // 2.
    const float xs[4] = { pArea->x * sx, (pArea->x + pArea->width) * sx, pArea->x * sx,
                          (pArea->x + pArea->width) * sx };
    const float ys[4] = { pArea->y * sy, pArea->y * sy, (pArea->y + pArea->height) * sy,
                          (pArea->y + pArea->height) * sy };
    const Area scaled = BoundingBox(xs, ys);
    CInstDrawBase::R2L_InvalidateArea(triggerId, &scaled, outIndex);
}

// ---- CInstDrawRotate ----

void CInstDrawRotate::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                               float scale, int inIndex, void* pContext, const Area* pClip)
{
    if (inIndex != 0 || !pGraphics)
        return;
    const float ox = PullFloat(this, 1, NewTriggerId());
    const float oy = PullFloat(this, 2, NewTriggerId());
    const float angle = PullFloat(this, 3, NewTriggerId());
    gfx::Matrix saved;
    pGraphics->GetTransform(&saved);
    // The pivot through the transform already on the Graphics.
    gfx::PointF pivot(ox * scale, oy * scale);
    saved.TransformPoints(&pivot);
    pivot.X -= originX;
    pivot.Y -= originY;
    // The order matters: bring the pivot to zero, turn, then move it back, so the pivot itself
    // stays in place. Each step is appended and so acts after the previous one.
    pGraphics->TranslateTransform(-pivot.X, -pivot.Y, gfx::MatrixOrderAppend);
    pGraphics->RotateTransform(angle, gfx::MatrixOrderAppend);
    pGraphics->TranslateTransform(pivot.X, pivot.Y, gfx::MatrixOrderAppend);
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
    pGraphics->SetTransform(&saved);
}

// Undoes the rotation for one point by taking its distance and direction from the pivot and
// subtracting the angle. With the pivot at (0, 0) and 90 degrees, (0, 2) goes back to (2, 0). The
// point is written only on success.
bool CInstDrawRotate::TurnBack(float* pX, float* pY)
{
    const float ox = PullFloat(this, 1, NewTriggerId());
    const float oy = PullFloat(this, 2, NewTriggerId());
    const float angle = PullFloat(this, 3, NewTriggerId());
    const float dx = *pX - ox;
    const float dy = *pY - oy;
    const float r = std::sqrt(dx * dx + dy * dy);
    // At the pivot the distance is 0 and there is no direction to divide out, so the result is
    // false. The negated comparison also catches NaN.
    if (!(r > 0) || !std::isfinite(r) || !std::isfinite(angle))
        return false;
    // Rounding can push the ratio just past 1, where acos gives NaN, hence the clamp. As acos
    // covers only 0 to pi, the sign of dy then picks the half of the circle.
    float phi = std::acos(std::clamp(dx / r, -1.0f, 1.0f));
    if (dy < 0)
        phi = -phi;
    const float turned = phi - angle * kPi / 180.0f;
    *pX = ox + r * std::cos(turned);
    *pY = oy + r * std::sin(turned);
    return true;
}

bool CInstDrawRotate::L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex)
{
    // x and y are this method's own copies, so turning them back does not affect the caller.
    return TurnBack(&x, &y) && CInstDrawBase::L2R_HitTest(flag, passId, x, y, inIndex);
}

void CInstDrawRotate::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex)
{
    float x = pEvent->m_x;
    float y = pEvent->m_y;
    // The event is still untouched here, so a point that cannot be turned back leaves it as it was
    // and ends the call.
    if (!TurnBack(&x, &y))
        return;
    WithEventPoint(pEvent, x, y, [&] { CInstDrawBase::L2R_Mouse(passId, pEvent, inIndex); });
}

void CInstDrawRotate::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex)
{
    if (!pArea)
        return;
    const float ox = PullFloat(this, 1, NewTriggerId());
    const float oy = PullFloat(this, 2, NewTriggerId());
    // Areas go from the content towards the View, so this turns forward by the angle, the reverse
    // of TurnBack.
    const float a = PullFloat(this, 3, NewTriggerId()) * kPi / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float cornersX[4] = { pArea->x, pArea->x + pArea->width, pArea->x, pArea->x + pArea->width };
    const float cornersY[4] = { pArea->y, pArea->y, pArea->y + pArea->height, pArea->y + pArea->height };
    float xs[4];
    float ys[4];
    for (int i = 0; i < 4; i++)
    {
        const float dx = cornersX[i] - ox;
        const float dy = cornersY[i] - oy;
        // The usual rotation about the pivot: with the pivot at (0, 0) and 90 degrees, the corner
        // (2, 0) lands on (0, 2).
        xs[i] = ox + dx * c - dy * s;
        ys[i] = oy + dx * s + dy * c;
    }
    // The upright box around the turned corners can be larger than the area itself: a 2 by 2
    // square turned by 45 degrees needs about 2.83 each way.
    const Area box = BoundingBox(xs, ys);
    CInstDrawBase::R2L_InvalidateArea(triggerId, &box, outIndex);
}

// ---- CInstDrawClip ----

void CInstDrawClip::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                             float scale, int inIndex, void* pContext, const Area* pClip)
{
    if (inIndex != 0)
        return;
    const Area* pArea = PullArea(this, 1, passId);
    // Without an Area there is nothing to clip to, so the draw goes on under the clip already set.
    if (!pArea || !pGraphics)
    {
        PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
        return;
    }
    const int mode = PullInt(this, 2, passId);
    // Xor is the result for modes above 3, which reach the empty default; negative modes are
    // treated as 0, Intersect.
    gfx::CombineMode combine = gfx::CombineModeXor;
    switch (mode <= 0 ? 0 : mode)
    {
    case 0: combine = gfx::CombineModeIntersect; break;
    case 1: combine = gfx::CombineModeUnion; break;
    case 2: combine = gfx::CombineModeComplement; break;
    case 3: combine = gfx::CombineModeExclude; break;
    default: break;
    }
    // The region has to be saved before SetClip combines it with the Area, since the old clip
    // cannot be derived from the result.
    gfx::Region saved;
    pGraphics->GetClip(&saved);
    pGraphics->SetClip(AreaToPixels(*pArea, originX, originY, scale), combine);
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
    // Replace is needed here: any combining mode would mix the saved region with the loop's or
    // shape's current clip instead of restoring it.
    pGraphics->SetClip(&saved, gfx::CombineModeReplace);
}

// ---- CInstDrawLoop ----

void CInstDrawLoop::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                             float scale, int inIndex, void* /*pContext*/, const Area* pClip)
{
    if (inIndex != 0)
        return;
    const float start = PullFloat(this, 1, NewTriggerId());
    const float step = PullFloat(this, 2, NewTriggerId());
    const float end = PullFloat(this, 3, NewTriggerId());
    // An empty range draws nothing, not even the chain behind, and a step of 0 would never move
    // the value towards the end.
    if (end <= start || step == 0)
        return;
    float current = start;
    int passes = 0;
    do
    {
        // The order matters: the value is stored first, then output 1 announces it, then the chain
        // draws. Whatever pulls output 1 during the trigger or the draw thus finds this pass's
        // value.
        m_value = current;
        GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
        PassDraw(passId, pGraphics, originX, originY, scale, nullptr, pClip);
        // The end is excluded: start 0, step 1 and end 3 draw with 0, 1 and 2. kMaxPasses bounds
        // the loop when the value does not reach the end sooner.
        current += step;
    } while (++passes < kMaxPasses && current < end);
}

float CInstDrawLoop::R2L_GetFloat(uint32_t, int outIndex)
{
    // After the loop, output 1 keeps the value of the last pass drawn.
    return outIndex == 1 ? m_value : 0.0f;
}

int CInstDrawLoop::R2L_GetInt(uint32_t, int outIndex)
{
    // The cast drops the fraction towards zero, so 2.7 reads as 2 and -2.7 as -2.
    return outIndex == 1 ? static_cast<int>(m_value) : 0;
}

// ---- CInstSmooth ----

void CInstSmooth::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                           float scale, int inIndex, void* pContext, const Area* pClip)
{
    if (inIndex != 0 || !pGraphics)
        return;
    // Both settings are read before either is changed, so they can be put back once the chain
    // behind has drawn.
    const gfx::SmoothingMode savedSmoothing = pGraphics->GetSmoothingMode();
    const gfx::TextRenderingHint savedHint = pGraphics->GetTextRenderingHint();
    const bool on = PullBoolean(this, 1, passId);
    pGraphics->SetSmoothingMode(on ? gfx::SmoothingModeAntiAlias : gfx::SmoothingModeNone);
    // Switched off, text falls back to the system's own rendering, whereas shapes get no smoothing
    // at all.
    pGraphics->SetTextRenderingHint(on ? gfx::TextRenderingHintAntiAlias : gfx::TextRenderingHintSystemDefault);
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
    pGraphics->SetSmoothingMode(savedSmoothing);
    pGraphics->SetTextRenderingHint(savedHint);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstDrawTranslate", &CreateInst<CInstDrawTranslate> },  // 84
    { "CInstDrawScale", &CreateInst<CInstDrawScale> },          // 162
    { "CInstDrawRotate", &CreateInst<CInstDrawRotate> },        // 107
    { "CInstDrawClip", &CreateInst<CInstDrawClip> },            // 428
    { "CInstDrawLoop", &CreateInst<CInstDrawLoop> },            // 116
    { "CInstSmooth", &CreateInst<CInstSmooth> },                // 224
};
}

// Hands the factory the whole table, so a new transform needs only a row above to be included.
void RegisterTransformKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
