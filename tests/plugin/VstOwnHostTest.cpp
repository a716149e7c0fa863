// Exported VST 2 plug-ins loaded back by our own VST 2 host, the one the
// VST Plugin component uses (CVSTPlugin): the trial run in a child process
// passes, the stereo effect renders its module's gains at the host's rate,
// the Levels module's programs and parameter answer through the host, and
// the state the host saves comes back byte for byte in a second instance,
// which then sounds as the first; the VST Plugin component with the plug-in
// renders in a schematic what the module renders there.
#include "app/PluginBundleExport.h"
#include "platform/vst/VSTPlugin.h"

#include "components/stream/InstVst2.h"
#include "core/Link.h"
#include "settings/AppSettings.h"

#include "plugin/ExportedModules.h"
#include "plugin/StereoEffect.h"
#include "support/BuildFolder.h"
#include "support/OfflineAsioRender.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

class CQuietOwner : public CVstPluginOwner
{
public:
    void OnPluginMidi(int, int, int, int, int) override {}
};

class VstOwnHostTest : public CPluginBundleTest
{
protected:
    std::string Export(CInstCustom* pModule, const char* name, const char* id)
    {
        return ExportTestBundle(pModule, m_folder / "vst", name, id, kPluginKindEffect, true, PluginFormat::vst2);
    }

    // The first output's first sample after a block of silence in.
    static float OneBlock(CVSTPlugin& plugin)
    {
        std::vector<std::vector<float>> in(size_t(plugin.GetNumInputs()), std::vector<float>(kBlock, 0.0f));
        std::vector<std::vector<float>> out(size_t(plugin.GetNumOutputs()), std::vector<float>(kBlock, -7.0f));
        std::vector<float*> inPointers, outPointers;
        for (auto& channel : in)
            inPointers.push_back(channel.data());
        for (auto& channel : out)
            outPointers.push_back(channel.data());
        plugin.Process(inPointers.data(), outPointers.data(), kBlock);
        return out.empty() ? 0.0f : out[0][0];
    }

    CQuietOwner m_owner;
};

TEST_F(VstOwnHostTest, TheHostRunsTheExportedStereoEffect)
{
    const std::string binary =
        Export(BuildStereoEffect(m_synth.GetRootModule(), 0.5f, 0.25f), "Stereo Gain", "St2}");
    CVSTPlugin plugin(&m_owner);
    ASSERT_EQ(CVSTPlugin::kLoaded, plugin.Load(binary, kRate, kBlock, true)) << plugin.GetError();
    EXPECT_EQ("Stereo Gain", plugin.GetName());
    EXPECT_FALSE(plugin.IsSynth());
    ASSERT_EQ(2, plugin.GetNumInputs());
    ASSERT_EQ(2, plugin.GetNumOutputs());
    EXPECT_FALSE(plugin.CanReceiveMidi());
    std::vector<float> in[2] = { std::vector<float>(kBlock), std::vector<float>(kBlock) };
    std::vector<float> out[2] = { std::vector<float>(kBlock), std::vector<float>(kBlock) };
    float* inPointers[2] = { in[0].data(), in[1].data() };
    float* outPointers[2] = { out[0].data(), out[1].data() };
    for (int block = 0; block < 6; block++)
    {
        for (int k = 0; k < kBlock; k++)
        {
            const int frame = block * kBlock + k;
            in[0][size_t(k)] = 0.8f * std::sin(0.031f * float(frame));
            in[1][size_t(k)] = float(frame % 300) / 600.0f;
        }
        plugin.Process(inPointers, outPointers, kBlock);
        for (int k = 0; k < kBlock; k++)
        {
            ASSERT_NEAR(in[0][size_t(k)] * 0.5f, out[0][size_t(k)], 1e-6f) << "block " << block << ", frame " << k;
            ASSERT_NEAR(in[1][size_t(k)] * 0.25f, out[1][size_t(k)], 1e-6f) << "block " << block << ", frame " << k;
        }
    }
}

TEST_F(VstOwnHostTest, ProgramsParameterAndStateThroughTheHost)
{
    const std::string binary = Export(BuildLevelPresets(m_synth.GetRootModule()), "Levels", "Lvl1");
    CVSTPlugin plugin(&m_owner);
    ASSERT_EQ(CVSTPlugin::kLoaded, plugin.Load(binary, kRate, kBlock, true)) << plugin.GetError();
    ASSERT_EQ(3, plugin.GetNumPrograms());
    ASSERT_EQ(1, plugin.GetNumParams());
    // The whole name from the parameter's properties, not the name call's
    // eight bytes ("Paramet").
    EXPECT_EQ("Parameter 1", plugin.GetParamName(0));
    EXPECT_EQ("Mid", plugin.GetProgramName(1));
    plugin.SetProgram(2);
    EXPECT_EQ(2, plugin.GetProgram());
    EXPECT_NEAR(kProgramLevels[2], plugin.GetParameter(0), 1e-6f);
    EXPECT_NEAR(kProgramLevels[2], OneBlock(plugin), 1e-6f);
    plugin.SetParameter(0, 0.35f);
    EXPECT_NEAR(0.35f, OneBlock(plugin), 1e-6f);
    EXPECT_EQ("0.350", plugin.GetParamDisplay(0));

    const std::string state = plugin.SaveState();
    ASSERT_FALSE(state.empty());
    CVSTPlugin second(&m_owner);
    ASSERT_EQ(CVSTPlugin::kLoaded, second.Load(binary, 44100.0, kBlock, false)) << second.GetError();
    EXPECT_NEAR(kProgramLevels[0], OneBlock(second), 1e-6f) << "a new instance starts as exported";
    ASSERT_TRUE(second.RestoreState(state.data(), state.size()));
    EXPECT_EQ(state, second.SaveState());
    EXPECT_EQ(2, second.GetProgram());
    EXPECT_NEAR(0.35f, OneBlock(second), 1e-6f);
    // The host hands any bytes on; the plug-in refuses what is not its state.
    second.RestoreState("junk", 4);
    EXPECT_EQ(state, second.SaveState()) << "bytes that are not its state change nothing";
}
}

namespace
{
// The VST Plugin component with the exported plug-in in a schematic renders
// what the module renders in its place: the Sine Levels module (a sine of a
// 128-sample period at the level set) to the offline driver, then the
// plug-in exported from it in a VST Plugin component to the same driver.
// The plug-in's sine starts when its instance does, not with the render, so
// the renders agree from a shift within one period (the sine's phase
// repeats exactly).
class VstComponentRenderTest : public CPluginBundleTest
{
protected:
    static constexpr int kAsioOutKind = 160;
    static constexpr int kVstPluginKind = 140;
    static constexpr int kPeriod = 128;

    void SetUp() override
    {
        CPluginBundleTest::SetUp();
        m_savedFolder = CAppSettings::Instance().m_pluginsFolder;
        m_render.Install();
    }
    void TearDown() override
    {
        m_synth.StopAsio(true);
        m_render.Uninstall();
        CAppSettings::Instance().m_pluginsFolder = m_savedFolder;
    }

    COfflineAsioRender m_render;
    CString m_savedFolder;
};

TEST_F(VstComponentRenderTest, TheVstPluginComponentRendersWhatTheModuleRenders)
{
    CInstCustom* pRoot = m_synth.GetRootModule();
    auto* pOut = static_cast<CInstAsioOut*>(Place(pRoot, kAsioOutKind, 60, 2));
    m_render.SetPath(BuildFolderFile("vst-component-render-build.wav"));
    pOut->RefreshOptions();
    pOut->SelectOption(0, true);
    ASSERT_EQ(2, pOut->GetInputCount());
    CInstCustom* pModule = BuildLevelPresets(pRoot, 0.015625f);
    auto* pManager = dynamic_cast<CInstPresetManager*>(pModule->GetPresetManager());
    ASSERT_NE(nullptr, pManager);
    pManager->GetAutomationEntries()[0]->SetValueFromHost(0, 0.35f);
    std::vector<CLink*> links;
    for (int c = 0; c < 2; c++)
        links.push_back(pRoot->AddLink(pModule, pOut, c, c));
    ASSERT_NE(nullptr, links[0]);
    ASSERT_NE(nullptr, links[1]);
    const std::string binary =
        ExportTestBundle(pModule, m_folder / "vst", "Sine Levels", "SnL1", kPluginKindEffect, true, PluginFormat::vst2);
    m_render.Driver()->Release();
    pOut->ClearOption(0);
    CFloatWave ours;
    m_render.Render(pOut, "vst-component-module.wav", &ours);

    for (CLink* pLink : links)
    {
        pLink->Detach(true);
        delete pLink;
    }
    CAppSettings::Instance().m_pluginsFolder = SystemPathFromPosix(m_folder / "vst");
    auto* pVst = dynamic_cast<CInstVst2*>(Place(pRoot, kVstPluginKind, 30, 30));
    ASSERT_NE(nullptr, pVst);
    ASSERT_TRUE(pVst->LoadPlugin("Sine Levels.so")) << pVst->GetLoadError();
    ASSERT_EQ(2, pVst->GetOutputCount());
    for (int c = 0; c < 2; c++)
        ASSERT_NE(nullptr, pRoot->AddLink(pVst, pOut, c, c));
    CFloatWave theirs;
    m_render.Render(pOut, "vst-component-plugin.wav", &theirs);

    const size_t frames = theirs.GetFrameCount() - size_t(kPeriod);
    size_t bestShift = 0;
    const float best = SmallestDifferenceOverShifts(
        [&](size_t c, size_t i) { return theirs.samples[c][i]; }, [&](size_t c, size_t i) { return ours.samples[c][i]; },
        frames, size_t(kPeriod), &bestShift);
    float peak = 0.0f;
    for (float v : theirs.samples[0])
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(0.35f, peak, 1e-3f);
    EXPECT_LE(best, 1e-6f) << "at the best shift, " << bestShift << " frames";
}
}
