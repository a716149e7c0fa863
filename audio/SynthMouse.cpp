// The engine's side of front-panel drags: the component holding the mouse
// capture, the list of components in a drag, and the window's capture.
#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "core/Inst.h"
#include "core/InstInput.h"

#include <algorithm>

void CSynth::CaptureMouse()
{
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
    // A release may take its sender off the list: walk a copy.
    const std::vector<CInst*> dragging = m_dragInsts;
    m_dragInsts.clear();
    for (CInst* pInst : dragging)
    {
        if (pInst->GetInputCount() > 0)
            pInst->GetInputConnector(0)->R2L_ReleaseCapture(pInst->NewTriggerId());
    }
}
