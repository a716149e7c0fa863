// A schematic of the bus and routing components, built in code and kept as
// a golden module record (tests/data/schematic/bus-routing.mod, also a seed
// of the loading fuzzer): a 440 Hz and a 660 Hz sine go into a Bus Create
// "a, b", a Bus Extract "b, a" feeds a Matrix whose routes come from a
// String constant, and the Matrix feeds both inputs of an ASIO Out. Loaded
// from its file and rendered by the offline driver, the wave holds 660 Hz
// left and 440 Hz right; a new routes text swaps them after the recompile
// it asks for; the loaded module saves the golden bytes again.
//
// The record is saved with no driver chosen: loading it (here or in the
// fuzzer) opens no audio device; the test chooses the offline driver after
// the load, and the ASIO Out's saved input count brings its links back.
#include "DataTestSupport.h"

#include "audio/AsioDriverHost.h"
#include "audio/SynthInterfaces.h"
#include "components/io/AsioOut.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/audio/AudioDriverOffline.h"
#include "platform/thread/MainLoop.h"
#include "tests/support/OfflineAsioRender.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace
{

constexpr int kCurrentVersion = 131;
constexpr double kRate = 48000.0;
constexpr int kFloatConstant = 11;
constexpr int kSine = 33;
constexpr int kStringConstant = 88;
constexpr int kBusCreate = 134;
constexpr int kAsioOut = 160;
constexpr int kBusExtract = 200;
constexpr int kMatrix = 541;

// The sines' frequencies are given as fractions of half the sample rate.
CString Fraction(double frequency)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", 2.0 * frequency / kRate);
    return text;
}

void Build(CInstCustom* pTop, CInstAsioOut* pOut)
{
    auto place = [pTop](int typeId, int x, int y, const char* caption, const char* text = nullptr) {
        CInst* p = Place(pTop, typeId, x, y, caption);
        if (p && text)
            TypeLine(p, text);
        return p;
    };
    auto link = [pTop](CInst* pFrom, int outIndex, CInst* pTo, int inIndex) {
        ASSERT_NE(nullptr, LinkAsEditor(pTop, pFrom, outIndex, pTo, inIndex)) << pTo->GetCaption().GetString();
    };

    CInst* pLow = place(kFloatConstant, 2, 2, "440 Hz", Fraction(440.0).GetString());
    CInst* pHigh = place(kFloatConstant, 2, 8, "660 Hz", Fraction(660.0).GetString());
    CInst* pSineA = place(kSine, 12, 2, "sine a");
    CInst* pSineB = place(kSine, 12, 8, "sine b");
    link(pLow, 0, pSineA, 0);
    link(pHigh, 0, pSineB, 0);

    CInst* pCreateNames = place(kStringConstant, 12, 16, "create names", "a, b");
    CInst* pCreate = place(kBusCreate, 22, 2, "bus");
    link(pCreateNames, 0, pCreate, 0);
    link(pSineA, 0, pCreate, 1);
    link(pSineB, 0, pCreate, 2);

    CInst* pExtractNames = place(kStringConstant, 22, 16, "extract names", "b, a");
    CInst* pExtract = place(kBusExtract, 32, 2, "extract");
    link(pExtractNames, 0, pExtract, 0);
    link(pCreate, 0, pExtract, 1);

    // Route pairs (data input, output): out 0 = in 0 (b), out 1 = in 1 (a).
    CInst* pRoutes = place(kStringConstant, 32, 16, "routes", "0,0,1,1");
    CInst* pMatrix = place(kMatrix, 42, 2, "matrix");
    link(pRoutes, 0, pMatrix, 0);
    link(pExtract, 0, pMatrix, 1);
    link(pExtract, 1, pMatrix, 2);

    link(pMatrix, 0, pOut, 0);
    link(pMatrix, 1, pOut, 1);
}

// The ASIO Out component of a module.
CInstAsioOut* AsioOutOf(CInstCustom* pModule)
{
    CModuleContents* pContents = pModule->GetContents();
    for (int i = 0; i < pContents->GetInstCount(); i++)
    {
        if (auto* p = dynamic_cast<CInstAsioOut*>(pContents->GetInstAt(i)))
            return p;
    }
    ADD_FAILURE() << "no ASIO Out";
    return nullptr;
}

class BusRoutingSchematicTest : public CDataTest
{
protected:
    void SetUp() override
    {
        m_render.Install();
    }

    void TearDown() override
    {
        s.Synth().StopAsio(true);
        m_fresh.Synth().StopAsio(true);
        m_render.Uninstall();
    }

    static std::filesystem::path Path() { return DataPath("schematic/bus-routing.mod"); }

    // Chooses the offline driver on pOut, builds, renders its second into
    // file and reads it back; the driver is let go again.
    void Render(CInstAsioOut* pOut, const char* file, CFloatWave* pWave)
    {
        m_render.Render(pOut, file, pWave);
    }

    // The channel is a full-scale sine at frequency and nothing else from
    // 100 Hz to 5 kHz stands near it.
    static void ExpectTone(const std::vector<float>& channel, double frequency, const char* side)
    {
        const double peak = ToneMagnitude(channel, frequency, kRate);
        EXPECT_NEAR(0.5, peak, 0.02) << side << " at " << frequency << " Hz";
        const CTone other = LoudestTone(channel, kRate, 100.0, 5000.0, 20.0, frequency);
        EXPECT_LT(other.magnitude, peak / 50.0) << side << ": " << other.frequency << " Hz";
    }

    std::unique_ptr<CInstCustom> LoadGoldenInto(CTestSchematic& into) { return ::LoadGolden(Path(), into); }

    COfflineAsioRender m_render;
    CTestSchematic m_fresh;
};

}

TEST_F(BusRoutingSchematicTest, SavesItsGoldenFileWithNoDriverChosen)
{
    auto* pOut = static_cast<CInstAsioOut*>(Place(s.Module(), kAsioOut, 54, 2, "out"));
    ASSERT_NE(nullptr, pOut);
    // The inputs exist while a driver is chosen; they stay, linked, after.
    m_render.SetPath(BuildFolderFile("bus-routing-build.wav"));
    pOut->RefreshOptions();
    pOut->SelectOption(0, true);
    ASSERT_EQ(2, pOut->GetInputCount());
    Build(s.Module(), pOut);
    m_render.Driver()->Release();
    pOut->ClearOption(0);
    ASSERT_EQ(2, pOut->GetInputCount());
    EXPECT_EQ(-1, pOut->GetFirstSelected());
    ExpectMatchesFile(WithHead(kCurrentVersion, SaveRecord(s.Module())), Path());
}

TEST_F(BusRoutingSchematicTest, RendersTheSwappedChannelsAndSwapsBackOnANewText)
{
    std::unique_ptr<CInstCustom> pLoaded = LoadGoldenInto(m_fresh);
    ASSERT_NE(nullptr, pLoaded);
    CInstAsioOut* pOut = AsioOutOf(pLoaded.get());
    ASSERT_NE(nullptr, pOut);
    ASSERT_EQ(2, pOut->GetInputCount());
    EXPECT_EQ(1, pOut->GetInputAt(0)->GetLinkCount());
    EXPECT_EQ(1, pOut->GetInputAt(1)->GetLinkCount());

    CFloatWave wave;
    Render(pOut, "bus-routing-b-a.wav", &wave);
    if (HasFatalFailure())
        return;
    ExpectTone(wave.samples[0], 660.0, "left");
    ExpectTone(wave.samples[1], 440.0, "right");

    // Rendering changed nothing that is saved.
    ExpectSavesAgain(Path(), m_fresh, pLoaded.get());

    // Routes out 0 = in 1 (a), out 1 = in 0 (b).
    TypeLine(Named(pLoaded.get(), "routes"), "1,0,0,1");
    CFloatWave swapped;
    Render(pOut, "bus-routing-a-b.wav", &swapped);
    if (HasFatalFailure())
        return;
    ExpectTone(swapped.samples[0], 440.0, "left");
    ExpectTone(swapped.samples[1], 660.0, "right");
    pLoaded.reset();
}
