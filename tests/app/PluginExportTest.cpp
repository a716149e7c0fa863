// The plug-in export as the schematic window's button starts it, the
// dialogs answered in place of the user: the kind the dialog starts with,
// Cancel touching no file, a name cleaned to a file name while the document
// keeps it as typed, the alternate create marked in the document, a name
// that cleans to nothing writing nothing, and the overwrite question (No
// keeps the binary; its box stops the asking), the VST 2 format writing one
// shared object with the VST 2 entry and being the next export's format.
// The export flag is up during the export and down after it.
#include "app/Exporter.h"
#include "app/OverwriteFileDlg.h"
#include "app/VSTDlg.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "core/InstFactory.h"
#include "plugin/PluginInstance.h"
#include "plugin/PluginPayload.h"
#include "platform/ui/MessageService.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"
#include "settings/ProcessFlags.h"

#include "core/ModuleTestSupport.h"
#include "support/AppTestSupport.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace
{
constexpr int kMonoIn = 75;
constexpr int kMonoOut = 76;
constexpr int kMidiIn = 73;

class PluginExportTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
    }

    void SetUp() override
    {
        ASSERT_FALSE(m_folder.Path().empty());
        // The dialog takes only a folder that exists.
        std::filesystem::create_directories(m_folder / "plugins");
        m_exporter.SetPluginShellPath(SystemPathFromPosix(LV2SHELL_PATH));
        m_exporter.SetVstShellPath(SystemPathFromPosix(VSTSHELL_PATH));
        CAppSettings::Instance().m_warnOverwrites = true;
        CAppSettings::Instance().m_lastPluginFormat = CVSTDlg::kFormatLv2;
    }

    void TearDown() override
    {
        CScriptedAnswer<CVSTDlg>::Set(nullptr);
        CScriptedAnswer<COverwriteFileDlg>::Set(nullptr);
    }

    CInstCustom* Module(std::initializer_list<int> inputs, std::initializer_list<int> outputs, const char* caption)
    {
        CInstCustom* pTop = PlaceModule(m_synth.GetRootModule(), 10, 10, caption);
        int y = 0;
        for (int kind : inputs)
            Place(pTop, kind, 2, y += 4);
        y = 0;
        for (int kind : outputs)
            Place(pTop, kind, 40, y += 4);
        return pTop;
    }

    // The dialog answered with name, the test's folder and id "Ex1}" (and
    // the format, when one is given).
    void Answer(const char* name, intptr_t command, int format = -1)
    {
        const CString folder = m_folder.SystemPath("plugins");
        CScriptedAnswer<CVSTDlg>::Set([this, name, command, folder, format](CVSTDlg& dlg) {
            m_seenKind = dlg.m_kind;
            m_seenFormat = dlg.m_format;
            if (format >= 0)
                dlg.m_format = format;
            m_flagDuringDialog = IsExportInProgress();
            dlg.m_name = name;
            dlg.m_folder = folder;
            dlg.m_pluginId = "Ex1}";
            dlg.m_vendor = "Tests";
            dlg.m_version = "x";
            return command;
        });
    }

    CPluginDocumentFields DocumentOf(const std::string& binary)
    {
        std::vector<uint8_t> document;
        CString error;
        CPluginDocumentFields fields;
        EXPECT_TRUE(ReadPluginPayload(binary, &document, &error)) << error.Std();
        EXPECT_TRUE(ReadPluginDocumentFields(document, &fields, &error)) << error.Std();
        return fields;
    }

    CSynth m_synth;
    CAppTempFolder m_folder;
    CExporter m_exporter;
    int m_seenKind = -1;
    int m_seenFormat = -1;
    bool m_flagDuringDialog = false;
};

TEST_F(PluginExportTest, CancelTouchesNoFileAndTheInstrumentShapeStartsAsInstrument)
{
    CInstCustom* pSynthModule = Module({ kMidiIn }, { kMonoOut, kMonoOut }, "Synth");
    Answer("Synth", IDCANCEL);
    m_exporter.ExportVstPlugin(pSynthModule);
    EXPECT_EQ(kPluginKindInstrument, m_seenKind);
    EXPECT_TRUE(m_flagDuringDialog);
    EXPECT_FALSE(IsExportInProgress());
    EXPECT_TRUE(std::filesystem::is_empty(m_folder / "plugins"));
    EXPECT_TRUE(m_exporter.GetLastPluginBundle().IsEmpty());

    CInstCustom* pEffect = Module({ kMonoIn, kMonoIn }, { kMonoOut, kMonoOut }, "Effect");
    m_exporter.ExportVstPlugin(pEffect);
    EXPECT_EQ(kPluginKindEffect, m_seenKind);
}

TEST_F(PluginExportTest, AlternateCreateWritesTheBundleUnderTheCleanedName)
{
    CInstCustom* pEffect = Module({ kMonoIn, kMonoIn }, { kMonoOut, kMonoOut }, "Effect");
    Answer("a:b", CVSTDlg::kCreateAlternateId);
    m_exporter.ExportVstPlugin(pEffect);
    EXPECT_FALSE(IsExportInProgress());
    const std::string bundle = m_folder / "plugins/ab.lv2";
    EXPECT_EQ(SystemPathFromPosix(bundle), m_exporter.GetLastPluginBundle());
    for (const char* file : { "ab.so", "ab.ttl", "manifest.ttl" })
        EXPECT_TRUE(std::filesystem::exists(bundle + "/" + file)) << file;
    const CPluginDocumentFields fields = DocumentOf(bundle + "/ab.so");
    EXPECT_EQ(CString("a:b"), fields.m_name) << "the document keeps the name as typed";
    EXPECT_EQ(1, fields.m_alternateCreate);
    EXPECT_EQ(0, fields.m_instrument);
    EXPECT_EQ(0, fields.m_version) << "version \"x\"";
    EXPECT_EQ(CString("a:b"), m_synth.GetExportedName());
}

// A host reads the bundle as whoever runs it (a system-wide folder, another
// user's session): the descriptions are as readable as the binary beside
// them, 0666 less the umask, not private to the exporting user.
TEST_F(PluginExportTest, TheDescriptionsAreAsReadableAsTheBinary)
{
    CInstCustom* pEffect = Module({ kMonoIn, kMonoIn }, { kMonoOut, kMonoOut }, "Effect");
    Answer("Effect", IDOK);
    const mode_t saved = ::umask(022);
    m_exporter.ExportVstPlugin(pEffect);
    ::umask(saved);
    const std::string bundle = m_folder / "plugins/Effect.lv2";
    using std::filesystem::perms;
    const perms readable = perms::owner_read | perms::group_read | perms::others_read;
    for (const char* file : { "Effect.so", "Effect.ttl", "manifest.ttl" })
    {
        const perms mode = std::filesystem::status(bundle + "/" + file).permissions();
        EXPECT_EQ(readable, mode & readable) << file;
        EXPECT_EQ(perms::none, mode & (perms::group_write | perms::others_write)) << file;
    }
    for (const char* file : { "Effect.ttl", "manifest.ttl" })
        EXPECT_EQ(perms(0644), std::filesystem::status(bundle + "/" + file).permissions()) << file;
}

TEST_F(PluginExportTest, NameOfSeparatorsOnlyWritesNothing)
{
    CInstCustom* pEffect = Module({ kMonoIn }, { kMonoOut }, "Effect");
    Answer("///", IDOK);
    m_exporter.ExportVstPlugin(pEffect);
    EXPECT_TRUE(m_exporter.GetLastPluginBundle().IsEmpty());
    EXPECT_TRUE(std::filesystem::is_empty(m_folder / "plugins"));
    EXPECT_FALSE(IsExportInProgress());
}

TEST_F(PluginExportTest, OverwriteQuestionNoKeepsTheBinaryAndItsBoxStopsTheAsking)
{
    CInstCustom* pEffect = Module({ kMonoIn }, { kMonoOut }, "Effect");
    Answer("Effect", IDOK);
    m_exporter.ExportVstPlugin(pEffect);
    const std::string binary = m_folder / "plugins/Effect.lv2/Effect.so";
    ASSERT_TRUE(std::filesystem::exists(binary));
    const Bytes first = ReadBytes(binary);

    int asked = 0;
    CScriptedAnswer<COverwriteFileDlg>::Set([&asked](COverwriteFileDlg& question) {
        asked++;
        question.m_dontAsk = 1;
        return intptr_t(IDCANCEL);
    });
    Place(pEffect, kMonoIn, 2, 30);         // a change the next document would carry
    m_exporter.ExportVstPlugin(pEffect);
    EXPECT_EQ(1, asked);
    EXPECT_TRUE(first == ReadBytes(binary)) << "No leaves the binary as it was";
    EXPECT_FALSE(CAppSettings::Instance().m_warnOverwrites);

    m_exporter.ExportVstPlugin(pEffect);
    EXPECT_EQ(1, asked) << "not asked again";
    EXPECT_FALSE(first == ReadBytes(binary));
    EXPECT_FALSE(IsExportInProgress());
}

TEST_F(PluginExportTest, TheVst2FormatWritesOneSharedObjectAndStaysTheChoice)
{
    CInstCustom* pEffect = Module({ kMonoIn, kMonoIn }, { kMonoOut, kMonoOut }, "Effect");
    Answer("a:b", IDOK, CVSTDlg::kFormatVst2);
    m_exporter.ExportVstPlugin(pEffect);
    EXPECT_EQ(CVSTDlg::kFormatLv2, m_seenFormat) << "the dialog starts with LV2";
    EXPECT_FALSE(IsExportInProgress());
    const std::string binary = m_folder / "plugins/ab.so";
    EXPECT_EQ(SystemPathFromPosix(binary), m_exporter.GetLastPluginBundle());
    EXPECT_FALSE(std::filesystem::exists(m_folder / "plugins/ab.lv2"));
    const CPluginDocumentFields fields = DocumentOf(binary);
    EXPECT_EQ(CString("a:b"), fields.m_name);
    EXPECT_EQ(CString("Ex1}"), fields.m_pluginId);
    // The binary has the VST 2 entry under both names and no LV2 one.
    void* pLibrary = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, pLibrary) << dlerror();
    EXPECT_NE(nullptr, dlsym(pLibrary, "VSTPluginMain"));
    EXPECT_NE(nullptr, dlsym(pLibrary, "main"));
    EXPECT_EQ(nullptr, dlsym(pLibrary, "lv2_descriptor"));
    dlclose(pLibrary);

    // The next export starts with the format chosen.
    Answer("Again", IDCANCEL);
    m_exporter.ExportVstPlugin(pEffect);
    EXPECT_EQ(CVSTDlg::kFormatVst2, m_seenFormat);
}
}

namespace
{
std::vector<std::string>& Messages()
{
    static std::vector<std::string> s_messages;
    return s_messages;
}

void KeepMessage(const CString& text, unsigned, const CString&)
{
    Messages().push_back(text.Std());
}

// HOME pointed into the test's folder for one test, and the settings the
// export writes put back.
class CScopedHome
{
public:
    explicit CScopedHome(const std::string& home)
        : m_saved(std::getenv("HOME") ? std::getenv("HOME") : ""),
          m_folder(CAppSettings::Instance().m_pluginsFolder),
          m_format(CAppSettings::Instance().m_lastPluginFormat)
    {
        std::filesystem::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        SetMessageSink(KeepMessage);
        Messages().clear();
    }
    ~CScopedHome()
    {
        ::setenv("HOME", m_saved.c_str(), 1);
        SetMessageSink(nullptr);
        CAppSettings::Instance().m_pluginsFolder = m_folder;
        CAppSettings::Instance().m_lastPluginFormat = m_format;
    }

private:
    std::string m_saved;
    CString m_folder;
    int m_format;
};
}

// A VST 2 plug-in written into the LV2 folder is found by no host (and lilv
// complains about it at every listing): without a folder the user chose, a
// VST 2 export goes to ~/.vst, which stays out of the "Plugins Folder"
// setting; a chosen folder is kept for either format. The message after the
// export names the file or bundle written; the name starts as the module's.
TEST_F(PluginExportTest, Vst2ExportsGoToTheUsersVstFolderUnlessTheUserChoseOneAndSayWhere)
{
    const std::string home = m_folder / "home";
    const std::string chosen = m_folder / "plugins";
    struct Case
    {
        const char* what;
        bool chosenFolder;          // the "Plugins Folder" set by the user, else the default
        int format;
        std::string written;        // below home or the chosen folder
    };
    const Case cases[] = {
        { "VST 2, default folder", false, CVSTDlg::kFormatVst2, home + "/.vst/Echo Box.so" },
        { "LV2, default folder", false, CVSTDlg::kFormatLv2, home + "/.lv2/Echo Box.lv2" },
        { "VST 2, chosen folder", true, CVSTDlg::kFormatVst2, chosen + "/Echo Box.so" },
        { "LV2, chosen folder", true, CVSTDlg::kFormatLv2, chosen + "/Echo Box.lv2" },
    };
    CInstCustom* pEffect = Module({ kMonoIn, kMonoIn }, { kMonoOut, kMonoOut }, "Echo Box");
    for (const Case& c : cases)
    {
        CScopedHome scope(home);
        CAppSettings& settings = CAppSettings::Instance();
        settings.m_pluginsFolder = c.chosenFolder ? m_folder.SystemPath("plugins") : DefaultPluginsFolder();
        CreateFolderPath(settings.m_pluginsFolder);
        const CString settingBefore = settings.m_pluginsFolder;
        // The format of the export before: the dialog starts with it.
        settings.m_lastPluginFormat = c.format;
        CString seenName, seenFolder;
        CScriptedAnswer<CVSTDlg>::Set([&](CVSTDlg& dlg) {
            seenName = dlg.m_name;
            seenFolder = dlg.m_folder;
            dlg.m_pluginId = "Ex1}";
            return intptr_t(IDOK);
        });
        m_synth.SetExportedModule(nullptr);
        m_exporter.ExportVstPlugin(pEffect);
        EXPECT_EQ(CString("Echo Box"), seenName) << c.what;
        EXPECT_TRUE(std::filesystem::exists(c.written)) << c.what << ": " << seenFolder.Std();
        EXPECT_EQ(SystemPathFromPosix(c.written), m_exporter.GetLastPluginBundle()) << c.what;
        EXPECT_EQ(settingBefore, settings.m_pluginsFolder) << c.what;
        ASSERT_EQ(1u, Messages().size()) << c.what;
        EXPECT_NE(std::string::npos, Messages()[0].find(c.written)) << Messages()[0];
        std::filesystem::remove_all(home);
    }
}
