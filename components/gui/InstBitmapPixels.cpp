// Bitmap Size, Get Pixel, Set Pixel, BmpToARGB and ARGBtoBmp.
#include "components/gui/InstBitmapPixels.h"

#include "catalogue/VQBitmap.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/graphics/Image.h"

namespace
{

// Works on single pixels, sizes and channels of pictures that are pulled from the inputs when a
// trigger or a pull arrives. Get Pixel and Set Pixel both pass their coordinates through this
// helper before they touch a picture; the first keeps the colour in m_colour for later pulls, the
// second writes into the upstream picture itself. The split into channels fills four arrays of the
// component and then fires its outputs. Every path treats a missing picture as a normal case and
// returns early or gives 0.
bool Inside(const gfx::Bitmap& bitmap, int x, int y)
{
    // The casts keep the comparison signed. In a 4 by 3 picture (3, 2) is inside and (4, 2) is
    // not; a picture of width or height 0 has no inside point.
    return x >= 0 && y >= 0 && x < static_cast<int>(bitmap.GetWidth()) && y < static_cast<int>(bitmap.GetHeight());
}

// A picture of more pixels than this is not split into arrays.
constexpr long long kMaxSplitPixels = 1 << 24;

}

// ---- CInstBitmapSize ----

void CInstBitmapSize::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    GetOutputAt(0)->L2R_TriggerId(triggerId);
    GetOutputAt(1)->L2R_TriggerId(triggerId);
}

int CInstBitmapSize::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    // The second kind of picture is pulled only when the first pull gives null. An output index
    // other than 0 and 1 gives 0 on either route.
    if (const gfx::Bitmap* pBitmap = GetInputAt(0)->R2L_GetBitmap(triggerId))
        return static_cast<int>(outIndex == 0 ? pBitmap->GetWidth() : outIndex == 1 ? pBitmap->GetHeight() : 0);
    if (const CVQBitmap* pBitmap = GetInputAt(0)->R2L_GetVQBitmap(triggerId))
        return outIndex == 0 ? pBitmap->m_width : outIndex == 1 ? pBitmap->m_height : 0;
    return 0;
}

// ---- CInstGetPixel ----

void CInstGetPixel::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 3)
        return;
    const gfx::Bitmap* pBitmap = GetInputAt(0)->R2L_GetBitmap(triggerId);
    const int x = GetInputAt(1)->R2L_GetInt(triggerId);
    const int y = GetInputAt(2)->R2L_GetInt(triggerId);
    if (!pBitmap)
        return;
    if (Inside(*pBitmap, x, y))
    {
        // When GetPixel fails, m_colour keeps its previous value, yet the output below still
        // fires.
        gfx::Color colour;
        if (pBitmap->GetPixel(x, y, &colour) == gfx::Ok)
            m_colour = colour.GetValue();
    }
    else
    {
        m_colour = 0xFF000000;
    }
    // Fired after m_colour is set, because a component downstream may pull the colour while it
    // handles this trigger.
    GetOutputAt(0)->L2R_TriggerId(RenewTriggerId(triggerId));
}

// ---- CInstSetPixel ----

void CInstSetPixel::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 4)
        return;
    gfx::Bitmap* pBitmap = GetInputAt(0)->R2L_GetBitmap(triggerId);
    if (!pBitmap)
        return;
    const int x = GetInputAt(1)->R2L_GetInt(triggerId);
    const int y = GetInputAt(2)->R2L_GetInt(triggerId);
    if (!Inside(*pBitmap, x, y))
        return;
    // No colour at input 3 leaves the pixel as it was.
    if (const ArgbColour* pColour = GetInputAt(3)->R2L_GetColor(triggerId))
        pBitmap->SetPixel(x, y, gfx::Color(*pColour));
}

// ---- CInstBitmapToARGB ----

CInstBitmapToARGB::CInstBitmapToARGB(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

void CInstBitmapToARGB::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex == 0)
        Split();
}

void CInstBitmapToARGB::AfterDuplicate()
{
    Split();
}

// Pulls the picture, sizes the arrays, fills them and fires. A null source or one with too many
// pixels returns before that, so the arrays keep their earlier content and no output fires.
void CInstBitmapToARGB::Split()
{
    const CVQBitmap* pSource = GetInputAt(0)->R2L_GetVQBitmap(NewTriggerId());
    if (!pSource)
        return;
    // A negative size counts as 0, so the size_t products below cannot turn into huge numbers.
    // Size 0 empties the arrays and still fires the outputs.
    const int width = pSource->m_width > 0 ? pSource->m_width : 0;
    const int height = pSource->m_height > 0 ? pSource->m_height : 0;
    // Multiplied as long long, since 65536 * 65536 does not fit an int. 4096 by 4096 is exactly
    // the limit and is still split.
    if (static_cast<long long>(width) * height > kMaxSplitPixels)
        return;
    for (IntVector& channel : m_channels)
        channel.assign(size_t(width) * size_t(height), 0);
    for (int y = 0; y < height; y++)
    {
        for (int x = 0; x < width; x++)
        {
            gfx::Color colour(0xFF000000);
            // A pixel that cannot be read counts as opaque black, which stores 255, 0, 0, 0.
            if (!pSource->m_bitmap || pSource->m_bitmap->GetPixel(x, y, &colour) != gfx::Ok)
                colour = gfx::Color(0xFF000000);
            const uint32_t argb = colour.GetValue();
            const size_t at = size_t(y) * size_t(width) + size_t(x);
            // The shift is 24, 16, 8, 0 for c = 0 to 3, so 0x80FF4000 stores 128, 255, 64, 0.
            for (int c = 0; c < 4; c++)
                m_channels[c][at] = static_cast<int32_t>((argb >> (24 - 8 * c)) & 0xFF);
        }
    }
    // One id serves all four outputs, which fire only after every array is complete.
    const uint32_t id = NewTriggerId();
    for (short i = 0; i < 4; i++)
        GetOutputAt(i)->L2R_TriggerId(id);
}

// ---- CInstARGBtoBitmap ----

void CInstARGBtoBitmap::PullSize()
{
    // Only the size is pulled: building the picture is not part of this
    // system, so the output stays without one.
    const uint32_t id = NewTriggerId();
    GetInputAt(0)->R2L_GetInt(id);
    GetInputAt(1)->R2L_GetInt(id);
}

void CInstARGBtoBitmap::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    if (StoreIfChanged(triggerId, m_lastTriggerId))
        PullSize();
}

// A link change brings no trigger id, so this pulls without the check in L2R_TriggerId and leaves
// m_lastTriggerId alone.
void CInstARGBtoBitmap::OnInputLinkChanged(int /*inIndex*/)
{
    PullSize();
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstBitmapSize", &CreateInst<CInstBitmapSize> },        // 226
    { "CInstGetPixel", &CreateInst<CInstGetPixel> },            // 375
    { "CInstSetPixel", &CreateInst<CInstSetPixel> },            // 376
    { "CInstBitmapToARGB", &CreateInst<CInstBitmapToARGB> },    // 176
    { "CInstARGBtoBitmap", &CreateInst<CInstARGBtoBitmap> },    // 175
};
}

void RegisterBitmapPixelKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
