// The links of component lists (inner, border, of the selection and the
// module), duplication of linked components, bend points moving with the
// items, bounds with labels and links, and Tab through wireless partners.
#include "tests/components/data/WirelessTestSupport.h"
#include "tests/editor/GeometryText.h"

#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "editor/modifier/LinkSets.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/ui/MessageRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The root module is set to this same zoom in SetUp. The pixel figures in the tests hold only
// while the two agree.
constexpr float kZoom = 8.0f;
constexpr int kFloatToFloat = 410;      // one Float input, one Float output

// An engine whose shown module is its root, the factory's kinds and kinds
// of one Float input and output or of two of each (6 x 4 units).
class LinkSetsTest : public ::testing::Test
{
protected:
    // The symbol library and the factory's kinds must be ready before a test places a component by
    // its kind number. The two plain kinds are built here by hand and get the ids 900 and 901.
    void SetUp() override
    {
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
        m.SetDocument(&m_synth);
        Root()->SetZoom(kZoom);
        for (CSymbol* pKind : { m_pOne, m_pTwo })
        {
            const int count = pKind == m_pOne ? 1 : 2;
            pKind->m_kindId = static_cast<int16_t>(899 + count);
            pKind->SetBounds(0, 0, 6, 4);
            // Connectors stand on rows 1 and 3 of a box 4 units high, inputs on its left edge and
            // outputs on its right.
            for (int i = 0; i < count; i++)
            {
                pKind->AddInputAt(ConnFloat, 0, 1 + 2 * i, "");
                pKind->AddOutputAt(ConnFloat, 6, 1 + 2 * i, "");
            }
        }
    }

    CInstCustom* Root() { return m_synth.GetRootModule(); }
    // The component is created in the root and must also be added to its contents; the returned
    // reference is how the tests name it from then on.
    CInstRef Add(CSymbol* pKind, int x, int y, const char* caption = "")
    {
        auto* p = new CInst(&m_synth, Root(), pKind, x, y);
        p->SetCaption(caption);
        Root()->GetContents()->AddInstance(p);
        return CInstRef(p);
    }
    // output: the combined index, as link ends name it.
    CLinkRef Link(const CInstRef& from, int output, const CInstRef& to, int input)
    {
        // AddLink counts outputs from 0, so the inputs before them are subtracted: on the kind
        // with two inputs, output 2 becomes 0 and 3 becomes 1.
        return CLinkRef(Root()->AddLink(from.Get(), to.Get(), output - from.GetInputCount(), input));
    }

    CMessageRecorder m_messages;
    CSymbol m_one;              // the kinds outlive the engine's components
    CSymbol m_two;
    CSymbol* m_pOne = &m_one;
    CSymbol* m_pTwo = &m_two;
    // Members are destroyed in reverse order, so the engine goes before the two kinds its
    // components use, and after the modifier below it.
    CSynth m_synth;
    CSchematicModifier m { nullptr };
};

// "caption:connector>caption:input" of each link.
std::vector<std::string> Names(const std::vector<CLinkRef>& links)
{
    // Follows the order of the list, which several tests check along with the links themselves.
    std::vector<std::string> out;
    for (const CLinkRef& link : links)
    {
        const LinkEnds e = link.GetLinkEnds();
        out.push_back(std::string(e.from.GetCaption().GetString()) + ":" + std::to_string(e.fromIndex) + ">" +
                      e.to.GetCaption().GetString() + ":" + std::to_string(e.toIndex));
    }
    return out;
}
}

TEST_F(LinkSetsTest, EnteringLinksComeFirstThenLeavingOnesInTheOrderTheirTargetsSeeThem)
{
    const CInstRef x = Add(m_pOne, 0, 0, "X");
    const CInstRef s1 = Add(m_pTwo, 10, 0, "S1");
    const CInstRef s2 = Add(m_pTwo, 10, 10, "S2");
    const CInstRef y = Add(m_pTwo, 30, 0, "Y");
    const CInstRef z = Add(m_pOne, 30, 10, "Z");
    // The links are made in an order that matches none of the expected lists, so a result that
    // simply followed creation would fail.
    Link(s1, 2, y, 1);      // leaves first in selection order, but to Y's second input
    Link(s2, 3, z, 0);
    Link(s2, 2, y, 0);
    Link(x, 1, s2, 0);      // the only link entering
    Link(s1, 3, s2, 1);     // inner
    const std::vector<CInstRef> selection { s1, s2 };

    // The entering link stands first although it was made fourth. The leaving ones follow their
    // targets: Y's input 0, Y's input 1, then Z, even though the link to Y's input 1 starts at the
    // first selected item.
    EXPECT_EQ((std::vector<std::string>{ "X:1>S2:0", "S2:2>Y:0", "S1:2>Y:1", "S2:3>Z:0" }),
              Names(GetBorderLinks(selection)));
    EXPECT_EQ((std::vector<std::string>{ "S1:3>S2:1" }), Names(GetInnerLinks(selection)));
    // With both sides asked for, the links at the inputs come first, then those at the outputs.
    // The inner link is listed too, as it enters S2.
    EXPECT_EQ((std::vector<std::string>{ "X:1>S2:0", "S1:3>S2:1", "S2:2>Y:0", "S2:3>Z:0" }), Names(GetLinks(s2, true, true)));
    EXPECT_TRUE(GetLinks(CInstRef(), true, true).empty());

    // S2 is selected first, so its links lead. The inner link appears there as an input of S2 and
    // is not repeated when S1's turn comes.
    m.SetItemSelected(s2, true);
    m.SetItemSelected(s1, true);
    EXPECT_EQ((std::vector<std::string>{ "X:1>S2:0", "S1:3>S2:1", "S2:2>Y:0", "S2:3>Z:0", "S1:2>Y:1" }),
              Names(m.CollectSelectionLinks()))
        << "each link once, at its first place";
    EXPECT_EQ(5u, m.CollectModuleLinks().size());
}

TEST_F(LinkSetsTest, DuplicatesKeepTheirLinksBendPointsAndListPlacesAndLeaveOutsideLinks)
{
    const CInstRef outside = Add(m_pOne, 0, 20, "O");
    const CInstRef a(Place(Root(), kFloatToFloat, 0, 0, "A"));
    // The links below use combined index 1 for the output, which holds only if this factory kind
    // has exactly one input.
    ASSERT_EQ(1, a.GetInputCount());
    ASSERT_EQ(1, a.GetOutputCount());
    std::vector<CInstRef> chain;
    for (int i = 0; i < 3; i++)
        chain.emplace_back(Place(Root(), kFloatToFloat, 10 + 10 * i, 0, "B"));
    Link(outside, 1, a, 0);
    // A fans out to all three in order, and they form a chain: the copies
    // are made in an order that visits A's output list backwards.
    for (const CInstRef& b : chain)
        Link(a, 1, b, 0).SetBendPoints({ gfx::PointF(40 * kZoom, (5 + b.Get()->GetX()) * kZoom) }, kZoom);
    // Each link's bend points differ, the three from A at grid (40, 15), (40, 25) and (40, 35), so
    // copies that swapped them would be noticed. Zoom 1 means these points are in grid units.
    Link(chain[0], 1, chain[1], 0).SetBendPoints({ gfx::PointF(3, 4), gfx::PointF(300, 90) }, 1.0f);
    Link(chain[1], 1, chain[2], 0);
    // The list runs against the order in which A's links were made: the target of A's link i
    // stands at index 2 - i, and A itself comes last.
    const std::vector<CInstRef> items { chain[2], chain[1], chain[0], a };
    const std::vector<CLinkRef> inner = GetInnerLinks(items);
    // Three links from A and two in the chain; the one from outside is not among them.
    ASSERT_EQ(5u, inner.size());

    // The copies go into a module of their own, so its link count covers copied links only.
    CInstCustom* pTarget = PlaceModule(Root(), 60, 60, "copies");
    const std::vector<CInstRef> copies = DuplicateItems(items, CInstRef(pTarget));
    ASSERT_EQ(items.size(), copies.size());
    const std::vector<CLinkRef> copied = GetInnerLinks(copies);
    ASSERT_EQ(inner.size(), copied.size());
    EXPECT_EQ(static_cast<int>(inner.size()), pTarget->GetContents()->GetLinkCount()) << "the outside link stays behind";
    // Originals and copies are different components, so the ends are compared by their place in
    // the two lists, which run in parallel. The positions checked below are the link's places in
    // the lists of its output and its input.
    for (size_t k = 0; k < inner.size(); k++)
    {
        const LinkEnds e = inner[k].GetLinkEnds();
        const LinkEnds c = copied[k].GetLinkEnds();
        EXPECT_EQ(IndexOfComponent(e.from.Get(), items), IndexOfComponent(c.from.Get(), copies)) << k;
        EXPECT_EQ(IndexOfComponent(e.to.Get(), items), IndexOfComponent(c.to.Get(), copies)) << k;
        EXPECT_EQ(e.fromIndex, c.fromIndex) << k;
        EXPECT_EQ(e.toIndex, c.toIndex) << k;
        EXPECT_EQ(inner[k].GetOutputPosition(), copied[k].GetOutputPosition()) << k;
        EXPECT_EQ(inner[k].GetInputPosition(), copied[k].GetInputPosition()) << k;
        EXPECT_EQ(Text(inner[k].GetBendPoints(1.0f)), Text(copied[k].GetBendPoints(1.0f))) << k;
    }
    // A's copy lists its three links in A's order.
    const std::vector<CLinkRef> fanOut = GetLinks(copies[3], false, true);
    ASSERT_EQ(3u, fanOut.size());
    // For i = 0 the target must be copies[2], the copy of the first chain item, and so on down to
    // copies[0].
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(copies[static_cast<size_t>(2 - i)], fanOut[static_cast<size_t>(i)].GetLinkEnds().to) << i;
    EXPECT_TRUE(DuplicateItems({}, CInstRef(pTarget)).empty());
}

TEST_F(LinkSetsTest, MovingItemsMovesTheBendPointsOfTheLinksAmongThemOnly)
{
    const CInstRef a = Add(m_pOne, 0, 0, "A");
    const CInstRef b = Add(m_pOne, 20, 0, "B");
    const CInstRef c = Add(m_pOne, 40, 0, "C");
    CLinkRef inner = Link(a, 1, b, 0);
    // Only one end of this link is among the moved items, so its bend point has to stay where it
    // is.
    CLinkRef border = Link(b, 1, c, 0);
    inner.SetBendPoints({ gfx::PointF(10, 10) }, 1.0f);
    border.SetBendPoints({ gfx::PointF(30, 10) }, 1.0f);

    // 3.9 and -2.2 grid units are cut to 3 and -2, so the inner bend goes from (10, 10) to (13,
    // 8).
    m.OffsetItems({ a, b }, 3.9f * kZoom, -2.2f * kZoom);

    EXPECT_EQ("(13, 8)", Text(inner.GetBendPoints(1.0f)));
    EXPECT_EQ("(30, 10)", Text(border.GetBendPoints(1.0f)));
}

TEST_F(LinkSetsTest, BoundsTakeCaptionLabelsAndTheChosenLinks)
{
    const CInstRef a = Add(m_pOne, 10, 10, "");
    const CInstRef b = Add(m_pOne, 30, 10, "a caption much wider than its component");
    const CInstRef far = Add(m_pOne, 80, 10, "");
    Link(a, 1, b, 0).SetBendPoints({ gfx::PointF(20, 60) }, 1.0f);
    Link(b, 1, far, 0);
    // The three flags add inner links, caption labels and the selection's links, in that order.
    // With all of them off, this is the plain box area the later results are compared with.
    const gfx::RectF boxes = m.GetItemsBounds({ a, b }, false, false, false);

    const gfx::RectF labelled = m.GetItemsBounds({ a, b }, false, true, false);
    const gfx::RectF label = m.MeasureItemLabel(b, kZoom);
    EXPECT_LT(label.Y, boxes.Y) << "the caption sits above the box";
    EXPECT_LT(label.X, b.GetRect(kZoom).X) << "a wide caption is centred over its box";
    // The left edge is whichever lies further left, as the caption's width depends on the font and
    // may or may not reach past A's box.
    EXPECT_FLOAT_EQ(std::min(boxes.X, label.X), labelled.X);
    EXPECT_FLOAT_EQ(label.Y, labelled.Y);

    const gfx::RectF linked = m.GetItemsBounds({ a, b }, true, false, false);
    // The boxes end at grid row 14, so only the bend at row 60 can pull the bottom this far.
    // Checking against 55 leaves some slack for where the curve really runs.
    EXPECT_GT(linked.GetBottom(), 55 * kZoom) << "the bent inner link";
    EXPECT_FLOAT_EQ(boxes.GetRight(), linked.GetRight()) << "the link to outside is not inner";

    // Only B is selected. Its link to the far component then counts, although that component is
    // not in the list, and the right edge moves to the far input at x 80.
    m.SetItemSelected(b, true);
    const gfx::RectF selectionLinks = m.GetItemsBounds({ a, b }, false, false, true);
    EXPECT_FLOAT_EQ(80 * kZoom, selectionLinks.GetRight()) << "the selection's link out reaches the far input";
    // No items give a default rectangle even with all the flags on and B still selected.
    EXPECT_EQ(Text(gfx::RectF()), Text(m.GetItemsBounds({}, true, true, true)));
}

TEST_F(LinkSetsTest, ACaptionLabelIsHitWhereTheBoxIsNot)
{
    const CInstRef a = Add(m_pOne, 10, 10, "caption");
    const gfx::RectF label = m.MeasureItemLabel(a, kZoom);
    // The label may reach less than one pixel into the box, so a point 2 pixels below the label's
    // top left corner tests the label rather than the box.
    ASSERT_LT(label.GetBottom(), a.GetRect(kZoom).Y + 1);
    CInstRef hit;
    ASSERT_TRUE(m.HitTest(static_cast<int>(label.X + 2), static_cast<int>(label.Y + 2), hit));
    EXPECT_EQ(a, hit);
    // The same point is tried again with the caption gone, which shows that the first hit came
    // from the label.
    a.Get()->SetCaption("");
    CInstRef none;
    EXPECT_FALSE(m.HitTest(static_cast<int>(label.X + 2), static_cast<int>(label.Y + 2), none))
        << "no caption, no label (without Ctrl)";
}

// ---- Wireless partners

TEST_F(LinkSetsTest, TabStepsFromTheAnchorThroughItsPartnersAndBack)
{
    // Senders reach the receivers inside the modules below them.
    CInstCustom* pSub = PlaceModule(Root(), 20, 20, "sub");
    const CInstRef sender(PlaceSender(Root(), "A", ConnFloat));
    const CInstRef p1(PlaceReceiver(pSub, "A", ConnFloat));
    const CInstRef p2(PlaceReceiver(pSub, "A", ConnFloat));
    const CInstRef stranger(PlaceReceiver(pSub, "B", ConnFloat));
    // Partners are matched after all four components are placed, so that the sender's list below
    // is complete.
    m_synth.RelinkAllWireless();
    CObArray receivers;
    static_cast<CWirelessSender*>(sender.Get())->GetReceivers(receivers);
    ASSERT_EQ(2, receivers.GetSize());
    const CInstRef first(static_cast<CInst*>(receivers[0]));
    const CInstRef second(static_cast<CInst*>(receivers[1]));
    // Either order of the receivers is accepted here. The steps below are checked against the
    // order the sender reports, not against the order of placing.
    ASSERT_TRUE((first == p1 && second == p2) || (first == p2 && second == p1));

    // The anchor stays the sender while the current component moves on. Two partners and the
    // anchor form a ring of three, so the third step is back at the start.
    std::vector<CInstRef> tab { sender };
    for (int i = 0; i < 3; i++)
        tab.push_back(CInstRef::NextWirelessPartner(sender, tab.back()));
    EXPECT_EQ((std::vector<CInstRef>{ sender, first, second, sender }), tab);
    std::vector<CInstRef> shiftTab { sender };
    for (int i = 0; i < 3; i++)
        shiftTab.push_back(CInstRef::PreviousWirelessPartner(sender, shiftTab.back()));
    EXPECT_EQ((std::vector<CInstRef>{ sender, second, first, sender }), shiftTab);

    EXPECT_TRUE(CInstRef::NextWirelessPartner(sender, stranger).IsEmpty()) << "not a partner";
    EXPECT_TRUE(CInstRef::NextWirelessPartner(CInstRef(Root()), sender).IsEmpty()) << "not wireless";
    // Seen from a receiver the ring is p1 and its one sender, so a single step from p1 reaches the
    // sender.
    EXPECT_EQ(sender, CInstRef::NextWirelessPartner(p1, p1)) << "a receiver's partners are its senders";

    // The window's highlight pair tells where Tab has got to.
    int count = -1;
    // Set to the opposite of what the next call should answer, so the check shows that the value
    // was written.
    bool isIn = true;
    m_synth.GetLists().SetWirelessHighlight(sender.Get(), second.Get());
    // The anchor has index 0 and its partners follow from 1, so the second receiver is 2. The
    // count leaves the anchor out and is 2 as well. The flag tells whether the anchor is a
    // receiver.
    EXPECT_EQ(2, m.GetWirelessPartnerIndex(&count, &isIn));
    EXPECT_EQ(2, count);
    EXPECT_FALSE(isIn);
    m_synth.GetLists().SetWirelessHighlight(p1.Get(), p1.Get());
    EXPECT_EQ(0, m.GetWirelessPartnerIndex(&count, &isIn));
    EXPECT_EQ(1, count);
    EXPECT_TRUE(isIn);
    m_synth.GetLists().SetWirelessHighlight(sender.Get(), stranger.Get());
    // A component that is not a partner gives -1, which keeps it apart from 0, the anchor itself.
    EXPECT_EQ(-1, m.GetWirelessPartnerIndex(&count, &isIn));
    m_synth.GetLists().SetWirelessHighlight(nullptr, nullptr);
    EXPECT_EQ(-1, m.GetWirelessPartnerIndex(&count, &isIn));
    EXPECT_EQ(0, count);
}

TEST_F(LinkSetsTest, AWirelessComponentWithoutPartnersStaysOnItself)
{
    const CInstRef lonely(PlaceReceiver(Root(), "nobody", ConnFloat));
    m_synth.RelinkAllWireless();
    // With no partner the ring holds the anchor alone, so a step in either direction ends where it
    // began and not at an empty reference.
    EXPECT_EQ(lonely, CInstRef::NextWirelessPartner(lonely, lonely));
    EXPECT_EQ(lonely, CInstRef::PreviousWirelessPartner(lonely, lonely));
    int count = -1;
    bool isIn = false;
    // Position 0 with a count of 0 means standing on an anchor that has no partners. The two
    // arguments start at other values, so both must have been written.
    EXPECT_EQ(0, CInstRef::GetWirelessPartnerPosition(lonely, lonely, &count, &isIn));
    EXPECT_EQ(0, count);
    EXPECT_TRUE(isIn);
}
