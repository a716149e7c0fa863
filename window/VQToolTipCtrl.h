// CVQToolTipCtrl: the schematic window's tool tip: a text for a hot
// rectangle of its owner, shown after an initial delay while the pointer
// stays there, hidden after the display time or when the pointer leaves.
#pragma once
#include "platform/base/String.h"
#include "platform/window/Popups.h"
#include "platform/window/WindowTypes.h"

class CWnd;

class CVQToolTipCtrl
{
public:
    explicit CVQToolTipCtrl(CWnd* pOwner);
    ~CVQToolTipCtrl();
    CVQToolTipCtrl(const CVQToolTipCtrl&) = delete;
    CVQToolTipCtrl& operator=(const CVQToolTipCtrl&) = delete;

    // Makes the tip's window for the owner (hidden); false without owner.
    bool Create();
    bool HasWindow() const { return m_created; }
    void DestroyWindow();
    // false hides the tip and stops it from showing.
    void Activate(bool on);
    // Hides the tip now; it still shows again for the next Show.
    void Pop() { HideNow(); }
    // A mouse move of the owner (client point): leaving the hot rectangle
    // hides the tip.
    void RelayMouseMove(CPoint client);
    // Stores the text and the hot rectangle (owner client pixels) and shows
    // the tip after the initial delay.
    void Show(const CString& text, const CRect& hot);
    void SetDelays(unsigned initialMs, unsigned displayMs);
    unsigned GetInitialDelay() const { return m_initialMs; }
    unsigned GetDisplayTime() const { return m_displayMs; }
    const CString& GetText() const { return m_text; }
    bool IsActive() const { return m_active; }
    bool IsShown() const { return m_window.IsShown(); }

private:
    void ShowNow();
    void HideNow();

    CWnd* m_pOwner;
    CToolTipWindow m_window;
    bool m_created = false;
    bool m_active = false;
    unsigned m_initialMs = 1000;
    unsigned m_displayMs = 3000;
    CString m_text;
    CRect m_hot;
};
