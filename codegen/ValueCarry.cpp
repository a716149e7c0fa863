// CarryStoredValues: the instructions of a code buffer read once (lengths
// and texts from the code-dump disassembler), what each does to the known
// values, then the buffer written again with the reads that can go rewritten.
#include "codegen/ValueCarry.h"

#include "codegen/Disassembler.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
std::atomic<bool> s_carryOn{ true };

// One instruction of the buffer and what the pass needs of it (kept small:
// a program of 10,000 components has some 100,000 of them).
struct SStep
{
    int32_t at = 0;
    int32_t target = 0;         // of a jump
    int32_t cell = 0;           // the [ebp+cell] read, written or stored to
    int32_t newAt = 0;          // where the rewrite puts it
    uint8_t length = 0;         // at most 15
    int8_t xmmWritten = -1;     // the destination register, -1 when none
    int8_t xmmStored = -1;      // of a store
    // A 16-byte read of [ebp+cell] that has a register form: the ModRM
    // byte's offset in the instruction; -1 when none.
    int8_t modRmAt = -1;
    int8_t carryFrom = -1;      // the register the rewrite reads, -1: not rewritten
    bool jump : 1 = false;          // a relative jump (rel32 at its end)
    bool unconditional : 1 = false; // jmp or ret: the next instruction is reached only by a jump
    bool forgetsAll : 1 = false;    // a call, a write of ebp, a memory write not on ebp
    bool writesEbpCell : 1 = false; // a memory write at [ebp+cell]
    bool isLoad : 1 = false;        // the read is a whole load into xmmWritten
    bool isStore : 1 = false;       // movaps [ebp+cell],xmmStored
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
    static const uint8_t kPlain[] = { 0x10, 0x28, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
                                      0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0xC2, 0xC6 };
    static const uint8_t k66[] = { 0x5B, 0x66, 0x6F, 0x76, 0xDB, 0xDF, 0xEB, 0xEF, 0xFA, 0xFE };
    const uint8_t* pBegin = prefix66 ? k66 : kPlain;
    const uint8_t* pEnd = prefix66 ? k66 + sizeof k66 : kPlain + sizeof kPlain;
    return std::find(pBegin, pEnd, uint8_t(opcode)) != pEnd;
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

const SFastForm* FindFastForm(unsigned prefix, unsigned map, unsigned opcode)
{
    for (const SFastForm& form : kFastForms)
    {
        if (form.prefix == prefix && form.map == map && form.opcode == opcode)
            return &form;
    }
    return nullptr;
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
    unsigned prefix = 0, map = 1, opcode = 0;
    int at = -1;
    bool vex = false;
    int legacy = 0;     // the legacy prefix's byte
    if (available >= 4 && (p[0] == 0x66 || p[0] == 0xF3 || p[0] == 0xF2) && p[1] == 0x0F)
    {
        prefix = p[0] == 0x66 ? 1 : p[0] == 0xF3 ? 2 : 3;
        legacy = 1;
    }
    if (available >= legacy + 3 && p[legacy] == 0x0F && (prefix == 0 || legacy == 1))
    {
        const uint8_t second = p[legacy + 1];
        if (second == 0x38 || second == 0x3A)
        {
            if (available >= legacy + 4)
                at = legacy + 3, map = second == 0x38 ? 2 : 3, opcode = p[legacy + 2];
        }
        else
            at = legacy + 2, opcode = second;
    }
    else if (available >= 4 && p[0] == 0xC5 && (p[1] & 0x84) == 0x80 && (p[1] & 3) <= 1)
    {
        // R clear (registers 0 to 7), L 0.
        at = 3, prefix = p[1] & 3, opcode = p[2];
        vex = true;
    }
    const SFastForm* pForm = at >= 0 && at < available ? FindFastForm(prefix, map, opcode) : nullptr;
    // A VEX form writes its vvvv register where the legacy form writes rm;
    // VEX loads and stores have no vvvv.
    if (!pForm || (vex && (pForm->effect == EFastEffect::rmWritten || prefix > 1))
        || (vex && (opcode == 0x28 || opcode == 0x29 || opcode == 0x6F || opcode == 0x7E) && (p[1] & 0x78) != 0x78))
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

int32_t AtOf(const SStep& s) { return s.at; }
int32_t AtOf(int32_t at) { return at; }

bool DecodeAll(const uint8_t* pCode, int32_t size, std::vector<SStep>& steps)
{
    int32_t position = 0;
    while (position < size)
    {
        SStep step;
        step.at = position;
        if (ClassifyFast(pCode + position, size - position, step))
            position += step.length;
        else
        {
            step = SStep();
            step.at = position;
            const CString text = DisassembleInstruction(pCode, size, &position);
            if (text.IsEmpty())
                return false;
            step.length = position - step.at;
            if (!Classify(pCode + step.at, text, step))
                return false;
        }
        if (step.jump && (step.target < 0 || step.target > size))
            return false;
        steps.push_back(step);
    }
    // A jump into the middle of an instruction: the bytes are not code as read.
    for (const SStep& step : steps)
    {
        if (step.jump && step.target < size
            && !std::binary_search(steps.begin(), steps.end(), step.target,
                                   [](const auto& a, const auto& b) { return AtOf(a) < AtOf(b); }))
            return false;
    }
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

// Walks the steps in order; a jump target knows what every way in knows.
void FindCarries(std::vector<SStep>& steps)
{
    std::vector<int32_t> backTargets;
    for (const SStep& step : steps)
    {
        if (step.jump && step.target <= step.at)
            backTargets.push_back(step.target);
    }
    std::sort(backTargets.begin(), backTargets.end());
    std::map<int32_t, SState> pending;      // forward targets: what the jumps to them know
    SState state;
    for (SStep& step : steps)
    {
        const auto it = pending.find(step.at);
        if (it != pending.end())
        {
            Intersect(state, it->second);
            pending.erase(it);
        }
        if (std::binary_search(backTargets.begin(), backTargets.end(), step.at))
        {
            state.facts.clear();
            state.reachable = true;
        }
        // Code after a jmp or ret that no jump reaches never runs: it
        // reads nothing from the registers and passes on nothing.
        if (state.reachable)
            Apply(step, state.facts);
        if (step.jump && step.target > step.at && state.reachable)
        {
            const auto [at, inserted] = pending.try_emplace(step.target, state);
            if (!inserted)
                Intersect(at->second, state);
        }
        if (step.unconditional)
            state.reachable = false;
    }
}

// The rewritten length: nothing for a load of the register itself, else the
// register form (ModRM mod 11, rm the carried register, no displacement).
int32_t NewLength(const SStep& step)
{
    if (step.carryFrom < 0)
        return step.length;
    return step.isLoad && step.carryFrom == step.xmmWritten ? 0 : step.length - 4;
}

// In place: every step moves down or stays, so no byte is written before
// it has been read.
int32_t Rewrite(uint8_t* pCode, std::vector<SStep>& steps)
{
    int32_t position = 0;
    for (SStep& step : steps)
    {
        step.newAt = position;
        position += NewLength(step);
    }
    const int32_t end = position;
    auto newOffsetOf = [&](int32_t oldAt)
    {
        const auto it = std::lower_bound(steps.begin(), steps.end(), oldAt,
                                         [](const SStep& s, int32_t at) { return s.at < at; });
        return it == steps.end() ? end : it->newAt;
    };
    for (const SStep& step : steps)
    {
        uint8_t* pOut = pCode + step.newAt;
        const uint8_t* pIn = pCode + step.at;
        if (step.carryFrom < 0)
        {
            if (pOut != pIn)
                std::memmove(pOut, pIn, size_t(step.length));
            if (step.jump)
            {
                const int32_t rel = newOffsetOf(step.target) - (step.newAt + step.length);
                std::memcpy(pOut + step.length - 4, &rel, sizeof rel);
            }
        }
        else if (NewLength(step) > 0)
        {
            const uint8_t modRm = uint8_t(0xC0 | (pIn[step.modRmAt] & 0x38) | step.carryFrom);
            std::memmove(pOut, pIn, size_t(step.modRmAt));
            pOut[step.modRmAt] = modRm;
            std::memmove(pOut + step.modRmAt + 1, pIn + step.modRmAt + 5, size_t(step.length - step.modRmAt - 5));
        }
    }
    return end;
}
}

int32_t CarryStoredValues(uint8_t* pCode, int32_t size)
{
    if (!pCode || size <= 0 || !IsStoredValueCarryOn())
        return size;
    // Kept from call to call (main thread only): its pages are touched
    // once, not at every build.
    static std::vector<SStep> s_steps;
    s_steps.clear();
    s_steps.reserve(size_t(size) / 6);     // about one instruction in 5 to 7 bytes
    if (!DecodeAll(pCode, size, s_steps))
        return size;
    FindCarries(s_steps);
    const bool any = std::any_of(s_steps.begin(), s_steps.end(), [](const SStep& s) { return s.carryFrom >= 0; });
    return any ? Rewrite(pCode, s_steps) : size;
}

void SetStoredValueCarry(bool on)
{
    s_carryOn = on;
}

bool IsStoredValueCarryOn()
{
    return s_carryOn;
}
