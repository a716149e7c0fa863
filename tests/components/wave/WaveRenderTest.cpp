// A wave played end to end: Wave File loads a stereo 16-bit file, a stereo
// Wave Read indexed by a counter plays it into both inputs of an ASIO Out,
// and the offline driver renders one second. The render equals the file's
// samples frame by frame (looped by the counter) and holds its two tones;
// Save Wave's float copy reads back equal; the schematic saved and loaded
// into a fresh engine, with the wave file gone, renders the same again.
//
// The counter is a DSP Code component rather than Mono Counter, which only
// counts up: frame k gives k modulo the file's length, so the loop shows
// that every frame is read at its index.
#include "WaveTestSupport.h"

#include "audio/AsioDriverHost.h"
#include "audio/SynthInterfaces.h"
#include "components/io/AsioOut.h"
#include "components/stream/InstCodeEdit.h"
#include "components/wave/InstWaveFileMem.h"
#include "platform/audio/AudioDriverOffline.h"
#include "platform/thread/MainLoop.h"
#include "tests/support/OfflineAsioRender.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace
{

constexpr int kCurrentVersion = 131;
constexpr int kRate = 48000;
constexpr int kFrames = 4800;           // 0.1 s: whole periods of both tones
constexpr double kLeftHz = 1000.0;
constexpr double kRightHz = 3000.0;

// The file's samples: left a 1 kHz sine at half scale, right 3 kHz at a
// quarter, as 16-bit values.
std::vector<int16_t> Channel(double frequency, double amplitude)
{
    std::vector<int16_t> values;
    for (int n = 0; n < kFrames; n++)
        values.push_back(int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * n / kRate))));
    return values;
}

class WaveRenderTest : public CDataTest
{
protected:
    void SetUp() override
    {
        m_render.Install();
        m_left = Channel(kLeftHz, 0.5);
        m_right = Channel(kRightHz, 0.25);
        WaveBytes data;
        for (int n = 0; n < kFrames; n++)
        {
            Put16(data, uint16_t(m_left[size_t(n)]));
            Put16(data, uint16_t(m_right[size_t(n)]));
        }
        m_wavePath = m_folder.Write("tones.wav", SimpleWave(1, 2, kRate, 16, data));
    }

    void TearDown() override
    {
        s.Synth().StopAsio(true);
        m_fresh.Synth().StopAsio(true);
        m_render.Uninstall();
    }

    void Build(CInstCustom* pTop)
    {
        auto link = [pTop](CInst* pFrom, int outIndex, CInst* pTo, int inIndex) {
            ASSERT_NE(nullptr, LinkAsEditor(pTop, pFrom, outIndex, pTo, inIndex)) << pTo->GetCaption().GetString();
        };
        CInst* pPath = Place(pTop, 88, 2, 2, "path");
        TypeLine(pPath, m_wavePath.c_str());
        CInst* pFile = Place(pTop, 340, 12, 2, "wave");
        link(pPath, 0, pFile, 0);
        pFile->L2R_TriggerId(pFile->NewTriggerId(), 1);
        ASSERT_EQ(kWaveLoaded, pFile->GetOutputAt(4)->R2L_GetInt(pFile->NewTriggerId()));

        auto* pCounter = dynamic_cast<CInstCodeEdit*>(Place(pTop, 154, 2, 10, "counter"));
        ASSERT_NE(nullptr, pCounter);
        pCounter->SetCode("monoout i; float c=0; i = c; c = c + 1; c = c - ((c >= 4800) & 4800);");
        ASSERT_EQ(2, pCounter->GetOutputCount());

        CInst* pRead = Place(pTop, 342, 22, 2, "read");
        link(pFile, 0, pRead, 0);
        link(pCounter, 1, pRead, 1);
        auto* pOut = static_cast<CInstAsioOut*>(Place(pTop, 160, 32, 2, "out"));
        ASSERT_NE(nullptr, pOut);
        m_render.SetPath(BuildFolderFile("wave-render-build.wav"));
        pOut->RefreshOptions();
        pOut->SelectOption(0, true);
        ASSERT_EQ(2, pOut->GetInputCount());
        link(pRead, 0, pOut, 0);
        link(pRead, 1, pOut, 1);
        m_render.Driver()->Release();
        pOut->ClearOption(0);
    }

    // Chooses the offline driver, builds, renders one second into file and
    // reads it back.
    void Render(CInstCustom* pTop, const char* file, CFloatWave* pWave)
    {
        m_render.Render(dynamic_cast<CInstAsioOut*>(Named(pTop, "out")), file, pWave);
    }

    // Frame k of the render is frame k modulo the file's length, converted
    // as the loader converts (÷ 32767.0), on both channels.
    void ExpectTheFileLooped(const CFloatWave& wave)
    {
        int wrong = 0;
        for (size_t k = 0; k < wave.GetFrameCount(); k++)
        {
            const size_t n = k % kFrames;
            const float left = float(m_left[n] / 32767.0);
            const float right = float(m_right[n] / 32767.0);
            if (wave.samples[0][k] != left || wave.samples[1][k] != right)
            {
                if (wrong++ < 4)
                    ADD_FAILURE() << "frame " << k << ": " << wave.samples[0][k] << ", " << wave.samples[1][k]
                                  << " instead of " << left << ", " << right;
            }
        }
        EXPECT_EQ(0, wrong);
        EXPECT_NEAR(0.25, ToneMagnitude(wave.samples[0], kLeftHz, kRate), 0.005);
        EXPECT_NEAR(0.125, ToneMagnitude(wave.samples[1], kRightHz, kRate), 0.005);
        EXPECT_LT(ToneMagnitude(wave.samples[0], kRightHz, kRate), 0.001);
        EXPECT_LT(ToneMagnitude(wave.samples[1], kLeftHz, kRate), 0.001);
    }

    CScratchFolder m_folder;
    std::string m_wavePath;
    COfflineAsioRender m_render;
    std::vector<int16_t> m_left, m_right;
    CTestSchematic m_fresh;
};

}

TEST_F(WaveRenderTest, TheRenderEqualsTheFileAndTheReloadedSchematicPlaysItWithoutTheFile)
{
    Build(s.Module());
    if (HasFatalFailure())
        return;
    CFloatWave wave;
    Render(s.Module(), "wave-render.wav", &wave);
    if (HasFatalFailure())
        return;
    ExpectTheFileLooped(wave);

    // Save Wave's float copy of the loaded samples reads back equal.
    CInst* pSave = Place(s.Module(), 539, 22, 12, "save");
    CInst* pSavePath = Place(s.Module(), 88, 2, 20, "save path");
    CInst* pFormat = Place(s.Module(), 88, 2, 24, "format");
    const std::string copy = m_folder.File("copy.wav");
    TypeLine(pSavePath, WindowsForm(copy).c_str());
    TypeLine(pFormat, "float32");
    CInst* pFile = Named(s.Module(), "wave");
    ASSERT_NE(nullptr, LinkAsEditor(s.Module(), pFile, 0, pSave, 0));
    ASSERT_NE(nullptr, LinkAsEditor(s.Module(), pSavePath, 0, pSave, 2));
    ASSERT_NE(nullptr, LinkAsEditor(s.Module(), pFile, 1, pSave, 3));
    ASSERT_NE(nullptr, LinkAsEditor(s.Module(), pFormat, 0, pSave, 4));
    pSave->L2R_TriggerId(pSave->NewTriggerId(), 1);
    CWaveSamples original, saved;
    ASSERT_EQ(kWaveLoaded, LoadWaveSamples(m_wavePath.c_str(), &original, {}));
    ASSERT_EQ(kWaveLoaded, LoadWaveSamples(WindowsForm(copy).c_str(), &saved, {}));
    EXPECT_EQ(kRate, saved.sampleRate);
    EXPECT_EQ(2, saved.channels);
    EXPECT_EQ(original.samples, saved.samples);

    // The schematic carries its samples: loaded into a fresh engine with
    // the wave file gone, it renders the same second.
    const Bytes record = WithHead(kCurrentVersion, SaveRecord(s.Module()));
    std::filesystem::remove(m_wavePath);
    std::unique_ptr<CInstCustom> pLoaded = LoadAsDocument(record, &m_fresh.Synth());
    ASSERT_NE(nullptr, pLoaded);
    CFloatWave again;
    Render(pLoaded.get(), "wave-render-reloaded.wav", &again);
    if (!HasFatalFailure())
    {
        EXPECT_EQ(wave.samples, again.samples);
    }
    pLoaded.reset();
}
