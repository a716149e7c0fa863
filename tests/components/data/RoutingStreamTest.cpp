// The raw moves of the routing components run through the engine: Matrix,
// Multiplexer, Selector and Bus Extract are compiled between constant
// sources and Mono Out sinks, and the sinks read the lanes the routes say.
// The Matrix's bytes are checked exactly, and a compile that would write
// past the measured size fails with a message.
#include "DataTestSupport.h"

#include "components/data/InstBus.h"
#include "components/data/InstModMatrix.h"
#include "components/data/InstRouteSelect.h"
#include "components/data/RawStreamCode.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "tests/support/StreamHarness.h"

#include <cstdio>

namespace
{

// Answers a text and an int on output 0, as a String or Int constant would.
class CValueSource : public CInst
{
public:
    using CInst::CInst;
    // Reads the field at each pull, so a changed text is seen at the next one, but nobody is told
    // of it before Fire.
    CString R2L_GetString(uint32_t, int, void*) override { return m_text; }
    int R2L_GetInt(uint32_t, int) override { return m_int; }
    void Fire() { GetOutputAt(0)->L2R_TriggerId(NewTriggerId()); }
    CString m_text;
    int m_int = 0;
};

// Builds each graph in the harness's module, compiles and runs it, and reads the sinks. Tests
// place and link first, then call Run, then Sink; after changing a source they call Fire and Run
// again before reading.
class RoutingStreamTest : public ::testing::Test
{
protected:
    RoutingStreamTest() { RegisterAllKinds(CInstFactory::Instance()); }

    CTestCodeInst* Constant(float value)
    {
        char text[128];
        // Nine significant digits are enough to bring any float back exactly when the text is
        // parsed.
        std::snprintf(text, sizeof text, "float c=%.9g;movaps xmm0,c;movaps out0,xmm0;", double(value));
        CTestCodeInst* p = h.AddCode(text, 0, 1);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // function must return one.
        EXPECT_NE(nullptr, p);
        return p;
    }
    CValueSource* Text(const char* text)
    {
        auto* p = h.Add<CValueSource>(h.MakeKind({}, { ConnString }, 904));
        p->m_text = text;
        return p;
    }
    CValueSource* Index(int value)
    {
        auto* p = h.Add<CValueSource>(h.MakeKind({}, { ConnInt }, 905));
        p->m_int = value;
        return p;
    }
    CInst* Make(int typeId) { return Place(h.Module(), typeId, 20, 2); }
    void Link(CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
    {
        // A failed link ends only this helper; the calling test goes on and reports its own
        // failures too.
        ASSERT_NE(nullptr, LinkAsEditor(h.Module(), pFrom, outIndex, pTo, inIndex));
    }
    // Looks at the first lane only.
    float Sink(CTestStreamSink* pSink) { return h.SinkLanes(pSink)[0]; }
    void Run()
    {
        // Compiles anew at each call, which takes up a changed route. If that fails, the assertion
        // leaves before the old or partial program could be run.
        ASSERT_TRUE(h.Compile());
        h.Run(1, 0);
    }

    CStreamHarness h;
};

}

TEST_F(RoutingStreamTest, MatrixSumsItsRoutesAndCopiesTheSilentBlockIntoTheRest)
{
    CInst* pMatrix = Make(541);
    // Pairs of input and output: 1 to 1, 2 to 0, 0 to 1. Output 1 therefore lists { 1, 0 }, in the
    // order of the text and not sorted.
    CValueSource* pText = Text("1,1,2,0,0,1");
    Link(pText, 0, pMatrix, 0);
    // Powers of ten let a sum tell its parts: 11 can only be the first two inputs.
    const float values[] = { 1.0f, 10.0f, 100.0f };
    for (int k = 0; k < 3; k++)
        Link(Constant(values[k]), 0, pMatrix, k + 1);
    std::vector<CTestStreamSink*> sinks;
    for (int j = 0; j < 3; j++)
    {
        // The third sink takes an output that no pair names, to see what an output without routes
        // holds.
        sinks.push_back(h.AddSink());
        Link(pMatrix, j, sinks.back(), 0);
    }
    auto* p = static_cast<CInstModMatrix*>(pMatrix);
    ASSERT_EQ(5, p->GetInputCount());
    ASSERT_EQ(4, p->GetOutputCount());
    EXPECT_EQ((std::vector<std::vector<int32_t>> { { 2 }, { 1, 0 }, {} }), p->GetOutputRoutes());
    Run();
    EXPECT_FLOAT_EQ(100.0f, Sink(sinks[0]));
    EXPECT_FLOAT_EQ(11.0f, Sink(sinks[1]));
    // Compared with the silent block itself, exactly, because an output without routes is a copy
    // of that block.
    EXPECT_EQ(h.Lanes(kSilentBlockOffset)[0], Sink(sinks[2]));

    // The bytes of the routes in section 2 (no silent copies there).
    uint8_t code[64] = {};
    int position = 0;
    const uint32_t pass = h.Synth().NewTriggerId();
    // Compiles section 2 by hand into a local buffer; position advances past the bytes written.
    // Five instructions of 7 bytes take 35 of the 64.
    p->R2L_Compile(pass, 0, 2, code, position, 0);
    const int in0 = pMatrix->GetInputConnector(1)->R2L_GetOffset();
    const int in1 = pMatrix->GetInputConnector(2)->R2L_GetOffset();
    const int in2 = pMatrix->GetInputConnector(3)->R2L_GetOffset();
    CBytes expected;
    // One SSE instruction between xmm0 and memory at a 32-bit offset from the base register: 0x28
    // loads, 0x29 stores and 0x58 adds. Three bytes and the offset make 7.
    auto move = [&expected](int op, int offset) { expected.U8(0x0F).U8(op).U8(0x85).I32(offset); };
    move(0x28, in2);
    move(0x29, p->R2L_GetOffset(0));
    // Two routes: the first is loaded, the second added to it, and the sum stored once. A single
    // route, as above, needs no addition.
    move(0x28, in1);
    move(0x58, in0);
    move(0x29, p->R2L_GetOffset(1));
    EXPECT_EQ(expected.Get(), Bytes(code, code + position));

    // A new text swaps the routes after the recompile it asks for.
    pText->m_text = "2,1,0,0";
    // Setting the text is not enough; the trigger makes the matrix read it. Now input 2 goes to
    // output 1 and input 0 to output 0.
    pText->Fire();
    Run();
    EXPECT_FLOAT_EQ(1.0f, Sink(sinks[0]));
    EXPECT_FLOAT_EQ(100.0f, Sink(sinks[1]));
}

TEST_F(RoutingStreamTest, MultiplexerFeedsTheSelectedRouteOnly)
{
    CInst* pMux = Make(149);
    // Past the three linked routes, so it is clamped to route 2.
    CValueSource* pIndex = Index(5);
    Link(pIndex, 0, pMux, 0);
    Link(Constant(7.0f), 0, pMux, 1);
    std::vector<CTestStreamSink*> sinks;
    for (int j = 0; j < 3; j++)
    {
        sinks.push_back(h.AddSink());
        Link(pMux, j, sinks.back(), 0);
    }
    ASSERT_EQ(4, pMux->GetOutputCount());
    Run();
    const float silent = h.Lanes(kSilentBlockOffset)[0];
    EXPECT_EQ((std::vector<float> { silent, silent, 7.0f }),
              (std::vector<float> { Sink(sinks[0]), Sink(sinks[1]), Sink(sinks[2]) }));
    // Clamped to route 0. Output 2 must fall silent again: a block that merely kept its last value
    // would still read 7.
    pIndex->m_int = -1;
    pIndex->Fire();
    Run();
    EXPECT_FLOAT_EQ(7.0f, Sink(sinks[0]));
    EXPECT_EQ(silent, Sink(sinks[2]));
}

TEST_F(RoutingStreamTest, SelectorCopiesTheSelectedInput)
{
    CInst* pSel = Make(137);
    // Index 1 means the second data input, which is connector 2, since connector 0 takes the
    // index.
    CValueSource* pIndex = Index(1);
    Link(pIndex, 0, pSel, 0);
    Link(Constant(2.0f), 0, pSel, 1);
    Link(Constant(3.0f), 0, pSel, 2);
    CTestStreamSink* pSink = h.AddSink();
    Link(pSel, 0, pSink, 0);
    Run();
    EXPECT_FLOAT_EQ(3.0f, Sink(pSink));
    pIndex->m_int = 0;
    pIndex->Fire();
    Run();
    EXPECT_FLOAT_EQ(2.0f, Sink(pSink));
}

TEST_F(RoutingStreamTest, BusExtractCopiesEachMembersBlock)
{
    CInst* pCreate = Make(134);
    Link(Text("a, b"), 0, pCreate, 0);
    Link(Constant(4.0f), 0, pCreate, 1);
    Link(Constant(5.0f), 0, pCreate, 2);
    CInst* pExtract = Make(200);
    Link(pCreate, 0, pExtract, 1);
    // The names are in the opposite order to the bus. Copying by position instead of by name would
    // give 4 and 5 rather than 5 and 4.
    Link(Text("b, a"), 0, pExtract, 0);
    CTestStreamSink* pFirst = h.AddSink();
    CTestStreamSink* pSecond = h.AddSink();
    Link(pExtract, 0, pFirst, 0);
    Link(pExtract, 1, pSecond, 0);
    Run();
    EXPECT_FLOAT_EQ(5.0f, Sink(pFirst));
    EXPECT_FLOAT_EQ(4.0f, Sink(pSecond));
}

TEST_F(RoutingStreamTest, ABusThroughAMultiplexerAndASelectorCompilesItsMembers)
{
    // Bus Create -> Multiplexer (route 0) -> Selector (input 1) -> Bus
    // Extract: each router passes the members' compile on and declares its
    // size, so the measured program holds what is written.
    CInst* pCreate = Make(134);
    Link(Text("a, b"), 0, pCreate, 0);
    Link(Constant(4.0f), 0, pCreate, 1);
    Link(Constant(5.0f), 0, pCreate, 2);
    CInst* pMux = Make(149);
    Link(Index(0), 0, pMux, 0);
    Link(pCreate, 0, pMux, 1);
    CInst* pSel = Make(137);
    Link(Index(0), 0, pSel, 0);
    Link(pMux, 0, pSel, 1);
    // The multiplexer has taken the bus type from its data link, which it needs to hand the
    // members on.
    ASSERT_EQ(ConnBus, static_cast<CInstMultiplexer*>(pMux)->GetDataType());
    CInst* pExtract = Make(200);
    Link(pSel, 0, pExtract, 1);
    Link(Text("b, a"), 0, pExtract, 0);
    CTestStreamSink* pFirst = h.AddSink();
    CTestStreamSink* pSecond = h.AddSink();
    Link(pExtract, 0, pFirst, 0);
    Link(pExtract, 1, pSecond, 0);
    Run();
    // The values alone would not show a complaint made on the way, so the message list must be
    // empty too.
    EXPECT_EQ(0u, h.Messages().GetCount());
    EXPECT_FLOAT_EQ(5.0f, Sink(pFirst));
    EXPECT_FLOAT_EQ(4.0f, Sink(pSecond));
}

namespace
{

// Declares no code and writes twenty moves in section 1: more than the
// measured program has room for.
class CUndeclaredWriter : public CInst
{
public:
    using CInst::CInst;
    void R2L_Compile(uint32_t, int, int section, uint8_t* pCode, int& writePos, int) override
    {
        // The writes are limited to one section, so the overrun happens once and in a known place.
        if (section != 1)
            return;
        CRawStreamCode code(*this, pCode, writePos);
        for (int i = 0; i < 20; i++)
            code.Load(16 * i);
    }
};

}

TEST_F(RoutingStreamTest, AWriterPastTheMeasuredSizeFailsTheCompileWithAMessage)
{
    auto* pWriter = h.Add<CUndeclaredWriter>(h.MakeKind({}, { ConnMono }, 906));
    CTestStreamSink* pSink = h.AddSink();
    Link(pWriter, 0, pSink, 0);
    // The overrun has to come back as a failed compile, with the test still running to look at the
    // messages.
    EXPECT_FALSE(h.Compile());
    int named = 0;
    // Adds 1 for each message containing the phrase. Exactly one is expected, so twenty writes
    // must not produce a message each; messages with other texts are not counted.
    for (const CRecordedMessage& message : h.Messages().GetMessages())
        named += std::string(message.text.GetString()).find("larger than its declared size") != std::string::npos;
    EXPECT_EQ(1, named);
}
