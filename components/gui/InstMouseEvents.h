// Mouse components: Mouse Area (a hot spot of a View that passes events on
// over its Mouse output), the button components, Mouse Move, Mouse Over,
// Mouse Capture, Mouse Move Blocker, Show Cursor and Is Key Pressed.
#pragma once
#include "core/InstDrawBase.h"
#include "platform/window/WindowTypes.h"

// With all four edges inside (a Mouse Area's rule; Area::Contains is the
// half-open one).
bool AreaContainsInclusive(const Area& area, float x, float y);

// ---- CInstDrawMArea ----
// Inputs 0 View, 1 Area; output 0 Mouse.
class CInstDrawMArea : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;
    CString GetDisplayName() override { return "Mouse Area"; }
    CString GetDescription() override
    {
        return "Makes an area of a View receive mouse messages. Use this to create hot-spots where you can click "
               "and interact";
    }
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override;
    int L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y) override;

private:
    bool IsInside(uint32_t passId, float x, float y);
};

// ---- CInstMouseButton ----
// One event kind: stores the point, fires x, y and the trigger, marks the
// event handled. The six button kinds differ in the kind and their names.
class CInstMouseButton : public CInst
{
public:
    CInstMouseButton(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, int kind);
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;

private:
    int m_kind;
    float m_x = 0.0f;
    float m_y = 0.0f;
};

#define DECLARE_MOUSE_BUTTON(Class, kind, name, description)                                                 \
    class Class : public CInstMouseButton                                                                    \
    {                                                                                                        \
    public:                                                                                                  \
        Class(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)                          \
            : CInstMouseButton(pSynth, pParent, pSymbol, x, y, kind)                                        \
        {                                                                                                    \
        }                                                                                                    \
        CString GetDisplayName() override { return name; }                                                   \
        CString GetDescription() override { return description; }                                           \
    };

DECLARE_MOUSE_BUTTON(CInstMouseLDown, 0, "Mouse LDown", "Handles left mouse button down messages")
DECLARE_MOUSE_BUTTON(CInstMouseLUp, 1, "Mouse LUp", "Handles left mouse button up messages")
DECLARE_MOUSE_BUTTON(CInstMouseRDown, 5, "Mouse RDown", "Handles right mouse button down messages")
DECLARE_MOUSE_BUTTON(CInstMouseRUp, 6, "Mouse RUp", "Handles right mouse button up messages")
DECLARE_MOUSE_BUTTON(CInstMouseLDoubleClick, 7, "Mouse LDbl-click", "Handles left mouse button double-click messages")
DECLARE_MOUSE_BUTTON(CInstMouseRDoubleClick, 8, "Mouse RDbl-click", "Handles right mouse button double-click messages")
#undef DECLARE_MOUSE_BUTTON

// ---- CInstMouseMove ----
// Plain and captured moves; the event is not marked handled.
class CInstMouseMove : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Mouse Move"; }
    CString GetDescription() override
    {
        return "Outputs the mouse position when the pointer passes over a mouse area";
    }
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;

private:
    float m_x = 0.0f;
    float m_y = 0.0f;
};

// ---- CInstMouseOver ----
// Inputs 0 View (Mouse for 499), 1 Area; output 0 Boolean. Takes moves
// only; nothing passes beyond it (its output is not a View).
class CInstMouseOver : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;
    CString GetDisplayName() override { return "Mouse Over"; }
    CString GetDescription() override
    {
        return "Determines whether the mouse pointer is over a defined area. Use this to create hot-spots that "
               "trigger some event as the mouse enters or leaves them";
    }
    void L2R_Draw(uint32_t, gfx::Graphics*, float, float, float, int, void*, const Area*) override {}
    bool L2R_HitTest(int, uint32_t, float, float, int) override { return false; }
    int L2R_GetMouseCursor(uint32_t, int, float, float) override { return -1; }
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;

private:
    bool m_over = false;
};

// ---- CInstMouseCapture ----
// Inputs 0 Mouse, 1 start, 2 stop; output 0 Mouse. While capturing,
// captured events become plain ones for the components behind it.
class CInstMouseCapture : public CInst
{
public:
    using CInst::CInst;
    ~CInstMouseCapture() override;
    CString GetDisplayName() override { return "Mouse Capture"; }
    CString GetDescription() override
    {
        return "Allows you to have all mouse messages sent to a particular mouse area regardless of whether they "
               "occur within that area.\nYou must ensure that match every start capture with a stop capture or "
               "the mouse may become locked";
    }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    bool TriggerOnConnect(int) override { return false; }
    bool IsCapturing() const { return m_capturing; }

private:
    uint32_t m_lastTrigger = static_cast<uint32_t>(-1);
    bool m_capturing = false;
};

// ---- CInstMouseMoveBlocker ----
class CInstMouseMoveBlocker : public CInstDrawBase
{
public:
    using CInstDrawBase::CInstDrawBase;
    CString GetDisplayName() override { return "Mouse Move Blocker"; }
    CString GetDescription() override
    {
        return "Blocks non-captured mouse move messages but lets all other gui messages through. These mouse "
               "messages are the ones that are sent when you move the mouse over a front panel";
    }
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
};

// ---- CInstShowCursor ----
// Inputs 0 show, 1 hold. Whether the pointer is hidden is the pointer
// service's (shared by every component and window), so a new Show Cursor
// does not forget a pointer hidden before it.
class CInstShowCursor : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Show Cursor"; }
    CString GetDescription() override
    {
        return "Shows or hides the mouse cursor. You can also hold the cursor position while it is hidden\nUse "
               "this with care";
    }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

private:
    CPoint m_heldPoint;     // screen point saved when hiding with hold
    bool m_held = false;
};

// ---- CInstIsKeyPressed ----
// Inputs 0 key text, 1 check; output 0 Boolean.
class CInstIsKeyPressed : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Is Key Pressed"; }
    CString GetDescription() override
    {
        return "Returns true if a particular key is currently pressed. Use the Check trigger to perform the "
               "check. Attach a Ticker25 or Ticker100 to constantly check the key state.";
    }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;

    // The virtual key a key text names; 0: none.
    static unsigned KeyOfText(const CString& text);
};

class CInstFactory;
void RegisterMouseEventKinds(CInstFactory& factory);
