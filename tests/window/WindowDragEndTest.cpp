// Drags end where the window can no longer deliver their release: when the
// schematic window loses the capture without the focus, and when it lets go
// of its document. Headless.
#include "tests/support/WindowTestSupport.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "core/ModuleContents.h"
#include "core/MouseEvent.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"

#include <gtest/gtest.h>

namespace
{
// Stands in for a component in a drag: listed as dragging and holding the
// capture until a captured release reaches its input 0, which it records.
class CDraggingComponent : public CInst
{
public:
    using CInst::CInst;
    void L2R_Mouse(uint32_t, MouseEvent* pEvent, int inIndex) override
    {
        if (inIndex != 0 || pEvent->m_kind != MouseLUpCaptured)
            return;
        m_releases++;
        GetSynth()->SetCaptureInst(nullptr);
        GetSynth()->RemoveDragInst(this);
    }
    int m_releases = 0;
};

class WindowDragEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        ASSERT_TRUE(h.IsCreated());
        SymbolLibrary::Build();         // the connectors' kinds
        RunMainLoopFor(5);
        HeadlessMouseMove(&h.Wnd(), CPoint(1, 1));
        HeadlessMouseMove(&h.Wnd(), CPoint(2, 1));
    }

    // A drag started by a press that no window delivered: the window's
    // release cannot reach it.
    CDraggingComponent* StartDrag()
    {
        m_kind.m_kindId = 932;
        m_kind.AddInputAt(ConnMouse, 0, 1, "");
        auto* p = new CDraggingComponent(&h.Synth(), h.Root(), &m_kind, 30, 2);
        h.Root()->GetContents()->AddInstance(p);
        h.Synth().SetCaptureInst(p);
        h.Synth().AddDragInst(p);
        return p;
    }
    void ExpectEnded(CDraggingComponent* p)
    {
        EXPECT_EQ(1, p->m_releases);
        EXPECT_EQ(nullptr, h.Synth().GetCaptureInst());
        EXPECT_TRUE(h.Synth().GetDragInsts().empty());
    }

    CSymbol m_kind;     // outlives the harness's components
    CWindowHarness h { WindowBackend::Headless };
};

TEST_F(WindowDragEndTest, LosingTheCaptureWithoutTheFocusEndsEveryDrag)
{
    CDraggingComponent* p = StartDrag();
    HeadlessMouseMove(&h.Wnd(), CPoint(100, 50));
    HeadlessMouseButton(&h.Wnd(), 1, true, CPoint(100, 50));
    HeadlessMouseMove(&h.Wnd(), CPoint(104, 50));
    ASSERT_EQ(&h.Wnd(), CWnd::GetCapture());
    HeadlessFocus(&h.Wnd(), false);
    CWnd other;
    ASSERT_TRUE(other.CreateChild(&h.Frame(), 7, CRect(0, 0, 10, 10)));
    other.SetCapture();
    ExpectEnded(p);
    CWnd::ReleaseCapture();
}

TEST_F(WindowDragEndTest, LettingGoOfTheDocumentEndsEveryDrag)
{
    CDraggingComponent* p = StartDrag();
    h.Wnd().AttachDocument(nullptr);
    ExpectEnded(p);
    h.Wnd().AttachDocument(&h.Synth());
}
}
