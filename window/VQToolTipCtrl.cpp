// CVQToolTipCtrl: delays on the main loop's timers, the tip in a popup.
#include "window/VQToolTipCtrl.h"

#include "platform/window/Window.h"

CVQToolTipCtrl::CVQToolTipCtrl(CWnd* pOwner) : m_pOwner(pOwner)
{
}

CVQToolTipCtrl::~CVQToolTipCtrl()
{
    DestroyWindow();
}

bool CVQToolTipCtrl::Create()
{
    if (!m_pOwner)
        return false;
    m_created = true;
    return true;
}

void CVQToolTipCtrl::DestroyWindow()
{
    KillTimers(this);
    m_showTimer = 0;
    m_resetTimer = 0;
    m_window.DestroyWindow();
    m_created = false;
    m_active = false;
}

void CVQToolTipCtrl::Activate(bool on)
{
    if (m_active && !on)
    {
        KillTimer(this, m_showTimer);
        m_showTimer = 0;
        m_window.Hide();
    }
    m_active = on;
}

void CVQToolTipCtrl::StartTimer(TimerId id, unsigned ms)
{
    SetOneShotTimer(this, id, ms, [this](TimerId timer) { OnTimer(timer); });
    if (id == kResetTimer)
    {
        m_resetTimer = id;
        return;
    }
    m_showTimer = id;
    m_pendingMs = ms;
}

void CVQToolTipCtrl::Hide()
{
    KillTimer(this, kShowTimer);
    KillTimer(this, kHideTimer);
    m_showTimer = 0;
    m_window.Hide();
    KillTimer(this, kResetTimer);
    StartTimer(kResetTimer, m_initialMs + kResetExtraMs);
}

void CVQToolTipCtrl::CheckHover(CPoint client)
{
    const CPoint screen = m_pOwner->ClientToScreen(client);
    if (!m_hot.IsRectEmpty() && m_active && m_showTimer != kHideTimer && m_hot.PtInRect(client))
    {
        m_anchor = screen;
        StartTimer(kShowTimer, m_quick ? kQuickDelayMs : m_initialMs);
    }
    if (screen != m_anchor && m_showTimer == kHideTimer)
        Hide();
}

void CVQToolTipCtrl::RelayMouseMove(CPoint client)
{
    if (!m_pOwner)
        return;
    if (!m_created)
    {
        Create();
        Activate(false);
    }
    CheckHover(client);
}

void CVQToolTipCtrl::SetDelays(unsigned initialMs, unsigned displayMs)
{
    m_initialMs = initialMs;
    m_displayMs = displayMs;
}

void CVQToolTipCtrl::Show(const CString& text, const CRect& hot)
{
    if (!m_pOwner)
        return;
    if (!m_created)
    {
        Create();
        Activate(false);
    }
    // The owner calls this on every move over the same item: only a new
    // tip starts its delay again (CheckHover restarts it while resting).
    const bool sameTip = m_active && text == m_text && hot == m_hot;
    m_text = text;
    m_hot = hot;
    m_active = true;
    if (sameTip)
        return;
    if (m_showTimer == kHideTimer)
    {
        KillTimer(this, kHideTimer);
        m_window.Hide();
    }
    m_anchor = CWnd::GetCursorPos();
    StartTimer(kShowTimer, m_quick ? kQuickDelayMs : m_initialMs);
}

void CVQToolTipCtrl::ShowNow()
{
    if (!m_active || m_text.IsEmpty() || !m_pOwner || !m_pOwner->IsCreated())
        return;
    m_window.Show(m_pOwner, m_text, m_hot);
    if (m_quick)
    {
        KillTimer(this, kResetTimer);
        m_resetTimer = 0;
    }
    else
    {
        m_showCount++;
    }
    m_quick = m_showCount >= kQuickAfter;
    StartTimer(kHideTimer, m_displayMs);
}

void CVQToolTipCtrl::OnTimer(TimerId id)
{
    KillTimer(this, id);
    switch (id)
    {
    case kShowTimer:
        m_showTimer = 0;
        ShowNow();
        break;
    case kHideTimer:
        Hide();
        m_hot = CRect();
        break;
    case kResetTimer:
        m_resetTimer = 0;
        m_quick = false;
        m_showCount = 0;
        break;
    default:
        break;
    }
}

std::vector<CString> CVQToolTipCtrl::SplitLines(const CString& text)
{
    std::vector<CString> lines;
    int start = 0;
    while (start < text.GetLength())
    {
        int end = text.Find('\n', start);
        if (end < 0)
            end = text.GetLength();
        lines.push_back(text.Mid(start, end - start));
        start = end + 1;
    }
    return lines;
}
