// The variables of compiled code: text forms, initial values, data sizes,
// cloning and the static-code reference items; event-code variables.
#include "asm/EventVar.h"
#include "asm/Var.h"
#include "platform/crt/CrtRand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// These tests build each kind of compiled-code variable and check what its methods give back.
// Text, size, value and clone checks go mostly through the CVar interface, while the array cases
// first set public fill fields that decide what GetString and GetValue produce. References added
// with AddReference must come back in the text forms, the getters and a clone. The last test
// covers the separate event variable, whose kind field controls access to its stored float.
struct TextCase
{
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture; each call makes a
    // fresh variable without references.
    std::unique_ptr<CVar> (*make)();
    const char* text;
};

// Sets the constant and the range whatever the mode, so the resulting text shows which of them the
// mode picked.
std::unique_ptr<CVar> ArrayWithMode(int mode)
{
    auto p = std::make_unique<CVarFloatArray>("arr", 4);
    p->m_fillMode = mode;
    p->m_fillValue = 0.5f;
    p->m_randMin = -1.0f;
    p->m_randMax = 2.0f;
    return p;
}
}

TEST(VarText, EachKindWritesItsValueLineAndRelocations)
{
    const TextCase cases[] = {
        { "float", [] { return std::unique_ptr<CVar>(std::make_unique<CVarFloat>("x", 1.5f)); }, "x=1.500000\r\n" },
        { "int", [] { return std::unique_ptr<CVar>(std::make_unique<CVarInt>("n", -7)); }, "n=-7\r\n" },
        { "double", [] { return std::unique_ptr<CVar>(std::make_unique<CVarDouble>("d", 0.25)); }, "d=0.250000\r\n" },
        { "zero array", [] { return ArrayWithMode(0); }, "arr[4]=Zero\r\n" },
        { "constant array", [] { return ArrayWithMode(1); }, "arr[4]=0.500000\r\n" },
        { "random array", [] { return ArrayWithMode(2); }, "arr[4]=rand(-1.000000,2.000000)\r\n" },
        { "unknown fill mode", [] { return ArrayWithMode(9); }, "arr[4]" },
    };
    for (const TextCase& c : cases)
    {
        std::unique_ptr<CVar> p = c.make();
        EXPECT_STREQ(c.text, p->GetString()) << c.what;
        // The arguments are offset, aux and stage. GetString writes stage.offset in the order
        // added and leaves aux out, so (17, 2, 3) becomes "3.17,".
        p->AddReference(17, 2, 3);
        p->AddReference(3, 0, 1);
        // The list follows the text directly. An unknown fill mode has no line end of its own, so
        // its references land on the same line as "arr[4]".
        EXPECT_EQ(CString(c.text) + "  3.17,1.3,\r\n", p->GetString()) << c.what;
    }
}

TEST(VarValue, ScalarsWriteTheirBytes)
{
    // Eight bytes hold the widest scalar, the double; the float and int use the first four.
    unsigned char lane[8] = {};
    CVarFloat("f", -2.5f).GetValue(lane);
    float f;
    std::memcpy(&f, lane, 4);
    EXPECT_EQ(-2.5f, f);

    CVarInt("i", 0x12345678).GetValue(lane);
    int32_t i;
    std::memcpy(&i, lane, 4);
    EXPECT_EQ(0x12345678, i);

    CVarDouble("d", 1.0 / 3.0).GetValue(lane);
    double d;
    std::memcpy(&d, lane, 8);
    EXPECT_EQ(1.0 / 3.0, d);
}

// The array writes one lane of every element: floats 16 bytes apart, and
// nothing between them.
TEST(VarValue, ArrayFillsOneLaneOfEveryElement)
{
    struct Case
    {
        int mode;
        float min, max, constant;
        std::vector<float> expected;   // empty: nothing written
    };
    // Seed 1 draws 41, 18467, 6334: each element min + (r / 32767) * (max - min).
    const float r0 = -1.0f + static_cast<float>(41 / 32767.0) * 3.0f;
    // 18467 / 32767 is about 0.5636, times 3 less 1 gives about 0.6908.
    const float r1 = -1.0f + static_cast<float>(18467 / 32767.0) * 3.0f;
    const float r2 = -1.0f + static_cast<float>(6334 / 32767.0) * 3.0f;
    const Case cases[] = {
        { 0, 0, 0, 0, { 0.0f, 0.0f, 0.0f } },
        { 1, 0, 0, 7.25f, { 7.25f, 7.25f, 7.25f } },
        { 2, 1.0f, 1.0f, 0, { 1.0f, 1.0f, 1.0f } },
        { 2, -1.0f, 2.0f, 0, { r0, r1, r2 } },
        { 5, 0, 0, 3.0f, {} },
    };
    for (const Case& c : cases)
    {
        CVarFloatArray array("a", 3);
        array.m_fillMode = c.mode;
        array.m_fillValue = c.constant;
        array.m_randMin = c.min;
        array.m_randMax = c.max;
        // Three elements of four floats, preset to -9, a value no case expects, so an untouched
        // float can be told from a written one.
        std::vector<float> block(12, -9.0f);
        // Reseeded for each case, so the expected draws do not depend on what earlier cases
        // consumed.
        CrtSrand(1);
        // Starting one float in, elements 0, 1 and 2 land at indexes 1, 5 and 9.
        array.GetValue(block.data() + 1);    // lane 1
        for (int e = 0; e < 3; e++)
        {
            const float expected = c.expected.empty() ? -9.0f : c.expected[static_cast<size_t>(e)];
            EXPECT_FLOAT_EQ(expected, block[static_cast<size_t>(4 * e + 1)]) << "mode " << c.mode << " element " << e;
            EXPECT_EQ(-9.0f, block[static_cast<size_t>(4 * e)]);
            EXPECT_EQ(-9.0f, block[static_cast<size_t>(4 * e + 2)]);
        }
    }
}

TEST(VarValue, DataSizes)
{
    EXPECT_EQ(16, CVarFloat("f", 0).GetDataSize());
    EXPECT_EQ(16, CVarInt("i", 0).GetDataSize());
    EXPECT_EQ(32, CVarDouble("d", 0).GetDataSize());
    EXPECT_EQ(16 * 5, CVarFloatArray("a", 5).GetDataSize());
    // A negative element count gives size 0, not a negative size.
    EXPECT_EQ(0, CVarFloatArray("a", -3).GetDataSize());
}

TEST(VarClone, KeepsKindValueAddressRelocationsAndFill)
{
    CVarFloatArray array("a", 2);
    array.m_fillMode = 1;
    array.m_fillValue = 4.5f;
    array.m_address = 96;
    array.AddReference(3, 1, 2);
    array.AddReference(10, 0, 0);
    std::unique_ptr<CVar> pClone = array.Clone();
    auto* pArray = dynamic_cast<CVarFloatArray*>(pClone.get());
    // Must stop the test here, since the lines below dereference the cast result.
    ASSERT_NE(nullptr, pArray);
    EXPECT_EQ("a", pArray->m_name);
    EXPECT_EQ(96, pArray->m_address);
    ASSERT_EQ(2, pArray->GetReferenceCount());
    EXPECT_EQ(10u, pArray->GetReferenceOffset(1));
    EXPECT_EQ(2, pArray->GetReferenceStage(0));
    EXPECT_EQ(1, pArray->GetReferenceAux(0));
    float block[8] = {};
    pArray->GetValue(block);
    EXPECT_EQ(4.5f, block[0]);
    EXPECT_EQ(4.5f, block[4]);

    CVarInt table("t", 1234, 1);
    auto pInt = table.Clone();
    EXPECT_EQ(1, static_cast<CVarInt*>(pInt.get())->m_table);
    EXPECT_NE(nullptr, dynamic_cast<CVarDouble*>(CVarDouble("d", 2.0).Clone().get()));
}

TEST(VarStaticText, LinesAndReferenceItems)
{
    CVarFloat f("gain", 0.5f);
    f.AddReference(7, 3, 1);
    // Each static-code item is stage:offset:aux, so AddReference(7, 3, 1) is written as 1:7:3.
    EXPECT_STREQ("\t\t\tsVar=\"gain,0.500000,1:7:3,\";\r\n", f.GetStaticText());
    CVarFloatArray a("buf", 8);
    EXPECT_STREQ("\t\t\tsVar[\"buf,8],\";\r\n", a.GetStaticText());

    CVarFloat back("x", 0);
    back.AddReferenceText("2:1000:5");
    // Text that is not a reference item still adds an entry, with offset 0, so the count becomes
    // 2.
    back.AddReferenceText("junk");
    ASSERT_EQ(2, back.GetReferenceCount());
    EXPECT_EQ(2, back.GetReferenceStage(0));
    EXPECT_EQ(1000u, back.GetReferenceOffset(0));
    EXPECT_EQ(5, back.GetReferenceAux(0));
    EXPECT_EQ(0u, back.GetReferenceOffset(1));
}

TEST(EventVar, FloatStorage)
{
    CEventVarFloat v("level", 0.75f);
    EXPECT_EQ(CEventVarBase::kindFloat, v.m_kind);
    EXPECT_EQ(0.75f, v.GetValue());
    v.SetValue(-3.0f);
    EXPECT_EQ(-3.0f, v.GetValue());
    // A kind other than float reads 0 and ignores writes.
    v.m_kind = CEventVarBase::kindNone;
    EXPECT_EQ(0.0f, v.GetValue());
    v.SetValue(5.0f);
    // The kind must be restored before reading: under kindNone the read gives 0 whether or not the
    // 5 was stored.
    v.m_kind = CEventVarBase::kindFloat;
    EXPECT_EQ(-3.0f, v.GetValue());
}
