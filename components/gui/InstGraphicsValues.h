// The components that make graphics values from their inputs: Colour (a
// swatch the user sets through the colour dialog), Pen, Font and
// StringFormat. The text forms of the same values are GraphicsTextForms.*.
#pragma once
#include "core/Inst.h"
#include "core/InstProperty.h"

#include <memory>

class CInstFactory;

// ---- CInstColour ----
// Saved record: the property record, then alpha, red, green, blue bytes
// (older files: see LoadData).
class CInstColour : public CInstProperty
{
public:
    CInstColour(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    ArgbColour GetColour() const { return m_colour; }
    // The rounded swatch at origin (x, y) pixels and scale s.
    void DrawSwatch(gfx::Graphics& graphics, float x, float y, float s);

// Overrides of CInst
    CString GetDisplayName() override { return "Colour"; }
    CString GetDescription() override;
    ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) override { return &m_colour; }
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom) override;
    // The swatch: 1.25 <= x < 3.75, 2 <= y < 4 (grid units, own position).
    bool HitTestControl(float x, float y) override;
    // A left press posts the colour dialog to the main loop (it opens after
    // the press returns, with no engine lock held); OK applies the choice
    // (always opaque) through SetEditText under the engine's locks, sends a
    // fresh trigger and redraws.
    void OnEditMouse(MouseEvent* pEvent) override;
    // Element 0: the colour as 0x00BBGGRR in decimal (undo and redo);
    // then the property base's handling.
    void SetEditText(CStringArray* pText) override;
    // From the bound editor module's colour output.
    void SetPropertyValue(uint32_t triggerId, int mode) override;
    void SaveData(CArchive& ar) override;
    // 59 and later: property record, then ARGB. 54-58: flag, ARGB, then
    // has-binding and the binding. 53 and earlier: flag, ARGB.
    void LoadData(CArchive& ar, int version) override;

protected:
    int GetEditorModuleId() const override { return 185; }

private:
    void ReadArgb(CArchive& ar);
    void RedrawIfShown(CInst* pItem);
    // chosen: 0x00BBGGRR from the dialog.
    void ApplyChoice(uint32_t chosen);

    ArgbColour m_colour = 0xFF000000;
    uint32_t m_lastTriggerId = 0;       // last id taken from the property binding
    // Expires with the component: a posted dialog checks it before and after
    // it runs.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// ---- CInstPen ----
// Pulls colour, thickness (grid units) and dash style at every pen pull.
class CInstPen : public CInst
{
public:
    CInstPen(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstPen() override;

    CString GetDisplayName() override { return "Pen"; }
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    gfx::Pen* R2L_GetPen(uint32_t triggerId, float scale, int outIndex) override;

private:
    std::unique_ptr<gfx::Pen> m_pen;
};

// ---- CInstFont ----
class CInstFont : public CInst
{
public:
    CInstFont(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstFont() override;

    // The requested family when the installed collection names it (exact,
    // case counts), else the first installed alternative (comma list),
    // else "Arial".
    static CString ChooseInstalledTypeface(const CString& requested, const CString& alternatives);
    const CString& GetTypeface() const { return m_typeface; }

    CString GetDisplayName() override { return "Font"; }
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    gfx::Font* R2L_GetFont(uint32_t triggerId, float scale, int outIndex) override;

private:
    std::unique_ptr<gfx::Font> m_font;
    CString m_typeface = "Arial";       // the family of the last font
};

// ---- CInstStringFormat ----
class CInstStringFormat : public CInst
{
public:
    CInstStringFormat(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstStringFormat() override;

    CString GetDisplayName() override { return "StringFormat"; }
    CString GetDescription() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    gfx::StringFormat* R2L_GetStringFormat(uint32_t triggerId, int outIndex) override;

private:
    std::unique_ptr<gfx::StringFormat> m_format;
};

void RegisterGraphicsValueKinds(CInstFactory& factory);
