// CSplashWnd and StartSplash: the picture, the text over it, the wait for
// the main window and the self-deleting close.
#include "app/Splash.h"

#include "app/AppResources.h"
#include "app/CommandLineInfo.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"

#include <vector>

namespace
{
CCommandLineInfoEx s_commandLine;
CWnd* s_pMainWnd = nullptr;
// Set at the end of a successful Create and cleared by OnDestroy or the destructor; it does not
// own the window.
CSplashWnd* s_pShown = nullptr;

// The monitor the splash is centred on: the primary one.
CRect CentredOnPrimary(int width, int height)
{
    // The monitor's own left and top are added because it need not start at 0,0. A 400-pixel
    // picture on a 1920-pixel monitor starting at 0 gets x = 760.
    const CRect monitor = GetMonitorRects().front();
    const int x = monitor.left + (monitor.Width() - width) / 2;
    const int y = monitor.top + (monitor.Height() - height) / 2;
    return CRect(x, y, x + width, y + height);
}
}

void SetSplashCommandLine(const CCommandLineInfoEx& commandLine)
{
    s_commandLine = commandLine;
}

void SetSplashMainWindow(CWnd* pMainWnd)
{
    s_pMainWnd = pMainWnd;
}

CWnd* GetSplashMainWindow()
{
    return s_pMainWnd;
}

CSplashWnd* GetShownSplash()
{
    return s_pShown;
}

CSplashWnd::~CSplashWnd()
{
    DestroyWindow();
    // Compared first, so that deleting an older splash, or one whose Create failed, leaves a newer
    // one recorded.
    if (s_pShown == this)
        s_pShown = nullptr;
}

bool CSplashWnd::Create(int bitmapId, int durationMs, unsigned style, const CString& text)
{
    m_pBitmap = LoadAppBitmap(bitmapId);
    if (!m_pBitmap || s_pMainWnd == nullptr || !s_pMainWnd->IsCreated())
        return false;
    m_duration = durationMs;
    m_style = style;
    m_text = text;
    const CRect rect = CentredOnPrimary(int(m_pBitmap->GetWidth()), int(m_pBitmap->GetHeight()));
    if (!CreatePopup(s_pMainWnd, rect))
        return false;
    UpdateWindow();
    // A duration of -1 starts no timer, which leaves input with kCloseOnInput as the way to Close.
    if (m_duration != -1)
        SetTimer(kCloseTimer, unsigned(m_duration));
    s_pShown = this;
    return true;
}

void CSplashWnd::OnTimer(TimerId id)
{
    if (id != kCloseTimer)
        return;
    // Create already demanded a main window, so this catches one that has gone since. The same
    // timer is set again at 100 ms, and the check repeats until a main window exists.
    if ((m_style & kCloseWithoutMainWindow) == 0 && (s_pMainWnd == nullptr || !s_pMainWnd->IsCreated()))
    {
        SetTimer(kCloseTimer, kWaitForMainMs);
        return;
    }
    Close();
}

void CSplashWnd::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* pGraphics = paint.Get();
    if (pGraphics == nullptr)
        return;
    if (m_pBitmap)
        pGraphics->DrawImage(m_pBitmap.get(), 0.0f, 0.0f);
    if (m_text.IsEmpty())
        return;
    gfx::Font font("Tahoma", 12.0f, gfx::FontStyleBold, gfx::UnitPixel);
    gfx::SolidBrush grey(gfx::Color(128, 128, 128));
    // The text starts 7 pixels in and its box ends at the picture's right edge: for a width of
    // 300, 7 + 293.
    const gfx::RectF layout(7.0f, 4.0f, float(m_pBitmap->GetWidth()) - 7.0f, 16.0f);
    pGraphics->DrawString(m_text.GetString(), m_text.GetLength(), &font, layout, nullptr, &grey);
}

void CSplashWnd::CloseOnInput()
{
    if ((m_style & kCloseOnInput) != 0)
        Close();
}

void CSplashWnd::Close()
{
    // Another tick or click can arrive before the posted delete runs; without the flag the object
    // would be deleted twice.
    if (m_closing)
        return;
    m_closing = true;
    // From the loop: the close may come from inside this window's handler.
    PostToMainThread([this] { delete this; });
}

void CSplashWnd::OnDestroy()
{
    // Cleared as the window goes, so GetShownSplash does not hand out a windowless splash while
    // its delete is pending.
    if (s_pShown == this)
        s_pShown = nullptr;
}

CSplashWnd* StartSplash(int bitmapId, int durationMs, unsigned style, const CString& text)
{
    if ((style & CSplashWnd::kIgnoreCommandLine) == 0)
    {
        if (!s_commandLine.GetShowSplash() || s_commandLine.HasOption("nologo"))
            return nullptr;
    }
    auto* pSplash = new CSplashWnd;
    if (!pSplash->Create(bitmapId, durationMs, style, text))
    {
        // A failed Create has posted no delete, so the object is still owned here.
        delete pSplash;
        return nullptr;
    }
    return pSplash;
}
