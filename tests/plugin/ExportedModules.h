// The modules the plug-in host tests export beside the stereo effect, and
// the export of a module into a bundle with the answers the dialog would
// give, and the fixture of the tests that export bundles (the kinds
// registered, an engine for the modules, a temporary folder).
//  - Levels: a Preset Manager of three programs ("Low", "Mid", "High")
//    whose Preset Parameter "level" (0.2, 0.5, 0.8) is the DC level of the
//    module's one Mono output; the parameter is the plug-in's one control.
//    With a sine frequency the level scales a Sine of that frequency (0 to
//    1 of half the rate) instead, a second Mono output gives half of it, and
//    two Mono inputs go unused.
//  - Sine instrument: the module's Midi input through MIDI to Poly into a
//    Sine at the note's frequency, out of its Mono output.
#pragma once
#include "app/PluginBundleExport.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "core/InstFactory.h"
#include "components/data/InstPresetManager.h"
#include "components/data/InstPresetParams.h"

#include "components/data/DataTestSupport.h"
#include "core/ModuleTestSupport.h"
#include "support/AppTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

constexpr float kProgramLevels[3] = { 0.2f, 0.5f, 0.8f };

inline CInstCustom* BuildLevelPresets(CInstCustom* pParent, float sineFrequency = 0.0f)
{
    constexpr int kManagerKind = 190;
    constexpr int kParameterKind = 189;
    constexpr int kIntKind = 29;
    constexpr int kStringKind = 88;
    constexpr int kFloatKind = 11;
    constexpr int kStreamMultiply = 20;
    constexpr int kMonoOut = 76;
    constexpr int kNamesInput = 5;
    CInstCustom* pTop = PlaceModule(pParent, 10, 10, "Levels");
    auto* pManager = dynamic_cast<CInstPresetManager*>(Place(pTop, kManagerKind, 2, 2, "presets"));
    auto* pLevel = dynamic_cast<CInstPreset*>(Place(pTop, kParameterKind, 12, 2, "level"));
    EXPECT_NE(nullptr, pManager);
    EXPECT_NE(nullptr, pLevel);
    if (pManager == nullptr || pLevel == nullptr)
        return pTop;
    EXPECT_NE(nullptr, LinkAsEditor(pTop, pManager, 0, pLevel, 0));
    CInst* pCount = Place(pTop, kIntKind, 0, 10);
    TypeLine(pCount, "3");
    EXPECT_NE(nullptr, LinkAsEditor(pTop, pCount, 0, pManager, 0));
    CInst* pNames = Place(pTop, kStringKind, 0, 14);
    TypeLine(pNames, "Low,Mid,High");
    EXPECT_NE(nullptr, LinkAsEditor(pTop, pNames, 0, pManager, kNamesInput));
    for (int p = 0; p < 3; p++)
        pLevel->SetProgramValue(p, kProgramLevels[p]);
    pLevel->ReloadCurrent();
    pTop->SetPresetManager(pManager);
    pTop->UpdatePresetManager();

    CInst* pOne = Place(pTop, kFloatKind, 20, 8);
    CInst* pMult = Place(pTop, kStreamMultiply, 24, 2);
    EXPECT_NE(nullptr, LinkAsEditor(pTop, pLevel, 0, pMult, 0));
    EXPECT_NE(nullptr, LinkAsEditor(pTop, pMult, 0, Place(pTop, kMonoOut, 40, 2, "out"), 0));
    if (sineFrequency <= 0.0f)
    {
        TypeLine(pOne, "1");
        EXPECT_NE(nullptr, LinkAsEditor(pTop, pOne, 0, pMult, 1));
        return pTop;
    }
    constexpr int kSine = 33;
    CString frequency;
    frequency.Format("%.9g", double(sineFrequency));
    TypeLine(pOne, frequency.GetString());
    CInst* pSine = Place(pTop, kSine, 16, 12);
    EXPECT_NE(nullptr, LinkAsEditor(pTop, pOne, 0, pSine, 0));
    EXPECT_NE(nullptr, LinkAsEditor(pTop, pSine, 0, pMult, 1));
    CInst* pHalf = Place(pTop, kFloatKind, 20, 20);
    TypeLine(pHalf, "0.5");
    CInst* pHalving = Place(pTop, kStreamMultiply, 30, 12);
    EXPECT_NE(nullptr, LinkAsEditor(pTop, pMult, 0, pHalving, 0));
    EXPECT_NE(nullptr, LinkAsEditor(pTop, pHalf, 0, pHalving, 1));
    EXPECT_NE(nullptr, LinkAsEditor(pTop, pHalving, 0, Place(pTop, kMonoOut, 40, 12, "half"), 0));
    // Two inputs, as a stereo effect has, that the module does not use.
    constexpr int kMonoIn = 75;
    Place(pTop, kMonoIn, 0, 24, "unused left");
    Place(pTop, kMonoIn, 0, 28, "unused right");
    return pTop;
}

inline CInstCustom* BuildSineInstrument(CInstCustom* pParent)
{
    constexpr int kModuleMidiIn = 73;
    constexpr int kMidiToPoly = 13;
    constexpr int kSine = 33;
    constexpr int kPolyToMono = 8;
    constexpr int kModuleMonoOut = 76;
    CInstCustom* pTop = PlaceModule(pParent, 10, 10, "Sine Synth");
    CInst* pMidi = Place(pTop, kModuleMidiIn, 2, 2, "keys");
    CInst* pVoices = Place(pTop, kMidiToPoly, 10, 2, "voices");
    CInst* pSine = Place(pTop, kSine, 18, 2, "sine");
    CInst* pSection = Place(pTop, kPolyToMono, 26, 2, "section");
    EXPECT_NE(nullptr, pTop->AddLink(pMidi, pVoices, 0, 0));
    EXPECT_NE(nullptr, pTop->AddLink(pVoices, pSine, 0, 0));
    EXPECT_NE(nullptr, pTop->AddLink(pSine, pSection, 0, 0));
    EXPECT_NE(nullptr, pTop->AddLink(pSection, Place(pTop, kModuleMonoOut, 34, 2, "out"), 0, 0));
    return pTop;
}

// The bundle of pModule written into folder under name with the plug-in
// id; the bundle's folder (for VST 2 the binary), empty when it was not
// written.
inline std::string ExportTestBundle(CInstCustom* pModule, const std::string& folder, const char* name,
                                    const char* pluginId, int kind = kPluginKindEffect, bool compress = false,
                                    PluginFormat format = PluginFormat::lv2)
{
    CPluginExportChoices choices;
    choices.document.name = name;
    choices.document.vendor = "Tests";
    choices.document.pluginId = pluginId;
    choices.document.kind = kind;
    choices.document.versionText = "2";
    choices.folder = SystemPathFromPosix(folder);
    choices.compress = compress;
    choices.format = format;
    choices.shellPath = SystemPathFromPosix(format == PluginFormat::vst2 ? VSTSHELL_PATH : LV2SHELL_PATH);
    std::string bundle;
    EXPECT_EQ(PluginExportResult::written, ExportPluginBundle(pModule, choices, {}, &bundle));
    return bundle;
}

// The document entry's position and size from the binary's trailer (one
// entry, "mod.vst").
inline std::pair<uint32_t, uint32_t> DocumentEntry(const Bytes& binary)
{
    const size_t end = binary.size();
    auto at = [&](size_t from) {
        uint32_t v = 0;
        std::memcpy(&v, binary.data() + from, 4);
        return v;
    };
    const uint32_t nameLength = at(end - 12);
    const size_t record = end - 12 - nameLength - 8;
    return { at(record), at(record + 4) };
}

// Where the bytes of value first stand in bytes from offset from; npos
// without them (states searched for the values they carry).
template <class T>
size_t FindValue(const std::vector<uint8_t>& bytes, T value, size_t from = 0)
{
    for (size_t i = from; i + sizeof value <= bytes.size(); i++)
    {
        if (std::memcmp(bytes.data() + i, &value, sizeof value) == 0)
            return i;
    }
    return std::string::npos;
}

// The bytes with value written over those at offset at.
template <class T>
std::vector<uint8_t> WithValueAt(std::vector<uint8_t> bytes, size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
    return bytes;
}

// Two stereo renders of a periodic signal that start at different points
// of its period: the largest difference of shifted(c, i + shift) from
// fixed(c, i) over frames frames of both channels, at the shift below
// period that makes it smallest (*pShift).
template <class Shifted, class Fixed>
float SmallestDifferenceOverShifts(Shifted shifted, Fixed fixed, size_t frames, size_t period, size_t* pShift)
{
    float best = -1.0f;
    for (size_t shift = 0; shift < period; shift++)
    {
        float worst = 0.0f;
        for (size_t i = 0; i < frames; i++)
        {
            for (size_t c = 0; c < 2; c++)
                worst = std::max(worst, std::fabs(shifted(c, i + shift) - fixed(c, i)));
        }
        if (best < 0.0f || worst < best)
        {
            best = worst;
            *pShift = shift;
        }
    }
    return best;
}

class CPluginBundleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
    }

    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(LV2SHELL_PATH)) << LV2SHELL_PATH;
        ASSERT_TRUE(std::filesystem::exists(VSTSHELL_PATH)) << VSTSHELL_PATH;
        ASSERT_FALSE(m_folder.Path().empty());
    }

    CSynth m_synth;
    CAppTempFolder m_folder;
};
