// Instruction forms "fild" to "jnz" of the assembly language (x87, the
// memory increment and the jumps), in the order they are tried, each with
// the bytes it writes. The other stretches are AsmFormsArith/Move.cpp.
#include "asm/AsmGrammarRules.h"

namespace
{
// eax is the only register the "[reg]" forms encode.
AsmEncoder EncodeMemEax(uint8_t opcode, uint8_t modrm)
{
    return [opcode, modrm](CAsmParseState& s) { return s.Pick({ { regEax, { opcode, modrm } } }); };
}

// [EBP + EAX + disp32] with the variable; a variable indexed by eax must be
// declared before (an array), it is never created here.
AsmEncoder EncodeIndexedVar(uint8_t opcode, uint8_t modrm)
{
    return [opcode, modrm](CAsmParseState& s)
    {
        s.Op({ opcode, modrm, 0x05 });
        s.Var(0, CAsmInstruction::createNone);
        return true;
    };
}

AsmEncoder EncodeStackIndex(uint8_t opcode, uint8_t base)
{
    return [opcode, base](CAsmParseState& s)
    {
        s.Op({ opcode });
        s.Byte(base + s.m_digit);
        return true;
    };
}

AsmEncoder EncodeJump(uint8_t condition)
{
    return [condition](CAsmParseState& s)
    {
        s.Op({ 0x0F, condition });
        s.Rel32Label();
        return true;
    };
}
}

void AddX87AndJumpForms(CAsmForms& f, const CAsmTokens& t)
{
    const auto D = CAsmInstruction::createDouble;

    f.Add("fild", t.nameLane, EncodeLaneVar({ 0xDB, 0x85 }));
    f.Add("fistp", t.nameLane, EncodeLaneVar({ 0xDB, 0x9D }));
    f.Add("fist", t.nameLane, EncodeLaneVar({ 0xDB, 0x95 }));
    f.Add("fild", t.memRegA, EncodeMemEax(0xDF, 0x00));
    f.Add("fld1", EncodeFixed({ 0xD9, 0xE8 }));
    f.Add("fld", t.stIndex, EncodeStackIndex(0xD9, 0xC0));
    f.Add("fldlg2", EncodeFixed({ 0xD9, 0xEC }));
    // The control-word forms: read as "fld" of a variable "cw x" otherwise,
    // since blanks inside a name belong to it.
    f.Add("fldcw", t.nameLane, EncodeLaneVar({ 0xD9, 0xAD }));
    f.Add("fld", t.nameLane, EncodeLaneVar({ 0xD9, 0x85 }));
    f.Add("dfld", t.nameLane, EncodeLaneVar({ 0xDD, 0x85 }, D));
    f.Add("fld", t.memRegA, EncodeMemEax(0xD9, 0x00));
    f.Add("fld", t.nameEax, EncodeIndexedVar(0xD9, 0x84));
    f.Add("fstp", t.stIndex, EncodeStackIndex(0xDD, 0xD8));
    f.Add("fscale", EncodeFixed({ 0xD9, 0xFD }));
    f.Add("fstp", t.memRegA, EncodeMemEax(0xD9, 0x18));
    f.Add("fsin", EncodeFixed({ 0xD9, 0xFE }));
    f.Add("fsincos", EncodeFixed({ 0xD9, 0xFB }));
    f.Add("fsub", EncodeFixed({ 0xDE, 0xE9 }));
    f.Add("fstp", t.nameEax, EncodeIndexedVar(0xD9, 0x9C));
    // "fstp" before "fst": the name of "fst" would take up the letter p.
    f.Add("fstp", t.nameLane, EncodeLaneVar({ 0xD9, 0x9D }));
    f.Add("dfstp", t.nameLane, EncodeLaneVar({ 0xDD, 0x9D }, D));
    f.Add("fst", t.nameLane, EncodeLaneVar({ 0xD9, 0x95 }));
    f.Add("f2xm1", EncodeFixed({ 0xD9, 0xF0 }));
    f.Add("fyl2x", EncodeFixed({ 0xD9, 0xF1 }));
    f.Add("frndint", EncodeFixed({ 0xD9, 0xFC }));
    f.Add("fprem", EncodeFixed({ 0xD9, 0xF8 }));
    f.Add("fcos", EncodeFixed({ 0xD9, 0xFF }));
    f.Add("fptan", EncodeFixed({ 0xD9, 0xF2 }));
    f.Add("fnstcw", t.nameLane, EncodeLaneVar({ 0xD9, 0xBD }));
    f.Add("fxch", EncodeFixed({ 0xD9, 0xC9 }));
    f.Add("fmul", EncodeFixed({ 0xDE, 0xC9 }));
    f.Add("fadd", EncodeFixed({ 0xDE, 0xC1 }));

    f.Add("inc", t.memRegA, EncodeMemEax(0xFF, 0x00));

    // A component form (see CComponentTextScope): elsewhere no form.
    f.Add("jmp", t.label, [](CAsmParseState& s)
    {
        if (!s.m_pass.TakesComponentForms())
            return false;
        s.Op({ 0xE9 });
        s.Rel32Label();
        return true;
    });
    f.Add("jnz", t.label, EncodeJump(0x85));
    f.Add("jz", t.label, EncodeJump(0x84));
    f.Add("jg", t.label, EncodeJump(0x8F));
    f.Add("jng", t.label, EncodeJump(0x8E));
    f.Add("jl", t.label, EncodeJump(0x8C));
    f.Add("jnl", t.label, EncodeJump(0x8D));
    f.Add("jnz", t.intImm, [](CAsmParseState& s)
    {
        s.Op({ 0x0F, 0x85 });
        s.Imm32();
        return true;
    });
}
