// Wireless links end on both sides together: whichever end goes first
// (deleted, stopped, unlinked), the other end no longer lists it. The
// schematic of the teardown tests has hidden panel parts on three levels,
// so that deleting a module deletes its hidden senders before the receivers
// in its sub-modules.
#include "DataTestSupport.h"
#include "WirelessTestSupport.h"

#include "components/data/InstWirelessOut.h"
#include "core/InstWirelessIn.h"

#include <functional>
#include <ostream>
#include <string>

namespace
{

// Links a wireless sender to receivers in nested modules, ends the link in one of several ways,
// and checks the lists at both ends. The unlink cases use one sender in the top module and one
// receiver in a sub-module; the module cases save three nested levels, load them again and delete
// from there. Links come into being at RelinkAllWireless or ResolveAllWireless, so each test calls
// one of them after placing or loading and before it counts. Delete takes the component out of its
// parent's contents before freeing it, because the parent is reached through the component.
class WirelessTeardownTest : public CDataTest
{
protected:
    // As the editor deletes a component: out of the contents, then gone,
    // then the relink that follows every edit.
    void Delete(CInst* p)
    {
        p->GetParent()->GetContents()->RemoveInst(p);
        delete p;
        s.Synth().RelinkAllWireless();
    }
};

// ---- Every way a link ends

struct UnlinkCase
{
    // Becomes part of the test's name through the generator at the end of the suite, so it must be
    // unique in the suite and hold just letters, digits and underscores.
    const char* name;
    // Ends the link; a sender it deletes comes back null.
    std::function<void(CInstWirelessOut*& pSender, CInstWirelessIn* pReceiver, CInstCustom* pSub)> end;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UnlinkCase; without it a failure would print the struct as raw bytes.
void PrintTo(const UnlinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnlinkTest : public WirelessTeardownTest, public ::testing::WithParamInterface<UnlinkCase> {};

// The case gets pSender by reference and may null it; the checks after the call branch on that to
// tell a deleted sender from one that merely let go.
TEST_P(UnlinkTest, DropsTheLinkFromBothSides)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Sub");
    CInstWirelessOut* pSender = PlaceSender(s.Module(), "v", ConnView);
    CInstWirelessIn* pReceiver = PlaceReceiver(pSub, "v", ConnView);
    s.Synth().RelinkAllWireless();
    // Both ends must be linked first, or the zero counts below would pass without any unlinking.
    ASSERT_EQ(1, pSender->GetReceiverCount());
    ASSERT_EQ(1, pReceiver->GetSenderCount());

    GetParam().end(pSender, pReceiver, pSub);

    if (pSender)
    {
        EXPECT_EQ(0, pSender->GetReceiverCount()) << "the sender lets the receiver go";
    }
    EXPECT_EQ(0, pReceiver->GetSenderCount()) << "the receiver lets the sender go";
    // Starting the receiver's module again finds nothing to return to.
    if (!s.Contents()->ContainsInst(pSub))
        s.Contents()->RestoreInst(pSub);
    // In the two stopped cases the restore has just started Sub again, and a sender kept from
    // before the stop would show up here. In the other cases Sub never left, and the count simply
    // stays 0.
    EXPECT_EQ(0, pReceiver->GetSenderCount());
    // The relink after the next edit links what is left again.
    s.Synth().RelinkAllWireless();
    // A surviving sender still has the caption and type of the receiver, so the relink pairs them
    // once more; a deleted one leaves the receiver at 0.
    EXPECT_EQ(pSender ? 1 : 0, pReceiver->GetSenderCount());
}

// Unlike Delete this does not relink, so the test sees what the deletion alone did to the
// receiver's list. Nulling the caller's pointer makes the test skip its checks on the sender.
void DeleteSender(CInstWirelessOut*& pSender)
{
    pSender->GetParent()->GetContents()->RemoveInst(pSender);
    delete pSender;
    pSender = nullptr;
}

// The first three cases cut a running link from either end. The last two stop the receiver first,
// when the sender has stopped listing it but the receiver still keeps its sender.
INSTANTIATE_TEST_SUITE_P(Wireless, UnlinkTest, ::testing::Values(
    UnlinkCase{ "ReceiverClearsItsSenders",
                [](CInstWirelessOut*&, CInstWirelessIn* pReceiver, CInstCustom*) { pReceiver->ClearSenders(); } },
    UnlinkCase{ "ReceiverRemovesItsSender",
                [](CInstWirelessOut*& pSender, CInstWirelessIn* pReceiver, CInstCustom*)
                { pReceiver->RemoveSender(pSender); } },
    UnlinkCase{ "SenderRemovesItsReceivers",
                [](CInstWirelessOut*& pSender, CInstWirelessIn*, CInstCustom*) { pSender->RemoveAllReceivers(); } },
    UnlinkCase{ "SenderDeletedWhileTheReceiverIsStopped",
                [](CInstWirelessOut*& pSender, CInstWirelessIn*, CInstCustom* pSub)
                {
                    // Taking Sub out stops the receiver inside it, so the sender goes while the
                    // link is listed on the receiver's side alone.
                    pSub->GetParent()->GetContents()->RemoveInst(pSub);
                    DeleteSender(pSender);
                } },
    UnlinkCase{ "SenderStoppedWhileTheReceiverIsStopped",
                [](CInstWirelessOut*& pSender, CInstWirelessIn*, CInstCustom* pSub)
                {
                    pSub->GetParent()->GetContents()->RemoveInst(pSub);
                    // The sender survives this restart, so pSender stays set and the relink at the
                    // end of the test is expected to link it again.
                    pSender->StopRunning();
                    pSender->StartRunning();
                } }),
    [](const ::testing::TestParamInfo<UnlinkCase>& info) { return std::string(info.param.name); });

TEST_F(WirelessTeardownTest, AStoppedReceiverReturnsToItsPlaceWhenItStartsAgain)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Sub");
    CInstWirelessOut* pSender = PlaceSender(s.Module(), "v", ConnView);
    CInstWirelessIn* pFirst = PlaceReceiver(pSub, "v", ConnView);
    // The second receiver makes the place visible: were the first one appended on its return, it
    // would come back at index 1 instead of 0.
    CInstCustom* pOther = PlaceModule(s.Module(), 20, 2, "Other");
    CInstWirelessIn* pSecond = PlaceReceiver(pOther, "v", ConnView);
    s.Synth().RelinkAllWireless();
    ASSERT_EQ(2, pSender->GetReceiverCount());
    ASSERT_EQ(pFirst, pSender->GetReceiver(0));

    s.Contents()->RemoveInst(pSub);
    EXPECT_EQ(1, pSender->GetReceiverCount());
    EXPECT_EQ(1, pFirst->GetSenderCount()) << "a stopped receiver keeps its senders";
    s.Contents()->RestoreInst(pSub);
    ASSERT_EQ(2, pSender->GetReceiverCount());
    EXPECT_EQ(pFirst, pSender->GetReceiver(0)) << "back at its place";
    EXPECT_EQ(pSecond, pSender->GetReceiver(1));

    // Stopped twice, started twice: still listed once.
    pFirst->StopRunning();
    // The repeated calls must change nothing: a second start that inserted again would give a
    // count of 3.
    pFirst->StopRunning();
    pFirst->StartRunning();
    pFirst->StartRunning();
    EXPECT_EQ(2, pSender->GetReceiverCount());
}

TEST_F(WirelessTeardownTest, AReceiverDeletedWhileStoppedLeavesNothingBehind)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Sub");
    CInstWirelessOut* pSender = PlaceSender(s.Module(), "v", ConnView);
    PlaceReceiver(pSub, "v", ConnView);
    s.Synth().RelinkAllWireless();
    ASSERT_EQ(1, pSender->GetReceiverCount());
    s.Contents()->RemoveInst(pSub);
    // Delete is not used here, because its relink would run before RemoveAllReceivers, which has
    // to work on the list just as the deletion left it.
    delete pSub;
    // Under AddressSanitizer, any call into the deleted receiver fails here.
    pSender->RemoveAllReceivers();
    s.Synth().RelinkAllWireless();
    EXPECT_EQ(0, pSender->GetReceiverCount());
    DeleteSender(pSender);
}

TEST_F(WirelessTeardownTest, AStoredReceiverThatNoLongerMatchesIsNotLinkedOnOneSide)
{
    CInstCustom* pSub = PlaceModule(s.Module(), 2, 2, "Sub");
    PlaceSender(s.Module(), "f", ConnFloat);
    PlaceReceiver(pSub, "f", ConnFloat);
    s.Synth().RelinkAllWireless();
    // Saved while the link stands, so that the loaded copies have a link to resolve.
    const Bytes bytes = SaveRecord(s.Module());

    s.Synth().SetLoading(true);
    std::unique_ptr<CInstCustom> pLoaded = LoadTopModule(bytes, CurrentFileVersion(), &s.Synth());
    s.Synth().SetLoading(false);
    // The indices follow the order of placing: Sub first, then the sender, and the receiver alone
    // inside Sub. The casts are unchecked, so placing anything earlier means changing them.
    auto* pSubCopy = static_cast<CInstCustom*>(pLoaded->GetContents()->GetInstAt(0));
    auto* pReceiver = static_cast<CInstWirelessIn*>(pSubCopy->GetContents()->GetInstAt(0));
    auto* pSenderCopy = static_cast<CInstWirelessOut*>(pLoaded->GetContents()->GetInstAt(1));
    pReceiver->SetCaption("g");                     // renamed before the links are resolved
    s.Synth().ResolveAllWireless();

    EXPECT_EQ(0, pReceiver->GetSenderCount());
    EXPECT_EQ(0, pSenderCopy->GetReceiverCount()) << "the sender does not list a receiver that refused it";
}

// ---- Deleting modules whose hidden parts link receivers below them

// Outer (front and properties parts) > Inner (front part, a View receiver
// and a "Properties" receiver) > Deepest (front part, a "Properties"
// receiver): every hidden sender has receivers one level down.
void BuildLevels(CInstCustom* pOuter)
{
    pOuter->EnableGuiPart();
    pOuter->EnablePropertiesPart();
    CInstCustom* pInner = PlaceModule(pOuter, 4, 4, "Inner");
    pInner->EnableGuiPart();
    // The first receiver is counted at Outer's front part sender, the second at its properties
    // sender.
    for (const char* caption : { "", "Properties" })
    {
        auto* p = static_cast<CInstWirelessIn*>(Place(pInner, 402, 10, 2, caption));
        p->SetOutputType(0, ConnView);
    }
    CInstCustom* pDeepest = PlaceModule(pInner, 4, 4, "Deepest");
    pDeepest->EnableGuiPart();
    // Inner has no properties part, so this receiver links past it to Outer's properties sender,
    // two levels up.
    auto* p = static_cast<CInstWirelessIn*>(Place(pDeepest, 402, 10, 2, "Properties"));
    p->SetOutputType(0, ConnView);
}

CInstCustom* SubModule(CInstCustom* pModule)
{
    // Searches by kind rather than by index, since Inner holds two receivers placed before
    // Deepest. The first module found wins, and null means there is none.
    for (int i = 0; i < pModule->GetContents()->GetInstCount(); i++)
        if (pModule->GetContents()->GetInstAt(i)->IsModule())
            return static_cast<CInstCustom*>(pModule->GetContents()->GetInstAt(i));
    return nullptr;
}

// Needed because the two types refer to each other: TeardownCase takes the fixture in its
// callback, and the fixture takes TeardownCase as its parameter type.
class ModuleTeardownTest;

struct TeardownCase
{
    const char* name;
    // Deletes what the case deletes; the document is deleted afterwards
    // unless the case did (and set it null).
    std::function<void(ModuleTeardownTest& test, CInstCustom*& pDocument, CInstCustom* pOuter)> run;
};

void PrintTo(const TeardownCase& c, std::ostream* os)
{
    *os << c.name;
}

// The case callbacks are plain lambdas outside the class, so Delete and the engine are made public
// for them.
class ModuleTeardownTest : public WirelessTeardownTest, public ::testing::WithParamInterface<TeardownCase>
{
public:
    using WirelessTeardownTest::Delete;
    CSynth& Synth() { return s.Synth(); }
};

TEST_P(ModuleTeardownTest, LoadedLevelsGoWithoutTouchingWhatIsDeleted)
{
    // Written by the save path, read back by the load path.
    CInstCustom* pBuilt = PlaceModule(s.Module(), 2, 2, "Outer");
    BuildLevels(pBuilt);
    s.Synth().RelinkAllWireless();
    const Bytes bytes = SaveRecord(pBuilt);
    // The built module goes once its record is taken, so the links counted below can come from the
    // loaded copy alone.
    Delete(pBuilt);

    CInstCustom* pDocument = new CInstCustom(&s.Synth(), nullptr, nullptr, 10, 10);
    s.Synth().SetLoading(true);
    auto* pOuter = new CInstCustom(&s.Synth(), pDocument, GetSymbolByKind(1), 2, 2);
    {
        // The memory file wants a writable buffer, hence the copy; it is declared first so that it
        // outlives the file and the archive.
        Bytes copy = bytes;
        CMemFile file(copy.data(), copy.size());
        CArchive ar(&file, CArchive::load);
        int16_t typeId;
        // The record starts with the type id, and LoadBin expects the archive to stand just past
        // it.
        ar >> typeId;
        pOuter->LoadBin(ar, CurrentFileVersion());
    }
    pDocument->GetContents()->AddInstance(pOuter);
    s.Synth().SetLoading(false);
    s.Synth().RunAfterLoad();
    s.Synth().ResolveAllWireless();
    EXPECT_EQ(0u, s.Messages().GetCount());

    CInstCustom* pInner = SubModule(pOuter);
    ASSERT_NE(nullptr, pInner);
    CInstCustom* pDeepest = SubModule(pInner);
    ASSERT_NE(nullptr, pDeepest);
    // The getters below are used without a null check, so the parts have to be there first.
    ASSERT_TRUE(pOuter->IsGuiEnabled() && pOuter->IsPropertiesEnabled() && pInner->IsGuiEnabled()
                && pDeepest->IsGuiEnabled());
    EXPECT_EQ(2, pOuter->GetGuiWirelessOut()->GetReceiverCount()) << "Inner's front part and its View receiver";
    EXPECT_EQ(2, pOuter->GetPropertiesWirelessOut()->GetReceiverCount()) << "both \"Properties\" receivers";
    // Deepest's front part belongs to the nearest sender above it, Inner's, which is why it is
    // missing from Outer's count of 2.
    EXPECT_EQ(1, pInner->GetGuiWirelessOut()->GetReceiverCount()) << "Deepest's front part";
    EXPECT_EQ(1, pInner->GetGuiWirelessIn()->GetSenderCount());
    EXPECT_EQ(1, pDeepest->GetGuiWirelessIn()->GetSenderCount());

    // Under AddressSanitizer, a call into a deleted end fails the test here.
    GetParam().run(*this, pDocument, pOuter);
    // Harmless when the case has deleted the document, since the pointer is null by then.
    delete pDocument;
}

INSTANTIATE_TEST_SUITE_P(Wireless, ModuleTeardownTest, ::testing::Values(
    TeardownCase{ "DeleteTheModule",
                  [](ModuleTeardownTest& test, CInstCustom*&, CInstCustom* pOuter) { test.Delete(pOuter); } },
    TeardownCase{ "CloseTheDocument",
                  [](ModuleTeardownTest&, CInstCustom*& pDocument, CInstCustom*)
                  {
                      delete pDocument;
                      pDocument = nullptr;
                  } },
    TeardownCase{ "CloseTheDocumentWhileTheEngineCloses",
                  [](ModuleTeardownTest& test, CInstCustom*& pDocument, CInstCustom*)
                  {
                      CSynth& synth = test.Synth();
                      // The flag covers just the deletion and is lowered again because the
                      // fixture's engine lives on after the case.
                      synth.SetClosing(true);
                      delete pDocument;
                      pDocument = nullptr;
                      synth.SetClosing(false);
                  } },
    TeardownCase{ "DeleteTheSubModuleThenTheModule",
                  [](ModuleTeardownTest& test, CInstCustom*&, CInstCustom* pOuter)
                  {
                      CInstCustom* pInner = SubModule(pOuter);
                      // Both senders belong to Outer and outlive Inner, so the pointers stay good
                      // after the first Delete. Their counts fall from 2 to 0, as all their
                      // receivers were in Inner or below it.
                      CWirelessSender* pOuterGui = pOuter->GetGuiWirelessOut();
                      CWirelessSender* pOuterProps = pOuter->GetPropertiesWirelessOut();
                      test.Delete(pInner);
                      EXPECT_EQ(0, pOuterGui->GetReceiverCount());
                      EXPECT_EQ(0, pOuterProps->GetReceiverCount());
                      test.Delete(pOuter);
                  } }),
    [](const ::testing::TestParamInfo<TeardownCase>& info) { return std::string(info.param.name); });

}
