// The plug-in component's trials as a schematic's load meets them: a load
// trial that hangs leaves the main loop running (its timers fire during
// the load) and its refusal is kept, so the next load of the same file
// takes no trial; an editor trial that hangs runs while the load goes on,
// and the next schematic holding the plug-in opens its editor (here: the
// list with the reason) at once; a component deleted from the main loop
// while its plug-in is tried is left alone by its load, whose trial's
// answer is still kept. Each runs in a child process (GTK, the
// main thread and the trials stay out of the other tests).
#include "CodeEditFixture.h"

#include "components/stream/InstVst2.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/vst/DlgVstGui.h"
#include "platform/window/UserInterface.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"
#include "tests/platform/graphics/GraphicsTestSupport.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/HeldDisplay.h"
#include "tests/support/TrialResultsFile.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
const std::string s_trialsFile = TestTrialResultsFile();
using Clock = std::chrono::steady_clock;

class Vst2TrialsComponentTest : public CodeEditFixture
{
protected:
    void SetUp() override { ::testing::FLAGS_gtest_death_test_style = "threadsafe"; }

    // A plugins folder of its own holding a copy of a test plug-in (a new
    // file, so never tried before), and the record a schematic keeps of a
    // component hosting it.
    void PrepareFolder(const std::string& plugin, const std::string& file)
    {
        std::string pattern = (fs::temp_directory_path() / "vst2-component-trials-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::_Exit(3);
        m_folder = pattern;
        fs::copy_file(std::string(VST2_TEST_PLUGINS) + "/" + plugin + ".so", m_folder + "/" + file);
        CAppSettings::Instance().m_pluginsFolder = SystemPathFromPosix(m_folder);
        unsetenv("VST_PATH");
        CArchive out(&m_record, CArchive::store);
        out << int32_t(0) << CString(file.c_str()) << uint8_t(3) << uint8_t(3);
        out.Close();
    }

    // A component loaded from the record, as a schematic's load makes it;
    // *pTook: how long its load held the caller.
    CInstVst2* LoadFromRecord(Clock::duration* pTook)
    {
        CInst* pInst = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), 140, 0, 0);
        m_h.Module()->GetContents()->AddInstance(pInst);
        auto* p = dynamic_cast<CInstVst2*>(pInst);
        s_loading = p;
        m_record.SeekToBegin();
        CArchive in(&m_record, CArchive::load);
        const auto start = Clock::now();
        p->LoadData(in, 0);
        *pTook = Clock::now() - start;
        return p;
    }

    // A GLib timer due in 200 ms: when it fired. It also notes whether the
    // component being loaded was trying its plug-in then, and saves its
    // face as it was (named face, when not empty).
    static Clock::time_point* StartTimer(const std::string& face)
    {
        static Clock::time_point s_fired;
        static std::string s_face;
        s_fired = Clock::time_point();
        s_face = face;
        s_sawTrying = false;
        g_timeout_add(
            200,
            [](gpointer) {
                s_fired = Clock::now();
                s_sawTrying = s_loading && s_loading->IsTrying();
                if (s_loading && !s_face.empty())
                    SaveFace(*s_loading, s_face);
                return G_SOURCE_REMOVE;
            },
            nullptr);
        return &s_fired;
    }

    static void SaveFace(CInstVst2& component, const std::string& name)
    {
        constexpr float kZoom = 12.0f;
        int x, y, w, h;
        component.GetRect(&x, &y, &w, &h, kZoom);
        auto canvas = gfxtest::Canvas(x + w + 24, y + h + 24, 0xFF505050);
        {
            gfx::Graphics g(canvas.get());
            component.Draw(g, kZoom, nullptr, nullptr);
        }
        canvas->Save(BuildFolderFile(name).c_str(), "image/png");
    }

    static inline CInstVst2* s_loading = nullptr;
    static inline bool s_sawTrying = false;

    void TearDown() override
    {
        if (!m_folder.empty())
        {
            std::error_code ignored;
            fs::remove_all(m_folder, ignored);
        }
    }

    std::string m_folder;
    CMemFile m_record;
};

TEST_F(Vst2TrialsComponentTest, ALoadTrialThatHangsLeavesTheMainLoopRunningAndItsRefusalIsKept)
{
    EXPECT_EXIT(
        {
            if (!InitMainThread())
                std::_Exit(10);
            PrepareFolder("hangprocess", "hangs.so");
            const Clock::time_point* pFired = StartTimer("vst2_component_trying.png");
            const auto before = Clock::now();
            Clock::duration took{};
            CInstVst2* p = LoadFromRecord(&took);
            // The trial hung for its whole time; the timer fired during it,
            // near its time, and saw the component trying its plug-in.
            if (took < std::chrono::seconds(4))
                std::_Exit(11);
            if (*pFired == Clock::time_point() || *pFired - before > std::chrono::milliseconds(2000) ||
                !s_sawTrying)
                std::_Exit(12);
            if (p->GetPlugin() || !p->HasLoadFailed() || p->IsTrying() ||
                std::string(p->GetLoadError().GetString()).find("hung") == std::string::npos)
            {
                std::fprintf(stderr, "error: %s\n", p->GetLoadError().GetString());
                std::_Exit(13);
            }
            if (p->GetInputCount() != 3 || p->GetOutputCount() != 3)
                std::_Exit(14);
            // The next schematic with the same file: the kept refusal,
            // without a trial (a trial would hang for seconds again).
            CInstVst2* q = LoadFromRecord(&took);
            if (took > std::chrono::milliseconds(2500))
                std::_Exit(15);
            if (q->GetPlugin() || q->GetLoadError() != p->GetLoadError())
                std::_Exit(16);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Vst2TrialsComponentTest, ASchematicWhoseEditorTrialHangsOpensAgainWithoutWaitingForIt)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
    EXPECT_EXIT(
        {
            if (!InitUserInterface(true))
                std::_Exit(10);
            PrepareFolder("editorhangs", "hangs.so");
            const auto before = Clock::now();
            const Clock::time_point* pFired = StartTimer("");
            Clock::duration took{};
            CInstVst2* p = LoadFromRecord(&took);
            // Loaded; its editor is on trial while the load has returned.
            auto* pEditor = dynamic_cast<CDlgVstGui*>(p->GetEditor());
            if (!p->GetPlugin() || !pEditor)
                std::_Exit(11);
            if (!pEditor->IsPending() || took > std::chrono::milliseconds(2500))
                std::_Exit(12);
            RunMainLoopUntil([&]() { return *pFired != Clock::time_point(); }, 2500);
            if (*pFired == Clock::time_point() || !pEditor->IsPending() ||
                *pFired - before > std::chrono::milliseconds(2500))
                std::_Exit(13);
            RunMainLoopUntil([&]() { return !pEditor->IsPending(); }, 15000);
            const std::string reason = pEditor->GetNoUiReason();
            if (pEditor->IsEditorOpen() || reason.find("hung") == std::string::npos)
            {
                std::fprintf(stderr, "reason: %s\n", reason.c_str());
                std::_Exit(14);
            }
            // The second opening: both trials' answers are kept; the editor
            // is refused with the same reason at once.
            CInstVst2* q = LoadFromRecord(&took);
            auto* pSecond = dynamic_cast<CDlgVstGui*>(q->GetEditor());
            if (!q->GetPlugin() || !pSecond || pSecond->IsPending() || pSecond->GetNoUiReason() != reason)
                std::_Exit(15);
            if (took > std::chrono::milliseconds(2500))
                std::_Exit(16);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Vst2TrialsComponentTest, AComponentDeletedWhileItsPluginIsTriedIsLeftAlone)
{
    EXPECT_EXIT(
        {
            if (!InitMainThread())
                std::_Exit(10);
            PrepareFolder("hangprocess", "hangs.so");
            // The component goes from the main loop while its load waits
            // for the trial (as a person's delete would): the load then
            // returns without touching it.
            static CInstVst2* s_victim = nullptr;
            static CStreamHarness* s_harness = nullptr;
            s_harness = &m_h;
            g_timeout_add(
                200,
                [](gpointer) {
                    if (s_victim && s_victim->IsTrying())
                    {
                        s_harness->Module()->GetContents()->RemoveInst(s_victim);
                        delete s_victim;
                        s_victim = nullptr;
                    }
                    return G_SOURCE_REMOVE;
                },
                nullptr);
            CInst* pInst = CreateInstByType(m_h.Module(), &m_h.Synth(), m_h.Module(), 140, 0, 0);
            m_h.Module()->GetContents()->AddInstance(pInst);
            s_victim = dynamic_cast<CInstVst2*>(pInst);
            m_record.SeekToBegin();
            CArchive in(&m_record, CArchive::load);
            pInst->LoadData(in, 0);
            if (s_victim)
                std::_Exit(11);     // the timer did not find it trying
            // The trial's answer was still kept for the next load.
            Clock::duration took{};
            CInstVst2* q = LoadFromRecord(&took);
            if (q->GetPlugin() || took > std::chrono::milliseconds(2500) ||
                std::string(q->GetLoadError().GetString()).find("hung") == std::string::npos)
                std::_Exit(12);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
}
