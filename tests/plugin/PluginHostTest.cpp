// An exported stereo effect (left times 0.5, right times 0.25, each through
// a Stream Multiply in the module) as hosts see it: lv2apply renders a
// file through the bundle, two instances in one lilv host keep their own
// signals, a bundle whose payload was damaged fails to instantiate with a
// line in the host's log while the host goes on, and a bundle exported
// again over a binary a host has loaded leaves the loaded one running
// while a host started afterwards gets the new one. A program or parameter
// the host sets before a run reaches the module within that very block.
// Each preset a host applies sets the program and every parameter to the
// program's values, and the instance plays what its ports show.
#include "app/PluginBundle.h"
#include "app/PluginBundleExport.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "core/InstFactory.h"

#include "core/ModuleTestSupport.h"
#include "plugin/ExportedModules.h"
#include "plugin/StereoEffect.h"
#include "support/AppTestSupport.h"
#include "support/BuiltPrograms.h"
#include "support/ForeignHost.h"
#include "support/InterleavedWave.h"
#include "support/OfflineAsioRender.h"
#include "support/WaveFileLoop.h"

#include <lilv/lilv.h>
#include <lv2/presets/presets.h>
#include <lv2/atom/atom.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <dlfcn.h>

namespace
{
constexpr int kRate = 48000;
constexpr float kLeftGain = 0.5f;
constexpr float kRightGain = 0.25f;
constexpr const char* kPluginId = "St2}";

// Two channels, interleaved: a sine and a slower one with ramps.
std::vector<float> MakeInput(int frames)
{
    std::vector<float> samples(size_t(frames) * 2);
    for (int i = 0; i < frames; i++)
    {
        samples[size_t(2 * i)] = 0.8f * std::sin(float(i) * 0.031f);
        samples[size_t(2 * i + 1)] = 0.3f * std::sin(float(i) * 0.007f) + float(i % 300) / 600.0f;
    }
    return samples;
}

// The host features a test host offers: URID map and a log that keeps
// every line.
class CTestHostFeatures
{
public:
    CTestHostFeatures()
    {
        m_map.handle = this;
        m_map.map = [](LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
        {
            auto* pSelf = static_cast<CTestHostFeatures*>(handle);
            std::lock_guard<std::mutex> lock(pSelf->m_lock);
            auto [it, added] = pSelf->m_uris.emplace(uri, LV2_URID(pSelf->m_uris.size() + 1));
            return it->second;
        };
        m_log.handle = this;
        m_log.printf = &PrintfLine;
        m_log.vprintf = [](LV2_Log_Handle handle, LV2_URID type, const char* fmt, va_list args) -> int
        { return static_cast<CTestHostFeatures*>(handle)->Print(type, fmt, args); };
        m_mapFeature = { LV2_URID__map, &m_map };
        m_logFeature = { LV2_LOG__log, &m_log };
    }

    const LV2_Feature* const* Features() { return m_features; }
    LV2_URID Map(const char* pUri) { return m_map.map(this, pUri); }
    LV2_URID_Map* UridMap() { return &m_map; }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lines;
    }

private:
    static int PrintfLine(LV2_Log_Handle handle, LV2_URID type, const char* fmt, ...)
    {
        va_list args;
        va_start(args, fmt);
        const int n = static_cast<CTestHostFeatures*>(handle)->Print(type, fmt, args);
        va_end(args);
        return n;
    }

    int Print(LV2_URID /*type*/, const char* fmt, va_list args)
    {
        char buffer[1024];
        const int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.emplace_back(buffer);
        return n;
    }

    std::mutex m_lock;
    std::map<std::string, LV2_URID> m_uris;
    std::vector<std::string> m_lines;
    LV2_URID_Map m_map {};
    LV2_Log_Log m_log {};
    LV2_Feature m_mapFeature {};
    LV2_Feature m_logFeature {};
    const LV2_Feature* m_features[3] = { &m_mapFeature, &m_logFeature, nullptr };
};

// One lilv world over one bundle folder.
class CLilvHost
{
public:
    explicit CLilvHost(const std::string& bundle, const char* pluginId = kPluginId)
    {
        m_pWorld = lilv_world_new();
        LilvNode* pBundle = lilv_new_file_uri(m_pWorld, nullptr, (bundle + "/").c_str());
        lilv_world_load_bundle(m_pWorld, pBundle);
        lilv_node_free(pBundle);
        LilvNode* pUri = lilv_new_uri(m_pWorld, PluginUriFromId(pluginId).c_str());
        m_pPlugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(m_pWorld), pUri);
        lilv_node_free(pUri);
    }
    ~CLilvHost() { lilv_world_free(m_pWorld); }
    CLilvHost(const CLilvHost&) = delete;
    CLilvHost& operator=(const CLilvHost&) = delete;

    const LilvPlugin* Plugin() const { return m_pPlugin; }
    LilvWorld* World() const { return m_pWorld; }
    // The index of the port of the symbol; -1 without one.
    int PortIndex(const char* symbol) const
    {
        LilvNode* pSymbol = lilv_new_string(m_pWorld, symbol);
        const LilvPort* pPort = m_pPlugin ? lilv_plugin_get_port_by_symbol(m_pPlugin, pSymbol) : nullptr;
        lilv_node_free(pSymbol);
        return pPort ? int(lilv_port_get_index(m_pPlugin, pPort)) : -1;
    }
    LilvInstance* Instantiate(CTestHostFeatures& features)
    {
        return m_pPlugin ? lilv_plugin_instantiate(m_pPlugin, kRate, features.Features()) : nullptr;
    }

private:
    LilvWorld* m_pWorld = nullptr;
    const LilvPlugin* m_pPlugin = nullptr;
};

// An instance with its four audio buffers (in 1, in 2, out 1, out 2).
struct CRunningInstance
{
    static constexpr int kBlock = 256;

    explicit CRunningInstance(LilvInstance* p) : pInstance(p)
    {
        for (uint32_t port = 0; port < 4 && pInstance; port++)
            lilv_instance_connect_port(pInstance, port, buffers[port].data());
        if (pInstance)
            lilv_instance_activate(pInstance);
    }
    ~CRunningInstance()
    {
        if (pInstance)
        {
            lilv_instance_deactivate(pInstance);
            lilv_instance_free(pInstance);
        }
    }
    // One block with the inputs from the function of the frame.
    template <class Input>
    void Run(int firstFrame, Input input)
    {
        for (int k = 0; k < kBlock; k++)
        {
            buffers[0][size_t(k)] = input(0, firstFrame + k);
            buffers[1][size_t(k)] = input(1, firstFrame + k);
        }
        lilv_instance_run(pInstance, kBlock);
    }

    LilvInstance* pInstance;
    std::array<std::array<float, kBlock>, 4> buffers {};
};

class PluginHostTest : public CPluginBundleTest
{
protected:
    CInstCustom* BuildStereoEffect(float leftGain, float rightGain)
    {
        return ::BuildStereoEffect(m_synth.GetRootModule(), leftGain, rightGain);
    }

    // lv2apply over in into out, the plug-ins found in plugins.
    static CProcessResult Apply(const std::string& plugins, const std::string& in, const std::string& out)
    {
        return RunCommand("env " + ForeignHostEnvWords() + "LV2_PATH=" + ShellQuoted(plugins) + " lv2apply -i " + ShellQuoted(in) + " -o " +
                          ShellQuoted(out) + " " + ShellQuoted(PluginUriFromId(kPluginId)) + " 2>&1");
    }

    std::string Export(CInstCustom* pModule, const std::string& folder, bool compress = true)
    {
        return ExportTestBundle(pModule, folder, "Stereo Gain", kPluginId, kPluginKindEffect, compress);
    }
};

TEST_F(PluginHostTest, Lv2applyRendersTheModuleOnEachChannel)
{
    const std::string plugins = m_folder / "Plugins Folder";
    const std::string bundle = Export(BuildStereoEffect(kLeftGain, kRightGain), plugins);
    EXPECT_TRUE(std::filesystem::exists(bundle + "/Stereo Gain.so"));
    EXPECT_TRUE(std::filesystem::exists(bundle + "/Stereo Gain.ttl"));
    EXPECT_TRUE(std::filesystem::exists(bundle + "/manifest.ttl"));

    const int frames = kRate / 2 + 123;
    const std::vector<float> input = MakeInput(frames);
    const std::string in = m_folder / "in.wav";
    const std::string out = m_folder / "out.wav";
    ASSERT_TRUE(WriteInterleavedWave(in, input, 2, kRate));
    const CProcessResult applied = Apply(plugins, in, out);
    ASSERT_EQ(0, applied.exitCode) << applied.output;
    int channels = 0;
    const std::vector<float> output = ReadInterleavedWave(out, &channels);
    ASSERT_EQ(2, channels);
    ASSERT_EQ(input.size(), output.size());
    size_t differing = 0;
    for (size_t i = 0; i < input.size(); i++)
    {
        const float expected = input[i] * (i % 2 == 0 ? kLeftGain : kRightGain);
        if (std::fabs(output[i] - expected) > 1e-6f)
            differing++;
    }
    EXPECT_EQ(0u, differing) << "first samples " << output[0] << ", " << output[1] << ", " << output[2];
}

TEST_F(PluginHostTest, TwoInstancesInOneHostKeepTheirOwnSignals)
{
    const std::string bundle = Export(BuildStereoEffect(kLeftGain, kRightGain), m_folder / "plugins", false);
    CTestHostFeatures features;
    CLilvHost host(bundle);
    ASSERT_NE(nullptr, host.Plugin());
    EXPECT_EQ(4u, lilv_plugin_get_num_ports(host.Plugin()));
    CRunningInstance a(host.Instantiate(features));
    CRunningInstance b(host.Instantiate(features));
    ASSERT_NE(nullptr, a.pInstance);
    ASSERT_NE(nullptr, b.pInstance);
    auto sine = [](int channel, int frame) { return std::sin(0.05f * float(frame) + float(channel)); };
    auto ramp = [](int channel, int frame) { return float(frame % 97) / 97.0f - float(channel); };
    for (int block = 0; block < 8; block++)
    {
        const int first = block * CRunningInstance::kBlock;
        a.Run(first, sine);
        b.Run(first, ramp);
        for (int k = 0; k < CRunningInstance::kBlock; k++)
        {
            for (int c = 0; c < 2; c++)
            {
                const float gain = c == 0 ? kLeftGain : kRightGain;
                ASSERT_NEAR(sine(c, first + k) * gain, a.buffers[size_t(2 + c)][size_t(k)], 1e-6f)
                    << "a, block " << block << ", frame " << k << ", channel " << c;
                ASSERT_NEAR(ramp(c, first + k) * gain, b.buffers[size_t(2 + c)][size_t(k)], 1e-6f)
                    << "b, block " << block << ", frame " << k << ", channel " << c;
            }
        }
    }
}

// A host with threads: two instances run at once, each on a thread of its
// own (as hosts run independent tracks), while another thread asks the
// binary for its descriptor (a discovery call, which the plug-in standard
// lets a host make at any time). Each keeps its own signal.
TEST_F(PluginHostTest, TwoInstancesRunOnTwoThreadsAtOnceWhileTheDescriptorIsAsked)
{
    const std::string bundle = Export(BuildStereoEffect(kLeftGain, kRightGain), m_folder / "plugins", false);
    CTestHostFeatures features;
    CLilvHost host(bundle);
    ASSERT_NE(nullptr, host.Plugin());
    CRunningInstance a(host.Instantiate(features));
    CRunningInstance b(host.Instantiate(features));
    ASSERT_NE(nullptr, a.pInstance);
    ASSERT_NE(nullptr, b.pInstance);
    void* pLibrary = dlopen((bundle + "/Stereo Gain.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, pLibrary) << dlerror();
    using DescriptorFunction = const LV2_Descriptor* (*)(uint32_t);
    auto descriptor = reinterpret_cast<DescriptorFunction>(dlsym(pLibrary, "lv2_descriptor"));
    ASSERT_NE(nullptr, descriptor);

    constexpr int kBlocks = 400;
    auto sine = [](int channel, int frame) { return std::sin(0.05f * float(frame) + float(channel)); };
    auto ramp = [](int channel, int frame) { return float(frame % 97) / 97.0f - float(channel); };
    auto render = [](CRunningInstance* pRunning, auto input, int* pWrong)
    {
        for (int block = 0; block < kBlocks; block++)
        {
            const int first = block * CRunningInstance::kBlock;
            pRunning->Run(first, input);
            for (int k = 0; k < CRunningInstance::kBlock; k++)
            {
                for (int c = 0; c < 2; c++)
                {
                    const float gain = c == 0 ? kLeftGain : kRightGain;
                    *pWrong += std::fabs(input(c, first + k) * gain - pRunning->buffers[size_t(2 + c)][size_t(k)]) > 1e-6f;
                }
            }
        }
    };
    std::atomic<bool> done { false };
    std::atomic<int> otherUris { 0 };
    std::thread discovery([&]
    {
        const std::string uri = PluginUriFromId(kPluginId);
        while (!done)
        {
            const LV2_Descriptor* pDescriptor = descriptor(0);
            otherUris += pDescriptor == nullptr || pDescriptor->URI != uri || descriptor(1) != nullptr;
        }
    });
    int wrongA = 0, wrongB = 0;
    std::thread first([&] { render(&a, sine, &wrongA); });
    std::thread second([&] { render(&b, ramp, &wrongB); });
    const LV2_Descriptor* pMine = descriptor(0);
    first.join();
    second.join();
    done = true;
    discovery.join();
    dlclose(pLibrary);
    EXPECT_EQ(0, wrongA);
    EXPECT_EQ(0, wrongB);
    EXPECT_EQ(0, otherUris.load());
    ASSERT_NE(nullptr, pMine);
    EXPECT_EQ(PluginUriFromId(kPluginId), pMine->URI);
}

// An instrument's events read from a sequence only 4-byte aligned, as jalv
// 1.6 hands it over: the note plays; an event reaching past the sequence's
// end is not read.
TEST_F(PluginHostTest, AnInstrumentReadsItsNotesFromASequenceOffItsAlignment)
{
    const std::string bundle = ExportTestBundle(BuildSineInstrument(m_synth.GetRootModule()), m_folder / "plugins",
                                                "Sine Synth", "Sin1", kPluginKindInstrument);
    CTestHostFeatures features;
    CLilvHost host(bundle, "Sin1");
    ASSERT_NE(nullptr, host.Plugin());
    const int midiIn = host.PortIndex("midi_in");
    const int out = host.PortIndex("out_1");
    ASSERT_GE(midiIn, 0);
    ASSERT_GE(out, 0);
    LilvInstance* pInstance = host.Instantiate(features);
    ASSERT_NE(nullptr, pInstance);
    constexpr int kBlock = 256;
    std::array<float, kBlock> samples {};
    std::vector<float> unused(size_t(lilv_plugin_get_num_ports(host.Plugin())) * kBlock);
    for (uint32_t port = 0; port < lilv_plugin_get_num_ports(host.Plugin()); port++)
        lilv_instance_connect_port(pInstance, port, unused.data() + size_t(port) * kBlock);
    // The sequence starts 4 bytes past an 8-byte boundary.
    std::array<uint64_t, 16> storage {};
    uint8_t* pSequence = reinterpret_cast<uint8_t*>(storage.data()) + 4;
    // One note on whose event the sequence's size covers for eventBytes
    // (header and data), its data said to be dataSize long.
    auto writeSequence = [&](uint32_t eventBytes, uint32_t dataSize) {
        const uint8_t noteOn[3] = { 0x90, 69, 100 };
        const LV2_Atom_Sequence head { { uint32_t(sizeof(LV2_Atom_Sequence_Body)) + eventBytes,
                                         features.Map(LV2_ATOM__Sequence) },
                                       { 0, 0 } };
        LV2_Atom_Event event {};
        event.time.frames = 0;
        event.body = { dataSize, features.Map(LV2_MIDI__MidiEvent) };
        std::memcpy(pSequence, &head, sizeof head);
        std::memcpy(pSequence + sizeof head, &event, sizeof event);
        std::memcpy(pSequence + sizeof head + sizeof event, noteOn, sizeof noteOn);
    };
    lilv_instance_connect_port(pInstance, uint32_t(midiIn), pSequence);
    lilv_instance_connect_port(pInstance, uint32_t(out), samples.data());
    lilv_instance_activate(pInstance);
    auto loudestOver = [&](int blocks) {
        float loudest = 0.0f;
        for (int b = 0; b < blocks; b++)
        {
            lilv_instance_run(pInstance, kBlock);
            const uint32_t noEvents = sizeof(LV2_Atom_Sequence_Body);   // later blocks: an empty sequence
            std::memcpy(pSequence, &noEvents, sizeof noEvents);
            for (const float v : samples)
                loudest = std::max(loudest, std::fabs(v));
        }
        return loudest;
    };
    writeSequence(8, 3);
    EXPECT_EQ(0.0f, loudestOver(8)) << "an event whose header crosses the sequence's end is not read";
    writeSequence(24, 64);
    EXPECT_EQ(0.0f, loudestOver(8)) << "an event whose data crosses the sequence's end is not read";
    writeSequence(24, 3);
    EXPECT_GT(loudestOver(8), 0.1f) << "the note on plays";
    lilv_instance_deactivate(pInstance);
    lilv_instance_free(pInstance);
}

TEST_F(PluginHostTest, DamagedPayloadFailsToInstantiateWithALineInTheLogAndTheHostGoesOn)
{
    const std::string good = Export(BuildStereoEffect(kLeftGain, kRightGain), m_folder / "good", false);
    const std::string damaged = m_folder / "damaged/Stereo Gain.lv2";
    std::filesystem::create_directories(damaged);
    for (const char* file : { "manifest.ttl", "Stereo Gain.ttl", "Stereo Gain.so" })
        std::filesystem::copy_file(good + "/" + file, damaged + "/" + file);
    Bytes binary = ReadBytes(damaged + "/Stereo Gain.so");
    const auto [offset, size] = DocumentEntry(binary);
    ASSERT_GT(size, 200u);
    ASSERT_LE(size_t(offset) + size, binary.size());
    // The module record, past the fields: its bytes become noise.
    for (uint32_t i = size / 2; i < size; i++)
        binary[offset + i] = uint8_t(0xA5 ^ (i * 7));
    WriteBytes(damaged + "/Stereo Gain.so", binary);

    CTestHostFeatures features;
    {
        CLilvHost host(damaged);
        ASSERT_NE(nullptr, host.Plugin());
        EXPECT_EQ(nullptr, host.Instantiate(features));
    }
    const std::vector<std::string> lines = features.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(std::string::npos, lines.back().find("cannot be read")) << lines.back();

    CLilvHost goodHost(good);
    CRunningInstance running(goodHost.Instantiate(features));
    ASSERT_NE(nullptr, running.pInstance);
    running.Run(0, [](int, int) { return 1.0f; });
    EXPECT_FLOAT_EQ(kLeftGain, running.buffers[2][10]);
}

TEST_F(PluginHostTest, ExportOverALoadedBinaryLeavesTheLoadedOneRunning)
{
    const std::string plugins = m_folder / "plugins";
    const std::string bundle = Export(BuildStereoEffect(kLeftGain, kRightGain), plugins, false);
    CTestHostFeatures features;
    CLilvHost host(bundle);
    CRunningInstance running(host.Instantiate(features));
    ASSERT_NE(nullptr, running.pInstance);

    // The second export's module sits beside the first in the same engine.
    Export(BuildStereoEffect(2.0f, 4.0f), plugins, false);
    for (int block = 0; block < 4; block++)
    {
        running.Run(block * CRunningInstance::kBlock, [](int, int) { return 1.0f; });
        EXPECT_FLOAT_EQ(kLeftGain, running.buffers[2][5]);
        EXPECT_FLOAT_EQ(kRightGain, running.buffers[3][5]);
    }
    EXPECT_FALSE(std::filesystem::exists(bundle + "/Stereo Gain.so.new"));

    // A host started now loads the new binary (this process keeps the
    // one it has loaded: the shell stays mapped once loaded).
    const int frames = 1000;
    const std::string in = m_folder / "ones.wav";
    const std::string out = m_folder / "scaled.wav";
    ASSERT_TRUE(WriteInterleavedWave(in, std::vector<float>(size_t(frames) * 2, 1.0f), 2, kRate));
    const CProcessResult applied = Apply(plugins, in, out);
    ASSERT_EQ(0, applied.exitCode) << applied.output;
    int channels = 0;
    const std::vector<float> output = ReadInterleavedWave(out, &channels);
    ASSERT_EQ(size_t(frames) * 2, output.size());
    EXPECT_FLOAT_EQ(2.0f, output[10]);
    EXPECT_FLOAT_EQ(4.0f, output[11]);
}

// The module inside the run-time: the looping Wave File feeds it and ASIO
// Out renders a second on the offline driver.
class PluginRenderCompareTest : public PluginHostTest
{
protected:
    static constexpr int kWaveFileKind = 156;
    static constexpr int kAsioOutKind = 160;

    void SetUp() override
    {
        PluginHostTest::SetUp();
        m_render.Install();
    }
    void TearDown() override
    {
        m_synth.StopAsio(true);
        m_render.Uninstall();
    }

    COfflineAsioRender m_render;
};

TEST_F(PluginRenderCompareTest, Lv2applyOverTheBundleEqualsTheRunTimesRenderOfTheModule)
{
    CInstCustom* pRoot = m_synth.GetRootModule();
    // The output first, its driver chosen: it has an input a channel then.
    auto* pOut = static_cast<CInstAsioOut*>(Place(pRoot, kAsioOutKind, 60, 2));
    m_render.SetPath(BuildFolderFile("plugin-render-build.wav"));
    pOut->RefreshOptions();
    pOut->SelectOption(0, true);
    ASSERT_EQ(2, pOut->GetInputCount());
    CInst* pWave = Place(pRoot, kWaveFileKind, 2, 2);
    // A loop longer than the second, in the player's 16-bit steps: the same
    // input as the ramps and sines the other tests give the plug-in.
    const int frames = kRate;
    std::vector<float> interleaved = MakeInput(frames);
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (size_t i = 0; i < size_t(frames); i++)
    {
        left[i] = interleaved[2 * i] = float(std::lround(interleaved[2 * i] * 32767.0f)) / 32767.0f;
        right[i] = interleaved[2 * i + 1] = float(std::lround(interleaved[2 * i + 1] * 32767.0f)) / 32767.0f;
    }
    LoadWaveFileLoop(pWave, left, right);
    CInstCustom* pEffect = BuildStereoEffect(kLeftGain, kRightGain);
    for (int c = 0; c < 2; c++)
    {
        ASSERT_NE(nullptr, pRoot->AddLink(pWave, pEffect, c, c));
        ASSERT_NE(nullptr, pRoot->AddLink(pEffect, pOut, c, c));
    }
    m_render.Driver()->Release();
    pOut->ClearOption(0);
    CFloatWave ours;
    m_render.Render(pOut, "plugin-render.wav", &ours);
    ASSERT_EQ(size_t(frames), ours.GetFrameCount());

    const std::string plugins = m_folder / "Plugins Folder";
    Export(pEffect, plugins);
    const std::string in = m_folder / "loop.wav";
    const std::string out = m_folder / "applied.wav";
    ASSERT_TRUE(WriteInterleavedWave(in, interleaved, 2, kRate));
    const CProcessResult applied = Apply(plugins, in, out);
    ASSERT_EQ(0, applied.exitCode) << applied.output;
    int channels = 0;
    const std::vector<float> theirs = ReadInterleavedWave(out, &channels);
    ASSERT_EQ(2, channels);
    ASSERT_EQ(interleaved.size(), theirs.size());

    // No delay on either side: the shell runs the host's block through the
    // module at once, as the run-time runs the player's frames into it.
    float worst = 0.0f, peak = 0.0f;
    size_t worstAt = 0;
    for (size_t i = 0; i < size_t(frames); i++)
    {
        for (size_t c = 0; c < 2; c++)
        {
            const float d = std::fabs(ours.samples[c][i] - theirs[2 * i + c]);
            peak = std::max(peak, std::fabs(ours.samples[c][i]));
            if (d > worst)
            {
                worst = d;
                worstAt = i;
            }
        }
    }
    EXPECT_GT(peak, 0.1f) << "the render is silent";
    EXPECT_LE(worst, 1e-6f) << "at frame " << worstAt << ": " << ours.samples[0][worstAt] << " here, "
                            << theirs[2 * worstAt] << " from lv2apply";
}

// The host's control ports before a run: the Levels module's output is its
// parameter, which each program sets; every step's block shows the change
// from its first frame to its last.
struct CControlStep
{
    const char* name;
    float program;
    float parameter;
    float level;                // the block's expected output
};

// Steps one instance takes in turn.
struct CControlSequence
{
    const char* name;
    std::vector<CControlStep> steps;
};

void PrintTo(const CControlSequence& c, std::ostream* os) { *os << c.name; }

// The exported Levels plug-in instantiated by a lilv host and active: its
// output's block, and its program and parameter ports as the host's values.
struct CLevelsInstance
{
    static constexpr int kBlock = 256;

    CLevelsInstance(CLilvHost& host, CTestHostFeatures& features)
    {
        const int out = host.PortIndex("out_1");
        const int programPort = host.PortIndex("program");
        const int parameterPort = host.PortIndex("param_1");
        if (out < 0 || programPort < 0 || parameterPort < 0 || !(pInstance = host.Instantiate(features)))
            return;
        lilv_instance_connect_port(pInstance, uint32_t(out), samples.data());
        lilv_instance_connect_port(pInstance, uint32_t(programPort), &program);
        lilv_instance_connect_port(pInstance, uint32_t(parameterPort), &parameter);
        lilv_instance_activate(pInstance);
    }
    ~CLevelsInstance()
    {
        if (pInstance)
        {
            lilv_instance_deactivate(pInstance);
            lilv_instance_free(pInstance);
        }
    }
    CLevelsInstance(const CLevelsInstance&) = delete;
    CLevelsInstance& operator=(const CLevelsInstance&) = delete;

    void Run() { lilv_instance_run(pInstance, kBlock); }

    LilvInstance* pInstance = nullptr;
    std::array<float, kBlock> samples {};
    float program = 0.0f;
    float parameter = 0.0f;
};

class PluginControlsTest : public PluginHostTest, public ::testing::WithParamInterface<CControlSequence> {};

TEST_P(PluginControlsTest, EachChangeReachesTheModuleInTheBlockItArrivesIn)
{
    const std::string bundle = ExportTestBundle(BuildLevelPresets(m_synth.GetRootModule()), m_folder / "plugins",
                                                "Levels", "Lvl1");
    CTestHostFeatures features;
    CLilvHost host(bundle, "Lvl1");
    ASSERT_NE(nullptr, host.Plugin());
    ASSERT_EQ(3u, lilv_plugin_get_num_ports(host.Plugin()));
    CLevelsInstance levels(host, features);
    ASSERT_NE(nullptr, levels.pInstance) << "no ports out_1, program and param_1, or no instance";
    const int kBlock = CLevelsInstance::kBlock;
    levels.parameter = kProgramLevels[0];
    levels.Run();
    EXPECT_NEAR(kProgramLevels[0], levels.samples[0], 1e-6f) << "the first block plays the program exported";
    for (const CControlStep& step : GetParam().steps)
    {
        levels.program = step.program;
        levels.parameter = step.parameter;
        levels.samples.fill(-7.0f);
        levels.Run();
        EXPECT_NEAR(step.level, levels.samples[0], 1e-6f) << step.name << ", first frame";
        EXPECT_NEAR(step.level, levels.samples[kBlock - 1], 1e-6f) << step.name << ", last frame";
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, PluginControlsTest, ::testing::Values(
    CControlSequence { "programs_then_the_parameter", {
        { "program_2", 2.0f, 0.2f, kProgramLevels[2] },
        { "parameter_set", 2.0f, 0.35f, 0.35f },
        { "program_1", 1.0f, 0.35f, kProgramLevels[1] },
        { "program_2_keeps_the_parameter_set_in_it", 2.0f, 0.35f, 0.35f },
    } },
    CControlSequence { "parameter_first", {
        { "parameter_first", 0.0f, 0.9f, 0.9f },
        { "program_and_parameter_in_one_block", 1.0f, 0.6f, 0.6f },
        { "program_out_of_range_is_the_last", 7.0f, 0.6f, kProgramLevels[2] },
    } }),
    [](const auto& info) { return std::string(info.param.name); });
}

namespace
{
// lilv_state_restore's port setter: each port's value by its symbol, read
// as its type says (a preset's whole number comes as an atom:Int).
struct CPortValues
{
    CTestHostFeatures& features;
    std::map<std::string, float> values;
};

void KeepPortValue(const char* pSymbol, void* pData, const void* pValue, uint32_t size, uint32_t type)
{
    auto* pPorts = static_cast<CPortValues*>(pData);
    if (type == pPorts->features.Map(LV2_ATOM__Float) && size == sizeof(float))
        pPorts->values[pSymbol] = *static_cast<const float*>(pValue);
    else if (type == pPorts->features.Map(LV2_ATOM__Int) && size == sizeof(int32_t))
        pPorts->values[pSymbol] = float(*static_cast<const int32_t*>(pValue));
    else if (type == pPorts->features.Map(LV2_ATOM__Double) && size == sizeof(double))
        pPorts->values[pSymbol] = float(*static_cast<const double*>(pValue));
}
}

TEST_F(PluginHostTest, EachPresetSetsTheProgramAndEveryParameterToTheProgramsValues)
{
    const std::string bundle = ExportTestBundle(BuildLevelPresets(m_synth.GetRootModule()), m_folder / "plugins",
                                                "Levels", "Lvl1");
    CTestHostFeatures features;
    CLilvHost host(bundle, "Lvl1");
    ASSERT_NE(nullptr, host.Plugin());
    LilvNode* pPresetClass = lilv_new_uri(host.World(), LV2_PRESETS__Preset);
    LilvNodes* pPresets = lilv_plugin_get_related(host.Plugin(), pPresetClass);
    EXPECT_EQ(3u, lilv_nodes_size(pPresets));
    lilv_nodes_free(pPresets);
    lilv_node_free(pPresetClass);
    CLevelsInstance levels(host, features);
    ASSERT_NE(nullptr, levels.pInstance) << "no ports out_1, program and param_1, or no instance";
    // From the last program to the first: each preset changes the program.
    for (int p = 2; p >= 0; p--)
    {
        SCOPED_TRACE("preset of program " + std::to_string(p));
        LilvNode* pUri = lilv_new_uri(host.World(), PluginPresetUri("Lvl1", p).c_str());
        lilv_world_load_resource(host.World(), pUri);
        LilvState* pState = lilv_state_new_from_world(host.World(), features.UridMap(), pUri);
        lilv_node_free(pUri);
        ASSERT_NE(nullptr, pState);
        CPortValues ports { features, {} };
        lilv_state_restore(pState, nullptr, &KeepPortValue, &ports, 0, nullptr);
        lilv_state_free(pState);
        std::map<std::string, float>& values = ports.values;
        const std::map<std::string, float> expected { { "program", float(p) }, { "param_1", kProgramLevels[p] } };
        EXPECT_EQ(expected, values);
        levels.program = values["program"];
        levels.parameter = values["param_1"];
        levels.Run();
        EXPECT_NEAR(kProgramLevels[p], levels.samples[0], 1e-6f) << "the level played";
        EXPECT_NEAR(levels.parameter, levels.samples[CLevelsInstance::kBlock - 1], 1e-6f)
            << "the parameter's port shows what plays";
    }
}
