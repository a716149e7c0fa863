// Measuring a View and working with Areas: View Size, View Area, the fixed
// pixel/grid conversions (by the "Default Zoom" setting, not a view's
// scale), Area Union, Area To Float and Float to Area. None of them draws.
#pragma once
#include "core/Area.h"
#include "core/Inst.h"

// ---- CInstViewSize ----
// Outputs 0 width, 1 height of the View on input 0; fired when it resizes.
class CInstViewSize : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "View Size"; }
    CString GetDescription() override { return "Returns the width and height of the input View"; }
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    void L2R_ViewAreaChanged(uint32_t triggerId, int inIndex) override;
};

// ---- CInstViewArea ----
class CInstViewArea : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "View Area"; }
    CString GetDescription() override { return "Returns the area of the input View"; }
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;
    void L2R_ViewAreaChanged(uint32_t triggerId, int inIndex) override;
};

// The converters and Area Union pass a trigger on once per id.
class CInstOncePerTrigger : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

protected:
    uint32_t m_lastTrigger = static_cast<uint32_t>(-2);
};

// ---- CInstPixelToGrid ----
class CInstPixelToGrid : public CInstOncePerTrigger
{
public:
    using CInstOncePerTrigger::CInstOncePerTrigger;
    CString GetDisplayName() override { return "Pixel to Grid"; }
    CString GetDescription() override { return "Converts from a Float in pixels to a Float in grid squares"; }
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
};

// ---- CInstGridToPixel ----
class CInstGridToPixel : public CInstOncePerTrigger
{
public:
    using CInstOncePerTrigger::CInstOncePerTrigger;
    CString GetDisplayName() override { return "Grid to Pixel"; }
    CString GetDescription() override { return "Converts from a Float in grid squares to a Float in pixels"; }
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
};

// ---- CInstPixelToGridArea ----
// Never null: zeros when nothing comes in.
class CInstPixelToGridArea : public CInstOncePerTrigger
{
public:
    using CInstOncePerTrigger::CInstOncePerTrigger;
    CString GetDisplayName() override { return "Pixel to Grid"; }
    CString GetDescription() override { return "Converts from an Area in pixels to an Area in grid squares"; }
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;

private:
    Area m_area;
};

// ---- CInstGridToPixelArea ----
class CInstGridToPixelArea : public CInstOncePerTrigger
{
public:
    using CInstOncePerTrigger::CInstOncePerTrigger;
    CString GetDisplayName() override { return "Grid to Pixel"; }
    CString GetDescription() override { return "Converts from an Area in grid squares to an Area in pixels"; }
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;

private:
    Area m_area;
};

// ---- CInstAreaAdd ----
// Neither input: null; one: that Area as it came; both: their union.
class CInstAreaAdd : public CInstOncePerTrigger
{
public:
    CInstAreaAdd(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Area Union"; }
    CString GetDescription() override
    {
        return "Calculates the smallest rectangular area that encloses the two input rectangular areas";
    }
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;

private:
    Area m_area;
};

// ---- CInstAreaToFloat ----
// Remembers the last Area it saw; outputs x, y, width, height.
class CInstAreaToFloat : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Area To Float"; }
    CString GetDescription() override { return "Splits an Area into x, y, width and height"; }
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

private:
    void Refresh(uint32_t triggerId);
    Area m_area;
};

// ---- CInstFloatToArea ----
class CInstFloatToArea : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Float to Area"; }
    CString GetDescription() override { return "Creates an Area from an x, y, width and height"; }
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

private:
    Area m_area;
};

class CInstFactory;
void RegisterViewGeometryKinds(CInstFactory& factory);
