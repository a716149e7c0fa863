// A schematic holding every event-domain data family, built in code and
// kept as a golden module record (tests/data/schematic/data-components.mod,
// also a seed of the loading fuzzer): it must save those bytes, load into a
// fresh engine, save the same bytes again, and compute the same outputs
// after loading; a cut copy must end in an archive error, never a crash.
#include "DataTestSupport.h"

#include "components/data/InstAllEdit.h"
#include "platform/crt/CrtRand.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int kCurrentVersion = 131;

// Every family, linked: constants feed arithmetic, maths, logic, strings,
// the array conversions, If Then Else, the counters, the parser and the
// state machine. Captions name the components for the checks.
void Build(CInstCustom* pTop)
{
    // Random Number draws once when it is made: a fixed seed fixes the file.
    CrtSrand(1);
    auto place = [pTop](int typeId, int x, int y, const char* caption, const char* text = nullptr) {
        CInst* p = Place(pTop, typeId, x, y, caption);
        if (p && text)
            TypeLine(p, text);
        return p;
    };
    auto link = [pTop](CInst* pFrom, int outIndex, CInst* pTo, int inIndex) {
        ASSERT_NE(nullptr, LinkAsEditor(pTop, pFrom, outIndex, pTo, inIndex)) << pTo->GetCaption().GetString();
    };

    // Constants.
    CInst* pA = place(11, 2, 2, "a", "1.5");
    CInst* pN = place(29, 2, 6, "n", "7");
    CInst* pS = place(88, 2, 10, "s", "hi");
    CInst* pYes = place(406, 2, 14, "yes", "True");
    CInst* pConditions = place(88, 2, 18, "conditions", "3,9");
    CInst* pThen = place(88, 2, 22, "then", "lo,hi");
    CInst* pComma = place(88, 2, 26, "comma", ",");
    CInst* pIntType = place(88, 2, 30, "int", "int");
    CInst* pLess = place(88, 2, 34, "less", "<");
    CInst* pFormat = place(88, 2, 38, "format", "%.2f");
    CInst* pNumber = place(88, 2, 42, "number", " 12");
    CInst* pMap = place(88, 2, 46, "map", "s0; 1->1; s1; 0->0;");
    CInst* pPlus = place(88, 2, 50, "plus", "+");

    // Arithmetic and maths.
    CInst* pSum = place(1042, 20, 2, "sum");
    link(pA, 0, pSum, 0);
    link(pA, 0, pSum, 1);
    CInst* pLegacy = place(59, 20, 6, "legacy add");
    link(pA, 0, pLegacy, 0);
    link(pN, 0, pLegacy, 1);
    CInst* pDiv = place(174, 20, 10, "div");
    link(pN, 0, pDiv, 0);
    link(pA, 0, pDiv, 1);
    CInst* pSin = place(410, 20, 14, "sin");
    link(pA, 0, pSin, 0);
    place(483, 20, 18, "random");       // draws 41
    CInst* pShift = place(508, 20, 22, "shift");
    link(pN, 0, pShift, 0);
    link(pN, 0, pShift, 1);
    CInst* pHex = place(510, 20, 26, "hex");
    link(pN, 0, pHex, 0);

    // Small converters, strings and arrays.
    CInst* pTwice = place(128, 36, 2, "twice");
    link(pS, 0, pTwice, 0);
    link(pS, 0, pTwice, 1);
    CInst* pUp = place(197, 36, 6, "up");
    link(pYes, 0, pUp, 0);
    CInst* pLength = place(434, 36, 10, "length");
    link(pTwice, 0, pLength, 0);
    CInst* pFormatted = place(407, 36, 14, "formatted");
    link(pA, 0, pFormatted, 0);
    link(pFormat, 0, pFormatted, 1);
    CInst* pToHex = place(592, 36, 18, "to hex");
    link(pS, 0, pToHex, 0);
    CInst* pSplitConditions = place(572, 36, 22, "split conditions");
    link(pConditions, 0, pSplitConditions, 0);
    link(pComma, 0, pSplitConditions, 1);
    CInst* pSplitThen = place(572, 36, 26, "split then");
    link(pThen, 0, pSplitThen, 0);
    link(pComma, 0, pSplitThen, 1);
    CInst* pJoin = place(573, 36, 30, "join");
    link(pSplitConditions, 0, pJoin, 0);
    link(pPlus, 0, pJoin, 1);
    CInst* pIf = place(1006, 52, 2, "if");
    link(pIntType, 0, pIf, 0);
    link(pN, 0, pIf, 1);
    link(pLess, 0, pIf, 2);
    link(pSplitConditions, 0, pIf, 3);
    link(pSplitThen, 0, pIf, 4);

    // Counters, stepped before the save.
    CInst* pCounter = place(326, 52, 10, "counter");
    CInst* pUpDown = place(257, 52, 14, "up down");
    link(pN, 0, pUpDown, 2);
    for (int i = 0; i < 3; i++)
    {
        pCounter->L2R_TriggerId(pCounter->NewTriggerId(), 0);
        pUpDown->L2R_TriggerId(pUpDown->NewTriggerId(), 0);
    }

    // Parser and state machine.
    CInst* pParser = place(243, 52, 22, "parser");
    CInst* pInteger = place(245, 60, 22, "integer");
    link(pNumber, 0, pParser, 0);
    link(pParser, 0, pInteger, 0);
    CInst* pMachine = place(268, 52, 30, "machine");
    link(pMap, 0, pMachine, 1);
    link(pN, 0, pMachine, 0);
}

class DataSchematicTest : public CDataTest
{
protected:
    std::unique_ptr<CInstCustom> LoadGolden(CTestSchematic& into) { return ::LoadGolden(Path(), into); }
    static std::filesystem::path Path() { return DataPath("schematic/data-components.mod"); }
};

}

TEST_F(DataSchematicTest, SavesItsGoldenFileAndLoadsBackToTheSameBytes)
{
    Build(s.Module());
    ExpectMatchesFile(WithHead(kCurrentVersion, SaveRecord(s.Module())), Path());

    CTestSchematic fresh;
    std::unique_ptr<CInstCustom> pLoaded = LoadGolden(fresh);
    ASSERT_NE(nullptr, pLoaded);
    ExpectSavesAgain(Path(), fresh, pLoaded.get());
    pLoaded.reset();
}

TEST_F(DataSchematicTest, TheLoadedSchematicComputesItsOutputs)
{
    CTestSchematic fresh;
    std::unique_ptr<CInstCustom> pLoaded = LoadGolden(fresh);
    ASSERT_NE(nullptr, pLoaded);
    CInstCustom* pTop = pLoaded.get();
    auto id = [&fresh] { return fresh.Synth().NewTriggerId(); };
    auto pullFloat = [&](const char* caption) { return Named(pTop, caption)->GetOutputAt(0)->R2L_GetFloat(id()); };
    auto pullInt = [&](const char* caption) { return Named(pTop, caption)->GetOutputAt(0)->R2L_GetInt(id()); };
    auto pullText = [&](const char* caption, int outIndex = 0) {
        return Named(pTop, caption)->GetOutputAt(static_cast<short>(outIndex))->R2L_GetString(id());
    };

    EXPECT_EQ(3.0f, pullFloat("sum"));
    EXPECT_EQ(8.5f, pullFloat("legacy add"));
    EXPECT_EQ(ConnFloat, Named(pTop, "legacy add")->GetOutputAt(0)->GetType());
    EXPECT_FLOAT_EQ(7.0f / 1.5f, pullFloat("div"));
    EXPECT_FLOAT_EQ(std::sin(1.5f), pullFloat("sin"));
    EXPECT_EQ(7 << 7, pullInt("shift"));
    EXPECT_STREQ("07", pullText("hex").GetString());
    EXPECT_STREQ("hihi", pullText("twice").GetString());
    EXPECT_EQ(4, pullInt("length"));
    EXPECT_STREQ("1.50", pullText("formatted").GetString());
    EXPECT_STREQ("6869", pullText("to hex").GetString());
    EXPECT_STREQ("3+9", pullText("join").GetString());
    EXPECT_STREQ("hi", pullText("if").GetString());
    EXPECT_EQ(3, pullInt("counter"));
    EXPECT_EQ(3, pullInt("up down"));
    EXPECT_EQ(41, pullInt("random"));

    // The parser was built once loading ended.
    CInst* pParser = Named(pTop, "parser");
    pParser->L2R_TriggerId(id(), 0);
    EXPECT_TRUE(pParser->GetOutputAt(1)->R2L_GetBoolean(id()));
    EXPECT_EQ(12, Named(pTop, "integer")->GetOutputAt(1)->R2L_GetInt(id()));

    // The state machine read its map: n (7) fires nothing; 1 steps to 1.
    CInst* pMachine = Named(pTop, "machine");
    EXPECT_TRUE(pMachine->GetOutputAt(1)->R2L_GetBoolean(id()));
    TypeLine(Named(pTop, "n"), "1");
    EXPECT_EQ(1, pullInt("machine"));
    pLoaded.reset();
}

TEST_F(DataSchematicTest, ACutRecordEndsInAnArchiveError)
{
    const Bytes golden = WithoutHead(ReadFileBytes(Path()));
    ASSERT_FALSE(golden.empty());
    int refused = 0;
    for (size_t keep = 2; keep < golden.size(); keep += 7)
    {
        const std::string error = LoadError(Bytes(golden.begin(), golden.begin() + long(keep)), kCurrentVersion,
                                            &s.Synth());
        refused += error.empty() ? 0 : 1;
    }
    EXPECT_GT(refused, 0);
}
