// Areas and view geometry, the redraw components, and the mouse side of
// the chain: Mouse Area edges, Mouse Over, key state, Float Array Draw,
// the drag accumulators and the engine's capture owner and drag list.
#include "tests/components/gui/ViewTestSupport.h"

#include "audio/Synth.h"
#include "audio/SynthLists.h"
#include "components/gui/InstDragAccumulators.h"
#include "components/gui/InstMouseEvents.h"
#include "components/gui/InstRedraws.h"
#include "platform/window/KeyState.h"
#include "platform/window/Pointer.h"
#include "platform/window/WindowHeadless.h"
#include "platform/window/WindowTypes.h"
#include "settings/ProcessFlags.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace
{
bool SameArea(const Area& a, const Area& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// ---- Areas and geometry

TEST_F(CViewTest, PixelToGridAndAreaUnion)
{
    CInst* pToGrid = Fed(424, { ConnFloat });
    In(0)->m_float = 16;
    EXPECT_FLOAT_EQ(2, PullFloat(pToGrid));
    CInst* pAreaToGrid = Make(425);
    const Area* pZeros = pAreaToGrid->GetOutputAt(0)->R2L_GetArea(Id());
    ASSERT_NE(nullptr, pZeros);
    EXPECT_TRUE(SameArea(Area {}, *pZeros));

    CInst* pUnion = Make(133);
    CChainSource* pFirst = ChainSource(ConnArea);
    CChainSource* pSecond = ChainSource(ConnArea);
    pFirst->m_area = Area { 0, 0, 2, 2 };
    pSecond->m_area = Area { 3, 1, 1, 4 };
    Link(pSecond, 0, pUnion, 1);
    EXPECT_EQ(&pSecond->m_area, pUnion->GetOutputAt(0)->R2L_GetArea(Id()));
    Link(pFirst, 0, pUnion, 0);
    EXPECT_TRUE(SameArea(Area { 0, 0, 4, 5 }, *pUnion->GetOutputAt(0)->R2L_GetArea(Id())));

    // One trigger on both inputs leaves once.
    CTestSink* pSink = Sink();
    Link(pUnion, 0, pSink, 0);
    const uint32_t id = Id();
    pUnion->L2R_TriggerId(id, 0);
    pUnion->L2R_TriggerId(id, 1);
    EXPECT_EQ(1, pSink->Count());
}

TEST_F(CViewTest, ViewSizeReadsTheViewUpTheChain)
{
    CInst* pSize = OnView(421, {});
    EXPECT_FLOAT_EQ(6, PullFloat(pSize, 0));
    EXPECT_FLOAT_EQ(3, PullFloat(pSize, 1));
}

// ---- Redraws

TEST_F(CViewTest, ADeferredRedrawAreaCoversWhereTheAreaWasAndWhereItIs)
{
    auto* pRedraw = static_cast<CInstDrawInvalidateArea*>(OnView(131, { ConnArea }));
    V(0)->m_area = Area { 0, 0, 1, 1 };
    SetDeferRedraws(true);
    pRedraw->L2R_TriggerId(Id(), 2);
    V(0)->m_area = Area { 5, 0, 1, 1 };
    pRedraw->L2R_TriggerId(Id(), 2);        // pending: ignored
    SetDeferRedraws(false);
    EXPECT_TRUE(Root()->m_areas.empty());
    pRedraw->Tick();
    ASSERT_EQ(1u, Root()->m_areas.size());
    EXPECT_TRUE(SameArea(Area { 0, 0, 6, 1 }, Root()->m_areas[0]));

    // Immediate: at once, the current Area.
    pRedraw->L2R_TriggerId(Id(), 2);
    ASSERT_EQ(2u, Root()->m_areas.size());
    EXPECT_TRUE(SameArea(Area { 5, 0, 1, 1 }, Root()->m_areas[1]));
}

TEST_F(CViewTest, RedrawIsDroppedWhileRedrawsAreSuspended)
{
    CInst* pRedraw = OnView(132, {});
    pRedraw->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(1, Root()->m_invalidates);
    s.Synth().SuspendRedraws();
    pRedraw->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(1, Root()->m_invalidates);
    EXPECT_TRUE(PullBool(Make(477)));
    s.Synth().ResumeRedraws();
    EXPECT_FALSE(PullBool(Make(477)));
}

TEST_F(CViewTest, RedrawLimiterPassesOneOfFiveAtOnceAndOneAtTheTick)
{
    auto* pLimiter = static_cast<CInstRedrawLimiter*>(Make(478));
    CTestSink* pSink = Sink();
    Link(pLimiter, 0, pSink, 0);
    for (int i = 0; i < 5; i++)
        pLimiter->L2R_TriggerId(Id(), 0);
    EXPECT_EQ(1, pSink->Count());
    pLimiter->Tick();
    EXPECT_EQ(2, pSink->Count());
    pLimiter->Tick();
    EXPECT_EQ(2, pSink->Count());

    s.Synth().SuspendRedraws();
    for (int i = 0; i < 3; i++)
        pLimiter->L2R_TriggerId(Id(), 0);
    s.Synth().ResumeRedraws();
    EXPECT_EQ(5, pSink->Count());
}

// While the engine's first state flag is set every trigger passes at once
// and the period is not marked: the first trigger after it passes too.
TEST_F(CViewTest, RedrawLimiterPassesEveryTriggerWhileTheFirstStateFlagIsSet)
{
    auto* pLimiter = static_cast<CInstRedrawLimiter*>(Make(478));
    CTestSink* pSink = Sink();
    Link(pLimiter, 0, pSink, 0);
    CSynthLists& lists = s.Synth().GetLists();
    lists.SetFirstStateFlag(true);
    for (int i = 0; i < 5; i++)
        pLimiter->L2R_TriggerId(Id(), 0);
    EXPECT_EQ(5, pSink->Count());
    pLimiter->Tick();
    EXPECT_EQ(5, pSink->Count());

    lists.Reset();
    EXPECT_FALSE(lists.IsFirstStateFlagSet());
    pLimiter->L2R_TriggerId(Id(), 0);
    pLimiter->L2R_TriggerId(Id(), 0);
    EXPECT_EQ(6, pSink->Count());
}

// ---- Mouse

TEST_F(CViewTest, MouseAreaRightEdgeIsInsideAndMouseOverRightEdgeIsOutside)
{
    CInst* pArea = OnView(65, { ConnArea });
    V(0)->m_area = Area { 0, 0, 2, 2 };
    CInst* pDown = Make(89);
    Link(pArea, 0, pDown, 0);
    CTestSink* pSink = Sink();
    Link(pDown, 2, pSink, 0);
    const MouseEvent onEdge = Root()->Mouse(MouseLDown, 2, 1);
    EXPECT_EQ(1, pSink->Count());
    EXPECT_TRUE(onEdge.m_handled);
    EXPECT_FLOAT_EQ(2, PullFloat(pDown, 0));
    Root()->Mouse(MouseLDown, 2.01f, 1);
    EXPECT_EQ(1, pSink->Count());
    EXPECT_TRUE(Root()->HitTest(2, 2));

    CInst* pOver = OnView(225, { ConnArea });
    V(0)->m_area = Area { 0, 0, 2, 2 };
    Root()->Mouse(MouseMove, 1, 1);
    EXPECT_TRUE(PullBool(pOver));
    Root()->Mouse(MouseMove, 2, 1);
    EXPECT_FALSE(PullBool(pOver));
}

TEST_F(CViewTest, ACapturedMoveReachesMouseMoveAsAPlainMove)
{
    CInst* pArea = OnView(65, { ConnArea });
    V(0)->m_area = Area { 0, 0, 2, 2 };
    CChainRecorder* pBehind = Recorder("behind", ConnMouse);
    Link(pArea, 0, pBehind, 0);
    pBehind->GetInputConnector(0)->R2L_SetCapture(Id());
    Root()->Mouse(MouseMoveCaptured, 9, 9);
    EXPECT_EQ((std::vector<std::string> { "behind:4", "behind:3" }), m_log);
}

struct KeyCase
{
    const char* text;
    unsigned vk;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    PrintFields(os, c.text);
}

class IsKeyPressedTest : public CViewTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(IsKeyPressedTest, ChecksTheNamedKey)
{
    const KeyCase& c = GetParam();
    CInst* pKey = Fed(253, { ConnString });
    In(0)->m_text = c.text;
    ClearKeyState();
    EXPECT_FALSE(PullBool(pKey));
    SetKeyDown(c.vk, true);
    EXPECT_TRUE(PullBool(pKey)) << c.text;
    ClearKeyState();
}

INSTANTIATE_TEST_SUITE_P(Texts, IsKeyPressedTest, ::testing::Values(
    KeyCase { "a", 0x41 }, KeyCase { "1", 1 }, KeyCase { "Ctrl", VK_CONTROL }, KeyCase { "left shift", VK_SHIFT },
    KeyCase { "ALT", VK_MENU }, KeyCase { "  65", 0x41 }), PrintedName());

TEST_F(CViewTest, IsKeyPressedNegativeNumbersAndUnshiftedCharactersAreFalse)
{
    EXPECT_EQ(0u, CInstIsKeyPressed::KeyOfText("-5"));
    EXPECT_EQ(0u, CInstIsKeyPressed::KeyOfText(""));
    EXPECT_EQ(0u, CInstIsKeyPressed::KeyOfText("="));      // no Shift: the scan stays below 256
    EXPECT_EQ(0x31u, CInstIsKeyPressed::KeyOfText("!"));
}

TEST_F(CViewTest, ShowCursorHidesOnceAndANewOneKeepsTheHiddenState)
{
    ResetPointer();
    CInst* pShow = Fed(329, { ConnBoolean });
    pShow->L2R_TriggerId(Id(), 0);
    pShow->L2R_TriggerId(Id(), 0);
    EXPECT_TRUE(IsPointerHidden());
    EXPECT_EQ(1, GetPointerRecord().hides);
    CInst* pNew = Fed(329, { ConnBoolean });
    In(0)->m_bool = true;
    pNew->L2R_TriggerId(Id(), 0);
    EXPECT_FALSE(IsPointerHidden());
    EXPECT_EQ(1, GetPointerRecord().shows);
    ResetPointer();
}

// ---- Float Array Draw

TEST_F(CViewTest, FloatArrayDrawDrawsALineBetweenSets)
{
    CInst* p = Fed(613, { ConnInt, ConnInt, ConnFloat, ConnBoolean });
    CTestSink* pSink = Sink();
    Link(p, 0, pSink, 0);
    In(0)->m_int = 8;
    p->L2R_TriggerId(Id(), 0);
    EXPECT_EQ(1, pSink->Count());
    In(1)->m_int = 2;
    In(3)->m_bool = true;
    p->L2R_TriggerId(Id(), 4);
    In(1)->m_int = 6;
    In(2)->m_float = 1;
    p->L2R_TriggerId(Id(), 4);
    const FloatVector& v = *p->GetOutputAt(0)->R2L_GetFloatArray(Id());
    EXPECT_EQ((FloatVector { 0, 0, 0, 0.25f, 0.5f, 0.75f, 0, 0 }), v);
    EXPECT_EQ(2, pSink->Count());
    p->L2R_TriggerId(Id(), 4);          // element 6 is written by the next set
    EXPECT_FLOAT_EQ(1, v[6]);

    // Shrinking fires once; a negative or huge size is refused.
    In(0)->m_int = 4;
    p->L2R_TriggerId(Id(), 0);
    EXPECT_EQ(4u, v.size());
    const int fired = pSink->Count();
    for (int size : { -1, (1 << 24) + 1 })
    {
        In(0)->m_int = size;
        p->L2R_TriggerId(Id(), 0);
    }
    EXPECT_EQ(4u, v.size());
    EXPECT_EQ(fired, pSink->Count());
}

TEST_F(CViewTest, MouseDragFollowsTheDragAndCursorModeTwoShowsThePointerWhereItIs)
{
    ResetPointer();
    CInst* pArea = OnView(65, { ConnArea });
    V(0)->m_area = Area { 0, 0, 10, 10 };
    CInst* pDrag = Make(55);
    Link(pArea, 0, pDrag, 0);
    CChainSource* pMode = ChainSource(ConnInt);
    pMode->m_int = 2;
    Link(pMode, 0, pDrag, 1);
    CTestSink* pSteps = Sink();
    Link(pDrag, 3, pSteps, 0);

    Root()->Mouse(MouseLDown, 2, 3);
    EXPECT_TRUE(PullBool(pDrag, 2));
    EXPECT_EQ(pDrag, s.Synth().GetCaptureInst());
    EXPECT_TRUE(IsPointerHidden());
    Root()->Mouse(MouseMoveCaptured, 4, 5);
    EXPECT_FLOAT_EQ(4, PullFloat(pDrag, 0));
    EXPECT_FLOAT_EQ(5, PullFloat(pDrag, 1));
    Root()->Mouse(MouseLUpCaptured, 4, 5);
    EXPECT_FALSE(PullBool(pDrag, 2));
    EXPECT_EQ(nullptr, s.Synth().GetCaptureInst());
    EXPECT_FALSE(IsPointerHidden());
    EXPECT_EQ(0, GetPointerRecord().warps);
    EXPECT_EQ(3, pSteps->Count());      // press, move, release
    ResetPointer();
}

TEST_F(CViewTest, MouseCaptureTurnsCapturedEventsIntoPlainOnes)
{
    CInst* pArea = OnView(65, { ConnArea });
    V(0)->m_area = Area { 0, 0, 2, 2 };
    CInst* pCapture = Make(426);
    Link(pArea, 0, pCapture, 0);
    CChainRecorder* pBehind = Recorder("behind", ConnMouse);
    Link(pCapture, 0, pBehind, 0);
    pCapture->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(pCapture, s.Synth().GetCaptureInst());
    EXPECT_EQ(1, Root()->m_captures);
    Root()->Mouse(MouseLUpCaptured, 9, 9);
    pCapture->L2R_TriggerId(Id(), 2);
    EXPECT_EQ(nullptr, s.Synth().GetCaptureInst());
    EXPECT_EQ(1, Root()->m_releases);
    EXPECT_EQ(std::vector<std::string> { "behind:1" }, m_log);
}

// ---- Drag accumulators

class DragAccumulatorTest : public CViewTest
{
protected:
    // Root → Mouse Area (0, 0, 100, 100) → the accumulator.
    CInst* Accumulator(int typeId)
    {
        CInst* pArea = OnView(65, { ConnArea });
        V(0)->m_area = Area { 0, 0, 100, 100 };
        CInst* p = Make(typeId);
        Link(pArea, 0, p, 0);
        m_limits.clear();
        for (int i = 1; i <= 4; i++)
        {
            m_limits.push_back(ChainSource(ConnFloat));
            Link(m_limits.back(), 0, p, i);
        }
        m_limits[1]->m_float = 1;       // max
        m_limits[2]->m_float = 0.01f;   // scale
        return p;
    }
    std::vector<CChainSource*> m_limits;
};

TEST_F(DragAccumulatorTest, XFollowsTheDragBetweenItsLimits)
{
    auto* p = static_cast<CInstMouseDragAcu*>(Accumulator(110));
    m_limits[3]->m_float = 0.2f;
    p->L2R_TriggerId(Id(), 4);
    EXPECT_FLOAT_EQ(0.2f, p->GetValue(0));

    Root()->Mouse(MouseLDown, 10, 1);
    EXPECT_EQ(p, s.Synth().GetCaptureInst());
    EXPECT_EQ(1u, s.Synth().GetDragInsts().size());
    Root()->Mouse(MouseMoveCaptured, 60, 1);
    EXPECT_NEAR(0.7f, p->GetValue(0), 1e-6);
    Root()->Mouse(MouseMoveCaptured, 200, 1);
    EXPECT_FLOAT_EQ(1, p->GetValue(0));
    Root()->Mouse(MouseMoveCaptured, 80, 1);
    EXPECT_NEAR(0.9f, p->GetValue(0), 1e-6);
    Root()->Mouse(MouseLUpCaptured, 80, 1);
    EXPECT_EQ(nullptr, s.Synth().GetCaptureInst());
    EXPECT_TRUE(s.Synth().GetDragInsts().empty());
    EXPECT_EQ(1, Root()->m_captures);
    EXPECT_EQ(1, Root()->m_releases);
}

TEST_F(DragAccumulatorTest, XYSetOnBothInputsWithOneIdUpdatesBothAxes)
{
    auto* p = static_cast<CInstMouseDragAcu*>(Accumulator(111));
    CChainSource* pSetY = ChainSource(ConnFloat);
    CChainSource* pMaxY = ChainSource(ConnFloat);
    Link(pMaxY, 0, p, 6);
    Link(pSetY, 0, p, 8);
    pMaxY->m_float = 10;
    pSetY->m_float = 7;
    m_limits[3]->m_float = 0.4f;
    const uint32_t id = Id();
    p->L2R_TriggerId(id, 4);
    p->L2R_TriggerId(id, 8);
    EXPECT_FLOAT_EQ(0.4f, p->GetValue(0));
    EXPECT_FLOAT_EQ(7, p->GetValue(1));
}

TEST_F(DragAccumulatorTest, SetClampsWithMinWinning)
{
    auto* p = static_cast<CInstMouseDragAcu*>(Accumulator(108));
    m_limits[3]->m_float = 5;
    p->L2R_TriggerId(Id(), 4);
    EXPECT_FLOAT_EQ(1, p->GetValue(0));
    m_limits[0]->m_float = 2;           // min above max
    p->L2R_TriggerId(Id(), 4);
    EXPECT_FLOAT_EQ(2, p->GetValue(0));
}

TEST_F(DragAccumulatorTest, ADeletedComponentLeavesNoCaptureOrDragBehind)
{
    ResetPointer();
    CInst* p = Accumulator(110);
    CChainSource* pMode = ChainSource(ConnInt);
    pMode->m_int = 1;
    Link(pMode, 0, p, 5);
    Root()->Mouse(MouseLDown, 10, 1);
    EXPECT_TRUE(IsPointerHidden());
    s.Contents()->RemoveInst(p);
    delete p;
    EXPECT_EQ(nullptr, s.Synth().GetCaptureInst());
    EXPECT_TRUE(s.Synth().GetDragInsts().empty());
    EXPECT_FALSE(IsPointerHidden());
    ResetPointer();
}

TEST_F(DragAccumulatorTest, CursorModeOneReturnsThePointerToThePressPoint)
{
    ResetPointer();
    CInst* p = Accumulator(110);
    CChainSource* pMode = ChainSource(ConnInt);
    pMode->m_int = 1;
    Link(pMode, 0, p, 5);
    WarpPointer(CPoint(300, 200));
    Root()->Mouse(MouseLDown, 10, 1);
    WarpPointer(CPoint(350, 200));
    Root()->Mouse(MouseLUpCaptured, 20, 1);
    EXPECT_FALSE(IsPointerHidden());
    EXPECT_EQ(CPoint(300, 200), GetPointerRecord().lastWarp);
    ResetPointer();
}
}

// ---- View geometry

// View Area hands out the view's own Area and fires when the view's size
// changes; Area To Float splits an Area and fires its four outputs in order
// with the trigger's id, keeping the last fields when the Area goes; Grid to
// Pixel multiplies by the default zoom, never hands out a null Area, and
// passes a trigger id once.
TEST_F(CViewTest, ViewAreaAreaToFloatAndGridToPixel)
{
    CInst* pViewArea = OnView(420, {});
    EXPECT_EQ(&Root()->m_view, pViewArea->GetOutputAt(0)->R2L_GetArea(Id()));
    EXPECT_EQ(nullptr, Make(420)->GetOutputAt(0)->R2L_GetArea(Id()));
    CTestSink* pChanged = Sink();
    Link(pViewArea, 0, pChanged, 0);
    Root()->GetOutputAt(0)->L2R_ViewAreaChanged(Id());
    EXPECT_EQ(1, pChanged->Count());

    CInst* pSplit = Make(130);
    CChainSource* pArea = ChainSource(ConnArea);
    pArea->m_area = Area { 1, 2, 3, -4 };
    Link(pArea, 0, pSplit, 0);
    CTestSink* pFields = Sink(3);
    for (int out = 0; out < 4; out++)
        Link(pSplit, out, pFields, std::min(out, 2));
    const uint32_t id = Id();
    pSplit->L2R_TriggerId(id, 0);
    EXPECT_EQ((std::vector<int> { 0, 1, 2, 2 }), pFields->Inputs());
    for (const auto& trigger : pFields->m_triggers)
        EXPECT_EQ(id, trigger.first);
    pArea->m_hasArea = false;
    EXPECT_EQ((std::vector<float> { 1, 2, 3, -4 }),
              (std::vector<float> { PullFloat(pSplit, 0), PullFloat(pSplit, 1), PullFloat(pSplit, 2),
                                    PullFloat(pSplit, 3) }));

    CInst* pToPixel = Fed(422, { ConnFloat });
    In(0)->m_float = 2.5f;
    EXPECT_FLOAT_EQ(20, PullFloat(pToPixel));
    CInst* pAreaToPixel = Make(423);
    const Area* pZeros = pAreaToPixel->GetOutputAt(0)->R2L_GetArea(Id());
    ASSERT_NE(nullptr, pZeros);
    EXPECT_TRUE(SameArea(Area {}, *pZeros));
    pArea->m_hasArea = true;
    Link(pArea, 0, pAreaToPixel, 0);
    EXPECT_TRUE(SameArea(Area { 8, 16, 24, -32 }, *pAreaToPixel->GetOutputAt(0)->R2L_GetArea(Id())));
    CTestSink* pPassed = Sink();
    Link(pAreaToPixel, 0, pPassed, 0);
    const uint32_t once = Id();
    pAreaToPixel->L2R_TriggerId(once, 0);
    pAreaToPixel->L2R_TriggerId(once, 0);
    EXPECT_EQ(1, pPassed->Count());
    EXPECT_EQ(once, pPassed->m_triggers[0].first);
}

// ---- Mouse DragA

// Mouse DragA reports the panel point (untouched by the chain's transforms)
// while a drag that started in its Mouse Area runs. It neither marks the
// press nor flags links: captured moves reach it only along links that a
// capturing neighbour flagged, which the test does for it. A press while
// another component holds the capture starts nothing.
TEST_F(CViewTest, MouseDragAReportsThePanelPointDuringADrag)
{
    CInst* pTranslate = OnView(84, { ConnFloat, ConnFloat });
    V(0)->m_float = 3;
    CInst* pArea = Make(65);
    Link(pTranslate, 0, pArea, 0);
    CChainSource* pAreaValue = ChainSource(ConnArea);
    pAreaValue->m_area = Area { 0, 0, 10, 10 };
    Link(pAreaValue, 0, pArea, 1);
    CInst* pDragA = Make(102);
    Link(pArea, 0, pDragA, 0);
    CTestSink* pOutputs = Sink(2);
    Link(pDragA, 0, pOutputs, 0);
    Link(pDragA, 1, pOutputs, 1);

    Root()->Mouse(MouseLDown, 5, 2);
    EXPECT_EQ(0, Root()->m_captures);
    pDragA->GetInputConnector(0)->R2L_SetCapture(Id());
    Root()->Mouse(MouseMoveCaptured, 6, 4);
    EXPECT_FLOAT_EQ(6, PullFloat(pDragA, 0));       // the panel's x, not 6 - 3
    EXPECT_FLOAT_EQ(4, PullFloat(pDragA, 1));
    EXPECT_EQ(2, pOutputs->Count());
    EXPECT_EQ((std::vector<int> { 0, 1 }), pOutputs->Inputs());
    EXPECT_EQ(1, Root()->m_invalidates);

    Root()->Mouse(MouseLUpCaptured, 6, 4);
    Root()->Mouse(MouseMoveCaptured, 8, 8);         // the drag is over: ignored
    EXPECT_FLOAT_EQ(6, PullFloat(pDragA, 0));
    EXPECT_EQ(2, pOutputs->Count());

    s.Synth().SetCaptureInst(pArea);
    Root()->Mouse(MouseLDown, 5, 2);
    pDragA->GetInputConnector(0)->R2L_SetCapture(Id());
    Root()->Mouse(MouseMoveCaptured, 7, 7);
    EXPECT_EQ(2, pOutputs->Count());
    s.Synth().SetCaptureInst(nullptr);
}

// ---- Endless dragging

// Y in cursor mode 1 drags endlessly: when the pointer reaches the top or
// comes within 5 pixels of the bottom of the monitor that held the press
// (here a second, shorter one), the value is re-anchored and the pointer
// goes back to the press point, so the drag goes on from there. Mode 2
// hides the pointer but never moves it.
TEST_F(DragAccumulatorTest, YAtTheScreenEdgeReanchorsAndPutsThePointerBack)
{
    HeadlessSetMonitors({ CRect(0, 0, 1024, 768), CRect(1024, 0, 2048, 600) });
    const CPoint press(1500, 300);
    struct Case { int mode; int pointerY; bool warps; };
    for (const Case& c : { Case { 1, 595, false }, Case { 1, 596, true }, Case { 1, 0, true },
                           Case { 2, 596, false } })
    {
        ResetPointer();
        m_pRoot = nullptr;
        auto* p = static_cast<CInstMouseDragAcu*>(Accumulator(108));
        m_limits[1]->m_float = 100;     // max
        m_limits[2]->m_float = 1;       // scale
        CChainSource* pMode = ChainSource(ConnInt);
        pMode->m_int = c.mode;
        Link(pMode, 0, p, 5);
        WarpPointer(press);
        Root()->Mouse(MouseLDown, 1, 10);
        WarpPointer(CPoint(press.x, c.pointerY));
        const int warps = GetPointerRecord().warps;
        Root()->Mouse(MouseMoveCaptured, 1, 30);
        EXPECT_FLOAT_EQ(20, p->GetValue(0)) << c.mode << " at " << c.pointerY;
        EXPECT_EQ(c.warps ? warps + 1 : warps, GetPointerRecord().warps) << c.mode << " at " << c.pointerY;
        if (c.warps)
        {
            EXPECT_EQ(press, GetPointerRecord().lastWarp);
            // Back at the press point the value stays; it goes on from there.
            Root()->Mouse(MouseMoveCaptured, 1, 10);
            EXPECT_FLOAT_EQ(20, p->GetValue(0));
            Root()->Mouse(MouseMoveCaptured, 1, 15);
            EXPECT_FLOAT_EQ(25, p->GetValue(0));
        }
        Root()->Mouse(MouseLUpCaptured, 1, 15);
        EXPECT_FALSE(IsPointerHidden());
    }
    HeadlessSetMonitors({});
    ResetPointer();
}

// ---- Ending every drag

// Where drags must end (the window loses its capture or closes, a component
// leaves its module), each dragging component runs its own release: its
// outputs fire, the pointer comes back, the owner and list are cleared and
// a new press starts a new drag.
TEST_F(DragAccumulatorTest, EndAllDragsReleasesEveryDragAndANewPressStartsAgain)
{
    ResetPointer();
    auto* p = static_cast<CInstMouseDragAcu*>(Accumulator(110));
    CChainSource* pMode = ChainSource(ConnInt);
    pMode->m_int = 1;
    Link(pMode, 0, p, 5);
    CTestSink* pAfterDrag = Sink();
    Link(p, 3, pAfterDrag, 0);
    Root()->Mouse(MouseLDown, 10, 1);
    Root()->Mouse(MouseMoveCaptured, 30, 1);
    ASSERT_TRUE(IsPointerHidden());

    s.Synth().EndAllDrags();
    EXPECT_EQ(1, pAfterDrag->Count());
    EXPECT_FALSE(PullBool(p, 4));
    EXPECT_FALSE(IsPointerHidden());
    EXPECT_EQ(nullptr, s.Synth().GetCaptureInst());
    EXPECT_TRUE(s.Synth().GetDragInsts().empty());
    EXPECT_EQ(2, Root()->m_releases);        // its own release, then the engine's
    const float value = p->GetValue(0);
    Root()->Mouse(MouseMoveCaptured, 90, 1);        // links released: nothing arrives
    EXPECT_FLOAT_EQ(value, p->GetValue(0));

    Root()->Mouse(MouseLDown, 10, 1);
    EXPECT_EQ(p, s.Synth().GetCaptureInst());
    Root()->Mouse(MouseMoveCaptured, 20, 1);
    EXPECT_NEAR(value + 0.1f, p->GetValue(0), 1e-6);

    // Removing an unrelated component leaves the drag; removing the
    // dragging one ends it.
    s.Contents()->RemoveInst(pAfterDrag);
    EXPECT_EQ(p, s.Synth().GetCaptureInst());
    s.Contents()->RemoveInst(p);
    EXPECT_EQ(nullptr, s.Synth().GetCaptureInst());
    EXPECT_FALSE(IsPointerHidden());
    s.Contents()->RestoreInst(p);
    s.Contents()->RestoreInst(pAfterDrag);
    ResetPointer();
}
