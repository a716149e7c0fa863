// Presses, drags, releases and double clicks on the Ruby component's face
// while the schematic is edited (the tab, the code, the separator, the
// grips, the status thumb), and the code editor's opening, colouring
// requests and commit.
#include "ruby/InstRubyEditE.h"

#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "texteditor/EditChangeNotify.h"

#include <algorithm>
#include <cmath>

namespace
{
// Grid rectangles: left and top edges inside, right and bottom outside.
bool Inside(const gfx::RectF& r, float x, float y)
{
    return x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height;
}

// A grip's travel, in grid units past its home: below 0.5 none, above 1.5
// one connector, between as it was.
float GripSteps(float d)
{
    // A distance of 1.6 comes back as 2, which DragGrip takes as one connector to add; 1.2 comes
    // back unchanged, short of DragGrip's threshold of 2, so nothing happens yet.
    if (std::fabs(d) < 0.5f)
        return 0.0f;
    if (d > 1.5f)
        return 2.0f;
    if (d < -1.5f)
        return -2.0f;
    return d;
}

float ModuleZoom(CInst& inst)
{
    // Falls back to 1 without a parent or with a zoom of zero or less, so callers can divide by
    // the result.
    CInstCustom* pParent = inst.GetParent();
    return pParent && pParent->GetZoom() > 0.0f ? pParent->GetZoom() : 1.0f;
}
}

void CInstRubyEditE::OnEditMouse(MouseEvent* pEvent)
{
    // The handlers called below use GetSynth() without testing it, so this check has to stay ahead
    // of them.
    if (!pEvent || !GetSynth())
        return;
    switch (pEvent->m_kind)
    {
    case MouseLDown:
        PressAt(pEvent->m_x, pEvent->m_y);
        break;
    case MouseMoveCaptured:
        DragTo(pEvent->m_x, pEvent->m_y);
        break;
    case MouseLUpCaptured:
        ReleaseDrag();
        break;
    case MouseLDouble:
        DoubleClickAt(pEvent->m_x, pEvent->m_y);
        break;
    default:
        break;
    }
}

// Takes the mouse and names this component as the one it is captured for; ReleaseDrag undoes both.
// PressAt sets one drag flag beside this call, and DragTo picks its action from that flag.
void CInstRubyEditE::CaptureForDrag()
{
    CSynth* pSynth = GetSynth();
    pSynth->CaptureMouse();
    pSynth->SetCaptureInst(this);
}

void CInstRubyEditE::RedrawFaceNow(bool nameNoComponent)
{
    RedrawRequest request;
    request.item = nameNoComponent ? nullptr : this;
    GetSynth()->RedrawNow(request);
}

void CInstRubyEditE::ResetScrollWhenAllShown()
{
    if (GetStatusHeight() >= m_statusContentHeight)
        m_statusScroll = 0.0f;
}

// Works in grid units, with every rectangle taken at scale 1 and no view origin. The first match
// wins: the tab is tested before the code because it covers the code area's lower right corner
// when the status area is low.
void CInstRubyEditE::PressAt(float x, float y)
{
    const float gx = float(m_x), gy = float(m_y);
    if (Inside(GetCornerRect(gx, gy, 1, 0, 0), x, y))
    {
        SetOff(!m_off.load(), false);
        return;
    }
    if (Inside(GetCodeRect(gx, gy, 1, 0, 0), x, y))
    {
        OpenCodeEditor(x, y);
        return;
    }
    // The separator, the grips and the thumb are painted only with a status area, so without one a
    // press cannot reach them either.
    const float status = GetStatusHeight();
    if (status <= 0.0f)
        return;
    // Dividing by the zoom keeps the extra margin at two screen pixels: at zoom 4 it is 0.5 grid
    // units on each side.
    const float grow = 2.0f / ModuleZoom(*this);
    gfx::RectF bar = GetSeparatorRect(gx, gy, 1, 0, 0);
    bar = gfx::RectF(bar.X - grow, bar.Y - grow, bar.Width + 2 * grow, bar.Height + 2 * grow);
    if (Inside(bar, x, y))
    {
        CaptureForDrag();
        m_draggingSeparator = true;
        RedrawFaceNow(false);
        return;
    }
    const bool input = Inside(GetInputGripRect(gx, gy, 1, 0, 0), x, y);
    if (input || Inside(GetOutputGripRect(gx, gy, 1, 0, 0), x, y))
    {
        CaptureForDrag();
        (input ? m_draggingInputGrip : m_draggingOutputGrip) = true;
        // How far the pointer stands from the grip's home, which lies two units down per
        // connector. With 3 connectors and the pointer 7.3 below the top this is 1.3, and DragGrip
        // subtracts it so the grip does not jump to the pointer.
        m_dragOffset = y - gy - 2.0f * float(input ? GetInputCount() : GetOutputCount());
        GetSynth()->RedrawConnectors(this, false, false);
        return;
    }
    const gfx::RectF text = GetStatusTextRect(gx, gy, 1, 0, 0);
    const float c = m_statusContentHeight;
    // Past this point c - status is positive, which the divisions below rely on.
    if (!Inside(text, x, y) || status >= c)
        return;
    // With a text height of 12, a status height of 10 and a content height of 40 the thumb is 10 *
    // 10 / 40 = 2.5 long. PaintStatusThumb uses the same proportions in pixels, so the two must
    // change together.
    const float thumbLength = (text.Height - 2.0f) * status / c;
    const gfx::RectF strip(text.X + text.Width - 1.5f, text.Y, 1.5f, text.Height);
    const gfx::RectF thumb(strip.X, text.Y + m_statusScroll / (c - status) * (text.Height - 2.0f - thumbLength),
                           1.5f, thumbLength);
    if (Inside(thumb, x, y))
    {
        CaptureForDrag();
        // For the thumb this field holds the pointer's starting y itself, not a distance from a
        // home position as for the grips.
        m_dragOffset = y;
        m_draggingStatusThumb = true;
        m_dragStartScroll = m_statusScroll;
        RedrawFaceNow(false);
    }
    else if (Inside(strip, x, y))
    {
        // A press beside the thumb scrolls by one status height towards the pointer, held between
        // 0 and the last full view.
        m_statusScroll = y < thumb.Y ? std::max(m_statusScroll - status, 0.0f)
                                     : std::min(m_statusScroll + status, c - status);
        RedrawFaceNow(false);
    }
}

void CInstRubyEditE::DragTo(float x, float y)
{
    if (m_draggingSeparator)
    {
        // The code area keeps two units for each connector of the fuller side, and at least two
        // units in all.
        const float rows = std::max(2.0f, 2.0f * std::max(GetInputCount(), GetOutputCount()));
        // The height is measured up from the component's bottom: at m_y 10, m_height 20 and y 22
        // the status area becomes 8 high.
        const float wanted = std::min(std::max(float(m_y) + m_height - y, 0.5f), m_height - rows);
        if (wanted != m_statusHeight)
        {
            m_statusHeight = wanted;
            RedrawFaceNow(false);
        }
        ResetScrollWhenAllShown();
    }
    else if (m_draggingInputGrip || m_draggingOutputGrip)
    {
        DragGrip(m_draggingOutputGrip, y);
    }
    else if (m_draggingStatusThumb)
    {
        const float status = GetStatusHeight(), c = m_statusContentHeight;
        // Pointer travel is scaled by content over view, so with content 40 and status 10 one unit
        // of travel scrolls four. The inner max keeps the upper bound from falling below the lower
        // one, which std::clamp does not allow.
        const float scroll =
            std::clamp(m_dragStartScroll + (y - m_dragOffset) * c / status, 0.0f, std::max(c - status, 0.0f));
        if (scroll != m_statusScroll)
        {
            m_statusScroll = scroll;
            RedrawFaceNow(false);
        }
    }
}

void CInstRubyEditE::DragGrip(bool outputs, float y)
{
    const int count = outputs ? GetOutputCount() : GetInputCount();
    // With the offset 1.3 and 3 connectors, a pointer 9.3 below the top gives p = 8 and d = 2, so
    // one is added. The home then moves to 8 and d returns to 0, which lets a single drag add or
    // delete several in turn.
    const float p = std::clamp(y - float(m_y) - m_dragOffset, 0.0f, m_height - 1.0f);
    const float d = GripSteps(p - 2.0f * float(count));
    // The last connector of the side, numbered inputs first; -1 or -2 when
    // the side has none.
    const int last = outputs ? (count > 0 ? GetInputCount() + count - 1 : -2) : count - 1;
    CSynth* pSynth = GetSynth();
    // The schematic window gets the command first; without a window, or when it declines, the
    // command is carried out directly and cannot be undone.
    const auto run = [&](const char* command) {
        CRedrawTarget* pWnd = pSynth->GetSchematicWnd();
        if (!pWnd || !pWnd->RunConnectorCommand(this, last, command))
            DoConnectorCommandWithoutUndo(last, command);
    };
    bool deletedLinked = false;
    if (d >= 2.0f)
        run("*Add");
    else if (d <= -2.0f && count > 0)
    {
        // The links have to be counted before the delete, while the connector still exists.
        deletedLinked = outputs ? GetOutputAt(short(count - 1))->GetLinkCount() > 0
                                : GetInputAt(short(count - 1))->GetLinkCount() > 0;
        run("*Delete");
    }
    else
        return;
    RedrawFaceNow(deletedLinked);
    if (!deletedLinked)
        pSynth->RedrawConnectors(this, false, false);
}

void CInstRubyEditE::ReleaseDrag()
{
    CSynth* pSynth = GetSynth();
    pSynth->ReleaseMouse();
    pSynth->SetCaptureInst(nullptr);
    if (m_draggingSeparator)
    {
        // Sets up the double click's swap: after a drag to 8 the saved height is 0.5, so a swap
        // collapses the area and the next one can restore 8. An area left at 0.5 keeps the earlier
        // saved height instead.
        if (m_statusHeight != 0.5f)
            m_statusHeightSaved = 0.5f;
        ResetScrollWhenAllShown();
    }
    m_draggingSeparator = m_draggingInputGrip = m_draggingOutputGrip = m_draggingStatusThumb = false;
    RedrawFaceNow(true);
}

void CInstRubyEditE::DoubleClickAt(float x, float y)
{
    if (!Inside(GetSeparatorRect(float(m_x), float(m_y), 1, 0, 0), x, y))
        return;
    // An area too low for its content first opens to the full content height; only when everything
    // shows do the current and saved heights trade places.
    if (m_statusContentHeight > m_statusHeight)
        m_statusHeight = m_statusContentHeight;
    else
        std::swap(m_statusHeight, m_statusHeightSaved);
    ResetScrollWhenAllShown();
    RedrawFaceNow(false);
}

// ---- The code editor

void CInstRubyEditE::OpenCodeEditor(float x, float y)
{
    CWnd* pWindow = GetSchematicWindow(GetSynth());
    if (m_liveEditor.IsCreated() || !pWindow || !pWindow->IsCreated())
        return;
    CInstCustom* pParent = GetParent();
    const float s = ModuleZoom(*this);
    float ox = 0, oy = 0;
    if (pParent)
        pParent->GetViewOrigin(&ox, &oy);
    const gfx::RectF code = GetCodeRect(float(m_x), float(m_y), s, ox, oy);
    const int left = static_cast<int>(code.X + 0.5f), top = static_cast<int>(code.Y + 0.5f);
    const int right = left + static_cast<int>(code.Width), bottom = top + static_cast<int>(code.Height);
    // The tab reaches two units up from the bottom, so with a lower status area it would stand in
    // the editor's place. CommitCodeEdit brings the decorations back.
    if (m_statusHeight < 2.0f)
        m_decorationsShown = false;
    if (m_liveEditor.GetText() != m_code)
        m_liveEditor.SetText(m_code, true);
    if (!m_liveEditor.Create(pWindow, CRect(left + 1, top + 1, right - 1, bottom - 1), 2, s))
        return;
    // The editor opens at the line the painted code was scrolled to, and CommitCodeEdit hands the
    // position back.
    m_liveEditor.SetTopLine(m_renderer.GetTopLine());
    m_liveEditor.ShowWindow(true);
    m_liveEditor.SetFocus();
    if (x > 0 && y > 0)
    {
        // Turns grid units into pixels from the code area's corner, which lies one unit right of
        // m_x but level with m_y. At s = 10, m_x = 3 and x = 6.5 this gives 65.5 - 40, so 25.
        const CPoint at(static_cast<int>(x * s + 0.5f - (float(m_x) + 1.0f) * s),
                        static_cast<int>(y * s + 0.5f - float(m_y) * s));
        // The press that opened the editor places the caret; its release
        // was the schematic's, so the view gets one too.
        m_liveEditor.OnLButtonDown(0, at);
        m_liveEditor.OnLButtonUp(0, at);
    }
}

void CInstRubyEditE::OnCodeEdited()
{
    // Painting and saving read m_code and not the editor, so it is brought up to date before the
    // restart.
    m_code = m_liveEditor.GetText();
    Restart();
    m_liveEditor.UpdateColouring();
}

void CInstRubyEditE::CommitCodeEdit(const CString& before, const CString& after, uint8_t a, uint8_t b)
{
    m_renderer.SetTopLine(m_liveEditor.GetTopLine());
    SendEditChangeNotify(GetSchematicWindow(GetSynth()), kTextNotifyId, &m_liveEditor, this, before, after, a, b);
    m_liveEditor.UpdateColouring();
    m_renderer.UpdateColouring();
    m_decorationsShown = true;
}
