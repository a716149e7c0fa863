// The preset state of an instance with every kind of preset component: a
// parameter the host sees, a parameter kept in programs only (its values
// any finite number), an array of three entries the host sees and a string.
// The state comes back whole; a damaged value or count is refused with its
// reason, and the state stays as it was.
#include "app/PluginBundleExport.h"
#include "plugin/PluginInstance.h"

#include "plugin/ExportedModules.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr float kEntries[2][3] = { { 0.125f, 0.25f, 0.375f }, { 0.625f, 0.75f, 0.875f } };
constexpr float kPitches[2] = { 440.0f, 220.0f };

// Two programs of: "level" (automatable), "pitch" (its Auto input false:
// programs only), "env" (an array of three entries) and "title" (a
// string).
CInstCustom* BuildEveryPresetKind(CInstCustom* pParent)
{
    constexpr int kManagerKind = 190, kParameterKind = 189, kArrayKind = 409, kStringKind = 536;
    constexpr int kIntKind = 29, kBooleanAndKind = 439;
    constexpr int kAutoInput = 5;
    CInstCustom* pTop = PlaceModule(pParent, 10, 10, "Every Kind");
    auto* pManager = static_cast<CInstPresetManager*>(Place(pTop, kManagerKind, 2, 2, "presets"));
    auto* pLevel = static_cast<CInstPreset*>(Place(pTop, kParameterKind, 12, 2, "level"));
    auto* pPitch = static_cast<CInstPreset*>(Place(pTop, kParameterKind, 12, 8, "pitch"));
    auto* pEnv = static_cast<CInstPresetArray*>(Place(pTop, kArrayKind, 12, 14, "env"));
    auto* pTitle = static_cast<CInstPresetString*>(Place(pTop, kStringKind, 12, 20, "title"));
    // The array's entry count comes only from a record: two programs of
    // three entries, then the lock, the current entries and the order.
    CBytes record;
    record.I32(2).I32(3);
    for (const auto& program : kEntries)
        record.F32(program[0]).F32(program[1]).F32(program[2]);
    record.U8(0).F32(kEntries[0][0]).F32(kEntries[0][1]).F32(kEntries[0][2]).I32(-1);
    LoadSavedData(pEnv, record.Get(), 131);
    for (CInst* pParameter : std::initializer_list<CInst*> { pLevel, pPitch, pEnv, pTitle })
        EXPECT_NE(nullptr, LinkAsEditor(pTop, pManager, 0, pParameter, 0));
    EXPECT_NE(nullptr, LinkAsEditor(pTop, Place(pTop, kBooleanAndKind, 2, 8), 0, pPitch, kAutoInput));
    CInst* pCount = Place(pTop, kIntKind, 0, 20);
    TypeLine(pCount, "2");
    EXPECT_NE(nullptr, LinkAsEditor(pTop, pCount, 0, pManager, 0));
    for (int p = 0; p < 2; p++)
    {
        pLevel->SetProgramValue(p, 0.5f);
        pPitch->SetProgramValue(p, kPitches[p]);
        pTitle->SetProgramString(p, p == 0 ? "Warm" : "Cold");
    }
    pLevel->ReloadCurrent();
    pPitch->ReloadCurrent();
    pTitle->ReloadCurrent();
    pTop->SetPresetManager(pManager);
    pTop->UpdatePresetManager();
    return pTop;
}

class PluginStateTest : public CPluginBundleTest
{
};

TEST_F(PluginStateTest, EveryKindComesBackAndADamagedValueOrCountIsRefusedWhole)
{
    CPluginDocumentRequest request;
    request.name = "Every Kind";
    request.vendor = "Tests";
    request.pluginId = "Evk1";
    request.versionText = "1";
    CMemFile file(4096);
    {
        CArchive ar(&file, CArchive::store);
        ASSERT_TRUE(WritePluginDocument(BuildEveryPresetKind(m_synth.GetRootModule()), ar, request));
        ar.Close();
    }
    const std::vector<uint8_t> document(file.GetData(), file.GetData() + file.GetLength());
    CString error;
    std::unique_ptr<CPluginInstance> instance = CPluginInstance::Create(document, 48000.0, &error);
    ASSERT_TRUE(instance) << error.GetString();
    ASSERT_EQ(4, instance->GetParameterCount()) << "the level and the array's three entries";

    const std::vector<uint8_t> state = instance->SaveState();
    EXPECT_TRUE(instance->RestoreState(state.data(), state.size(), &error)) << error.GetString();
    EXPECT_EQ(state, instance->SaveState());

    const size_t pitch = FindValue(state, kPitches[0]);
    const size_t entry = FindValue(state, kEntries[1][1]);
    const int32_t three = 3;
    const size_t entryCount = FindValue(state, three, FindValue(state, kPitches[1]));
    const char warmText[] = "\x04Warm";        // the title's first program: its length, its bytes
    const size_t warm = std::search(state.begin(), state.end(), warmText, warmText + 5) - state.begin();
    ASSERT_NE(std::string::npos, pitch);
    ASSERT_NE(std::string::npos, entry);
    ASSERT_NE(std::string::npos, entryCount);
    ASSERT_LT(warm, state.size());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct CCase
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool taken;
    };
    std::vector<uint8_t> moreEntries = state;
    moreEntries[entryCount] = 4;
    std::vector<uint8_t> longerTitle = state;
    longerTitle[warm] = 80;
    const CCase cases[] = {
        { "a_programs_only_value_may_be_any_finite_number", WithValueAt(state, pitch, 1.0e6f), true },
        { "a_programs_only_value_that_is_not_a_number", WithValueAt(state, pitch, nan), false },
        { "an_entry_that_is_not_a_number", WithValueAt(state, entry, nan), false },
        { "an_entry_above_the_range", WithValueAt(state, entry, 1.5f), false },
        { "an_entry_below_the_range", WithValueAt(state, entry, -0.5f), false },
        { "more_entries_than_the_module_has", moreEntries, false },
        { "a_string_longer_than_its_bytes", longerTitle, false },
    };
    for (const CCase& c : cases)
    {
        CString reason;
        EXPECT_EQ(c.taken, instance->RestoreState(c.bytes.data(), c.bytes.size(), &reason)) << c.name;
        if (c.taken)
        {
            // The changed program value is kept (the current one follows
            // it when the program is selected again).
            const std::vector<uint8_t> taken = instance->SaveState();
            ASSERT_EQ(c.bytes.size(), taken.size()) << c.name;
            EXPECT_EQ(0, std::memcmp(c.bytes.data() + pitch, taken.data() + pitch, 4)) << c.name;
            ASSERT_TRUE(instance->RestoreState(state.data(), state.size(), &reason)) << reason.GetString();
        }
        else
        {
            EXPECT_FALSE(reason.IsEmpty()) << c.name;
            EXPECT_EQ(state, instance->SaveState()) << c.name << ": nothing of it stays";
        }
    }
}
}
