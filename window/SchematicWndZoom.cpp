// CSchematicWnd's zoom and scrolling (wheel, zoom steps, view reset, the
// horizontal scroll bar) and its timers: the CPU meter, pending component
// redraws, the event clock and the editing slot.
#include "window/SchematicWnd.h"

#include "audio/Synth.h"
#include "core/TimedEventQueue.h"
#include "settings/ProcessFlags.h"

#include <algorithm>
#include <cmath>

namespace
{
// The wheel zooms along the zoom bar's logarithmic scale: 200 x ln(1 + 99 z
// / 200) / ln(100) maps zoom 0..200 onto 0..200, and a notch moves 5.
constexpr double kScaleTop = 200.0;
constexpr double kNotchStep = 5.0;
constexpr float kNotchGridUnits = 2.0f;
constexpr short kNotch = 120;

float WheelZoom(float zoom, short delta)
{
    double p = kScaleTop * std::log(1.0 + 99.0 * zoom / kScaleTop) / std::log(100.0);
    p += delta > 0 ? kNotchStep : -kNotchStep;
    float next = static_cast<float>(kScaleTop * (std::pow(100.0, p / kScaleTop) - 1.0) / 99.0);
    // Small zooms move by at least one step.
    if (delta > 0 && zoom == 1.0f)
        next = std::max(next, 2.0f);
    else if (delta > 0 && zoom == 2.0f)
        next = std::max(next, 3.0f);
    else if (delta <= 0 && zoom == 2.0f)
        next = std::min(next, 1.0f);
    return next;
}

// WM_NOTIFY of a view reset in the HX host: five words, the first 1.
struct CViewResetNotify : CNotifyRecord
{
    CViewResetNotify() : CNotifyRecord(1) {}
    int32_t m_words[4] = { 0, 0, 0, 0 };
};

constexpr uintptr_t kViewResetNotify = 100200;
}

// ---- Wheel

bool CSchematicWnd::OnMouseWheel(unsigned flags, short delta, CPoint screenPoint)
{
    if (IsDocumentBusy() || IsApplicationMode() || !GetSynth())
        return false;
    const CPoint m = ScreenToClient(screenPoint);
    if (!GetClientRect().PtInRect(m))
        return false;
    if (!CanEdit() && !CanNavigate())
        return false;
    if (m_dropping || m_resizing || m_linkDragging || m_bandSelecting || m_panActive || m_bendDragging)
        return false;

    const gfx::PointF o = m_pModel->GetScrollOrigin();
    if (flags & MK_CONTROL)
    {
        const float z = m_pModel->GetZoom();
        const float next = WheelZoom(z, delta);
        const CRect client = GetClientRect();
        const int cx = client.Width() / 2;
        const int cy = client.Height() / 2;
        // The point under the pointer moves to the centre.
        const int nx = std::max(0, static_cast<int>(next / z * (o.X + m.x) + 0.5f) - cx);
        const int ny = std::max(0, static_cast<int>(next / z * (o.Y + m.y) + 0.5f) - cy);
        m_pModel->SetZoomAndOrigin(static_cast<float>(nx), static_cast<float>(ny), next);
    }
    else
    {
        const float step = -(delta * kNotchGridUnits / kNotch);
        if (flags & MK_SHIFT)
            m_pModel->ScrollByZoomed(o, step, 0.0f);
        else
            m_pModel->ScrollByZoomed(o, 0.0f, step);
        m_pModel->UpdateNavigator(false);
    }
    OnMouseMove(flags, m);
    RedrawAllNow();
    return true;
}

// ---- Zoom steps and reset

void CSchematicWnd::ZoomIn()
{
    if (!GetSynth() || (!CanEdit() && !CanNavigate()))
        return;
    m_pModel->SetZoom(m_pModel->GetZoom() + 1.0f, true);
    RedrawAllNow();
    OnMouseMove(0, m_mousePos);
}

void CSchematicWnd::ZoomOut()
{
    if (!GetSynth() || (!CanEdit() && !CanNavigate()))
        return;
    m_pModel->SetZoom(m_pModel->GetZoom() - 1.0f, true);
    RedrawAllNow();
    OnMouseMove(0, m_mousePos);
}

void CSchematicWnd::ResetView()
{
    if (!GetSynth())
        return;
    m_pModel->ResetZoom();
    m_hoverKind = -1;
    m_hoverRect = gfx::RectF();
    if (GetHXHostFlag() != 0)
    {
        CViewResetNotify record;
        SendNotify(GetOwner() ? GetOwner() : GetParent(), kViewResetNotify, record);
    }
    RedrawAllNow();
    OnMouseMove(0, m_mousePos);
}

// ---- Horizontal scroll bar

void CSchematicWnd::OnHScroll(int code, int position)
{
    if (!GetSynth())
        return;
    const float z = m_pModel->GetZoom();
    const float page = GetClientRect().Width() / z;
    const gfx::PointF o = m_pModel->GetScrollOrigin();
    float step = 0;
    switch (code)
    {
    case SB_LINELEFT: step = -1; break;
    case SB_LINERIGHT: step = 1; break;
    case SB_PAGELEFT: step = -page; break;
    case SB_PAGERIGHT: step = page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: step = (position - o.X) / z; break;
    default: break;
    }
    m_pModel->ScrollByZoomed(o, step, 0.0f);
    m_pModel->UpdateNavigator(false);
    RedrawAllNow();
}

// ---- Timers

void CSchematicWnd::StartTimer(TimerId id, unsigned ms)
{
    const TimerId set = SetTimer(id, ms);
    if (id == kTimerCpuLoad)
        m_cpuTimer = set;
    else if (id == kTimerClock)
        m_clockTimer = set;
    else if (id == kTimerRedraw)
        m_redrawTimer = set;
}

void CSchematicWnd::StopTimer(TimerId id)
{
    KillTimer(id);
    if (id == kTimerCpuLoad)
        m_cpuTimer = 0;
    else if (id == kTimerClock)
        m_clockTimer = 0;
    else if (id == kTimerRedraw)
        m_redrawTimer = 0;
}

bool CSchematicWnd::IsTimerRunning(TimerId id) const
{
    if (id == kTimerCpuLoad)
        return m_cpuTimer != 0;
    if (id == kTimerClock)
        return m_clockTimer != 0;
    if (id == kTimerRedraw)
        return m_redrawTimer != 0;
    return m_editTimer == id && id != 0;
}

void CSchematicWnd::ArmEditTimer(TimerId id, unsigned ms)
{
    KillEditTimer();
    m_editTimer = SetTimer(id, ms);
}

void CSchematicWnd::KillEditTimer()
{
    if (m_editTimer != 0)
        KillTimer(m_editTimer);
    m_editTimer = 0;
}

void CSchematicWnd::ResetLinkCandidates()
{
    if (m_editTimer != 0 && m_editTimer != kTimerApplyPanels)
        KillEditTimer();
    m_blinkCount = 0;
    m_autoLinks.clear();
    HideLinkCandidates();
    m_linkCandidates.clear();
}

void CSchematicWnd::RunClock()
{
    CTimedEventQueue& scheduler = GetSynth()->GetScheduler();
    // Nothing else moves the clock while neither audio nor the timer
    // thread drives it.
    if (!scheduler.IsTimerMode())
        scheduler.OnTimerTick();
    scheduler.OnViewTimer();
}

void CSchematicWnd::OnTimer(TimerId id)
{
    CSynth* pSynth = GetSynth();
    switch (id)
    {
    case kTimerRedraw:
        if (pSynth)
            pSynth->RunPendingRedraws();
        return;
    case kTimerClock:
        if (pSynth)
            RunClock();
        return;
    case kTimerCpuLoad:
        // A periodic timer re-arms itself.
        if (pSynth)
            ShowCpuLoad(static_cast<float>(pSynth->GetCpuLoad()));
        return;
    case kTimerLinkPulse:
        StepLinkPulse();
        return;
    case kTimerApplyPanels:
        KillEditTimer();
        // Applying the selected modules' front panels comes with the module
        // panels; the back buffer shows the selection as it is.
        if (!m_pModel->GetSelection().empty())
            RepaintBackBuffer();
        m_applyLater = false;
        return;
    case kTimerAutoLink:
        ArmEditTimer(kTimerLinkFlash, 100);
        return;
    case kTimerLinkFlash:
        KillEditTimer();
        m_blinkCount++;
        RedrawLinkCandidates();
        if (m_blinkCount < 5)
            ArmEditTimer(kTimerLinkFlash, 50);
        else
            ArmEditTimer(kTimerCreateLinks, 50);
        return;
    case kTimerCreateLinks:
        KillEditTimer();
        CreateLinkCandidatesNow();
        return;
    default:
        ArmEditTimer(kTimerLinkFlash, 100);
        return;
    }
}
