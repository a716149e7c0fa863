// The plug-in document stream: the 21 fields of a module as the writer puts
// them (kind and alternate create from the dialog's kind value, the version
// text as a number, the preset manager's counts and path, the Delay
// Compensation's path), read back field by field with the module record
// loaded into another engine.
#include "app/PluginDocument.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "core/BitmapStore.h"
#include "core/IndexPath.h"
#include "core/InstFactory.h"
#include "settings/AppSettings.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"

#include "core/ModuleTestSupport.h"
#include "support/AppTestSupport.h"

#include <memory>

namespace
{
constexpr int kPresetManagerKind = 190;
constexpr int kFloatKind = 11;

// The dialog's kind and version text and the two module options go in; the last three fields are
// what the stream must hold for them.
struct CPluginFieldsCase
{
    const char* name;
    int kind;
    const char* version;
    bool presetManager;
    bool delayInSubModule;
    uint8_t instrument;
    uint8_t alternate;
    int32_t versionNumber;
};

void PrintTo(const CPluginFieldsCase& c, std::ostream* os) { *os << c.name; }

// Everything the stream holds after the fields.
struct CReadBack
{
    CPluginDocumentFields fields;
    std::unique_ptr<CInstCustom> module;
    std::vector<int32_t> presetPath;
    std::vector<int32_t> delayPath;
    bool atEnd = false;
};

// The component the delay path names in the module read back.
CInst* ResolveDelayFor(const CReadBack& back)
{
    // ReadComponentPath delivers the steps without their count, but ResolvePath expects the count
    // in front: steps 3, 1 become 2, 3, 1.
    std::vector<int32_t> counted { int32_t(back.delayPath.size()) };
    counted.insert(counted.end(), back.delayPath.begin(), back.delayPath.end());
    return ResolvePath(back.module.get(), counted.data());
}

class PluginDocumentTest : public ::testing::TestWithParam<CPluginFieldsCase>
{
protected:
    static void SetUpTestSuite()
    {
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
    }

    // A module with a constant, optionally a preset manager and a Delay
    // Compensation (in a sub-module, behind a component, so its path has
    // two steps).
    CInstCustom* BuildModule(const CPluginFieldsCase& c)
    {
        CInstCustom* pTop = PlaceModule(m_synth.GetRootModule(), 10, 10, "Effect");
        Place(pTop, kFloatKind, 2, 2, "gain");
        if (c.presetManager)
        {
            CInst* pManager = Place(pTop, kPresetManagerKind, 2, 10, "presets");
            pTop->SetPresetManager(pManager);
        }
        if (c.delayInSubModule)
        {
            CInstCustom* pSub = PlaceModule(pTop, 20, 2, "inner");
            // This component comes before the Delay Compensation, so a path that wrongly named the
            // first component would be noticed.
            Place(pSub, kFloatKind, 2, 2);
            Place(pSub, kDelayCompensationKindId, 2, 8, "delay");
        }
        return pTop;
    }

    static Bytes Write(CInstCustom* pModule, const CPluginDocumentRequest& request, bool* pResult)
    {
        CMemFile file(1024);
        {
            CArchive ar(&file, CArchive::store);
            *pResult = WritePluginDocument(pModule, ar, request);
            // The archive must be closed before the bytes are fetched, since it may still hold
            // buffered data.
            ar.Close();
        }
        return ContentOf(file);
    }

    CReadBack ReadBack(Bytes bytes)
    {
        CReadBack back;
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        // The parts carry no markers to search for, so they must be read in exactly this order:
        // fields, bitmaps, type id, module, preset path, delay path.
        back.fields.Read(ar);
        // The version handed to both loaders is the one the stream records in m_fileVersion; the
        // test checks that field for 131.
        m_reader.GetBitmapStore().LoadBin(ar, 131);
        int16_t typeId = 0;
        // The type id stands before the module record and has to be consumed here, as the module
        // is created directly.
        ar >> typeId;
        // The module is built on m_reader, so it must be destroyed first. It is, because the
        // result is a local of the test and the engine a member of the fixture.
        back.module = std::make_unique<CInstCustom>(&m_reader, m_reader.GetRootModule(), nullptr, 10, 10);
        back.module->LoadBin(ar, 131);
        ReadComponentPath(ar, back.presetPath);
        ReadComponentPath(ar, back.delayPath);
        uint8_t extra = 0;
        try
        {
            // One byte more than the stream should hold: the exception is the expected outcome,
            // and a successful read leaves atEnd false.
            ar >> extra;
        }
        catch (const CArchiveException&)
        {
            back.atEnd = true;
        }
        return back;
    }

    // One engine builds and writes, the other only reads, so nothing can be found by way of the
    // writer's objects.
    CSynth m_synth;
    CSynth m_reader;
};

TEST_P(PluginDocumentTest, FieldsComeFromTheDialogTheModuleAndTheEngine)
{
    const CPluginFieldsCase& c = GetParam();
    CInstCustom* pTop = BuildModule(c);
    // A distinct zoom, to show that the view scale is taken from the root module and not from the
    // one exported.
    m_synth.GetRootModule()->SetZoom(12.0f);
    CPluginDocumentRequest request;
    request.name = "My: Effect";
    request.vendor = "Vendor";
    request.pluginId = "Ab1}";
    request.kind = c.kind;
    request.versionText = c.version;
    request.noTableFiles = true;
    bool result = false;
    const Bytes bytes = Write(pTop, request, &result);
    EXPECT_TRUE(result);
    EXPECT_EQ(pTop, m_synth.GetExportedModule());
    EXPECT_FALSE(m_synth.IsExporting()) << "the flag is down once the record is written";

    const CReadBack back = ReadBack(bytes);
    const CPluginDocumentFields& f = back.fields;
    EXPECT_EQ(c.presetManager ? 1 : 0, f.m_programCount);
    EXPECT_EQ(0, f.m_parameterCount);
    EXPECT_EQ(CString("Ab1}"), f.m_pluginId);
    EXPECT_EQ(c.instrument, f.m_instrument);
    EXPECT_FLOAT_EQ(12.0f, f.m_viewScale);
    EXPECT_EQ(CString("My: Effect"), f.m_name) << "the name as typed";
    EXPECT_EQ(CString("Vendor"), f.m_vendor);
    EXPECT_EQ(c.versionNumber, f.m_version);
    EXPECT_EQ(c.alternate, f.m_alternateCreate);
    // Only a lower limit, since the date comes from the time of the run; the machine's clock must
    // be set sensibly.
    EXPECT_GE(f.m_exportYear, 2024);
    EXPECT_GE(f.m_exportMonth, 1);
    EXPECT_LE(f.m_exportMonth, 12);
    EXPECT_EQ(131, f.m_fileVersion);
    EXPECT_EQ(1, f.m_tablesInMemory);
    EXPECT_EQ(GetMaxCodeSize(), f.m_codeBufferSize);
    EXPECT_EQ(m_synth.GetTriggerMode(), f.m_triggerLimitMode);

    ASSERT_NE(nullptr, back.module);
    EXPECT_EQ(pTop->GetContents()->GetInstCount(), back.module->GetContents()->GetInstCount());
    // The preset manager sits directly in the exported module, so its path has a single step;
    // without one the path is empty.
    EXPECT_EQ(c.presetManager ? 1u : 0u, back.presetPath.size());
    if (c.delayInSubModule)
    {
        // Two steps: the sub-module within the exported module, then the component within the
        // sub-module.
        ASSERT_EQ(2u, back.delayPath.size());
        CInst* pFound = ResolveDelayFor(back);
        ASSERT_NE(nullptr, pFound);
        EXPECT_EQ(kDelayCompensationKindId, pFound->GetSymbol()->m_kindId);
    }
    else
        EXPECT_TRUE(back.delayPath.empty());
    EXPECT_TRUE(back.atEnd) << "field 21 is the last";
}

// The kind value carries two answers: 100 and above means alternate create, and the remainder 1
// means instrument. So 101 gives 1 and 1, while 100 gives 0 and 1. Versions that are not whole
// numbers, such as "x" and "1.2", are stored as 0.
const CPluginFieldsCase kFieldsCases[] = {
    { "effect", 0, "3", false, false, 0, 0, 3 },
    { "instrument", 1, "12", false, false, 1, 0, 12 },
    { "alternate_effect_version_x", 100, "x", false, false, 0, 1, 0 },
    { "alternate_instrument", 101, " 7 ", true, false, 1, 1, 7 },
    { "delay_in_sub_module_version_with_point", 0, "1.2", true, true, 0, 0, 0 },
};
INSTANTIATE_TEST_SUITE_P(Kinds, PluginDocumentTest, ::testing::ValuesIn(kFieldsCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct CVersionCase
{
    const char* name;
    const char* text;
    int32_t expected;
};

void PrintTo(const CVersionCase& c, std::ostream* os) { *os << c.name; }

class PluginVersionTest : public ::testing::TestWithParam<CVersionCase>
{
};

TEST_P(PluginVersionTest, TextReadAsADecimalNumberElseZero)
{
    EXPECT_EQ(GetParam().expected, ParseExportVersion(GetParam().text));
}

// The whole text must be a number apart from blanks around it: "3a" gives 0, not 3. The last value
// exceeds 2147483647, the largest 32-bit number, and gives 0 rather than a clipped result.
const CVersionCase kVersionCases[] = {
    { "empty", "", 0 },          { "letter", "x", 0 },        { "number", "12", 12 },
    { "blanks", " 7 ", 7 },      { "negative", "-3", -3 },    { "point", "1.2", 0 },
    { "trailing_letter", "3a", 0 }, { "too_large", "99999999999", 0 },
};
INSTANTIATE_TEST_SUITE_P(Texts, PluginVersionTest, ::testing::ValuesIn(kVersionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PluginDocumentPathTest, DamagedCountReadsToTheEndAndThrows)
{
    Bytes bytes;
    // The count promises 2147483647 steps but only one follows. Reading must stop with the
    // archive's exception; reserving room for the full count could fail with a different one and
    // break the test.
    PutUInt32(bytes, 0x7FFFFFFF);
    PutUInt32(bytes, 5);
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    std::vector<int32_t> path;
    EXPECT_THROW(ReadComponentPath(ar, path), CArchiveException);
}
}
