// CVQToolTipCtrl: the schematic window's tool tip: a text for a hot
// rectangle of its owner, shown after the initial delay while the pointer
// rests there, hidden after the display time, at a button press or when the
// pointer moves away. Three tips shown in a row without a pause switch
// quick mode on: the next ones show 100 ms after the pointer rests, until a
// pause of the initial delay plus a second after a tip hid ends it.
#pragma once
#include "platform/base/String.h"
#include "platform/thread/Timers.h"
#include "platform/graphics/Types.h"
#include "platform/window/Window.h"
#include "platform/window/WindowTypes.h"

#include <vector>


class CVQToolTipCtrl
{
public:
    // Timer ids: waiting to show, shown and waiting to hide, quick-mode reset.
    static constexpr TimerId kShowTimer = 1;
    static constexpr TimerId kHideTimer = 2;
    static constexpr TimerId kResetTimer = 3;
    static constexpr unsigned kQuickDelayMs = 100;
    static constexpr unsigned kResetExtraMs = 1000;
    static constexpr int kQuickAfter = 3;

    explicit CVQToolTipCtrl(CWnd* pOwner);
    ~CVQToolTipCtrl();
    CVQToolTipCtrl(const CVQToolTipCtrl&) = delete;
    CVQToolTipCtrl& operator=(const CVQToolTipCtrl&) = delete;

    // Makes the tip's window for the owner (hidden); false without owner.
    bool Create();
    bool HasWindow() const { return m_created; }
    void DestroyWindow();
    // Switching off hides the tip and stops its delay.
    void Activate(bool on);
    // Hides the tip now and starts the quick-mode reset.
    void Pop() { Hide(); }
    void Hide();
    // A mouse move of the owner (client point): resting in the hot
    // rectangle (re)starts the show delay; moving while shown hides.
    void RelayMouseMove(CPoint client);
    // A button press of the owner hides the tip.
    void RelayButtonDown() { Hide(); }
    // Stores the text and the hot rectangle (owner client pixels), switches
    // the tip on and starts the show delay for the pointer at client.
    void Show(const CString& text, const CRect& hot);
    void SetDelays(unsigned initialMs, unsigned displayMs);
    unsigned GetInitialDelay() const { return m_initialMs; }
    unsigned GetDisplayTime() const { return m_displayMs; }
    const CString& GetText() const { return m_text; }
    const CRect& GetHotRect() const { return m_hot; }
    bool IsActive() const { return m_active; }
    bool IsShown() const { return m_window.IsShown(); }
    // The running delay timer (kShowTimer, kHideTimer or 0) and its delay.
    TimerId GetPendingTimer() const { return m_showTimer; }
    unsigned GetPendingDelay() const { return m_pendingMs; }
    bool IsQuickMode() const { return m_quick; }
    // What the timers run; public so that tests need not wait for them.
    void OnTimer(TimerId id);
    // The text's lines (a trailing line break gives no empty line).
    static std::vector<CString> SplitLines(const CString& text);
    // The size the text needs (origin 0, 0): each line in the tip's font
    // (the first bold when there are several), 5 pixels between lines.
    static CRect MeasureText(const std::vector<CString>& lines, int lineWidth = kLineWidth);
    // Where the tip shows for the pointer resting at anchor (screen): 8
    // pixels right of it but inside the screen area, 24 below.
    static CPoint PlaceBeside(CPoint anchor, const CRect& size, const CRect& screenArea);
    // The tip's window once shown (tests read its picture).
    CWnd& GetWindow() { return m_window; }

    // The tip's look: "Tahoma" 10.5 pixels on a pale yellow ground.
    static constexpr const char* kFontFamily = "Tahoma";
    static constexpr float kFontSize = 10.5f;
    static constexpr int kFirstLineWidth = 600;
    static constexpr int kLineWidth = 200;
    static constexpr gfx::ARGB kBackground = 0xF0FDFDD5;
    static constexpr gfx::ARGB kFrame = 0xE6202020;
    static constexpr gfx::ARGB kInk = 0xFF202020;
    // The notice the owner gets before a tip shows (WM_NOTIFY wParam).
    static constexpr uintptr_t kShowNotifyId = 999;

private:
    // The tip's own window: paints the lines as the tip measures them.
    class CTipWindow : public CWnd
    {
    public:
        ~CTipWindow() override { DestroyWindow(); }
        void ShowAt(CWnd* pOwner, const std::vector<CString>& lines, const CRect& screenRect);
        void Hide();
        bool IsShown() const { return IsCreated() && IsWindowVisible(); }
        void OnPaint() override;

    private:
        std::vector<CString> m_lines;
    };

    void CheckHover(CPoint client);
    void StartTimer(TimerId id, unsigned ms);
    void ShowNow();

    CWnd* m_pOwner;
    CTipWindow m_window;
    bool m_created = false;
    bool m_active = false;
    unsigned m_initialMs = 1000;
    unsigned m_displayMs = 3000;
    CString m_text;
    CRect m_hot;
    CPoint m_anchor;                // screen point where the pointer rested
    TimerId m_showTimer = 0;        // kShowTimer, kHideTimer or 0
    unsigned m_pendingMs = 0;
    TimerId m_resetTimer = 0;
    bool m_quick = false;
    int m_showCount = 0;            // tips shown since the last reset
};
