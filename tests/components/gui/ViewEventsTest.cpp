// Areas and view geometry, the redraw components, and the mouse side of
// the chain: Mouse Area edges, Mouse Over, key state, Float Array Draw,
// the drag accumulators and the engine's capture owner and drag list.
#include "tests/components/gui/ViewTestSupport.h"

#include "audio/Synth.h"
#include "components/gui/InstDragAccumulators.h"
#include "components/gui/InstMouseEvents.h"
#include "components/gui/InstRedraws.h"
#include "platform/window/KeyState.h"
#include "platform/window/Pointer.h"
#include "platform/window/WindowTypes.h"
#include "settings/ProcessFlags.h"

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
    KeyCase { "ALT", VK_MENU }, KeyCase { "  65", 0x41 }));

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
