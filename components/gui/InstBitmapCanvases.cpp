// Bitmap Create, Draw to Bitmap and Bitmap Resize.
#include "components/gui/InstBitmapCanvases.h"

#include "components/gui/InstBitmapFiles.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace
{

// Makes pictures that components hold: a blank canvas, a copy of an incoming picture to draw on,
// and a scaled copy. For the first two, DrawOntoBitmap sends a draw call down the View output, and
// outputs 0 and 2 fire once it has returned, so a pull that follows sees the finished drawing.
// Bitmap Create keeps its canvas between draws and adds to it, also when something below View asks
// for a redraw. The other two build a new picture on each accepted trigger.
constexpr short kViewOutput = 1;
// Sizes are limited as the drawing layer limits them; a bigger request
// gives a picture without pixels.
constexpr float kMaxSide = 32767;

// Toward zero, kept inside the int range (a wild area or step must not
// overflow the conversion).
int ClampedPixels(float value)
{
    // NaN is the one value that differs from itself; it becomes 0 because converting it to int is
    // undefined.
    if (!(value == value))
        return 0;
    // 2147483520 is the largest float below 2^31, so whatever passes both tests fits an int: 3e9
    // is held at this bound, while 12.9 gives 12 and -12.9 gives -12.
    if (value >= 2147483520.0f)
        return 2147483520;
    if (value <= -2147483520.0f)
        return -2147483520;
    return static_cast<int>(value);
}

int TruncatedSide(float value)
{
    if (!(value > 0))       // also NaN
        return 0;
    // From 32767 up the result is 32768, one past the limit, so an oversized request gives no
    // pixels instead of a cropped picture; 32766.9 still gives 32766.
    return value >= kMaxSide ? static_cast<int>(kMaxSide) + 1 : static_cast<int>(value);
}

}

void DrawOntoBitmap(CInst* pInst, gfx::Bitmap& bitmap, float step, uint32_t passId, const gfx::Rect* pClipPixels)
{
    if (bitmap.GetWidth() == 0 || bitmap.GetHeight() == 0)
        return;
    gfx::Graphics graphics(&bitmap);
    graphics.SetSmoothingMode(gfx::SmoothingModeHighQuality);
    graphics.SetTextRenderingHint(gfx::TextRenderingHintAntiAlias);
    // The clip is set before the draw call goes out, so pixels outside it keep what earlier draws
    // left there.
    if (pClipPixels)
        graphics.SetClip(*pClipPixels, gfx::CombineModeReplace);
    pInst->GetOutputAt(kViewOutput)->L2R_Draw(passId, &graphics, 0, 0, step, nullptr, nullptr);
}

// ---- CInstBitmapCreate ----

CInstBitmapCreate::CInstBitmapCreate(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstBitmapCreate::~CInstBitmapCreate() = default;

// Needs m_bitmap to be set, which the callers see to. passId travels down with the draw, while
// stepTriggerId serves only the pull of Step.
void CInstBitmapCreate::Redraw(uint32_t passId, uint32_t stepTriggerId, const Area* pClip)
{
    const float step = GetInputAt(2)->R2L_GetFloat(stepTriggerId);
    if (pClip)
    {
        // Grid units become pixels, each of the four values truncated by itself: area (1.5, 2, 10,
        // 4) at Step 3 gives (4, 6, 30, 12).
        const gfx::Rect clip(ClampedPixels(pClip->x * step), ClampedPixels(pClip->y * step),
                             ClampedPixels(pClip->width * step), ClampedPixels(pClip->height * step));
        DrawOntoBitmap(this, *m_bitmap, step, passId, &clip);
    }
    else
    {
        DrawOntoBitmap(this, *m_bitmap, step, passId, nullptr);
    }
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    GetOutputAt(2)->L2R_TriggerId(NewTriggerId());
}

void CInstBitmapCreate::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 3)
    {
        // Width, height and, through Redraw, Step are all pulled under this one id; the draw gets
        // an id of its own.
        const uint32_t id = NewTriggerId();
        const int width = GetInputAt(0)->R2L_GetInt(id);
        const int height = GetInputAt(1)->R2L_GetInt(id);
        m_bitmap = std::make_unique<gfx::Bitmap>(width, height, gfx::PixelFormat32bppARGB);
        Redraw(NewTriggerId(), id, nullptr);
    }
    else if (inIndex == 4 && m_bitmap)
    {
        // Step is pulled again under the incoming id, so a changed Step applies although the
        // canvas keeps its size.
        Redraw(NewTriggerId(), triggerId, nullptr);
    }
}

void CInstBitmapCreate::R2L_Invalidate(uint32_t triggerId, int outIndex)
{
    // The requester's id is reused for the draw pass. Before input 3 has made a canvas there is
    // nothing to draw on, and the request is dropped.
    if (outIndex == kViewOutput && m_bitmap)
        Redraw(triggerId, NewTriggerId(), nullptr);
}

void CInstBitmapCreate::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex)
{
    constexpr float kSmallest = 1.1920929e-7f;      // 2^-23
    // The size tests are written as negated comparisons so that a NaN width or height is refused
    // along with tiny and negative ones.
    if (outIndex != kViewOutput || !m_bitmap || !pArea || !(pArea->width > kSmallest) ||
        !(pArea->height > kSmallest))
        return;
    Redraw(triggerId, NewTriggerId(), pArea);
}

Area* CInstBitmapCreate::R2L_GetViewArea(uint32_t /*triggerId*/, int /*outIndex*/)
{
    const uint32_t id = NewTriggerId();
    const int width = GetInputAt(0)->R2L_GetInt(id);
    const int height = GetInputAt(1)->R2L_GetInt(id);
    const float step = GetInputAt(2)->R2L_GetFloat(id);
    if (width <= 0 || height <= 0 || !(step > 0))
        return nullptr;
    // The size comes from the inputs as they are now, not from the held canvas: 640 x 480 at Step
    // 8 is 80 x 60 grid units. The result points to a member, so the next call overwrites it.
    m_viewArea = Area{ 0, 0, width / step, height / step };
    return &m_viewArea;
}

// ---- CInstBitmapToView ----

CInstBitmapToView::CInstBitmapToView(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstBitmapToView::~CInstBitmapToView() = default;

void CInstBitmapToView::L2R_TriggerId(uint32_t /*triggerId*/, int /*inIndex*/)
{
    const gfx::Bitmap* pSource = GetInputAt(0)->R2L_GetBitmap(NewTriggerId());
    // Without a source the previous copy stays and nothing fires.
    if (!pSource)
        return;
    const float step = GetInputAt(1)->GetLinkCount() > 0 ? GetInputAt(1)->R2L_GetFloat(NewTriggerId())
                                                         : CAppSettings::Instance().m_defaultZoom;
    // Starting again from the source means earlier drawings do not pile up. A source without
    // pixels makes the copy null; drawing is then skipped, but the outputs still fire.
    m_copy = CopyPicture(pSource, gfx::PixelFormat32bppPARGB);
    if (m_copy)
        DrawOntoBitmap(this, *m_copy, step, NewTriggerId(), nullptr);
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    GetOutputAt(2)->L2R_TriggerId(NewTriggerId());
}

// ---- CInstBitmapResize ----

CInstBitmapResize::CInstBitmapResize(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstBitmapResize::~CInstBitmapResize() = default;

void CInstBitmapResize::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 2)
        return;
    gfx::Bitmap* pSource = GetInputAt(0)->R2L_GetBitmap(NewTriggerId());
    const float scale = GetInputAt(1)->R2L_GetFloat(NewTriggerId());
    if (!pSource)
        return;
    // A 101 x 50 source at scale 0.5 gives 50 x 25, since 50.5 is truncated. A scale that is zero,
    // negative or NaN gives sides of 0.
    const int width = TruncatedSide(static_cast<float>(pSource->GetWidth()) * scale);
    const int height = TruncatedSide(scale * static_cast<float>(pSource->GetHeight()));
    m_result = std::make_unique<gfx::Bitmap>(width, height, gfx::PixelFormat32bppARGB);
    // With no pixels on either side the new picture stays undrawn, yet it replaces the old one and
    // the outputs fire.
    if (width > 0 && height > 0 && pSource->GetWidth() > 0 && pSource->GetHeight() > 0)
    {
        gfx::Graphics graphics(m_result.get());
        graphics.DrawImage(pSource, gfx::Rect(0, 0, width, height));
    }
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
}

namespace
{
// RegisterBitmapCanvasKinds passes on just these rows, so a further canvas component has to be
// added here.
const CInstClassRow s_classes[] =
{
    { "CInstBitmapCreate", &CreateInst<CInstBitmapCreate> },    // 282
    { "CInstBitmapToView", &CreateInst<CInstBitmapToView> },    // 278
    { "CInstBitmapResize", &CreateInst<CInstBitmapResize> },    // 275
};
}

void RegisterBitmapCanvasKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
