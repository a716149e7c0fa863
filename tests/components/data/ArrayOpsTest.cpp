// Operations on arrays: sort, appenders, Mem conversions with the order of
// a block's replacement, Int Loop's bound, float array maths, resampling,
// shifting, history, norm, the spectrum, biquad curves, and the limits on
// sizes that inputs ask for.
#include "DataTestSupport.h"

#include "components/data/ArraySupport.h"
#include "components/data/InstArrayMem.h"
#include "components/data/InstGraphArrays.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/MemBuffer.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{

// Offers one block on a Mem output.
class CMemSource : public CInst
{
public:
    using CInst::CInst;
    // Hands out the test's own block without passing on ownership; the block has to outlive the
    // pulls.
    MemBuffer* R2L_GetMem(uint32_t, int) override { return m_pBlock; }
    MemBuffer* m_pBlock = nullptr;
};

// A reader of blocks (a wave reader's kind) that logs when it is told to
// drop one, and a sink that logs what the converter offers when it fires.
class CMemReader : public CInst, public CMemUser
{
public:
    using CInst::CInst;
    // Tells the block the reader was given at the start from any other, so the log shows which one
    // went.
    void DropMem(MemBuffer* pBlock) override { m_pLog->push_back(pBlock == m_pHeld ? "old dropped" : "other"); }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override
    {
        // The block is pulled inside the trigger, so the entry records what the converter offers
        // at that very moment. A null block is logged as "old announced" and fails the test too.
        MemBuffer* pNew = GetInputConnector(0)->R2L_GetMem(triggerId);
        m_pLog->push_back(pNew && pNew != m_pHeld ? "new announced" : "old announced");
    }
    // Linking must not fire, or the log would start with an entry the test did not cause.
    bool TriggerOnConnect(int) override { return false; }
    // Has to be set before the first trigger or drop, since neither method checks it.
    std::vector<std::string>* m_pLog = nullptr;
    MemBuffer* m_pHeld = nullptr;
};

}

class ArrayOpsTest : public CDataTest
{
protected:
    // The component with a FloatArray source of these values on input 0.
    CInst* OnFloats(int typeId, FloatVector values)
    {
        CInst* p = Fed(typeId, { ConnFloatArray });
        // The values arrive after the link is made, so a component that computes on a trigger has
        // only seen an empty source. Such tests fire input 0 themselves before they pull.
        In(0)->m_floats = std::move(values);
        return p;
    }
    // Returns a copy. A missing array comes back as the single value -999, which keeps it apart
    // from an empty one.
    FloatVector PullFloats(CInst* p, int outIndex = 0)
    {
        const FloatVector* pArray = p->GetOutputAt(static_cast<short>(outIndex))->R2L_GetFloatArray(Id());
        return pArray ? *pArray : FloatVector{ -999.0f };
    }
};

TEST_F(ArrayOpsTest, SortAppendSplitAndFindStringArrays)
{
    CInst* pSort = Fed(277, { ConnStringArray });
    In(0)->m_strings = { "b", "B", "a", "A" };
    pSort->L2R_TriggerId(Id(), 0);
    // Capitals come before small letters, so "B" is sorted ahead of "a".
    EXPECT_EQ((StringVector{ "A", "B", "a", "b" }), *pSort->R2L_GetStringArray(Id(), 0));

    CInst* pSplit = Fed(494, { ConnStringArray, ConnInt });
    In(0)->m_strings = { "a", "b", "c", "d" };
    In(1)->m_int = 1;
    // Index 1 is the first element of the second part. Split and Find compute when pulled, so
    // neither needs a trigger after its inputs change.
    EXPECT_EQ((StringVector{ "a" }), *pSplit->R2L_GetStringArray(Id(), 0));
    EXPECT_EQ((StringVector{ "b", "c", "d" }), *pSplit->R2L_GetStringArray(Id(), 1));

    CInst* pFind = Fed(493, { ConnStringArray, ConnString, ConnBoolean, ConnBoolean });
    In(0)->m_strings = { "a", "b", "c", "b" };
    In(1)->m_text = "B";
    // With input 2 false the case is ignored and "B" finds the "b" at 1. Once it is true there is
    // no match and the answer is -1.
    EXPECT_EQ(1, PullInt(pFind));
    In(2)->m_bool = true;
    EXPECT_EQ(-1, PullInt(pFind));
    In(1)->m_text = "b";
    // Input 3 picks the last match instead of the first: 3, not 1.
    In(3)->m_bool = true;
    EXPECT_EQ(3, PullInt(pFind));

    for (int typeId : { 1010, 1012 })
    {
        CInst* p = Fed(typeId, { typeId == 1010 ? ConnFloatArray : ConnIntArray,
                                 typeId == 1010 ? ConnFloatArray : ConnIntArray });
        // Both value lists are filled, and the source's type decides which one is read, so the
        // loop body fits either kind.
        In(0)->m_floats = { 1, 2 }, In(0)->m_ints = { 1, 2 };
        In(1)->m_floats = { 3 }, In(1)->m_ints = { 3 };
        p->L2R_TriggerId(Id(), 0);
        if (typeId == 1010)
            EXPECT_EQ((FloatVector{ 1, 2, 3 }), *p->R2L_GetFloatArray(Id(), 0));
        else
            EXPECT_EQ((IntVector{ 1, 2, 3 }), *p->R2L_GetIntArray(Id(), 0));
    }
}

TEST_F(ArrayOpsTest, MemToFloatArrayTakesWholeFloats)
{
    CInst* p = Make(560);
    CMemSource* pSource = s.Add<CMemSource>(s.MakeKind({}, { ConnMem }, 903));
    float samples[3] = { 0.5f, -1.0f, 9.0f };
    // The block is given 10 bytes, which hold two whole floats of 4 bytes. The last 2 bytes are
    // dropped, so 9.0 must not appear.
    MemBuffer block(samples, 10, 1);
    pSource->m_pBlock = &block;
    Link(pSource, 0, p, 0);
    EXPECT_EQ((FloatVector{ 0.5f, -1.0f }), PullFloats(p));
    // Pulled as an int, the output gives the number of floats.
    EXPECT_EQ(2, PullInt(p));
}

TEST_F(ArrayOpsTest, ArraysToMemAnnounceTheNewBlockBeforeTheOldIsReleased)
{
    struct MemCase { int typeId; int inputType; uint32_t first; uint32_t second; };
    float one = 1.0f, minusTwo = -2.0f;
    uint32_t oneBits, minusTwoBits;
    // The expected words are compared as bit patterns, because the block is read back as raw
    // 32-bit words.
    std::memcpy(&oneBits, &one, 4);
    std::memcpy(&minusTwoBits, &minusTwo, 4);
    // 458 turns ints into floats and 457 stores floats, so both give the bits of 1.0 and -2.0. 490
    // stores the ints themselves, where -2 is 0xFFFFFFFE.
    for (const MemCase& c : { MemCase{ 458, ConnIntArray, oneBits, minusTwoBits },
                              MemCase{ 457, ConnFloatArray, oneBits, minusTwoBits },
                              MemCase{ 490, ConnIntArray, 1u, 0xFFFFFFFEu } })
    {
        CInst* p = Fed(c.typeId, { c.inputType });
        In(0)->m_ints = { 1, -2 };
        In(0)->m_floats = { 1.0f, -2.0f };
        p->L2R_TriggerId(Id(), 0);
        MemBuffer* pFirst = p->R2L_GetMem(Id(), 0);
        ASSERT_NE(nullptr, pFirst) << c.typeId;
        ASSERT_EQ(8, pFirst->size);
        const uint32_t* pWords = static_cast<const uint32_t*>(pFirst->data);
        EXPECT_EQ(c.first, pWords[0]) << c.typeId;
        EXPECT_EQ(c.second, pWords[1]) << c.typeId;

        std::vector<std::string> log;
        CMemReader* pReader = s.Add<CMemReader>(s.MakeKind({ ConnMem }, {}, 342));
        pReader->m_pLog = &log;
        pReader->m_pHeld = pFirst;
        // Registering as a user is what gets the reader told when this block goes.
        pFirst->AddUser(pReader);
        Link(p, 0, pReader, 0);
        In(0)->m_ints = { 4 };
        In(0)->m_floats = { 4.0f };
        p->L2R_TriggerId(Id(), 0);
        // Order matters here: readers further on must be able to move to the new block while the
        // old one still exists. The other way round they would hold a freed block for a moment.
        EXPECT_EQ((std::vector<std::string>{ "new announced", "old dropped" }), log) << c.typeId;

        // An empty array leaves the block and fires nothing.
        MemBuffer* pSecond = p->R2L_GetMem(Id(), 0);
        In(0)->m_ints.clear();
        In(0)->m_floats.clear();
        p->L2R_TriggerId(Id(), 0);
        EXPECT_EQ(pSecond, p->R2L_GetMem(Id(), 0));
        // Still the two entries from before, so the empty array fired no trigger and dropped
        // nothing.
        EXPECT_EQ(2u, log.size());
    }
}

TEST_F(ArrayOpsTest, IntLoopStopsAtAThousandStepsUnlessNoLim)
{
    // Both rounds ask for 5000 steps; only the flag on input 3 decides whether the bound of 1000
    // applies.
    for (auto [noLimit, steps] : { std::pair{ false, 1000 }, std::pair{ true, 5000 } })
    {
        CInst* p = Fed(272, { ConnInt, ConnInt, ConnTrigger, ConnBoolean });
        In(0)->m_int = 5000;
        In(1)->m_int = 3;
        In(3)->m_bool = noLimit;
        CTestSink* pSink = Sink(3);
        // Output 1 fires for each step and goes to sink input 0; output 2 fires at the end and
        // goes to sink input 1.
        Link(p, 1, pSink, 0);
        Link(p, 2, pSink, 1);
        p->L2R_TriggerId(Id(), 2);
        // One trigger for each step and one for Finished.
        EXPECT_EQ(steps + 1, pSink->Count());
        EXPECT_EQ(1, pSink->Inputs().back()) << "Finished last";
        // The value counts up from the start of 3, so after 1000 steps it rests at 3 + 1000 - 1 =
        // 1002.
        EXPECT_EQ(3 + steps - 1, PullInt(p));
    }
}

// A Step that comes back to Start while the loop runs starts nothing and
// marks the link as overloaded (0x10), which the module shows; the
// trigger-loop bit 0x04 is the link guard's own and stays clear.
TEST_F(ArrayOpsTest, IntLoopMarksAFedBackStartLinkAsOverloaded)
{
    CInst* p = Fed(272, { ConnInt, ConnInt });
    // The count is 0 while the loop is wired to itself, because making the link already starts it.
    In(0)->m_int = 0;
    CLink* pBack = LinkAsEditor(s.Module(), p, 1, p, 2);
    ASSERT_NE(nullptr, pBack);
    ASSERT_EQ(0, pBack->GetFlags() & CLink::kErrorMask) << "linking runs an empty loop";
    CTestSink* pSink = Sink(2);
    Link(p, 1, pSink, 0);
    Link(p, 2, pSink, 1);
    In(0)->m_int = 3;
    p->L2R_TriggerId(Id(), 2);
    EXPECT_EQ((std::vector<int>{ 0, 0, 0, 1 }), pSink->Inputs()) << "one loop of three steps, no nested one";
    // The whole error mask is compared, so the check also fails if a further error bit is set.
    EXPECT_EQ(CLink::kPullLoop, pBack->GetFlags() & CLink::kErrorMask);
}

TEST_F(ArrayOpsTest, FloatArrayMaths)
{
    CInst* pDb = OnFloats(229, { 1, 10, 100 });
    pDb->L2R_TriggerId(Id(), 0);
    const FloatVector db = PullFloats(pDb);
    ASSERT_EQ(3u, db.size());
    // The values are 20 * log10(x): 1 gives 0, 10 gives 20 and 100 gives 40.
    EXPECT_EQ((FloatVector{ 0.0f, 20.0f, 40.0f }), db) << "single precision gives round figures";

    // On a tie the first position wins, here and for the minimum below: index 1, not 2.
    CInst* pMax = OnFloats(232, { 2, 5, 5 });
    pMax->L2R_TriggerId(Id(), 0);
    EXPECT_EQ(1, PullInt(pMax, 0));
    EXPECT_EQ(5.0f, PullFloat(pMax, 1));
    CInst* pMin = OnFloats(550, { 3, 1, 1 });
    pMin->L2R_TriggerId(Id(), 0);
    EXPECT_EQ(1, PullInt(pMin, 0));

    CInst* pAdd = Fed(359, { ConnFloatArray, ConnFloat });
    In(0)->m_floats = { 1, 2 };
    In(1)->m_float = 0.5f;
    pAdd->L2R_TriggerId(Id(), 0);       // the links built it from empty sources
    EXPECT_EQ((FloatVector{ 1.5f, 2.5f }), PullFloats(pAdd));

    // Divides by the largest absolute value, 4, so the sign survives and -4 becomes -1.
    CInst* pNorm = OnFloats(195, { -4, 2 });
    pNorm->L2R_TriggerId(Id(), 0);
    EXPECT_EQ((FloatVector{ -1.0f, 0.5f }), PullFloats(pNorm));

    CInst* pShift = Fed(454, { ConnFloatArray, ConnInt });
    In(0)->m_floats = { 1, 2, 3, 4 };
    // Shifts wrap round the length: -9 on four elements is the same as -1, which moves everything
    // one place to the left.
    In(1)->m_int = -9;
    pShift->L2R_TriggerId(Id(), 2);
    EXPECT_EQ((FloatVector{ 2, 3, 4, 1 }), PullFloats(pShift));
}

TEST_F(ArrayOpsTest, ResampleLinearAndSmoothed)
{
    struct ResampleCase { FloatVector in; int n; int interp; bool smooth; FloatVector out; };
    // Without smoothing the points run from the first element to the last: three points over { 0,
    // 10 } lie at 0, 0.5 and 1. With smoothing the array is treated as a ring, so four points step
    // by 2 / 4 and the one at 1.5 lies between 10 and the first 0, giving 5. One point gives the
    // first element. With equal lengths each point falls on an element, so cubic returns the
    // input.
    const ResampleCase cases[] = {
        { { 0, 10 }, 3, 1, false, { 0, 5, 10 } },
        { { 0, 10 }, 4, 1, true, { 0, 5, 10, 5 } },
        { { 1, 2, 3 }, 1, 1, false, { 1 } },
        { { 1, 2, 3, 4 }, 2, 0, false, { 1, 4 } },
        { { 1, 2, 3, 4 }, 4, 7, false, { 1, 2, 3, 4 } },      // 7 is cubic
    };
    for (const ResampleCase& c : cases)
    {
        CInst* p = Fed(529, { ConnFloatArray, ConnInt, ConnInt, ConnBoolean });
        In(0)->m_floats = c.in;
        In(1)->m_int = c.n;
        In(2)->m_int = c.interp;
        In(3)->m_bool = c.smooth;
        p->L2R_TriggerId(Id(), 1);
        EXPECT_EQ(c.out, PullFloats(p)) << c.n << " points, interp " << c.interp;
    }
}

TEST_F(ArrayOpsTest, GraphFFTUsesTheLargestPowerOfTwo)
{
    // Lengths are rounded down to a power of two: 1000 to 512 and 3 to 2. A single sample is a
    // valid length of 1.
    for (auto [length, used] : { std::pair{ 1000, 512 }, std::pair{ 3, 2 }, std::pair{ 1, 1 } })
    {
        FloatVector samples(static_cast<size_t>(length), 0.0f);
        samples[0] = 1.0f;
        CInst* p = OnFloats(178, samples);
        p->L2R_TriggerId(Id(), 0);
        EXPECT_EQ(size_t(used), PullFloats(p, 0).size()) << length;
        EXPECT_EQ(size_t(used), PullFloats(p, 1).size()) << length;
        EXPECT_FLOAT_EQ(1.0f, PullFloats(p, 0).back()) << "an impulse has a flat spectrum";
    }
}

TEST_F(ArrayOpsTest, BiquadMagnitudeAtTwoFrequencies)
{
    CInst* p = Fed(356, ConnFloat, 10);
    // With a = (1, 1, 0) and b = (1, 0, 0) the curve is the squared size of 1 + 1/z. At frequency
    // 0 that is 2 squared, 4. The second of two points between 0 and 4 lies at 2, a quarter of the
    // rate 8, where it is 1 + 1 = 2. The end frequency itself is not reached.
    const float inputs[] = { 1, 1, 0, 1, 0, 0, 0, 4, 2, 8 };     // a, b, start, end, n, sr
    for (int i = 0; i < 10; i++)
        In(i)->m_float = inputs[i];
    const FloatVector curve = PullFloats(p);
    ASSERT_EQ(2u, curve.size());
    EXPECT_FLOAT_EQ(4.0f, curve[0]);
    EXPECT_NEAR(2.0f, curve[1], 1e-6f);
}

TEST_F(ArrayOpsTest, SizesBeyondTheLimitChangeNothing)
{
    // The limit itself already counts as too big for a size that comes from an input.
    const int32_t tooBig = kMaxArrayElements;
    // Float Array (87): a negative size counts as 0; a huge one is ignored.
    auto* pStore = static_cast<CInstFloatArray*>(Fed(87, { ConnInt, ConnInt, ConnFloat }));
    In(0)->m_int = 4;
    pStore->L2R_TriggerId(Id(), 0);
    In(0)->m_int = tooBig;
    pStore->L2R_TriggerId(Id(), 0);
    EXPECT_EQ(4u, pStore->Values().size());
    In(0)->m_int = -5;
    pStore->L2R_TriggerId(Id(), 0);
    EXPECT_EQ(0u, pStore->Values().size());

    // Each row holds the type, its input kinds, the input to trigger and the input that carries
    // the size.
    for (auto [typeId, types, input, sizeInput] :
         { std::tuple{ 182, std::vector<int>{ ConnInt, ConnInt, ConnFloat, ConnTrigger }, 0, 0 },
           std::tuple{ 529, std::vector<int>{ ConnFloatArray, ConnInt, ConnInt, ConnBoolean }, 1, 1 },
           std::tuple{ 449, std::vector<int>{ ConnInt, ConnFloat, ConnTrigger, ConnBoolean }, 0, 0 } })
    {
        CInst* p = Make(typeId);
        // The list is refilled by hand so that In() refers to the sources of this component and
        // not to those of the round before.
        m_sources.clear();
        for (size_t i = 0; i < types.size(); i++)
        {
            m_sources.push_back(Source(types[i]));
            Link(m_sources.back(), 0, p, int(i));
        }
        In(0)->m_floats = { 1, 2 };
        In(sizeInput)->m_int = 3;
        p->L2R_TriggerId(Id(), input);
        const FloatVector before = PullFloats(p);
        // The sink is linked only after the valid result exists, so a count of 0 shows that the
        // refused size fired nothing.
        CTestSink* pSink = Sink();
        Link(p, 0, pSink, 0);
        In(sizeInput)->m_int = tooBig;
        p->L2R_TriggerId(Id(), input);
        EXPECT_EQ(before, PullFloats(p)) << typeId;
        EXPECT_EQ(0, pSink->Count()) << typeId;
    }
}
