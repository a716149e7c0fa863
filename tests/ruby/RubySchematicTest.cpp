// A schematic of Ruby code components kept as a golden module record
// (tests/data/schematic/ruby-components.mod, also a seed of the schematic
// loading fuzzer): it saves to the same bytes, loads back with the scripts'
// state, saves again identically, and a cut record ends in a load error.
#include "ruby/RubyTestSupport.h"

namespace
{
constexpr int kCurrentVersion = 131;

const char* const kCounter =
    "def init\n @n = 0\nend\n"
    "def event i, v\n @n += 1\n output 0, @n\nend\n"
    "def saveState\n [@n, 'caf\xe9']\nend\n"
    "def loadState v\n @n = v[0]\nend\n"
    "def count\n @n\nend";

class RubySchematicTest : public CRubyTest
{
protected:
    static std::filesystem::path Path() { return DataPath("schematic/ruby-components.mod"); }

    void Build()
    {
        CRubyRecordSpec counter;
        counter.code = kCounter;
        counter.inputs = { { ConnTrigger, "tick" } };
        counter.outputs = { { ConnInt, "count" } };
        CInstRubyEditE* pCounter = Script(counter);
        pCounter->SetCaption("counter");
        for (int i = 0; i < 3; i++)
            pCounter->L2R_TriggerId(Id(), 0);
        CRubyRecordSpec off;
        off.code = "@outs[0] = 'never'";
        off.off = 1;
        off.inputs = { { ConnFloat, "a" }, { ConnString, "b" } };
        off.outputs = { { ConnFloatArray, "list" } };
        Script(off)->SetCaption("off");
    }
};
}

TEST_F(RubySchematicTest, SavesItsGoldenFileAndLoadsBackWithTheScriptsState)
{
    Build();
    ExpectMatchesFile(WithHead(kCurrentVersion, SaveRecord(s.Module())), Path());

    CTestSchematic fresh;
    std::unique_ptr<CInstCustom> pLoaded = LoadGolden(Path(), fresh);
    ASSERT_NE(nullptr, pLoaded);
    auto* pCounter = dynamic_cast<CInstRubyEditE*>(Named(pLoaded.get(), "counter"));
    ASSERT_NE(nullptr, pCounter);
    EXPECT_EQ(3, pCounter->PostCallMethod("count", 0, nullptr).i);
    EXPECT_EQ(3, pCounter->R2L_GetInt(fresh.Synth().NewTriggerId(), 0));
    auto* pOff = dynamic_cast<CInstRubyEditE*>(Named(pLoaded.get(), "off"));
    ASSERT_NE(nullptr, pOff);
    EXPECT_TRUE(pOff->IsOff());
    EXPECT_EQ(2, pOff->GetInputCount());
    ExpectSavesAgain(Path(), fresh, pLoaded.get());
    pLoaded.reset();
}

TEST_F(RubySchematicTest, ACutRecordEndsInALoadError)
{
    ExpectCutRecordsRefused(Path(), kCurrentVersion, &s.Synth(), 5);
}
