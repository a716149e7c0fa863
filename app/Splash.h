// CSplash: the splash screen that an exported schematic may ask for while
// it loads: a borderless window with a picture and an optional line of
// text, centred on the screen, closing once its time has passed and the
// main window exists. The command line's "-nologo" keeps it away.
#pragma once
#include "platform/base/String.h"
#include "platform/window/Window.h"

#include <memory>

class CCommandLineInfoEx;
namespace gfx
{
class Bitmap;
}

// The process's parsed command line, read by every splash (a copy is kept).
void SetSplashCommandLine(const CCommandLineInfoEx& commandLine);
// The main window: the splash's owner, whose existence ends its wait.
void SetSplashMainWindow(CWnd* pMainWnd);
CWnd* GetSplashMainWindow();

// The splash's window. Main thread; it deletes itself once closed.
class CSplashWnd : public CWnd
{
public:
    static constexpr TimerId kCloseTimer = 1;
    static constexpr unsigned kWaitForMainMs = 100;
    // Style bits.
    static constexpr unsigned kCloseOnInput = 1;
    static constexpr unsigned kIgnoreCommandLine = 2;
    static constexpr unsigned kCloseWithoutMainWindow = 4;

    ~CSplashWnd() override;

    // False when the picture cannot be had or no window can be made (the
    // object is then the caller's to delete).
    bool Create(int bitmapId, int durationMs, unsigned style, const CString& text);

// Overrides of CWnd
    void OnTimer(TimerId id) override;
    void OnPaint() override;
    void OnLButtonDown(unsigned flags, CPoint point) override { CloseOnInput(); }
    void OnRButtonDown(unsigned flags, CPoint point) override { CloseOnInput(); }
    void OnMButtonDown(unsigned flags, CPoint point) override { CloseOnInput(); }
    void OnKeyDown(unsigned vk, unsigned repeat, unsigned flags) override { CloseOnInput(); }
    void OnDestroy() override;

private:
    void CloseOnInput();
    void Close();

    std::unique_ptr<gfx::Bitmap> m_pBitmap;
    int m_duration = -1;
    unsigned m_style = 0;
    CString m_text;
    bool m_closing = false;
};

// Starts a splash (on the main thread: GTK lives there) unless the command
// line says "nologo", its show-splash indication is off, the picture is
// missing or there is no main window to own it. Answers the window, which
// deletes itself; null when none shows.
CSplashWnd* StartSplash(int bitmapId, int durationMs, unsigned style, const CString& text);
// The splash showing now, or null.
CSplashWnd* GetShownSplash();
