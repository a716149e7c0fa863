// ReadInstructionEffects, AppendRenamed: the SSE forms of generated code
// read from their bytes (legacy with an optional 66/F2/F3 prefix and REX,
// VEX.128) into their register, flag and memory effects; everything else
// is measured by the disassembler and left a barrier.
#include "codegen/InstructionEffects.h"

#include "codegen/Disassembler.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// How a form's operands are used. "reg", "rm", "vvvv": the encoding's fields.
enum class EKind : uint8_t
{
    binary,     // reg op= rm (VEX: reg = vvvv op rm)
    move,       // reg = f(rm)
    store,      // rm = reg
    scalarLoad, // movss/movsd: a memory source clears the rest, a register merges
    halfLoad,   // movlps/movhps and their register forms: merge into reg (VEX: vvvv)
    test,       // flags = f(reg, rm)
    toGpr,      // a general register (rm, register form only) = f(xmm reg)
    insert,     // insertps: reg = merge(reg, rm) (VEX: merge(vvvv, rm))
    shiftImm,   // rm op= imm (66 0F 72; VEX: vvvv = rm op imm), register form only
};

struct SForm
{
    uint8_t pp;         // 0 none, 1 66, 2 F3, 3 F2
    uint8_t map;        // 1 0F, 2 0F 38, 3 0F 3A
    uint8_t opcode;
    EKind kind;
    uint8_t width;      // bytes of a memory operand
    uint8_t immediate;  // bytes after the operand
};

const SForm kForms[] = {
    { 0, 1, 0x10, EKind::move, 16, 0 },         // movups
    { 2, 1, 0x10, EKind::scalarLoad, 4, 0 },    // movss
    { 3, 1, 0x10, EKind::scalarLoad, 8, 0 },    // movsd
    { 0, 1, 0x12, EKind::halfLoad, 8, 0 },      // movlps, movhlps
    { 0, 1, 0x16, EKind::halfLoad, 8, 0 },      // movhps, movlhps
    { 0, 1, 0x28, EKind::move, 16, 0 },         // movaps
    { 0, 1, 0x29, EKind::store, 16, 0 },        // movaps store
    { 0, 1, 0x51, EKind::move, 16, 0 },         // sqrtps
    { 0, 1, 0x52, EKind::move, 16, 0 },         // rsqrtps
    { 0, 1, 0x53, EKind::move, 16, 0 },         // rcpps
    { 0, 1, 0x54, EKind::binary, 16, 0 },       // andps
    { 0, 1, 0x55, EKind::binary, 16, 0 },       // andnps
    { 0, 1, 0x56, EKind::binary, 16, 0 },       // orps
    { 0, 1, 0x57, EKind::binary, 16, 0 },       // xorps
    { 0, 1, 0x58, EKind::binary, 16, 0 },       // addps
    { 0, 1, 0x59, EKind::binary, 16, 0 },       // mulps
    { 0, 1, 0x5B, EKind::move, 16, 0 },         // cvtdq2ps
    { 1, 1, 0x5B, EKind::move, 16, 0 },         // cvtps2dq
    { 2, 1, 0x5B, EKind::move, 16, 0 },         // cvttps2dq
    { 0, 1, 0x5C, EKind::binary, 16, 0 },       // subps
    { 0, 1, 0x5D, EKind::binary, 16, 0 },       // minps
    { 0, 1, 0x5E, EKind::binary, 16, 0 },       // divps
    { 0, 1, 0x5F, EKind::binary, 16, 0 },       // maxps
    { 0, 1, 0xC2, EKind::binary, 16, 1 },       // cmpps
    { 0, 1, 0xC6, EKind::binary, 16, 1 },       // shufps
    { 1, 1, 0x66, EKind::binary, 16, 0 },       // pcmpgtd
    { 1, 1, 0x6F, EKind::move, 16, 0 },         // movdqa
    { 1, 1, 0x72, EKind::shiftImm, 16, 1 },     // psrld, psrad, pslld
    { 1, 1, 0x76, EKind::binary, 16, 0 },       // pcmpeqd
    { 1, 1, 0x7E, EKind::toGpr, 4, 0 },         // movd r32,xmm
    { 1, 1, 0x7F, EKind::store, 16, 0 },        // movdqa store
    { 1, 1, 0xDB, EKind::binary, 16, 0 },       // pand
    { 1, 1, 0xDF, EKind::binary, 16, 0 },       // pandn
    { 1, 1, 0xEB, EKind::binary, 16, 0 },       // por
    { 1, 1, 0xEF, EKind::binary, 16, 0 },       // pxor
    { 1, 1, 0xFA, EKind::binary, 16, 0 },       // psubd
    { 1, 1, 0xFE, EKind::binary, 16, 0 },       // paddd
    { 3, 1, 0x7C, EKind::binary, 16, 0 },       // haddps
    { 3, 1, 0x7D, EKind::binary, 16, 0 },       // hsubps
    { 1, 2, 0x17, EKind::test, 16, 0 },         // ptest
    { 1, 3, 0x16, EKind::toGpr, 4, 1 },         // pextrd
    { 1, 3, 0x21, EKind::insert, 4, 1 },        // insertps
};

// kForms by prefix, map and opcode: one look-up per instruction.
const SForm* FindForm(unsigned pp, unsigned map, unsigned opcode)
{
    static const std::array<int8_t, 4 * 4 * 256> s_index = []
    {
        std::array<int8_t, 4 * 4 * 256> index;
        index.fill(-1);
        for (size_t i = 0; i < std::size(kForms); i++)
            index[(kForms[i].pp * 4u + kForms[i].map) * 256u + kForms[i].opcode] = int8_t(i);
        return index;
    }();
    const int i = pp < 4 && map < 4 && opcode < 256 ? s_index[(pp * 4 + map) * 256 + opcode] : -1;
    return i < 0 ? nullptr : &kForms[i];
}

bool ReadLegacyLayout(const uint8_t* p, int32_t available, SSseLayout& l)
{
    int i = 0;
    if (available > 0 && (p[0] == 0x66 || p[0] == 0xF3 || p[0] == 0xF2))
        l.pp = p[i++] == 0x66 ? 1 : p[0] == 0xF3 ? 2 : 3;
    if (i < available && (p[i] & 0xF0) == 0x40)
    {
        const unsigned rex = p[i++];
        l.rexPresent = true;
        l.w = rex >> 3 & 1, l.r = rex >> 2 & 1, l.x = rex >> 1 & 1, l.b = rex & 1;
    }
    if (i + 2 >= available || p[i] != 0x0F)
        return false;
    i++;
    if (p[i] == 0x38 || p[i] == 0x3A)
        l.map = p[i++] == 0x38 ? 2 : 3;
    l.opcode = p[i++];
    l.modRmAt = i;
    return i < available;
}

bool ReadVexLayout(const uint8_t* p, int32_t available, SSseLayout& l)
{
    l.vex = true;
    if (p[0] == 0xC5 && available >= 4)
    {
        l.r = ~p[1] >> 7 & 1;
        l.vvvv = ~p[1] >> 3 & 15;
        l.pp = p[1] & 3;
        l.opcode = p[2];
        l.modRmAt = 3;
        return (p[1] & 4) == 0;         // L 0
    }
    if (p[0] != 0xC4 || available < 5)
        return false;
    l.r = ~p[1] >> 7 & 1, l.x = ~p[1] >> 6 & 1, l.b = ~p[1] >> 5 & 1;
    l.map = p[1] & 31;
    l.w = p[2] >> 7 & 1;
    l.vvvv = ~p[2] >> 3 & 15;
    l.pp = p[2] & 3;
    l.opcode = p[3];
    l.modRmAt = 4;
    return (p[2] & 4) == 0 && l.map >= 1 && l.map <= 3;
}

int32_t ReadInt32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The memory operand after ModRM: its bytes (SIB, displacement) and what
// it addresses. False when the bytes run past the buffer.
struct SOperand
{
    int bytes = 0;
    bool ebpCell = false;
    bool indexedAbsolute = false;   // [index*scale+d32], no base
    int index = -1;
    int32_t displacement = 0;
};

bool ReadMemoryOperand(const uint8_t* p, int32_t available, int at, const SSseLayout& l, SOperand& o)
{
    const unsigned modRm = p[at];
    const unsigned mod = modRm >> 6, rm = modRm & 7;
    int next = at + 1;
    if (rm == 4)
    {
        if (next >= available)
            return false;
        const unsigned sib = p[next++];
        const unsigned base = sib & 7, index = (sib >> 3 & 7) | l.x << 3;
        if (base == 5 && mod == 0 && index != 4 && l.b == 0)
        {
            o.indexedAbsolute = true;
            o.index = int(index);
            next += 4;
        }
        else
            next += mod == 1 ? 1 : mod == 2 || base == 5 ? 4 : 0;
    }
    else if (rm == 5 && mod != 0 && l.b == 0)
    {
        o.ebpCell = true;
        if (next + (mod == 1 ? 1 : 4) > available)
            return false;
        o.displacement = mod == 1 ? int8_t(p[next]) : ReadInt32(p + next);
        next += mod == 1 ? 1 : 4;
    }
    else
        next += mod == 1 ? 1 : mod == 2 || (mod == 0 && rm == 5) ? 4 : 0;
    o.bytes = next - (at + 1);
    return next <= available;
}

// The only table reads: movsd and movhps (legacy forms) from
// [eax*4+table] or [eax*8+table] with no base register. The assembler
// takes that address only in the components' own texts (a user's text
// cannot write it), and the only text that writes it is the band-limited
// oscillator's, reading its wave tables, which are built before any code
// runs and never written by generated code. So such a read cannot alias
// a store of the code, and may pass over any store on ebp.
bool IsTableReadForm(const SSseLayout& l, const SOperand& o)
{
    return !l.vex && !l.rexPresent && o.indexedAbsolute && o.index == 0 && l.map == 1
           && ((l.pp == 3 && l.opcode == 0x10) || (l.pp == 0 && l.opcode == 0x16));
}

// Registers of the form's fields, by kind; false for combinations the pass
// does not model (they stay barriers).
bool ApplyKind(const SForm& form, const SSseLayout& l, bool registerForm, unsigned reg, unsigned rm,
               SInstructionEffects& e)
{
    const uint32_t regBit = XmmEffectBit(int(reg));
    const uint32_t rmBit = registerForm ? XmmEffectBit(int(rm)) : 0;
    const uint32_t vvvvBit = l.vex ? XmmEffectBit(int(l.vvvv)) : 0;
    const bool noVvvv = !l.vex || l.vvvv == 0;
    e.xmmReg = int8_t(reg);
    if (registerForm)
        e.xmmRm = int8_t(rm);
    // A VEX form's vvvv names a register (xmm0 too) where the form has a
    // second source; elsewhere it must be 1111b (0 here) and names none.
    const int8_t vvvvField = l.vex ? int8_t(l.vvvv) : int8_t(-1);
    switch (form.kind)
    {
    case EKind::binary:
    case EKind::insert:
    case EKind::halfLoad:
        e.xmmVvvv = vvvvField;
        e.reads |= (l.vex ? vvvvBit : regBit) | rmBit;
        e.writes |= regBit;
        return true;
    case EKind::move:
        e.reads |= rmBit;
        e.writes |= regBit;
        return noVvvv;
    case EKind::store:
        e.reads |= regBit;
        e.writes |= rmBit;
        e.memoryWritten = !registerForm;
        return noVvvv;
    case EKind::scalarLoad:
        if (registerForm)
        {
            e.xmmVvvv = vvvvField;
            e.reads |= (l.vex ? vvvvBit : regBit) | rmBit;
        }
        e.writes |= regBit;
        return registerForm || noVvvv;
    case EKind::test:
        e.reads |= regBit | rmBit;
        e.writes |= kEffectFlagsBit;
        return noVvvv;
    case EKind::toGpr:
        e.xmmRm = -1;
        e.reads |= regBit;
        e.writes |= GprEffectBit(int(rm));
        return registerForm && noVvvv && rm < 8;
    case EKind::shiftImm:
        e.xmmReg = -1;
        e.xmmVvvv = vvvvField;
        e.reads |= rmBit;
        e.writes |= l.vex ? vvvvBit : rmBit;
        return registerForm;
    }
    return false;
}

bool ReadSseEffects(const uint8_t* p, int32_t available, SInstructionEffects& e)
{
    SSseLayout l;
    if (!ReadSseLayout(p, available, l) || l.w)
        return false;
    const SForm* pForm = FindForm(l.pp, l.map, l.opcode);
    if (!pForm)
        return false;
    const unsigned modRm = p[l.modRmAt];
    const bool registerForm = modRm >= 0xC0;
    SOperand o;
    if (!registerForm && !ReadMemoryOperand(p, available, l.modRmAt, l, o))
        return false;
    const int32_t length = l.modRmAt + 1 + o.bytes + pForm->immediate;
    if (length > available || length > 15)
        return false;
    e.length = uint8_t(length);
    const unsigned reg = (modRm >> 3 & 7) | l.r << 3;
    const unsigned rm = (modRm & 7) | l.b << 3;
    if (!ApplyKind(*pForm, l, registerForm, reg, rm, e))
        return false;
    if (registerForm)
        return true;
    if (o.ebpCell)
    {
        e.memory = EMemoryEffect::ebpCell;
        e.cell = o.displacement;
        e.width = pForm->width;
        e.reads |= GprEffectBit(5);
        return true;
    }
    if (!IsTableReadForm(l, o))
        return false;
    e.memory = EMemoryEffect::tableRead;
    e.reads |= GprEffectBit(o.index);
    return true;
}

bool ReadJump(const uint8_t* p, int32_t available, SInstructionEffects& e)
{
    if (available >= 6 && p[0] == 0x0F && (p[1] & 0xF0) == 0x80)
        e.length = 6, e.displacementSize = 4, e.reads = kEffectFlagsBit;
    else if (available >= 5 && p[0] == 0xE9)
        e.length = 5, e.displacementSize = 4;
    else if (available >= 2 && (p[0] & 0xF0) == 0x70)
        e.length = 2, e.displacementSize = 1, e.reads = kEffectFlagsBit;
    else if (available >= 2 && p[0] == 0xEB)
        e.length = 2, e.displacementSize = 1;
    else
        return false;
    e.jump = true;
    const int32_t rel = e.displacementSize == 1 ? int8_t(p[e.length - 1]) : ReadInt32(p + e.length - 4);
    e.target = e.at + e.length + rel;
    return true;
}

// The xmm registers a barrier's listing names: they are in use.
uint32_t XmmNamed(const CString& text)
{
    const std::string s = text.GetString();
    uint32_t bits = 0;
    for (size_t i = s.find("xmm"); i != std::string::npos; i = s.find("xmm", i + 3))
    {
        char* pEnd = nullptr;
        const long n = std::strtol(s.c_str() + i + 3, &pEnd, 10);
        if (pEnd != s.c_str() + i + 3 && n >= 0 && n < 16)
            bits |= XmmEffectBit(int(n));
    }
    return bits;
}

unsigned Field(int8_t original, const int8_t rename[16])
{
    return unsigned(rename[original]);
}
}

bool ReadInstructionEffects(const uint8_t* pCode, int32_t size, int32_t position, SInstructionEffects& out)
{
    out = SInstructionEffects();
    out.at = position;
    const uint8_t* p = pCode + position;
    const int32_t available = size - position;
    if (available <= 0)
        return false;
    if (ReadJump(p, available, out))
        return true;
    if (ReadSseEffects(p, available, out))
        return true;
    out = SInstructionEffects();
    out.at = position;
    int32_t next = position;
    const CString text = DisassembleInstruction(pCode, size, &next);
    if (text.IsEmpty())
        return false;
    out.length = uint8_t(next - position);
    out.barrier = true;
    // A call may clobber any xmm register; other barriers touch the ones
    // they name.
    const bool call = std::strncmp(text.GetString(), "call", 4) == 0;
    out.reads = out.writes = call ? kEffectXmmBits : XmmNamed(text);
    return true;
}

bool AppendRenamed(const uint8_t* pCode, const SInstructionEffects& insn, const int8_t rename[16],
                   std::vector<uint8_t>& out)
{
    const uint8_t* p = pCode + insn.at;
    const uint32_t xmm = (insn.reads | insn.writes) & kEffectXmmBits;
    bool changes = false;
    for (int n = 0; n < 16; n++)
        changes |= (xmm >> n & 1) && rename[n] != n;
    if (!changes)
    {
        out.insert(out.end(), p, p + insn.length);
        return true;
    }
    if (insn.barrier || insn.jump)
        return false;
    SSseLayout l;
    if (!ReadSseLayout(p, insn.length, l))
        return false;
    const bool vex = l.vex;
    const unsigned modRm = p[l.modRmAt];
    const unsigned reg = insn.xmmReg >= 0 ? Field(insn.xmmReg, rename) : ((modRm >> 3 & 7) | l.r << 3);
    const unsigned rm = insn.xmmRm >= 0 ? Field(insn.xmmRm, rename) : ((modRm & 7) | l.b << 3);
    const unsigned vvvv = insn.xmmVvvv >= 0 ? Field(insn.xmmVvvv, rename) : l.vvvv;
    const unsigned r = reg >> 3, b = modRm >= 0xC0 ? rm >> 3 : l.b;
    if (vex)
    {
        if (l.map == 1 && l.x == 0 && b == 0)
        {
            out.push_back(0xC5);
            out.push_back(uint8_t((r ^ 1) << 7 | (~vvvv & 15) << 3 | l.pp));
        }
        else
        {
            out.push_back(0xC4);
            out.push_back(uint8_t((r ^ 1) << 7 | (l.x ^ 1) << 6 | (b ^ 1) << 5 | l.map));
            out.push_back(uint8_t((~vvvv & 15) << 3 | l.pp));
        }
    }
    else
    {
        static const uint8_t kPrefix[4] = { 0, 0x66, 0xF3, 0xF2 };
        if (l.pp)
            out.push_back(kPrefix[l.pp]);
        if (l.rexPresent || r || b || l.x)
            out.push_back(uint8_t(0x40 | r << 2 | l.x << 1 | b));
        out.push_back(0x0F);
        if (l.map != 1)
            out.push_back(l.map == 2 ? 0x38 : 0x3A);
    }
    out.push_back(uint8_t(l.opcode));
    out.push_back(uint8_t((modRm & 0xC0) | (reg & 7) << 3 | (modRm >= 0xC0 ? rm & 7 : modRm & 7)));
    out.insert(out.end(), p + l.modRmAt + 1, p + insn.length);
    return true;
}

bool ReadSseLayout(const uint8_t* p, int32_t available, SSseLayout& l)
{
    l = SSseLayout();
    if (available <= 0)
        return false;
    const bool read = p[0] == 0xC4 || p[0] == 0xC5 ? ReadVexLayout(p, available, l) : ReadLegacyLayout(p, available, l);
    return read && l.modRmAt < available;
}

namespace
{
// A barrier's bytes (an encoding the disassembler measured): whether it may
// touch the x87 state or leave the buffer. Prefixes and REX come first.
bool IsX87OrLeavesBuffer(const uint8_t* p, int32_t length)
{
    int at = 0;
    while (at < length && (p[at] == 0x66 || p[at] == 0x67 || p[at] == 0xF2 || p[at] == 0xF3 || p[at] == 0xF0 ||
                           p[at] == 0x2E || p[at] == 0x36 || p[at] == 0x3E || p[at] == 0x26 || p[at] == 0x64 ||
                           p[at] == 0x65 || (p[at] & 0xF0) == 0x40))
        at++;
    if (at >= length)
        return true;
    const uint8_t op = p[at];
    if ((op >= 0xD8 && op <= 0xDF) || op == 0x9B)       // x87, FWAIT
        return true;
    if (op == 0xE8 || op == 0x9A || op == 0xEA)         // calls, far jump
        return true;
    if (op == 0xFF)                                     // indirect calls and jumps
    {
        const unsigned reg = at + 1 < length ? (p[at + 1] >> 3) & 7 : 2;
        return reg >= 2 && reg <= 5;
    }
    if (op == 0x0F && at + 2 < length)
    {
        const unsigned reg2 = (p[at + 2] >> 3) & 7;
        const bool memoryForm2 = (p[at + 2] >> 6) != 3;
        if (p[at + 1] == 0xAE)                          // FXRSTOR, XRSTOR
            return memoryForm2 && (reg2 == 1 || reg2 == 5);
        if (p[at + 1] == 0xC7)                          // XRSTORS
            return memoryForm2 && reg2 == 3;
    }
    return false;
}
}

bool CodeLeavesX87Alone(const uint8_t* pCode, int32_t size)
{
    if (!pCode || size <= 0)
        return false;
    for (int32_t position = 0; position < size;)
    {
        SInstructionEffects insn;
        if (!ReadInstructionEffects(pCode, size, position, insn) || insn.length == 0)
            return false;
        if (insn.jump && (insn.target < 0 || insn.target > size))
            return false;
        if (insn.barrier && IsX87OrLeavesBuffer(pCode + position, insn.length))
            return false;
        position += insn.length;
    }
    return true;
}
