// A stored module record exported by build_example --module and loaded as
// the run-time loads its payload, headless: the three-level panel
// schematic keeps its wireless links (a value sent into a Wireless Out
// reaches every receiver), the title comes from the module's caption
// ("Application" for none), and the document's close leaves no port open.
// The preset schematic's stored path names its top module's manager, whose
// lists are numbered once the load is done.
// The builder is found beside this test's build folder
// (SCHEMATIC_BUILD_EXAMPLE and SCHEMATIC_RUNTIME override).
#include "app/ExeApp.h"
#include "app/ExeDocument.h"
#include "app/MainFrame.h"
#include "components/Registry.h"
#include "components/data/InstPresetManager.h"
#include "components/data/InstPresetParams.h"
#include "components/data/InstWirelessOut.h"
#include "core/InstFactory.h"
#include "core/InstWirelessIn.h"
#include "settings/ProcessFlags.h"

#include "core/ModuleTestSupport.h"

#include "support/AppTestSupport.h"
#include "support/BuiltPrograms.h"
#include "components/data/DataTestSupport.h"

namespace
{
constexpr int kFloatConstant = 11;

// Every visible Wireless Out of the module tree, depth first.
void CollectSenders(CInstCustom* pModule, std::vector<CInstWirelessOut*>& found)
{
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        CInst* p = pContents->GetInstAt(i);
        if (p->IsWirelessOut())
            found.push_back(static_cast<CInstWirelessOut*>(p));
        else if (p->IsModule())
            CollectSenders(static_cast<CInstCustom*>(p), found);
    }
}

class ExportedModuleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
    }

    void SetUp() override
    {
        m_programs = FindBuiltPrograms();
        if (!m_programs.found)
        {
            if (m_programs.required)
                FAIL() << "missing " << m_programs.buildExample << " or " << m_programs.runtime;
            GTEST_SKIP() << "build_example and runtime are not built in this folder";
        }
        ASSERT_FALSE(m_folder.Path().empty());
    }

    void TearDown() override
    {
        SetApplicationMode(false);
        FreeSchematicFile();
    }

    // The module record exported as a program, whose payload this process
    // then takes as its own.
    void ExportAndTakePayload(const std::filesystem::path& record)
    {
        const std::string program = m_folder / "program";
        const CProcessResult built = RunCommand(ShellQuoted(m_programs.buildExample) + " --runtime " + ShellQuoted(m_programs.runtime) +
                                                " --module " + ShellQuoted(record.string()) + " --out " +
                                                ShellQuoted(program) + " 2>&1");
        ASSERT_EQ(0, built.exitCode) << built.output;
        ASSERT_TRUE(m_app.LoadPayload(m_folder.SystemPath("program")));
        ASSERT_NE(nullptr, GetSchematicFile());
    }

    CAppTempFolder m_folder;
    CEXEApp m_app;
    CMessageRecorder m_messages;
    CBuiltPrograms m_programs;
};
}

TEST_F(ExportedModuleTest, PanelsThreeLevelKeepsItsWirelessLinksAndItsTitle)
{
    ASSERT_NO_FATAL_FAILURE(ExportAndTakePayload(DataPath("schematic/panels-three-level.mod")));
    CEXEDoc doc;
    doc.LoadFromPayload();
    ASSERT_TRUE(doc.HasTopModule());
    EXPECT_EQ(0u, m_messages.GetCount()) << "every stored receiver path resolves";

    CInstCustom* pTop = doc.GetTopModule();
    EXPECT_EQ(pTop->GetCaption().IsEmpty() ? CString("Application") : pTop->GetCaption(), doc.GetTitle());
    CMainFrame frame;
    doc.UpdateTitle(frame);
    EXPECT_EQ(doc.GetTitle(), frame.GetTitle());
    EXPECT_EQ(&doc, frame.GetDocument());

    std::vector<CInstWirelessOut*> senders;
    CollectSenders(pTop, senders);
    ASSERT_EQ(2u, senders.size());
    for (CInstWirelessOut* pSender : senders)
        EXPECT_EQ(2, pSender->GetReceiverCount()) << pSender->GetCaption().Std();

    // A value into the Float sender: every receiver answers it.
    CInstWirelessOut* pLevel = senders[0];
    ASSERT_EQ(CString("level"), pLevel->GetCaption());
    CInst* pValue = Place(pTop, kFloatConstant, 2, 30, "value");
    CStringArray text;
    text.Add("7.25");
    pValue->SetEditText(&text);
    ASSERT_NE(nullptr, pTop->AddLink(pValue, pLevel, 0, 0));
    for (int i = 0; i < pLevel->GetReceiverCount(); i++)
        EXPECT_FLOAT_EQ(7.25f, pLevel->GetReceiver(i)->GetOutputAt(0)->R2L_GetFloat(pValue->NewTriggerId())) << "receiver " << i;
}

TEST_F(ExportedModuleTest, PresetComponentsNameTheirTopManagerAndNumberItsParametersAfterTheLoad)
{
    ASSERT_NO_FATAL_FAILURE(ExportAndTakePayload(DataPath("schematic/preset-components.mod")));
    CEXEDoc doc;
    doc.LoadFromPayload();
    ASSERT_TRUE(doc.HasTopModule());
    EXPECT_EQ(0u, m_messages.GetCount()) << "the stored manager path resolves";

    CInstCustom* pTop = doc.GetTopModule();
    auto* pManager = dynamic_cast<CInstPresetManager*>(doc.GetPresetManager());
    ASSERT_NE(nullptr, pManager) << "the exported stream names the manager";
    EXPECT_EQ(CString("presets"), pManager->GetCaption());
    EXPECT_EQ(pManager, pTop->GetOwnPresetManager());
    // Numbered after the load: vol, and cutoff inside "voice" through the
    // child route; the title behind the section as a string.
    EXPECT_EQ(2u, pManager->GetPresetEntries().size());
    EXPECT_EQ(2u, pManager->GetAutomationEntries().size());
    EXPECT_EQ(1u, pManager->GetStringParams().size());

    // The stored program names reach the manager's outputs, and a program
    // change reaches the sub-module's parameter.
    auto text = [pManager](int out) { return pManager->GetOutputAt(short(out))->R2L_GetString(pManager->NewTriggerId()); };
    EXPECT_STREQ("PRESET prog=0/2 total=3", text(0));
    EXPECT_STREQ("Program 1", text(2));
    EXPECT_STREQ("Program 1\r\nProgram 2\r\nProgram 3", text(3));
    pManager->ChangeProgram(2, true, false);
    EXPECT_STREQ("Program 3", text(2));
    auto* pVoice = dynamic_cast<CInstCustom*>(Named(pTop, "voice"));
    ASSERT_NE(nullptr, pVoice);
    auto* pCutoff = dynamic_cast<CInstPreset*>(Named(pVoice, "cutoff"));
    ASSERT_NE(nullptr, pCutoff);
    EXPECT_FLOAT_EQ(0.75f, pCutoff->GetValue());
}
