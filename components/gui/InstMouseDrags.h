// Following a left-button drag that starts in a Mouse Area: Mouse Drag
// (local position, optional hidden cursor), Mouse DragA (the front panel's
// position, before any transform) and Float Array Draw (a line drawn into
// a float array as a value moves under the pointer).
#pragma once
#include "components/gui/DragSession.h"
#include "core/Inst.h"

#include <initializer_list>

// ---- CInstMouseDrag ----
// Inputs 0 Mouse, 1 cursor mode; outputs 0 x, 1 y, 2 dragging, 3 step.
class CInstMouseDrag : public CInst
{
public:
    using CInst::CInst;
    ~CInstMouseDrag() override;
    CString GetDisplayName() override { return "Mouse Drag"; }
    CString GetDescription() override
    {
        return "Outputs the mouse position when dragging (moving the mouse with the left-button down)";
    }
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;

private:
    void FireOutputs(std::initializer_list<short> outputs);

    CDragSession m_drag;
    float m_x = 0.0f;
    float m_y = 0.0f;
    bool m_dragging = false;
};

// ---- CInstMouseDragAbs ----
// Input 0 Mouse; outputs 0 x, 1 y in the front panel's grid units. It
// starts only when no component holds the engine's capture, and flags no
// links.
class CInstMouseDragAbs : public CInst
{
public:
    using CInst::CInst;
    ~CInstMouseDragAbs() override;
    CString GetDisplayName() override { return "Mouse DragA"; }
    CString GetDescription() override { return CString(); }
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;

private:
    CInst* m_pSource = nullptr;     // the front panel of the running drag; not owned
    float m_x = 0.0f;
    float m_y = 0.0f;
};

// ---- CInstFloatArrayDraw ----
// Inputs 0 size, 1 index, 2 value, 3 drag, 4 set, 5 replacement; output 0
// the array. Saved: the element count, then the elements.
class CInstFloatArrayDraw : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Float Array Draw"; }
    CString GetDescription() override { return "For drawing a line into a float array while dragging"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

private:
    void Resize(uint32_t triggerId);
    void Set(uint32_t triggerId);
    void Replace(uint32_t triggerId);
    // The index input clamped to the array (0 for an empty one).
    int ClampedIndex(uint32_t triggerId);

    FloatVector m_values;
    int m_lastIndex = 0;
    float m_lastValue = 0.0f;
    bool m_drag = false;
    bool m_lineActive = false;
};

class CInstFactory;
void RegisterMouseDragKinds(CInstFactory& factory);
