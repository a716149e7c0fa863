// The drag accumulators: a left-button drag from a Mouse Area moves a value
// between limits by (distance dragged) × scale from where it stood at the
// press. X follows horizontal motion, Y vertical, XY both; a set input
// stores a value directly. Saved: the current value(s) as 32-bit floats.
#pragma once
#include "components/gui/DragSession.h"
#include "core/Inst.h"

// One value: inputs min, max, scale and set at 1 + 4·axis onwards.
struct CDragAxis
{
    float value = 0.0f;
    float anchor = 0.0f;        // the value at the press or the last re-anchoring
    float pressCoord = 0.0f;    // local grid units
    float lastScale = 0.0f;
    uint32_t lastSet = static_cast<uint32_t>(-1);
};

// Outputs: the values, then before change, after change, after drag,
// dragging; input 1 + 4·axes is the cursor mode.
class CInstMouseDragAcu : public CInst
{
public:
    // axisCount 1 or 2; vertical: a one-axis accumulator follows y.
    CInstMouseDragAcu(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, int axisCount,
                      bool vertical);
    ~CInstMouseDragAcu() override;

    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

    float GetValue(int axis) const { return m_axes[axis].value; }

private:
    void Press(uint32_t passId, MouseEvent* pEvent);
    void Move(MouseEvent* pEvent);
    void Release(uint32_t passId, MouseEvent* pEvent);
    void Set(int axis, uint32_t triggerId);
    // Min then max wins: min(value, max), then max(value, min).
    float Clamped(int axis, float value);
    // Mode 1 (X, Y) or any mode (XY): at a screen edge the anchors take the
    // values and the pointer goes back to the press point.
    void KeepDragging();
    float EventCoord(const MouseEvent* pEvent, int axis) const;
    void Fire(int outIndex, uint32_t triggerId);
    void FireValues();

    int MinInput(int axis) const { return 1 + 4 * axis; }
    int MaxInput(int axis) const { return 2 + 4 * axis; }
    int ScaleInput(int axis) const { return 3 + 4 * axis; }
    int SetInput(int axis) const { return 4 + 4 * axis; }
    int CursorInput() const { return 1 + 4 * m_axisCount; }
    int BeforeOutput() const { return m_axisCount; }
    int AfterOutput() const { return m_axisCount + 1; }
    int AfterDragOutput() const { return m_axisCount + 2; }
    int DraggingOutput() const { return m_axisCount + 3; }

    const int m_axisCount;
    const bool m_vertical;
    CDragAxis m_axes[2];
    CDragSession m_drag;
    CRect m_screen;             // Y: the monitor holding the pointer at the press
    bool m_dragging = false;
};

// ---- CInstMouseDragAcuX ----
class CInstMouseDragAcuX : public CInstMouseDragAcu
{
public:
    CInstMouseDragAcuX(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstMouseDragAcu(pSynth, pParent, pSymbol, x, y, 1, false)
    {
    }
    CString GetDisplayName() override { return "X Drag Accumulate"; }
    CString GetDescription() override;
};

// ---- CInstMouseDragAcuY ----
class CInstMouseDragAcuY : public CInstMouseDragAcu
{
public:
    CInstMouseDragAcuY(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstMouseDragAcu(pSynth, pParent, pSymbol, x, y, 1, true)
    {
    }
    CString GetDisplayName() override { return "Y Drag Accumulate"; }
    CString GetDescription() override;
};

// ---- CInstMouseDragAcuXY ----
class CInstMouseDragAcuXY : public CInstMouseDragAcu
{
public:
    CInstMouseDragAcuXY(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstMouseDragAcu(pSynth, pParent, pSymbol, x, y, 2, false)
    {
    }
    CString GetDisplayName() override { return "XY Drag Accumulate"; }
    CString GetDescription() override;
};

class CInstFactory;
void RegisterDragAccumulatorKinds(CInstFactory& factory);
