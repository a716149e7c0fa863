// The draw components that paint a picture onto a View: Bitmap Draw (with
// an overall transparency), Bitmap Area (a part of the picture) and Bitmap
// Draw Transform (through a colour matrix). Only the draw call is theirs;
// hit tests, events and requests pass as for every draw component.
#pragma once
#include "core/InstDrawBase.h"

class CInstFactory;

// ---- CInstDrawBitmap ----
// Inputs: 0 View, 1 Area (optional), 2 Bitmap, 3 Alpha 0-255 (unlinked:
// opaque, no recolouring). Without an Area the picture is drawn at its own
// pixel size at the default zoom, from the module's grid origin.
class CInstDrawBitmap : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;

    CString GetDisplayName() override { return "Bitmap Draw"; }
    CString GetDescription() override
    {
        return "Draws a bitmap onto a View. The bitmap is drawn inside the destination Area provided. If this is a "
               "different size to the bitmap it will be resized to fit";
    }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
};

// ---- CInstDrawBitmapArea ----
// Inputs: 0 View, 1 Bitmap, 2 source Area (pixels of the picture, taken as
// they are), 3 destination Area, 4 ColourMatrix (optional). Without a
// source or destination nothing is drawn.
class CInstDrawBitmapArea : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;

    CString GetDisplayName() override { return "Bitmap Area"; }
    CString GetDescription() override
    {
        return "Draws a portion of a bitmap onto a View. The bitmap is drawn inside the destination Area provided. "
               "If this is a different size to the source area, the bitmap will be resized to fit";
    }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
};

// ---- CInstDrawBitmapRC ----
// Inputs: 0 View, 1 Area (optional), 2 Bitmap, 3 ColourMatrix (optional).
// Without an Area the picture sits at the surface's top-left pixel: the
// view's origin is not subtracted, unlike Bitmap Draw.
class CInstDrawBitmapRC : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;

    CString GetDisplayName() override { return "Bitmap Draw Transform"; }
    CString GetDescription() override
    {
        return "Draws a bitmap onto a View and allows you to transform the result using a colour matrix. The "
               "bitmap is drawn inside the destination Area provided. If this is a different size to the bitmap "
               "it will be resized to fit";
    }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
};

void RegisterBitmapDrawKinds(CInstFactory& factory);
