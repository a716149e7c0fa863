// CDragSession: the engine and window side of one left-button drag that a
// mouse component runs (Mouse Drag, the drag accumulators): the engine's
// capture owner and drag list, the window's capture, the flagged links up
// to the front panel, the press point on the screen and the cursor mode
// (0 shown; non-zero hidden during the drag; 1 also returns to the press
// point at the end). Main thread.
#pragma once
#include "platform/window/WindowTypes.h"

#include <cstdint>

class CInst;
struct MouseEvent;

class CDragSession
{
public:
    // Press: capture, owner, drag list, the event's source remembered, the
    // capture request up pOwner's input 0.
    void Begin(CInst* pOwner, MouseEvent* pEvent);
    // After the press's outputs: the press point (the pointer now) and the
    // cursor mode; a non-zero mode hides the pointer.
    void TakePressPoint(int cursorMode);
    // Release: owner cleared, off the drag list, the window's capture and
    // the links' flags released.
    void End(CInst* pOwner);
    // After the release's outputs: the pointer shown again (mode 1: at the
    // press point); the mode back to 0.
    void RestoreCursor();
    // The owner goes away: whatever it holds is given back.
    void Abandon(CInst* pOwner);

    bool IsActive() const { return m_pSource != nullptr; }
    CPoint GetPressPoint() const { return m_pressPoint; }
    int GetCursorMode() const { return m_cursorMode; }

private:
    CInst* m_pSource = nullptr;     // the front panel carrying the drag; not owned
    CPoint m_pressPoint;            // screen pixels
    int m_cursorMode = 0;
};
