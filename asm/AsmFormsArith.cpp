// Instruction forms "add" to "divps" of the assembly language, in the order
// they are tried, each with the bytes it writes. The x87 forms and jumps are
// in AsmFormsX87.cpp, the rest in AsmFormsMove.cpp.
#include "asm/AsmGrammarRules.h"

// A register the form does not list makes the form fail (Pick answers
// false), so the statement is not read as this form.
void AddArithmeticForms(CAsmForms& f, const CAsmTokens& t)
{
    // Registers the arithmetic forms, each made of a mnemonic, an operand rule and an encoder that
    // writes the instruction's bytes. The order of the calls is the order of the attempts, so a
    // new form's place matters. An encoder that returns false rejects the form, which is why Pick
    // is tested before an immediate or a variable is written. The rules xx and xn serve forms
    // added with plain Add, while AddPacked gets only the operands after the first register.
    const auto xx = t.xmmA >> ',' >> t.xmmB;
    const auto xn = t.xmmA >> ',' >> t.name;
    constexpr EVexOperands three = EVexOperands::ThreeOperand;
    constexpr EVexOperands two = EVexOperands::TwoOperand;

    f.AddPacked(three, "addps", t, t.xmmB, EncodeXmmXmm({ 0x0F, 0x58 }));
    f.AddPacked(three, "addps", t, t.name, EncodeXmmVar({ 0x0F, 0x58 }));
    f.Add("addpd", xn, EncodeXmmVar({ 0x66, 0x0F, 0x58 }, CAsmInstruction::createDouble));
    f.Add("add", t.regA >> ',' >> t.regB, [](CAsmParseState& s) { return s.Pick({ { regEax, regEbx, { 0x03, 0xC3 } } }); });
    f.Add("add", t.regA >> ',' >> t.immIT, [](CAsmParseState& s)
    {
        // Pick writes the opcode of the matching register, and the immediate must follow it
        // directly. The eax form is one byte shorter because its opcode implies the register.
        if (!s.Pick({ { regEax, { 0x05 } }, { regEbx, { 0x81, 0xC3 } } }))
            return false;
        s.Imm32();
        return true;
    });
    f.Add("add", t.regA >> ',' >> t.nameLane, [](CAsmParseState& s)
    {
        if (!s.Pick({ { regEax, { 0x03, 0x85 } } }))
            return false;
        s.VarLane();
        return true;
    });

    f.AddPacked(three, "andnps", t, t.xmmB, EncodeXmmXmm({ 0x0F, 0x55 }));
    f.AddPacked(three, "andps", t, t.xmmB, EncodeXmmXmm({ 0x0F, 0x54 }));
    f.AddPacked(three, "andps", t, t.name, EncodeXmmVar({ 0x0F, 0x54 }));
    f.Add("and", t.regA >> ',' >> t.immHIT, [](CAsmParseState& s)
    {
        if (!s.Pick({ { regEax, { 0x25 } }, { regEbx, { 0x81, 0xE3 } }, { regEcx, { 0x81, 0xE1 } } }))
            return false;
        s.Imm32();
        return true;
    });

    f.Add("call", t.regA, [](CAsmParseState& s) { return s.Pick({ { regEax, { 0xFF, 0xD0 } } }); });

    f.Add("cmp", t.regA >> ',' >> t.intImm, [](CAsmParseState& s)
    {
        if (!s.Pick({ { regEax, { 0x3D } } }))
            return false;
        s.Imm32();
        return true;
    });
    f.Add("cmp", t.regA >> ',' >> t.regB, [](CAsmParseState& s)
    {
        // Each order has its own second byte, 0xC0 + 8 * first + second with eax as 0 and ebx as
        // 3: 0xC3 and 0xD8.
        return s.Pick({ { regEax, regEbx, { 0x3B, 0xC3 } }, { regEbx, regEax, { 0x3B, 0xD8 } } });
    });
    f.AddPacked(three, "cmpps", t, t.xmmB >> ',' >> t.digit, [](CAsmParseState& s)
    {
        s.Op({ 0x0F, 0xC2 });
        // The register form of the ModRM byte: xmm2 with xmm5 gives 0xC0 + 16 + 5 = 0xD5.
        s.Byte(0xC0 + 8 * s.X() + s.Y());
        s.Digit();
        return true;
    });
    f.AddPacked(three, "cmpps", t, t.name >> ',' >> t.digit, [](CAsmParseState& s)
    {
        s.Op({ 0x0F, 0xC2 });
        // The ModRM byte for EBP plus a 32-bit displacement: xmm3 gives 0x9D. The variable's
        // displacement comes next and the digit last, as the instruction format demands.
        s.Byte(0x85 + 8 * s.X());
        s.Var(0, CAsmInstruction::createFloat);
        s.Digit();
        return true;
    });

    // A conversion reads only its source, hence two operands; addps and its like also read their
    // destination.
    f.AddPacked(two, "cvtps2dq", t, t.xmmB, EncodeXmmXmm({ 0x66, 0x0F, 0x5B }));
    f.AddPacked(two, "cvtdq2ps", t, t.xmmB, EncodeXmmXmm({ 0x0F, 0x5B }));
    f.AddPacked(two, "cvtps2dq", t, t.name, EncodeXmmVar({ 0x66, 0x0F, 0x5B }));
    f.AddPacked(two, "cvtdq2ps", t, t.name, EncodeXmmVar({ 0x0F, 0x5B }));
    // The prefix alone sets the direction in these pairs, so it must stay in front of the shared
    // opcode.
    f.Add("cvtps2pd", xx, EncodeXmmXmm({ 0x0F, 0x5A }));
    f.Add("cvtpd2ps", xx, EncodeXmmXmm({ 0x66, 0x0F, 0x5A }));
    f.Add("cvtpd2dq", xx, EncodeXmmXmm({ 0xF2, 0x0F, 0xE6 }));
    f.Add("cvtdq2pd", xx, EncodeXmmXmm({ 0xF3, 0x0F, 0xE6 }));

    f.AddPacked(three, "divps", t, t.xmmB, EncodeXmmXmm({ 0x0F, 0x5E }));
    f.AddPacked(three, "divps", t, t.name, EncodeXmmVar({ 0x0F, 0x5E }));
}
