// A schematic window on an engine for window tests: a frame (a top-level
// window standing in for the application view) holding the schematic window
// as its child id 1, and a probe module as the only item of the engine's
// root. The probe paints its box in one colour and records every mouse
// event it gets. The click scenario drives it through an input driver, so
// the same steps run headless and on a real display.
#pragma once
#include "audio/Synth.h"
#include "core/InstCustom.h"
#include "core/MouseEvent.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/window/Window.h"
#include "window/SchematicWnd.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the probe saw of one event.
struct CProbeEvent
{
    int kind;
    float x;
    float y;
    float panelX;
    float panelY;
    float zoom;
    int pixelX;
    int pixelY;
    bool hadGraphics;
};

class CProbeModule : public CInstCustom
{
public:
    static constexpr gfx::ARGB kColour = 0xFF3060C0;
    static constexpr gfx::ARGB kMarkColour = 0xFF202020;

    CProbeModule(CSynth* pSynth, CInstCustom* pParent, int x, int y)
        : CInstCustom(pSynth, pParent, nullptr, x, y)
    {
    }

    // The whole box is the control: a point in it (relative grid units)
    // takes the mouse.
    bool HitTestControl(float x, float y) override
    {
        int bx = 0, by = 0, bw = 0, bh = 0;
        GetRect(&bx, &by, &bw, &bh, 1.0f);
        const float left = static_cast<float>(bx - GetX());
        const float top = static_cast<float>(by - GetY());
        return x >= left && x < left + bw && y >= top && y < top + bh;
    }

    // Records the event; a press also marks its point and asks the engine
    // to redraw the probe at once.
    void OnEditMouse(MouseEvent* pEvent) override;

    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;

    std::vector<CProbeEvent> m_events;
    bool m_handles = true;
    int m_draws = 0;
    gfx::ARGB m_colour = kColour;
    bool m_pressed = false;
    float m_pressX = 0;         // grid units
    float m_pressY = 0;
};

// A probe module that also notes, per event, whether the dispatch held the
// global audio lock and the engine's trigger lock (as the left press does).
class CLockProbe : public CProbeModule
{
public:
    using CProbeModule::CProbeModule;
    void OnEditMouse(MouseEvent* pEvent) override
    {
        m_locked.push_back(GetGlobalAudioMutex().IsLockedByCurrentThread() && GetSynth()->AreTriggersLockedHere());
        CProbeModule::OnEditMouse(pEvent);
    }
    // The kinds of the events so far, which are then forgotten.
    std::vector<int> TakeKinds()
    {
        std::vector<int> kinds;
        for (const CProbeEvent& e : m_events)
            kinds.push_back(e.kind);
        m_events.clear();
        return kinds;
    }
    std::vector<bool> m_locked;
};

// An engine key listener that records the key codes it gets.
class CKeyLog : public CKeyListener
{
public:
    void OnKey(int keyCode, int, int) override { m_keys.push_back(keyCode); }
    std::vector<int> m_keys;
};

// A frame that records the right presses its child passes on.
class CRightFrame : public CWnd
{
public:
    ~CRightFrame() override { DestroyWindow(); }
    void OnRButtonDown(unsigned, CPoint point) override { m_downs.push_back(point); }
    std::vector<CPoint> m_downs;
};

// A view client standing in for the drawing components of a front panel:
// it fills everything it is asked to draw (the panel clips it to the area),
// takes every hit test and records the mouse events it gets (in panel
// coordinates).
class CPanelProbe : public CInst
{
public:
    static constexpr gfx::ARGB kColour = 0xFF20A040;

    // In pModule, its View input fed by output 0 of pSource.
    CPanelProbe(CInstCustom* pModule, CInst* pSource);

    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override { return true; }
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;

    std::vector<CProbeEvent> m_events;
    int m_draws = 0;
    gfx::ARGB m_colour = kColour;
    // Set: it ends the pass over the links it sits on, as a component
    // that consumes the mouse does.
    bool m_stops = false;
};

// A view client whose control is the grid rectangle (2, 2) to (8, 6) of the
// view (client pixels 16..64 by 16..48 at 8 per unit): it draws only that
// and takes the mouse only there.
class CControlProbe : public CPanelProbe
{
public:
    using CPanelProbe::CPanelProbe;
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override;
};

// The engine, its root holding the probe at grid (10, 5) (box at zoom z:
// x from 9 z, y from 5 z, 8 z by 3 z), and the two windows.
class CWindowHarness
{
public:
    // Application mode (the run-time's) unless editor is true.
    CWindowHarness(WindowBackend backend, bool editor = false, int width = 320, int height = 200);
    ~CWindowHarness();
    CWindowHarness(const CWindowHarness&) = delete;
    CWindowHarness& operator=(const CWindowHarness&) = delete;

    bool IsCreated() const { return m_created; }
    CSynth& Synth() { return m_synth; }
    CInstCustom* Root() { return m_synth.GetRootModule(); }
    CProbeModule* Probe() { return m_pProbe; }
    // Deletes the probe, for tests of a board that holds only their own
    // items (its box would show in their pictures and take presses); null
    // Probe() from then.
    void RemoveProbe();
    CWnd& Frame() { return m_frame; }
    CSchematicWnd& Wnd() { return m_wnd; }
    // The colour of a pixel of the schematic window's screen surface.
    gfx::ARGB ScreenPixel(int x, int y) const;

private:
    bool m_savedApplicationMode;
    bool m_savedStandAlone;
    CSynth m_synth;
    CProbeModule* m_pProbe;         // owned by the root; null once removed
    CWnd m_frame;
    CSchematicWnd m_wnd { &MakeSchematicModifier };
    bool m_created = false;
};

// Input to a window in client points, synthesised headless or through GDK.
class CInputDriver
{
public:
    virtual ~CInputDriver() = default;
    virtual void Press(CPoint client) = 0;
    virtual void Move(CPoint client) = 0;
    virtual void Release(CPoint client) = 0;
    // Until the window has handled what was sent.
    virtual void Settle() = 0;
};

std::unique_ptr<CInputDriver> MakeHeadlessInput(CWnd* pWnd);

// A file beside the running test executable (the build's tests folder).
std::string BuildFolderFile(const std::string& name);

// The click road: a press on the probe, moves inside and outside it, the
// release outside, then a click beside the probe. Checks every event the
// probe got (gtest expectations) and writes the window's picture to
// pngPath.
void RunClickScenario(CWindowHarness& h, CInputDriver& input, const std::string& pngPath);
// The front-panel road: a module beside the probe shows its Module GUI
// (area (2, 2, 6, 4) in a 12 by 8 panel) feeding a panel probe. Checks the
// panel's picture (drawn at the offset, clipped to the area), that a press
// inside reaches the probe in panel coordinates and one outside does not,
// and that hover moves arrive only with "mouse moves" on.
void RunPanelScenario(CWindowHarness& h, CInputDriver& input, const std::string& pngPath);
// The nested-panel road: a module's front panel shows the panel of a
// module inside it (the outer Module GUI feeds the inner module's View
// input, which feeds the inner Module GUI). The outer panel has a probe of
// its own under the inner panel. Checks the picture (the inner panel at its
// origin, clipped to its area, the outer probe around it), that a press on
// the inner panel reaches the inner probe in its panel's coordinates and
// not the outer one, and that a press beside it reaches the outer probe.
void RunNestedPanelScenario(CWindowHarness& h, CInputDriver& input, const std::string& pngPath);
// The custom dialog road: Show on a Custom Dialog component in the root
// (its view a control probe) opens the dialog; from inside its modal run,
// input made by makeInput presses beside the control and releases (the
// component gets 0, 1), then presses on it, moves (out of it too) and
// releases (0, 4, ..., 2); the picture shows the control; the dialog is
// closed and Show returns.
// The library notice road: the notice opens modally above the frame; a
// click on its check box checks it, one on the link opens the link's
// address (through a recording opener) and marks it visited, OK closes it
// with IDOK and dontShowAgain reads 1. Input is made per control (the
// check box, the link, OK) by makeInput.
void RunLibraryNoticeScenario(CWnd& owner, const std::function<std::unique_ptr<CInputDriver>(CWnd*)>& makeInput,
                              const std::string& pngPath);
void RunCustomDialogScenario(CWindowHarness& h, const std::function<std::unique_ptr<CInputDriver>(CWnd*)>& makeInput,
                             const std::string& pngPath);
