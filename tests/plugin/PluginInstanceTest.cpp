// The shell's instance without a host: a stored plug-in binary (a small
// stub with the payload of a stereo effect, left times 0.5 and right times
// 0.25) is read through its trailer and runs blocks of every size the host
// may ask for, each frame scaled as the module scales it; a binary with no
// payload or without the document entry is refused with its reason.
// SCHEMATIC_REGENERATE_FIXTURES=1 writes the stored binary again (it also
// seeds the payload fuzzer).
#include "app/PluginBundleExport.h"
#include "app/SelfExtractor.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "core/InstFactory.h"
#include "plugin/PluginInstance.h"
#include "plugin/PluginPayload.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"

#include "core/ModuleTestSupport.h"
#include "plugin/StereoEffect.h"
#include "support/AppTestSupport.h"

#include <cmath>

namespace
{
constexpr float kGains[2] = { 0.5f, 0.25f };

std::filesystem::path StoredBinary()
{
    return DataPath("pluginpayload/stereo-gain.bin");
}

// The stereo effect's document, plain, after a 16-byte stand-in for the
// shell binary.
void WriteStoredBinary(const std::filesystem::path& path)
{
    CSynth synth;
    CInstCustom* pTop = BuildStereoEffect(synth.GetRootModule(), kGains[0], kGains[1]);
    CPluginDocumentRequest request;
    request.name = "Stereo Gain";
    request.vendor = "Tests";
    request.pluginId = "St2}";
    request.versionText = "1";
    CMemFile document(4096);
    {
        CArchive ar(&document, CArchive::store);
        ASSERT_TRUE(WritePluginDocument(pTop, ar, request));
        ar.Close();
    }
    document.SeekToBegin();
    CAppTempFolder folder;
    const std::string stub = folder / "stub";
    WriteBytes(stub, Bytes(16, 0x7F));
    CSelfExtractor writer;
    writer.Reset();
    ASSERT_TRUE(writer.AddMemFile(&document, kPluginDocumentEntryName));
    ASSERT_EQ(kPayloadSuccess, writer.Create(folder.SystemPath("stub"), SystemPathFromPosix(path.string())));
}

struct CBlockCase
{
    const char* name;
    std::vector<uint32_t> blocks;
};

void PrintTo(const CBlockCase& c, std::ostream* os) { *os << c.name; }

class PluginInstanceTest : public ::testing::TestWithParam<CBlockCase>
{
protected:
    static void SetUpTestSuite()
    {
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
        if (RegenerateFixtures())
        {
            std::filesystem::create_directories(StoredBinary().parent_path());
            WriteStoredBinary(StoredBinary());
        }
    }

    std::unique_ptr<CPluginInstance> LoadStored()
    {
        std::vector<uint8_t> document;
        CString error;
        EXPECT_TRUE(ReadPluginPayload(StoredBinary().string(), &document, &error)) << error.Std();
        std::unique_ptr<CPluginInstance> instance = CPluginInstance::Create(document, 48000.0, &error);
        EXPECT_NE(nullptr, instance) << error.Std();
        return instance;
    }
};

TEST_P(PluginInstanceTest, EveryFrameIsScaledWhateverTheBlockSizes)
{
    std::unique_ptr<CPluginInstance> instance = LoadStored();
    ASSERT_NE(nullptr, instance);
    ASSERT_EQ(4u, instance->GetLayout().ports.size());
    EXPECT_EQ(CString("St2}"), instance->GetFields().m_pluginId);
    uint32_t frame = 0;
    for (uint32_t frames : GetParam().blocks)
    {
        std::vector<float> in[2], out[2];
        for (int c = 0; c < 2; c++)
        {
            in[c].resize(frames);
            out[c].assign(frames, -7.0f);
            for (uint32_t k = 0; k < frames; k++)
                in[c][k] = std::sin(0.01f * float(frame + k) * float(c + 1)) + float(c);
            instance->ConnectPort(uint32_t(c), in[c].data());
            instance->ConnectPort(uint32_t(2 + c), out[c].data());
        }
        instance->Run(frames);
        for (int c = 0; c < 2; c++)
        {
            for (uint32_t k = 0; k < frames; k++)
                ASSERT_FLOAT_EQ(in[c][k] * kGains[c], out[c][k]) << "frame " << frame + k << ", channel " << c;
        }
        frame += frames;
    }
}

const CBlockCase kBlockCases[] = {
    { "one_frame_blocks", { 1, 1, 1, 1 } },
    { "usual_blocks", { 256, 256, 256 } },
    { "uneven_blocks", { 100, 33, 512, 7 } },
    { "longer_than_a_step", { 4097, 10000, 3 } },
};
INSTANTIATE_TEST_SUITE_P(Blocks, PluginInstanceTest, ::testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PluginPayloadTest, BinariesWithoutTheDocumentAreRefusedWithTheirReason)
{
    CAppTempFolder folder;
    const std::string plain = folder / "plain.so";
    WriteBytes(plain, Bytes(64, 0x7F));
    std::vector<uint8_t> document;
    CString error;
    EXPECT_FALSE(ReadPluginPayload(plain, &document, &error));
    EXPECT_NE(std::string::npos, error.Std().find("no payload")) << error.Std();

    // A payload whose only entry is another one.
    CMemFile other(64);
    other.Write("data", 4);
    other.SeekToBegin();
    CSelfExtractor writer;
    writer.Reset();
    writer.AddMemFile(&other, "mod.kvd");
    ASSERT_EQ(kPayloadSuccess, writer.Create(SystemPathFromPosix(plain), folder.SystemPath("other.so")));
    EXPECT_FALSE(ReadPluginPayload(folder / "other.so", &document, &error));
    EXPECT_NE(std::string::npos, error.Std().find("no document")) << error.Std();

    EXPECT_FALSE(ReadPluginPayload(folder / "missing.so", &document, &error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_TRUE(document.empty());
}
}
