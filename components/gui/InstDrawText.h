// CInstDrawText ("Text Draw"): a string drawn into an Area of a View with a
// linked colour, and a font and string format when linked (else "Arial
// Black" one grid unit high, centred both ways).
#pragma once
#include "core/InstDrawBase.h"

// Inputs: 0 View, 1 Area, 2 Colour, 3 Text, 4 Font, 5 StringFormat.
class CInstDrawText : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;

    CString GetDisplayName() override { return "Text Draw"; }
    CString GetDescription() override
    {
        return "Draws text on a View. Colour, typeface and other display properties can all be specified";
    }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;

private:
    void DrawText(gfx::Graphics& graphics, const Area& area, ArgbColour colour, uint32_t passId, float originX,
                  float originY, float scale);
};

class CInstFactory;
void RegisterTextDrawKinds(CInstFactory& factory);
