// Table reads scheduled ahead on small routines of oscillator-like chains
// (an index and a fraction, four table reads, an interpolation into a
// running sum): the reads of the next chains move before the work on the
// reads before them and the routine computes the same bits; every kind of
// dependency, barrier, missing register or room leaves the routine as built.
#include "CodeRunner.h"

#include "asm/AsmPass.h"
#include "codegen/CompileEntry.h"
#include "codegen/Disassembler.h"
#include "codegen/TableReadsAhead.h"
#include "platform/mem/GeneratedCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kCapacitySpare = 512;

std::string Variables(int chains)
{
    std::string text = "float zero=0.0;float sum=0.0;float g=0.75;float h=0.0;float c=0.0;";
    for (int k = 0; k < chains; k++)
    {
        const std::string n = std::to_string(k);
        text += "float f" + n + "=0." + std::to_string(k + 2) + ";float i" + n + "=0.0;float o" + n + "=0.0;";
    }
    // Four blocks in a row: the table the reads index.
    return text + "float tab0=0.0;float tab1=0.0;float tab2=0.0;float tab3=0.0;";
}

// Chain k's front: its fraction, its index, four table reads.
std::string Front(int k)
{
    const std::string n = std::to_string(k);
    return "movaps xmm2,f" + n + ";movaps xmm3,i" + n +
           ";movd eax,xmm3;movsd xmm4,[eax*4];pextrd eax,xmm3,1;movhps xmm4,[eax*4];"
           "pextrd eax,xmm3,2;movsd xmm7,[eax*4];pextrd eax,xmm3,3;movhps xmm7,[eax*4];";
}

// Chain k's tail: the interpolation, its output and the running sum. With
// the front it uses xmm0 to xmm7, as the oscillator texts do: the pass has
// xmm8 to xmm15 for the chains in flight.
std::string Tail(int k)
{
    return "movaps xmm5,xmm4;shufps xmm5,xmm7,-120;shufps xmm4,xmm7,-35;subps xmm4,xmm5;mulps xmm4,xmm2;"
           "addps xmm4,xmm5;movaps xmm0,xmm4;movaps xmm1,xmm0;movaps o" + std::to_string(k) +
           ",xmm1;addps xmm6,xmm0;movaps sum,xmm6;";
}

std::string Chains(int chains)
{
    std::string text = Variables(chains) + "movaps xmm6,zero;";
    for (int k = 0; k < chains; k++)
        text += Front(k) + Tail(k);
    return text;
}

// The routine (prologue, stages 2, 1, 3, epilogue) of a text and its runner,
// whose data the routine runs on.
struct CRoutine
{
    std::unique_ptr<CCodeRunner> pRunner;
    std::vector<uint8_t> code;
};

CRoutine Build(const std::string& text, const std::vector<uint8_t>& extra = {})
{
    const CComponentTextScope componentText;
    CRoutine r;
    r.pRunner = std::make_unique<CCodeRunner>(CString(text.c_str()));
    EXPECT_TRUE(r.pRunner->IsBuilt()) << r.pRunner->GetError().GetString();
    if (!r.pRunner->IsBuilt())
        return r;
    std::vector<uint8_t>& code = r.code;
    code.resize(8);
    int32_t position = 0;
    EXPECT_TRUE(AssembleAtPosition("push ebp;mov ebp,edi;", code.data(), 8, &position));
    code.resize(size_t(position));
    CCode& built = r.pRunner->Code();
    for (int stage : { 2, 1, 3 })
        code.insert(code.end(), built.GetStage(stage), built.GetStage(stage) + built.GetStageSize(stage));
    code.insert(code.end(), extra.begin(), extra.end());
    const size_t end = code.size();
    code.resize(end + 8);
    position = int32_t(end);
    EXPECT_TRUE(AssembleAtPosition("pop ebp;ret;", code.data(), int32_t(code.size()), &position));
    code.resize(size_t(position));
    return r;
}

// The code scheduled at depth, in a buffer of capacity bytes (its size
// plus kCapacitySpare when 0).
std::vector<uint8_t> Scheduled(std::vector<uint8_t> code, int depth, int32_t capacity = 0)
{
    const int32_t size = int32_t(code.size());
    code.resize(size_t(capacity > 0 ? capacity : size + kCapacitySpare));
    SetTableReadsAhead(depth);
    const int32_t scheduled = ScheduleTableReadsAhead(code.data(), size, int32_t(code.size()));
    SetTableReadsAhead(2);
    code.resize(size_t(scheduled));
    return code;
}

// The table and the indexes (addresses / 4 into the table) in the data.
void SetInputs(CCodeRunner& runner, int chains)
{
    for (int entry = 0; entry < 16; entry++)
    {
        const float value = 0.1f * float(entry * entry) - 3.0f;
        std::memcpy(runner.Block("tab0") + 4 * entry, &value, sizeof value);
    }
    const int32_t base = int32_t(runner.Address(runner.Block("tab0")) / 4);
    for (int k = 0; k < chains; k++)
        runner.Set<int32_t>(("i" + std::to_string(k)).c_str(), { base + k, base + 3, base + 14 - k, base + 7 });
}

// The data area after each of four runs of code, from the data as it is
// now; the data is then put back.
std::vector<std::vector<uint8_t>> RunFourTimes(CCodeRunner& runner, const std::vector<uint8_t>& code)
{
    const std::vector<uint8_t> before(runner.Data(), runner.Data() + CCodeRunner::kDataBytes);
    CExecMemory routine(code.size());
    std::memcpy(routine.Data(), code.data(), code.size());
    std::vector<std::vector<uint8_t>> areas;
    for (uint32_t counter = 0; counter < 4; counter++)
    {
        RunGeneratedCode(routine.Data(), runner.Data(), counter);
        areas.emplace_back(runner.Data(), runner.Data() + CCodeRunner::kDataBytes);
    }
    std::memcpy(runner.Data(), before.data(), before.size());
    return areas;
}

// Table reads in the code before the first instruction of an interpolation.
int ReadsBeforeFirstTail(const std::vector<uint8_t>& code)
{
    int reads = 0;
    for (int32_t position = 0; position < int32_t(code.size());)
    {
        const std::string text = DisassembleInstruction(code.data(), int32_t(code.size()), &position).GetString();
        if (text.empty())
            return -1;
        if (text.find("shufps") != std::string::npos)
            return reads;
        reads += text.find("[eax*4]") != std::string::npos ? 1 : 0;
    }
    return reads;
}

TEST(TableReadsAheadTest, TheNextChainsReadsMoveAheadAndTheRoutineComputesTheSameBits)
{
    struct SCase
    {
        int chains;
        int depth;
        int readsAhead;     // table reads before the first interpolation
    };
    const SCase cases[] = { { 2, 1, 8 }, { 4, 1, 8 }, { 4, 2, 12 }, { 5, 3, 12 }, { 3, 3, 12 } };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.chains << " chains, depth " << c.depth);
        CRoutine built = Build(Chains(c.chains));
        ASSERT_FALSE(built.code.empty());
        const std::vector<uint8_t> ahead = Scheduled(built.code, c.depth);
        EXPECT_EQ(4, ReadsBeforeFirstTail(built.code));
        EXPECT_EQ(c.readsAhead, ReadsBeforeFirstTail(ahead));
        CCodeRunner& runner = *built.pRunner;
        SetInputs(runner, c.chains);
        const auto expected = RunFourTimes(runner, built.code);
        EXPECT_TRUE(expected == RunFourTimes(runner, ahead));
        // The first chain's output is no longer the zero it started as.
        const size_t o0 = size_t(runner.Block("o0") - runner.Data());
        EXPECT_TRUE(std::any_of(expected[0].begin() + long(o0), expected[0].begin() + long(o0) + 16,
                                [](uint8_t b) { return b != 0; }));
    }
}

// The data area after four samples in one entry, the xmm registers passing
// from each sample to the next: a routine around the code loads all sixteen
// from the data's first 256 bytes (so a register read before it is written
// starts the same on every run), then calls the code with ecx 0 to 3.
std::vector<uint8_t> RunSpanOfFour(CCodeRunner& runner, const std::vector<uint8_t>& code)
{
    const std::vector<uint8_t> before(runner.Data(), runner.Data() + CCodeRunner::kDataBytes);
    CExecMemory body(code.size());
    std::memcpy(body.Data(), code.data(), code.size());
    std::vector<uint8_t> outer = { 0x55, 0x89, 0xFD };      // push ebp;mov ebp,edi
    for (int n = 0; n < 16; n++)
    {
        if (n >= 8)
            outer.push_back(0x44);
        outer.insert(outer.end(), { 0x0F, 0x10, uint8_t(0x85 | (n & 7) << 3), uint8_t(16 * n), 0, 0, 0 });
    }
    const uint32_t address = uint32_t(uintptr_t(body.Data()));
    for (uint8_t counter = 0; counter < 4; counter++)
    {
        // mov ecx,counter;mov eax,address;call eax
        outer.insert(outer.end(), { 0xB9, counter, 0, 0, 0, 0xB8 });
        for (int i = 0; i < 4; i++)
            outer.push_back(uint8_t(address >> (8 * i)));
        outer.insert(outer.end(), { 0xFF, 0xD0 });
    }
    outer.insert(outer.end(), { 0x5D, 0xC3 });             // pop ebp;ret
    CExecMemory routine(outer.size());
    std::memcpy(routine.Data(), outer.data(), outer.size());
    RunGeneratedCode(routine.Data(), runner.Data(), 0);
    std::vector<uint8_t> area(runner.Data(), runner.Data() + CCodeRunner::kDataBytes);
    std::memcpy(runner.Data(), before.data(), before.size());
    return area;
}

// Random work between the chains' parts: instructions on xmm0-xmm2 and
// xmm4-xmm7 (never the index in xmm3, so every table read stays in the
// table) and on cells the chains do or do not share, some behind a
// conditional skip. Whatever the pass moves, the routine must compute the
// same bits; some of the routines must change, or the pass was never tried.
class CRandomWork
{
public:
    explicit CRandomWork(uint32_t seed) : m_random(seed) {}

    std::string Some(int most)
    {
        std::string text;
        for (int n = Pick(most + 1); n > 0; n--)
            text += One();
        return text;
    }

private:
    int Pick(int count) { return int(m_random() % uint32_t(count)); }
    std::string Xmm(bool written)
    {
        static const int kWritable[] = { 0, 1, 2, 4, 5, 6, 7 };
        return "xmm" + std::to_string(written ? kWritable[Pick(7)] : Pick(8));
    }
    std::string Cell()
    {
        static const char* const kCells[] = { "g", "h", "c", "sum", "o0", "o1", "o2", "f1" };
        return kCells[Pick(8)];
    }
    std::string One()
    {
        static const char* const kOps[] = { "addps", "mulps", "subps", "andps", "minps" };
        switch (Pick(8))
        {
        case 0: return "movaps " + Xmm(true) + "," + Cell() + ";";
        case 1: return "movaps " + Cell() + "," + Xmm(false) + ";";
        case 2: return std::string(kOps[Pick(5)]) + " " + Xmm(true) + "," + Xmm(false) + ";";
        case 3: return std::string(kOps[Pick(5)]) + " " + Xmm(true) + "," + Cell() + ";";
        case 4:
        {
            const std::string label = "skip" + std::to_string(m_labels++);
            return "ptest " + Xmm(false) + "," + Xmm(false) + ";jz " + label + ";" + Some(2) + label + ":";
        }
        case 6:
        {
            // An x87 barrier behind the skip.
            const std::string label = "skip" + std::to_string(m_labels++);
            return "ptest " + Xmm(false) + "," + Xmm(false) + ";jz " + label + ";fld " + Cell() + "[1];fstp " +
                   Cell() + "[2];movaps " + Xmm(true) + "," + Xmm(false) + ";" + label + ":";
        }
        case 7:
        {
            // A write every other sample skips.
            const std::string label = "skip" + std::to_string(m_labels++);
            return "test ecx,1;jnz " + label + ";movaps " + Xmm(true) + "," + Cell() + ";" + label + ":";
        }
        default: return "movaps " + Xmm(true) + "," + Xmm(false) + ";";
        }
    }

    std::mt19937 m_random;
    int m_labels = 0;
};

TEST(TableReadsAheadTest, RandomWorkAmongTheChainsComputesTheSameBits)
{
    int changed = 0;
    for (uint32_t seed = 1; seed <= 400; seed++)
    {
        CRandomWork work(seed);
        const int chains = 2 + int(seed % 3);
        // Every register written first (what the routine computes depends
        // on its data alone), or, every third routine, not: then some are
        // read before they are written, and carry values from one sample
        // to the next of a span.
        const bool writtenFirst = seed % 3 != 0;
        std::string text = Variables(chains) + "movaps xmm6,zero;";
        for (int n : { 0, 1, 2, 3, 4, 5, 7 })
            text += writtenFirst ? "movaps xmm" + std::to_string(n) + ",g;" : "";
        for (int k = 0; k < chains; k++)
        {
            const std::string front = Front(k);
            const size_t reads = front.find("movd");
            text += work.Some(2) + front.substr(0, reads) + work.Some(2) + front.substr(reads) + work.Some(2) +
                    Tail(k) + work.Some(2);
        }
        SCOPED_TRACE(text);
        CRoutine built = Build(text);
        ASSERT_FALSE(built.code.empty());
        CCodeRunner& runner = *built.pRunner;
        SetInputs(runner, chains);
        const auto expected = RunFourTimes(runner, built.code);
        const std::vector<uint8_t> span = RunSpanOfFour(runner, built.code);
        for (int depth : { 1, 2 })
        {
            const std::vector<uint8_t> ahead = Scheduled(built.code, depth);
            changed += ahead != built.code ? 1 : 0;
            if (writtenFirst)
            {
                EXPECT_TRUE(expected == RunFourTimes(runner, ahead)) << "depth " << depth;
            }
            EXPECT_TRUE(span == RunSpanOfFour(runner, ahead)) << "span, depth " << depth;
        }
    }
    EXPECT_GT(changed, 0);
}

// A routine that reads a register the chains carry before it writes it
// (always, or on a path that skips the write) reads what the sample before
// left there: the chains' renaming must not change what that is.
TEST(TableReadsAheadTest, ARegisterReadBeforeItIsWrittenKeepsItsValueFromTheSampleBefore)
{
    struct SCase
    {
        const char* name;
        const char* start;
    };
    const SCase cases[] = {
        { "read first", "movaps h,xmm2;movaps xmm2,g;" },
        { "written first on one path only", "test ecx,1;jnz skip;movaps xmm2,g;skip:movaps h,xmm2;" },
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int chains = 3;
        std::string text = Variables(chains) + c.start + "movaps xmm6,zero;";
        for (int k = 0; k < chains; k++)
            text += Front(k) + Tail(k);
        CRoutine built = Build(text);
        ASSERT_FALSE(built.code.empty());
        CCodeRunner& runner = *built.pRunner;
        SetInputs(runner, chains);
        const std::vector<uint8_t> expected = RunSpanOfFour(runner, built.code);
        // The last chain's fraction reaches h from the sample before.
        const size_t h = size_t(runner.Block("h") - runner.Data());
        EXPECT_EQ(0, std::memcmp(expected.data() + h, runner.Block("f2"), 16));
        for (int depth : { 1, 2 })
            EXPECT_TRUE(expected == RunSpanOfFour(runner, Scheduled(built.code, depth))) << "depth " << depth;
    }
}

// Two chains with something between them that forbids the move, and the
// same routine without it, which the pass changes (so a case that is left
// as built was not refused for another reason).
TEST(TableReadsAheadTest, ADependencyOrBarrierBetweenTheChainsLeavesTheRoutineAsBuilt)
{
    struct SCase
    {
        const char* name;
        std::string text;
    };
    const std::string v = Variables(2) + "movaps xmm6,zero;";
    const std::string front1 = Front(1);
    const SCase cases[] = {
        { "the front reads a register the tail writes",
          v + Front(0) + Tail(0) + "movaps xmm3,i1;andps xmm3,xmm5;" + front1.substr(front1.find("movd")) + Tail(1) },
        { "the front writes flags the tail reads",
          v + "ptest xmm6,xmm6;" + Front(0) + "jz skip;" + Tail(0) + "skip:movaps xmm2,f1;movaps xmm3,i1;ptest xmm3,xmm3;" +
              front1.substr(front1.find("movd")) + Tail(1) },
        { "the front reads a cell the tail writes",
          v + Front(0) + Tail(0) + "movaps xmm2,f1;movaps xmm3,o0;" + front1.substr(front1.find("movd")) + Tail(1) },
        { "the front writes a cell the tail reads",
          v + Front(0) + "mulps xmm4,g;" + Tail(0) + "movaps xmm1,f1;movaps g,xmm1;" + front1 + Tail(1) },
        { "the tail stores through another register",
          v + Front(0) + Tail(0) + "mov eax,0;fld f0[0];fstp c[eax];" + front1 + Tail(1) },
        { "a jump from the tail into the front",
          v + Front(0) + "test ecx,3;jnz skip;" + Tail(0) + "movaps xmm2,f1;movaps xmm3,i1;skip:" +
              front1.substr(front1.find("movd")) + Tail(1) },
        { "a backward jump", v + Front(0) + Tail(0) + front1 + Tail(1) + "mov eax,0;top:add eax,1;cmp eax,3;jnz top;" },
    };
    const std::vector<uint8_t> control = Build(v + Front(0) + Tail(0) + front1 + Tail(1)).code;
    ASSERT_NE(control, Scheduled(control, 1));
    const std::vector<uint8_t> disjoint =
        Build(v + Front(0) + "mulps xmm4,g;" + Tail(0) + "movaps xmm1,f1;movaps h,xmm1;" + front1 + Tail(1)).code;
    EXPECT_NE(disjoint, Scheduled(disjoint, 1)) << "a store to a cell the tail does not touch";
    for (const SCase& c : cases)
    {
        const std::vector<uint8_t> code = Build(c.text).code;
        ASSERT_FALSE(code.empty()) << c.name;
        for (int depth : { 1, 2 })
            EXPECT_EQ(code, Scheduled(code, depth)) << c.name << ", depth " << depth;
    }
}

// movaps xmmN,xmmN for N from 8 on: registers the chains cannot use.
std::vector<uint8_t> UseHighRegisters(int count)
{
    std::vector<uint8_t> bytes;
    for (int n = 0; n < count; n++)
        bytes.insert(bytes.end(), { 0x45, 0x0F, 0x28, uint8_t(0xC0 | n << 3 | n) });
    return bytes;
}

TEST(TableReadsAheadTest, TooFewFreeRegistersOrTooLittleRoomLeaveTheRoutineAsBuilt)
{
    const std::string text = Chains(3);
    // Three carried registers a chain in flight: five free still give one.
    const std::vector<uint8_t> five = Build(text, UseHighRegisters(3)).code;
    EXPECT_EQ(8, ReadsBeforeFirstTail(Scheduled(five, 2)));
    const std::vector<uint8_t> six = Build(text, UseHighRegisters(6)).code;
    EXPECT_EQ(six, Scheduled(six, 2));
    // The renamed registers take prefix bytes: depth 2 needs more room than
    // depth 1, no room leaves the code as built.
    const std::vector<uint8_t> code = Build(text).code;
    const std::vector<uint8_t> two = Scheduled(code, 2);
    const std::vector<uint8_t> one = Scheduled(code, 1);
    ASSERT_GT(two.size(), one.size());
    ASSERT_GT(one.size(), code.size());
    EXPECT_EQ(two, Scheduled(code, 2, int32_t(two.size())));
    EXPECT_EQ(one, Scheduled(code, 2, int32_t(two.size() - 1)));
    EXPECT_EQ(code, Scheduled(code, 2, int32_t(one.size() - 1)));
}

TEST(TableReadsAheadTest, UnknownBytesOrTheSwitchOffLeaveTheBufferByteForByte)
{
    const std::vector<uint8_t> code = Build(Chains(3)).code;
    ASSERT_NE(code, Scheduled(code, 2));
    EXPECT_EQ(code, Scheduled(code, 0));
    const std::vector<std::vector<uint8_t>> tails = {
        { 0x0F, 0x31 },                         // rdtsc: no form of the assemblers
        { 0xE9, 0x10, 0x00, 0x00, 0x00 },       // a jump past the buffer's end
        { 0xEB, 0x01, 0x0F, 0x28, 0xC0 },       // a jump into movaps xmm0,xmm0
        { 0x0F, 0x29 },                         // an instruction cut off at the end
    };
    for (const std::vector<uint8_t>& tail : tails)
    {
        std::vector<uint8_t> bytes = code;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        EXPECT_EQ(bytes, Scheduled(bytes, 2)) << "tail of " << tail.size() << " bytes";
    }
    // A jump to the buffer's end is one to the end of the scheduled code.
    std::vector<uint8_t> toEnd = code;
    toEnd.insert(toEnd.end(), { 0xEB, 0x03, 0x0F, 0x28, 0xC0 });
    const std::vector<uint8_t> scheduled = Scheduled(toEnd, 2);
    EXPECT_EQ(Scheduled(code, 2), std::vector<uint8_t>(scheduled.begin(), scheduled.end() - 5));
    EXPECT_TRUE(std::equal(toEnd.end() - 5, toEnd.end(), scheduled.end() - 5));
}
}
