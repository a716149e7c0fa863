// The engine's side of front-panel drags: the component holding the mouse
// capture, the list of components in a drag, and the window's capture.
#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "core/Inst.h"
#include "core/InstInput.h"
#include "core/MouseEvent.h"

#include <algorithm>

void CSynth::CaptureMouse()
{
    m_captureCount++;
    if (CRedrawTarget* pWnd = GetSchematicWnd())
        pWnd->CaptureMouse(true);
}

void CSynth::ReleaseMouse()
{
    if (CRedrawTarget* pWnd = GetSchematicWnd())
        pWnd->CaptureMouse(false);
}

void CSynth::AddDragInst(CInst* pInst)
{
    if (pInst && std::find(m_dragInsts.begin(), m_dragInsts.end(), pInst) == m_dragInsts.end())
        m_dragInsts.push_back(pInst);
}

void CSynth::RemoveDragInst(CInst* pInst)
{
    m_dragInsts.erase(std::remove(m_dragInsts.begin(), m_dragInsts.end(), pInst), m_dragInsts.end());
}

void CSynth::RemoveCaptureInst(CInst* pInst)
{
    if (m_pCaptureInst == pInst)
        m_pCaptureInst = nullptr;
    RemoveDragInst(pInst);
}

void CSynth::EndAllDrags()
{
    // Each component ends its drag as at a button release (its outputs, the
    // cursor, the capture owner), then the links up to its front panel are
    // released in case it did not. Taken off the list one at a time: a
    // release may delete other listed components, which leave the list.
    while (!m_dragInsts.empty())
    {
        CInst* pInst = m_dragInsts.front();
        m_dragInsts.erase(m_dragInsts.begin());
        if (pInst->GetInputCount() == 0)
            continue;
        MouseEvent end {};
        end.m_kind = MouseLUpCaptured;
        pInst->L2R_Mouse(pInst->NewTriggerId(), &end, 0);
        pInst->GetInputConnector(0)->R2L_ReleaseCapture(pInst->NewTriggerId());
    }
    m_pCaptureInst = nullptr;
    ReleaseMouse();
}
