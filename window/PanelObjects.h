// Front-panel objects as the panel-edit overlay and the panel actions see
// them: components of the CInstGuiObject family (GUI objects and module
// panel starts), each with a rectangle in grid units on its module's panel.
// The overlay holds them as plain component pointers; every operation takes
// one, and a null pointer or a component of another family does nothing
// (or answers a zero rectangle).
#pragma once
#include "platform/base/String.h"
#include "platform/graphics/Types.h"

#include <vector>

class CInst;

namespace gfx
{
class Graphics;
}

// Marker colours (ARGB) of the panel-edit overlay.
constexpr gfx::ARGB kGuiSelectedColour = 0xFFFFFFFF;
constexpr gfx::ARGB kGuiGripColour = 0x964064FA;
constexpr gfx::ARGB kGuiUnselectedColour = 0x64FFFFFF;
constexpr gfx::ARGB kGuiBoundsColour = 0x4BFFFFFF;

// The component is a front-panel object.
bool IsGuiObject(CInst* pObject);
gfx::RectF GuiObjectGetRect(CInst* pObject);
// x, y, width and height each times the scale.
gfx::RectF GuiObjectGetScaledRect(CInst* pObject, float scale);
// By (dx / zoom, dy / zoom) grid units: pixel offsets at the zoom they
// were measured at.
void GuiObjectMoveBy(CInst* pObject, float dx, float dy, float zoom);
void OffsetGuiItems(const std::vector<CInst*>& objects, float dx, float dy, float zoom);
// Pixels at the scale: the panel size becomes (width / scale, height /
// scale) grid units when each is at least one unit; anything smaller changes nothing at all. Only a module's panel
// start has a size of its own: a GUI object's follows the area linked into
// it. True when the size changed.
bool GuiObjectResize(CInst* pObject, float width, float height, float scale);
// The overlay's marker round the object: solid white when selected (with
// the resize grip at the bottom-right corner when withHandle), dashed and
// faint otherwise.
void GuiObjectDrawSelection(CInst* pObject, gfx::Graphics& graphics, float scale, bool selected, bool withHandle);
// The caption of the module holding the object; empty when none.
CString GuiObjectGetParentCaption(CInst* pObject);
