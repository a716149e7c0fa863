// The devices half of the factory as the network kinds meet it, and the run
// state every device component follows: Disable closes, Enable opens
// nothing again.
#include "catalogue/SymbolLibrary.h"
#include "tests/components/io/network/NetworkTestSupport.h"

#include <algorithm>

namespace
{

// An id the devices half of the factory must refuse; -2 is a marker that the test replaces and not
// an id it passes on.
struct RefusedIdCase
{
    const char* name;
    int id;
};

void PrintTo(const RefusedIdCase& c, std::ostream* os) { *os << c.name; }

class DevicesFactoryRefusalTest : public CNetworkTest, public testing::WithParamInterface<RefusedIdCase>
{
};

}

// Refusal means a null result, both for ids outside the table of kinds and for real kinds that
// another part of the factory makes.
TEST_P(DevicesFactoryRefusalTest, GivesNull)
{
    SymbolLibrary::Build();
    // SymbolKindCount is read here, after Build, and is the first id past the last kind. The other
    // values, -1 included, are passed as they stand.
    const int id = GetParam().id == -2 ? SymbolKindCount : GetParam().id;
    EXPECT_EQ(nullptr, CreateInstByTypeDevices(s.Module(), &s.Synth(), s.Module(), static_cast<int16_t>(id), 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Ids, DevicesFactoryRefusalTest, testing::Values(
    RefusedIdCase { "Zero", 0 },
    RefusedIdCase { "Negative", -1 },
    RefusedIdCase { "TheKindCount", -2 },
    RefusedIdCase { "AGeneralKindWiimote", 583 },
    RefusedIdCase { "AnOrdinaryComponent", 15 }),
    [](const testing::TestParamInfo<RefusedIdCase>& info) { return std::string(info.param.name); });

TEST_F(CNetworkTest, TheAliasesMakeTheNetworkKindsWithTheirConnectors)
{
    // 646 and 647 are aliases: the factory makes the components of kinds 581 and 582, and the
    // symbol reports those ids and not the alias. The test owns both objects through the
    // unique_ptrs.
    std::unique_ptr<CInst> pServer(CreateInstByTypeDevices(s.Module(), &s.Synth(), s.Module(), 646, 0, 0));
    std::unique_ptr<CInst> pClient(CreateInstByTypeDevices(s.Module(), &s.Synth(), s.Module(), 647, 0, 0));
    ASSERT_NE(nullptr, dynamic_cast<CInstNetworkServer*>(pServer.get()));
    ASSERT_NE(nullptr, dynamic_cast<CInstNetworkClient*>(pClient.get()));
    EXPECT_EQ(581, pServer->GetSymbol()->m_kindId);
    EXPECT_EQ(582, pClient->GetSymbol()->m_kindId);
    EXPECT_EQ(9, pServer->GetInputCount());
    EXPECT_EQ(5, pServer->GetOutputCount());
    EXPECT_EQ(10, pClient->GetInputCount());
    EXPECT_EQ(4, pClient->GetOutputCount());
    EXPECT_FALSE(pClient->IsIOComponent());
    EXPECT_FALSE(pClient->IsComPort());
}

// Makes an old record by saving a client of today's kind and patching its type id, then checks
// that loading turns the alias back into kind 582 with that kind's connectors.
TEST_F(CNetworkTest, ASavedAliasLoadsAsANetworkClient)
{
    Place(s.Module(), kClientKind, 4, 4, "Net");
    Bytes record = SaveRecord(s.Module());
    // The record holds the type id once; the old alias id stands in for it.
    const uint8_t id582[] = { 0x46, 0x02 };
    auto at = std::search(record.begin(), record.end(), std::begin(id582), std::end(id582));
    ASSERT_NE(record.end(), at);
    // A second match would mean the pattern also occurs in other data, and the patch below might
    // hit the wrong place. The search restarts one byte on, so an overlapping match would be found
    // too.
    ASSERT_EQ(record.end(), std::search(at + 1, record.end(), std::begin(id582), std::end(id582)));
    at[0] = 0x87;   // 647
    std::unique_ptr<CInstCustom> pLoaded = LoadTopModule(record, 131, &s.Synth());
    ASSERT_TRUE(pLoaded);
    ASSERT_EQ(1, pLoaded->GetContents()->GetInstCount());
    CInst* p = pLoaded->GetContents()->GetInstAt(0);
    ASSERT_NE(nullptr, dynamic_cast<CInstNetworkClient*>(p));
    EXPECT_EQ(582, p->GetSymbol()->m_kindId);
    EXPECT_EQ(10, p->GetInputCount());
    EXPECT_EQ(ConnString, p->GetInputConnector(CInstNetworkClient::kInType)->GetType()) << "582 has Type where 647 had Open";
}

TEST_F(CNetworkTest, AfterDisableAndEnableTheClientStaysClosedUntilOpened)
{
    // The server is named s1 in these tests because s is the fixture's engine, which a local s
    // would hide.
    CFedComponent s1, c;
    CInstNetworkServer* pServer = StartServer(s1);
    CInstNetworkClient* pClient = OpenClient(c, pServer);
    Timed([&] { pClient->Disable(); });
    EXPECT_FALSE(pClient->IsOpen());
    EXPECT_FALSE(pClient->GetSocket().HasSocket());
    pClient->Enable();
    // Leaves time for an unwanted reconnect to show before the client is checked again.
    PumpFor(30);
    EXPECT_FALSE(pClient->IsOpen());
    EXPECT_FALSE(pClient->GetSocket().HasSocket());
    // An explicit Open still works, so Disable has closed the connection without making the
    // component unusable.
    c.Trigger(CInstNetworkClient::kInOpen);
    EXPECT_TRUE(PumpUntil([&] { return pClient->IsOpen(); }));

    Timed([&] { pServer->Disable(); });
    EXPECT_FALSE(pServer->IsRunning());
    pServer->Enable();
    EXPECT_FALSE(pServer->IsRunning());
    ExpectNoStall();
}

TEST_F(CNetworkTest, DeletingRunningComponentsLeavesNoThreadBehind)
{
    CFedComponent s1, c;
    CInstNetworkServer* pServer = StartServer(s1);
    CInstNetworkClient* pClient = OpenClient(c, pServer);
    SetData(c, CInstNetworkClient::kInData, "bye");
    // Nothing is pumped after this trigger, so the components are deleted while the send and its
    // events may still be under way.
    c.Trigger(CInstNetworkClient::kInSend);
    // Events still queued for them are dropped with them.
    Timed([&] {
        // Each component leaves the contents before it is deleted, so the contents never hold a
        // pointer to a freed object. From here on s1 and c refer to deleted components and must
        // not be triggered.
        s.Contents()->RemoveInst(pClient);
        delete pClient;
        s.Contents()->RemoveInst(pServer);
        delete pServer;
    });
    // Pumping after the deletion would deliver any event still aimed at the deleted components,
    // and so bring a leftover to light.
    PumpFor(20);
    ExpectNoStall();
}
