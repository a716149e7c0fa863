// The plug-in component's companions with a real plug-in: VST Parameter's
// texts and value (past the count: "Out of range" and 0), VST CanDo's
// answer and when it fires, VST Parameter Change, a VST 2 plug-in's own
// parameter changes (automation) reaching both, and VST Plugin Info's
// readers for the exporter.
#include "catalogue/ConnType.h"
#include "components/Registry.h"
#include "components/data/InstVstCompanions.h"
#include "components/stream/InstVst2.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/ModuleContents.h"
#include "platform/thread/MainLoop.h"
#include "platform/vst/VSTPlugin.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"
#include "tests/support/CaseNames.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/TrialResultsFile.h"

#include <gtest/gtest.h>
#include <utility>

namespace
{
// The plug-ins' trial results in a file of the test program's own, not the
// user's cache.
const std::string s_trialsFile = TestTrialResultsFile();

// Answers one text and one number on every output.
class CFixedSource : public CInst
{
public:
    using CInst::CInst;
    // The output index and trigger id are ignored, so one source can feed several inputs. The
    // number and the text are separate: setting m_text leaves the number and boolean answers at 0
    // and false.
    int R2L_GetInt(uint32_t, int) override { return m_number; }
    CString R2L_GetString(uint32_t, int, void*) override { return m_text; }
    bool R2L_GetBoolean(uint32_t, int) override { return m_number != 0; }
    int m_number = 0;
    CString m_text;
};

// Counts the triggers reaching its input.
class CTriggerCounter : public CInst
{
public:
    using CInst::CInst;
    // Ids are not compared, so two triggers with the same id count as two.
    void L2R_TriggerId(uint32_t, int) override { m_count++; }
    int m_count = 0;
};

class VstCompanionsTest : public ::testing::Test
{
protected:
    // The initialiser saves the folder before the body overwrites it. The settings are one
    // instance shared by all tests in the program, so a folder left changed would carry over into
    // the next test.
    VstCompanionsTest() : m_savedFolder(CAppSettings::Instance().m_pluginsFolder)
    {
        RegisterAllKinds(CInstFactory::Instance());
        CAppSettings::Instance().m_pluginsFolder = SystemPathFromPosix(LV2_TEST_BUNDLES);
    }
    // Also undoes the switch to the VST 2 folder that some tests make in their body.
    ~VstCompanionsTest() override { CAppSettings::Instance().m_pluginsFolder = m_savedFolder; }

    // Creates a component by its kind number, as the program does, and adds it to the harness's
    // module. Each call moves 12 further down, sharing m_nextY with Source, so nothing overlaps.
    // The result is null when the kind's class is not a T, although the component has been added
    // by then.
    template <class T>
    T* Make(int kind)
    {
        CInst* p = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), int16_t(kind), 0, m_nextY += 12);
        m_h.Module()->GetContents()->AddInstance(p);
        return dynamic_cast<T*>(p);
    }

    // A source whose one output has that type (the link converts by it).
    CFixedSource* Source(int type = ConnInt)
    {
        // Adding the type to 902 gives each output type its own kind number, so an int and a
        // string source can stand in one module.
        return m_h.Add<CFixedSource>(m_h.MakeKind({}, { type }, 902 + type), 0, m_nextY += 12);
    }

    CStreamHarness m_h;
    CString m_savedFolder;
    int m_nextY = 0;
};

struct ParameterCase
{
    std::string name;
    // May lie outside the plug-in's parameters, on either side.
    int index;
    const char* text;       // name, display text and label
    const char* display;
    const char* label;
    // Normalised to 0..1, not in the label's unit: a gain of 0 dB between -18 and 18 is (0 + 18) /
    // 36 = 0.5.
    float value;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParameterCase; without it a failing row is printed as raw bytes.
void PrintTo(const ParameterCase& c, std::ostream* os) { *os << c.name; }

class VstParameterTest : public VstCompanionsTest, public ::testing::WithParamInterface<ParameterCase>
{
};

TEST_P(VstParameterTest, ReadsTheParameterOfItsIndex)
{
    const ParameterCase& c = GetParam();
    auto* pPlugin = Make<CInstVst2>(140);
    ASSERT_TRUE(pPlugin->LoadPlugin("http://gareus.org/oss/lv2/fil4#stereo")) << pPlugin->GetLoadError();
    auto* pParam = Make<CInstVstParameter>(142);
    ASSERT_NE(nullptr, pParam);
    CFixedSource* pIndex = Source();
    // Set before the trigger below, since the source itself announces nothing when its number
    // changes.
    pIndex->m_number = c.index;
    m_h.Link(pPlugin, 0, pParam, 0);
    m_h.Link(pIndex, 0, pParam, 1);
    auto* pCounter = m_h.Add<CTriggerCounter>(m_h.MakeKind({ ConnString }, {}, 960), 30, 0);
    m_h.Link(pParam, 2, pCounter, 0);
    // A trigger at the index input must fire the display output exactly once, also when the index
    // is out of range. The counter has been linked since before it, so a trigger sent by linking
    // would show up here too.
    pParam->L2R_TriggerId(m_h.Synth().NewTriggerId(), 1);
    EXPECT_EQ(1, pCounter->m_count);
    const uint32_t t = m_h.Synth().NewTriggerId();
    EXPECT_EQ(CString(c.text), pParam->R2L_GetString(t, 1, nullptr));
    EXPECT_EQ(CString(c.display), pParam->R2L_GetString(t, 2, nullptr));
    EXPECT_EQ(CString(c.label), pParam->R2L_GetString(t, 3, nullptr));
    EXPECT_FLOAT_EQ(c.value, pParam->R2L_GetFloat(t, 0));
    // A change for another index is not its business; for its own it is.
    pParam->L2R_SetVstParameter(t, c.index + 1, 0.9f, 0);
    // For the row with index -1 the foreign index is 0, a real parameter, and it must still be
    // ignored.
    EXPECT_FLOAT_EQ(c.value, pParam->R2L_GetFloat(t, 0));
    // The value passed in is taken as it comes: the row with index 1000 also reads 0.25
    // afterwards, though it read 0 before.
    pParam->L2R_SetVstParameter(t, c.index, 0.25f, 0);
    EXPECT_FLOAT_EQ(0.25f, pParam->R2L_GetFloat(t, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, VstParameterTest,
    ::testing::Values(
        // fil4's input controls: Enable, Gain (-18 to 18 dB, default 0), ...
        ParameterCase{ "Gain", 1, "Gain", "0", "dB", 0.5f },
        ParameterCase{ "PastTheCount", 1000, "Out of range", "Out of range", "Out of range", 0.0f },
        ParameterCase{ "Negative", -1, "Out of range", "Out of range", "Out of range", 0.0f }),
    RowName());

// The name output gives a VST 2 parameter's whole name, the label of its
// properties, not the name call's eight bytes ("Tone Le").
TEST_F(VstCompanionsTest, ParameterGivesAVst2ParametersWholeName)
{
    // Replaces the LV2 folder set by the fixture, and has to come before LoadPlugin, which is
    // given a bare file name.
    CAppSettings::Instance().m_pluginsFolder = SystemPathFromPosix(VST2_TEST_PLUGINS);
    auto* pPlugin = Make<CInstVst2>(140);
    ASSERT_TRUE(pPlugin->LoadPlugin("paramnames.so")) << pPlugin->GetLoadError();
    auto* pParam = Make<CInstVstParameter>(142);
    ASSERT_NE(nullptr, pParam);
    CFixedSource* pIndex = Source();
    m_h.Link(pPlugin, 0, pParam, 0);
    m_h.Link(pIndex, 0, pParam, 1);
    // Only the first element spells out its type; the list's type is deduced from it and the later
    // braces convert to it.
    for (const auto& [index, name] : { std::pair<int, const char*>{ 0, "Tone Level" }, { 1, "Gain" } })
    {
        pIndex->m_number = index;
        pParam->L2R_TriggerId(m_h.Synth().NewTriggerId(), 1);
        EXPECT_EQ(CString(name), pParam->R2L_GetString(m_h.Synth().NewTriggerId(), 1, nullptr)) << index;
    }
}

TEST_F(VstCompanionsTest, CanDoAnswersAfterLoadingAndFiresOnlyOnAChange)
{
    auto* pPlugin = Make<CInstVst2>(140);
    ASSERT_TRUE(pPlugin->LoadPlugin("http://drobilla.net/plugins/mda/JX10"));
    auto* pCanDo = Make<CInstVstCanDo>(141);
    CFixedSource* pText = Source(ConnString);
    pText->m_text = "receiveVstMidiEvent";
    m_h.Link(pPlugin, 0, pCanDo, 0);
    m_h.Link(pText, 0, pCanDo, 1);
    auto* pCounter = m_h.Add<CTriggerCounter>(m_h.MakeKind({ ConnBoolean }, {}, 961), 30, 0);
    m_h.Link(pCanDo, 1, pCounter, 0);
    // The first answer is worked out here, with no trigger at the text input. It is true and
    // counts as a change, hence one trigger.
    pCanDo->AfterDuplicate();
    EXPECT_TRUE(pCanDo->R2L_GetBoolean(m_h.Synth().NewTriggerId(), 1));
    EXPECT_EQ(1, pCounter->m_count);
    pCanDo->L2R_TriggerId(m_h.Synth().NewTriggerId(), 1);
    EXPECT_EQ(1, pCounter->m_count) << "the same answer fires nothing";
    pText->m_text = "sendVstMidiEvent";
    pCanDo->L2R_TriggerId(m_h.Synth().NewTriggerId(), 1);
    // A change from true to false fires as well, which brings the count to 2.
    EXPECT_FALSE(pCanDo->R2L_GetBoolean(m_h.Synth().NewTriggerId(), 1));
    EXPECT_EQ(2, pCounter->m_count);
}

TEST_F(VstCompanionsTest, ParameterChangeKeepsTheLastIndexAndFiresOnADifferentOne)
{
    auto* pChange = Make<CInstVstParameterChange>(143);
    auto* pCounter = m_h.Add<CTriggerCounter>(m_h.MakeKind({ ConnInt }, {}, 962), 30, 0);
    m_h.Link(pChange, 0, pCounter, 0);
    const uint32_t t = m_h.Synth().NewTriggerId();
    EXPECT_EQ(0, pChange->R2L_GetInt(t, 0));
    // The kept index starts at 0, so a change of parameter 0 is no different index and fires
    // nothing.
    pChange->L2R_SetVstParameter(t, 0, 0.5f, 0);
    EXPECT_EQ(0, pCounter->m_count);
    pChange->L2R_SetVstParameter(t, 7, 0.5f, 0);
    // Same index, other value: only the index is compared. In all, 0 to 0 is silent, 0 to 7 fires,
    // 7 to 7 is silent, so the count is 1.
    pChange->L2R_SetVstParameter(t, 7, 0.1f, 0);
    EXPECT_EQ(7, pChange->R2L_GetInt(t, 0));
    EXPECT_EQ(1, pCounter->m_count);
}

TEST_F(VstCompanionsTest, AVst2PluginsOwnChangesReachParameterChangeAndParameter)
{
    CAppSettings::Instance().m_pluginsFolder = SystemPathFromPosix(VST2_TEST_PLUGINS);
    auto* pPlugin = Make<CInstVst2>(140);
    ASSERT_TRUE(pPlugin->LoadPlugin("good.so")) << pPlugin->GetLoadError();
    auto* pChange = Make<CInstVstParameterChange>(143);
    auto* pParam = Make<CInstVstParameter>(142);
    CFixedSource* pIndex = Source();
    // Not parameter 0: Parameter Change answers 0 before any change, so a report for 0 could not
    // be told from none.
    pIndex->m_number = 1;
    // The two listeners hang on different outputs of the plug-in component, to show that the
    // change goes down both.
    m_h.Link(pPlugin, 1, pChange, 0);
    m_h.Link(pPlugin, 2, pParam, 0);
    m_h.Link(pIndex, 0, pParam, 1);
    // The parameter's texts as the VST 2 plug-in gives them.
    pParam->L2R_TriggerId(m_h.Synth().NewTriggerId(), 1);
    uint32_t t = m_h.Synth().NewTriggerId();
    EXPECT_EQ(CString("Mix"), pParam->R2L_GetString(t, 1, nullptr));
    EXPECT_EQ(CString("1000"), pParam->R2L_GetString(t, 2, nullptr));
    EXPECT_EQ(CString("%"), pParam->R2L_GetString(t, 3, nullptr));
    EXPECT_FLOAT_EQ(1.0f, pParam->R2L_GetFloat(t, 0));
    // The plug-in reports a change of its own (from its editor, say): it is
    // passed on from the main thread down every output.
    auto* pVst = dynamic_cast<CVSTPlugin*>(pPlugin->GetPlugin());
    ASSERT_NE(nullptr, pVst);
    // Called as the plug-in would call its host: 1 is the parameter's index and the last argument
    // its new value. 0.625 is exact in binary.
    CVSTPlugin::HostCallback(pVst->GetEffect(), audioMasterAutomate, 1, 0, nullptr, 0.625f);
    EXPECT_EQ(0, pChange->R2L_GetInt(m_h.Synth().NewTriggerId(), 0)) << "not from inside the plug-in's call";
    ASSERT_TRUE(InitMainThread());
    // Ends as soon as the index arrives. If the limit passes first, the loop just returns and the
    // expectations below fail.
    RunMainLoopUntil([&] { return pChange->R2L_GetInt(m_h.Synth().NewTriggerId(), 0) != 0; }, 2000);
    t = m_h.Synth().NewTriggerId();
    EXPECT_EQ(1, pChange->R2L_GetInt(t, 0));
    EXPECT_FLOAT_EQ(0.625f, pParam->R2L_GetFloat(t, 0));
}

TEST_F(VstCompanionsTest, PluginInfoGivesTheExporterItsInputs)
{
    auto* pInfo = Make<CInstVSTPluginInfo>(427);
    ASSERT_NE(nullptr, pInfo);
    // With nothing linked, the type defaults to an effect and the number read as text is empty,
    // not "0".
    EXPECT_FALSE(pInfo->IsTypeConnected());
    EXPECT_TRUE(pInfo->IsEffect());
    EXPECT_EQ(CString(), pInfo->GetInt3AsString());
    EXPECT_FALSE(pInfo->IsFlagInputConnected());
    CFixedSource* pNumber = Source(ConnInt);
    pNumber->m_number = 3;
    CFixedSource* pText = Source(ConnString);
    pText->m_text = "Text";
    // One source serves all the number inputs: its 3 is read as the type, as the text "3" and,
    // being nonzero, as a flag that is set.
    for (int input : { 0, 3, 6 })
        m_h.Link(pNumber, 0, pInfo, input);
    for (int input : { 1, 2, 4, 5 })
        m_h.Link(pText, 0, pInfo, input);
    EXPECT_TRUE(pInfo->IsTypeConnected());
    EXPECT_FALSE(pInfo->IsEffect()) << "type 3 is not an effect";
    EXPECT_EQ(CString("Text"), pInfo->GetString1());
    EXPECT_EQ(CString("Text"), pInfo->GetString5());
    EXPECT_EQ(CString("3"), pInfo->GetInt3AsString());
    EXPECT_TRUE(pInfo->IsFlagInputConnected());
    EXPECT_TRUE(pInfo->GetFlagInput());
}
}
