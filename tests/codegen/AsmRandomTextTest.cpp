// Long mixed texts generated from the instruction forms with a fixed seed:
// the sizing pass and the assembler agree on every stage's size and every
// label's position, jumps land on their labels, and every statement's
// bytes equal those the same statement assembles to on its own.
#include "asm/Code.h"
#include "asm/WaveTables.h"
#include "codegen/CompileEntry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
// One form: its text with placeholders and its length. %x an xmm register, %n
// the number of a double variable,
// %v a variable, %l a lane digit, %d a compare predicate or stack index,
// %i a small integer, %t a table, %h a hexadecimal immediate, %a a
// declared array, %j a jump mnemonic, %L a label.
struct FormTemplate
{
    // Each percent sign must be followed by a letter that Generate's switch handles, because there
    // is no default case: an unknown letter would vanish from the statement without any error.
    const char* text;
    // Encoded size in bytes, added to the stage size whatever values are drawn. A form therefore
    // belongs here only if its size is the same for each possible draw.
    int length;
};

// A new form needs only its text and byte length, since Generate takes the count from std::size.
// Register and memory operands are separate entries because their lengths differ: addps takes 3
// bytes between registers and 7 with a variable.
const FormTemplate kTemplates[] = {
    { "addps %x,%x;", 3 }, { "addps %x,%v;", 7 }, { "addpd %x,dd%n;", 8 }, { "add eax,ebx;", 2 },
    { "add eax,%i;", 5 }, { "add ebx,%t;", 6 }, { "add eax,%v[%l];", 6 }, { "andnps %x,%x;", 3 },
    { "andps %x,%x;", 3 }, { "andps %x,%v;", 7 }, { "and eax,%h;", 5 }, { "and ebx,%i;", 6 },
    { "and ecx,%t;", 6 }, { "call eax;", 2 }, { "cmp eax,%i;", 5 }, { "cmp ebx,eax;", 2 },
    { "cmpps %x,%x,%d;", 4 }, { "cmpps %x,%v,%d;", 8 }, { "cvtps2dq %x,%x;", 4 }, { "cvtdq2ps %x,%x;", 3 },
    { "cvtps2dq %x,%v;", 8 }, { "cvtdq2ps %x,%v;", 7 }, { "cvtps2pd %x,%x;", 3 }, { "cvtpd2ps %x,%x;", 4 },
    { "cvtpd2dq %x,%x;", 4 }, { "cvtdq2pd %x,%x;", 4 }, { "divps %x,%x;", 3 }, { "divps %x,%v;", 7 },
    { "fild %v[%l];", 6 }, { "fistp %v[%l];", 6 }, { "fist %v[%l];", 6 }, { "fild [eax];", 2 },
    { "fld1;", 2 }, { "fld st(%d);", 2 }, { "fldlg2;", 2 }, { "fldcw %v[%l];", 6 }, { "fld %v[%l];", 6 },
    { "dfld dd%n[%l];", 6 }, { "fld [eax];", 2 }, { "fld %a[eax];", 7 }, { "fstp st(%d);", 2 },
    { "fscale;", 2 }, { "fstp [eax];", 2 }, { "fsin;", 2 }, { "fsincos;", 2 }, { "fsub;", 2 },
    { "fstp %a[eax];", 7 }, { "fstp %v[%l];", 6 }, { "dfstp dd%n[%l];", 6 }, { "fst %v[%l];", 6 },
    { "f2xm1;", 2 }, { "fyl2x;", 2 }, { "frndint;", 2 }, { "fprem;", 2 }, { "fcos;", 2 }, { "fptan;", 2 },
    { "fnstcw %v[%l];", 6 }, { "fxch;", 2 }, { "fmul;", 2 }, { "fadd;", 2 }, { "inc [eax];", 2 },
    { "%j %L;", 6 }, { "jnz %i;", 6 }, { "maxps %x,%x;", 3 }, { "maxps %x,%v;", 7 }, { "minps %x,%x;", 3 },
    { "minps %x,%v;", 7 }, { "movd eax,%x;", 4 }, { "mov [ebx],edx;", 2 }, { "mov eax,[ebp+%i];", 6 },
    { "mov ebp,edi;", 2 }, { "mov ecx,%v[%l];", 6 }, { "mov %v[%l],ebx;", 6 }, { "mov ebx,%t;", 5 },
    { "mov ecx,[eax];", 2 }, { "mov [eax],%i;", 6 }, { "minps %x,[ebx];", 3 }, { "movaps [eax],%x;", 3 },
    { "movaps %x,[ebx];", 3 }, { "movaps %a[eax],%x;", 8 }, { "movaps %x,%a[eax];", 8 }, { "movaps %x,%x;", 3 },
    { "movaps %v,%x;", 7 }, { "movaps %x,%v;", 7 }, { "paddd %x,%v;", 8 }, { "pand %x,%v;", 8 },
    { "pcmpgtd %x,%x;", 4 }, { "pslld %x,%i;", 5 }, { "mulps %x,%x;", 3 }, { "mulps %x,%v;", 7 },
    { "or ebx,ecx;", 2 }, { "or eax,%i;", 5 }, { "orps %x,%x;", 3 }, { "orps %x,%v;", 7 }, { "push ebp;", 1 },
    { "pop ecx;", 1 }, { "rcpps %x,%x;", 3 }, { "rdtsc;", 2 }, { "ret;", 1 }, { "shl eax,%i;", 3 },
    { "shr eax,%i;", 3 }, { "sub ecx,eax;", 2 }, { "subps %x,%x;", 3 }, { "sub eax,%t;", 5 },
    { "subps %x,%v;", 7 }, { "subpd %x,dd%n;", 8 }, { "sqrtps %x,%x;", 3 }, { "shufps %x,%x,%i;", 4 },
};

// The empty separator must stay last: pick(6) can choose it, while pick(5) after a stage directive
// leaves it out. The line comment carries its own newline, so it cannot swallow the next
// statement.
const char* kSeparators[] = { " ", "\n", "\r\n\t", "  // note\n", " /* c */ ", "" };
const char* kJumps[] = { "jnz", "jz", "jg", "jng", "jl", "jnl" };
const char* kTables[] = { "sine", "sawtooth", "triangle" };

// A program text together with the layout it is expected to produce, worked out from the form
// lengths alone and without asking the assembler.
struct Generated
{
    std::string text;
    // Bytes so far in each stage, indexed by the mapped stage and not by the number written in the
    // directive. While generating, an entry is also the position of the next instruction there.
    int sizes[4] = {};
    std::map<std::string, std::pair<int, int>> labels;     // name: (stage, position)
    struct Jump
    {
        // Position is the offset of the jump's first opcode byte within its stage.
        int stage, position;
        std::string label;
    };
    std::vector<Jump> jumps;
    // Each instruction statement with its stage and position.
    struct Statement
    {
        int stage, position;
        std::string text;
        // True only for forms that name a label. A jnz with a plain number stays false and is
        // compared byte for byte like the rest.
        bool jump;
    };
    std::vector<Statement> statements;
};

// Builds the text one turn at a time and records the expected positions alongside. Both counts
// must be at least 1, since pick divides by them.
Generated Generate(std::mt19937& random, int statementCount, int labelCount)
{
    // Gives 0 to n-1. A plain remainder of mt19937 output is the same with every standard library,
    // which the standard distributions do not promise.
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Generated g;
    // Maps the number in a directive to the stage index: "stage 1;" selects index 2 and "stage 2;"
    // selects index 1, while 0 and 3 map to themselves.
    const int directiveStage[4] = { 0, 2, 1, 3 };
    // Instructions ahead of the first directive are counted in stage index 1.
    int stage = 1;
    // Labels defined somewhere in the text; jumps may go forward or back.
    std::vector<int> labelAt;
    // Each label gets a turn below statementCount, so all of them end up defined and no jump lacks
    // a target. Two labels may draw the same turn and then share a position.
    for (int i = 0; i < labelCount; i++)
        labelAt.push_back(pick(statementCount));
    // Declares the arrays used by %a. The expected sizes stay at zero here, so declarations must
    // add no code bytes.
    g.text = "float ar0[4]; float ar1[8] = rand(-1, 1);\n";
    for (int n = 0; n < statementCount; n++)
    {
        for (int l = 0; l < labelCount; l++)
        {
            // Labels come before the turn's directive or instruction, so a label on a directive's
            // turn still belongs to the stage being left.
            if (labelAt[static_cast<size_t>(l)] == n)
            {
                const std::string name = "lab" + std::to_string(l);
                g.labels.emplace(name, std::make_pair(stage, g.sizes[stage]));
                g.text += name + ":" + kSeparators[pick(6)];
            }
        }
        // About one turn in twenty becomes a directive and uses up the turn, so a text usually
        // holds fewer instructions than statementCount.
        if (pick(20) == 0)
        {
            const int directive = pick(4);
            g.text += "stage " + std::to_string(directive) + ";" + kSeparators[pick(5)];
            stage = directiveStage[directive];
            continue;
        }
        const FormTemplate& form = kTemplates[pick(static_cast<int>(std::size(kTemplates)))];
        std::string statement;
        std::string label;
        for (const char* p = form.text; *p; p++)
        {
            if (*p != '%')
            {
                statement += *p;
                continue;
            }
            switch (*++p)
            {
            case 'x': statement += "xmm" + std::to_string(pick(8)); break;
            case 'v': statement += "v" + std::to_string(pick(6)); break;
            case 'n': statement += std::to_string(pick(4)); break;
            case 'l': statement += std::to_string(pick(8)); break;
            case 'd': statement += std::to_string(pick(8)); break;
            // Ranges from -20 to 179, so it covers negative values and values beyond a signed
            // byte. The form's length must hold for both.
            case 'i': statement += std::to_string(pick(200) - 20); break;
            case 't': statement += kTables[pick(3)]; break;
            // Decimal digits placed after 0x are still valid hexadecimal: a draw of 4096 gives
            // 0x4096, not 0x1000.
            case 'h': statement += "0x" + std::to_string(pick(9000)); break;
            case 'a': statement += "ar" + std::to_string(pick(2)); break;
            case 'j': statement += kJumps[pick(6)]; break;
            case 'L':
                label = "lab" + std::to_string(pick(labelCount));
                statement += label;
                break;
            }
        }
        // Recorded before the size grows, so the position is the statement's start.
        g.statements.push_back({ stage, g.sizes[stage], statement, !label.empty() });
        if (!label.empty())
            g.jumps.push_back({ stage, g.sizes[stage], label });
        g.sizes[stage] += form.length;
        g.text += statement + kSeparators[pick(6)];
    }
    return g;
}

// Copies the bytes because a displacement inside code need not be aligned for a direct int32_t
// read.
int32_t Rel32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
}

TEST(AsmRandomText, SizingPassAndAssemblerAgree)
{
    for (int t = 1; t <= 3; t++)
        SetWaveTableAddress(t, 0x00100000u * static_cast<uint32_t>(t));
    // Created once outside the loop, so rounds differ from each other but the whole run repeats.
    // Reproducing a later round means generating the earlier ones first.
    std::mt19937 random(20240611);
    for (int round = 0; round < 40; round++)
    {
        const Generated g = Generate(random, 300, 12);
        SCOPED_TRACE("round " + std::to_string(round));

        int counts[4] = {};
        CStringArray labelNames;
        CDWordArray labelPositions;
        CCodeTextError error;
        ASSERT_TRUE(MeasureCodeText(g.text.c_str(), &counts[0], &counts[1], &counts[2], &counts[3], &labelNames,
                                    &labelPositions, &error))
            << error.m_message;
        for (int s = 0; s < 4; s++)
            EXPECT_EQ(g.sizes[s], counts[s]) << "stage " << s;
        // With equal counts checked first, names are then looked up in the map, so the order in
        // which labels are reported does not matter.
        ASSERT_EQ(static_cast<int>(g.labels.size()), labelNames.GetSize());
        for (int i = 0; i < labelNames.GetSize(); i++)
        {
            const auto& expected = g.labels.at(labelNames[i].Std());
            EXPECT_EQ(static_cast<uint32_t>(expected.second), labelPositions[i]) << labelNames[i].GetString();
        }

        std::unique_ptr<CCode> pCode = BuildCodeFromText(g.text.c_str(), nullptr, 0, &error);
        ASSERT_NE(nullptr, pCode) << error.m_message;
        for (int s = 0; s < 4; s++)
            EXPECT_EQ(counts[s], pCode->GetStageSize(s)) << "stage " << s;

        for (const Generated::Jump& jump : g.jumps)
        {
            const int target = g.labels.at(jump.label).second;
            // The displacement follows two opcode bytes and counts from the end of the 6-byte
            // jump. A jump at 100 to a label at 40 must hold 40 - 106 = -66. Only the label's
            // position enters the sum, not its stage.
            EXPECT_EQ(target - (jump.position + 6), Rel32(pCode->GetStage(jump.stage) + jump.position + 2));
        }
        // Every other statement: the bytes it assembles to on its own, with
        // the same declarations before it (indexed forms need them).
        for (const Generated::Statement& st : g.statements)
        {
            // A label jump's displacement depends on where it sits, and its label would be
            // undefined in a text of its own.
            if (st.jump)
                continue;
            std::unique_ptr<CCode> pAlone =
                BuildCodeFromText(("float ar0[4]; float ar1[8];" + st.text).c_str(), nullptr, 0, &error);
            ASSERT_NE(nullptr, pAlone) << st.text << ": " << error.m_message;
            // With no directive in the short text, the lone statement starts at offset 0 of stage
            // index 1, whichever stage it has in the long text.
            ASSERT_EQ(0, std::memcmp(pAlone->GetStage(1), pCode->GetStage(st.stage) + st.position,
                                     static_cast<size_t>(pAlone->GetStageSize(1))))
                << st.text;
        }
    }
    for (int t = 1; t <= 3; t++)
        SetWaveTableAddress(t, 0);
}
