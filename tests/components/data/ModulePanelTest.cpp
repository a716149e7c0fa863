// Module panels, hidden panel parts and wireless links: the panel start's
// area, the GUI part's registration and suspension, panel modes through
// save and load, wireless matching, scope and value fan-in.
#include "DataTestSupport.h"
#include "WirelessTestSupport.h"

#include "components/data/InstWirelessOut.h"
#include "core/InstGuiObject.h"
#include "core/InstWirelessIn.h"
#include "core/ModulePanelParts.h"
#include "core/MouseEvent.h"
#include "settings/AppSettings.h"
#include "support/CaseNames.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{

// Builds small module trees and checks which panel a module shows and which wireless receivers a
// sender reaches. Panel tests switch the hidden GUI and properties parts through the module and
// read back the shown panel, the start count and the links. Wireless tests place senders and
// receivers first and then relink, through the synth for everything or through a module for one
// change. Where a saved tree with wireless links is loaded, the synth is in loading state
// meanwhile and the links are resolved afterwards. The last tests assemble records field by field
// to check older versions and damaged data.
class ModulePanelTest : public CDataTest
{
protected:
    // Kind 16 is the panel start. The cast is unchecked, so the kind number and the class must
    // agree.
    CInstModStart* Start(CInstCustom* pModule) { return static_cast<CInstModStart*>(Place(pModule, 16, 0, 0)); }
};

// Both arrays hold x, y, width and height, in the order SetArea takes them.
struct AreaCase { bool borderHidden; float in[4]; float out[4]; };

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AreaCase. Only the inputs are printed, not the expected area.
void PrintTo(const AreaCase& c, std::ostream* os)
{
    PrintFields(os, c.borderHidden, c.in);
}

class SetAreaTest : public ModulePanelTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(SetAreaTest, RoundsAndClampsToTheBox)
{
    const AreaCase& c = GetParam();
    CInstModStart* pStart = Start(s.Module());
    // The size has to be set before the area, because SetArea clamps against it.
    pStart->SetPanelSize(6, 3);
    if (c.borderHidden)
    {
        // On this kind a true value at input 3 hides the border, which leaves the area more room.
        CTestSource* pHide = Source(ConnBoolean);
        pHide->m_bool = true;
        Link(pHide, 0, pStart, 3);
    }
    pStart->SetArea(c.in[0], c.in[1], c.in[2], c.in[3], false);
    const Area& a = pStart->GetArea();
    EXPECT_FLOAT_EQ(c.out[0], a.x);
    EXPECT_FLOAT_EQ(c.out[1], a.y);
    EXPECT_FLOAT_EQ(c.out[2], a.width);
    EXPECT_FLOAT_EQ(c.out[3], a.height);
}

// The same 10 by 10 request is cut to 2 by 1 with the border and to the full 6 by 3 without it, so
// the border costs four columns and two rows.
INSTANTIATE_TEST_SUITE_P(SixByThree, SetAreaTest, ::testing::Values(
    AreaCase{ false, { 0, 0, 10, 10 }, { 1, 1, 2, 1 } },
    AreaCase{ true, { 0, 0, 10, 10 }, { -1, 0, 6, 3 } }), PrintedName());

TEST_F(ModulePanelTest, SetAreaRoundsHalvesAwayFromZeroBeforeClamping)
{
    CInstModStart* pStart = Start(s.Module());
    // Large enough that clamping changes none of the values and only the rounding shows.
    pStart->SetPanelSize(20, 20);
    pStart->SetArea(1.5f, 0.5f, 2.4f, 1.6f, false);
    EXPECT_FLOAT_EQ(2, pStart->GetArea().x);
    // 0.5 becomes 1 here, where rounding halves to even would give 0; 1.5 gives 2 under either
    // rule.
    EXPECT_FLOAT_EQ(1, pStart->GetArea().y);
    EXPECT_FLOAT_EQ(2, pStart->GetArea().width);
    EXPECT_FLOAT_EQ(2, pStart->GetArea().height);
}

TEST_F(ModulePanelTest, PropertiesStartAlwaysShowsItsBorder)
{
    // Input 3 of the properties kind is "mouse moves", not "border".
    auto* pProps = static_cast<CInstModStart*>(Place(s.Module(), 400, 0, 0));
    CTestSource* pOn = Source(ConnBoolean);
    pOn->m_bool = true;
    Link(pOn, 0, pProps, 3);
    EXPECT_TRUE(pProps->IsBorderShown());
    EXPECT_TRUE(pProps->MouseMovesEnabled());
}

TEST_F(ModulePanelTest, ThePanelStartFlagIsTheFrontPanelsVisibleByte)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Sub");
    EXPECT_FALSE(pSub->GetPanelStartFlag()) << "no start";
    // The toggle returns the new state, but false also comes back when there is no start to
    // toggle.
    EXPECT_FALSE(pSub->TogglePanelStartFlag());
    CInstModStart* pStart = Start(pSub);
    EXPECT_TRUE(pSub->GetPanelStartFlag()) << "a new start is visible";
    EXPECT_FALSE(pSub->TogglePanelStartFlag());
    EXPECT_FALSE(pStart->IsVisible());
    CObArray list;
    pStart->L2R_GetGuiInsts(&list, Id(), 0);
    EXPECT_EQ(0, list.GetSize()) << "a hidden start leaves the panel's collections";

    // The byte is saved with the start.
    CInstCustom* pCopyModule = PlaceModule(s.Module(), 20, 2, "Copy");
    CInstModStart* pCopy = Start(pCopyModule);
    // The copy's start is new and therefore visible, so a false flag after this load can only come
    // from the saved byte.
    LoadSavedData(pCopy, SavedData(pStart), 131);
    EXPECT_FALSE(pCopyModule->GetPanelStartFlag());
    EXPECT_TRUE(pCopyModule->TogglePanelStartFlag());
    EXPECT_TRUE(pCopy->IsVisible());
}

TEST_F(ModulePanelTest, HiddenGuiPartRegistersOneStartAndLeavesContentsAlone)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Sub");
    // Counted before the GUI part exists. Equal counts afterwards show that its start and links
    // are kept outside the module's own contents.
    const int insts = pSub->GetContents()->GetInstCount();
    const int links = pSub->GetContents()->GetLinkCount();
    pSub->EnableGuiPart();
    ASSERT_TRUE(pSub->IsGuiEnabled());
    EXPECT_EQ(1, pSub->GetStartCount());
    EXPECT_EQ(pSub->GetGuiStart(), pSub->GetShownPanel());
    EXPECT_EQ(insts, pSub->GetContents()->GetInstCount());
    EXPECT_EQ(links, pSub->GetContents()->GetLinkCount());

    pSub->ToggleGui();
    EXPECT_FALSE(pSub->IsGuiEnabled());
    EXPECT_EQ(0, pSub->GetStartCount());
    // Switching on again has to restore exactly one link at each end of the start, neither losing
    // nor doubling them.
    pSub->ToggleGui();
    EXPECT_TRUE(pSub->IsGuiEnabled());
    EXPECT_EQ(links, pSub->GetContents()->GetLinkCount());
    EXPECT_EQ(1, pSub->GetGuiStart()->GetInputAt(0)->GetLinkCount());
    EXPECT_EQ(1, pSub->GetGuiStart()->GetOutputAt(0)->GetLinkCount());
}

TEST_F(ModulePanelTest, AuthorsStartSuspendsTheGuiPartAndItsRemovalReenablesIt)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Sub");
    pSub->EnableGuiPart();
    // A start placed by hand takes over from the GUI part, which is suspended but not removed.
    CInst* pOwn = Start(pSub);
    EXPECT_TRUE(pSub->GetGuiPart()->IsSuspended());
    EXPECT_FALSE(pSub->IsGuiEnabled());
    CInst* pProps = Place(pSub, 400, 0, 5);
    // RemoveInst only takes the inst out of the contents; the caller then owns and deletes it.
    // Deleting first would leave the contents with a dangling pointer.
    pSub->GetContents()->RemoveInst(pProps);
    delete pProps;
    EXPECT_TRUE(pSub->GetGuiPart()->IsSuspended()) << "a properties start leaves the GUI part alone";
    // Removing the panel start itself, unlike the properties start above, brings the GUI part back
    // without a further call.
    pSub->GetContents()->RemoveInst(pOwn);
    delete pOwn;
    EXPECT_TRUE(pSub->IsGuiEnabled());
    EXPECT_FALSE(pSub->GetGuiPart()->IsSuspended());
}

// The modes are 0 for no panel, 1 for properties alone, 2 for the front panel and 3 for properties
// with the front panel remembered behind. Enabling both parts leads to mode 2, so the switch
// starts from there.
TEST_F(ModulePanelTest, GuiModesSurviveSaveAndLoad)
{
    for (int mode = 0; mode <= 3; mode++)
    {
        CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Sub");
        pSub->EnableGuiPart();
        pSub->EnablePropertiesPart();
        switch (mode)
        {
        case 0: pSub->ShowGuiPanel(); break;                // front panel -> none
        // The first call hides the front panel, so there is none to remember when the properties
        // open.
        case 1: pSub->ShowGuiPanel(); pSub->ShowPropertiesPanel(); break;
        case 2: break;
        case 3: pSub->ShowPropertiesPanel(); break;         // front panel remembered
        }
        const Bytes bytes = SaveRecord(pSub);
        auto pLoaded = LoadTopModule(bytes, CurrentFileVersion(), &s.Synth());
        const bool props = mode == 1 || mode == 3;
        EXPECT_EQ(mode != 0, pLoaded->GetShownPanel() != nullptr) << "mode " << mode;
        EXPECT_EQ(props, pLoaded->HasPropertiesPanel()) << "mode " << mode;
        EXPECT_EQ(mode >= 2, pLoaded->GetFrontPanel() != nullptr) << "mode " << mode;
        // Comparing whole records also catches differences in fields that the getters above do not
        // reach.
        EXPECT_TRUE(SaveRecord(pLoaded.get()) == bytes) << "mode " << mode << " saves back byte for byte";
        // Takes the module out so that the next mode starts with an empty place at the same
        // position.
        s.Contents()->RemoveInst(pSub);
        delete pSub;
    }
}

// ---- Wireless

class WirelessTest : public ModulePanelTest
{
protected:
    CInstWirelessOut* Sender(CInstCustom* pModule, const char* caption, int type)
    {
        return PlaceSender(pModule, caption, type);
    }
    CInstWirelessIn* Receiver(CInstCustom* pModule, const char* caption, int type)
    {
        return PlaceReceiver(pModule, caption, type);
    }
};

// Of four receivers only pBelow links. pBeside sits in the sender's own module, pLower differs in
// case and pInt in type.
TEST_F(WirelessTest, MatchesTypeAndCaseSensitiveCaptionBelowTheSenderOnly)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Sub");
    CInstWirelessOut* pOut = Sender(s.Module(), "A", ConnFloat);
    CInstWirelessIn* pBeside = Receiver(s.Module(), "A", ConnFloat);
    CInstWirelessIn* pBelow = Receiver(pSub, "A", ConnFloat);
    CInstWirelessIn* pLower = Receiver(pSub, "a", ConnFloat);
    CInstWirelessIn* pInt = Receiver(pSub, "A", ConnInt);
    s.Synth().RelinkAllWireless();
    ASSERT_EQ(1, pOut->GetReceiverCount());
    EXPECT_EQ(pBelow, pOut->GetReceiver(0));
    EXPECT_EQ(0, pBeside->GetSenderCount());
    EXPECT_EQ(0, pLower->GetSenderCount());
    EXPECT_EQ(0, pInt->GetSenderCount());
}

TEST_F(WirelessTest, WalksCollectUnlinkedReceiversAndModuleSenders)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Sub");
    CInstCustom* pDeep = PlaceModule(pSub, 2, 2, "Deep");
    Sender(s.Module(), "f", ConnFloat);
    CInstWirelessIn* pLinked = Receiver(pSub, "f", ConnFloat);
    // No sender is called "g", so this one stays unlinked. It lies one level below pSub, so
    // finding it needs a walk into nested modules.
    CInstWirelessIn* pLoose = Receiver(pDeep, "g", ConnFloat);
    s.Synth().RelinkAllWireless();
    ASSERT_EQ(1, pLinked->GetSenderCount());

    CObArray unlinked;
    pSub->CollectUnlinkedWirelessIns(unlinked);
    ASSERT_EQ(1, unlinked.GetSize());
    EXPECT_EQ(pLoose, unlinked[0]);

    EXPECT_FALSE(pDeep->HasActiveWirelessOut());
    Place(pDeep, 401, 0, 8, "plain");               // a plain sender does not count
    // Kind 419 is what the walk counts as a module sender, in contrast to kind 401 above.
    auto* pFirst = static_cast<CInstWirelessOut*>(Place(pDeep, 419, 0, 12, "m1"));
    auto* pSecond = static_cast<CInstWirelessOut*>(Place(pDeep, 419, 0, 16, "m2"));
    EXPECT_TRUE(pDeep->HasActiveWirelessOut());
    CObArray outs;
    pDeep->CollectWirelessOuts(outs);
    ASSERT_EQ(2, outs.GetSize());
    EXPECT_EQ(pSecond, outs[0]) << "last first";
    EXPECT_EQ(pFirst, outs[1]);
}

TEST_F(WirelessTest, RenamedReceiversAndSendersRelinkThroughTheirModule)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Sub");
    CInstWirelessOut* pA = Sender(s.Module(), "a", ConnFloat);
    CInstWirelessOut* pB = Sender(s.Module(), "b", ConnFloat);
    CInstWirelessIn* pIn = Receiver(pSub, "a", ConnFloat);
    s.Synth().RelinkAllWireless();
    ASSERT_EQ(1, pA->GetReceiverCount());

    // The receiver takes the caption of the other channel.
    pIn->SetCaption("b");
    // The caption has already been replaced, so the old one is passed along; it names the channel
    // whose sender must let the receiver go.
    pSub->RelinkWireless(pIn, ConnFloat, "a");
    EXPECT_EQ(0, pA->GetReceiverCount()) << "the old channel lets it go";
    ASSERT_EQ(1, pB->GetReceiverCount());
    ASSERT_EQ(1, pIn->GetSenderCount());
    EXPECT_EQ(pB, pIn->GetSender(0));

    // A sender renamed to the receiver's old channel takes it back.
    pB->SetCaption("c");
    pA->SetCaption("b");
    s.Module()->RelinkWireless(pB, ConnFloat, "b");
    s.Module()->RelinkWireless(pA, ConnFloat, "a");
    EXPECT_EQ(0, pB->GetReceiverCount());
    ASSERT_EQ(1, pA->GetReceiverCount());
    ASSERT_EQ(1, pIn->GetSenderCount());
    EXPECT_EQ(pA, pIn->GetSender(0));

    // A module dropped in: its unlinked receivers find their senders.
    CInstCustom* pNew = PlaceModule(s.Module(), 20, 2, "New");
    CInstWirelessIn* pNewIn = Receiver(pNew, "b", ConnFloat);
    // For a whole module no single type or caption applies, so -1 stands in for the type. pA then
    // serves pIn and pNewIn, which makes two receivers.
    s.Module()->RelinkWireless(pNew, -1, "");
    EXPECT_EQ(1, pNewIn->GetSenderCount());
    EXPECT_EQ(2, pA->GetReceiverCount());
}

// Senders with the same caption and type all link to the receiver, and one pull asks each of them:
// 2.5 + 4.0 = 6.5.
TEST_F(WirelessTest, FloatPullSumsTheSenders)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Sub");
    CInstWirelessOut* pFirst = Sender(s.Module(), "gain", ConnFloat);
    CInstWirelessOut* pSecond = Sender(s.Module(), "gain", ConnFloat);
    CTestSource* pA = Source(ConnFloat);
    CTestSource* pB = Source(ConnFloat);
    pA->m_float = 2.5f;
    pB->m_float = 4.0f;
    Link(pA, 0, pFirst, 0);
    Link(pB, 0, pSecond, 0);
    CInstWirelessIn* pIn = Receiver(pSub, "gain", ConnFloat);
    s.Synth().RelinkAllWireless();
    ASSERT_EQ(2, pIn->GetSenderCount());
    EXPECT_FLOAT_EQ(6.5f, pIn->R2L_GetFloat(Id(), 0));
}

TEST_F(WirelessTest, ThreeStreamSendersEmitOneSumOf28Bytes)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Sub");
    for (int i = 0; i < 3; i++)
        Sender(s.Module(), "s", ConnMono);
    CInstWirelessIn* pIn = Receiver(pSub, "s", ConnMono);
    s.Synth().RelinkAllWireless();
    ASSERT_EQ(3, pIn->GetSenderCount());
    int offset = 64;
    // The offset moves from 64 to 80, one slot of 16 bytes, although three senders feed the
    // receiver.
    pIn->R2L_AllocateOffsets(7, offset, 0);
    EXPECT_EQ(80, offset) << "one 16-byte sum slot";
    int writePos = 0;
    // The buffer argument is null; the test looks only at how far writePos advances.
    pIn->R2L_Compile(8, 0, 1, nullptr, writePos, 0);
    EXPECT_EQ(28, writePos);
}

TEST_F(WirelessTest, ViewsKeepTheirStackingThroughSaveLoadAndRelink)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Sub");
    CInstWirelessOut* pOut = Sender(s.Module(), "v", ConnView);
    CInstWirelessIn* pIns[3];
    for (int i = 0; i < 3; i++)
        pIns[i] = Receiver(pSub, "v", ConnView);
    s.Synth().RelinkAllWireless();
    // Puts the receiver placed last at the front, an order that a search in placement order would
    // not produce, so the checks below can tell whether it was kept.
    pOut->MoveReceiver(pIns[2], 0);
    ASSERT_EQ(pIns[2], pOut->GetReceiver(0));
    s.Synth().RelinkAllWireless();
    EXPECT_EQ(pIns[2], pOut->GetReceiver(0)) << "a relink keeps the stacking";

    // The loading state spans only the load. The links are checked after ResolveAllWireless, which
    // needs the whole tree in place.
    s.Synth().SetLoading(true);
    auto pLoaded = LoadTopModule(SaveRecord(s.Module()), CurrentFileVersion(), &s.Synth());
    s.Synth().SetLoading(false);
    s.Synth().ResolveAllWireless();
    // Contents keep the order of placement: Sub is inst 0 and the sender inst 1. In Sub the third
    // receiver is inst 2, and it must still come first.
    auto* pSubCopy = static_cast<CInstCustom*>(pLoaded->GetContents()->GetInstAt(0));
    auto* pOutCopy = static_cast<CInstWirelessOut*>(pLoaded->GetContents()->GetInstAt(1));
    ASSERT_EQ(3, pOutCopy->GetReceiverCount());
    EXPECT_EQ(pSubCopy->GetContents()->GetInstAt(2), pOutCopy->GetReceiver(0));
    // A reported box would mean that a stored path had failed to lead to a receiver.
    EXPECT_EQ(0u, s.Messages().GetCount());
}

// A view client that notes, in a shared log, when a draw or a mouse pass
// reaches it.
class CViewRecorder : public CInst
{
public:
    using CInst::CInst;
    void L2R_Draw(uint32_t, gfx::Graphics*, float, float, float, int, void*, const Area*) override
    {
        m_pLog->push_back("draw " + m_name);
    }
    void L2R_Mouse(uint32_t, MouseEvent*, int) override { m_pLog->push_back("mouse " + m_name); }

    // Borrowed from the test and used without a null check, so it must be set before any draw or
    // mouse call arrives.
    std::vector<std::string>* m_pLog = nullptr;
    std::string m_name;
};

TEST_F(WirelessTest, MousePassesLastToFirstAndDrawingFirstToLast)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Sub");
    CInstWirelessOut* pOut = Sender(s.Module(), "v", ConnView);
    std::vector<std::string> log;
    for (const char* name : { "a", "b", "c" })
    {
        CInstWirelessIn* pIn = Receiver(pSub, "v", ConnView);
        auto* pRecorder = s.Add<CViewRecorder>(s.MakeKind({ ConnView }, {}, 903));
        pRecorder->m_pLog = &log;
        pRecorder->m_name = name;
        ASSERT_NE(nullptr, LinkAsEditor(pSub, pIn, 0, pRecorder, 0));
    }
    s.Synth().RelinkAllWireless();
    ASSERT_EQ(3, pOut->GetReceiverCount());
    pOut->L2R_Draw(Id(), nullptr, 0.0f, 0.0f, 8.0f, 0, nullptr, nullptr);
    // The recorder leaves the event untouched, so nothing stops it from passing on through all
    // three views.
    MouseEvent event {};
    pOut->L2R_Mouse(Id(), &event, 0);
    const std::vector<std::string> expected { "draw a", "draw b", "draw c", "mouse c", "mouse b", "mouse a" };
    EXPECT_EQ(expected, log) << "views drawn later lie on top and see the mouse first";
}

TEST_F(WirelessTest, AStoredPathToAnotherKindIsReportedThenRelinkedBySearch)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Sub");
    CInstWirelessOut* pOut = Sender(s.Module(), "f", ConnFloat);
    Receiver(pSub, "f", ConnFloat);
    // Lies between the two receivers, so Sub holds receiver, panel, receiver at 0, 1 and 2, and
    // the sender's stored paths lead to 0 and 2.
    Place(pSub, 16, 0, 8, "panel");
    Receiver(pSub, "f", ConnFloat);
    s.Synth().RelinkAllWireless();
    ASSERT_EQ(2, pOut->GetReceiverCount());

    s.Synth().SetLoading(true);
    auto pLoaded = LoadTopModule(SaveRecord(s.Module()), CurrentFileVersion(), &s.Synth());
    s.Synth().SetLoading(false);
    // The first stored receiver's place now holds the Module GUI.
    auto* pSubCopy = static_cast<CInstCustom*>(pLoaded->GetContents()->GetInstAt(0));
    CInst* pFirst = pSubCopy->GetContents()->GetInstAt(0);
    // Has to happen between loading and resolving. The rest moves up: the panel is now at 0 and
    // the remaining receiver at 1, so the first path meets a panel and the second points past the
    // end.
    pSubCopy->GetContents()->RemoveInst(pFirst);
    delete pFirst;
    // Comparing with a count taken here keeps earlier messages out of the result.
    const size_t before = s.Messages().GetCount();
    s.Synth().ResolveAllWireless();

    ASSERT_EQ(before + 1, s.Messages().GetCount()) << "one box for the whole load";
    const std::string text = s.Messages().GetMessages().back().text.GetString();
    // Position 0 means the text must start with this wording, so changing the message breaks the
    // test.
    EXPECT_EQ(0u, text.find("Error: loading wireless - found non wireless in - Type=16, Path:")) << text;
    EXPECT_NE(std::string::npos, text.find("Sub\\panel")) << text;
    auto* pOutCopy = static_cast<CInstWirelessOut*>(pLoaded->GetContents()->GetInstAt(1));
    ASSERT_EQ(1, pOutCopy->GetReceiverCount()) << "relinked by the full search";
    EXPECT_EQ(pSubCopy->GetContents()->GetInstAt(1), pOutCopy->GetReceiver(0));
}

TEST_F(ModulePanelTest, AnimationSpeedBelowOneStillReachesThePanel)
{
    CAppSettings& settings = CAppSettings::Instance();
    // The settings object is shared by the whole process, so both values are put back at the end.
    // The checks in between are EXPECT, not ASSERT, because a failed ASSERT would return before
    // the restore.
    const bool savedAnimate = settings.m_animateModules;
    const int32_t savedSpeed = settings.m_moduleAnimationSpeed;
    settings.m_animateModules = true;
    // Even at speed 0 the switch must be complete when ShowPropertiesPanel returns, with the panel
    // at its final 30 by 20.
    settings.m_moduleAnimationSpeed = 0;
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Sub");
    pSub->EnableGuiPart();
    pSub->EnablePropertiesPart();
    pSub->GetPropertiesStart()->SetPanelSize(30, 20);
    pSub->ShowPropertiesPanel();
    EXPECT_TRUE(pSub->HasPropertiesPanel());
    EXPECT_EQ(30, pSub->GetPanelWidth());
    EXPECT_EQ(20, pSub->GetPanelHeight());
    settings.m_animateModules = savedAnimate;
    settings.m_moduleAnimationSpeed = savedSpeed;
}

// ---- Hand-made records of the panel parts and wireless components

// A module record at version v (57 and later) holding nothing but a GUI
// part whose start has origin (1.5, 2.5), a 9 by 5 panel and area
// (1, 1, 3, 2); the receiver position is 3 and the sender is typed View.
Bytes GuiPartRecord(int v, int flags, int panelWidth = 9, float areaX = 1.0f)
{
    // Records carry no field names, so order and width must match what the loader reads for
    // version v; one wrong width shifts everything after it.
    CBytes b;
    b.I16(1).F32(8.0f).F32(0.0f).F32(0.0f).Str("Panel");
    // From version 121 these two values take 16 bits each, before that one byte each.
    if (v >= 121)
        b.I16(4).I16(4);
    else
        b.U8(4).U8(4);
    b.U8(0);                                        // no slots
    if (v >= 78)
        b.I16(0);
    else
        b.U8(0);
    b.I32(6).I32(3).U8(0);                          // own panel, no id
    b.U8(2).U8(1);                                  // front panel shown; GUI part
    b.F32(1.5f).F32(2.5f).I32(panelWidth).I32(5).U8(0).F32(areaX).F32(1).F32(3).F32(2).U8(1);
    if (v >= 61)
        b.I16(3);
    if (v >= 101)
        b.I32(ConnView).U8(3).I32(0);               // View, mode 3, no receivers
    // Below version 67 the flags argument is not written at all.
    if (v >= 67)
        b.U8(0).U8(flags);                          // no properties part
    if (v >= 101)
        b.U8(0);
    return b.Get();
}

TEST_F(ModulePanelTest, GuiPartRecordsOfEachVersionLoadWhatTheyHold)
{
    // These versions lie on both sides of the format steps: 60 has no receiver position and no
    // flags, 100 has both but no sender data, and 101 adds the sender.
    for (int v : { 60, 100, 101, CurrentFileVersion() })
    {
        const Bytes bytes = GuiPartRecord(v, CInstCustom::kFlagNoExport);
        std::unique_ptr<CInstCustom> pLoaded;
        ASSERT_NO_THROW(pLoaded = LoadTopModule(bytes, v, &s.Synth())) << "version " << v;
        ASSERT_TRUE(pLoaded->IsGuiEnabled()) << "version " << v;
        CInstModStart* pStart = pLoaded->GetGuiStart();
        EXPECT_EQ(pStart, pLoaded->GetShownPanel());
        EXPECT_FLOAT_EQ(1.5f, pStart->GetOriginX());
        EXPECT_EQ(9, pLoaded->GetPanelWidth()) << "version " << v;
        EXPECT_FLOAT_EQ(3.0f, pStart->GetArea().width);
        EXPECT_EQ(v >= 61 ? 3 : 0, pLoaded->GetGuiWirelessIn()->GetReceiverPosition()) << "version " << v;
        auto* pOut = static_cast<CInstWirelessOut*>(pLoaded->GetGuiWirelessOut());
        EXPECT_EQ(ConnView, pOut->GetInputAt(0)->GetType());
        // Records without sender data leave the mode at 1; from 101 on the stored 3 is read.
        EXPECT_EQ(v >= 101 ? 3 : 1, pOut->GetWirelessMode()) << "version " << v;
        if (v >= 67)
        {
            EXPECT_EQ(CInstCustom::kFlagNoExport, pLoaded->GetFlags()) << "the flags byte is read in step";
        }
        // With the last byte missing the load must fail. A loader that stopped early would
        // otherwise pass the checks above unnoticed.
        const Bytes cut(bytes.begin(), bytes.end() - 1);
        EXPECT_THROW(LoadTopModule(cut, v, &s.Synth()), CException) << "version " << v << " reads every byte";
    }
}

TEST_F(ModulePanelTest, PanelSizesAndAreasOutOfBoundsFailTheLoadNamingTheModule)
{
    const int v = CurrentFileVersion();
    // Covers a width far too large, a negative one, an area origin that is not a number and one
    // far outside any panel. The error must quote the module name held in the record.
    for (const Bytes& bytes : { GuiPartRecord(v, 0, 1 << 30), GuiPartRecord(v, 0, -3),
                                GuiPartRecord(v, 0, 9, std::nanf("")), GuiPartRecord(v, 0, 9, 1e30f) })
    {
        const std::string message = LoadError(bytes, v, &s.Synth());
        EXPECT_NE(std::string::npos, message.find("\"Panel\"")) << message;
    }
}

TEST_F(WirelessTest, OldWirelessRecordsLoadWhatTheyHold)
{
    // Input before 58: type and flags only; output before 101: no paths;
    // a mode byte before 60 only says "typed".
    CInst* pIn = Place(s.Module(), 402, 0, 0);
    LoadRecord(pIn, CBytes().U8(0).U8(0).Str("x").U8(ConnFloat).U8(1).Get(), 57);
    EXPECT_EQ(ConnFloat, pIn->GetOutputAt(0)->GetType());
    EXPECT_EQ(0, static_cast<CInstWirelessIn*>(pIn)->GetReceiverPosition());
    // The same inst is loaded again, so type and position must be overwritten, not kept from the
    // first record. From 58 on the position follows the flags.
    LoadRecord(pIn, CBytes().U8(0).U8(0).Str("x").U8(ConnInt).U8(0).I16(4).Get(), 58);
    EXPECT_EQ(4, static_cast<CInstWirelessIn*>(pIn)->GetReceiverPosition());

    auto* pOut = static_cast<CInstWirelessOut*>(Place(s.Module(), 401, 0, 4));
    LoadRecord(pOut, CBytes().U8(0).U8(0).Str("x").I32(ConnFloat).U8(5).Get(), 59);
    EXPECT_EQ(1, pOut->GetWirelessMode()) << "mode 5 before 60 means typed";
    EXPECT_EQ(ConnFloat, pOut->GetInputAt(0)->GetType());
    // The bytes are the same as in the load before; only the version differs, so 5 is now kept as
    // the mode.
    LoadRecord(pOut, CBytes().U8(0).U8(0).Str("x").I32(ConnFloat).U8(5).Get(), 100);
    EXPECT_EQ(5, pOut->GetWirelessMode());
}

TEST_F(WirelessTest, CountsAndPathsPastTheDataFailTheLoad)
{
    auto* pOut = static_cast<CInstWirelessOut*>(Place(s.Module(), 401, 0, 4));
    // Everything up to the receiver count, so that each tail starts exactly where the loader
    // expects that count.
    const Bytes head = CBytes().I16(0).I16(0).Str("x").I32(ConnFloat).U8(1).Get();
    // An empty tail marks the case whose fault lies inside the head; the loop then builds a
    // complete record with type 4000 instead of appending.
    struct Case { const char* what; Bytes tail; };
    // The third tail announces one receiver with a path of 5000 entries but supplies a single one;
    // the fourth announces 1 << 30 entries and supplies none.
    const Case cases[] =
    {
        { "receiver count past the data", CBytes().I32(100000).Get() },
        { "negative receiver count", CBytes().I32(-2).Get() },
        { "path past the data", CBytes().I32(1).I32(5000).I32(1).Get() },
        { "path longer than any nesting", CBytes().I32(1).I32(1 << 30).Get() },
        { "connector type out of range", Bytes {} },
    };
    for (const Case& c : cases)
    {
        Bytes record = head;
        if (c.tail.empty())
            record = CBytes().I16(0).I16(0).Str("x").I32(4000).U8(1).I32(0).Get();
        else
            record.insert(record.end(), c.tail.begin(), c.tail.end());
        EXPECT_THROW(LoadRecord(pOut, record, CurrentFileVersion()), CException) << c.what;
    }
}

}
