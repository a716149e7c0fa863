// One drag's capture, drag-list entry and cursor.
#include "components/gui/DragSession.h"

#include "audio/Synth.h"
#include "core/Inst.h"
#include "core/InstInput.h"
#include "core/MouseEvent.h"
#include "platform/window/Pointer.h"
#include "platform/window/Window.h"

// Brackets one drag: Begin takes the capture and marks the drag active through a non-null
// m_pSource, End gives the capture back, and TakePressPoint and RestoreCursor pair up in the same
// way for the pointer.
void CDragSession::Begin(CInst* pOwner, MouseEvent* pEvent)
{
    if (CSynth* pSynth = pOwner->GetSynth())
    {
        pSynth->CaptureMouse();
        pSynth->SetCaptureInst(pOwner);
        pSynth->AddDragInst(pOwner);
    }
    m_pSource = pEvent->m_source ? pEvent->m_source : pOwner;
    pOwner->GetInputConnector(0)->R2L_SetCapture(pOwner->NewTriggerId());
}

void CDragSession::TakePressPoint(int cursorMode)
{
    m_pressPoint = CWnd::GetCursorPos();
    m_cursorMode = cursorMode;
    if (m_cursorMode != 0)
        ShowPointer(false);
}

void CDragSession::End(CInst* pOwner)
{
    if (CSynth* pSynth = pOwner->GetSynth())
    {
        // Cleared only if still ours, so another component's ownership survives.
        if (pSynth->GetCaptureInst() == pOwner)
            pSynth->SetCaptureInst(nullptr);
        pSynth->RemoveDragInst(pOwner);
        pSynth->ReleaseMouse();
    }
    m_pSource = nullptr;
    pOwner->GetInputConnector(0)->R2L_ReleaseCapture(pOwner->NewTriggerId());
}

void CDragSession::RestoreCursor()
{
    if (m_cursorMode == 0)
        return;
    // Moved while still hidden, so the pointer reappears at the press point.
    if (m_cursorMode == 1)
        WarpPointer(m_pressPoint);
    ShowPointer(true);
    // Makes a second call return early, keeping hide and show calls paired.
    m_cursorMode = 0;
}

void CDragSession::Abandon(CInst* pOwner)
{
    if (CSynth* pSynth = pOwner->GetSynth())
    {
        if (IsActive() && pSynth->GetCaptureInst() == pOwner)
            pSynth->ReleaseMouse();
        pSynth->RemoveCaptureInst(pOwner);
    }
    // Must precede clearing m_pSource, which is what IsActive() tests.
    if (IsActive())
        RestoreCursor();
    m_pSource = nullptr;
}
