// CVQToolTipCtrl: delays on the main loop's timers, the tip in a popup.
#include "window/VQToolTipCtrl.h"

#include "platform/thread/Timers.h"
#include "platform/window/Window.h"

namespace
{
constexpr TimerId kShowTimer = 1;
constexpr TimerId kHideTimer = 2;
}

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
    m_window.DestroyWindow();
    m_created = false;
    m_active = false;
}

void CVQToolTipCtrl::Activate(bool on)
{
    m_active = on;
    if (!on)
        HideNow();
}

void CVQToolTipCtrl::RelayMouseMove(CPoint client)
{
    if (!m_created && m_pOwner)
    {
        Create();
        Activate(false);
    }
    if (!m_hot.PtInRect(client))
        HideNow();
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
    m_text = text;
    m_hot = hot;
    m_active = true;
    HideNow();
    SetOneShotTimer(this, kShowTimer, m_initialMs, [this](TimerId) { ShowNow(); });
}

void CVQToolTipCtrl::ShowNow()
{
    if (!m_active || m_text.IsEmpty() || !m_pOwner || !m_pOwner->IsCreated())
        return;
    m_window.Show(m_pOwner, m_text, m_hot);
    SetOneShotTimer(this, kHideTimer, m_displayMs, [this](TimerId) { HideNow(); });
}

void CVQToolTipCtrl::HideNow()
{
    KillTimer(this, kShowTimer);
    KillTimer(this, kHideTimer);
    m_window.Hide();
}
