// build_example: builds the example schematic "Sine 440" through the core
// API (a 440 Hz sine into both inputs of an ASIO Out on the driver named on
// the command line, with a front panel), or reads a stored module record,
// and exports it through the program exporter as a copy of the run-time
// that carries it, answering the export dialog itself. No window, no sound:
// the run-time plays it. Nothing of the schematic runs here (its After Load
// components fire in the run-time only).
#include "settings/AppSettings.h"
#include "settings/AppFolders.h"
#include "app/EXEDlg.h"
#include "app/Exporter.h"
#include "app/OverwriteFileDlg.h"
#include "audio/AsioDriverHost.h"
#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "components/io/AsioOut.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstGuiObject.h"
#include "core/InstOptionSelector.h"
#include "core/LibraryWarnings.h"
#include "core/ModuleContents.h"
#include "platform/audio/AudioDriverSimulated.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/File.h"
#include "platform/file/PosixPath.h"
#include "platform/thread/MainLoop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
// Type ids of the components the example uses.
constexpr int kModuleKind = 1;
constexpr int kModuleGuiKind = 16;
constexpr int kFloatKind = 11;
constexpr int kSineKind = 33;
constexpr int kPitchToFreqKind = 35;
constexpr int kAsioOutKind = 160;

constexpr const char* kTitle = "Sine 440";
// The title of a module record whose caption is empty.
constexpr const char* kUntitled = "Application";

struct CExampleOptions
{
    std::string runtimePath;
    std::string driverName = "Offline";
    std::string outPath;
    std::string modulePath;     // a module record file instead of "Sine 440"
};

void PrintUsage()
{
    std::fprintf(stderr, "usage: build_example --runtime <run-time executable> [--driver <name> | --module <file>]"
                         " --out <program>\n"
                         "  --module: a module record file (uint32 length, uint16 version, the record) to export"
                         " as it stands, titled with its caption\n"
                         "  --driver: one of the run-time's audio drivers (default \"Offline\"):");
    for (const AudioDriverEntry& entry : DefaultAudioDrivers())
        std::fprintf(stderr, " \"%s\"", entry.name.c_str());
    std::fprintf(stderr, "\n");
}

bool ParseOptions(int argc, char** argv, CExampleOptions* pOptions)
{
    for (int i = 1; i < argc; i++)
    {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        if (name == "--runtime")
            pOptions->runtimePath = value;
        else if (name == "--driver")
            pOptions->driverName = value;
        else if (name == "--out")
            pOptions->outPath = value;
        else if (name == "--module")
            pOptions->modulePath = value;
        else
            return false;
    }
    return !pOptions->runtimePath.empty() && !pOptions->outPath.empty();
}

// The driver's number in the run-time's table (the ASIO Out's option
// index); -1 for a name the table does not hold.
int FindDriverNumber(const std::string& name)
{
    const std::vector<AudioDriverEntry> drivers = DefaultAudioDrivers();
    for (size_t i = 0; i < drivers.size(); i++)
    {
        if (drivers[i].name == name)
            return int(i);
    }
    return -1;
}

// The builder makes no sound. Its driver table carries the run-time's
// driver names (so that the option index means the same driver there)
// over a simulated device of two outputs that never runs: choosing a
// driver gives the ASIO Out its two inputs without opening a real device.
void InstallSilentDriverTable()
{
    InstallAsioDriverHost();
    std::vector<AudioDriverEntry> table = DefaultAudioDrivers();
    for (AudioDriverEntry& entry : table)
    {
        entry.create = []
        {
            SimulatedDriverSetup setup;
            setup.inputs = 0;
            setup.outputs = 2;
            return std::unique_ptr<CAudioDriver>(std::make_unique<CAudioDriverSimulated>(setup));
        };
    }
    CAsioDriverHost::Instance().SetDriverTable(std::move(table));
}

// The example in an engine of its own: the top module "Sine 440" in the
// engine's root module, built and linked through the core API, then written
// as the exported document stream.
class CExampleSchematic
{
public:
    CExampleSchematic() = default;
    ~CExampleSchematic() = default;
    CExampleSchematic(const CExampleSchematic&) = delete;
    CExampleSchematic& operator=(const CExampleSchematic&) = delete;

    // Throws CException with the reason when a component or a link cannot
    // be made.
    void Build(int driverNumber);
    // Reads the module record file (the top module's type id, then its
    // record) into the top module; its caption becomes the title.
    void LoadModuleFile(const std::string& path);
    CInstCustom* GetTop() const { return m_pTop; }
    const CString& GetTitle() const { return m_title; }
    const CString& GetAboutText() const { return m_aboutText; }

private:
    CInst* Place(int typeId, int x, int y, const char* caption);
    void Link(CInst* pFrom, int outIndex, CInst* pTo, int inIndex);

    CSynth m_synth;
    CInstCustom* m_pTop = nullptr;      // owned by the root module's contents
    CString m_title = kTitle;
    CString m_aboutText = "A 440 Hz sine on the audio driver chosen when it was built.";
};

CInst* CExampleSchematic::Place(int typeId, int x, int y, const char* caption)
{
    CInstCustom* pModule = m_pTop != nullptr ? m_pTop : m_synth.GetRootModule();
    CInst* pInst = pModule->NewInst(&m_synth, pModule, typeId, x, y);
    if (pInst == nullptr)
    {
        throw CInvalidArgException("The component of type id " + std::to_string(typeId) + " is not available");
    }
    pInst->SetCaption(caption);
    pModule->GetContents()->AddInstance(pInst);
    return pInst;
}

void CExampleSchematic::Link(CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
{
    if (m_pTop->AddLink(pFrom, pTo, outIndex, inIndex) == nullptr)
    {
        CString text;
        text.Format("Cannot link output %d of \"%s\" to input %d of \"%s\"", outIndex,
                    pFrom->GetDisplayName().GetString(), inIndex, pTo->GetDisplayName().GetString());
        throw CInvalidArgException(text.Std());
    }
}

void CExampleSchematic::Build(int driverNumber)
{
    m_pTop = static_cast<CInstCustom*>(Place(kModuleKind, 10, 10, kTitle));

    // The pitch of A4, note 69, as a Float constant: the stream input reads
    // it from the constant's four lanes.
    CInst* pNote = Place(kFloatKind, 2, 2, "note");
    CStringArray text;
    text.Add("69");
    pNote->SetEditText(&text);

    // Note 69 to 440 Hz at whatever rate the driver runs.
    CInst* pFreq = Place(kPitchToFreqKind, 20, 2, "A4");
    Link(pNote, 0, pFreq, 0);
    CInst* pSine = Place(kSineKind, 28, 2, "Sine");
    Link(pFreq, 0, pSine, 0);

    // Choosing the driver gives the output one input per driver output.
    CInst* pOut = Place(kAsioOutKind, 36, 2, "Out");
    auto* pSelector = dynamic_cast<CInstOptionSelector*>(pOut);
    if (pSelector == nullptr || driverNumber >= pSelector->GetOptionCount())
        throw CInvalidArgException("The ASIO Out component does not offer the driver");
    pSelector->SelectOption(driverNumber, true);
    if (pOut->GetInputCount() < 2)
        throw CInvalidArgException("The ASIO Out component has no inputs for two channels");
    Link(pSine, 0, pOut, 0);
    Link(pSine, 0, pOut, 1);

    // The front panel's start: the run-time opens the module's window on
    // it (an empty panel until drawing components feed it), 200 x 100
    // pixels at the zoom the module is seen at.
    auto* pPanel = static_cast<CInstGuiObject*>(Place(kModuleGuiKind, 2, 12, "Panel"));
    const float zoom = m_synth.GetRootModule()->GetZoom();
    pPanel->SetPanelSize(static_cast<int>(200 / zoom), static_cast<int>(100 / zoom));
}

void CExampleSchematic::LoadModuleFile(const std::string& path)
{
    CFile file;
    if (!file.Open(SystemPathFromPosix(path), CFile::modeRead | CFile::typeBinary))
        throw CInvalidArgException("Cannot open the module file " + path);
    CArchive ar(&file, CArchive::load);
    uint32_t length = 0;
    uint16_t version = 0;
    int16_t typeId = 0;
    ar >> length >> version >> typeId;
    if (typeId != kModuleKind || version > CurrentFileVersion())
        throw CInvalidArgException("The file " + path + " holds no module record this program reads");
    m_pTop = static_cast<CInstCustom*>(Place(kModuleKind, 10, 10, ""));
    m_synth.SetLoading(true);
    m_pTop->LoadBin(ar, version);       // throws on a damaged record
    m_synth.SetLoading(false);
    // The receivers the record names are linked again, so that the
    // exported record names them too (a sender saves the receivers it has).
    m_synth.ResolveAllWireless();
    m_synth.RunAfterLoad();             // the components' own finishing, not After Load
    // A program needs a name: an empty caption gives the run-time's own
    // word for an untitled program.
    m_title = m_pTop->GetCaption().IsEmpty() ? CString(kUntitled) : m_pTop->GetCaption();
    m_aboutText = "Exported by build_example.";
}

// The exporter's dialogs answered as a user of the builder would: the
// module's title as the name, the program written into folder, no table
// files beside it, not started afterwards, an existing file replaced. A
// library notice is said on standard error.
void AnswerExportDialogs(const CString& title, const CString& aboutText, const CString& folder)
{
    CScriptedAnswer<CEXEDlg>::Set([=](CEXEDlg& dialog)
    {
        dialog.m_name = title;
        dialog.m_folder = folder;
        dialog.m_aboutText = aboutText;
        dialog.m_tableFiles = 0;
        dialog.m_launch = 0;
        // The program shows its menus, starts no audio by itself (its
        // schematic chooses) and keeps Escape for its components.
        dialog.m_fullScreen = 0;
        dialog.m_devicesMenu = 1;
        dialog.m_rightClickMenu = 1;
        dialog.m_startDefaultAudio = 0;
        dialog.m_allowEscQuit = 0;
        return intptr_t(IDOK);
    });
    CScriptedAnswer<COverwriteFileDlg>::Set([](COverwriteFileDlg&) { return intptr_t(IDOK); });
    SetLibraryNoticeShower([](LibraryFamily, const CLibraryNotice& notice)
    {
        std::fprintf(stderr, "build_example: %s\n", notice.text.GetString());
        return 0;
    });
}

// Exports the top module into a private folder beside the output and moves
// the program to its path: the exporter names the file after the title.
// False (said on standard error) when no program was written.
bool ExportProgram(CExampleSchematic& schematic, const CExampleOptions& options)
{
    const std::filesystem::path out = std::filesystem::absolute(options.outPath);
    std::string folder = (out.parent_path() / ".build_example-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
    {
        std::fprintf(stderr, "build_example: cannot make a folder beside %s\n", out.c_str());
        return false;
    }
    CExporter& exporter = InstallExporter();
    exporter.SetStubPath(SystemPathFromPosix(std::filesystem::absolute(options.runtimePath).string()));
    AnswerExportDialogs(schematic.GetTitle(), schematic.GetAboutText(), SystemPathFromPosix(folder));
    schematic.GetTop()->ExportExe();
    const CString written = exporter.GetLastTarget();
    std::error_code error;
    const bool moved = !written.IsEmpty() && (std::filesystem::rename(MapToPosixPath(written), out, error), !error);
    std::filesystem::remove_all(folder, error);
    if (!moved)
        std::fprintf(stderr, "build_example: \"%s\" was not written\n", options.outPath.c_str());
    return moved;
}
}

int main(int argc, char** argv)
{
    CExampleOptions options;
    if (!ParseOptions(argc, argv, &options))
    {
        PrintUsage();
        return 2;
    }
    const int driverNumber = FindDriverNumber(options.driverName);
    if (driverNumber < 0)
    {
        std::fprintf(stderr, "build_example: no audio driver is named \"%s\"\n", options.driverName.c_str());
        PrintUsage();
        return 2;
    }

    InitMainThread();
    SymbolLibrary::Build();
    RegisterAllKinds(CInstFactory::Instance());
    InstallSilentDriverTable();

    CExampleSchematic schematic;
    try
    {
        if (options.modulePath.empty())
            schematic.Build(driverNumber);
        else
            schematic.LoadModuleFile(options.modulePath);
    }
    catch (const CException& e)
    {
        std::fprintf(stderr, "build_example: %s\n", e.GetErrorMessage());
        return 1;
    }
    if (!ExportProgram(schematic, options))
        return 1;
    const CString& title = schematic.GetTitle();
    if (options.modulePath.empty())
        std::printf("Wrote %s: the schematic \"%s\" on the audio driver \"%s\"\n", options.outPath.c_str(), kTitle,
                    options.driverName.c_str());
    else
        std::printf("Wrote %s: the schematic \"%s\"\n", options.outPath.c_str(), title.GetString());
    return 0;
}
