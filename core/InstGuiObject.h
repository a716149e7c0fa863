// View sources: CInstGuiObject ("GUI Object", 146), a sub-view with its own
// origin and clip, and the module panel starts built on it, CInstModStart
// ("Module GUI", 16) and CInstModStartProps ("Module Properties GUI", 400).
// The module registers its starts and shows one of them in its box.
// CInstViewChildren ("To Child MGUIs", 187) shows the panels of sub-modules
// that join it through their To Parent MGUI components.
#pragma once
#include "core/Area.h"
#include "core/Inst.h"

#include <memory>

namespace gfx
{
class Bitmap;
}

class CInstViewChildren;

// Main thread (drawing, mouse, editing, loading).
class CInstGuiObject : public CInst
{
public:
    CInstGuiObject(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    float GetOriginX() const { return m_originX; }
    float GetOriginY() const { return m_originY; }
    void SetOrigin(float x, float y) { m_originX = x; m_originY = y; }
    int GetPanelWidth() const { return m_panelWidth; }
    int GetPanelHeight() const { return m_panelHeight; }
    void SetPanelSize(int width, int height) { m_panelWidth = width; m_panelHeight = height; }
    const Area& GetArea() const { return m_area; }
    uint8_t GetSnapFlags() const { return m_snapFlags; }
    // The visible byte: while clear the component neither draws nor takes
    // the mouse; for a front-panel start it is the module's panel-start
    // flag (its panel shown in the parent's view).
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }

    // x, y, width, height in grid units.
    virtual void GetPanelRect(float* pX, float* pY, float* pW, float* pH);
    virtual void MoveOrigin(float dx, float dy);

// Overrides of CInst
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;
    bool IsInsidePanel(float x, float y) override;
    void R2L_SetCapture(uint32_t triggerId, CLink* pRequester, int outIndex) override;
    void R2L_ReleaseCapture(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    void R2L_Invalidate(uint32_t triggerId, int outIndex) override;
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_GetWirelessOuts(CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override;
    int  L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y) override;
    bool R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex) override;
    Area* R2L_GetViewArea(uint32_t triggerId, int outIndex) override;

protected:
    // Once per pass id: false when this pass was seen already.
    bool TakePass(uint32_t passId);
    // The mouse walk below the origin, without the pass guard.
    void PassMouse(MouseEvent* pEvent);

    CLink* m_pCaptureLink = nullptr;    // the link holding the mouse capture; not owned
    float m_originX = 0.0f;             // grid units in the parent view
    float m_originY = 0.0f;
    int32_t m_spare = 0;
    int32_t m_panelWidth = 6;           // panel starts: the module's box
    int32_t m_panelHeight = 3;
    uint8_t m_snapFlags = 15;           // bits 0-3: area edges stuck to the panel edges
    Area m_area { 1.0f, 1.0f, 2.0f, 1.0f };
    bool m_visible = true;
    Area m_viewArea;                    // answered by R2L_GetViewArea
};

// A module's front panel. Registers with its module while it exists and
// is enabled.
class CInstModStart : public CInstGuiObject
{
public:
    static constexpr int kTypeId = 16;
    static constexpr int kPropertiesTypeId = 400;

    // With registerWithModule and a module: CInstCustom::AddModStart.
    CInstModStart(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, int registerWithModule);
    ~CInstModStart() override;

    virtual bool IsPropertiesStart() { return false; }
    // The value of the mouse-moves switch while its input has no link.
    void SetMouseMovesDefault(bool on) { m_mouseMovesDefault = on; }
    bool MouseMovesEnabled();

// ---- Services for the module and the window
    // Front panel: true unless input 3 ("border") pulls true. A properties
    // panel always shows its border: its input 3 is the mouse-moves switch.
    bool IsBorderShown();
    // Each value rounded to whole units (halves away from zero), clamped
    // twice; with update the snap bits are recomputed and the panel told.
    void SetArea(float left, float top, float width, float height, bool update);
    // Snapped edges follow the panel size, then the clamp; notifications.
    void RefreshArea();
    bool CollectGuiInsts(CObArray& list);
    // The module's registered To Child MGUIs when it is reached from output
    // 0 by following links downstream (each reached component's output 0);
    // null otherwise.
    CInstViewChildren* FindReachableViewChildren();
    bool HitTestPanel(float x, float y);
    int  GetPanelCursor(float x, float y);
    // The panel at grid position (x, y) of the graphics' space at scale s,
    // clipped to the area. With useCache it is rendered into the panel
    // cache first (unless the engine holds the caches) and the cache is
    // drawn; under "Memory over speed" a box outside the shown module lets
    // its cache go again.
    void DrawPanel(float x, float y, gfx::Graphics& graphics, float scale, bool useCache = false);
    // The cached picture of the panel; null before the first cached draw
    // and after the cache was let go.
    const gfx::Bitmap* GetPanelCache() const { return m_pPanelCache.get(); }

// Overrides of CInstGuiObject and CInst
    void GetPanelRect(float* pX, float* pY, float* pW, float* pH) override;
    void MoveOrigin(float dx, float dy) override;
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void OnEditMouse(MouseEvent* pEvent) override;
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex) override;
    void R2L_Invalidate(uint32_t triggerId, int outIndex) override;
    // A panel point to window pixels: through input 0 as every GUI object
    // does, else (a panel the schematic window shows itself) by the window.
    bool R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex) override;
    void Disable() override;
    void Enable() override;
    CString GetDescription() override;

protected:
    // The properties kind registers only after setting its panel size.
    void Register();
    void Clamp(bool border);
    int MouseMovesInput() { return IsPropertiesStart() ? 3 : 4; }

    bool m_mouseMovesDefault = false;
    bool m_registered = false;

private:
    // A new cache of the area at the scale, drawn by the components below.
    void RenderPanelCache(float scale);
    bool MayFreePanelCache() const;

    std::unique_ptr<gfx::Bitmap> m_pPanelCache;
};

class CInstModStartProps : public CInstModStart
{
public:
    CInstModStartProps(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    bool IsPropertiesStart() override { return true; }
    CString GetDescription() override;
};

// Sends draw, mouse, hit-test and GUI-collection calls on to the front
// panels of the module's sub-modules: the list holds the To Parent MGUI
// components the module collects (CInstCustom::CollectViewInParent), each
// linked to its module's Module GUI input. The list is filled on the first
// call and kept until the component is disabled or reset.
class CInstViewChildren : public CInst
{
public:
    static constexpr int kTypeId = 187;

    CInstViewChildren(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstViewChildren() override;

    int GetChildCount() const { return m_children.GetSize(); }
    // Called by a To Parent MGUI when it is made, enabled, disabled or
    // destroyed: every list is collected again on its next call, so none
    // keeps a component that is gone. Main thread.
    static void ChildrenChanged() { s_generation++; }

// Overrides of CInst
    CString GetDisplayName() override { return "To Child MGUIs"; }
    CString GetDescription() override;
    void Enable() override;
    void Disable() override;
    void Reset() override { m_children.RemoveAll(); }
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
    void L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override;
    // Last listed first, as a panel's own links take mouse events.
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;

private:
    void FillChildren();
    CInstOutput* ChildOutput(int index) const;

    CObArray m_children;    // To Parent MGUI components; not owned
    uint32_t m_generation = 0;
    static inline uint32_t s_generation = 0;
};
