// The device auto-wiring of the document load, as a table: a top module's
// outer connectors and the device components it already holds give the
// device components created in the root module and their links; and the
// device menus built from them (entries, separator, menus taken off the
// bar, toggling by command).
#include "app/ExeApp.h"
#include "app/ExeDocument.h"
#include "audio/AsioDriverHost.h"
#include "components/Registry.h"
#include "core/InstInput.h"
#include "core/InstOptionSelector.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "midi/MidiDevices.h"
#include "platform/audio/AudioDriverOffline.h"
#include "platform/audio/AudioDriverSimulated.h"
#include "platform/midi/MidiDevice.h"
#include "platform/window/Menu.h"
#include "settings/ProcessFlags.h"
#include "settings/RegistryKey.h"

#include "core/ModuleTestSupport.h"

#include "support/AppTestSupport.h"
#include "support/ExportedProgram.h"
#include "support/CaseNames.h"

#include <set>
#include <string>

namespace
{
constexpr int kMonoIn = 75;
constexpr int kMonoOut = 76;
constexpr int kTemplateIn = 138;
constexpr int kTemplateOut = 139;
constexpr int kFloatIn = 3;
constexpr int kAsioIn = 158;
constexpr int kMidiIn = 73;         // a module's Midi input and output
constexpr int kMidiOut = 74;
constexpr int kMidiInDevice = 144;
constexpr int kMidiInDevices = 514;
constexpr int kMidiOutDevices = 515;

// A top module with module inputs and outputs of the given kinds (one
// outer connector each, in order) and further components, written as a
// whole exported document stream.
Bytes ExportedStream(const std::vector<int>& inputs, const std::vector<int>& outputs,
                     const std::vector<int>& others)
{
    CSynth synth;
    auto pTop = std::make_unique<CInstCustom>(&synth, nullptr, GetSymbolByKind(1), 10, 10);
    int y = 2;
    for (int kind : inputs)
        Place(pTop.get(), kind, 2, y += 4);
    y = 2;
    for (int kind : outputs)
        Place(pTop.get(), kind, 40, y += 4);
    y = 2;
    for (int kind : others)
        Place(pTop.get(), kind, 20, y += 10);

    CDocumentStreamFields fields;
    fields.m_viewScale = 8.0f;
    return ExportedStreamBytes(synth, *pTop, CDocumentStreamHeader(), fields);
}

// "kind@x,y inputs/outputs" for each component of the root module but the top.
std::vector<std::string> Devices(CEXEDoc& doc)
{
    std::vector<std::string> found;
    CModuleContents* pRoot = doc.GetSynth().GetRootModule()->GetContents();
    for (int i = 0; i < pRoot->GetInstCount(); i++)
    {
        CInst* p = pRoot->GetInstAt(i);
        if (p == doc.GetTopModule())
            continue;
        found.push_back(std::to_string(p->GetSymbol()->m_kindId) + "@" + std::to_string(p->GetX()) + "," +
                        std::to_string(p->GetY()) + " " + std::to_string(p->GetInputCount()) + "/" +
                        std::to_string(p->GetOutputCount()));
    }
    return found;
}

std::string Name(CEXEDoc& doc, CInst* p)
{
    return p == doc.GetTopModule() ? std::string("top") : std::to_string(p->GetSymbol()->m_kindId);
}

// "from.out>to.in" for each link of the root module.
std::set<std::string> Links(CEXEDoc& doc)
{
    std::set<std::string> found;
    CModuleContents* pRoot = doc.GetSynth().GetRootModule()->GetContents();
    for (int i = 0; i < pRoot->GetLinkCount(); i++)
    {
        CLink* pLink = pRoot->GetLinkAt(i);
        found.insert(Name(doc, pLink->GetOutput()->GetOwner()) + "." +
                     std::to_string(pLink->GetOutput()->GetIndex()) + ">" +
                     Name(doc, pLink->GetInput()->GetOwner()) + "." +
                     std::to_string(pLink->GetInput()->GetIndex()));
    }
    return found;
}

// Loads the document as the run-time does.
void LoadExported(CEXEDoc& doc, const Bytes& bytes)
{
    CMemFile file(const_cast<uint8_t*>(bytes.data()), bytes.size());
    CArchive ar(&file, CArchive::load);
    doc.ReadDocumentStream(ar);
}

struct WiringCase
{
    const char* name;
    std::vector<int> inputs;
    std::vector<int> outputs;
    std::vector<int> others;
    std::vector<std::string> devices;
    std::set<std::string> links;
};

void PrintTo(const WiringCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceWiringTest : public ::testing::TestWithParam<WiringCase>
{
protected:
    static void SetUpTestSuite() { RegisterAllKinds(CInstFactory::Instance()); }
    void TearDown() override { SetApplicationMode(false); }

    CMessageRecorder m_messages;
};
}

TEST_P(DeviceWiringTest, CreatesAndLinksTheDevices)
{
    const WiringCase& c = GetParam();
    SymbolLibrary::Build();
    CEXEDoc doc;
    LoadExported(doc, ExportedStream(c.inputs, c.outputs, c.others));
    ASSERT_TRUE(doc.HasTopModule());
    EXPECT_EQ(c.devices, Devices(doc));
    EXPECT_EQ(c.links, Links(doc));
    for (int k = 0; k < doc.GetTopModule()->GetInputCount(); k++)
        EXPECT_NE(ConnTemplate, doc.GetTopModule()->GetInputConnector(k)->GetType()) << "input " << k;
}

INSTANTIATE_TEST_SUITE_P(Table, DeviceWiringTest, ::testing::Values(
    WiringCase{ "TwoMonoEachWay", { kMonoIn, kMonoIn }, { kMonoOut, kMonoOut }, {},
                { "158@2,2 0/2", "552@2,2 0/2", "160@100,2 2/1", "169@100,12 2/1" },
                { "158.0>top.0", "158.1>top.1", "552.0>top.0", "552.1>top.1",
                  "top.0>160.0", "top.1>160.1", "top.0>169.0", "top.1>169.1" } },
    WiringCase{ "TemplateConnectorsBecomeMono", { kTemplateIn }, { kTemplateOut }, {},
                { "158@2,2 0/1", "552@2,2 0/2", "160@100,2 1/1", "169@100,12 2/1" },
                { "158.0>top.0", "552.0>top.0", "top.0>160.0", "top.0>169.0" } },
    WiringCase{ "ThreeInputsDirectSoundFeedsTwo", { kMonoIn, kMonoIn, kMonoIn }, {}, {},
                { "158@2,2 0/3", "552@2,2 0/2", "160@100,2 0/1", "169@100,12 2/1" },
                { "158.0>top.0", "158.1>top.1", "158.2>top.2", "552.0>top.0", "552.1>top.1" } },
    WiringCase{ "NoAudioConnectorsGetNothing", { kFloatIn }, {}, {}, {}, {} },
    WiringCase{ "AsioInWithoutAsioOutGetsOne", {}, {}, { kAsioIn }, { "160@100,2 0/1" }, {} },
    WiringCase{ "MidiEachWayGetsMidiInAndOut", { kMidiIn }, { kMidiOut }, {},
                { "144@2,12 0/1", "330@100,22 1/0" }, { "144.0>top.0", "top.0>330.0" } },
    WiringCase{ "OnlyTheFirstMidiInputIsFedEveryOutputFeedsOne", { kMidiIn, kMidiIn }, { kMidiOut, kMidiOut }, {},
                { "144@2,12 0/1", "330@100,22 1/0" }, { "144.0>top.0", "top.0>330.0", "top.1>330.0" } },
    WiringCase{ "MidiDeviceListsInsideAreUsedUnlinked", { kMidiIn }, { kMidiOut },
                { kMidiInDevices, kMidiOutDevices }, {}, {} },
    WiringCase{ "AMidiInInsideIsUsed", { kMidiIn }, {}, { kMidiInDevice }, {}, {} }), RowName());

// ---- Menus

namespace
{
// The main menu's device part as the frame starts with it.
CMenu DeviceMenuBar()
{
    CMenu dummy;
    dummy.AppendItem(1, "Dummy");
    CMenu bar;
    bar.AppendSubMenu("MIDI &In", dummy);
    bar.AppendSubMenu("MIDI &Out", dummy);
    bar.AppendSubMenu("&Audio", dummy);
    bar.AppendSubMenu("Zoom", CMenu());
    return bar;
}

std::vector<std::string> Titles(const CMenu& bar)
{
    std::vector<std::string> titles;
    for (int i = 0; i < bar.GetItemCount(); i++)
        titles.push_back(bar.GetItem(i).text.Std());
    return titles;
}

void BuildMenus(CEXEDoc& doc, CMenu& bar)
{
    doc.BuildAudioMenu(bar);
    doc.BuildMidiOutMenu(bar);
    doc.BuildMidiInMenu(bar);
}
}

TEST(DeviceMenuTest, WithoutDevicesTheDeviceMenusGo)
{
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    CMessageRecorder messages;
    CEXEDoc doc;
    LoadExported(doc, ExportedStream({ kFloatIn }, {}, {}));
    CMenu bar = DeviceMenuBar();
    BuildMenus(doc, bar);
    EXPECT_EQ(std::vector<std::string>{ "Zoom" }, Titles(bar));
    EXPECT_FALSE(doc.OnDeviceCommand(100));
    EXPECT_TRUE(doc.OnDeviceCommand(33000)) << "a range id is handled, with no device to toggle";
    SetApplicationMode(false);
}

namespace
{
// The offline driver writes to its default file in the working folder,
// which is wherever the tests were started from: for one test it writes
// into the test home instead.
class COfflineFileInTestHome
{
public:
    COfflineFileInTestHome()
    {
        CRegistryKey key;
        if (key.SetKeyPath(kOfflineDriverKey, true))
            key.WriteString("File", (TestHomeFolder() + "/offline.wav").c_str());
    }
    ~COfflineFileInTestHome() { CSettingsStore::Instance().DeleteValue("HKEY_CURRENT_USER", kOfflineDriverKey, "File"); }
    COfflineFileInTestHome(const COfflineFileInTestHome&) = delete;
    COfflineFileInTestHome& operator=(const COfflineFileInTestHome&) = delete;
};
}

TEST(DeviceMenuTest, AudioMenuListsTheOptionsAndACommandTogglesOne)
{
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    CMessageRecorder messages;
    // The last driver of the table, toggled below, is the offline one.
    COfflineFileInTestHome offlineFile;
    CEXEDoc doc;
    LoadExported(doc, ExportedStream({}, { kMonoOut }, {}));
    auto* pDirectSound = dynamic_cast<CInstOptionSelector*>(doc.GetDirectSoundOut());
    auto* pAsio = dynamic_cast<CInstOptionSelector*>(doc.GetAsioOut());
    ASSERT_TRUE(pDirectSound && pAsio);

    CMenu bar = DeviceMenuBar();
    BuildMenus(doc, bar);
    ASSERT_EQ((std::vector<std::string>{ "&Audio", "Zoom" }), Titles(bar));
    const CMenu* pAudio = bar.GetSubMenu(0);
    const int ds = pDirectSound->GetOptionCount();
    const int asio = pAsio->GetOptionCount();
    ASSERT_GT(asio, 0) << "the run-time's ASIO table is never empty in tests";
    ASSERT_EQ(ds + asio + (ds > 0 ? 1 : 0), pAudio->GetItemCount());
    const CMenu::CItem& firstAsio = pAudio->GetItem(ds > 0 ? ds + 1 : 0);
    EXPECT_EQ(33100u, firstAsio.id);
    EXPECT_EQ(pAsio->GetOptionName(0), firstAsio.text);
    if (ds > 0)
    {
        EXPECT_EQ(unsigned(MF_SEPARATOR), pAudio->GetItem(ds).flags);
    }

    // A device choice that cannot open still toggles the component's choice
    // off again on the second command.
    const int lastAsio = asio - 1;
    EXPECT_FALSE(doc.IsDeviceCommandChecked(33100 + lastAsio));
    doc.OnDeviceCommand(33100 + lastAsio);
    const bool checked = doc.IsDeviceCommandChecked(33100 + lastAsio);
    EXPECT_EQ(pAsio->IsSelected(lastAsio), checked);
    doc.OnDeviceCommand(33100 + lastAsio);
    EXPECT_FALSE(doc.IsDeviceCommandChecked(33100 + lastAsio));
    StopDocumentAudio();
    SetApplicationMode(false);
}

namespace
{
// The MIDI ports of the loopback back end ("Loopback In 1/2", "Loopback
// Out 1/2") for one test; every port closed and the usual list back after.
class CLoopbackMidi
{
public:
    CLoopbackMidi() { midi::UseBackEnds(midi::backEndLoopback); }
    ~CLoopbackMidi()
    {
        CMIDIDevices::Reopen(nullptr);
        midi::UseBackEnds(midi::DefaultBackEnds);
    }
};
}

TEST(DeviceMenuTest, MidiMenusListTheDevicesAndShowWhatTheEngineHolds)
{
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    CMessageRecorder messages;
    CLoopbackMidi loopback;
    {
        CEXEDoc doc;
        LoadExported(doc, ExportedStream({ kMidiIn }, { kMidiOut }, {}));
        auto* pIn = dynamic_cast<CInstOptionSelector*>(doc.GetMidiIn());
        auto* pOut = dynamic_cast<CInstOptionSelector*>(doc.GetMidiOut());
        ASSERT_TRUE(pIn && pOut);

        CMenu bar = DeviceMenuBar();
        BuildMenus(doc, bar);
        ASSERT_EQ((std::vector<std::string>{ "MIDI &In", "MIDI &Out", "Zoom" }), Titles(bar));
        struct Listed
        {
            const CMenu* pMenu;
            unsigned base;
            std::vector<std::string> names;
        };
        for (const Listed& l : { Listed { bar.GetSubMenu(0), 33200, { "PC Keyboard", "Loopback In 1", "Loopback In 2" } },
                                 Listed { bar.GetSubMenu(1), 33300, { "Loopback Out 1", "Loopback Out 2" } } })
        {
            ASSERT_NE(nullptr, l.pMenu);
            ASSERT_EQ(int(l.names.size()), l.pMenu->GetItemCount());
            for (int i = 0; i < l.pMenu->GetItemCount(); i++)
            {
                EXPECT_EQ(l.base + unsigned(i), l.pMenu->GetItem(i).id);
                EXPECT_EQ(l.names[size_t(i)], l.pMenu->GetItem(i).text.Std());
            }
        }

        // The load chose option 0 of each: the engine holds those devices.
        struct Check
        {
            unsigned id;
            bool checked;
        };
        const auto expectChecks = [&doc](std::initializer_list<Check> checks, const char* when)
        {
            for (const Check& c : checks)
                EXPECT_EQ(c.checked, doc.IsDeviceCommandChecked(c.id)) << c.id << " " << when;
        };
        expectChecks({ { 33200, true }, { 33201, false }, { 33202, false }, { 33300, true }, { 33301, false } },
                     "after the load");
        EXPECT_TRUE(doc.OnDeviceCommand(33202));         // MIDI In takes port 1 as well
        EXPECT_TRUE(doc.OnDeviceCommand(33300));         // MIDI Out lets port 0 go
        EXPECT_TRUE(doc.OnDeviceCommand(33301));         // and takes port 1
        expectChecks({ { 33200, true }, { 33202, true }, { 33300, false }, { 33301, true } }, "after the commands");
        EXPECT_TRUE(pIn->IsSelected(2));
        EXPECT_FALSE(pOut->IsSelected(0));

        // The engine's registration decides: a port nobody holds is not
        // checked, whatever a component shows.
        doc.GetSynth().SetMidiInSlot(1, nullptr);
        expectChecks({ { 33202, false }, { 33200, true } }, "with the port unregistered");
        EXPECT_TRUE(pIn->IsSelected(2));
        EXPECT_FALSE(doc.IsDeviceCommandChecked(33299)) << "an option beyond the list";
        StopDocumentAudio();
    }
    SetApplicationMode(false);
}

// ---- Closing the document

namespace
{
class CSilentMidiReceiver : public midi::CMIDIReceiver
{
public:
    void ReceiveSysex(uint8_t* pBytes, int, uint32_t) override { delete[] pBytes; }
    void ReceiveShort(uint32_t, uint32_t, double) override {}
};

// Whether another program could take the loopback input port now: the
// loopback end refuses a second opening of a port that is open.
bool InPortFree(int port)
{
    CSilentMidiReceiver receiver;
    midi::CMIDIInDevice probe(receiver);
    try
    {
        probe.Open(port);
    }
    catch (const midi::CMIDIInException&)
    {
        return false;
    }
    return true;
}
}

TEST(DocumentCloseTest, ClosingTheDocumentClosesItsMidiPortsAndUnloadsTheDriver)
{
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    CMessageRecorder messages;
    CLoopbackMidi loopback;
    std::vector<AudioDriverEntry> table(1);
    table[0].name = "Simulated";
    table[0].create = [] { return std::unique_ptr<CAudioDriver>(std::make_unique<CAudioDriverSimulated>(SimulatedDriverSetup())); };
    InstallAsioDriverHost();
    CAsioDriverHost::Instance().SetDriverTable(std::move(table));
    {
        CEXEDoc doc;
        LoadExported(doc, ExportedStream({ kMidiIn }, { kMidiOut, kMonoOut }, {}));
        ASSERT_TRUE(doc.GetMidiIn() && doc.GetMidiOut() && doc.GetAsioOut());
        EXPECT_TRUE(doc.OnDeviceCommand(33201));        // MIDI In takes "Loopback In 1"
        doc.OnDeviceCommand(33100);                     // the first ASIO driver of the table
        ASSERT_FALSE(InPortFree(0)) << "the document holds the input port";
        ASSERT_TRUE(IsMidiOutPortOpen(0)) << "the load opened the first output port";
        ASSERT_TRUE(CAsioDriverHost::Instance().IsOpen());
    }
    EXPECT_TRUE(InPortFree(0));
    EXPECT_FALSE(IsMidiOutPortOpen(0));
    EXPECT_FALSE(CAsioDriverHost::Instance().IsOpen());
    EXPECT_EQ(EPlayback::stopped, GetPlayback());
    CAsioDriverHost::Instance().SetDriverTable(DefaultAudioDrivers());
    SetApplicationMode(false);
}
