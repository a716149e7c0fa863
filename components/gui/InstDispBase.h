// CInstDispBase: the resizable graph displays drawn in their own box in the
// schematic: a black rounded body, a plot with its axes, the curve of the
// data with a dot on every point, grid lines with value tags, connectors
// and the caption. Subclasses own the data and draw their grid in DrawAxes.
#pragma once
#include "core/Inst.h"

#include <vector>

class CInstDispBase : public CInst
{
public:
    CInstDispBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    // The body, axes, clipped curve and connectors with the box's top-left
    // at pixel (X, Y).
    void DrawZoomed(gfx::Graphics& graphics, float X, float Y, float s) override;
    // Position plus the descriptor's offsets, box width and height; pixels
    // truncated.
    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override;
    void Resize(float w, float h) override;
    bool IsResizable() override { return true; }
    // The box width and height (floats). A size that is not finite or lies
    // outside 1..1024 grid units fails the load (archive error).
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;

    // The subclass's grid lines; nothing here.
    virtual void DrawAxes(gfx::Graphics& graphics, float s) {}
    // At fraction f of the plot width from its left edge; a tag under the
    // plot when the label is not empty.
    void DrawVerticalGridLine(gfx::Graphics& graphics, float s, float f, const CString& label, bool highlight);
    // At fraction f of the plot height from its top, from 3 grid units left
    // of the plot to its right edge, the tag at its left end.
    void DrawHorizontalGridLine(gfx::Graphics& graphics, float s, float f, const CString& label, bool highlight);

    // The pixel height of value v in the plot of a box at pixel Y.
    float MapValue(float v, float Y, float s) const;
    const std::vector<float>& GetData() const { return m_data; }
    int GetPointCount() const { return m_count; }
    float GetBoxWidth() const { return m_boxWidth; }
    float GetBoxHeight() const { return m_boxHeight; }

    static constexpr float kMinBoxSize = 1.0f;
    static constexpr float kMaxBoxSize = 1024.0f;

protected:
    struct Plot
    {
        float left, top, width, height;
    };
    Plot PlotAt(float X, float Y, float s) const;

    std::vector<float> m_data;      // at least m_count values when drawn
    float m_boxWidth = 40;
    float m_boxHeight = 20;
    int m_count = 256;
    bool m_logFrequency = false;
    bool m_bipolar = true;
    float m_topMargin = 0;
    float m_bottomMargin = 0;
};
