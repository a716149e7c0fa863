// ImageAttributes: how DrawImage recolours a picture: a 5x5 colour matrix
// and a colour key. Only the bitmap (and default) adjustment is applied;
// the layer draws no metafiles, so brush, pen and text adjustments are kept
// but never used.
#pragma once
#include "platform/graphics/Enums.h"
#include "platform/graphics/Types.h"

namespace gfx
{

// Colours as the row vector (r, g, b, a, 1), components 0..1, times m:
// r' = r m[0][0] + g m[1][0] + b m[2][0] + a m[3][0] + m[4][0], and so on.
struct ColorMatrix
{
    REAL m[5][5];
};

class ImageAttributes : public StatusHolder
{
public:
    ImageAttributes() = default;
    ImageAttributes* Clone() const { return new ImageAttributes(*this); }

    Status SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags = ColorMatrixFlagsDefault,
        ColorAdjustType type = ColorAdjustTypeDefault);
    Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault);
    // Pixels whose red, green and blue each lie between the low and high
    // colours' become transparent.
    Status SetColorKey(const Color& low, const Color& high, ColorAdjustType type = ColorAdjustTypeDefault);
    Status ClearColorKey(ColorAdjustType type = ColorAdjustTypeDefault);
    Status Reset(ColorAdjustType type = ColorAdjustTypeDefault);

    // The settings that apply to bitmaps: the bitmap ones when set, else the
    // default ones.
    bool HasColorMatrix() const;
    const ColorMatrix& GetColorMatrix() const;
    ColorMatrixFlags GetColorMatrixFlags() const;
    bool HasColorKey() const;
    Color GetColorKeyLow() const;
    Color GetColorKeyHigh() const;
    // Applies matrix and key to one straight ARGB colour.
    ARGB Apply(ARGB argb) const;

private:
    struct Adjust
    {
        bool hasMatrix = false;
        ColorMatrix matrix{};
        ColorMatrixFlags flags = ColorMatrixFlagsDefault;
        bool hasKey = false;
        Color keyLow;
        Color keyHigh;
    };
    const Adjust& ForBitmaps() const;
    Adjust* Slot(ColorAdjustType type);

    Adjust m_default;
    Adjust m_bitmap;
    bool m_bitmapSet = false;
    Adjust m_others[3];     // brush, pen, text: kept only
};

} // namespace gfx
