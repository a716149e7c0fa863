// New pictures: Bitmap Create and Draw to Bitmap (whatever is attached to
// their View output draws into the picture, one grid unit as Step pixels)
// and Bitmap Resize.
#pragma once
#include "core/Area.h"
#include "core/Inst.h"

#include <memory>

class CInstFactory;

namespace gfx
{
struct Rect;
}

// ---- CInstBitmapCreate ----
class CInstBitmapCreate : public CInst
{
public:
    CInstBitmapCreate(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstBitmapCreate() override;

    CString GetDisplayName() override { return "Bitmap Create"; }
    CString GetDescription() override { return "Used for creating a custom bitmap with a specifed width and height"; }
    // Input 3 makes a new W x H picture (transparent) and draws; input 4
    // draws again onto the held one (nothing is cleared).
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) override { return m_bitmap.get(); }
    // Redraw requests from below the View output draw the picture again
    // (an area: clipped to it); they go no further up.
    void R2L_Invalidate(uint32_t triggerId, int outIndex) override;
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex) override;
    // (0, 0, W / Step, H / Step); null for W or H of 0 or less or Step not
    // above 0.
    Area* R2L_GetViewArea(uint32_t triggerId, int outIndex) override;

private:
    void Redraw(uint32_t passId, uint32_t stepTriggerId, const Area* pClip);

    std::unique_ptr<gfx::Bitmap> m_bitmap;
    Area m_viewArea;
};

// ---- CInstBitmapToView ----
class CInstBitmapToView : public CInst
{
public:
    CInstBitmapToView(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstBitmapToView() override;

    CString GetDisplayName() override { return "Draw to Bitmap"; }
    CString GetDescription() override { return "Allows you to draw onto a bitmap."; }
    // Any input: a fresh premultiplied copy of input 0's picture, drawn
    // on at Step (unlinked: the settings' default zoom).
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) override { return m_copy.get(); }

private:
    std::unique_ptr<gfx::Bitmap> m_copy;
};

// ---- CInstBitmapResize ----
class CInstBitmapResize : public CInst
{
public:
    CInstBitmapResize(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstBitmapResize() override;

    CString GetDisplayName() override { return "Bitmap Resize"; }
    CString GetDescription() override { return "Resizes a Bitmap according to the specified scale factor"; }
    // Input 2: width * Scale by height * Scale, each truncated.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) override { return m_result.get(); }

private:
    std::unique_ptr<gfx::Bitmap> m_result;
};

// Sends the draw call down the View output (output 1) onto the picture:
// high-quality smoothing, anti-aliased text, origin (0, 0), scale step
// pixels per grid unit; with pClipPixels the canvas is clipped to it first.
void DrawOntoBitmap(CInst* pInst, gfx::Bitmap& bitmap, float step, uint32_t passId, const gfx::Rect* pClipPixels);

void RegisterBitmapCanvasKinds(CInstFactory& factory);
