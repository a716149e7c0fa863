// Modal dialogs and the layer's controls on the headless back end: the run's
// answer for each way out, data exchange, input kept from other windows
// while a dialog runs, and the controls' clicks.
#include "platform/thread/MainLoop.h"
#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"
#include "platform/window/WindowHeadless.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Stands for a window that isn't a dialog: it counts the presses that reach it and keeps the
// command ids its children send, in order of arrival.
class CClickWnd : public CWnd
{
public:
    // Destroyed here rather than left to the base class, so that virtual calls made on the way
    // still reach this class while its members are alive.
    ~CClickWnd() override { DestroyWindow(); }
    void OnLButtonDown(unsigned, CPoint) override { ++m_clicks; }
    bool OnCommand(unsigned id, unsigned, CWnd*) override
    {
        m_commands.push_back(id);
        return true;
    }
    int m_clicks = 0;
    std::vector<unsigned> m_commands;
};

class CTestDialog : public CDialog
{
public:
    explicit CTestDialog(CWnd* pParent = nullptr) : CDialog("Test", 200, 100, pParent) {}
    // The body of this destructor runs before m_box is destroyed, so the window goes while its
    // child control still exists.
    ~CTestDialog() override { DestroyWindow(); }
    bool OnInitDialog() override
    {
        m_initedCreated = IsCreated();
        // The box is made before the base call so that it exists when the data is first put out to
        // the controls.
        m_box.CreateChild(this, 7, CRect(10, 10, 150, 30));
        return CDialog::OnInitDialog();
    }
    // True takes the box's state into m_value, false puts m_value into the box. The tests set the
    // two apart to see which way the data went.
    void DoDataExchange(bool save) override
    {
        m_exchanges.push_back(save);
        if (save)
            m_value = m_box.GetCheck();
        else
            m_box.SetCheck(m_value);
    }
    bool m_initedCreated = false;
    int m_value = 0;
    std::vector<bool> m_exchanges;
    CButton m_box { CButton::Style::CheckBox };
};

// Runs the dialog with steps posted into its modal loop.
intptr_t RunWith(CDialog& dialog, std::function<void()> steps)
{
    // Posted before DoModal, which doesn't return until the dialog has ended. The steps run inside
    // its loop and must themselves end the dialog, or the test hangs.
    PostToMainThread(std::move(steps));
    return dialog.DoModal(WindowBackend::Headless);
}

// The point is in the window's own coordinates, not its parent's: a box placed at y 30 to 50 is
// hit at y 10.
void Click(CWnd* pWnd, CPoint p)
{
    HeadlessMouseButton(pWnd, 1, true, p);
    HeadlessMouseButton(pWnd, 1, false, p);
}
}

TEST(DialogHeadlessTest, EachWayOutAnswersItsValueAndTheWindowGoes)
{
    InitMainThread();
    struct Case
    {
        const char* name;
        std::function<void(CTestDialog&)> end;
        intptr_t expected;
        bool dataTaken;
    };
    // The two ways that answer IDOK take the data from the controls; the others leave m_value
    // alone, EndDialog with its own value among them. Destroying the window must also end the
    // loop, and counts as a cancel.
    const std::vector<Case> cases = {
        { "EndDialog", [](CTestDialog& d) { d.EndDialog(42); }, 42, false },
        { "close box", [](CTestDialog& d) { d.OnClose(); }, IDCANCEL, false },
        { "Escape", [](CTestDialog& d) { HeadlessKey(&d, VK_ESCAPE, true); }, IDCANCEL, false },
        { "Return", [](CTestDialog& d) { HeadlessKey(&d, VK_RETURN, true); }, IDOK, true },
        { "OK command", [](CTestDialog& d) { d.SendCommand(static_cast<unsigned>(IDOK)); }, IDOK, true },
        { "window destroyed", [](CTestDialog& d) { d.DestroyWindow(); }, IDCANCEL, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestDialog dialog;
        // Starts at 1 and the steps clear the box, so afterwards m_value is 0 if the data was
        // taken and still 1 if not.
        dialog.m_value = 1;
        // Capturing by reference is fine here because the steps run before RunWith returns.
        const intptr_t result = RunWith(dialog, [&] {
            EXPECT_TRUE(dialog.IsRunning());
            EXPECT_EQ(&dialog, CWnd::GetModalWindow());
            EXPECT_EQ(1, dialog.m_box.GetCheck()) << "data out to the controls at the start";
            dialog.m_box.SetCheck(0);
            c.end(dialog);
        });
        EXPECT_EQ(c.expected, result);
        EXPECT_TRUE(dialog.m_initedCreated);
        // The window is gone but the object lives on, so m_value can still be read.
        EXPECT_FALSE(dialog.IsCreated());
        EXPECT_FALSE(dialog.IsRunning());
        EXPECT_EQ(nullptr, CWnd::GetModalWindow());
        EXPECT_EQ(c.dataTaken ? 0 : 1, dialog.m_value);
    }
}

TEST(DialogHeadlessTest, WhileItRunsOnlyTheDialogGetsInputAndNestedRunsRestoreTheOuter)
{
    InitMainThread();
    CClickWnd other;
    ASSERT_TRUE(other.CreateTopLevel("other", CRect(0, 0, 100, 100), WindowBackend::Headless));
    CTestDialog outer(&other);
    CTestDialog inner(&outer);
    intptr_t innerResult = 0;
    intptr_t second = 0;
    const intptr_t result = RunWith(outer, [&] {
        Click(&other, CPoint(5, 5));
        EXPECT_EQ(0, other.m_clicks) << "kept from a window outside the dialog";
        Click(&outer.m_box, CPoint(3, 10));
        EXPECT_EQ(1, outer.m_box.GetCheck()) << "the dialog's own controls take it";
        // A second run of a running dialog must answer -1 at once and leave the first run going,
        // as the steps after it rely on.
        second = outer.DoModal(WindowBackend::Headless);
        // Starts a second loop inside a step of the outer one, so the outer steps go on only after
        // inner has ended with 5.
        innerResult = RunWith(inner, [&] {
            Click(&outer.m_box, CPoint(3, 10));
            EXPECT_EQ(1, outer.m_box.GetCheck()) << "the outer dialog waits for the inner one";
            inner.EndDialog(5);
        });
        // The end of the inner run must hand the input back to outer, not clear the modal window.
        EXPECT_EQ(&outer, CWnd::GetModalWindow());
        outer.EndDialog(6);
    });
    EXPECT_EQ(-1, second) << "a dialog already running";
    EXPECT_EQ(5, innerResult);
    EXPECT_EQ(6, result);
    Click(&other, CPoint(5, 5));
    // One click, not two: the click made while the dialog ran was dropped, not held back for
    // later.
    EXPECT_EQ(1, other.m_clicks);
}

TEST(DialogHeadlessTest, ButtonsSendTheirIdOnAClickOnThemAndTheLinkOpensItsAddress)
{
    InitMainThread();
    CClickWnd parent;
    ASSERT_TRUE(parent.CreateTopLevel("controls", CRect(0, 0, 300, 120), WindowBackend::Headless));
    CButton push;
    CButton box(CButton::Style::CheckBox);
    CStaticLink link;
    ASSERT_TRUE(push.CreateChild(&parent, 11, CRect(0, 0, 80, 24)));
    ASSERT_TRUE(box.CreateChild(&parent, 12, CRect(0, 30, 200, 50)));
    ASSERT_TRUE(link.CreateChild(&parent, 13, CRect(0, 60, 200, 80)));
    link.SetText("https://example.org/a");
    std::vector<std::string> opened;
    // Takes the place of opening the address for real and records it. The opener is shared by the
    // class, not set on one link.
    CStaticLink::SetOpener([&](const CString& a) {
        opened.emplace_back(a.GetString());
        return true;
    });

    Click(&push, CPoint(10, 10));
    HeadlessMouseButton(&push, 1, true, CPoint(10, 10));
    HeadlessMouseButton(&push, 1, false, CPoint(100, 10));     // released off it: no click
    Click(&box, CPoint(5, 10));
    Click(&box, CPoint(5, 10));
    Click(&box, CPoint(5, 10));
    // The push button's id comes once, since the release at x 100 is outside its width of 80. The
    // box sends its id on each of its three clicks, which take it 0, 1, 0, 1.
    EXPECT_EQ((std::vector<unsigned>{ 11, 12, 12, 12 }), parent.m_commands);
    EXPECT_EQ(1, box.GetCheck());

    EXPECT_FALSE(link.IsVisited());
    Click(&link, CPoint(5, 10));
    // No address was set yet, so the link's text served as one.
    EXPECT_EQ(std::vector<std::string>{ "https://example.org/a" }, opened);
    EXPECT_TRUE(link.IsVisited());
    link.SetAddress("https://example.org/b");
    Click(&link, CPoint(5, 10));
    EXPECT_EQ("https://example.org/b", opened.back()) << "the address over the text";
    // The opener holds a reference to the local list, so it must be taken out before this test
    // returns.
    CStaticLink::SetOpener(nullptr);
}
