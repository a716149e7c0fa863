// CVQToolTipCtrl: delays on the main loop's timers, the tip in a popup.
#include "window/VQToolTipCtrl.h"

#include "drawing/TextHelpers.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Enums.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"
#include "platform/window/Pointer.h"

#include <algorithm>

namespace
{
// Pixels between lines and around the text.
constexpr int kLineGap = 5;
constexpr int kExtraWidth = 12;
constexpr int kExtraHeight = 4;
constexpr int kRightOfPointer = 8;
constexpr int kBelowPointer = 24;
constexpr int32_t kShowNotifyCode = 1;

// With several lines the first, the name, is bold.
int LineStyle(size_t line, size_t count)
{
    return line == 0 && count >= 2 ? gfx::FontStyleBold : gfx::FontStyleRegular;
}

gfx::RectF MeasureLine(gfx::Graphics& g, const CString& line, int style, float layoutWidth)
{
    gfx::RectF r;
    MeasureTextRect(&r, g, line, CVQToolTipCtrl::kFontFamily, CVQToolTipCtrl::kFontSize, style, layoutWidth);
    return r;
}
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
    const std::vector<CString> lines = SplitLines(m_text);
    const CRect size = MeasureText(lines);
    const CPoint at = PlaceBeside(m_anchor, size, GetScreenRectForWindow(m_pOwner));
    // The owner hears of the tip before it shows.
    CNotifyRecord notice(kShowNotifyCode);
    CWnd::SendNotify(m_pOwner, kShowNotifyId, notice);
    m_window.ShowAt(m_pOwner, lines, CRect(at.x, at.y, at.x + size.Width(), at.y + size.Height()));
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

CRect CVQToolTipCtrl::MeasureText(const std::vector<CString>& lines, int lineWidth)
{
    gfx::Bitmap scratch(1, 1, gfx::PixelFormat32bppPARGB);
    gfx::Graphics g(&scratch);
    float widest = 0;
    float height = 0;
    for (size_t i = 0; i < lines.size(); i++)
    {
        const float layout = static_cast<float>(i == 0 ? kFirstLineWidth : lineWidth);
        const gfx::RectF r = MeasureLine(g, lines[i], LineStyle(i, lines.size()), layout);
        widest = std::max(widest, r.Width);
        height += r.Height + kLineGap;
    }
    return CRect(0, 0, static_cast<int>(widest) + kExtraWidth, static_cast<int>(height) + kExtraHeight);
}

CPoint CVQToolTipCtrl::PlaceBeside(CPoint anchor, const CRect& size, const CRect& screenArea)
{
    return CPoint(std::min(anchor.x + kRightOfPointer, screenArea.right - size.Width()), anchor.y + kBelowPointer);
}

// ---- The tip's window

void CVQToolTipCtrl::CTipWindow::ShowAt(CWnd* pOwner, const std::vector<CString>& lines, const CRect& screenRect)
{
    m_lines = lines;
    if (!IsCreated() && !CreatePopup(pOwner, screenRect))
        return;
    MoveWindow(screenRect);
    ShowWindow(true);
    Invalidate(true);
}

void CVQToolTipCtrl::CTipWindow::Hide()
{
    if (IsCreated())
        ShowWindow(false);
}

void CVQToolTipCtrl::CTipWindow::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* g = paint.Get();
    if (!g || m_lines.empty())
        return;
    const CRect client = GetClientRect();
    const float w = static_cast<float>(client.Width());
    const float h = static_cast<float>(client.Height());
    gfx::SolidBrush back{gfx::Color(kBackground)};
    g->FillRectangle(&back, gfx::RectF(0, 0, w, h));
    gfx::Pen frame(gfx::Color(kFrame), 1.0f);
    g->DrawRectangle(&frame, gfx::RectF(0, 0, w - 1, h - 1));
    float y = 2;
    for (size_t i = 0; i < m_lines.size(); i++)
    {
        const gfx::RectF layout(5, y + 2, w - 8, h - 2);
        DrawTextInRect(*g, m_lines[i], kFontFamily, kFontSize, kInk, 0, 0, &layout, LineStyle(i, m_lines.size()), true);
        // Lines advance by their regular height, whatever their style.
        y += MeasureLine(*g, m_lines[i], gfx::FontStyleRegular, w).Height + kLineGap;
    }
}
