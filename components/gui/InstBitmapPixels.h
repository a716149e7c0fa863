// Looking into pictures: Bitmap Size, Get Pixel, Set Pixel, BmpToARGB and
// ARGBtoBmp (whose picture building is not part of this system: it only
// pulls its size).
#pragma once
#include "core/Inst.h"

class CInstFactory;

// ---- CInstBitmapSize ----
class CInstBitmapSize : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Bitmap Size"; }
    CString GetDescription() override { return "Determines the size (width and height) of a bitmap"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // Width on output 0, height on 1; the CVQBitmap route when no plain
    // picture comes; 0 without either.
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
};

// ---- CInstGetPixel ----
class CInstGetPixel : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Get Pixel"; }
    CString GetDescription() override { return "Get colour of pixel at coordinates x,y"; }
    // Input 3: outside the picture the colour is opaque black; without a
    // picture nothing happens.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) override { return &m_colour; }

private:
    ArgbColour m_colour = 0xFF000000;
};

// ---- CInstSetPixel ----
class CInstSetPixel : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Set Pixel"; }
    CString GetDescription() override
    {
        return "Sets the colour of the pixel at coordinates x,y to the specified colour";
    }
    // Input 4 writes the upstream picture in place; nothing fires.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
};

// ---- CInstBitmapToARGB ----
class CInstBitmapToARGB : public CInst
{
public:
    CInstBitmapToARGB(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    CString GetDisplayName() override { return "BmpToARGB"; }
    bool TriggerOnConnect(int inIndex) override { return false; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
    // The channels, index y * width + x; kept inside (no pull hands them
    // out).
    const IntVector& GetChannel(int channel) const { return m_channels[channel]; }

private:
    void Split();

    IntVector m_channels[4];        // A, R, G, B
};

// ---- CInstARGBtoBitmap ----
class CInstARGBtoBitmap : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "ARGBtoBmp"; }
    bool TriggerOnConnect(int inIndex) override { return false; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void OnInputLinkChanged(int inIndex) override;
    CVQBitmap* R2L_GetVQBitmap(uint32_t triggerId, int outIndex) override { return nullptr; }

private:
    void PullSize();

    uint32_t m_lastTriggerId = uint32_t(-1);
};

void RegisterBitmapPixelKinds(CInstFactory& factory);
