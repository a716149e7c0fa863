// build_example: builds the example schematic "Sine 440" through the core
// API (a 440 Hz sine into both inputs of an ASIO Out on the driver named on
// the command line, with a front panel), or reads a stored module record,
// and exports it as a copy of the run-time executable that carries it. No
// window, no sound: the run-time plays it. Nothing of the schematic runs here (its After
// Load components fire in the run-time only).
#include "settings/AppSettings.h"
#include "settings/AppFolders.h"
#include "app/DocumentStream.h"
#include "app/SchematicArchive.h"
#include "app/SelfExtractor.h"
#include "audio/AsioDriverHost.h"
#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "components/io/AsioOut.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/IndexPath.h"
#include "core/InstOptionSelector.h"
#include "core/ModuleContents.h"
#include "platform/audio/AudioDriverSimulated.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/File.h"
#include "platform/file/MemFile.h"
#include "platform/thread/MainLoop.h"

#include <cstdio>
#include <cstring>
#include <ctime>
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
// The payload entry of an exported application's document.
constexpr const char* kDocumentEntryName = "mod.kvd";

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
    void WriteDocumentStream(CArchive& ar);
    const CString& GetTitle() const { return m_title; }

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
    // it (an empty panel until drawing components feed it).
    Place(kModuleGuiKind, 2, 12, "Panel");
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
    // An empty caption leaves the title empty: the run-time calls that
    // program "Application".
    m_title = m_pTop->GetCaption();
    m_aboutText = "Exported by build_example.";
}

void CExampleSchematic::WriteDocumentStream(CArchive& ar)
{
    const CAppSettings& settings = CAppSettings::Instance();
    CDocumentStreamHeader header;               // 0 x 0: the run-time's 200 x 100
    CDocumentStreamFields fields;
    fields.m_viewScale = settings.m_defaultZoom;
    fields.m_defaultZoom = settings.m_defaultZoom;
    fields.m_title = m_title;
    fields.m_secondName = m_title;
    fields.m_aboutText = m_aboutText;
    fields.m_progressTotal = 0;                 // no sub-modules
    fields.m_tablesInMemory = 1;                // no table files beside the program
    fields.m_codeBufferSize = GetMaxCodeSize();
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    gmtime_r(&now, &utc);
    fields.m_exportDay = int16_t(utc.tm_mday);
    fields.m_exportMonth = int16_t(utc.tm_mon + 1);
    fields.m_exportYear = int16_t(utc.tm_year + 1900);
    fields.m_triggerLimitMode = m_synth.GetTriggerMode();
    CDocumentStreamTail tail;                   // white background
    // The path of the top module's preset manager, so that the run-time
    // finds it again; none when the module has none.
    if (CInst* pManager = m_pTop->GetPresetManager())
    {
        if (!GetPathIndices(pManager, m_pTop, tail.m_presetManagerPath))
            tail.m_presetManagerPath.clear();
    }

    header.Write(ar);
    fields.Write(ar);
    CBitmapStore& bitmaps = m_synth.GetBitmapStore();
    bitmaps.PrepareSave();
    bitmaps.SaveBin(ar);
    bitmaps.RestoreAfterSave();
    m_pTop->SaveBin(ar);                        // its type id, then its record
    tail.Write(ar);
}

// Writes the copy of the run-time with the stream as its payload; 0 or the
// writer's result code.
int ExportProgram(CMemFile& stream, const CExampleOptions& options)
{
    const std::string runtime = std::filesystem::absolute(options.runtimePath).string();
    const std::string out = std::filesystem::absolute(options.outPath).string();
    stream.SeekToBegin();
    CSelfExtractor writer;
    writer.Reset();
    if (!writer.AddMemFile(&stream, kDocumentEntryName))
        return kPayloadNothingToDo;
    const int result = writer.Create(SystemPathFromPosix(runtime), SystemPathFromPosix(out));
    return result == kPayloadSuccess ? 0 : result;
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

    // Zipped when that is smaller, as an export writes it.
    CMemFile stream(4096);
    CString title;
    try
    {
        CExampleSchematic schematic;
        if (options.modulePath.empty())
            schematic.Build(driverNumber);
        else
            schematic.LoadModuleFile(options.modulePath);
        title = schematic.GetTitle();
        SchematicZipArchive archive(&stream, false);
        schematic.WriteDocumentStream(archive.GetArchive());
        archive.Close();
    }
    catch (const CException& e)
    {
        std::fprintf(stderr, "build_example: %s\n", e.GetErrorMessage());
        return 1;
    }
    const int result = ExportProgram(stream, options);
    if (result != 0)
    {
        std::fprintf(stderr, "build_example: writing \"%s\" failed with code %d\n", options.outPath.c_str(), result);
        return 1;
    }
    if (options.modulePath.empty())
        std::printf("Wrote %s: the schematic \"%s\" on the audio driver \"%s\"\n", options.outPath.c_str(), kTitle,
                    options.driverName.c_str());
    else
        std::printf("Wrote %s: the schematic \"%s\"\n", options.outPath.c_str(), title.GetString());
    return 0;
}
