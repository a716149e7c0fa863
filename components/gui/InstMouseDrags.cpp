// Mouse Drag, Mouse DragA and Float Array Draw.
#include "components/gui/InstMouseDrags.h"

#include "audio/Synth.h"
#include "components/data/ArraySupport.h"
#include "components/gui/DrawSupport.h"
#include "core/Graph.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"

#include <algorithm>

// ---- CInstMouseDrag ----

CInstMouseDrag::~CInstMouseDrag()
{
    m_drag.Abandon(this);
}

// Each output gets its own new trigger id, in the order listed, so a receiver that ignores a
// repeated id, as CInstMouseCapture does, still reacts to every one.
void CInstMouseDrag::FireOutputs(std::initializer_list<short> outputs)
{
    for (short i : outputs)
        GetOutputAt(i)->L2R_TriggerId(NewTriggerId());
}

void CInstMouseDrag::L2R_Mouse(uint32_t, MouseEvent* pEvent, int inIndex)
{
    if (inIndex != 0)
        return;
    switch (pEvent->m_kind)
    {
    case MouseLDown:
        // A second press during a running drag changes nothing and is left unhandled.
        if (m_dragging)
            return;
        m_x = pEvent->m_x;
        m_y = pEvent->m_y;
        pEvent->m_handled = 1;
        m_drag.Begin(this, pEvent);
        // The position and this flag are set before the outputs fire, because receivers pull them
        // back through R2L_GetFloat and R2L_GetBoolean while the triggers run.
        m_dragging = true;
        FireOutputs({ 0, 1, 2, 3 });
        // The cursor mode is pulled only after the outputs have fired, so it reflects whatever the
        // press changed downstream.
        m_drag.TakePressPoint(PullInt(this, 1, NewTriggerId()));
        return;
    case MouseMoveCaptured:
        if (!m_drag.IsActive())
            return;
        m_x = pEvent->m_x;
        m_y = pEvent->m_y;
        pEvent->m_handled = 1;
        // Output 2 is left out because the dragging state does not change during a move; the step
        // output fires on press, move and release alike.
        FireOutputs({ 0, 1, 3 });
        return;
    case MouseLUpCaptured:
        if (!m_drag.IsActive())
            return;
        m_drag.End(this);
        // Cleared before firing so that output 2 already reads false. The release point is not
        // stored, so x and y keep the values of the last move.
        m_dragging = false;
        FireOutputs({ 2, 3 });
        m_drag.RestoreCursor();
        return;
    default:
        return;
    }
}

float CInstMouseDrag::R2L_GetFloat(uint32_t, int outIndex)
{
    return outIndex == 0 ? m_x : outIndex == 1 ? m_y : 0.0f;
}

int CInstMouseDrag::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    // The cast truncates towards zero: 3.9 gives 3 and -0.5 gives 0.
    return static_cast<int>(R2L_GetFloat(triggerId, outIndex));
}

bool CInstMouseDrag::R2L_GetBoolean(uint32_t, int outIndex)
{
    return outIndex == 2 && m_dragging;
}

// ---- CInstMouseDragAbs ----

CInstMouseDragAbs::~CInstMouseDragAbs()
{
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveCaptureInst(this);
}

void CInstMouseDragAbs::L2R_Mouse(uint32_t, MouseEvent* pEvent, int inIndex)
{
    if (inIndex != 0)
        return;
    CSynth* pSynth = GetSynth();
    switch (pEvent->m_kind)
    {
    case MouseLDown:
        if (pSynth && pSynth->GetCaptureInst() != nullptr)
            return;
        if (pSynth)
            pSynth->CaptureMouse();
        // Here the pointer serves as the running flag, so it falls back to this component when the
        // event names no source; a null would make every captured move be ignored. The press
        // itself stores no position and fires nothing.
        m_pSource = pEvent->m_source ? pEvent->m_source : this;
        return;
    case MouseMoveCaptured:
        if (!m_pSource)
            return;
        m_x = pEvent->m_panelX;
        m_y = pEvent->m_panelY;
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
        GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
        // The redraw request goes out after both triggers, when the receivers have taken the new
        // position.
        GetInputConnector(0)->R2L_Invalidate(NewTriggerId());
        return;
    case MouseLUpCaptured:
        m_pSource = nullptr;
        return;
    default:
        return;
    }
}

float CInstMouseDragAbs::R2L_GetFloat(uint32_t, int outIndex)
{
    return outIndex == 0 ? m_x : outIndex == 1 ? m_y : 0.0f;
}

int CInstMouseDragAbs::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    return static_cast<int>(R2L_GetFloat(triggerId, outIndex));
}

// ---- CInstFloatArrayDraw ----

void CInstFloatArrayDraw::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Triggers on index, value and drag do nothing by themselves; those inputs are pulled when Set
    // runs.
    switch (inIndex)
    {
    case 0: Resize(triggerId); break;
    case 4: Set(triggerId); break;
    case 5: Replace(triggerId); break;
    default: break;
    }
}

void CInstFloatArrayDraw::Resize(uint32_t triggerId)
{
    const int size = PullInt(this, 0, triggerId);
    // A negative size or one beyond the array limit is refused, not allocated.
    if (size < 0 || size > kMaxArrayElements || static_cast<size_t>(size) == m_values.size())
        return;
    // Existing elements keep their values and added ones are zero: going from 4 to 6 keeps all
    // four and appends two zeros.
    m_values.resize(static_cast<size_t>(size), 0.0f);
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

int CInstFloatArrayDraw::ClampedIndex(uint32_t triggerId)
{
    const int index = PullInt(this, 1, triggerId);
    // With 8 elements, 12 becomes 7 and -3 becomes 0. The outer max must come last: for an empty
    // array the upper bound is -1, which it lifts to 0.
    return std::max(0, std::min(index, static_cast<int>(m_values.size()) - 1));
}

void CInstFloatArrayDraw::Set(uint32_t triggerId)
{
    const bool drag = PullBoolean(this, 3, triggerId);
    // When drag turns on, the start point is the current index and value, so the first line has no
    // length and sets one element instead of joining up with the end of the previous drag.
    if (drag && !m_drag)
    {
        m_lastIndex = ClampedIndex(triggerId);
        m_lastValue = PullFloat(this, 2, triggerId);
        m_lineActive = true;
        m_drag = true;
    }
    else if (!drag && m_drag)
    {
        m_lineActive = false;
        m_drag = false;
    }
    if (!m_lineActive)
        return;
    const float v = PullFloat(this, 2, triggerId);
    const int e = ClampedIndex(triggerId);
    // The line is drawn into a copy, which can then be compared with the stored array to see
    // whether anything changed.
    FloatVector line = m_values;
    const int size = static_cast<int>(line.size());
    // The bounds check is needed because Resize can shrink the array between two Sets and leave
    // m_lastIndex past its end, and because an empty array still yields index 0.
    const auto put = [&](int i, float value) {
        if (i >= 0 && i < size)
            line[static_cast<size_t>(i)] = value;
    };
    if (e > m_lastIndex)
    {
        // From index 2, value 1 to index 5, value 4 the slope is 1, and elements 2, 3 and 4 become
        // 1, 2 and 3. Element 5 is left to the next Set of the drag, which starts there.
        const float slope = (v - m_lastValue) / static_cast<float>(e - m_lastIndex);
        for (int i = m_lastIndex; i < e; i++)
            put(i, m_lastValue + static_cast<float>(i - m_lastIndex) * slope);
    }
    else if (e < m_lastIndex)
    {
        // Both differences are taken in the same direction, so the slope is still per rising index
        // and is subtracted while walking down: from index 5, value 4 to index 2, value 1,
        // elements 5, 4 and 3 become 4, 3 and 2.
        const float slope = (v - m_lastValue) / static_cast<float>(e - m_lastIndex);
        for (int i = m_lastIndex, k = 0; i > e; i--, k++)
            put(i, m_lastValue - static_cast<float>(k) * slope);
    }
    else
        put(e, v);
    if (line != m_values)
    {
        m_values.swap(line);
        GetOutputAt(0)->L2R_TriggerId(triggerId);
    }
    // The end point becomes the next start even if no element changed, which keeps successive
    // lines joined.
    m_lastIndex = e;
    m_lastValue = v;
}

void CInstFloatArrayDraw::Replace(uint32_t triggerId)
{
    const FloatVector* pArray = nullptr;
    FloatVector fromGraph;
    // A graph on the input takes precedence over a float array. Its values are copied into
    // fromGraph, declared outside this block so that pArray stays valid after it.
    if (const Graph* pGraph = GetInputConnector(5)->R2L_GetGraph(triggerId))
    {
        fromGraph.assign(pGraph->GetValues(), pGraph->GetValues() + pGraph->GetCount());
        pArray = &fromGraph;
    }
    else
        pArray = GetInputConnector(5)->R2L_GetFloatArray(triggerId);
    if (!pArray || pArray->empty())
        return;
    FloatVector replacement(*pArray);
    // The array keeps its own size: with 5 elements, a source of 3 is padded with two zeros and a
    // source of 8 loses its last three.
    replacement.resize(m_values.size(), 0.0f);
    m_values.swap(replacement);
}

FloatVector* CInstFloatArrayDraw::R2L_GetFloatArray(uint32_t, int)
{
    // Receivers get the live array, not a copy. Set and Replace swap the contents, so this address
    // stays the same for the component's lifetime.
    return &m_values;
}

void CInstFloatArrayDraw::SaveData(CArchive& ar)
{
    SaveArray(ar, m_values);
}

void CInstFloatArrayDraw::LoadData(CArchive& ar, int)
{
    m_values.clear();
    LoadArray(ar, m_values, this, "Float Array Draw");
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstMouseDrag", &CreateInst<CInstMouseDrag> },              // 55
    { "CInstMouseDragAbs", &CreateInst<CInstMouseDragAbs> },        // 102
    { "CInstFloatArrayDraw", &CreateInst<CInstFloatArrayDraw> },    // 613
};
}

void RegisterMouseDragKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
