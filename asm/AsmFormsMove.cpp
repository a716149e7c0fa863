// Instruction forms "maxps" to "shufps" of the assembly language (moves,
// packed integer, logic, stack, shifts, subtraction), in the order they are
// tried, each with the bytes it writes.
#include "asm/AsmGrammarRules.h"

#include <vector>

namespace
{
// Opcode bytes for the listed register(s), then a 32-bit immediate.
AsmEncoder EncodeRegImm32(std::initializer_list<CRegCode> codes)
{
    return [list = std::vector<CRegCode>(codes)](CAsmParseState& s)
    {
        for (const CRegCode& code : list)
        {
            if (s.Pick({ code }))
            {
                s.Imm32();
                return true;
            }
        }
        return false;
    };
}

AsmEncoder EncodeRegLaneVar(std::initializer_list<CRegCode> codes)
{
    return [list = std::vector<CRegCode>(codes)](CAsmParseState& s)
    {
        for (const CRegCode& code : list)
        {
            if (s.Pick({ code }))
            {
                s.VarLane();
                return true;
            }
        }
        return false;
    };
}

AsmEncoder EncodeRegs(std::initializer_list<CRegCode> codes)
{
    return [list = std::vector<CRegCode>(codes)](CAsmParseState& s)
    {
        for (const CRegCode& code : list)
        {
            if (s.Pick({ code }))
                return true;
        }
        return false;
    };
}

// Packed move or minimum through [eax] (ModRM 8x) or [ebx] (8x + 3).
AsmEncoder EncodeXmmMem(uint8_t opcode, bool xmmFirst)
{
    return [opcode, xmmFirst](CAsmParseState& s)
    {
        const unsigned x = xmmFirst ? s.X() : s.Y();
        const unsigned rm = s.m_reg[0] == regEax ? 0 : s.m_reg[0] == regEbx ? 3 : 8;
        if (rm == 8)
            return false;
        s.Op({ 0x0F, opcode });
        s.Byte(8 * x + rm);
        return true;
    };
}

// [EBP + EAX + disp32]: the variable must exist (see AsmFormsX87.cpp).
AsmEncoder EncodeIndexedXmm(uint8_t opcode, bool xmmFirst)
{
    return [opcode, xmmFirst](CAsmParseState& s)
    {
        s.Op({ 0x0F, opcode });
        s.Byte(0x84 + 8 * (xmmFirst ? s.X() : s.Y()));
        s.Byte(0x05);
        s.Var(0, CAsmInstruction::createNone);
        return true;
    };
}

AsmEncoder EncodeShiftEax(uint8_t modrm)
{
    return [modrm](CAsmParseState& s)
    {
        if (!s.Pick({ { regEax, { 0xC1, modrm } } }))
            return false;
        s.Imm8();
        return true;
    };
}
}

void AddMoveAndRestForms(CAsmForms& f, const CAsmTokens& t)
{
    constexpr EVexOperands three = EVexOperands::ThreeOperand;
    constexpr EVexOperands two = EVexOperands::TwoOperand;

    f.AddPacked(three, "maxps", t, t.xmmB, EncodeXmmXmm({ 0x0F, 0x5F }));
    f.AddPacked(three, "maxps", t, t.name, EncodeXmmVar({ 0x0F, 0x5F }));
    f.AddPacked(three, "minps", t, t.xmmB, EncodeXmmXmm({ 0x0F, 0x5D }));
    f.AddPacked(three, "minps", t, t.name, EncodeXmmVar({ 0x0F, 0x5D }));

    f.AddPackedStore("movd", t.regA >> ',' >> t.xmmA, [](CAsmParseState& s)
    {
        if (!s.Pick({ { regEax, { 0x66, 0x0F, 0x7E } } }))
            return false;
        s.Byte(0xC0 + 8 * s.X());
        return true;
    });
    // A component form (see CComponentTextScope): elsewhere no form.
    f.AddPacked(two, "movss", t, t.memRegA, [](CAsmParseState& s)
    {
        if (!s.m_pass.TakesComponentForms() || !s.Pick({ { regEax, { 0xF3, 0x0F, 0x10 } } }))
            return false;
        s.Byte(8 * s.X());
        return true;
    });
    f.AddPacked(two, "movsd", t, t.memRegA, [](CAsmParseState& s)
    {
        if (!s.m_pass.TakesComponentForms() || !s.Pick({ { regEax, { 0xF2, 0x0F, 0x10 } } }))
            return false;
        s.Byte(8 * s.X());
        return true;
    });
    // A component form too, for processors with SSE4.1 only (the component
    // asks first): lane imm >> 6 of xmmB into lane (imm >> 4) & 3 of xmmA,
    // then the lanes of xmmA whose bit is set in imm & 15 cleared.
    f.AddPacked(three, "insertps", t, t.xmmB >> ',' >> t.intImm, [](CAsmParseState& s)
    {
        if (!s.m_pass.TakesComponentForms())
            return false;
        s.Op({ 0x66, 0x0F, 0x3A, 0x21 });
        s.Byte(0xC0 + 8 * s.X() + s.Y());
        s.Imm8();
        return true;
    });
    // Component forms too: the lane signs into eax, and a bitwise lane
    // compare with a variable (the tests of a text's steady-state path).
    f.AddPackedStore("movmskps", t.regA >> ',' >> t.xmmA, [](CAsmParseState& s)
    {
        if (!s.m_pass.TakesComponentForms() || !s.Pick({ { regEax, { 0x0F, 0x50 } } }))
            return false;
        s.Byte(0xC0 + s.X());
        return true;
    });
    f.AddPacked(three, "pcmpeqd", t, t.name, [encode = EncodeXmmVar({ 0x66, 0x0F, 0x76 })](CAsmParseState& s)
    {
        return s.m_pass.TakesComponentForms() && encode(s);
    });
    // Component forms of the band-limited oscillators' SSE4.1 text: lane
    // imm of xmmA into eax, the pair of floats at eax * 8 or eax * 4 into the
    // low or the high half of xmmA, the differences of neighbouring lanes (SSE3), a
    // bitwise test of xmmA against xmmB (zero flag: no bit in common), a
    // bitwise exclusive or and an and-not with a variable.
    f.AddPackedStore("pextrd", t.regA >> ',' >> t.xmmA >> ',' >> t.intImm, [](CAsmParseState& s)
    {
        if (!s.m_pass.TakesComponentForms() || !s.Pick({ { regEax, { 0x66, 0x0F, 0x3A, 0x16 } } }))
            return false;
        s.Byte(0xC0 + 8 * s.X());
        s.Imm8();
        return true;
    });
    // The pair of floats at eax * 8 (a table of pairs) or at eax * 4 (two
    // neighbouring floats of a table); one rule for both scales, so that
    // statements of other forms try no more alternatives.
    const auto eaxScaled = '[' >> sp::str_p("eax") >> '*' >> t.intImm >> ']';
    auto pairLoad = [](std::vector<uint8_t> opcode)
    {
        return [opcode](CAsmParseState& s)
        {
            if (!s.m_pass.TakesComponentForms() || (s.m_imm != 8 && s.m_imm != 4))
                return false;
            for (uint8_t b : opcode)
                s.Byte(b);
            s.Byte(0x04 + 8 * s.X());           // a SIB byte follows: no base register
            s.Byte(s.m_imm == 8 ? 0xC5 : 0x85); // eax * 8 or eax * 4, + disp32
            for (int i = 0; i < 4; i++)
                s.Byte(0);
            return true;
        };
    };
    f.AddPacked(two, "movsd", t, eaxScaled, pairLoad({ 0xF2, 0x0F, 0x10 }));
    f.AddPacked(three, "movhps", t, eaxScaled, pairLoad({ 0x0F, 0x16 }));
    f.AddPacked(three, "hsubps", t, t.xmmB, [encode = EncodeXmmXmm({ 0xF2, 0x0F, 0x7D })](CAsmParseState& s)
    {
        return s.m_pass.TakesComponentForms() && encode(s);
    });
    f.AddPacked(two, "ptest", t, t.xmmB, [encode = EncodeXmmXmm({ 0x66, 0x0F, 0x38, 0x17 })](CAsmParseState& s)
    {
        return s.m_pass.TakesComponentForms() && encode(s);
    });
    f.AddPacked(three, "pxor", t, t.name, [encode = EncodeXmmVar({ 0x66, 0x0F, 0xEF })](CAsmParseState& s)
    {
        return s.m_pass.TakesComponentForms() && encode(s);
    });
    f.AddPacked(three, "andnps", t, t.name, [encode = EncodeXmmVar({ 0x0F, 0x55 })](CAsmParseState& s)
    {
        return s.m_pass.TakesComponentForms() && encode(s);
    });
    f.Add("mov", t.memRegA >> ',' >> t.regB, EncodeRegs({ { regEax, regEbx, { 0x89, 0x18 } },
                                                           { regEax, regEbp, { 0x89, 0x28 } },
                                                           { regEbx, regEax, { 0x89, 0x03 } },
                                                           { regEbx, regEdx, { 0x89, 0x13 } } }));
    f.Add("mov", sp::str_p("eax") >> ',' >> '[' >> sp::str_p("ebp") >> '+' >> t.intImm >> ']', [](CAsmParseState& s)
    {
        s.Op({ 0x8B, 0x85 });
        s.Imm32();
        return true;
    });
    f.Add("mov", t.regA >> ',' >> t.regB, EncodeRegs({ { regEax, regEcx, { 0x8B, 0xC1 } },
                                                      { regEbx, regEax, { 0x8B, 0xD8 } },
                                                      { regEcx, regEax, { 0x8B, 0xC8 } },
                                                      { regEbp, regEdi, { 0x8B, 0xEF } } }));
    f.Add("mov", t.regA >> ',' >> t.nameLane,
          EncodeRegLaneVar({ { regEax, { 0x8B, 0x85 } }, { regEbx, { 0x8B, 0x9D } }, { regEcx, { 0x8B, 0x8D } } }));
    f.Add("mov", t.nameLane >> ',' >> t.regA, EncodeRegLaneVar({ { regEax, { 0x89, 0x85 } }, { regEbx, { 0x89, 0x9D } } }));
    f.Add("mov", t.regA >> ',' >> t.immIT, EncodeRegImm32({ { regEax, { 0xB8 } }, { regEbx, { 0xBB } } }));
    f.Add("mov", t.regA >> ',' >> t.memRegB, EncodeRegs({ { regEax, regEax, { 0x8B, 0x00 } },
                                                         { regEbx, regEax, { 0x8B, 0x18 } },
                                                         { regEcx, regEax, { 0x8B, 0x08 } } }));
    f.Add("mov", t.memRegA >> ',' >> t.immIT, EncodeRegImm32({ { regEax, { 0xC7, 0x00 } } }));

    f.AddPacked(three, "minps", t, t.memRegA, EncodeXmmMem(0x5D, true));
    f.AddPackedStore("movaps", t.memRegA >> ',' >> t.xmmB, EncodeXmmMem(0x29, false));
    f.AddPacked(two, "movaps", t, t.memRegA, EncodeXmmMem(0x28, true));
    f.AddPackedStore("movaps", t.nameEax >> ',' >> t.xmmB, EncodeIndexedXmm(0x29, false));
    f.AddPacked(two, "movaps", t, t.nameEax, EncodeIndexedXmm(0x28, true));
    f.AddPacked(two, "movaps", t, t.xmmB, EncodeXmmXmm({ 0x0F, 0x28 }));
    f.AddPackedStore("movaps", t.name >> ',' >> t.xmmB, EncodeVarXmm({ 0x0F, 0x29 }));
    f.AddPacked(two, "movaps", t, t.name, EncodeXmmVar({ 0x0F, 0x28 }));

    // Only name forms: an operand spelled xmm3 is a variable named so.
    f.AddPacked(three, "paddd", t, t.name, EncodeXmmVar({ 0x66, 0x0F, 0xFE }));
    f.AddPacked(three, "pand", t, t.name, EncodeXmmVar({ 0x66, 0x0F, 0xDB }));
    f.AddPacked(three, "pcmpgtd", t, t.xmmB, EncodeXmmXmm({ 0x66, 0x0F, 0x66 }));
    f.Add("pslld", t.xmmA >> ',' >> t.intImm, [](CAsmParseState& s)
    {
        s.Op({ 0x66, 0x0F, 0x72 });
        s.Byte(0xF0 + s.X());
        s.Imm8();
        return true;
    });

    f.AddPacked(three, "mulps", t, t.xmmB, EncodeXmmXmm({ 0x0F, 0x59 }));
    f.AddPacked(three, "mulps", t, t.name, EncodeXmmVar({ 0x0F, 0x59 }));

    f.Add("or", t.regA >> ',' >> t.regB, EncodeRegs({ { regEbx, regEcx, { 0x0B, 0xD9 } } }));
    f.Add("or", t.regA >> ',' >> t.intImm, EncodeRegImm32({ { regEax, { 0x0D } } }));
    f.AddPacked(three, "orps", t, t.xmmB, EncodeXmmXmm({ 0x0F, 0x56 }));
    f.AddPacked(three, "orps", t, t.name, EncodeXmmVar({ 0x0F, 0x56 }));

    f.Add("push", t.regA, EncodeRegs({ { regEax, { 0x50 } }, { regEbx, { 0x53 } }, { regEcx, { 0x51 } }, { regEbp, { 0x55 } } }));
    f.Add("pop", t.regA, EncodeRegs({ { regEax, { 0x58 } }, { regEbx, { 0x5B } }, { regEcx, { 0x59 } }, { regEbp, { 0x5D } } }));
    f.AddPacked(two, "rcpps", t, t.xmmB, EncodeXmmXmm({ 0x0F, 0x53 }));
    f.Add("rdtsc", EncodeFixed({ 0x0F, 0x31 }));
    f.Add("ret", EncodeFixed({ 0xC3 }));

    f.Add("shl", t.regA >> ',' >> t.intImm, EncodeShiftEax(0xE0));
    f.Add("shr", t.regA >> ',' >> t.intImm, EncodeShiftEax(0xE8));

    f.Add("sub", t.regA >> ',' >> t.regB, EncodeRegs({ { regEcx, regEax, { 0x2B, 0xC8 } } }));
    f.AddPacked(three, "subps", t, t.xmmB, EncodeXmmXmm({ 0x0F, 0x5C }));
    f.Add("sub", t.regA >> ',' >> t.immIT, EncodeRegImm32({ { regEax, { 0x2D } } }));
    f.AddPacked(three, "subps", t, t.name, EncodeXmmVar({ 0x0F, 0x5C }));
    f.Add("subpd", t.xmmA >> ',' >> t.name, EncodeXmmVar({ 0x66, 0x0F, 0x5C }, CAsmInstruction::createDouble));
    // Component forms too: a poly section's rebase of the sample counter on
    // its group's start, and the quarter gates' test of its low bits.
    f.Add("sub", sp::str_p("ecx") >> ',' >> '[' >> sp::str_p("ebp") >> '+' >> t.intImm >> ']',
          [](CAsmParseState& s)
    {
        if (!s.m_pass.TakesComponentForms())
            return false;
        s.Op({ 0x2B, 0x8D });
        s.Imm32();
        return true;
    });
    f.Add("test", t.regA >> ',' >> t.intImm, [encode = EncodeRegImm32({ { regEcx, { 0xF7, 0xC1 } } })](
                                                CAsmParseState& s)
    {
        return s.m_pass.TakesComponentForms() && encode(s);
    });

    f.AddPacked(two, "sqrtps", t, t.xmmB, EncodeXmmXmm({ 0x0F, 0x51 }));
    f.AddPacked(three, "shufps", t, t.xmmB >> ',' >> t.intImm, [](CAsmParseState& s)
    {
        s.Op({ 0x0F, 0xC6 });
        s.Byte(0xC0 + 8 * s.X() + s.Y());
        s.Imm8();
        return true;
    });
}
