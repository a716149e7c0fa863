// The stored record of compiled code: exact layout, round trips, the older
// versions the reader accepts, and damaged records that must fail cleanly.
#include "asm/AssCode.h"
#include "asm/Code.h"
#include "asm/WaveTables.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Builds a record byte by byte, little-endian.
class CRecord
{
public:
    // Keeps the low eight bits of v, so a caller has to pass 0 to 255 to get the byte it wrote.
    CRecord& U8(unsigned v) { m_bytes.push_back(static_cast<uint8_t>(v)); return *this; }
    // Copies the low two bytes of the int with no range check. That is how 40000, too big for a
    // signed 16-bit value, can still be put in a record as the bytes 40 9C.
    CRecord& I16(int v) { return Raw(&v, 2); }
    CRecord& I32(int32_t v) { return Raw(&v, 4); }
    CRecord& F32(float v) { return Raw(&v, 4); }
    CRecord& F64(double v) { return Raw(&v, 8); }
    // One length byte, then the characters without a terminator: "in0" becomes 03 69 6E 30. The
    // length byte limits a name to 255 characters.
    CRecord& Str(const char* s)
    {
        U8(static_cast<unsigned>(std::strlen(s)));
        return Raw(s, std::strlen(s));
    }
    // A 32-bit size and then the code bytes. An empty stage still takes four zero bytes, because
    // the reader finds the stages by their order alone.
    CRecord& Stage(const Bytes& code)
    {
        I32(static_cast<int32_t>(code.size()));
        m_bytes.insert(m_bytes.end(), code.begin(), code.end());
        return *this;
    }
    // Appends the bytes as they lie in memory, so the record is little-endian because the x86 host
    // is. The multi-byte writers above all go through here.
    CRecord& Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
        return *this;
    }
    const Bytes& Get() const { return m_bytes; }

private:
    Bytes m_bytes;
};

Bytes Save(const CCode& code)
{
    // Closes the archive before the file's bytes are read, so that nothing is left in the
    // archive's buffer. The result is a copy and outlives the file.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        code.SaveBin(ar);
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// Loads and checks that the archive ended exactly at the record's end.
void Load(CCode& code, Bytes bytes, uint16_t version)
{
    // The file works on this function's own copy of the record, so a test can load the same bytes
    // again or compare them afterwards.
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    // An exception from a damaged record leaves through here and skips the end check below, which
    // lets the callers test for it with EXPECT_THROW.
    code.LoadBin(ar, version);
    // Reading one byte more must give none. A reader that skips a field at the end of some
    // version's record would leave bytes behind and fail here, even if the loaded values look
    // right.
    uint8_t extra;
    EXPECT_EQ(0u, ar.Read(&extra, 1)) << "record not read to its end";
}

// Copies the four bytes instead of casting the pointer, since code fields sit at odd offsets such
// as stage + 1.
uint32_t Le32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Gives the three wave tables fixed addresses for the length of a test, so that patched code can
// be compared with known numbers. The addresses are shared by the whole process, so TearDown has
// to put the former ones back or later tests would see these.
class CodeRecord : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int t = 1; t <= 3; t++)
        {
            m_saved[t] = GetWaveTableAddress(t);
            // Tables 1, 2 and 3 get 0x00A00000, 0x01400000 and 0x01E00000. They differ, so a field
            // patched with the wrong table shows up.
            SetWaveTableAddress(t, 0x00A00000u * static_cast<uint32_t>(t));
        }
    }
    void TearDown() override
    {
        for (int t = 1; t <= 3; t++)
            SetWaveTableAddress(t, m_saved[t]);
    }
    // Indexed by table number; element 0 stays unused.
    uint32_t m_saved[4] = {};
};
}

TEST_F(CodeRecord, LayoutOfTheCurrentVersion)
{
    // The four numbers are the capacities of stages 0 to 3. They match the sizes set below: 7
    // bytes for stage 1 and 6 for stage 3.
    CCode code(nullptr, 0, 7, 0, 6);
    code.m_inNames.Add("in0");
    code.m_inTypes.Add(39);
    CVar* pVar = code.AddVar(std::make_unique<CVarFloat>("in0", 0.5f));
    // The arguments are offset 3, aux 2 and stage 1, but the record holds offset, stage, aux.
    // Three different values make a swapped pair visible.
    pVar->AddReference(3, 2, 1);
    pVar->m_address = 4176;
    // The last four bytes, at offsets 3 to 6, are the field that the relocation above names.
    const uint8_t stage1[7] = { 0x0F, 0x28, 0x85, 0, 0, 0, 0 };
    std::memcpy(code.GetStage(1), stage1, 7);
    code.SetStageSize(1, 7);
    std::memset(code.GetStage(3), 0x90, 6);
    code.SetStageSize(3, 6);
    // Stored as code 101, which is 100 for stage 3 plus 1 for sine. The offset takes 16 bits here,
    // while a relocation's offset takes 32.
    code.AddTableReference("sine", 2, 3);

    // The order is part of the format: connectors, variables with their relocations, the four
    // stages from 0 to 3, then the two table lists. Changing any field here means that records
    // already stored need a version of their own in the reader.
    const Bytes expected = CRecord()
                               .U8(1).U8(39).Str("in0")                     // inputs
                               .U8(0)                                       // outputs
                               .I16(1)                                      // variables
                               .U8(1).Str("in0").F32(0.5f).I32(4176).I16(1).I32(3).U8(1).U8(2)
                               .Stage({})
                               .Stage(Bytes(stage1, stage1 + 7))
                               .Stage({})
                               .Stage(Bytes(6, 0x90))
                               .U8(1).U8(101).I16(2)                        // table references, stages 1-3
                               .U8(0)                                       // stage 0
                               .Get();
    EXPECT_EQ(expected, Save(code));
}

TEST_F(CodeRecord, EveryKindRoundTrips)
{
    CCode code(nullptr, 16, 16, 16, 16);
    CCodeTextError error;
    ASSERT_TRUE(CAssCode::Assemble("streamin in0; polyout out0; float g = 0.5; int t = sawtooth; int n = -3;"
                                   "float a[3] = rand(-1, 2); float c[2] = 4; stage 0; mov eax, triangle;"
                                   "stage 2; movaps xmm0, in0; mulps xmm0, g; stage 1; dfld d[1]; dfstp d[2];"
                                   "stage 3; add eax, sine; fild n[3];",
                                   &code, nullptr, nullptr, true, &error))
        << error.m_message;
    // The bytes of this first save are the reference: loading them and saving again must give the
    // same record.
    const Bytes first = Save(code);

    // Starts with no room in any stage, so the load has to provide buffers of the stored sizes
    // itself.
    CCode loaded(nullptr, 0, 0, 0, 0);
    Load(loaded, first, 131);
    EXPECT_EQ(first, Save(loaded));
    EXPECT_EQ(code.DumpText(), loaded.DumpText());
    auto* pDouble = dynamic_cast<CVarDouble*>(loaded.FindVar("d"));
    ASSERT_NE(nullptr, pDouble);
    EXPECT_EQ(2, pDouble->GetReferenceCount());
    EXPECT_EQ(2, pDouble->GetReferenceAux(1));
    auto* pArray = dynamic_cast<CVarFloatArray*>(loaded.FindVar("c"));
    ASSERT_NE(nullptr, pArray);
    // Fill mode 1 is one value for all elements, from "c[2] = 4". Mode 2, which the version 38
    // record below uses, carries a minimum and a maximum.
    EXPECT_EQ(1, pArray->m_fillMode);
    EXPECT_EQ(4.0f, pArray->m_fillValue);
    auto* pInt = dynamic_cast<CVarInt*>(loaded.FindVar("t"));
    ASSERT_NE(nullptr, pInt);
    // The integer remembers which table it holds and not just the number, because the number has
    // to be replaced when the address changes.
    EXPECT_EQ(waveTableSawtooth, pInt->m_table);
    EXPECT_EQ(-3, dynamic_cast<CVarInt*>(loaded.FindVar("n"))->m_value);
    // One entry per list: "mov eax, triangle" in stage 0 goes to the init list, "add eax, sine" in
    // stage 3 to the other. The integer t, which also holds a table, adds to neither.
    EXPECT_EQ(1, loaded.m_initTableRefCodes.GetSize());
    EXPECT_EQ(1, loaded.m_tableRefCodes.GetSize());
}

// The stored addresses are the saving process's: a load writes the
// current ones, into code and into integers that held a table.
TEST_F(CodeRecord, LoadWritesTheCurrentTableAddresses)
{
    CCode code(nullptr, 8, 8, 8, 8);
    ASSERT_TRUE(CAssCode::Assemble("int t = sine; mov eax, sine; stage 0; mov ebx, triangle;", &code, nullptr,
                                   nullptr, true, nullptr));
    // Sine is table 1, so assembling stores the address that SetUp gave it.
    EXPECT_EQ(0x00A00000, static_cast<CVarInt*>(code.FindVar("t"))->m_value);
    const Bytes saved = Save(code);

    // Moving the tables between save and load plays the part of a second process that has them
    // elsewhere.
    SetWaveTableAddress(waveTableSine, 0x00345678);
    SetWaveTableAddress(waveTableTriangle, 0x00111110);
    CCode loaded(nullptr, 0, 0, 0, 0);
    Load(loaded, saved, 131);
    EXPECT_EQ(0x00345678, static_cast<CVarInt*>(loaded.FindVar("t"))->m_value);
    // Code ahead of the first stage statement lands in stage 1. A "mov" of a constant to a
    // register is one opcode byte followed by the 32-bit value, hence the + 1 here and in stage 0.
    EXPECT_EQ(0x00345678u, Le32(loaded.GetStage(1) + 1));
    EXPECT_EQ(0x00111110u, Le32(loaded.GetStage(0) + 1));
}

TEST_F(CodeRecord, TriangleReferenceInStage3)
{
    // Code 103 is 100 for stage 3 plus 3 for triangle. Offset 8 in a 12-byte stage is the last
    // place where four bytes fit.
    const Bytes record = CRecord().U8(0).U8(0).I16(0)
                             .Stage({}).Stage({}).Stage({}).Stage(Bytes(12, 0))
                             .U8(1).U8(103).I16(8)
                             .U8(0)
                             .Get();
    CCode code(nullptr, 0, 0, 0, 0);
    Load(code, record, 131);
    EXPECT_EQ(GetWaveTableAddress(waveTableTriangle), Le32(code.GetStage(3) + 8));
    // The four bytes just before the field must still be zero, which shows that the address went
    // to offset 8 and nowhere lower.
    EXPECT_EQ(0u, Le32(code.GetStage(3) + 4));
}

// Records of older versions, as the writers of those versions laid them out.
TEST_F(CodeRecord, OlderVersionsLoad)
{
    // Version 25: no kind bytes, no stage 0, 16-bit relocation offsets, no
    // table references.
    {
        // The three stage blocks are stages 1, 2 and 3, so the 7 bytes belong to stage 1. With no
        // kind byte to go by, the variable has to come out as a float.
        const Bytes record = CRecord().U8(1).U8(5).Str("in0").U8(0)
                                 .I16(1).Str("in0").F32(1.5f).I32(0).I16(1).I16(3).U8(1).U8(0)
                                 .Stage({ 0x0F, 0x28, 0x85, 0, 0, 0, 0 }).Stage({ 0xC3 }).Stage({})
                                 .Get();
        CCode code(nullptr, 0, 0, 0, 0);
        Load(code, record, 25);
        ASSERT_EQ(1, code.GetVarCount());
        EXPECT_EQ(CVar::kindFloat, code.GetVar(0)->m_kind);
        EXPECT_EQ(3u, code.GetVar(0)->GetReferenceOffset(0));
        EXPECT_EQ(0, code.GetStageSize(0));
        EXPECT_EQ(7, code.GetStageSize(1));
        EXPECT_EQ(1, code.GetStageSize(2));
    }
    // Version 36: kind bytes; arrays without fill; still no stage 0.
    {
        // Kind 2 is a float array, stored with its count, and kind 3 an integer, stored with its
        // value. The integer's relocation at offset 2 ends exactly at the end of the 6-byte stage
        // 1. The last byte is an empty table list.
        const Bytes record = CRecord().U8(0).U8(0)
                                 .I16(2)
                                 .U8(2).Str("a").I32(4).I32(0).I16(0)
                                 .U8(3).Str("n").I32(9).I32(0).I16(1).I16(2).U8(1).U8(3)
                                 .Stage({ 0x8B, 0x85, 0, 0, 0, 0 }).Stage({}).Stage({})
                                 .U8(0)
                                 .Get();
        CCode code(nullptr, 0, 0, 0, 0);
        Load(code, record, 36);
        ASSERT_EQ(2, code.GetVarCount());
        EXPECT_EQ(4, static_cast<CVarFloatArray*>(code.GetVar(0))->m_count);
        EXPECT_EQ(0, static_cast<CVarFloatArray*>(code.GetVar(0))->m_fillMode);
        EXPECT_EQ(9, static_cast<CVarInt*>(code.GetVar(1))->m_value);
    }
    // Version 37: stage 0 is stored; arrays still carry no fill.
    {
        // The first block is now stage 0, so the same position in the record means another stage
        // than in version 36. The relocation names stage 0 with aux 1.
        const Bytes record = CRecord().U8(0).U8(0)
                                 .I16(1)
                                 .U8(2).Str("a").I32(3).I32(0).I16(1).I16(2).U8(0).U8(1)
                                 .Stage({ 0xD9, 0x85, 0, 0, 0, 0 }).Stage({ 0xC3 }).Stage({}).Stage({})
                                 .U8(0)
                                 .Get();
        CCode code(nullptr, 0, 0, 0, 0);
        Load(code, record, 37);
        EXPECT_EQ(6, code.GetStageSize(0));
        EXPECT_EQ(1, code.GetStageSize(1));
        EXPECT_EQ(0, code.GetVar(0)->GetReferenceStage(0));
        EXPECT_EQ(1, code.GetVar(0)->GetReferenceAux(0));
    }
    // Version 38: a float array carries its fill but offsets are 16-bit;
    // offsets are positions, so 40000 is read as such.
    {
        // The fill follows the relocations: mode 2, then minimum -1 and maximum 1. Read as signed,
        // the offset would be 40000 - 65536 = -25536; read as a position, it needs the 40004 bytes
        // that stage 1 has.
        const Bytes record = CRecord().U8(0).U8(0)
                                 .I16(1)
                                 .U8(2).Str("a").I32(2).I32(0).I16(1).I16(40000).U8(1).U8(0).U8(2).F32(-1.0f).F32(1.0f)
                                 .Stage({}).Stage(Bytes(40004, 0)).Stage({}).Stage({})
                                 .U8(0)
                                 .Get();
        CCode code(nullptr, 0, 0, 0, 0);
        Load(code, record, 38);
        auto* pArray = static_cast<CVarFloatArray*>(code.GetVar(0));
        EXPECT_EQ(2, pArray->m_fillMode);
        EXPECT_EQ(-1.0f, pArray->m_randMin);
        EXPECT_EQ(40000u, pArray->GetReferenceOffset(0));
    }
    // Version 91 ends after the stage 1-3 table list; saved again, the
    // record gains an empty stage 0 list and is otherwise the same.
    {
        // Kind 4 is a double with an eight-byte value. Relocation offsets are 32-bit by this
        // version, here offset 2 in stage 2 with aux 1.
        const Bytes record = CRecord().U8(0).U8(1).U8(39).Str("out0")
                                 .I16(1).U8(4).Str("d").F64(0.125).I32(64).I16(1).I32(2).U8(2).U8(1)
                                 .Stage({}).Stage({}).Stage({ 0xDD, 0x85, 0, 0, 0, 0 }).Stage({})
                                 .U8(0)
                                 .Get();
        CCode code(nullptr, 0, 0, 0, 0);
        Load(code, record, 91);
        auto* pDouble = dynamic_cast<CVarDouble*>(code.GetVar(0));
        ASSERT_NE(nullptr, pDouble);
        EXPECT_EQ(0.125, pDouble->m_value);
        EXPECT_EQ(64, pDouble->m_address);
        // The byte added is the count of the stage 0 table list, which is zero.
        Bytes expected = record;
        expected.push_back(0);
        EXPECT_EQ(expected, Save(code));
    }
}

// A damaged record throws and leaves the object as it was.
TEST_F(CodeRecord, DamagedRecordsFailCleanly)
{
    // A valid record apart from the relocation. Stage 1 has 8 bytes and the others none, so a
    // 4-byte field fits at offsets 0 to 4 of stage 1 and nowhere else.
    auto withReloc = [](int32_t offset, unsigned stage)
    {
        return CRecord().U8(0).U8(0).I16(1).U8(1).Str("x").F32(0).I32(0).I16(1).I32(offset).U8(stage).U8(0)
            .Stage({}).Stage(Bytes(8, 0)).Stage({}).Stage({}).U8(0).U8(0).Get();
    };
    // All four stages have 8 bytes, so offset 4 is the last that fits. With codes above 200 the
    // offset is not a position but the index of a variable that holds a table; it must be an
    // integer, and x, the one variable here, is a float.
    auto withTableRef = [](unsigned code, int offset)
    {
        return CRecord().U8(0).U8(0).I16(1).U8(1).Str("x").F32(0).I32(0).I16(0)
            .Stage(Bytes(8, 0)).Stage(Bytes(8, 0)).Stage(Bytes(8, 0)).Stage(Bytes(8, 0)).U8(1).U8(code).I16(offset)
            .U8(0).Get();
    };
    struct Case
    {
        const char* what;
        Bytes record;
    };
    // The record ends in two empty stage sizes and two empty lists, ten bytes in all. Cutting nine
    // leaves a single byte of stage 2's four-byte size, so the data runs out in the middle of a
    // number.
    Bytes truncated = withReloc(4, 1);
    truncated.resize(truncated.size() - 9);
    const Case cases[] = {
        { "relocation stage 4", withReloc(0, 4) },
        { "relocation field past the stage", withReloc(5, 1) },
        { "negative relocation offset", withReloc(-4, 1) },
        { "relocation in an empty stage", withReloc(0, 2) },
        { "table reference past stage 1", withTableRef(1, 5) },
        { "table reference past stage 3", withTableRef(103, 6) },
        { "table mark on a float", withTableRef(201, 0) },
        { "table mark past the variables", withTableRef(203, 1) },
        { "unknown variable kind", CRecord().U8(0).U8(0).I16(1).U8(9).Str("x").Get() },
        { "negative variable count", CRecord().U8(0).U8(0).I16(-1).Get() },
        { "stage size beyond the data", CRecord().U8(0).U8(0).I16(0).I32(1 << 30).U8(1).Get() },
        { "negative stage size", CRecord().U8(0).U8(0).I16(0).I32(-2).Get() },
        { "array of negative size", CRecord().U8(0).U8(0).I16(1).U8(2).Str("a").I32(-1).Get() },
        { "truncated", truncated },
    };
    for (const Case& c : cases)
    {
        // The target already holds an input, a variable and a byte of code. A load that wrote any
        // of them before finding the damage would change the dump taken below.
        CCode code(nullptr, 4, 4, 4, 4);
        code.m_inNames.Add("keep");
        code.m_inTypes.Add(39);
        code.AddVar(std::make_unique<CVarFloat>("kept", 1.0f));
        code.GetStage(1)[0] = 0xC3;
        code.SetStageSize(1, 1);
        const CString before = code.DumpText();
        EXPECT_THROW(Load(code, c.record, 131), CArchiveException) << c.what;
        EXPECT_EQ(before, code.DumpText()) << c.what;
    }
    // The field that ends exactly at the stage's end is fine.
    CCode code(nullptr, 0, 0, 0, 0);
    // Offset 4 plus 4 bytes is 8, the size of stage 1. Together with the refused offset 5 this
    // pins the limit from both sides.
    EXPECT_NO_THROW(Load(code, withReloc(4, 1), 131));
    // Code 53 is 50 for stage 2 plus 3 for triangle.
    EXPECT_NO_THROW(Load(code, withTableRef(53, 4), 131));
}

TEST_F(CodeRecord, CountsTheRecordCannotHoldAreRefused)
{
    CCode code(nullptr, 0, 0, 0, 0);
    // The record counts inputs in one byte, so 255 is the most it can hold. With 256 the count
    // would wrap to 0, so saving has to refuse.
    for (int i = 0; i < 256; i++)
    {
        code.m_inNames.Add("in");
        code.m_inTypes.Add(39);
    }
    EXPECT_THROW(Save(code), CArchiveException);

    // A table offset has 16 bits in the record, and 70000 would come back as 4464. Adding the
    // reference is accepted although stage 1 is empty; it is the save that refuses.
    CCode far(nullptr, 0, 0, 0, 0);
    far.AddTableReference("sine", 70000, 1);
    EXPECT_THROW(Save(far), CArchiveException);
}
