// The wireless mark on senders and receivers (green while linked, grey
// while not), drawn at zoom 8 and 16 and saved as pictures in the build
// folder, the component reference's retriggers of wireless components, and
// the hidden panel parts (wireless ends among them) reached by reference and
// by index path only while their helper is enabled.
#include "DataTestSupport.h"
#include "WirelessTestSupport.h"

#include "core/WirelessMark.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "tests/support/BuildFolder.h"
#include "window/InstRef.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{

// The pixel whose centre lies nearest to a point given in grid units from
// (gx, gy), a component's corner.
gfx::Color NearestPixel(const gfx::Bitmap& bitmap, float gx, float gy, float zoom, float dx, float dy)
{
    gfx::Color colour;
    bitmap.GetPixel(static_cast<int>(std::lround((gx + dx) * zoom - 0.5f)),
                    static_cast<int>(std::lround((gy + dy) * zoom - 0.5f)), &colour);
    return colour;
}

// The centres of the marks' dots, in grid units from the corner.
constexpr float kReceiverDotX = 1.14f + 0.135f;
constexpr float kSenderDotX = 5.59f + 0.135f;
constexpr float kDotY = 0.865f + 0.135f;

// At zoom 16 the dot (4.3 pixels across) covers the pixel nearest its
// centre whole: its colour exactly. At zoom 8 (2.2 pixels) that pixel is
// only mostly covered: green (the linked colour) or grey (unlinked) shows
// in how far green exceeds red.
void ExpectMark(const gfx::Bitmap& bitmap, float gx, float gy, float dotX, float zoom, bool linked, const char* what)
{
    const gfx::Color c = NearestPixel(bitmap, gx, gy, zoom, dotX, kDotY);
    if (zoom >= 16.0f)
    {
        EXPECT_EQ(linked ? kWirelessLinkedColour : kWirelessUnlinkedColour, c.GetValue()) << what << " at " << zoom;
        return;
    }
    const int greenOverRed = c.GetG() - c.GetR();
    if (linked)
        EXPECT_GT(greenOverRed, 0x40) << what << " at " << zoom;
    else
        EXPECT_LT(std::abs(greenOverRed), 0x08) << what << " at " << zoom;
    EXPECT_LT(c.GetR(), 0xE0) << what << ": something is drawn at " << zoom;
}

class WirelessRefsTest : public CDataTest
{
};

}

TEST_F(WirelessRefsTest, MarksAreGreenWhileLinkedAndGreyWhileNot)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 14, "sub");
    CInstWirelessOut* pSender = PlaceSender(s.Module(), "A", ConnFloat);
    CInstWirelessIn* pReceiver = PlaceReceiver(pSub, "A", ConnFloat);
    CInstWirelessOut* pLonelySender = PlaceSender(s.Module(), "B", ConnFloat);
    CInstWirelessIn* pLonelyReceiver = PlaceReceiver(s.Module(), "C", ConnFloat);
    pSender->MoveBy(2, 2, 1.0f);
    pLonelySender->MoveBy(14, 2, 1.0f);
    pLonelyReceiver->MoveBy(14, 6, 1.0f);
    s.Synth().RelinkAllWireless();
    ASSERT_EQ(1, pSender->GetReceiverCount());
    ASSERT_EQ(1, pReceiver->GetSenderCount());
    ASSERT_EQ(0, pLonelySender->GetReceiverCount());
    ASSERT_EQ(0, pLonelyReceiver->GetSenderCount());
    // The receiver lies in the sub-module: drawn there at the same zoom.
    pReceiver->MoveBy(2, 2, 1.0f);

    for (float zoom : { 8.0f, 16.0f })
    {
        gfx::Bitmap bitmap(static_cast<int>(26 * zoom), static_cast<int>(12 * zoom));
        {
            gfx::Graphics graphics(&bitmap);
            graphics.SetSmoothingMode(gfx::SmoothingModeAntiAlias);
            graphics.Clear(gfx::Color(0xFFFFFFFF));
            for (CInst* p : std::initializer_list<CInst*> { pSender, pLonelySender, pLonelyReceiver })
                p->Draw(graphics, zoom, nullptr, nullptr);
            // The linked receiver drawn beside them, as its own module shows it.
            pReceiver->DrawZoomed(graphics, 2 * zoom, 8 * zoom, zoom);
        }
        const std::string name = "wireless-marks-" + std::to_string(static_cast<int>(zoom)) + ".png";
        EXPECT_EQ(gfx::Ok, bitmap.Save(BuildFolderFile(name).c_str(), "image/png"));

        ExpectMark(bitmap, pSender->GetX(), pSender->GetY(), kSenderDotX, zoom, true, "linked sender");
        ExpectMark(bitmap, pLonelySender->GetX(), pLonelySender->GetY(), kSenderDotX, zoom, false, "lonely sender");
        ExpectMark(bitmap, pLonelyReceiver->GetX(), pLonelyReceiver->GetY(), kReceiverDotX, zoom, false,
                   "lonely receiver");
        ExpectMark(bitmap, 2, 8, kReceiverDotX, zoom, true, "linked receiver");
    }
}

TEST_F(WirelessRefsTest, RetriggersSendAFreshTriggerOnlyFromALinkedWirelessComponent)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 14, "sub");
    CInstWirelessOut* pSender = PlaceSender(s.Module(), "A", ConnTrigger);
    CInstWirelessIn* pReceiver = PlaceReceiver(pSub, "A", ConnTrigger);
    CInstWirelessIn* pUnlinked = PlaceReceiver(pSub, "B", ConnTrigger);
    CInst* pModuleSender = Place(pSub, 419, 0, 0, "A");
    CTestSource* pFeed = Source(ConnTrigger);
    Link(pFeed, 0, pSender, 0);
    s.Synth().RelinkAllWireless();
    ASSERT_EQ(1, pReceiver->GetSenderCount());
    auto* pSink = new CTestSink(&s.Synth(), pSub, s.MakeKind({ ConnTrigger }, {}, 902), 10, 4);
    pSub->GetContents()->AddInstance(pSink);
    ASSERT_NE(nullptr, pSub->AddLink(pReceiver, pSink, 0, 0));

    struct Case
    {
        const char* name;
        CInstRef ref;
        bool out;           // RetriggerWirelessOut, else RetriggerWirelessIn
        int answer;
        int triggers;       // reaching the sink
    } cases[] = {
        { "linked receiver", CInstRef(pReceiver), false, 0, 1 },
        { "linked sender", CInstRef(pSender), true, 0, 1 },
        { "receiver without links", CInstRef(pUnlinked), false, 402, 0 },
        { "sender asked as a receiver", CInstRef(pSender), false, 401, 0 },
        { "module sender", CInstRef(pModuleSender), true, 419, 0 },
        { "another kind", CInstRef(pSink), true, 902, 0 },
        { "empty reference", CInstRef(), true, 0, 0 },
    };
    for (const Case& c : cases)
    {
        pSink->m_triggers.clear();
        EXPECT_EQ(c.answer, c.out ? c.ref.RetriggerWirelessOut() : c.ref.RetriggerWirelessIn()) << c.name;
        EXPECT_EQ(c.triggers, pSink->Count()) << c.name;
    }
    // Each retrigger is a fresh trigger id.
    pSink->m_triggers.clear();
    CInstRef(pReceiver).RetriggerWirelessIn();
    CInstRef(pReceiver).RetriggerWirelessIn();
    ASSERT_EQ(2, pSink->Count());
    EXPECT_NE(pSink->m_triggers[0].first, pSink->m_triggers[1].first);
}

TEST_F(WirelessRefsTest, TheHiddenPanelPartsAnswerOnlyWhileTheirHelperIsEnabled)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 4, 4, "sub");
    const CInstRef sub(pSub);
    const int32_t guiStartStep[] = { 1, 0 };    // the sub-module has no components
    EXPECT_TRUE(sub.GetGuiStart().IsEmpty());
    CInstRef ref;
    EXPECT_FALSE(ref.ResolvePath(pSub, guiStartStep));

    pSub->EnableGuiPart();
    ASSERT_TRUE(pSub->IsGuiEnabled());
    EXPECT_FALSE(sub.GetGuiStart().IsEmpty());
    EXPECT_FALSE(sub.GetGuiWirelessIn().IsEmpty());
    EXPECT_TRUE(sub.GetPropertiesStart().IsEmpty());
    EXPECT_TRUE(ref.ResolvePath(pSub, guiStartStep));
    EXPECT_EQ(sub.GetGuiStart(), ref);

    pSub->ToggleGui();
    ASSERT_FALSE(pSub->IsGuiEnabled());
    EXPECT_TRUE(sub.GetGuiStart().IsEmpty());
    CInstRef after;
    EXPECT_FALSE(after.ResolvePath(pSub, guiStartStep));
}
