// Array values at inputs and in files, the stacks and queues, the array
// stores and Get At: merges of several links, the saved string form, edit
// operations and what they fire, version gates on both sides, the limits
// on counts from files and on sizes and indexes from inputs.
#include "DataTestSupport.h"

#include "components/data/ArraySupport.h"
#include "components/data/InstArrayStores.h"
#include "components/data/InstStacks.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

namespace
{

// The record after the type id of a component at (0, 0) without caption,
// in the layout of the version.
Bytes Header(int version)
{
    CBytes b;
    // From version 121 on a position takes 16 bits for each coordinate, before that one byte. With
    // the empty caption's length byte the header is 5 bytes long, or 3 in the older layout.
    if (version >= 121)
        b.I16(0).I16(0);
    else
        b.U8(0).U8(0);
    return b.Str("").Get();
}

// What a component writes after its header (placed at (0, 0), no caption).
Bytes DataOf(CInst* p)
{
    const Bytes record = SaveRecord(p);
    // Skips 2 bytes of type id, 4 of position and 1 for the empty caption. A component with a
    // caption would need a different offset.
    return Bytes(record.begin() + 7, record.end());
}

Bytes Join(const Bytes& a, const Bytes& b)
{
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

}

class ArrayStoresTest : public CDataTest
{
protected:
    // A component of the type with a sink on each of its first n outputs.
    CInst* WithSinks(int typeId, int outputs)
    {
        CInst* p = Make(typeId);
        // The sink has three inputs, so at most three outputs can be watched. Output k goes to
        // sink input k, which lets Fired() be read as output numbers.
        m_sink = Sink(3, ConnTrigger);
        for (int k = 0; k < outputs; k++)
            Link(p, k, m_sink, k);
        return p;
    }
    // Sources on inputs 0 (value), 1 (index) and 4 (array), of the kinds.
    void Feed(CInst* p, int valueType, int arrayType)
    {
        m_value = Source(valueType);
        m_index = Source(ConnInt);
        m_array = Source(arrayType);
        Link(m_value, 0, p, 0);
        Link(m_index, 0, p, 1);
        Link(m_array, 0, p, 4);
        // Making the links can fire the component, so the triggers so far are thrown away and a
        // test sees only its own. Components made without WithSinks have no sink, hence the check.
        if (m_sink)
            m_sink->m_triggers.clear();
    }
    std::vector<int> Fired()
    {
        // Reading also clears, so each call reports what fired since the last one. It needs a
        // sink, so WithSinks has to come first.
        std::vector<int> inputs = m_sink->Inputs();
        m_sink->m_triggers.clear();
        return inputs;
    }

    CTestSink* m_sink = nullptr;
    CTestSource* m_value = nullptr;
    CTestSource* m_index = nullptr;
    CTestSource* m_array = nullptr;
};

TEST_F(ArrayStoresTest, SeveralLinksMergeIndexByIndex)
{
    CInst* pSort = Make(277);
    CTestSource* pAb = Source(ConnStringArray);
    pAb->m_strings = { "a", "b" };
    CTestSource* pX = Source(ConnStringArray);
    pX->m_strings = { "x" };
    Link(pAb, 0, pSort, 0);
    Link(pX, 0, pSort, 0);
    // Strings are joined in link order, "a" + "x". The result is as long as the longest array, and
    // where the shorter one has ended the other's element stands alone.
    EXPECT_EQ((StringVector{ "ax", "b" }), *pSort->GetInputConnector(0)->R2L_GetStringArray(Id()));

    CInst* pSum = Make(148);
    CTestSource* pOneTwoThree = Source(ConnFloatArray);
    pOneTwoThree->m_floats = { 1, 2, 3 };
    CTestSource* pTen = Source(ConnFloatArray);
    pTen->m_floats = { 10 };
    Link(pOneTwoThree, 0, pSum, 0);
    Link(pTen, 0, pSum, 0);
    // Numbers are added instead: 1 + 10 at index 0, the rest unchanged.
    EXPECT_EQ((FloatVector{ 11, 2, 3 }), *pSum->GetInputConnector(0)->R2L_GetFloatArray(Id()));
}

TEST_F(ArrayStoresTest, ALongStringSavesWithTheSixteenBitLength)
{
    auto* p = MakeAs<CInstStringArray>(338);
    Feed(p, ConnString, ConnStringArray);
    m_value->m_text = CString(std::string(300, 'q').c_str());
    p->L2R_TriggerId(Id(), 2);
    const Bytes data = DataOf(p);
    // The count takes 4 bytes, the length 3 and the text 300. A length too big for one byte is
    // written as 0xFF and then 16 bits, low byte first: 300 is 0x012C, so 2C 01.
    ASSERT_EQ(4u + 3u + 300u, data.size());
    EXPECT_EQ((Bytes{ 1, 0, 0, 0, 0xFF, 0x2C, 0x01, 'q' }), Bytes(data.begin(), data.begin() + 8));
}

TEST_F(ArrayStoresTest, StringStackAndQueueKeepTheirOrders)
{
    auto* pStack = MakeAs<CInstStringStack>(590);
    auto* pQueue = MakeAs<CInstStringQueue>(589);
    CTestSource* pIn = Source(ConnString);
    Link(pIn, 0, pStack, 0);
    Link(pIn, 0, pQueue, 0);
    for (const char* text : { "a", "b", "c" })
    {
        pIn->m_text = text;
        // Input 1 pushes the value that input 0 offers at that moment, so the source is changed
        // before each trigger.
        pStack->L2R_TriggerId(Id(), 1);
        pQueue->L2R_TriggerId(Id(), 1);
    }
    EXPECT_STREQ("c", PullText(pStack, 0).GetString());
    EXPECT_EQ(3, PullInt(pStack, 1));
    // Both list the element that leaves next first: the newest for the stack, the oldest for the
    // queue.
    EXPECT_EQ((StringVector{ "c", "b", "a" }), *pStack->R2L_GetStringArray(Id(), 2));
    EXPECT_EQ((StringVector{ "a", "b", "c" }), *pQueue->R2L_GetStringArray(Id(), 2));
    // Input 2 takes one element off. The queue loses "a", and "b" moves to the front.
    pQueue->L2R_TriggerId(Id(), 2);
    EXPECT_STREQ("b", PullText(pQueue, 0).GetString());

    // Saved oldest first: 3, a, b, c; loaded back as pushes.
    const Bytes data = DataOf(pStack);
    EXPECT_EQ((Bytes{ 3, 0, 0, 0, 1, 'a', 1, 'b', 1, 'c' }), data);
    auto* pCopy = MakeAs<CInstStringStack>(590);
    LoadRecord(pCopy, Join(Header(131), data), 131);
    EXPECT_EQ((StringVector{ "c", "b", "a" }), *pCopy->R2L_GetStringArray(Id(), 2));
}

TEST_F(ArrayStoresTest, StackTriggersFireAllThreeOutputsAndLinkingPushesNothing)
{
    CInst* p = WithSinks(587, 3);
    CTestSource* pPush = Source(ConnTrigger);
    Link(pPush, 0, p, 1);
    EXPECT_EQ(0, PullInt(p, 1)) << "linking Push does not push";
    p->L2R_TriggerId(Id(), 2);      // Pop on an empty queue
    // A pop fires all three outputs even when there was nothing to take.
    EXPECT_EQ((std::vector<int>{ 0, 1, 2 }), Fired());
    p->L2R_TriggerId(Id(), 0);      // In: nothing
    EXPECT_TRUE(Fired().empty());
}

TEST_F(ArrayStoresTest, EditOperationsChangeTheArrayAndFireTheirOutputs)
{
    struct Step { int input; int32_t index; int32_t value; IntVector after; std::vector<int> fired; };
    // The steps share one array, so each expected result builds on the row before and the order of
    // rows cannot be changed. An insert past the end fills the gap with zeros, here at 2 and 3.
    const Step steps[] = {
        { 5, 0, 1, { 1 }, { 0, 1, 2 } },                    // Insert appends
        { 5, 1, 2, { 1, 2 }, { 0, 1, 2 } },
        { 5, 4, 7, { 1, 2, 0, 0, 7 }, { 0, 1, 2 } },        // Insert 7 at 4 of (1, 2)
        { 2, 1, 9, { 1, 9, 0, 0, 7 }, { 0, 1 } },           // Set inside: count unchanged
        { 2, -1, 5, { 1, 9, 0, 0, 7 }, {} },                // negative index: nothing
        { 2, kMaxArrayElements, 5, { 1, 9, 0, 0, 7 }, {} }, // beyond the limit: nothing
        { 6, 5, 0, { 1, 9, 0, 0, 7 }, {} },                 // Delete beyond the end
        { 6, 0, 0, { 9, 0, 0, 7 }, { 0, 1, 2 } },
        { 3, 0, 0, {}, { 0, 2 } },                          // Clear fires 0 and 2 only
        { 3, 0, 0, {}, { 0, 2 } },                          // also when empty
        { 0, 0, 0, {}, {} },                                // value and index inputs: nothing
    };
    // The sinks are linked before Feed, which then clears whatever the linking fired.
    auto* p = static_cast<CInstIntArray*>(WithSinks(336, 3));
    Feed(p, ConnInt, ConnIntArray);
    for (const Step& step : steps)
    {
        m_index->m_int = step.index;
        m_value->m_int = step.value;
        // Index and value are read only when an operation is triggered, so setting them beforehand
        // changes nothing by itself.
        p->L2R_TriggerId(Id(), step.input);
        EXPECT_EQ(step.after, p->Values()) << "input " << step.input << " index " << step.index;
        EXPECT_EQ(step.fired, Fired()) << "input " << step.input << " index " << step.index;
    }
    // The source now offers no array at all, which is a different case from an empty one.
    m_array->m_hasArray = false;
    p->L2R_TriggerId(Id(), 4);      // Assign with no array empties and fires all
    EXPECT_EQ((std::vector<int>{ 0, 1, 2 }), Fired());
}

TEST_F(ArrayStoresTest, ArraysAnswerStrings)
{
    auto* pFloats = MakeAs<CInstFloatArray2>(350);
    Feed(pFloats, ConnFloat, ConnFloatArray);
    m_array->m_floats = { 1.5f, -2.0f };
    pFloats->L2R_TriggerId(Id(), 4);
    // Floats are written with six decimals, and each element, the last one included, ends in a
    // line break.
    EXPECT_STREQ("1.500000\r\n-2.000000\r\n", PullText(pFloats, 0).GetString());

    auto* pInts = MakeAs<CInstIntArray>(336);
    Feed(pInts, ConnInt, ConnIntArray);
    m_array->m_ints = { 1, -20 };
    pInts->L2R_TriggerId(Id(), 4);
    EXPECT_STREQ("1\r\n-20\r\n", pInts->R2L_GetString(Id(), 0, nullptr).GetString());
}

TEST_F(ArrayStoresTest, GetAtFetchesOnGetOnly)
{
    CInst* p = WithSinks(337, 2);
    CTestSource* pArray = Source(ConnIntArray);
    pArray->m_ints = { 5, 6, 7 };
    CTestSource* pIndex = Source(ConnInt);
    Link(pArray, 0, p, 0);
    Link(pIndex, 0, p, 1);
    EXPECT_TRUE(Fired().empty()) << "a new link fetches nothing";
    // Index 3 is one past the end and -1 lies before the start. Both answer 0, and both outputs
    // still fire.
    for (auto [index, value] : { std::pair{ 2, 7 }, std::pair{ 3, 0 }, std::pair{ -1, 0 } })
    {
        pIndex->m_int = index;
        p->L2R_TriggerId(Id(), 2);
        EXPECT_EQ(value, PullInt(p, 0)) << index;
        EXPECT_EQ((std::vector<int>{ 0, 1 }), Fired());
    }
}


TEST_F(ArrayStoresTest, EverySavingComponentReadsItsDataFromItsGateOn)
{
    // The fillers set the source's fields for several types at once, so one of them serves
    // components of different kinds. Each uses the trigger input of its family: 1 pushes, 4
    // assigns, 2 gets and 0 computes.
    auto push = [this](CInst* p, CTestSource* pIn) {
        Link(pIn, 0, p, 0);
        for (int v : { 3, 4 })
        {
            pIn->m_float = float(v), pIn->m_int = v, pIn->m_text = "s";
            p->L2R_TriggerId(Id(), 1);
        }
    };
    auto assign = [this](CInst* p, CTestSource* pIn) {
        Link(pIn, 0, p, 4);
        pIn->m_floats = { 1, 2 }, pIn->m_ints = { 1, 2 }, pIn->m_strings = { "a", "b" };
        p->L2R_TriggerId(Id(), 4);
    };
    auto getAt = [this](CInst* p, CTestSource* pIn) {
        pIn->m_floats = { 1.5f }, pIn->m_ints = { 8 }, pIn->m_strings = { "abc" };
        Link(pIn, 0, p, 0);
        p->L2R_TriggerId(Id(), 2);
    };
    auto norm = [this](CInst* p, CTestSource* pIn) {
        pIn->m_floats = { -4, 2 };
        Link(pIn, 0, p, 0);
        p->L2R_TriggerId(Id(), 0);
    };
    // The gate is the first version whose records hold the component's data. A gate of 0 means
    // that the data is there in every version.
    const struct { int typeId; int gate; int sourceType; std::function<void(CInst*, CTestSource*)> fill; } cases[] = {
        { 338, 70, ConnStringArray, assign }, { 350, 77, ConnFloatArray, assign },
        { 336, 89, ConnIntArray, assign },    { 337, 94, ConnIntArray, getAt },
        { 273, 94, ConnStringArray, getAt },  { 348, 94, ConnFloatArray, getAt },
        { 195, 102, ConnFloatArray, norm },   { 238, 110, ConnFloat, push },
        { 559, 0, ConnFloat, push },          { 588, 0, ConnInt, push },
    };
    for (const auto& c : cases)
    {
        CInst* p = Make(c.typeId);
        c.fill(p, Source(c.sourceType));
        const Bytes data = DataOf(p);
        const Bytes empty = DataOf(Make(c.typeId));
        // If the filled component saved the same bytes as a new one, the comparisons below would
        // prove nothing.
        ASSERT_NE(empty, data) << c.typeId;

        CInst* pAtGate = Make(c.typeId);
        // The header follows the gate's version while the data bytes stay the same, so saving the
        // loaded copy again must give exactly those bytes.
        LoadRecord(pAtGate, Join(Header(c.gate), data), c.gate);
        EXPECT_EQ(data, DataOf(pAtGate)) << c.typeId << " at " << c.gate;
        if (c.gate == 0)
            continue;
        CInst* pBefore = Make(c.typeId);
        // One version earlier the record ends with the header. A component that still tried to
        // read its data would run past the end, and one that obeys the gate keeps the state of a
        // new one.
        LoadRecord(pBefore, Header(c.gate - 1), c.gate - 1);
        EXPECT_EQ(empty, DataOf(pBefore)) << c.typeId << " at " << c.gate - 1;
    }
}

TEST_F(ArrayStoresTest, CountsFromAFileAreCheckedBeforeAnythingIsMade)
{
    // A count no file of this size can hold, and one beyond the limit.
    for (int32_t count : { 100000, kMaxArrayElements + 1 })
    {
        for (int typeId : { 338, 336, 350, 590, 238, 449, 87, 182, 195 })
        {
            CInst* p = Make(typeId);
            // Only two more ints follow the count, 8 bytes in all, so a count of 100000 cannot be
            // met by what is left of the record.
            const Bytes record = Join(Header(131), CBytes().I32(count).I32(1).I32(2).Get());
            // The refusal has to be an archive error, the same kind that a damaged record raises
            // elsewhere.
            EXPECT_THROW(LoadRecord(p, record, 131), CArchiveException) << typeId << " count " << count;
        }
    }
    // A negative count reads nothing, as it always did.
    auto* p = MakeAs<CInstIntArray>(336);
    // The load must also end without an exception, unlike the counts above.
    LoadRecord(p, Join(Header(131), CBytes().I32(-3).Get()), 131);
    EXPECT_TRUE(p->Values().empty());
}
