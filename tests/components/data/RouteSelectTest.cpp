// Multiplexer, Selector and Matrix in the event domain: the index clamped
// to the routes, triggers through the selected route, the saved forms and
// a Matrix that routes from its saved text before its links return.
#include "DataTestSupport.h"

#include "components/data/InstModMatrix.h"
#include "components/data/InstRouteSelect.h"

// Each test wires one routing component between test sources and sinks, or loads it from
// hand-built saved bytes, and then looks at it from three sides: the value a pull returns, the
// sink inputs that received a trigger, and the bytes it saves. The sources only answer when
// pulled, so setting a field changes what the component reads, while Fire is what announces the
// change. Mux keeps its two sources in the fixture so that a test can move the index after the
// links are made.
class RouteSelectTest : public CDataTest
{
protected:
    // A Multiplexer fed by a Float source with `routes` linked outputs.
    CInstMultiplexer* Mux(int routes, CTestSink** ppSink)
    {
        auto* p = MakeAs<CInstMultiplexer>(149);
        m_pIndex = Source(ConnInt);
        Link(m_pIndex, 0, p, 0);
        m_pData = Source(ConnFloat);
        m_pData->m_float = 2.5f;
        Link(m_pData, 0, p, 1);
        *ppSink = Sink(3, ConnFloat);
        // Route j leads to sink input j, so an input number recorded by the sink is also the route
        // number.
        for (int j = 0; j < routes; j++)
            Link(p, j, *ppSink, j);
        return p;
    }

    CTestSource* m_pIndex = nullptr;
    CTestSource* m_pData = nullptr;
};

TEST_F(RouteSelectTest, MultiplexerClampsTheIndexToItsRoutes)
{
    CTestSink* pSink = nullptr;
    CInstMultiplexer* p = Mux(3, &pSink);
    // Three linked routes plus one spare output of type ConnTemplate make four.
    EXPECT_EQ(4, p->GetOutputCount());
    EXPECT_EQ(ConnTemplate, p->CInst::GetOutputAt(3)->GetType());
    // Index 5 ends at route 2, the last linked one, and not at output 3: the spare output does not
    // count as a route.
    struct { int index; int output; } cases[] = { { 5, 2 }, { -1, 0 }, { 1, 1 } };
    for (const auto& c : cases)
    {
        // Nothing fires here, so SelectOutput has to pull the index itself to see the new value.
        m_pIndex->m_int = c.index;
        EXPECT_EQ(c.output, p->SelectOutput(Id())) << c.index;
    }
    m_pIndex->m_int = 1;
    // With route 1 selected, a pull through route 0 yields zero rather than the source's 2.5.
    EXPECT_FLOAT_EQ(0.0f, PullFloat(p, 0));
    EXPECT_FLOAT_EQ(2.5f, PullFloat(p, 1));

    pSink->m_triggers.clear();
    m_pData->Fire();
    EXPECT_EQ((std::vector<int> { 1 }), pSink->Inputs());
    m_pIndex->Fire();                   // unchanged selection: nothing
    EXPECT_EQ(1, pSink->Count());
    m_pIndex->m_int = 0;
    // The move from route 1 to route 0 passes on the index's own trigger id, unlike the Selector
    // below, which makes a new one.
    const uint32_t id = m_pIndex->Fire();
    ASSERT_EQ(2, pSink->Count());
    EXPECT_EQ(std::make_pair(id, 0), pSink->m_triggers[1]);
}

TEST_F(RouteSelectTest, AFloatMultiplexerOfTwoRoutesSavesTwoAndTwo)
{
    CTestSink* pSink = nullptr;
    CInstMultiplexer* p = Mux(2, &pSink);
    // The saved count is 2 although the component has three outputs: the spare is left out and
    // comes back on loading.
    EXPECT_EQ(CBytes().I32(2).I32(ConnFloat).Get(), SavedData(p));
    auto* pCopy = MakeAs<CInstMultiplexer>(149);
    LoadSavedData(pCopy, SavedData(p), 131);
    EXPECT_EQ(3, pCopy->GetOutputCount());
    EXPECT_EQ(ConnFloat, pCopy->CInst::GetOutputAt(1)->GetType());
    EXPECT_EQ(ConnTemplate, pCopy->CInst::GetOutputAt(2)->GetType());
    // A count that cannot be a connector count fails the load.
    auto* pBad = MakeAs<CInstMultiplexer>(149);
    EXPECT_THROW(LoadSavedData(pBad, CBytes().I32(100000).I32(ConnFloat).Get(), 131), CException);
}

TEST_F(RouteSelectTest, SelectorClampsTheIndexAndSendsAFreshIdOnAChange)
{
    auto* p = MakeAs<CInstNSelIn>(137);
    CTestSource* pIndex = Source(ConnInt);
    Link(pIndex, 0, p, 0);
    std::vector<CTestSource*> data;
    for (int k = 0; k < 3; k++)
    {
        data.push_back(Source(ConnFloat));
        // Source k holds k + 1, which is also the number of the input it is linked to, so a pulled
        // value names its input.
        data.back()->m_float = float(k + 1);
        Link(data.back(), 0, p, k + 1);
    }
    // One index input, three data inputs and one spare.
    ASSERT_EQ(5, p->GetInputCount());
    CTestSink* pSink = Sink(1, ConnFloat);
    Link(p, 0, pSink, 0);
    struct { int index; int input; } cases[] = { { 7, 3 }, { -4, 1 }, { 1, 2 } };
    for (const auto& c : cases)
    {
        pIndex->m_int = c.index;
        // SelectInput counts data inputs from zero while the table holds connector numbers, hence
        // the + 1: index 7 is clamped to data input 2, which is connector 3.
        EXPECT_EQ(c.input, p->SelectInput(Id()) + 1) << c.index;
    }
    // The last case left the index at 1, so the second source answers.
    EXPECT_FLOAT_EQ(2.0f, PullFloat(p));

    pSink->m_triggers.clear();
    data[2]->Fire();                    // not selected: nothing
    EXPECT_EQ(0, pSink->Count());
    pIndex->m_int = 2;
    const uint32_t id = pIndex->Fire();
    ASSERT_EQ(1, pSink->Count());
    EXPECT_NE(id, pSink->m_triggers[0].first);
    pIndex->Fire();                     // unchanged: nothing
    EXPECT_EQ(1, pSink->Count());
    EXPECT_EQ(CBytes().I32(3).I32(ConnFloat).Get(), SavedData(p));
}

TEST_F(RouteSelectTest, ASavedMatrixRoutesBeforeItsLinksReturn)
{
    auto* p = MakeAs<CInstModMatrix>(541);
    // The fields are the data type, three inputs, two outputs and the text. The pair "1,1" sends
    // input 1 to output 1 and leaves output 0 without a route.
    LoadSavedData(p, CBytes().I32(ConnStream).I32(3).I32(2).Str("1,1").Get(), 131);
    EXPECT_EQ(5, p->GetInputCount());
    EXPECT_EQ(3, p->GetOutputCount());
    EXPECT_EQ((std::vector<std::vector<int32_t>> { {}, { 1 } }), p->GetOutputRoutes());
    EXPECT_EQ(ConnStream, p->CInst::GetInputConnector(3)->GetType());
    EXPECT_EQ(ConnTemplate, p->CInst::GetInputConnector(4)->GetType());

    auto* pBad = MakeAs<CInstModMatrix>(541);
    EXPECT_THROW(LoadSavedData(pBad, CBytes().I32(ConnStream).I32(-5).I32(2).Str("").Get(), 131), CException);
}

TEST_F(RouteSelectTest, MatrixTextsThatRouteNothing)
{
    // A text is read as pairs of input and output, with inputs 0 to 2 and outputs 0 to 1 valid.
    // "3" is half a pair, "3,0" names an input past the end and "0,2" an output past it. "a,b"
    // reads as 0,0 and does route, and a repeated pair is kept twice.
    struct { const char* text; std::vector<std::vector<int32_t>> routes; } cases[] = {
        { "", { {}, {} } }, { "3", { {}, {} } }, { "1,-1", { {}, {} } }, { "a,b", { { 0 }, {} } },
        { "0,0,0,0", { { 0, 0 }, {} } }, { "3,0", { {}, {} } }, { "0,2", { {}, {} } },
    };
    for (const auto& c : cases)
    {
        // A new matrix for each text keeps the routes of one case out of the next.
        auto* p = MakeAs<CInstModMatrix>(541);
        LoadSavedData(p, CBytes().I32(ConnStream).I32(3).I32(2).Str(c.text).Get(), 131);
        EXPECT_EQ(c.routes, p->GetOutputRoutes()) << Quoted(c.text);
    }
}
