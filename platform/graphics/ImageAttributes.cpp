// ImageAttributes: storing the per-kind adjustments and applying the bitmap
// one to a colour.
#include "platform/graphics/ImageAttributes.h"

#include <algorithm>
#include <cmath>

namespace gfx
{

// Keeps colour adjustments in one slot per kind and recolours single ARGB values with the slot
// that counts for bitmaps. The setters, clearers and Reset reach their slot through Slot, which
// gives null for an unknown kind and marks the bitmap slot as in use when it hands it out. The
// getters and Apply read through ForBitmaps, which picks the bitmap slot once it is marked and the
// default slot otherwise.
ImageAttributes::Adjust* ImageAttributes::Slot(ColorAdjustType type)
{
    switch (type)
    {
    case ColorAdjustTypeDefault:
        return &m_default;
    case ColorAdjustTypeBitmap:
        m_bitmapSet = true;
        return &m_bitmap;
    case ColorAdjustTypeBrush:
    case ColorAdjustTypePen:
    case ColorAdjustTypeText:
        // Needs the brush, pen and text enumerators to be consecutive, so that they give indices 0
        // to 2.
        return &m_others[type - ColorAdjustTypeBrush];
    default:
        return nullptr;
    }
}

const ImageAttributes::Adjust& ImageAttributes::ForBitmaps() const
{
    // The slots are not merged: a bitmap slot holding just a matrix hides a colour key set in the
    // default slot.
    return m_bitmapSet ? m_bitmap : m_default;
}

Status ImageAttributes::SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags, ColorAdjustType type)
{
    Adjust* slot = Slot(type);
    if (!matrix || !slot || flags < ColorMatrixFlagsDefault || flags > ColorMatrixFlagsAltGray)
        return SetStatus(InvalidParameter);
    slot->hasMatrix = true;
    slot->matrix = *matrix;
    slot->flags = flags;
    return Ok;
}

Status ImageAttributes::ClearColorMatrix(ColorAdjustType type)
{
    Adjust* slot = Slot(type);
    if (!slot)
        return SetStatus(InvalidParameter);
    // The matrix itself stays and GetColorMatrix still returns it, so HasColorMatrix has to be
    // asked first.
    slot->hasMatrix = false;
    return Ok;
}

Status ImageAttributes::SetColorKey(const Color& low, const Color& high, ColorAdjustType type)
{
    Adjust* slot = Slot(type);
    if (!slot)
        return SetStatus(InvalidParameter);
    slot->hasKey = true;
    slot->keyLow = low;
    slot->keyHigh = high;
    return Ok;
}

Status ImageAttributes::ClearColorKey(ColorAdjustType type)
{
    Adjust* slot = Slot(type);
    if (!slot)
        return SetStatus(InvalidParameter);
    slot->hasKey = false;
    return Ok;
}

Status ImageAttributes::Reset(ColorAdjustType type)
{
    Adjust* slot = Slot(type);
    if (!slot)
        return SetStatus(InvalidParameter);
    *slot = Adjust();
    // Must follow the call to Slot, which has just set the flag; clearing it puts bitmaps back on
    // the default settings.
    if (type == ColorAdjustTypeBitmap)
        m_bitmapSet = false;
    return Ok;
}

bool ImageAttributes::HasColorMatrix() const
{
    return ForBitmaps().hasMatrix;
}

const ColorMatrix& ImageAttributes::GetColorMatrix() const
{
    return ForBitmaps().matrix;
}

ColorMatrixFlags ImageAttributes::GetColorMatrixFlags() const
{
    return ForBitmaps().flags;
}

bool ImageAttributes::HasColorKey() const
{
    return ForBitmaps().hasKey;
}

Color ImageAttributes::GetColorKeyLow() const
{
    return ForBitmaps().keyLow;
}

Color ImageAttributes::GetColorKeyHigh() const
{
    return ForBitmaps().keyHigh;
}

ARGB ImageAttributes::Apply(ARGB argb) const
{
    const Adjust& adjust = ForBitmaps();
    Color c(argb);
    if (adjust.hasKey)
    {
        // Both bounds are inclusive and alpha plays no part. The key is tested on the original
        // colour, before the matrix can change it.
        auto within = [](uint8_t v, uint8_t lo, uint8_t hi) { return v >= lo && v <= hi; };
        if (within(c.GetR(), adjust.keyLow.GetR(), adjust.keyHigh.GetR())
            && within(c.GetG(), adjust.keyLow.GetG(), adjust.keyHigh.GetG())
            && within(c.GetB(), adjust.keyLow.GetB(), adjust.keyHigh.GetB()))
            return 0;
    }
    if (!adjust.hasMatrix)
        return argb;
    bool grey = c.GetR() == c.GetG() && c.GetG() == c.GetB();
    if (grey && adjust.flags == ColorMatrixFlagsSkipGrays)
        return argb;
    const REAL(*m)[5] = adjust.matrix.m;
    double in[5] = { c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0, c.GetA() / 255.0, 1.0 };
    uint8_t out[4];
    for (int col = 0; col < 4; ++col)
    {
        double v = 0;
        for (int row = 0; row < 5; ++row)
            v += in[row] * m[row][col];
        // Clamping keeps the byte cast in range when the matrix overshoots. With m[0][0] = 0.5 and
        // the rest of column 0 zero, red 255 gives 0.5, then 127.5, which rounds to 128.
        out[col] = uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    }
    return Color::MakeARGB(out[3], out[0], out[1], out[2]);
}

} // namespace gfx
