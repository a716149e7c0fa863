// Controls drawn and dragged inside the schematic itself (not on a front
// panel): the Slider and the ADSR envelope editor, on their shared base
// (box geometry, handles, drag start and end, the body drawn off-screen).
// Both are stream components: their values reach each voice at its start.
#pragma once
#include "codegen/InstDynBase2.h"
#include "components/gui/DragShape.h"

#include <memory>
#include <vector>

struct MouseEvent;

// Main thread: drawing inside the window's paint, the mouse under the
// window's dispatch locks. OnCodeBuilt runs under the global audio lock when
// a voice starts. Sizes are grid units; handle positions are fractions of
// the body (x right, y down).
class CInstSchematicControl : public CInstDynBase2
{
public:
    CInstSchematicControl(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, float width,
                          float height);
    ~CInstSchematicControl() override;

// Overrides of CInst
    // One unit left of the box to one unit right of it (the connectors).
    void GetRect(int* pX, int* pY, int* pW, int* pH, float zoom) override;
    bool IsResizable() override { return true; }
    // (x, y): grid units relative to the component position.
    bool HitTestControl(float x, float y) override;
    void OnControlMouseUp(float x, float y, int flags) override;
    // The poly section starts each voice through its stage list: the
    // control joins it (and the release list) with its variables.
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    using CInstDynBase2::OnControlMouseMove;
    using CInstDynBase2::UpdateControlFromDrag;

// ---- The drag and the body. CInst's own move and body entries carry no
// drawing surface; the capture owner of a drag is always one of these.
    // The dragged handle moves to the view pixel (px, py); the body is
    // redrawn at once into pGraphics (the window's client surface, may be
    // null).
    void OnControlMouseMove(float px, float py, gfx::Graphics* pGraphics);
    // The body, drawn off-screen and copied into pGraphics at scale zoom,
    // shifted left and up by (ox, oy) pixels.
    void UpdateControlFromDrag(float ox, float oy, gfx::Graphics* pGraphics, float zoom);

// ---- Shared operations
    // The first handle, in array order, that accepts the point (x − 1, y − 1)
    // of the body; null when none.
    CDragShape* FindHandleAt(float x, float y) const;
    // A line between two body points given as fractions (y upward).
    void DrawBodyLine(gfx::Graphics& graphics, float x1, float y1, float x2, float y2, float zoom) const;

    float GetBodyWidth() const { return m_width; }
    float GetBodyHeight() const { return m_height; }
    CDragShape* GetDragging() const { return m_pDragging; }
    const std::vector<std::unique_ptr<CDragShape>>& GetHandles() const { return m_handles; }

protected:
    // The black box around the body at pixel (px, py).
    void FillBox(gfx::Graphics& graphics, float px, float py, float zoom) const;
    // What the body shows over its frame and handles.
    virtual void DrawBodyContent(gfx::Graphics& graphics, float zoom) = 0;
    // After a handle moved: the values that follow it.
    virtual void OnHandleMoved(CDragShape* pHandle) {}
    // Left press on a handle: the engine's capture and the drag begin.
    bool BeginDrag(const MouseEvent& event);
    // Captured moves and releases of a running drag.
    void ContinueDrag(const MouseEvent& event);
    // Every output on the right edge of the box, indices in order.
    void PlaceOutputs();
    // Sizes and fractions from a record: finite, sizes 1..1024, fractions
    // 0..1; anything else fails the load.
    static float CheckedSize(float value);
    static float CheckedFraction(float value);

    float m_width;
    float m_height;
    std::vector<std::unique_ptr<CDragShape>> m_handles;
    CDragShape* m_pDragging = nullptr;      // one of m_handles; null when idle
};

// ---- CInstGuiSlider ----
// A value 0..1 set by a handle dragged sideways; its stream output is that
// value, written into each voice as it starts.
class CInstGuiSlider : public CInstSchematicControl
{
public:
    CInstGuiSlider(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom) override;
    // The body width follows (w − 4); the height stays.
    void Resize(float w, float h) override;
    void OnEditMouse(MouseEvent* pEvent) override;
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;
    CString GetDisplayName() override { return "Slider"; }
    void ResetState() override;
    // A voice starts: lane L of "value" takes the slider's value.
    void CompileVoiceStage(uint32_t passId, CSoundProcess* pVoices, int lane) override;
    void* OnCodeBuilt(uint32_t passId, CSoundProcess* pVoices, int lane, int extra) override;

    float GetValue() const { return m_value; }
    void SetValue(float value) { m_value = value; }

    static const char* const kCodeText;

protected:
    void DrawBodyContent(gfx::Graphics& graphics, float zoom) override;

private:
    float m_value = 0.5f;
};

// ---- CInstGuiADSR2 ----
// An attack-decay-sustain-release envelope shaped by three handles; its
// program runs the envelope per voice, advancing every fourth sample.
class CInstGuiADSR2 : public CInstSchematicControl
{
public:
    CInstGuiADSR2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom) override;
    void DragHandleTo(float px, float py, gfx::Graphics* pGraphics, float zoom) override;
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
    void Resize(float w, float h) override;
    void OnEditMouse(MouseEvent* pEvent) override;
    // Outputs 0, 1, 3: the attack, decay and release times in samples of
    // the time curve; others 1.
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    // Output 2: the sustain level; others 0.
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;
    CString GetDisplayName() override { return "ADSR Ctrl"; }
    void ResetState() override;
    // A voice starts: the lane's steps and level from the shape.
    void CompileVoiceStage(uint32_t passId, CSoundProcess* pVoices, int lane) override;
    // The lane's stage cell is registered for the voice group's release.
    void CompileVoiceRelease(uint32_t passId, CSoundProcess* pVoices, int lane) override;
    void* OnCodeBuilt(uint32_t passId, CSoundProcess* pVoices, int lane, int extra) override;

    float GetAttack() const { return m_attack; }
    float GetDecay() const { return m_decay; }
    float GetSustain() const { return m_sustain; }
    float GetRelease() const { return m_release; }
    float GetAttackPoint() const { return m_attackPoint; }
    float GetDecayPoint() const { return m_decayPoint; }
    float GetSustainEnd() const { return m_sustainEnd; }
    float GetReleasePoint() const { return m_releasePoint; }
    // The times and level; the points follow.
    void SetShape(float attack, float decay, float sustain, float release);

    // Samples of a voice segment for t in 0..1: 1 to 400001.
    static int SegmentSamples(float t);
    // The pulled time for t in 0..1: 1 to 100001.
    static int PulledTime(float t);
    static const CString& CodeText();

protected:
    void DrawBodyContent(gfx::Graphics& graphics, float zoom) override;
    void OnHandleMoved(CDragShape* pHandle) override;

private:
    // The points from the times (the sustain length as constructed).
    void UpdatePoints();
    void DrawEnvelope(gfx::Graphics& graphics, float zoom) const;

    float m_attackPoint = 0.125f;
    float m_decayPoint = 0.25f;
    float m_sustainY = 0.5f;
    float m_releasePoint = 0.625f;
    float m_sustainEnd = 0.5f;
    float m_sustainLength = 1.0f;
    float m_attack = 0.5f;
    float m_decay = 0.5f;
    float m_release = 0.5f;
    float m_sustain = 0.5f;
};

class CInstFactory;
// Registers 50 and 71; main thread, at start-up.
void RegisterSchematicControlKinds(CInstFactory& factory);
