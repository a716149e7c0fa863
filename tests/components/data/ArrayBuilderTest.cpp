// Array Builder and Array Splitter: typing from the first link, the free
// connector, parking and return of trailing connectors, fixed kinds, the
// saved form in both layouts, element answers, triggers, and the drawing.
#include "DataTestSupport.h"

#include "components/data/InstArrayBuilder.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "tests/support/BuildFolder.h"

namespace
{

constexpr int kBuilder = 1059;
constexpr int kSplitter = 1063;

// Detach runs first, so the component at each end sees the link go while the object still exists.
// The pointer is dead after this call and must not be used again.
void Unlink(CLink* pLink)
{
    pLink->Detach(true);
    delete pLink;
}

// Lists the connector types in index order, so that one comparison checks the number of inputs,
// their typing and the place of the free one at the end.
std::vector<int> InputTypes(CInst* p)
{
    std::vector<int> types;
    for (int i = 0; i < p->GetInputCount(); i++)
        types.push_back(p->GetInputConnector(i)->GetType());
    return types;
}

}

class ArrayBuilderTest : public CDataTest
{
protected:
    // The type id is open because a fixed kind such as 1008 gives the same class as the generic
    // builder.
    CInstAllQuickArray* Builder(int typeId = kBuilder) { return MakeAs<CInstAllQuickArray>(typeId, 10, 2); }
    CInstAllArraySplit* Splitter() { return MakeAs<CInstAllArraySplit>(kSplitter, 10, 2); }
    // A Float source of value v linked to input i as the editor links.
    CLink* Feed(CInst* p, int inIndex, float v, int type = ConnFloat)
    {
        // The value is stored in every form the tests need, so one helper serves Float, Int and
        // String links. The int is cut towards zero (1.5 gives 1) and the text is "x" whatever v
        // is.
        CTestSource* pSource = Source(type);
        pSource->m_float = v;
        pSource->m_int = static_cast<int>(v);
        pSource->m_text = "x";
        return LinkAsEditor(s.Module(), pSource, 0, p, inIndex);
    }
};

TEST_F(ArrayBuilderTest, AFloatOnTheFreeInputTypesTheBuilderAddsAFreeInputAndFires)
{
    CInstAllQuickArray* p = Builder();
    // Before any link there is one untyped input and an untyped output, and the builder answers an
    // empty array, not null.
    EXPECT_EQ((std::vector<int>{ ConnTemplate }), InputTypes(p));
    EXPECT_EQ(ConnTemplate, p->GetOutputAt(0)->GetType());
    EXPECT_TRUE(p->R2L_GetFloatArray(Id(), 0)->empty());
    CTestSink* pSink = Sink();
    // The sink has to be linked before the first Feed, otherwise the trigger sent by that link
    // could not be counted below.
    Link(p, 0, pSink, 0);

    ASSERT_NE(nullptr, Feed(p, 0, 1.5f));
    EXPECT_EQ(ConnFloat, p->GetSmartType());
    EXPECT_EQ(ConnFloatArray, p->GetOutputAt(0)->GetType());
    EXPECT_EQ((std::vector<int>{ ConnFloat, ConnTemplate }), InputTypes(p));
    EXPECT_EQ(1, pSink->Count());
    // Input 1 exists only because the first link added it.
    ASSERT_NE(nullptr, Feed(p, 1, 2.0f));
    EXPECT_EQ((FloatVector{ 1.5f, 2.0f }), *p->GetOutputAt(0)->R2L_GetFloatArray(Id()));
}

TEST_F(ArrayBuilderTest, UnlinkedInputsParkAndComeBackInOrder)
{
    CInstAllQuickArray* p = Builder();
    CLink* pLinks[3];
    for (int i = 0; i < 3; i++)
        pLinks[i] = Feed(p, i, float(i));
    // Three linked inputs and the free one behind them.
    ASSERT_EQ(4, p->GetInputCount());
    // The pointers are kept to prove that the same connector objects come back later, not new ones
    // of the same type.
    CInstInput* pSecond = p->GetInputConnector(1);
    CInstInput* pThird = p->GetInputConnector(2);

    // Working from the end, the first Unlink frees input 2 and parks the old free input 3; the
    // second frees input 1 and parks input 2. That leaves one Float input, one free input and two
    // parked connectors.
    Unlink(pLinks[2]);
    Unlink(pLinks[1]);
    EXPECT_EQ((std::vector<int>{ ConnFloat, ConnTemplate }), InputTypes(p));
    EXPECT_EQ(2, p->GetParkedCount());

    // Linking the free input brings the parked ones back in their old order.
    ASSERT_NE(nullptr, Feed(p, 1, 5.0f));
    EXPECT_EQ(pSecond, p->GetInputConnector(1));
    EXPECT_EQ(pThird, p->GetInputConnector(2));
    // The link went to pSecond, which was waiting as the free input, and pThird returned to be the
    // new free one. Of the two parked connectors only the former fourth is left.
    EXPECT_EQ(3, p->GetInputCount());
    EXPECT_EQ(1, p->GetParkedCount());
    // A returned connector must carry the index of its place in the list.
    EXPECT_EQ(2, p->GetInputConnector(2)->GetIndex());

    // Removing every link leaves one Template input and a Template output.
    CLink* pFirst = p->GetInputConnector(0)->GetLink(0);
    CLink* pSecondLink = p->GetInputConnector(1)->GetLink(0);
    // Both links are fetched before either is removed, because removing one can change the list of
    // inputs.
    Unlink(pFirst);
    Unlink(pSecondLink);
    EXPECT_EQ((std::vector<int>{ ConnTemplate }), InputTypes(p));
    EXPECT_EQ(ConnTemplate, p->GetOutputAt(0)->GetType());
}

TEST_F(ArrayBuilderTest, AFixedIntBuilderStaysIntAndSavesAs1059)
{
    // Kind 1008 is built with Int already set, but its symbol carries the id of the generic
    // builder, and that id is what gets saved.
    CInstAllQuickArray* p = Builder(1008);
    EXPECT_EQ(1059, p->GetSymbol()->m_kindId);
    EXPECT_EQ(ConnIntArray, p->GetOutputAt(0)->GetType());
    // The source is a Float one, yet the input stays Int: a fixed kind does not take its type from
    // the link. Nor does it fall back to Template when the last link goes.
    CLink* pLink = Feed(p, 0, 3.0f);
    EXPECT_EQ(ConnInt, p->GetInputConnector(0)->GetType());
    Unlink(pLink);
    EXPECT_EQ(ConnInt, p->GetSmartType());
    EXPECT_EQ(ConnIntArray, p->GetOutputAt(0)->GetType());
    const Bytes record = SaveRecord(p);
    ASSERT_GE(record.size(), 2u);
    // The record opens with the kind id, low byte first: 1059 is 0x0423, so the bytes are 0x23 and
    // 0x04.
    EXPECT_EQ(1059, record[0] | (record[1] << 8));
}

TEST_F(ArrayBuilderTest, ThreeElementInputsReloadAsThreePlusAFreeOneTypedBeforeLinks)
{
    CInstAllQuickArray* p = Builder();
    for (int i = 0; i < 3; i++)
        Feed(p, i, float(i), ConnString);
    const Bytes record = SaveRecord(p);
    CInstAllQuickArray* pCopy = Builder();
    // LoadRecord takes the data without the two id bytes. No link is restored here, so the types
    // checked below come from the record alone.
    LoadRecord(pCopy, Bytes(record.begin() + 2, record.end()), 131);
    EXPECT_EQ((std::vector<int>{ ConnString, ConnString, ConnString, ConnTemplate }), InputTypes(pCopy));
    EXPECT_EQ(ConnStringArray, pCopy->GetOutputAt(0)->GetType());
    // The free input does not count as an element, and the three unlinked ones still do.
    EXPECT_EQ(3u, pCopy->R2L_GetStringArray(Id(), 0)->size());

    // The older layout: no base data, then count, output type and T; the
    // count then names one connector more.
    CBytes old;
    old.I16(10).I16(2).Str("old").I32(1).I32(ConnFloatArray).I32(ConnFloat);
    CInstAllQuickArray* pOld = Builder();
    LoadRecord(pOld, old.Get(), 127);
    // The saved count of 1 stands for two Float inputs; the free one makes three.
    EXPECT_EQ((std::vector<int>{ ConnFloat, ConnFloat, ConnTemplate }), InputTypes(pOld));
    EXPECT_EQ(ConnFloatArray, pOld->GetOutputAt(0)->GetType());
}

TEST_F(ArrayBuilderTest, ADamagedConnectorCountFailsTheLoad)
{
    // A negative count, one moderately too large and one that would exhaust memory if connectors
    // were made for it.
    for (int32_t count : { -1, 300, 1 << 30 })
    {
        CBytes bad;
        bad.I16(10).I16(2).Str("").U8(0).I32(ConnFloat).I32(count).I32(ConnFloatArray);
        CInstAllQuickArray* p = Builder();
        EXPECT_THROW(LoadRecord(p, bad.Get(), 131), CArchiveException) << count;
        // The count must be refused before connectors are made from it, so the builder may not
        // have grown even though the load failed halfway.
        EXPECT_LE(p->GetInputCount(), 2) << count;
    }
}

TEST_F(ArrayBuilderTest, ASplitterAnswersItsElementsAndZeroBeyond)
{
    CInstAllArraySplit* p = Splitter();
    CTestSource* pSource = Source(ConnIntArray);
    pSource->m_ints = { 7, 8, 9 };
    Link(pSource, 0, p, 0);
    EXPECT_EQ(ConnIntArray, p->GetSmartType());
    std::vector<int> values;
    for (int k = 0; k < 5; k++)
        values.push_back(PullInt(p, k));     // the lookup grows the element outputs
    EXPECT_EQ((std::vector<int>{ 7, 8, 9, 0, 0 }), values);
    // Asking for element 4 made five element outputs, and the free one follows them. Elements 3
    // and 4 lie beyond the source's three values and answer 0.
    EXPECT_EQ(6, p->GetOutputCount());
    EXPECT_EQ(ConnInt, p->GetOutputAt(4)->GetType());

    CTestSink* pSink = Sink();
    Link(p, 0, pSink, 0);
    // One id stands for one pass through the schematic, so the second call with it must be
    // swallowed.
    const uint32_t id = Id();
    p->L2R_TriggerId(id, 0);
    p->L2R_TriggerId(id, 0);
    EXPECT_EQ(1, pSink->Count()) << "a repeated id fires nothing";

    const Bytes record = SaveRecord(p);
    CInstAllArraySplit* pCopy = Splitter();
    LoadRecord(pCopy, Bytes(record.begin() + 2, record.end()), 131);
    // The outputs that grew on request are part of the saved form, as are the types of both sides.
    EXPECT_EQ(p->GetOutputCount(), pCopy->GetOutputCount());
    EXPECT_EQ(ConnInt, pCopy->GetOutputAt(0)->GetType());
    EXPECT_EQ(ConnIntArray, pCopy->GetInputConnector(0)->GetType());
}

// ---- Drawing

namespace
{
// Takes a position in grid units and scales it to pixels, dropping the fraction: 6.5 units at
// scale 8 is pixel 52. The result is the colour as 0xAARRGGBB.
uint32_t PixelAt(const gfx::Bitmap& bitmap, float gx, float gy, float s)
{
    gfx::Color colour;
    bitmap.GetPixel(static_cast<int>(gx * s), static_cast<int>(gy * s), &colour);
    return colour.GetValue();
}
}

TEST_F(ArrayBuilderTest, DrawsBodyAndNumberedTabsWiderForMoreDigits)
{
    // One digit takes 3 units and each further digit adds 0.4, so the steps lie at 10 and 100.
    EXPECT_FLOAT_EQ(3.0f, ElementTabWidth(0));
    EXPECT_FLOAT_EQ(3.0f, ElementTabWidth(9));
    EXPECT_FLOAT_EQ(3.4f, ElementTabWidth(10));
    EXPECT_FLOAT_EQ(3.8f, ElementTabWidth(100));

    constexpr float kScale = 8.0f;
    CInstAllQuickArray* pBuilder = MakeAs<CInstAllQuickArray>(kBuilder, 2, 3);
    pBuilder->SetCaption("builder");
    for (int i = 0; i < 3; i++)
        Feed(pBuilder, i, float(i));
    CInstAllArraySplit* pSplitter = MakeAs<CInstAllArraySplit>(kSplitter, 14, 3);
    pSplitter->SetCaption("splitter");
    CTestSource* pArray = Source(ConnFloatArray);
    Link(pArray, 0, pSplitter, 0);
    pSplitter->GetOutputAt(11);      // twelve element outputs and the free one: tabs 10 and 11 are wider

    int left, top, width, height;
    pSplitter->GetRect(kScale, left, top, width, height);
    // The rectangle starts one unit left of the splitter's x of 14 and is 8 wide, one more than
    // the 6 unit body on either side. The height of 29 fits two units for each of the 13 outputs
    // plus three.
    EXPECT_EQ((std::vector<int>{ 13 * 8, 3 * 8, 8 * 8, 29 * 8 }), (std::vector<int>{ left, top, width, height }));

    // Large enough for the splitter, which ends at 13 + 8 = 21 across and 3 + 29 = 32 down.
    gfx::Bitmap bitmap(static_cast<int>(24 * kScale), static_cast<int>(32 * kScale));
    {
        // The inner block ends the Graphics object before the bitmap is saved and its pixels are
        // read.
        gfx::Graphics graphics(&bitmap);
        graphics.SetSmoothingMode(gfx::SmoothingModeAntiAlias);
        graphics.Clear(gfx::Color(0xFFE0E0E0));
        pBuilder->Draw(graphics, kScale);
        pSplitter->Draw(graphics, kScale);
    }
    EXPECT_EQ(gfx::Ok, bitmap.Save(BuildFolderFile("array-builder-splitter.png").c_str(), "image/png"));

    // Builder at (2, 3): body beside the tabs, tab k left against the body's
    // left edge on row 2k + 3.
    EXPECT_EQ(0xFF606060u, PixelAt(bitmap, 2 + 4.5f, 3 + 5.0f, kScale)) << "builder body";
    // Tab 1 sits on row 2 * 1 + 3 = 5 and is 3 units wide, so 2.7 is still on the tab and 3.3 is
    // already body.
    EXPECT_EQ(0xFF808080u, PixelAt(bitmap, 2 + 2.7f, 3 + 5.0f - 0.5f, kScale)) << "builder tab 1";
    EXPECT_EQ(0xFF606060u, PixelAt(bitmap, 2 + 3.3f, 3 + 5.0f, kScale)) << "past tab 1";
    // The last of the four tabs is on row 2 * 3 + 3 = 9, so 12.5 units down only the background
    // shows.
    EXPECT_EQ(0xFFE0E0E0u, PixelAt(bitmap, 2 + 3.0f, 3 + 12.5f, kScale)) << "below the builder";
    // Splitter at (14, 3): tabs against the right edge; tab 10 reaches
    // 3.4 units in, tab 9 only 3.
    EXPECT_EQ(0xFF808080u, PixelAt(bitmap, 14 + 6 - 3.2f, 3 + 23.0f + 0.2f, kScale)) << "tab 10";
    // The same distance of 3.2 units from the edge is used for both rows, 21 for tab 9 and 23 for
    // tab 10, so only the extra digit's width can make the colours differ.
    EXPECT_EQ(0xFF606060u, PixelAt(bitmap, 14 + 6 - 3.2f, 3 + 21.0f + 0.2f, kScale)) << "beside tab 9";
    EXPECT_EQ(0xFF606060u, PixelAt(bitmap, 14 + 1.0f, 3 + 10.0f, kScale)) << "splitter body";
}
