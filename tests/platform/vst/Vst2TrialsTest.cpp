// Plug-in trials and what is kept of them: the load trial's answer, name
// and vendor kept by file (a file changed in size or time is tried again,
// an unchanged one is answered without a child), a damaged results file
// ignored and replaced, GTK 2 found in a plug-in's needs without loading
// it, and (on a display) editors refused for GTK 2 or for ending their
// trial's process, and an editor trial that hangs run while the main loop
// goes on, its answer kept for the next editor.
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/vst/ParamListWindow.h"
#include "platform/vst/DlgVstGui.h"
#include "platform/vst/ElfNeeds.h"
#include "platform/vst/TrialResults.h"
#include "platform/vst/VSTPlugin.h"
#include "platform/window/UserInterface.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/CaseNames.h"
#include "tests/support/HeldDisplay.h"
#include "tests/support/TrialResultsFile.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <sstream>
#include <unistd.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
const std::string s_trialsFile = TestTrialResultsFile();

std::string TestPlugin(const std::string& name)
{
    return std::string(VST2_TEST_PLUGINS) + "/" + name + ".so";
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

timespec MtimeOf(const std::string& path)
{
    struct stat st{};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

void SetMtime(const std::string& path, timespec when)
{
    const timespec times[2] = { when, when };
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A folder of its own per test, removed after.
class TrialsFolder
{
public:
    TrialsFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "vst2-trials-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TrialsFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// ---- The load trial kept

struct ChangeCase
{
    std::string name;
    bool growFile;          // one byte more
    bool touchFile;         // a second later
    bool triedAgain;
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class Vst2KeptTrialTest : public ::testing::TestWithParam<ChangeCase>
{
};

// The file first holds the good plug-in, padded; after its trial it holds
// the plug-in without an entry, padded to the same size and given back the
// same time. Only a trial run again can tell: the kept answer says it loads.
TEST_P(Vst2KeptTrialTest, AnUnchangedFileIsAnsweredFromWhatIsKeptAndAChangedOneIsTriedAgain)
{
    const ChangeCase& c = GetParam();
    TrialsFolder folder;
    const std::string path = folder.File("kept.so");
    const std::string good = ReadAll(TestPlugin("good"));
    const std::string noEntry = ReadAll(TestPlugin("noentry"));
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(noEntry.empty());
    const size_t size = std::max(good.size(), noEntry.size()) + 64;
    WriteAll(path, good + std::string(size - good.size(), '\0'));
    const timespec first = MtimeOf(path);

    EXPECT_FALSE(CVSTPlugin::HasKeptLoadTrial(path));
    EXPECT_EQ("kept", GetVst2DisplayName(path).name) << "never tried: its file name";
    EXPECT_FALSE(GetVst2DisplayName(path).known);
    int result = -99;
    EXPECT_EQ("", CVSTPlugin::TryLoad(path, 48000.0, 512, &result));
    EXPECT_EQ(CVSTPlugin::kLoaded, result);
    EXPECT_TRUE(CVSTPlugin::HasKeptLoadTrial(path));
    // The name and vendor came from the trial's child.
    const Vst2DisplayName shown = GetVst2DisplayName(path);
    EXPECT_TRUE(shown.known);
    EXPECT_EQ("Test Gain", shown.name);
    EXPECT_EQ("Schematic Tests", shown.vendor);

    WriteAll(path, noEntry + std::string(size - noEntry.size(), '\0'));
    SetMtime(path, first);
    if (c.growFile)
        WriteAll(path, ReadAll(path) + '\0');
    if (c.touchFile)
        SetMtime(path, timespec{ first.tv_sec + 1, first.tv_nsec });
    if (!c.growFile && !c.touchFile)
        SetMtime(path, first);

    result = -99;
    const std::string refusal = CVSTPlugin::TryLoad(path, 48000.0, 512, &result);
    if (c.triedAgain)
    {
        EXPECT_NE(std::string::npos, refusal.find("neither \"VSTPluginMain\" nor \"main\"")) << refusal;
        EXPECT_EQ(CVSTPlugin::kNoEntry, result);
        EXPECT_FALSE(GetVst2DisplayName(path).known) << "the changed file's name is not known yet";
        // The new answer is kept in turn.
        result = -99;
        EXPECT_EQ(refusal, CVSTPlugin::TryLoad(path, 48000.0, 512, &result));
        EXPECT_EQ(CVSTPlugin::kNoEntry, result);
    }
    else
    {
        EXPECT_EQ("", refusal) << "an unchanged file is not tried again";
        EXPECT_EQ(CVSTPlugin::kLoaded, result);
        EXPECT_EQ("Test Gain", GetVst2DisplayName(path).name);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, Vst2KeptTrialTest,
    ::testing::Values(ChangeCase{ "Unchanged", false, false, false }, ChangeCase{ "Grown", true, false, true },
                      ChangeCase{ "Touched", false, true, true }, ChangeCase{ "GrownAndTouched", true, true, true }),
    RowName());

TEST(Vst2KeptTrialTest, ARefusalIsKeptWithItsCodeAndALoadAnswersIt)
{
    TrialsFolder folder;
    const std::string path = folder.File("nan.so");
    fs::copy_file(TestPlugin("nan"), path);
    CVSTPlugin first(nullptr);
    EXPECT_EQ(CVSTPlugin::kRefused, first.Load(path, 48000.0, 512));
    const std::string reason = first.GetError();
    EXPECT_NE(std::string::npos, reason.find("not finite"));
    // Trying the same file again gives the same answer (from what is kept).
    ASSERT_TRUE(CVSTPlugin::HasKeptLoadTrial(path));
    CVSTPlugin second(nullptr);
    EXPECT_EQ(CVSTPlugin::kRefused, second.Load(path, 48000.0, 512));
    EXPECT_EQ(reason, second.GetError());
    EXPECT_FALSE(second.IsLoaded());
}

// ---- The results file

struct DamageCase
{
    std::string name;
    std::string text;       // "@" stands for the plug-in's real path
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class Vst2TrialsFileTest : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(Vst2TrialsFileTest, ADamagedFileIsIgnoredAndReplacedWhole)
{
    TrialsFolder folder;
    const std::string plugin = folder.File("p.so");
    WriteAll(plugin, "bytes of a plug-in");
    struct stat st{};
    ASSERT_EQ(0, ::stat(plugin.c_str(), &st));
    const std::string real = fs::canonical(plugin).string();
    const std::string key = std::to_string(st.st_size) + "\t" +
                            std::to_string(int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
    std::string text = GetParam().text;
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@'))
        text.replace(at, 1, real + "\t" + key);
    const std::string file = folder.File("trials.txt");
    WriteAll(file, text);

    CTrialResults results(file);
    PluginTrialFacts facts;
    EXPECT_FALSE(results.Find(plugin, &facts)) << "nothing of a damaged file is used";
    EXPECT_TRUE(results.Update(plugin, [](PluginTrialFacts& f) {
        f.loadTried = true;
        f.name = "Named\tWith\\Tab\nAnd line";
    }));
    // Rewritten whole: a fresh reader finds the new facts (and only them).
    CTrialResults again(file);
    ASSERT_TRUE(again.Find(plugin, &facts));
    EXPECT_TRUE(facts.loadTried);
    EXPECT_FALSE(facts.editorTried);
    EXPECT_EQ("Named\tWith\\Tab\nAnd line", facts.name);
    EXPECT_EQ("", facts.vendor);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, Vst2TrialsFileTest,
    ::testing::Values(
        DamageCase{ "Empty", "" },
        DamageCase{ "Binary", std::string("\x7f" "ELF\0\0\x01\xff", 8) },
        DamageCase{ "WrongHeader", "schematic vst2 trials 9\n@\t1\t0\t\t1\tno\tName\tVendor\n" },
        DamageCase{ "FieldMissing", "schematic vst2 trials 1\n@\t1\t0\t\t1\tno\tName\n" },
        DamageCase{ "FieldTooMany", "schematic vst2 trials 1\n@\t1\t0\t\t1\tno\tName\tVendor\textra\n" },
        DamageCase{ "FlagNotABit", "schematic vst2 trials 1\n@\t7\t0\t\t1\tno\tName\tVendor\n" },
        DamageCase{ "CodeOutOfRange", "schematic vst2 trials 1\n@\t1\t99999\t\t1\tno\tName\tVendor\n" },
        DamageCase{ "BadEscape", "schematic vst2 trials 1\n@\t1\t0\t\t1\tno\tNa\\qme\tVendor\n" },
        DamageCase{ "EndsInBackslash", "schematic vst2 trials 1\n@\t1\t0\t\t1\tno\tName\tVendor\\\n" },
        DamageCase{ "RelativePath", "schematic vst2 trials 1\np.so\t1\t2\t1\t0\t\t1\tno\tName\tVendor\n" },
        DamageCase{ "SizeNotANumber", "schematic vst2 trials 1\n/x.so\t1x\t2\t1\t0\t\t1\tno\tName\tVendor\n" },
        // A good line after a damaged one is not used either.
        DamageCase{ "DamageBeforeAGoodLine",
                    "schematic vst2 trials 1\n/x.so\t-1\t2\t1\t0\t\t1\tno\tN\tV\n@\t1\t0\t\t1\tno\tOld\tV\n" }),
    RowName());

TEST(Vst2TrialsFileTest, AWellFormedFileIsReadAndAnotherPluginsLineSurvivesAnUpdate)
{
    TrialsFolder folder;
    const std::string a = folder.File("a.so"), b = folder.File("b.so");
    WriteAll(a, "a");
    WriteAll(b, "bb");
    const std::string file = folder.File("trials.txt");
    {
        CTrialResults results(file);
        ASSERT_TRUE(results.Update(a, [](PluginTrialFacts& f) {
            f.loadTried = true;
            f.loadResult = -4;
            f.loadRefusal = "the plug-in hung";
            f.name = "A";
        }));
        ASSERT_TRUE(results.Update(b, [](PluginTrialFacts& f) {
            f.editorTried = true;
            f.editorRefusal = "its editor needs GTK 2";
        }));
    }
    CTrialResults again(file);
    PluginTrialFacts facts;
    ASSERT_TRUE(again.Find(a, &facts));
    EXPECT_EQ(-4, facts.loadResult);
    EXPECT_EQ("the plug-in hung", facts.loadRefusal);
    EXPECT_EQ("A", facts.name);
    EXPECT_FALSE(facts.editorTried);
    ASSERT_TRUE(again.Find(b, &facts));
    EXPECT_TRUE(facts.editorTried);
    EXPECT_EQ("its editor needs GTK 2", facts.editorRefusal);
    EXPECT_FALSE(facts.loadTried);
    // A plug-in removed since is forgotten at the next write.
    fs::remove(b);
    ASSERT_TRUE(again.Update(a, [](PluginTrialFacts& f) { f.vendor = "V"; }));
    EXPECT_EQ(std::string::npos, ReadAll(file).find("b.so"));
    EXPECT_NE(std::string::npos, ReadAll(file).find("a.so"));
}

// ---- GTK 2 in a plug-in's needs

struct NeedsCase
{
    std::string name;
    std::string file;                   // a test plug-in, or "text" / "cut<n>" (trials_gtk2 cut to n bytes)
    std::vector<std::string> chain;
};
void PrintTo(const NeedsCase& c, std::ostream* os) { *os << c.name; }

class Vst2ElfNeedsTest : public ::testing::TestWithParam<NeedsCase>
{
};

TEST_P(Vst2ElfNeedsTest, TheChainToGtk2IsFoundFromTheFilesAlone)
{
    const NeedsCase& c = GetParam();
    TrialsFolder folder;
    std::string path = TestPlugin(c.file);
    if (c.file == "text")
    {
        path = folder.File("text.so");
        WriteAll(path, "not a shared object\n");
    }
    else if (c.file.rfind("cut", 0) == 0)
    {
        // Beside the stand-ins' folder, so its search path could find them.
        path = TestPlugin("trials_gtk2") + ".cut";
        WriteAll(path, ReadAll(TestPlugin("trials_gtk2")).substr(0, size_t(std::stoi(c.file.substr(3)))));
    }
    EXPECT_EQ(c.chain, FindNeededLibrary(path, "libgtk-x11-2.0.so"));
    const std::string reason = Gtk2NeedReason(path);
    EXPECT_EQ(c.chain.empty(), reason.empty()) << reason;
    if (!c.chain.empty())
    {
        EXPECT_NE(std::string::npos, reason.find("GTK 2 (libgtk-x11-2.0.so.0, through libtrialsmiddle.so)"))
            << reason;
    }
    if (c.file.rfind("cut", 0) == 0)
        fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Vst2ElfNeedsTest,
    ::testing::Values(
        NeedsCase{ "ThroughAMiddleLibrary", "trials_gtk2",
                   { "trials_gtk2.so", "libtrialsmiddle.so", "libgtk-x11-2.0.so.0" } },
        NeedsCase{ "NoGtk2", "good", {} },
        NeedsCase{ "NotElf", "text", {} },
        NeedsCase{ "CutInItsHeader", "cut40", {} },
        NeedsCase{ "CutBeforeItsDynamicSection", "cut600", {} }),
    RowName());

// ---- Editors on a display

// The window's pixels as they are now, saved beside the tests.
bool SaveWindow(GtkWidget* pWindow, const std::string& name)
{
    GdkWindow* pGdk = pWindow ? gtk_widget_get_window(pWindow) : nullptr;
    GdkPixbuf* pPixbuf = pGdk ? gdk_pixbuf_get_from_window(pGdk, 0, 0, gdk_window_get_width(pGdk),
                                                            gdk_window_get_height(pGdk))
                              : nullptr;
    if (!pPixbuf)
        return false;
    const bool saved = gdk_pixbuf_save(pPixbuf, BuildFolderFile(name).string().c_str(), "png", nullptr, nullptr);
    g_object_unref(pPixbuf);
    return saved;
}

class Vst2EditorTrialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    }
};

struct EditorRefusalCase
{
    std::string name;
    std::string file;
    std::string reason;     // a piece of it
    bool atOnce;            // refused without a trial
};
void PrintTo(const EditorRefusalCase& c, std::ostream* os) { *os << c.name; }

class Vst2EditorRefusalTest : public Vst2EditorTrialTest, public ::testing::WithParamInterface<EditorRefusalCase>
{
};

TEST_P(Vst2EditorRefusalTest, TheEditorIsRefusedWithItsReasonTheListShowsAndTheProgramLivesOn)
{
    const EditorRefusalCase c = GetParam();
    EXPECT_EXIT(
        {
            if (!InitUserInterface(true))
                std::_Exit(10);
            CVSTPlugin plugin(nullptr);
            if (plugin.Load(TestPlugin(c.file), 48000.0, 512) != CVSTPlugin::kLoaded)
                std::_Exit(11);
            for (int round = 0; round < 2; round++)
            {
                // The second editor has the first one's answer at once.
                CDlgVstGui editor(plugin);
                if (editor.IsPending() != (round == 0 && !c.atOnce))
                    std::_Exit(12);
                RunMainLoopUntil([&]() { return !editor.IsPending(); }, 15000);
                if (editor.IsEditorOpen() || editor.IsPending())
                    std::_Exit(13);
                if (editor.GetNoUiReason().find(c.reason) == std::string::npos)
                {
                    std::fprintf(stderr, "reason: %s\n", editor.GetNoUiReason().c_str());
                    std::_Exit(14);
                }
                editor.Show();
                RunMainLoopFor(100);
                if (!editor.TakePicture() || editor.GetPictureWidth() <= 0)
                    std::_Exit(15);
                gfx::Bitmap picture(editor.GetPictureWidth(), editor.GetPictureHeight(), editor.GetPictureWidth() * 4,
                                    gfx::PixelFormat32bppARGB,
                                    reinterpret_cast<const uint8_t*>(editor.GetPicture().data()));
                picture.Save(BuildFolderFile("vst2_editor_refused_" + c.name + ".png").string().c_str(), "image/png");
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Editors, Vst2EditorRefusalTest,
    ::testing::Values(EditorRefusalCase{ "NeedsGtk2", "trials_gtk2", "needs GTK 2", true },
                      EditorRefusalCase{ "EndsItsProcess", "trials_editorexits", "exit status 1", false }),
    RowName());

TEST_F(Vst2EditorTrialTest, AHangingEditorTrialLeavesTheMainLoopRunningAndItsAnswerIsKept)
{
    EXPECT_EXIT(
        {
            if (!InitUserInterface(true))
                std::_Exit(10);
            TrialsFolder folder;
            const std::string path = folder.File("hangs.so");
            fs::copy_file(TestPlugin("editorhangs"), path);
            CVSTPlugin plugin(nullptr);
            if (plugin.Load(path, 48000.0, 512) != CVSTPlugin::kLoaded)
                std::_Exit(11);
            using Clock = std::chrono::steady_clock;
            const auto start = Clock::now();
            auto editor = std::make_unique<CDlgVstGui>(plugin);
            if (!editor->IsPending())
                std::_Exit(12);
            // A timer due in 200 ms fires while the trial still runs (it
            // hangs for seconds), and near its time: the loop is not held.
            static Clock::time_point s_fired;
            g_timeout_add(200, [](gpointer) { s_fired = Clock::now(); return G_SOURCE_REMOVE; }, nullptr);
            RunMainLoopUntil([&]() { return s_fired != Clock::time_point() || !editor->IsPending(); }, 15000);
            if (s_fired == Clock::time_point() || !editor->IsPending())
                std::_Exit(13);
            if (s_fired - start > std::chrono::milliseconds(2000))
                std::_Exit(14);
            // Shown while on trial: the window says the editor is tried.
            editor->Show();
            RunMainLoopFor(100);
            if (!editor->IsPending() || !SaveWindow(editor->GetWindow(), "vst2_editor_trial_waiting.png"))
                std::_Exit(22);
            RunMainLoopUntil([&]() { return !editor->IsPending(); }, 15000);
            if (editor->IsPending() || editor->IsEditorOpen() ||
                editor->GetNoUiReason().find("hung") == std::string::npos || !editor->GetList() ||
                editor->GetList()->GetCount() != 2)
                std::_Exit(15);
            if (!editor->IsVisible())
                std::_Exit(16);
            const std::string reason = editor->GetNoUiReason();
            const std::string note = editor->GetList()->GetNote();
            editor.reset();
            // The next editor of the same file needs no trial, and its list
            // says why as the first one's did.
            CDlgVstGui next(plugin);
            if (next.IsPending() || next.GetNoUiReason() != reason || !next.GetList() ||
                next.GetList()->GetCount() != 2 || next.GetList()->GetNote() != note ||
                note.find(reason) == std::string::npos)
                std::_Exit(17);
            // A trial stopped by its editor going says nothing of the
            // plug-in: nothing is kept and no child is left behind.
            const std::string other = folder.File("hangs2.so");
            fs::copy_file(TestPlugin("editorhangs"), other);
            CVSTPlugin second(nullptr);
            if (second.Load(other, 48000.0, 512) != CVSTPlugin::kLoaded)
                std::_Exit(18);
            const auto goneStart = Clock::now();
            {
                CDlgVstGui gone(second);
                if (!gone.IsPending())
                    std::_Exit(19);
            }
            if (Clock::now() - goneStart > std::chrono::milliseconds(2500))
                std::_Exit(20);
            PluginTrialFacts facts;
            if (CTrialResults::Instance().Find(other, &facts) && facts.editorTried)
                std::_Exit(21);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Whether a process is gone (or only a zombie waiting for a parent that
// adopted it to reap it).
bool ProcessGone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

TEST_F(Vst2EditorTrialTest, AProgramEndingDuringAnEditorTrialLeavesNoTrialProcess)
{
    TrialsFolder folder;
    // The child runs this test again from its start: it finds the parent's
    // file through the environment.
    if (!std::getenv("VST2_TRIALS_PIDS_FILE"))
        ::setenv("VST2_TRIALS_PIDS_FILE", folder.File("pids.txt").c_str(), 1);
    const std::string pids = std::getenv("VST2_TRIALS_PIDS_FILE");
    EXPECT_EXIT(
        {
            if (!InitUserInterface(true))
                std::_Exit(10);
            const std::string path = folder.File("hangs.so");
            fs::copy_file(TestPlugin("editorhangs"), path);
            auto* pPlugin = new CVSTPlugin(nullptr);
            if (pPlugin->Load(path, 48000.0, 512) != CVSTPlugin::kLoaded)
                std::_Exit(11);
            auto* pEditor = new CDlgVstGui(*pPlugin);
            if (!pEditor->IsPending())
                std::_Exit(12);
            // The trial's child is a child of one of this process's threads.
            std::string found;
            for (int wait = 0; wait < 100 && found.empty(); wait++)
            {
                RunMainLoopFor(20);
                for (const auto& task : fs::directory_iterator("/proc/self/task"))
                {
                    std::ifstream children(task.path() / "children");
                    std::string line;
                    std::getline(children, line);
                    found += line;
                }
            }
            if (found.empty())
                std::_Exit(13);
            WriteAll(pids, found);
            std::_Exit(0);      // ends with the trial still running
        },
        ::testing::ExitedWithCode(0), "");
    std::istringstream listed(ReadAll(pids));
    std::vector<pid_t> children;
    for (pid_t pid; listed >> pid;)
        children.push_back(pid);
    ASSERT_FALSE(children.empty());
    for (const pid_t pid : children)
    {
        bool gone = false;
        for (int wait = 0; wait < 300 && !gone; wait++)
        {
            gone = ProcessGone(pid);
            if (!gone)
                ::usleep(10000);
        }
        EXPECT_TRUE(gone) << "trial process " << pid << " outlived its program";
        if (!gone)
            ::kill(pid, SIGKILL);
    }
    ::unsetenv("VST2_TRIALS_PIDS_FILE");
}
}
