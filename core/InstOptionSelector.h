// CInstOptionSelector: the base of the components that show a box of named
// options on the schematic and let the user pick one (single choice) or
// several (multi choice): the audio and MIDI device selectors, the index
// selector. The base keeps the names and the selection, lays out and draws
// the box, turns presses into selection changes through the overridable
// operations below and saves the selection with the component. Main thread.
#pragma once
#include "core/Inst.h"

#include <cstdint>
#include <functional>

namespace gfx
{
class Graphics;
struct RectF;
}

class CInstOptionSelector : public CInst
{
public:
    CInstOptionSelector(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstOptionSelector() override;

// ---- Overrides of CInst
    void OnEditMouse(MouseEvent* pEvent) override;
    // The point is relative to the component's origin, in grid units.
    bool HitTestControl(float x, float y) override;
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;
    // Width becomes max(6, w - 2); the outputs are placed at its column.
    void Resize(float w, float h) override;
    bool IsResizable() override { return true; }

// ---- Drawing (the schematic view calls these; s = pixels per grid unit)
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float s) override;
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    // Pixel rectangle at scale, integers truncated: one grid unit left of
    // the box, two wider.
    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override;
    // The name as a row shows it: itself when measure(name) <= maxWidth,
    // else the longest prefix that fits followed by "..." (at least "...").
    // measure answers a text's width in the caller's unit.
    static CString ShortenName(const CString& name, float maxWidth,
                               const std::function<float(const CString&)>& measure);

// ---- Operations this base adds, in slot order
    // Single: choice = index. Multi: flags[index] = 1, growing the flags; a
    // negative index is an invalid-argument error.
    virtual void SetOption(int index);
    // Rebuilds the names; the base has none of its own.
    virtual void RefreshOptions() {}
    // As SetOption, but a negative index is ignored in multi mode. byUser:
    // true for presses, false while loading.
    virtual void SelectOption(int index, bool byUser);
    // Single: choice = -1. Multi: flags[index] = 0 (index inside flags).
    virtual void ClearOption(int index);
    virtual bool IsOptionDisabled(int index) { return false; }
    // Drawn in the first row's place when there are no options.
    virtual CString GetEmptyText();
    // Box height in grid units: max(2n + 3, 5).
    virtual int GetBoxHeight();

// ---- Selection (not virtual)
    bool IsSelected(int index) const;
    // Single: the choice. Multi: the lowest chosen index, else -1.
    int GetFirstSelected() const;
    int GetSelectedCount() const;
    // Clears a chosen option, else selects it (by user) unless disabled.
    void ToggleOption(int index);
    // Empty when index is out of range.
    CString GetOptionName(int index) const;
    int GetOptionCount() const { return m_names.GetSize(); }

// ---- Names (derived classes fill them)
    void ClearOptionNames() { m_names.RemoveAll(); }
    void AddOptionName(const CString& name) { m_names.Add(name); }
    // The audio device selectors' list: the installed ASIO driver names in
    // driver-table order (option index = driver number).
    void FillAsioDriverOptions();
    // Lays the option rows out again (the view redraws the component).
    void LayoutOptions();
    // When a choice is set, sets it to none.
    void ResetChoice();

// ---- Geometry (grid units, relative to the component's origin)
    float GetBoxWidth() const { return m_width; }
    // Row i's rectangle.
    void GetOptionRect(int index, float& left, float& top, float& width, float& height) const;

protected:
    float m_width = 12.0f;
    float m_height = 8.0f;
    CStringArray m_names;
    CByteArray m_flags;
    int32_t m_choice = -1;
    uint8_t m_leftLayout = 1;
    uint8_t m_singleChoice = 1;
    uint8_t m_showChoiceLine = 1;
    uint32_t m_highlightColour = 0xFFFF8080;
    uint32_t m_selectedColour = 0xFF600000;
    float m_indent = 0.0f;

private:
    // Loading: selects the index unless the option is disabled.
    void ApplyLoadedIndex(int index);
    // Drawing parts; px, py the origin in pixels, s pixels per grid unit.
    gfx::RectF RowPixels(int index, float px, float py, float s) const;
    void DrawOptionRow(gfx::Graphics& graphics, int index, float px, float py, float s);
    void DrawRowText(gfx::Graphics& graphics, const CString& text, int index, bool chosen, bool disabled,
                     float px, float py, float s);
    // The connector glyphs at the origin (gx, gy) in grid units.
    void DrawConnectorGlyphs(gfx::Graphics& graphics, float gx, float gy, float s);
};
