// The headless back end: windows that exist only as objects (their screen
// surface is kept for tests), painted from the main loop, with input from
// the synthetic functions of WindowHeadless.h.
#include "platform/window/WindowHeadless.h"

#include "platform/thread/MainLoop.h"
#include "platform/window/KeyState.h"
#include "platform/window/Menu.h"
#include "platform/window/Window.h"
#include "platform/window/WindowBackend.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

namespace
{
// Stands in for a display. A window's backend keeps its owner, parent and shown flag, and sends
// paints through the main loop. The synthetic input functions skip null or uncreated windows,
// store the pointer position where a point is given, and call the window's Deliver methods
// directly. Menus and colour dialogs take their answers from queues filled beforehand and record
// what was shown. This state is shared by all headless windows and takes no lock, so it belongs to
// one thread, and counters and unused answers carry over from one use to the next.
CPoint s_cursor;
std::deque<unsigned> s_menuChoices;
std::deque<std::pair<bool, uint32_t>> s_colourChoices;
int s_colourDialogsShown = 0;
uint32_t s_lastInitialColour = 0;
int s_menusShown = 0;
std::unique_ptr<CMenu> s_lastMenu;
CPoint s_lastMenuPoint;
// Holds at least one monitor: HeadlessSetMonitors puts the default back when it is given an empty
// list.
std::vector<CRect> s_monitors { CRect(0, 0, 1024, 768) };

class CHeadlessBackend : public CWndBackend
{
public:
    bool Create(CWnd* pWnd, CWnd* pParent, const CString& /*title*/, const CRect& /*rect*/, bool /*popup*/) override
    {
        m_pWnd = pWnd;
        m_pParent = pParent;
        return true;
    }

    void Destroy() override
    {
        // Paints posted for this window find it gone.
        *m_alive = false;
        m_pWnd = nullptr;
    }

    void SetTitle(const CString& /*title*/) override {}
    void Move(const CRect& /*rect*/) override {}
    void Show(bool show) override { m_shown = show; }
    bool IsShown() const override { return m_shown; }

    // The placement is relative to the parent, so a child's corner goes through the parent's
    // ClientToScreen: a child placed at (10, 20) in a parent whose client origin is (100, 50)
    // gives (110, 70). After Destroy the answer is (0, 0).
    CPoint GetClientOrigin() const override
    {
        if (!m_pWnd)
            return CPoint();
        const CRect r = m_pWnd->GetPlacement();
        const CPoint own(r.left, r.top);
        return m_pParent ? m_pParent->ClientToScreen(own) : own;
    }

    void ShowScreen(const CRect& /*rect*/) override {}

    void SchedulePaint() override
    {
        // The posted call may run after the backend is gone, so it holds only a weak reference to
        // the flag and touches pWnd only while the flag still reads true. Each call posts a paint
        // of its own; requests are not merged.
        std::weak_ptr<bool> alive = m_alive;
        CWnd* pWnd = m_pWnd;
        PostToMainThread([alive, pWnd] {
            auto p = alive.lock();
            if (p && *p)
                pWnd->DeliverPaint();
        });
    }

    void TakeFocus() override {}
    void Grab(bool /*on*/) override {}
    void SetCursor(CursorShape /*shape*/) override {}
    bool IsHeadless() const override { return true; }

private:
    CWnd* m_pWnd = nullptr;
    CWnd* m_pParent = nullptr;
    bool m_shown = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}

std::vector<CRect> GetHeadlessMonitorRects()
{
    return s_monitors;
}

void HeadlessSetMonitors(std::vector<CRect> monitors)
{
    s_monitors = monitors.empty() ? std::vector<CRect> { CRect(0, 0, 1024, 768) } : std::move(monitors);
}

namespace
{
// Also moves the stored pointer. The callers use it as an argument of a Deliver call, so the
// position is up to date before the window handles the event.
CPoint ToScreen(CWnd* pWnd, CPoint client)
{
    s_cursor = pWnd->ClientToScreen(client);
    return s_cursor;
}
}

std::unique_ptr<CWndBackend> CreateHeadlessBackend()
{
    return std::make_unique<CHeadlessBackend>();
}

CPoint GetHeadlessCursorPos()
{
    return s_cursor;
}

void SetHeadlessCursorPos(CPoint screen)
{
    s_cursor = screen;
}

void HeadlessMouseButton(CWnd* pWnd, int button, bool down, CPoint client)
{
    if (pWnd && pWnd->IsCreated())
        pWnd->DeliverButton(button, down ? CWnd::ButtonAction::Down : CWnd::ButtonAction::Up, ToScreen(pWnd, client));
}

void HeadlessMouseDoubleClick(CWnd* pWnd, int button, CPoint client)
{
    if (pWnd && pWnd->IsCreated())
        pWnd->DeliverButton(button, CWnd::ButtonAction::Double, ToScreen(pWnd, client));
}

void HeadlessMouseMove(CWnd* pWnd, CPoint client)
{
    if (pWnd && pWnd->IsCreated())
        pWnd->DeliverMove(ToScreen(pWnd, client));
}

void HeadlessMouseWheel(CWnd* pWnd, short delta, CPoint client)
{
    if (pWnd && pWnd->IsCreated())
        pWnd->DeliverWheel(delta, ToScreen(pWnd, client));
}

void HeadlessMouseLeave(CWnd* pWnd, CPoint clientOutside)
{
    if (!pWnd || !pWnd->IsCreated())
        return;
    // Called only to move the pointer; the leave event itself carries no point.
    ToScreen(pWnd, clientOutside);
    pWnd->DeliverLeave();
}

void HeadlessKey(CWnd* pWnd, unsigned vk, bool down)
{
    // The last argument marks a repeat: a press of a key whose state already reads as held. It is
    // false for a release.
    if (pWnd && pWnd->IsCreated())
        pWnd->DeliverKey(vk, down, down && GetKeyState(vk) < 0);
}

void HeadlessChar(CWnd* pWnd, unsigned ch)
{
    if (pWnd && pWnd->IsCreated())
        pWnd->DeliverChar(ch);
}

void HeadlessSetModifiers(bool shift, bool control, bool alt)
{
    SetModifierState(shift, control, alt);
}

void HeadlessFocus(CWnd* pWnd, bool in)
{
    if (pWnd && pWnd->IsCreated())
        pWnd->DeliverFocus(in);
}

unsigned TrackMenuHeadless(const CMenu& menu, CPoint screen)
{
    s_menusShown++;
    // A copy is kept, so tests can look at the menu after the caller's own is gone. The pointer
    // HeadlessLastMenu gives is null before the first menu and ends with the next one shown.
    s_lastMenu = std::make_unique<CMenu>(menu);
    s_lastMenuPoint = screen;
    if (s_menuChoices.empty())
        return 0;
    const unsigned id = s_menuChoices.front();
    s_menuChoices.pop_front();
    return id;
}

void HeadlessQueueMenuChoice(unsigned id)
{
    s_menuChoices.push_back(id);
}

int HeadlessMenusShown()
{
    return s_menusShown;
}

const CMenu* HeadlessLastMenu()
{
    return s_lastMenu.get();
}

CPoint HeadlessLastMenuPoint()
{
    return s_lastMenuPoint;
}

bool ChooseColourHeadless(uint32_t* pColour)
{
    s_colourDialogsShown++;
    s_lastInitialColour = *pColour;
    if (s_colourChoices.empty())
        return false;
    const std::pair<bool, uint32_t> answer = s_colourChoices.front();
    s_colourChoices.pop_front();
    // Only the low 24 bits are passed on, so a queued 0xFF102030 arrives as 0x00102030. On cancel
    // the caller's colour stays as it was.
    if (answer.first)
        *pColour = answer.second & 0x00FFFFFF;
    return answer.first;
}

void HeadlessQueueColourChoice(bool ok, uint32_t colour)
{
    s_colourChoices.emplace_back(ok, colour);
}

int HeadlessColourDialogsShown()
{
    return s_colourDialogsShown;
}

uint32_t HeadlessLastInitialColour()
{
    return s_lastInitialColour;
}
