// The library checks and the export-time notices: which libraries each
// family loads and in what order, the message once per run, the simulated
// boards, and the walk over a module tree that shows each family's notice
// once per export, in the order the components are met, skipping families
// whose box was ticked. The loader and the notice are the tests' own.
#include "SchematicTestSupport.h"

#include "core/LibraryChecks.h"
#include "core/LibraryWarnings.h"
#include "platform/ui/MessageRecorder.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace
{
// The loader: records every soname asked for and answers from a set.
class CFakeLibraries
{
public:
    // With no argument the set is empty, so each load request is answered false, as on a system
    // with none of the libraries.
    explicit CFakeLibraries(std::set<std::string> present = {}) : m_present(std::move(present))
    {
        // The lambda keeps a pointer to this object, so the loader must be taken out before the
        // object dies, which the destructor does.
        SetLibraryLoader([this](const char* soname) {
            m_asked.emplace_back(soname);
            return m_present.count(soname) > 0;
        });
        // The record of which families have already warned outlives a single test. Without this
        // reset a family that warned earlier would stay silent here and the message counts would
        // depend on test order.
        ResetLibraryCheckWarnings();
    }
    ~CFakeLibraries()
    {
        SetLibraryLoader(nullptr);
        ResetLibraryCheckWarnings();
    }
    void Add(const std::string& soname) { m_present.insert(soname); }
    // One entry per request, in the order made and with repeats. Comparing it with a case's list
    // therefore checks both the order and that nothing was asked for twice.
    std::vector<std::string> m_asked;

private:
    std::set<std::string> m_present;
};

// The "Simulated Devices" setting for a test's life.
class CSimulatedBoards
{
public:
    // The old value is saved in the initialiser list, before the body overwrites the setting.
    // Objects may nest: each restores what it found, so they have to be destroyed in reverse order
    // of creation, as scopes do.
    explicit CSimulatedBoards(bool on) : m_saved(CAppSettings::Instance().m_simulatedDevices)
    {
        CAppSettings::Instance().m_simulatedDevices = on;
    }
    ~CSimulatedBoards() { CAppSettings::Instance().m_simulatedDevices = m_saved; }

private:
    bool m_saved;
};

struct CheckCase
{
    const char* name;
    // The first argument allows the message; the second limits it to once per run.
    bool (*check)(bool, bool);
    LibraryFamily family;
    std::vector<std::string> libraries;     // as Debian or the vendor names them; empty: none exists
    const char* message;
};

// GoogleTest finds this overload through the argument's type and prints the name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

// The order within each library list matters: it is compared with the order of the requests, and
// the last entry is the one a test removes. Messages are compared whole, so even the trailing
// space in the Owl text counts.
const CheckCase kChecks[] = {
    { "Phidgets", &CheckPhidgetsDll, LibraryFamily::Phidgets, { "libphidget21.so.0" },
      "To interface to the Phidgets boards you need phidgets21.dll installed on your system" },
    { "OpenCv", &CheckOpenCvDlls, LibraryFamily::ImageProcessing,
      { "libopencv_imgproc.so.406", "libopencv_core.so.406", "libopencv_highgui.so.406" },
      "To use the Image Processing functions you need libopencv_imgproc.so.406, libopencv_core.so.406 and "
      "libopencv_highgui.so.406 installed on your system" },
    { "GameController", &CheckXInputDll, LibraryFamily::GameController, { "libSDL2-2.0.so.0" },
      "To use an XBox 360 controller you need libSDL2-2.0.so.0 installed on your system" },
    { "X10", &CheckX10Com, LibraryFamily::X10, { "libactivehome.so" },
      "To use the X10 interface you need ActiveHome scripting installed on your system" },
    { "Vlc", &CheckVlcDlls, LibraryFamily::VideoStream, { "libvlc.so.5", "libvlccore.so.9" },
      "To use the video functions you need libvlc.so.5 and libvlccore.so.9 installed on your system" },
    { "LabJack", &CheckLabJackDlls, LibraryFamily::LabJack, { "liblabjackusb.so" },
      "To interface to a Labjack board you need labjackud.dll and LabJackWUSB.dll installed on your system. "
      "Download and install the Labjack drivers to resolve this" },
    { "Ximea", &CheckXimeaDll, LibraryFamily::Ximea, { "libm3api.so.2" },
      "To interface to a Ximea camera you need m3api.dll installed on your system. Download and install the "
      "Ximea drivers to resolve this" },
    { "Netvox", &CheckNetvoxDll, LibraryFamily::Netvox, { "libzbdevice.so" },
      "To interface to a Netvox device you need the netvox dlls installed on your system." },
    { "Owl", &CheckOwlDlls, LibraryFamily::OwlMonitor, { "libtheowl.so" },
      "To interface to an OWL energy monitor you need theowl.dll, theowl_api.dll and tenxhid.dll installed on your "
      "system. " },
};

class LibraryCheckTest : public ::testing::TestWithParam<CheckCase>
{
protected:
    // Turns simulation off whatever the stored setting is, so that board families have to ask the
    // loader. A test that wants simulation nests a second object inside this one.
    CSimulatedBoards m_real { false };
    CMessageRecorder m_messages;
};

// Copies the texts into standard strings, so that a whole list can be compared, count and order
// included, and printed on failure.
std::vector<std::string> Texts(const CMessageRecorder& messages)
{
    std::vector<std::string> texts;
    for (const CRecordedMessage& m : messages.GetMessages())
        texts.emplace_back(m.text.GetString());
    return texts;
}
}

TEST_P(LibraryCheckTest, AllLibrariesLoadedInOrderAnswerPresentWithoutAWord)
{
    const CheckCase& c = GetParam();
    // The set sorts its names, which does no harm: it only answers whether a name is present,
    // while the order is taken from m_asked.
    CFakeLibraries libraries({ c.libraries.begin(), c.libraries.end() });
    // A family with no library on this system is never present by itself.
    EXPECT_EQ(!c.libraries.empty(), c.check(true, true));
    EXPECT_EQ(c.libraries, libraries.m_asked);
    EXPECT_EQ(c.libraries.empty() ? 1u : 0u, m_messages.GetCount());
}

TEST_P(LibraryCheckTest, AMissingLibraryWarnsOnceAndTheSecondCallIsSilent)
{
    const CheckCase& c = GetParam();
    // Every library but the last: the check stops at the one that fails.
    std::set<std::string> present(c.libraries.begin(), c.libraries.end());
    // Calling back() on an empty vector is undefined, hence the guard.
    if (!c.libraries.empty())
        present.erase(c.libraries.back());
    CFakeLibraries libraries(present);
    EXPECT_FALSE(c.check(true, true));
    // The full list is expected although the check fails, because only the last name is absent.
    // For Vlc, libvlc.so.5 loads, then libvlccore.so.9 fails, and both were asked for. This is
    // compared before the second call, which could add requests.
    EXPECT_EQ(c.libraries, libraries.m_asked);
    EXPECT_FALSE(c.check(true, true));
    EXPECT_EQ(std::vector<std::string> { c.message }, Texts(m_messages));
    EXPECT_EQ(c.message, std::string(MissingLibraryMessage(c.family).GetString()));
}

TEST_P(LibraryCheckTest, WarnOffIsSilentAndOnlyOnceOffWarnsEveryTime)
{
    const CheckCase& c = GetParam();
    CFakeLibraries libraries;
    EXPECT_FALSE(c.check(false, true));
    EXPECT_EQ(0u, m_messages.GetCount()) << "warn off";
    EXPECT_FALSE(c.check(true, false));
    EXPECT_FALSE(c.check(true, false));
    EXPECT_EQ(2u, m_messages.GetCount()) << "only once off";
    // The warnings given with the once-only limit off still count as having warned, so this call
    // adds nothing and the total stays at 2.
    EXPECT_FALSE(c.check(true, true));
    EXPECT_EQ(2u, m_messages.GetCount()) << "already warned";
}

TEST_P(LibraryCheckTest, SimulatedBoardsStandInForTheVendorLibrariesOnly)
{
    const CheckCase& c = GetParam();
    CFakeLibraries libraries;
    CSimulatedBoards simulated(true);
    // The loader has no library to offer, so a true answer can only come from the simulation
    // setting.
    EXPECT_EQ(IsBoardFamily(c.family), c.check(true, true));
    EXPECT_EQ(IsBoardFamily(c.family) ? 0u : 1u, m_messages.GetCount());
    const std::string notice = LibraryNoticeOf(c.family).text.GetString();
    EXPECT_EQ(IsBoardFamily(c.family), notice.find("simulated") != std::string::npos) << notice;
}

// The lambda's result becomes part of the test name, so each name must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Families, LibraryCheckTest, ::testing::ValuesIn(kChecks),
                         [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(LibraryCheckFamiliesTest, TheBoardFamiliesAreTheVendorsAndTheOthersHaveDebianLibraries)
{
    for (const CheckCase& c : kChecks)
    {
        // Three of the nine families are named here; the other six must answer as board families.
        const bool debian = c.family == LibraryFamily::ImageProcessing || c.family == LibraryFamily::VideoStream
                            || c.family == LibraryFamily::GameController;
        EXPECT_EQ(!debian, IsBoardFamily(c.family)) << c.name;
        EXPECT_EQ(c.libraries.size(), LibrariesOfFamily(c.family).size()) << c.name;
    }
}

// ---- The export-time notices

namespace
{
// A component that needs one of the families its class query names.
class CNeedy : public CInst
{
public:
    CNeedy(CSynth* pSynth, CInstCustom* pParent, CSymbol* pKind, int x, int y) : CInst(pSynth, pParent, pKind, x, y) {}
    bool NeedsPhidgets() override { return m_phidgets; }
    bool NeedsOpenCV() override { return m_openCv; }
    bool NeedsXInput() override { return m_xInput; }
    bool m_phidgets = false;
    bool m_openCv = false;
    bool m_xInput = false;
};

// The notices shown, in order, each answered with the box state queued
// for its family (unticked unless queued).
class CNoticeLog
{
public:
    CNoticeLog()
    {
        ResetLibraryNoticeAnswers();
        // The return value stands for the tick box: 1 for a family in m_tick, otherwise 0. The set
        // is read at each call, so a test can change it between two exports.
        SetLibraryNoticeShower([this](LibraryFamily family, const CLibraryNotice& notice) {
            m_shown.push_back(family);
            m_titles.emplace_back(notice.title.GetString());
            return m_tick.count(family) ? 1 : 0;
        });
    }
    ~CNoticeLog()
    {
        SetLibraryNoticeShower(nullptr);
        ResetLibraryNoticeAnswers();
    }
    // Swapping empties m_shown, so each call returns only the notices since the last one. m_titles
    // is not emptied and keeps growing over the exports.
    std::vector<LibraryFamily> Take()
    {
        std::vector<LibraryFamily> shown;
        shown.swap(m_shown);
        return shown;
    }
    std::set<LibraryFamily> m_tick;
    std::vector<std::string> m_titles;

private:
    std::vector<LibraryFamily> m_shown;
};

class LibraryNoticeTest : public ::testing::Test
{
protected:
    CNeedy* AddPhidgets(CInstCustom* pModule)
    {
        // The need comes from the flag set below, which the class query returns, and not from a
        // type id.
        auto* p = new CNeedy(&m_schematic.Synth(), pModule, m_schematic.MakeKind({}, {}, 899), 0, 0);
        p->m_phidgets = true;
        pModule->GetContents()->AddInstance(p);
        return p;
    }
    CInst* AddOfType(CInstCustom* pModule, int typeId)
    {
        auto* p = new CInst(&m_schematic.Synth(), pModule, m_schematic.MakeKind({}, {}, typeId), 0, 0);
        pModule->GetContents()->AddInstance(p);
        return p;
    }
    CInstCustom* AddModule(CInstCustom* pModule)
    {
        auto* p = new CInstCustom(&m_schematic.Synth(), pModule, nullptr, 0, 0);
        pModule->GetContents()->AddInstance(p);
        return p;
    }

    CTestSchematic m_schematic;
    CNoticeLog m_log;
};
}

// Four components give two notices. 1014 brings LabJack, the sub-module brings Phidgets, and the
// second Phidgets and 1013 repeat families already shown. The sub-module is walked where it
// stands, before the components added after it.
TEST_F(LibraryNoticeTest, TwoPhidgetsAndALabJackGiveTwoNoticesInTheOrderMet)
{
    CInstCustom* pTop = m_schematic.Module();
    AddOfType(pTop, 1014);                      // a LabJack first...
    CInstCustom* pInner = AddModule(pTop);
    AddPhidgets(pInner);                        // ...then Phidgets inside a sub-module
    AddPhidgets(pTop);
    AddOfType(pTop, 1013);
    EXPECT_TRUE(GetDllWarningMask(pTop));
    EXPECT_EQ((std::vector<LibraryFamily> { LibraryFamily::LabJack, LibraryFamily::Phidgets }), m_log.Take());
    EXPECT_EQ((std::vector<std::string> { "LabJack drivers", "Phidgets library" }), m_log.m_titles);

    // The next export asks again: nothing was ticked.
    GetDllWarningMask(pTop);
    EXPECT_EQ((std::vector<LibraryFamily> { LibraryFamily::LabJack, LibraryFamily::Phidgets }), m_log.Take());
}

TEST_F(LibraryNoticeTest, AFamilyTickedInOneExportIsSkippedInTheNext)
{
    CInstCustom* pTop = m_schematic.Module();
    AddPhidgets(pTop);
    AddPhidgets(pTop);
    AddOfType(pTop, 1013);
    m_log.m_tick = { LibraryFamily::Phidgets };
    GetDllWarningMask(pTop);
    EXPECT_EQ((std::vector<LibraryFamily> { LibraryFamily::Phidgets, LibraryFamily::LabJack }), m_log.Take());
    // The answer is kept per family: Phidgets was ticked and stays quiet in the next export, while
    // LabJack was shown unticked and is asked again.
    EXPECT_TRUE(IsLibraryNoticeAnswered(LibraryFamily::Phidgets));
    EXPECT_FALSE(IsLibraryNoticeAnswered(LibraryFamily::LabJack));
    EXPECT_TRUE(GetDllWarningMask(pTop)) << "the ticked family alone makes the mask non-zero";
    EXPECT_EQ(std::vector<LibraryFamily> { LibraryFamily::LabJack }, m_log.Take());
}

TEST_F(LibraryNoticeTest, EveryFamilyTickedSkipsTheWalkAndNoNeedGivesAnEmptyMask)
{
    CInstCustom* pTop = m_schematic.Module();
    AddOfType(pTop, 300);
    EXPECT_FALSE(GetDllWarningMask(pTop)) << "a module needing nothing";
    EXPECT_TRUE(m_log.Take().empty());

    // Tick each family once through a module that needs them all.
    CInstCustom* pAll = AddModule(pTop);
    CNeedy* pNeedy = AddPhidgets(pAll);
    pNeedy->m_openCv = pNeedy->m_xInput = true;
    // These six ids cover X10, video, LabJack, Ximea, Netvox and Owl. With the three flags of
    // pNeedy that makes all nine families.
    for (int typeId : { 594, 661, 1013, 1024, 1037, 1032 })
        AddOfType(pAll, typeId);
    // The cast relies on the family values running without gaps from 0 to kLibraryFamilyCount - 1.
    for (int f = 0; f < kLibraryFamilyCount; f++)
        m_log.m_tick.insert(static_cast<LibraryFamily>(f));
    GetDllWarningMask(pTop);
    EXPECT_EQ(size_t(kLibraryFamilyCount), m_log.Take().size()) << "one component may need several families";

    int mask = 0;
    WarnMissingDlls(pTop, &mask);
    EXPECT_EQ(kAllLibraryFamiliesMask, mask);
    // Discards whatever the direct call showed, so that the last check sees only the final export.
    m_log.Take();
    // Now every box is ticked: the walk does not run at all.
    EXPECT_TRUE(GetDllWarningMask(pTop));
    EXPECT_TRUE(m_log.Take().empty());
}

namespace
{
struct TypeRuleCase
{
    const char* name;
    int typeId;
    // Held as an int so that -1 can mean no family: the loop's index starts at 0 and never equals
    // it, so false is expected for every family.
    int family;     // -1: none
};

void PrintTo(const TypeRuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class LibraryTypeRuleTest : public ::testing::TestWithParam<TypeRuleCase>
{
protected:
    CTestSchematic m_schematic;
};
}

TEST_P(LibraryTypeRuleTest, TheTypeIdSelectsTheFamily)
{
    const TypeRuleCase& c = GetParam();
    CInst inst(&m_schematic.Synth(), m_schematic.Module(), m_schematic.MakeKind({}, {}, c.typeId), 0, 0);
    // Goes through all families, so an id that selects a second one fails too.
    for (int f = 0; f < kLibraryFamilyCount; f++)
        EXPECT_EQ(f == c.family, ComponentNeedsFamily(&inst, static_cast<LibraryFamily>(f))) << "family " << f;
}

// The None rows sit just outside the matching ids: 1012 and 1015 around 1013 to 1014, 1036 and
// 1042 around Netvox's 1037 and 1041, and 595 after 594.
INSTANTIATE_TEST_SUITE_P(
    TypeIds, LibraryTypeRuleTest,
    ::testing::Values(TypeRuleCase { "X10_594", 594, 3 }, TypeRuleCase { "Video_661", 661, 4 },
                      TypeRuleCase { "LabJack_1013", 1013, 5 }, TypeRuleCase { "LabJack_1014", 1014, 5 },
                      TypeRuleCase { "Ximea_1024", 1024, 6 }, TypeRuleCase { "Netvox_1037", 1037, 7 },
                      TypeRuleCase { "Netvox_1041", 1041, 7 }, TypeRuleCase { "Owl_1032", 1032, 8 },
                      TypeRuleCase { "None_1012", 1012, -1 }, TypeRuleCase { "None_1015", 1015, -1 },
                      TypeRuleCase { "None_1036", 1036, -1 }, TypeRuleCase { "None_1042", 1042, -1 },
                      TypeRuleCase { "None_595", 595, -1 }),
    [](const ::testing::TestParamInfo<TypeRuleCase>& info) { return std::string(info.param.name); });

TEST(LibraryNoticeTemplateTest, EachFamilyHasItsTemplate)
{
    // Indexed by the family's value, so entry 3, X10, expects 212. A new or moved family needs the
    // same change here, or the loop compares the wrong entry or reads past the end.
    const int expected[] = { 208, 207, 211, 212, 213, 215, 216, 230, 231 };
    for (int f = 0; f < kLibraryFamilyCount; f++)
        EXPECT_EQ(expected[f], LibraryNoticeTemplate(static_cast<LibraryFamily>(f))) << "family " << f;
}
