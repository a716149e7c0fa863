// DisassembleInstruction: the instruction rows of the one-byte, 0F and
// 66 0F opcodes that generated code uses. Texts keep their historical
// spelling (with or without ";", with or without a blank before "[").
#include "codegen/Disassembler.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

namespace
{
const char* const kReg32[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};

struct SDecoded
{
    CString text;
    int length = 0;     // 0: not recognised
};

SDecoded Row(int length, const char* format, ...) __attribute__((format(printf, 2, 3)));

SDecoded Row(int length, const char* format, ...)
{
    SDecoded d;
    va_list args;
    va_start(args, format);
    d.text.FormatV(format, args);
    va_end(args);
    d.length = length;
    return d;
}

// The bytes of one instruction, copied so that classifying never reads
// past the caller's buffer: bytes beyond it read as 0, and a row whose
// length exceeds what is there is refused afterwards.
class CInstructionBytes
{
public:
    CInstructionBytes(const uint8_t* pCode, int32_t available)
    {
        m_available = std::clamp<int32_t>(available, 0, kSize);
        if (m_available > 0)
            std::memcpy(m_bytes, pCode, static_cast<size_t>(m_available));
    }

    int Available() const { return m_available; }
    unsigned B(int offset) const { return m_bytes[offset]; }
    int32_t D(int offset) const
    {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | m_bytes[offset + i];
        return static_cast<int32_t>(v);
    }

private:
    static constexpr int kSize = 16;    // longest row plus the widest field read
    uint8_t m_bytes[kSize] = {};
    int32_t m_available = 0;
};

unsigned Reg(unsigned modRm) { return modRm >> 3 & 7; }
unsigned Rm(unsigned modRm) { return modRm & 7; }
bool IsRegisterForm(unsigned modRm) { return modRm >= 0xC0; }
// [ebp + d32]: mod 10, rm 101 — the form the assemblers write.
bool IsEbpDisp32(unsigned modRm) { return (modRm & 0xC7) == 0x85; }
// [base + index*scale + d32]: mod 10, rm 100, and a SIB with an index.
bool IsSibDisp32(unsigned modRm, unsigned sib) { return (modRm & 0xC7) == 0x84 && (sib >> 3 & 7) != 4; }
int Scale(unsigned sib) { return 1 << (sib >> 6); }
// [index*scale + d32], no base: mod 00, rm 100, SIB base 101.
bool IsAbsIndexed(unsigned modRm, unsigned sib) { return (modRm & 0xC7) == 0x04 && (sib & 7) == 5 && (sib >> 3 & 7) != 4; }
// [d32] alone: mod 00, rm 100, SIB 25.
bool IsAbsolute(unsigned modRm, unsigned sib) { return (modRm & 0xC7) == 0x04 && sib == 0x25; }
const char* SibBase(unsigned sib) { return kReg32[sib & 7]; }
const char* SibIndex(unsigned sib) { return kReg32[sib >> 3 & 7]; }

SDecoded DecodeOneByte(const CInstructionBytes& c)
{
    const unsigned m = c.B(1);
    switch (c.B(0))
    {
    case 0x03:
        if (m == 0x85) return Row(6, "add eax,dword ptr[ebp+%d]", c.D(2));
        if (m == 0xC3) return Row(2, "add eax,ebx;");
        if (m == 0xF0) return Row(2, "add esi,eax;");
        break;
    case 0x05: return Row(5, "add eax,%d", c.D(1));
    case 0x25: return Row(5, "and eax,%d;", c.D(1));
    case 0x2B:
        if (m == 0x8D) return Row(6, "sub ecx,dword ptr[ebp+%d];", c.D(2));   // a component form
        if (m == 0xC8) return Row(2, "sub ecx,eax;");       // a poly section's counter rebase
        break;
    case 0x3B:
        if (m == 0xC3) return Row(2, "cmp eax,ebx;");
        if (m == 0xD8) return Row(2, "cmp ebx,eax;");
        break;
    case 0x3D: return Row(5, "cmp eax,%d;", c.D(1));
    case 0xE9: return Row(5, "jmp %d", c.D(1));                 // a component form
    // Long mode reads 48 and 4B as prefixes; older code holds them still.
    case 0x48: return Row(1, "dec eax;");
    case 0x4B: return Row(1, "dec ebx;");
    case 0x50: return Row(1, "push eax;");
    case 0x51: return Row(1, "push ecx;");
    case 0x53: return Row(1, "push ebx;");
    case 0x55: return Row(1, "push ebp;");
    case 0x56: return Row(1, "push esi;");
    case 0x58: return Row(1, "pop eax");
    case 0x59: return Row(1, "pop ecx");
    case 0x5B: return Row(1, "pop ebx");
    case 0x5D: return Row(1, "pop ebp");
    case 0x5E: return Row(1, "pop esi");
    case 0x81:
        if (m == 0xA0) return Row(10, "and dword ptr[eax+%d],%d", c.D(2), c.D(6));
        if (m == 0xFB) return Row(6, "cmp ebx,%d;", c.D(2));
        break;
    case 0x89:
        if (m == 0x28) return Row(2, "mov [eax],ebp;");
        if (m == 0x85) return Row(6, "mov dword ptr[ebp+%d],eax", c.D(2));
        break;
    case 0x8B:
        switch (m)
        {
        case 0x00: return Row(2, "mov eax,[eax];");
        case 0x18: return Row(2, "mov ebx,[eax];");
        case 0x85: return Row(6, "mov eax,dword ptr[ebp+%d]", c.D(2));
        case 0xC1: return Row(2, "mov eax,ecx;");
        case 0xC8: return Row(2, "mov ecx,eax;");
        case 0xD8: return Row(2, "mov ebx,eax;");
        case 0xE8: return Row(2, "mov ebp,eax;");
        case 0xEE: return Row(2, "mov ebp,esi;");
        case 0xEF: return Row(2, "mov ebp,edi;");
        case 0xF8: return Row(2, "mov edi,eax;");
        default: break;
        }
        if (m == 0x0C && c.B(2) == 0x24)
            return Row(3, "mov ecx,dword ptr[esp];");
        if (m == 0x4C && c.B(2) == 0x24)
            return Row(4, "mov ecx,dword ptr[esp+%d];", c.B(3));
        if (IsAbsIndexed(m, c.B(2)))
            return Row(7, "mov %s,dword ptr[%s*%d+%d];", kReg32[Reg(m)], SibIndex(c.B(2)), Scale(c.B(2)), c.D(3));
        if (IsSibDisp32(m, c.B(2)))
            return Row(7, "mov %s,dword ptr[%s+%s*%d+%d];", kReg32[Reg(m)], SibBase(c.B(2)), SibIndex(c.B(2)),
                       Scale(c.B(2)), c.D(3));
        break;
    case 0xB8: return Row(5, "mov eax,%d;", c.D(1));
    case 0xBD: return Row(5, "mov ebp,%d;", c.D(1));
    case 0xBE: return Row(5, "mov esi,%d;", c.D(1));
    case 0xBF: return Row(5, "mov edi,%d;", c.D(1));
    case 0xC1:
        if (m == 0xE0) return Row(3, "shl eax,%u;", c.B(2));
        if (m == 0xA5) return Row(7, "shl dword ptr[ebp+%d],%u;", c.D(2), c.B(6));
        break;
    case 0xC3: return Row(1, "ret;");
    case 0xC7:
        if (m == 0x00) return Row(6, "mov [eax],%d;", c.D(2));
        break;
    case 0xD8:
        if (m == 0x85) return Row(6, "fadd dword ptr[ebp+%d];", c.D(2));
        break;
    case 0xD9:
        if (m == 0x00) return Row(2, "fld dword ptr[eax]");
        if (m == 0x18) return Row(2, "fstp dword ptr[eax]");
        if (m == 0x84 && c.B(2) == 0x05) return Row(7, "fld dword ptr[ebp+%d+eax]", c.D(3));
        if (m == 0x85) return Row(6, "fld dword ptr[ebp+%d]", c.D(2));
        if (m == 0x95) return Row(6, "fst dword ptr[ebp+%d]", c.D(2));
        if (m == 0x9C && c.B(2) == 0x05) return Row(7, "fstp dword ptr[ebp+%d+eax]", c.D(3));
        if (m == 0x9D) return Row(6, "fstp dword ptr[ebp+%d]", c.D(2));
        if (m >= 0xC0 && m <= 0xC7) return Row(2, "fld st(%u)", m - 0xC0);
        if (m == 0xC9) return Row(2, "fxch");
        if (m == 0xE8) return Row(2, "fld1");
        if (m == 0xF0) return Row(2, "f2xm1");
        if (m == 0xFC) return Row(2, "frndint");
        if (m == 0xFD) return Row(2, "fscale");
        break;
    case 0xDB:
        if (m == 0x85) return Row(6, "fild dword ptr[ebp+%d]", c.D(2));
        if (m == 0x95) return Row(6, "fist dword ptr[ebp+%d]", c.D(2));
        if (m == 0x9D) return Row(6, "fistp dword ptr[ebp+%d]", c.D(2));
        break;
    case 0xDD:
        if (m >= 0xD8 && m <= 0xDF) return Row(2, "fstp st(%u)", m - 0xD8);
        break;
    case 0xDE:
        if (m == 0xC1) return Row(2, "fadd");
        if (m == 0xC9) return Row(2, "fmul");
        if (m == 0xE9) return Row(2, "fsub");
        break;
    case 0xF7:
        if (m == 0xC1) return Row(6, "test ecx,%d;", c.D(2));                 // a component form
        break;
    case 0xFE:
        if (m == 0x00) return Row(2, "inc [eax];");
        break;
    case 0xFF:
        switch (m)
        {
        case 0x00: return Row(2, "inc dword ptr[eax];");
        case 0x10: return Row(2, "call [eax];");
        case 0xC8: return Row(2, "dec eax;");
        case 0xCB: return Row(2, "dec ebx;");
        case 0xD0: return Row(2, "call eax;");
        case 0xD6: return Row(2, "call esi;");
        case 0xD7: return Row(2, "call edi;");
        default: break;
        }
        break;
    default:
        break;
    }
    return {};
}

// The movaps load (0F 28) and store (0F 29) rows.
SDecoded DecodeMovaps(const CInstructionBytes& c, bool store)
{
    const unsigned m = c.B(2);
    const unsigned x = Reg(m);
    if ((m & 0xC7) == 0x00)
        return store ? Row(3, "movaps dword ptr[eax],xmm%u", x) : Row(3, "movaps xmm%u,dword ptr[eax]", x);
    if ((m & 0xC7) == 0x03)
        return store ? Row(3, "movaps dword ptr[ebx],xmm%u", x) : Row(3, "movaps xmm%u,dword ptr[ebx]", x);
    if (IsAbsolute(m, c.B(3)))
        return store ? Row(8, "movaps dword ptr[%d],xmm%u", c.D(4), x) : Row(8, "movaps xmm%u,dword ptr[%d]", x, c.D(4));
    if (IsSibDisp32(m, c.B(3)))
    {
        const unsigned sib = c.B(3);
        return store ? Row(8, "movaps dword ptr[%s+%s*%d+%d],xmm%u", SibBase(sib), SibIndex(sib), Scale(sib),
                           c.D(4), x)
                     : Row(8, "movaps xmm%u,dword ptr[%s+%s*%d+%d]", x, SibBase(sib), SibIndex(sib), Scale(sib),
                           c.D(4));
    }
    if ((m & 0xC7) == 0x85)
        return store ? Row(7, "movaps dword ptr[ebp+%d],xmm%u", c.D(3), x)
                     : Row(7, "movaps xmm%u,dword ptr[ebp+%d]", x, c.D(3));
    if ((m & 0xC7) == 0x86)
        return store ? Row(7, "movaps dword ptr[esi+%d],xmm%u", c.D(3), x)
                     : Row(7, "movaps xmm%u,dword ptr[esi+%d]", x, c.D(3));
    if (!store && IsRegisterForm(m))
        return Row(3, "movaps xmm%u,xmm%u", x, Rm(m));
    return {};
}

// An SSE row with a register form and an [ebp + d32] form; memory is the
// memory form's operand text ("dword ptr [ebp+%d]" or without the blank).
SDecoded DecodeSse(const CInstructionBytes& c, int modRmAt, const char* mnemonic, const char* regSuffix,
                   const char* memory)
{
    const unsigned m = c.B(modRmAt);
    if (IsRegisterForm(m))
        return Row(modRmAt + 1, "%s xmm%u,xmm%u%s", mnemonic, Reg(m), Rm(m), regSuffix);
    if (memory && IsEbpDisp32(m))
    {
        CString format;
        format.Format("%s xmm%%u,%s", mnemonic, memory);
        return Row(modRmAt + 5, format.GetString(), Reg(m), c.D(modRmAt + 1));
    }
    return {};
}

SDecoded Decode0F(const CInstructionBytes& c)
{
    const unsigned m = c.B(2);
    const char* const spaced = "dword ptr [ebp+%d]";
    const char* const tight = "dword ptr[ebp+%d]";
    switch (c.B(1))
    {
    case 0x28: return DecodeMovaps(c, false);
    case 0x29: return DecodeMovaps(c, true);
    case 0x50:
        if (IsRegisterForm(m) && Reg(m) == 0) return Row(3, "movmskps eax,xmm%u;", Rm(m));   // a component form
        break;
    case 0x51: return DecodeSse(c, 2, "sqrtps", ";", nullptr);
    case 0x53: return DecodeSse(c, 2, "rcpps", ";", nullptr);
    case 0x54: return DecodeSse(c, 2, "andps", "", spaced);
    case 0x55: return DecodeSse(c, 2, "andnps", "", spaced);
    case 0x56: return DecodeSse(c, 2, "orps", "", spaced);
    case 0x57: return DecodeSse(c, 2, "xorps", ";", nullptr);
    case 0x58: return DecodeSse(c, 2, "addps", "", spaced);
    case 0x59: return DecodeSse(c, 2, "mulps", "", spaced);
    case 0x5B: return DecodeSse(c, 2, "cvtdq2ps", "", tight);
    case 0x5C: return DecodeSse(c, 2, "subps", "", spaced);
    case 0x5D:
        if ((m & 0xC7) == 0x00) return Row(3, "minps xmm%u,dword ptr[eax]", Reg(m));
        if ((m & 0xC7) == 0x03) return Row(3, "minps xmm%u,dword ptr[ebx]", Reg(m));
        return DecodeSse(c, 2, "minps", "", spaced);
    case 0x5E: return DecodeSse(c, 2, "divps", "", tight);
    case 0x5F: return DecodeSse(c, 2, "maxps", "", spaced);
    case 0x16:      // a component form: the pair at eax * 8 or eax * 4
        if ((m & 0xC7) == 0x04 && c.B(3) == 0xC5 && c.D(4) == 0)
            return Row(8, "movhps xmm%u,qword ptr[eax*8]", Reg(m));
        if ((m & 0xC7) == 0x04 && c.B(3) == 0x85 && c.D(4) == 0)
            return Row(8, "movhps xmm%u,qword ptr[eax*4]", Reg(m));
        break;
    case 0x84: return Row(6, "jz %d", c.D(2));
    case 0x85: return Row(6, "jnz %d", c.D(2));
    case 0x8C: return Row(6, "jl %d", c.D(2));
    case 0x8D: return Row(6, "jnl %d", c.D(2));
    case 0x8E: return Row(6, "jng %d", c.D(2));
    case 0x8F: return Row(6, "jg %d", c.D(2));
    case 0xC2:
        if (IsRegisterForm(m)) return Row(4, "cmpps xmm%u,xmm%u,%u", Reg(m), Rm(m), c.B(3));
        if (IsEbpDisp32(m)) return Row(8, "cmpps xmm%u,dword ptr [ebp+%d],%u", Reg(m), c.D(3), c.B(7));
        break;
    case 0xC6:
        if (IsRegisterForm(m))
            return Row(4, "shufps xmm%u,xmm%u,%d", Reg(m), Rm(m), static_cast<int>(static_cast<int8_t>(c.B(3))));
        break;
    default:
        break;
    }
    return {};
}

SDecoded Decode660F(const CInstructionBytes& c)
{
    const unsigned m = c.B(3);
    switch (c.B(2))
    {
    case 0x5B: return DecodeSse(c, 3, "cvtps2dq", "", "dword ptr[ebp+%d]");
    case 0x38:      // a component form only
        if (m == 0x17 && (c.B(4) & 0xC0) == 0xC0)
            return Row(5, "ptest xmm%u,xmm%u", Reg(c.B(4)), c.B(4) & 7);
        break;
    case 0x3A:      // component forms only
        if (m == 0x21 && (c.B(4) & 0xC0) == 0xC0)
            return Row(6, "insertps xmm%u,xmm%u,%u", Reg(c.B(4)), c.B(4) & 7, c.B(5));
        if (m == 0x16 && (c.B(4) & 0xC7) == 0xC0)
            return Row(6, "pextrd eax,xmm%u,%u", Reg(c.B(4)), c.B(5));
        break;
    case 0x72:
        if (m >= 0xF0 && m <= 0xF7) return Row(5, "pslld xmm%u,%u;", m - 0xF0, c.B(4));
        break;
    case 0x7E:
        if ((m & 0xC7) == 0xC0) return Row(4, "movd eax,xmm%u;", Reg(m));
        break;
    case 0x76:
        if (IsEbpDisp32(m)) return Row(8, "pcmpeqd xmm%u,dword ptr[ebp+%d]", Reg(m), c.D(4));   // a component form
        break;
    case 0xDB: return DecodeSse(c, 3, "pand", "", "dword ptr[ebp+%d]");
    case 0xEF:
        if (IsEbpDisp32(m)) return Row(8, "pxor xmm%u,dword ptr[ebp+%d]", Reg(m), c.D(4));   // a component form
        break;
    case 0xFE: return DecodeSse(c, 3, "paddd", "", "dword ptr[ebp+%d]");
    default:
        break;
    }
    return {};
}
SDecoded DecodeLegacy(const CInstructionBytes& c)
{
    if (c.B(0) == 0xF3 && c.B(1) == 0x0F && c.B(2) == 0x10 && IsEbpDisp32(c.B(3)))
        return Row(8, "movss xmm%u,dword ptr[ebp+%d]", Reg(c.B(3)), c.D(4));
    if (c.B(0) == 0xF3 && c.B(1) == 0x0F && c.B(2) == 0x10 && (c.B(3) & 0xC7) == 0x00)
        return Row(4, "movss xmm%u,dword ptr[eax]", Reg(c.B(3)));   // a component form only
    if (c.B(0) == 0xF2 && c.B(1) == 0x0F && c.B(2) == 0x10 && (c.B(3) & 0xC7) == 0x00)
        return Row(4, "movsd xmm%u,qword ptr[eax]", Reg(c.B(3)));   // a component form only
    if (c.B(0) == 0xF2 && c.B(1) == 0x0F && c.B(2) == 0x10 && (c.B(3) & 0xC7) == 0x04 && c.B(4) == 0xC5
        && c.D(5) == 0)
        return Row(9, "movsd xmm%u,qword ptr[eax*8]", Reg(c.B(3)));   // a component form only
    if (c.B(0) == 0xF2 && c.B(1) == 0x0F && c.B(2) == 0x10 && (c.B(3) & 0xC7) == 0x04 && c.B(4) == 0x85
        && c.D(5) == 0)
        return Row(9, "movsd xmm%u,qword ptr[eax*4]", Reg(c.B(3)));   // a component form only
    if (c.B(0) == 0xF2 && c.B(1) == 0x0F && c.B(2) == 0x7D && IsRegisterForm(c.B(3)))
        return Row(4, "hsubps xmm%u,xmm%u", Reg(c.B(3)), Rm(c.B(3)));   // a component form only
    if (c.B(0) == 0x0F)
        return Decode0F(c);
    if (c.B(0) == 0x66 && c.B(1) == 0x0F)
        return Decode660F(c);
    return DecodeOneByte(c);
}

// The glue's REX forms (41, 44, 45 before 0F; F3 first for movss): the
// same rows with xmm8 to xmm15. The ModRM reg field's register is the
// first xmm of the text, or the only one; the rm field's the second.
bool IsXmmRex(unsigned b) { return b == 0x41 || b == 0x44 || b == 0x45; }

CString WidenXmm(const CString& text, unsigned rex)
{
    const std::string s = text.GetString();
    std::string out;
    int seen = 0;
    for (size_t i = 0; i < s.size(); i++)
    {
        out += s[i];
        if (s.compare(i, 3, "xmm") == 0 && i + 3 < s.size())
        {
            const bool high = seen == 0 ? (rex & 4) != 0 : (rex & 1) != 0;
            out += "mm";
            i += 3;
            out += high ? std::to_string(s[i] - '0' + 8) : std::string(1, s[i]);
            seen++;
        }
    }
    return CString(out.c_str());
}

// The SSE rows that components' texts also write in VEX.128 form: implied
// prefix (none, 66, F3, F2), map (0F, 0F 38, 0F 3A), opcode, and whether
// the VEX form reads a second source register.
struct SVexRow
{
    uint8_t pp;
    uint8_t map;
    uint8_t opcode;
    bool secondSource;
};

const SVexRow kVexRows[] = {
    { 2, 1, 0x10, false }, { 3, 1, 0x10, false }, { 0, 1, 0x16, true }, { 0, 1, 0x28, false },
    { 0, 1, 0x29, false }, { 0, 1, 0x50, false }, { 0, 1, 0x51, false }, { 0, 1, 0x53, false },
    { 0, 1, 0x54, true }, { 0, 1, 0x55, true }, { 0, 1, 0x56, true }, { 0, 1, 0x58, true },
    { 0, 1, 0x59, true }, { 0, 1, 0x5B, false }, { 1, 1, 0x5B, false }, { 0, 1, 0x5C, true },
    { 0, 1, 0x5D, true }, { 0, 1, 0x5E, true }, { 0, 1, 0x5F, true }, { 0, 1, 0xC2, true },
    { 0, 1, 0xC6, true }, { 1, 1, 0x66, true }, { 1, 1, 0x76, true }, { 1, 1, 0x7E, false },
    { 1, 1, 0xDB, true }, { 1, 1, 0xEF, true }, { 1, 1, 0xFE, true }, { 3, 1, 0x7D, true },
    { 1, 2, 0x17, false }, { 1, 3, 0x16, false }, { 1, 3, 0x21, true },
};

// A VEX.128 instruction (C5 or C4 prefix, registers 0 to 7, W 0): read as
// the SSE row it stands for, listed with a "v" and, where the form has
// one, its second source after the destination.
SDecoded DecodeVex(const CInstructionBytes& c)
{
    unsigned pp, map, vvvv, rex;
    int prefixLength;
    if (c.B(0) == 0xC5)
    {
        if ((c.B(1) & 0x04) != 0)       // L 0
            return {};
        rex = (~c.B(1) >> 5 & 4);       // R
        pp = c.B(1) & 3;
        vvvv = ~c.B(1) >> 3 & 15;
        map = 1;
        prefixLength = 2;
    }
    else
    {
        if ((c.B(1) & 0x40) != 0x40 || (c.B(2) & 0x84) != 0)   // X inverted set; W 0, L 0
            return {};
        rex = (~c.B(1) >> 5 & 4) | (~c.B(1) >> 5 & 1);          // R, B
        map = c.B(1) & 31;
        pp = c.B(2) & 3;
        vvvv = ~c.B(2) >> 3 & 15;
        prefixLength = 3;
    }
    const SVexRow* pRow = nullptr;
    for (const SVexRow& row : kVexRows)
    {
        if (row.pp == pp && row.map == map && row.opcode == c.B(prefixLength))
            pRow = &row;
    }
    if (!pRow || (!pRow->secondSource && vvvv != 0))
        return {};
    // The SSE bytes: prefix, 0F, map byte, then the VEX form's opcode on.
    static const uint8_t kPrefix[4] = { 0, 0x66, 0xF3, 0xF2 };
    uint8_t legacy[16] = {};
    int length = 0;
    if (pp != 0)
        legacy[length++] = kPrefix[pp];
    legacy[length++] = 0x0F;
    if (map != 1)
        legacy[length++] = map == 2 ? 0x38 : 0x3A;
    const int added = length - prefixLength;
    for (int i = prefixLength; i < c.Available() && length < 16; i++)
        legacy[length++] = static_cast<uint8_t>(c.B(i));
    SDecoded d = DecodeLegacy(CInstructionBytes(legacy, length));
    if (d.length == 0)
        return {};
    d.length -= added;
    // Registers 8 to 15 (which the scheduling of table reads gives carried
    // values): R widens the reg field's register, B the rm field's (a
    // register form only).
    if ((rex & 1) != 0 && !IsRegisterForm(legacy[added + prefixLength + 1]))
        return {};
    CString text = "v" + (rex ? WidenXmm(d.text, rex) : d.text);
    if (pRow->secondSource)
    {
        const int comma = text.Find(',');
        if (comma < 0)
            return {};
        CString source;
        source.Format("xmm%u,", vvvv);
        text = text.Left(comma + 1) + source + text.Mid(comma + 1);
    }
    d.text = text;
    return d;
}

SDecoded DecodeRex(const CInstructionBytes& c, int32_t available)
{
    // A 66, F2 or F3 prefix goes before the REX (the scheduling of table
    // reads writes such forms; the glue's own is F3 for movss).
    const bool prefixed = c.B(0) == 0x66 || c.B(0) == 0xF2 || c.B(0) == 0xF3;
    const unsigned rex = c.B(prefixed ? 1 : 0);
    uint8_t rest[16] = {};
    int length = 0;
    if (prefixed)
        rest[length++] = uint8_t(c.B(0));
    for (int i = prefixed ? 2 : 1; i < 16; i++)
        rest[length++] = uint8_t(c.B(i));
    const CInstructionBytes r(rest, std::max(available - 1, 0));
    const int escape = prefixed ? 1 : 0;      // where 0F is
    const int modRmAt = escape + (r.B(escape + 1) == 0x38 || r.B(escape + 1) == 0x3A ? 3 : 2);
    SDecoded d;
    if (r.B(escape) == 0x0F)
        d = DecodeLegacy(r);
    // Only xmm operands move: a REX.B on a memory form, or a REX before
    // a row without xmm, is none of the glue's.
    if (d.length == 0 || ((rex & 1) != 0 && !IsRegisterForm(r.B(modRmAt))) || d.text.Find("xmm") < 0)
        return {};
    d.text = WidenXmm(d.text, rex);
    d.length += 1;
    return d;
}
} // namespace

CString DisassembleInstruction(const uint8_t* pCode, int32_t length, int32_t* pPosition)
{
    if (!pCode || !pPosition || *pPosition < 0 || *pPosition >= length)
        return CString();
    const CInstructionBytes c(pCode + *pPosition, length - *pPosition);
    SDecoded d;
    if (c.B(0) == 0xC5 || c.B(0) == 0xC4)
        d = DecodeVex(c);
    else if (IsXmmRex(c.B(0)) || ((c.B(0) == 0xF3 || c.B(0) == 0xF2 || c.B(0) == 0x66) && IsXmmRex(c.B(1))))
        d = DecodeRex(c, c.Available());
    else
        d = DecodeLegacy(c);
    if (d.length == 0 || d.length > c.Available())
        return CString();
    *pPosition += d.length;
    return d.text + "\r\n";
}
