// What the draw components share: grid units to pixels, the scaled copy of
// a linked pen, and pulls of the chain's value kinds by input index.
#pragma once
#include "core/Area.h"
#include "core/Inst.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/Types.h"

#include <memory>

// (s·x − originX, s·y − originY, s·width, s·height): no normalisation.
gfx::RectF AreaToPixels(const Area& area, float originX, float originY, float scale);
// A grid point to pixels, as AreaToPixels does with a corner.
gfx::PointF GridToPixels(float x, float y, float originX, float originY, float scale);

// A copy of the linked pen whose width is the linked width × scale (pen
// widths travel in grid units); the linked pen is never changed.
std::unique_ptr<gfx::Pen> ScaledPen(const gfx::Pen& pen, float scale);

bool IsInputLinked(CInst* pInst, int inIndex);
// An immediate redraw of the whole view that also refreshes the navigator;
// nothing without an engine.
void RedrawWithNavigator(CSynth* pSynth);
// The chain's values from input inIndex (null: no value; pens and fonts at
// scale 1, as inputs pull them).
Area* PullArea(CInst* pInst, int inIndex, uint32_t id);
gfx::Pen* PullPen(CInst* pInst, int inIndex, uint32_t id);
const ArgbColour* PullColour(CInst* pInst, int inIndex, uint32_t id);
float PullFloat(CInst* pInst, int inIndex, uint32_t id);
int PullInt(CInst* pInst, int inIndex, uint32_t id);
bool PullBoolean(CInst* pInst, int inIndex, uint32_t id);
