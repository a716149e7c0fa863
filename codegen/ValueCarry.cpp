// CarryStoredValues: the instructions of a code buffer walked twice (the
// common packed forms read from their bytes, the rest through the code-dump
// disassembler's text): the jumps first, then what each does to the known
// values; the reads that can go are then rewritten in place.
#include "codegen/ValueCarry.h"

#include "codegen/Disassembler.h"
#include "codegen/InstructionEffects.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
std::atomic<bool> s_carryOn{ true };

// One instruction of the buffer and what the pass needs of it.
struct SStep
{
    int32_t at = 0;
    int32_t target = 0;         // of a jump
    int32_t cell = 0;           // the [ebp+cell] read, written or stored to
    uint8_t length = 0;         // at most 15
    int8_t xmmWritten = -1;     // the destination register, -1 when none
    int8_t xmmStored = -1;      // of a store
    // A 16-byte read of [ebp+cell] that has a register form: the ModRM
    // byte's offset in the instruction; -1 when none.
    int8_t modRmAt = -1;
    int8_t carryFrom = -1;      // the register the rewrite reads, -1: not rewritten
    bool jump = false;          // a relative jump (rel32 at its end)
    bool unconditional = false; // jmp or ret: the next instruction is reached only by a jump
    bool forgetsAll = false;    // a call, a write of ebp, a memory write not on ebp
    bool writesEbpCell = false; // a memory write at [ebp+cell]
    bool isLoad = false;        // the read is a whole load into xmmWritten
    bool isStore = false;       // movaps [ebp+cell],xmmStored
};

// A variable's 16 bytes known to be in a register.
struct SFact
{
    int32_t cell;
    int xmm;
    bool operator==(const SFact& o) const { return cell == o.cell && xmm == o.xmm; }
};

struct SState
{
    bool reachable = true;      // false after jmp or ret, until a jump target
    std::vector<SFact> facts;
};

int32_t ReadInt32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The text of the instruction without its line end and ";".
std::string Trimmed(const CString& text)
{
    std::string s = text.GetString();
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ';' || s.back() == ' '))
        s.pop_back();
    return s;
}

// "xmm5" -> 5 (xmm8 to xmm15 too); -1 for anything else.
int XmmNumber(const std::string& operand)
{
    size_t i = operand.find_first_not_of(' ');
    if (i == std::string::npos || operand.compare(i, 3, "xmm") != 0)
        return -1;
    char* pEnd = nullptr;
    const long n = std::strtol(operand.c_str() + i + 3, &pEnd, 10);
    return pEnd != operand.c_str() + i + 3 && n >= 0 && n < 16 ? int(n) : -1;
}

bool IsRegister(const std::string& operand, const char* name)
{
    const size_t i = operand.find_first_not_of(' ');
    return i != std::string::npos && operand.compare(i, std::string::npos, name) == 0;
}

// The cell of a memory operand that is exactly [ebp+d]; false for any other
// address (another base, an index, an absolute address).
bool EbpCell(const std::string& operand, int32_t* pCell)
{
    const size_t open = operand.find('[');
    const size_t close = operand.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    const std::string inside = operand.substr(open + 1, close - open - 1);
    if (inside.compare(0, 4, "ebp+") != 0)
        return false;
    char* pEnd = nullptr;
    const long d = std::strtol(inside.c_str() + 4, &pEnd, 10);
    if (pEnd == inside.c_str() + 4 || *pEnd != '\0')
        return false;
    *pCell = int32_t(d);
    return true;
}

// The packed forms whose memory source is 16 bytes read whole and whose
// register form does the same with a register: legacy (no prefix or 66, map
// 0F) and their VEX.128 forms. Loads among them: movups, movaps, movdqa.
bool IsWholeReadOpcode(unsigned prefix66, unsigned opcode)
{
    if (prefix66)
    {
        switch (opcode)
        {
        case 0x5B: case 0x66: case 0x6F: case 0x76: case 0xDB: case 0xDF: case 0xEB: case 0xEF: case 0xFA: case 0xFE:
            return true;
        default:
            return false;
        }
    }
    switch (opcode)
    {
    case 0x10: case 0x28: case 0x54: case 0x55: case 0x56: case 0x57: case 0x58: case 0x59:
    case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F: case 0xC2: case 0xC6:
        return true;
    default:
        return false;
    }
}

bool IsLoadOpcode(unsigned prefix66, unsigned opcode)
{
    return prefix66 ? opcode == 0x6F : (opcode == 0x10 || opcode == 0x28);
}

bool IsStoreOpcode(unsigned prefix66, unsigned opcode)
{
    return prefix66 ? opcode == 0x7F : opcode == 0x29;
}

// Where the ModRM byte of a legacy (0F or 66 0F) or VEX.128 map-0F form is,
// with its implied 66 and opcode; -1 for any other form (F2/F3, REX, the
// 0F 38 and 0F 3A maps).
int ModRmOffset(const uint8_t* p, int32_t length, unsigned* pPrefix66, unsigned* pOpcode)
{
    if (length >= 3 && p[0] == 0x0F)
    {
        *pPrefix66 = 0;
        *pOpcode = p[1];
        return 2;
    }
    if (length >= 4 && p[0] == 0x66 && p[1] == 0x0F)
    {
        *pPrefix66 = 1;
        *pOpcode = p[2];
        return 3;
    }
    if (length >= 4 && p[0] == 0xC5 && (p[1] & 3) <= 1)
    {
        *pPrefix66 = p[1] & 3;
        *pOpcode = p[2];
        return 3;
    }
    if (length >= 5 && p[0] == 0xC4 && (p[1] & 31) == 1 && (p[2] & 3) <= 1)
    {
        *pPrefix66 = p[2] & 3;
        *pOpcode = p[3];
        return 4;
    }
    return -1;
}

// The 16-byte reads, loads and stores of [ebp+d32] among the known forms.
void ClassifyMemoryForm(const uint8_t* p, SStep& step)
{
    unsigned prefix66 = 0, opcode = 0;
    const int at = ModRmOffset(p, step.length, &prefix66, &opcode);
    if (at < 0 || at + 5 > step.length || (p[at] & 0xC7) != 0x85)
        return;
    const int immediate = step.length - (at + 5);
    const bool takesImmediate = !prefix66 && (opcode == 0xC2 || opcode == 0xC6);
    if (immediate != (takesImmediate ? 1 : 0))
        return;
    const int reg = p[at] >> 3 & 7;
    step.cell = ReadInt32(p + at + 1);
    if (IsStoreOpcode(prefix66, opcode))
    {
        step.isStore = true;
        step.xmmStored = reg;
        return;
    }
    if (!IsWholeReadOpcode(prefix66, opcode))
        return;
    step.modRmAt = at;
    step.isLoad = IsLoadOpcode(prefix66, opcode);
}

// What the instruction does to the known values, from its listing text
// (destination first, as the code dumps write every form) and its bytes.
bool Classify(const uint8_t* p, const CString& text, SStep& step)
{
    // 40 to 4F are REX prefixes in long mode: only the glue's xmm forms
    // (41, 44, 45; the listing widens their registers) are taken.
    if (p[0] >= 0x40 && p[0] <= 0x4F && p[0] != 0x41 && p[0] != 0x44 && p[0] != 0x45)
        return false;
    const std::string s = Trimmed(text);
    const size_t space = s.find(' ');
    const std::string mnemonic = s.substr(0, space);
    const std::string operands = space == std::string::npos ? std::string() : s.substr(space + 1);
    const std::string destination = operands.substr(0, operands.find(','));
    if (mnemonic[0] == 'j')
    {
        step.jump = true;
        step.unconditional = mnemonic == "jmp";
        step.target = step.at + step.length + ReadInt32(p + step.length - 4);
        return true;
    }
    if (mnemonic == "ret")
    {
        step.unconditional = true;
        return true;
    }
    if (mnemonic.compare(0, 4, "call") == 0 || IsRegister(destination, "ebp"))
        step.forgetsAll = true;
    if (destination.find('[') != std::string::npos)
    {
        // A memory destination (compares and x87 loads included: taking
        // them as writes only forgets more).
        int32_t cell = 0;
        if (EbpCell(destination, &cell))
        {
            step.writesEbpCell = true;
            step.cell = cell;
        }
        else
            step.forgetsAll = true;
    }
    step.xmmWritten = XmmNumber(destination);
    if (!step.forgetsAll)
        ClassifyMemoryForm(p, step);
    if (step.isStore && (!step.writesEbpCell || XmmNumber(operands.substr(operands.find(',') + 1)) != step.xmmStored))
        return false;   // the listing and the bytes disagree: take nothing on trust
    return true;
}

// The packed forms most code is made of, read from their bytes alone (the
// listing's text costs far more): legacy 0F, 66 0F, 66 0F 38 and 66 0F 3A
// forms and VEX.128 (C5) 0F forms with a register operand or [ebp+d32].
// Anything else takes the text.
enum class EFastEffect : uint8_t
{
    regWritten,     // the ModRM reg field's register is written
    rmWritten,      // the ModRM rm register is written (register form only; legacy only)
    none,           // flags or a general register written, nothing else (register form only where marked)
    store,          // movaps [ebp+d],xmm
};

struct SFastForm
{
    uint8_t prefix;         // 0 none, 1 66, 2 F3, 3 F2 (as VEX's pp)
    uint8_t map;            // 1: 0F, 2: 0F 38, 3: 0F 3A
    uint8_t opcode;
    EFastEffect effect;
    uint8_t immediate;      // bytes after the ModRM operand
    bool registerOnly;      // the memory form is left to the text
};

const SFastForm kFastForms[] = {
    { 0, 1, 0x28, EFastEffect::regWritten, 0, false }, { 0, 1, 0x29, EFastEffect::store, 0, false },
    { 0, 1, 0x51, EFastEffect::regWritten, 0, false }, { 0, 1, 0x52, EFastEffect::regWritten, 0, false },
    { 0, 1, 0x53, EFastEffect::regWritten, 0, false }, { 0, 1, 0x54, EFastEffect::regWritten, 0, false },
    { 0, 1, 0x55, EFastEffect::regWritten, 0, false }, { 0, 1, 0x56, EFastEffect::regWritten, 0, false },
    { 0, 1, 0x57, EFastEffect::regWritten, 0, false }, { 0, 1, 0x58, EFastEffect::regWritten, 0, false },
    { 0, 1, 0x59, EFastEffect::regWritten, 0, false }, { 0, 1, 0x5B, EFastEffect::regWritten, 0, false },
    { 0, 1, 0x5C, EFastEffect::regWritten, 0, false }, { 0, 1, 0x5D, EFastEffect::regWritten, 0, false },
    { 0, 1, 0x5E, EFastEffect::regWritten, 0, false }, { 0, 1, 0x5F, EFastEffect::regWritten, 0, false },
    { 0, 1, 0xC2, EFastEffect::regWritten, 1, false }, { 0, 1, 0xC6, EFastEffect::regWritten, 1, false },
    { 1, 1, 0x5B, EFastEffect::regWritten, 0, false }, { 1, 1, 0x66, EFastEffect::regWritten, 0, false },
    { 1, 1, 0x6F, EFastEffect::regWritten, 0, false }, { 1, 1, 0x76, EFastEffect::regWritten, 0, false },
    { 1, 1, 0xDB, EFastEffect::regWritten, 0, false }, { 1, 1, 0xDF, EFastEffect::regWritten, 0, false },
    { 1, 1, 0xEB, EFastEffect::regWritten, 0, false }, { 1, 1, 0xEF, EFastEffect::regWritten, 0, false },
    { 1, 1, 0xFA, EFastEffect::regWritten, 0, false }, { 1, 1, 0xFE, EFastEffect::regWritten, 0, false },
    { 1, 1, 0x72, EFastEffect::rmWritten, 1, true },    // pslld/psrld/psrad xmm,imm
    { 1, 1, 0x7E, EFastEffect::none, 0, true },         // movd r32,xmm
    { 1, 2, 0x17, EFastEffect::none, 0, false },        // ptest
    { 1, 3, 0x16, EFastEffect::none, 1, true },         // pextrd r32,xmm,imm
    { 1, 3, 0x21, EFastEffect::regWritten, 1, false },  // insertps (a 4-byte read)
    { 0, 1, 0x12, EFastEffect::regWritten, 0, false },  // movlps/movhlps
    { 0, 1, 0x16, EFastEffect::regWritten, 0, false },  // movhps/movlhps
    { 2, 1, 0x10, EFastEffect::regWritten, 0, false },  // movss load
    { 3, 1, 0x10, EFastEffect::regWritten, 0, false },  // movsd load
    { 3, 1, 0x7D, EFastEffect::regWritten, 0, false },  // hsubps
};

// kFastForms by prefix, map and opcode (one look-up per instruction).
const SFastForm* FindFastForm(unsigned prefix, unsigned map, unsigned opcode)
{
    static const std::array<int8_t, 4 * 4 * 256> s_index = []
    {
        std::array<int8_t, 4 * 4 * 256> index;
        index.fill(-1);
        for (size_t i = 0; i < std::size(kFastForms); i++)
        {
            const SFastForm& form = kFastForms[i];
            index[(form.prefix * 4u + form.map) * 256u + form.opcode] = int8_t(i);
        }
        return index;
    }();
    const int i = prefix < 4 && map < 4 && opcode < 256 ? s_index[(prefix * 4 + map) * 256 + opcode] : -1;
    return i < 0 ? nullptr : &kFastForms[i];
}

bool ClassifyFast(const uint8_t* p, int32_t available, SStep& step)
{
    if (available >= 5 && p[0] == 0xE9)
    {
        step.length = 5;
        step.jump = step.unconditional = true;
        step.target = step.at + 5 + ReadInt32(p + 1);
        return true;
    }
    if (available >= 6 && p[0] == 0x0F && (p[1] & 0xF0) == 0x80)
    {
        step.length = 6;
        step.jump = true;
        step.target = step.at + 6 + ReadInt32(p + 2);
        return true;
    }
    // Legacy forms without REX, C5 forms of xmm0 to xmm7 with no prefix or
    // 66, and the C4 form of the 0F 3A map with 66 (vinsertps): registers 0
    // to 7 and W 0 throughout.
    SSseLayout l;
    if (!ReadSseLayout(p, available, l) || l.rexPresent || l.r || l.x || l.b || l.w
        || (l.vex && (p[0] == 0xC5 ? l.pp > 1 : l.map != 3 || l.pp != 1)))
        return false;
    const unsigned prefix = l.pp, map = l.map, opcode = l.opcode;
    const int at = l.modRmAt;
    const bool vex = l.vex;
    const SFastForm* pForm = FindFastForm(prefix, map, opcode);
    // A VEX form writes its vvvv register where the legacy form writes rm;
    // VEX loads and stores have no vvvv.
    if (!pForm || (vex && (pForm->effect == EFastEffect::rmWritten || prefix > 1))
        || (vex && (opcode == 0x28 || opcode == 0x29 || opcode == 0x6F || opcode == 0x7E) && l.vvvv != 0))
        return false;
    const unsigned modRm = p[at];
    const bool registerForm = modRm >= 0xC0;
    const bool ebpCell = (modRm & 0xC7) == 0x85;
    // The memory operand's bytes after ModRM: [ebp+d32] 4; [reg] 0; with a
    // SIB, [base+index*s+d32] or [index*s+d32] 5. Other forms take the text.
    int operandBytes = -1;
    if (registerForm)
        operandBytes = 0;
    else if (ebpCell)
        operandBytes = 4;
    else if ((modRm & 0xC0) == 0x00 && (modRm & 7) != 4 && (modRm & 7) != 5)
        operandBytes = 0;
    else if (at + 1 < available && (((modRm & 0xC7) == 0x84) || ((modRm & 0xC7) == 0x04 && (p[at + 1] & 7) == 5)))
        operandBytes = 5;
    if (operandBytes < 0 || (registerForm ? pForm->effect == EFastEffect::store
                                          : (pForm->registerOnly || (pForm->effect == EFastEffect::store && !ebpCell))))
        return false;
    const int32_t length = at + 1 + operandBytes + pForm->immediate;
    if (length > available)
        return false;
    step.length = uint8_t(length);
    const int reg = modRm >> 3 & 7;
    if (ebpCell)
        step.cell = ReadInt32(p + at + 1);
    switch (pForm->effect)
    {
    case EFastEffect::store:
        step.writesEbpCell = step.isStore = true;
        step.xmmStored = int8_t(reg);
        return true;
    case EFastEffect::rmWritten:
        step.xmmWritten = int8_t(modRm & 7);
        return true;
    case EFastEffect::none:
        return true;
    case EFastEffect::regWritten:
        step.xmmWritten = int8_t(reg);
        break;
    }
    if (ebpCell && map == 1 && prefix <= 1 && IsWholeReadOpcode(prefix, opcode))
    {
        step.modRmAt = int8_t(at);
        step.isLoad = IsLoadOpcode(prefix, opcode);
    }
    return true;
}


// The instruction at position, with what it does; false when its bytes are
// none of the known forms.
bool DecodeStep(const uint8_t* pCode, int32_t size, int32_t position, SStep& step)
{
    step = SStep();
    step.at = position;
    if (ClassifyFast(pCode + position, size - position, step))
        return true;
    int32_t next = position;
    const CString text = DisassembleInstruction(pCode, size, &next);
    if (text.IsEmpty())
        return false;
    step.length = uint8_t(next - position);
    return Classify(pCode + position, text, step);
}

// A relative jump: where it is, its length and its target.
struct SJump
{
    int32_t at;
    int32_t target;
    uint8_t length;
};

// The jumps, their targets (sorted) and those of backward jumps; false when
// an instruction is unknown or a jump leaves the buffer.
bool ScanJumps(const uint8_t* pCode, int32_t size, std::vector<SJump>& jumps, std::vector<int32_t>& targets,
               std::vector<int32_t>& backTargets)
{
    SStep step;
    for (int32_t position = 0; position < size; position += step.length)
    {
        if (!DecodeStep(pCode, size, position, step))
            return false;
        if (!step.jump)
            continue;
        if (step.target < 0 || step.target > size)
            return false;
        jumps.push_back({ step.at, step.target, step.length });
        targets.push_back(step.target);
        if (step.target <= step.at)
            backTargets.push_back(step.target);
    }
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    std::sort(backTargets.begin(), backTargets.end());
    return true;
}

void Forget(std::vector<SFact>& facts, bool (*pMatch)(const SFact&, int32_t), int32_t value)
{
    facts.erase(std::remove_if(facts.begin(), facts.end(), [&](const SFact& f) { return pMatch(f, value); }),
                facts.end());
}

bool SameRegister(const SFact& f, int32_t xmm) { return f.xmm == xmm; }
bool Overlaps(const SFact& f, int32_t cell) { return f.cell - cell < 16 && cell - f.cell < 16; }

void Intersect(SState& into, const SState& other)
{
    if (!other.reachable)
        return;
    if (!into.reachable)
    {
        into = other;
        return;
    }
    into.facts.erase(std::remove_if(into.facts.begin(), into.facts.end(),
                                    [&](const SFact& f)
                                    { return std::find(other.facts.begin(), other.facts.end(), f) == other.facts.end(); }),
                     into.facts.end());
}

const SFact* Known(const std::vector<SFact>& facts, int32_t cell)
{
    for (const SFact& f : facts)
    {
        if (f.cell == cell)
            return &f;
    }
    return nullptr;
}

// The effect of one step on the facts; marks the rewrite when its read is known.
void Apply(SStep& step, std::vector<SFact>& facts)
{
    if (step.forgetsAll)
    {
        facts.clear();
        return;
    }
    if (step.modRmAt >= 0)
    {
        if (const SFact* pFact = Known(facts, step.cell))
            step.carryFrom = pFact->xmm;
    }
    if (step.writesEbpCell)
        Forget(facts, Overlaps, step.cell);
    if (step.xmmWritten >= 0 && !(step.isLoad && step.carryFrom == step.xmmWritten))
        Forget(facts, SameRegister, step.xmmWritten);
    if (step.isStore)
        facts.push_back({ step.cell, step.xmmStored });
    else if (step.isLoad && !Known(facts, step.cell))
        facts.push_back({ step.cell, step.xmmWritten });
}


// A read the rewrite takes from a register.
struct SCarry
{
    int32_t at;
    int32_t removed;        // bytes gone from here on up to this one, inclusive
    uint8_t length;
    int8_t modRmAt;
    int8_t from;            // the register read
    bool drop;              // a load of the register itself: nothing stays
};

// Walks the instructions in order, the known values along; a jump target
// knows what every way in knows, a backward jump's target nothing. False
// when a jump aims into an instruction.
bool FindCarries(const uint8_t* pCode, int32_t size, const std::vector<int32_t>& targets,
                 const std::vector<int32_t>& backTargets, std::vector<SCarry>& carries)
{
    std::map<int32_t, SState> pending;      // forward targets: what the jumps to them know
    SState state;
    size_t nextTarget = 0;
    int32_t removed = 0;
    SStep step;
    for (int32_t position = 0; position < size; position += step.length)
    {
        DecodeStep(pCode, size, position, step);     // known to decode
        if (nextTarget < targets.size() && targets[nextTarget] < position)
            return false;
        if (nextTarget < targets.size() && targets[nextTarget] == position)
        {
            nextTarget++;
            const auto it = pending.find(position);
            if (it != pending.end())
            {
                Intersect(state, it->second);
                pending.erase(it);
            }
            if (std::binary_search(backTargets.begin(), backTargets.end(), position))
            {
                state.facts.clear();
                state.reachable = true;
            }
        }
        // Code after a jmp or ret that no jump reaches never runs: it
        // reads nothing from the registers and passes on nothing.
        if (state.reachable)
            Apply(step, state.facts);
        if (step.carryFrom >= 0)
        {
            const bool drop = step.isLoad && step.carryFrom == step.xmmWritten;
            removed += drop ? step.length : 4;
            carries.push_back({ step.at, removed, step.length, step.modRmAt, step.carryFrom, drop });
        }
        if (step.jump && step.target > step.at && state.reachable)
        {
            const auto [it, inserted] = pending.try_emplace(step.target, state);
            if (!inserted)
                Intersect(it->second, state);
        }
        if (step.unconditional)
            state.reachable = false;
    }
    return nextTarget == targets.size() || (targets[nextTarget] == size && nextTarget + 1 == targets.size());
}

// Bytes removed before offset (by carries that start before it).
int32_t RemovedBefore(const std::vector<SCarry>& carries, int32_t offset)
{
    const auto it = std::lower_bound(carries.begin(), carries.end(), offset,
                                     [](const SCarry& c, int32_t at) { return c.at < at; });
    return it == carries.begin() ? 0 : (it - 1)->removed;
}

// In place: the bytes between two rewritten reads move down as one block
// (nothing is written before it has been read), then every jump gets its
// new displacement.
int32_t Rewrite(uint8_t* pCode, int32_t size, const std::vector<SCarry>& carries, const std::vector<SJump>& jumps)
{
    int32_t write = 0;
    int32_t read = 0;
    for (const SCarry& c : carries)
    {
        std::memmove(pCode + write, pCode + read, size_t(c.at - read));
        write += c.at - read;
        read = c.at + c.length;
        if (c.drop)
            continue;
        uint8_t* pOut = pCode + write;
        const uint8_t* pIn = pCode + c.at;
        const uint8_t modRm = uint8_t(0xC0 | (pIn[c.modRmAt] & 0x38) | c.from);
        std::memmove(pOut, pIn, size_t(c.modRmAt));
        pOut[c.modRmAt] = modRm;
        std::memmove(pOut + c.modRmAt + 1, pIn + c.modRmAt + 5, size_t(c.length - c.modRmAt - 5));
        write += c.length - 4;
    }
    std::memmove(pCode + write, pCode + read, size_t(size - read));
    write += size - read;
    for (const SJump& jump : jumps)
    {
        const int32_t at = jump.at - RemovedBefore(carries, jump.at);
        const int32_t rel = jump.target - RemovedBefore(carries, jump.target) - (at + jump.length);
        std::memcpy(pCode + at + jump.length - 4, &rel, sizeof rel);
    }
    return write;
}
}

int32_t CarryStoredValues(uint8_t* pCode, int32_t size)
{
    if (!pCode || size <= 0 || !IsStoredValueCarryOn())
        return size;
    // Two walks over the instructions (jumps, values) keep only the jumps
    // and the rewrites: a program of 10,000 components has some 150,000
    // instructions, and a record of each cost more than a second walk.
    std::vector<SJump> jumps;
    std::vector<int32_t> targets, backTargets;
    std::vector<SCarry> carries;
    if (!ScanJumps(pCode, size, jumps, targets, backTargets)
        || !FindCarries(pCode, size, targets, backTargets, carries) || carries.empty())
        return size;
    return Rewrite(pCode, size, carries, jumps);
}

void SetStoredValueCarry(bool on)
{
    s_carryOn = on;
}

bool IsStoredValueCarryOn()
{
    return s_carryOn;
}
