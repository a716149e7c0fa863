// CAssembler: token readers, name lookup, colour spans and the encoders of
// the glue forms. Which tokens make up which form, and the order in which
// forms are tried, is the grammar's (GlueGrammar.cpp).
#include "asm/GlueAssembler.h"

#include "asm/WaveTables.h"

#include <charconv>
#include <cstring>

namespace
{
// Takes the six ASCII white-space characters directly, so the result does not depend on the locale
// and a negative char needs no cast.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// An underscore is not a name character, so reading "a_b" as a name stops after "a".
bool IsNameChar(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// One digit from first to last; -1 when the next character is not one.
int ReadDigitIn(const char*& p, const char* end, char first, char last)
{
    // The pointer moves only on a match, so a caller can test for an optional digit without saving
    // its place.
    if (p == end || *p < first || *p > last)
        return -1;
    return *p++ - '0';
}

// SIB scale field for a scale of 1, 2, 4 or 8.
unsigned ScaleCode(int32_t scale)
{
    // The field is the base-2 logarithm of the scale. The default serves scale 1; ReadOperand
    // turns away values other than 1, 2, 4 and 8 before they are stored.
    switch (scale)
    {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return 0;
    }
}

// Appends instruction bytes to a buffer the caller provides. It does no bounds check, so the
// buffer must hold the longest encoding.
class CByteWriter
{
public:
    explicit CByteWriter(uint8_t* pBytes) : m_pBytes(pBytes) {}
    // Keeps only the low eight bits, which lets D pass shifted values unmasked. Returning the
    // writer lets an encoding be written as one chain.
    CByteWriter& B(unsigned value)
    {
        m_pBytes[m_count++] = static_cast<uint8_t>(value);
        return *this;
    }
    // Writes the low byte first, as x86 expects for displacements and immediates: 0x12345678
    // becomes 78 56 34 12.
    CByteWriter& D(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            B(value >> (8 * i));
        return *this;
    }
    int Count() const { return m_count; }

private:
    uint8_t* m_pBytes;
    int m_count = 0;
};
} // namespace

// Only the pointers are kept, so both lists must outlive this object. Either may be null; FindName
// then finds no value.
CAssembler::CAssembler(const CStringArray* pNames, const CGlueAddressList* pAddresses, bool namesMustResolve)
    : m_pNames(pNames), m_pAddresses(pAddresses), m_namesMustResolve(namesMustResolve)
{
}

// The position is where the first encoding goes and it grows with each one, so GetPosition
// afterwards gives the end of the code, not its length, unless the start was 0.
void CAssembler::SetCode(uint8_t* pCode, int32_t capacity, int32_t position)
{
    m_pCode = pCode;
    m_capacity = capacity;
    m_position = position;
}

// The index of the name in one list selects its value in the other, so the two lists must stay in
// step. On false, *pValue is left as it was.
bool CAssembler::FindName(const CString& name, int32_t* pValue) const
{
    if (!m_pNames)
        return false;
    for (int i = 0; i < m_pNames->GetSize(); ++i)
    {
        if (m_pNames->GetAt(i) == name)
        {
            // The first equal entry decides; an address list too short to
            // hold its value leaves the name without one.
            if (!m_pAddresses || static_cast<size_t>(i) >= m_pAddresses->size())
                return false;
            *pValue = (*m_pAddresses)[static_cast<size_t>(i)];
            return true;
        }
    }
    return false;
}

// A stored value of -1 looks the same as a missing name here; a caller that must tell them apart
// needs FindName.
int32_t CAssembler::LookupName(const CString& name) const
{
    int32_t value = -1;
    return FindName(name, &value) ? value : -1;
}

const char* CAssembler::SkipSpace(const char* p, const char* end)
{
    while (p != end && IsSpace(*p))
        ++p;
    return p;
}

// Records offsets from the start of the text, not pointers. A span is added as soon as its token
// matches, before it is known whether the whole form will.
void CAssembler::AddSpan(const char* first, const char* last, EColour colour)
{
    if (!m_pFormats || colour == EColour::none)
        return;
    // Indexed by the value of EColour, so the rows must keep the order of that enum. Row 0 only
    // fills the place of "none", which has already returned.
    static const int rgb[][3] = {
        {0, 0, 0}, {255, 0, 255}, {0, 0, 255}, {255, 255, 0}, {0, 255, 0}, {255, 255, 255},
    };
    const int* c = rgb[static_cast<int>(colour)];
    m_pFormats->emplace_back(static_cast<int32_t>(first - m_pText), static_cast<int32_t>(last - m_pText),
                             c[0], c[1], c[2]);
}

// Example: after a strong reason at offset 12, a weak one at 12 is dropped, another strong one at
// 12 replaces it, and any reason at 13 replaces either.
void CAssembler::Hint(const char* at, const CString& why, bool weak)
{
    // Of the reasons the forms give, the one furthest into the statement
    // is the one to report. At the same place a name form's complaint is
    // the weaker one: nearly any operand also reads as a name.
    if (!m_pHintAt || at > m_pHintAt || (at == m_pHintAt && (!weak || m_weakHint)))
    {
        m_pHintAt = at;
        m_hint = why;
        m_weakHint = weak;
    }
}

CString CAssembler::DescribePlace(const char* at) const
{
    int line = 1;
    const char* lineStart = m_pText;
    for (const char* p = m_pText; p < at; ++p)
    {
        if (*p == '\n')
        {
            ++line;
            lineStart = p + 1;
        }
    }
    const char* snippetEnd = at;
    while (snippetEnd != m_pTextEnd && snippetEnd - at < 40 && *snippetEnd != '\n')
    {
        // The pointer advances before the test result is used, so the closing semicolon is part of
        // the quoted snippet, which is cut at 40 characters or at the end of the line.
        if (*snippetEnd++ == ';')
            break;
    }
    CString place;
    place.Format("line %d, column %d (offset %d): \"", line, static_cast<int>(at - lineStart) + 1,
                 static_cast<int>(at - m_pText));
    // Appended by length because the snippet is a stretch of the text without a terminator of its
    // own. It also stays out of the format string, so a percent sign in it is plain text.
    place.Append(at, static_cast<int>(snippetEnd - at));
    place += "\"";
    return place;
}

// The first failure wins. The message is never empty, and a non-empty m_error is what Stopped
// tests, so from here on the token readers and Emit refuse to work.
void CAssembler::Fail(const char* at, const CString& why)
{
    if (Stopped())
        return;
    m_error = "Glue text: " + why + " at " + DescribePlace(at);
}

// False means either the end of the text or an earlier failure; only the error text tells the two
// apart. Captured operands are not cleared, so m_ops still holds those of earlier statements.
bool CAssembler::BeginStatement(const char*& p, const char* end)
{
    if (Stopped())
        return false;
    const char* q = SkipSpace(p, end);
    if (q == end)
        return false;
    m_pStatement = q;
    // With no place recorded, the next Hint is taken unconditionally, which is why m_weakHint
    // needs no reset.
    m_pHintAt = nullptr;
    m_hint.Empty();
    p = q;
    return true;
}

// A plain, case-sensitive prefix comparison with no check for a word boundary: the literal "mov"
// also matches the start of "movaps". What follows in the form has to settle the matter.
bool CAssembler::ReadLiteral(const char*& p, const char* end, const char* literal, int length, EColour colour)
{
    if (Stopped())
        return false;
    const char* q = SkipSpace(p, end);
    // The length test must come first, or the comparison could read past the end of the text.
    if (end - q < length || std::memcmp(q, literal, static_cast<size_t>(length)) != 0)
        return false;
    AddSpan(q, q + length, colour);
    p = q + length;
    return true;
}

// A name may start with a digit or consist of digits alone, so "123" is a name here too.
bool CAssembler::ReadName(const char*& p, const char* end, CString* pName) const
{
    const char* q = p;
    while (q != end && IsNameChar(*q))
        ++q;
    if (q == p)
        return false;
    *pName = CString(p, static_cast<int>(q - p));
    p = q;
    return true;
}

// The limit is tested after each digit, so the 64-bit sum cannot wrap however long the number is.
// 4294967295 is read; 4294967296 is no match and p stays put.
bool CAssembler::ReadUnsigned(const char*& p, const char* end, uint32_t* pValue) const
{
    const char* q = p;
    uint64_t value = 0;
    while (q != end && IsDigit(*q))
    {
        value = value * 10 + static_cast<unsigned>(*q++ - '0');
        if (value > UINT32_MAX)
            return false;           // does not fit: no match
    }
    if (q == p)
        return false;
    *pValue = static_cast<uint32_t>(value);
    p = q;
    return true;
}

bool CAssembler::ReadSigned(const char*& p, const char* end, int32_t* pValue) const
{
    const char* q = p;
    bool negative = false;
    if (q != end && (*q == '+' || *q == '-'))
        negative = *q++ == '-';
    uint32_t magnitude = 0;
    if (!ReadUnsigned(q, end, &magnitude))
        return false;
    // Widened before negating so that -2147483648 can be formed, whose magnitude does not fit an
    // int32_t. The same digits without the minus sign are rejected.
    const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    *pValue = static_cast<int32_t>(value);
    p = q;
    return true;
}

// The extent of the number is found by hand first, which keeps out spellings such as "inf" that
// from_chars would accept.
bool CAssembler::ReadReal(const char*& p, const char* end, float* pValue) const
{
    // [+|-] (digits [. digits*] | . digits) [(e|E) [+|-] digits]
    const char* q = p;
    if (q != end && (*q == '+' || *q == '-'))
        ++q;
    const char* mantissa = q;
    while (q != end && IsDigit(*q))
        ++q;
    // Digits on both sides of the point are counted together: "5." and ".5" pass, while a lone "."
    // does not.
    int digits = static_cast<int>(q - mantissa);
    if (q != end && *q == '.')
    {
        const char* fraction = ++q;
        while (q != end && IsDigit(*q))
            ++q;
        digits += static_cast<int>(q - fraction);
    }
    if (digits == 0)
        return false;
    if (q != end && (*q == 'e' || *q == 'E'))
    {
        // The exponent is scanned with a second pointer, so "2e+" yields 2 and leaves "e+" for the
        // next token.
        const char* e = q + 1;
        if (e != end && (*e == '+' || *e == '-'))
            ++e;
        const char* exponent = e;
        while (e != end && IsDigit(*e))
            ++e;
        if (e != exponent)
            q = e;                  // an 'e' without digits is not part of the number
    }
    // from_chars accepts a leading minus but not a plus, so the plus is stepped over.
    const char* from = (*p == '+') ? p + 1 : p;
    float value = 0.0f;
    const std::from_chars_result r = std::from_chars(from, q, value);
    if (r.ec != std::errc() || r.ptr != q)
        return false;               // out of a float's range
    *pValue = value;
    p = q;
    return true;
}

// Yields the processor's own register numbers, ready for the ModRM and SIB fields. White space is
// not skipped here; ReadOperand has done that.
bool CAssembler::ReadRegister(const char*& p, const char* end, EOperand operand, int* pNumber) const
{
    struct SReg
    {
        const char* text;
        int number;
    };
    static const SReg pointerRegs[] = {{"edi", 7}, {"esi", 6}, {"ebp", 5}, {"ebx", 3}};
    static const SReg indexRegs[] = {{"eax", 0}, {"ebx", 3}};
    const bool pointer = operand == EOperand::pointerReg;
    const SReg* regs = pointer ? pointerRegs : indexRegs;
    const int count = pointer ? 4 : 2;
    for (int i = 0; i < count; ++i)
    {
        if (end - p >= 3 && std::memcmp(p, regs[i].text, 3) == 0)
        {
            *pNumber = regs[i].number;
            p += 3;
            return true;
        }
    }
    return false;
}

// Works on a copy of the pointer and stores it back only at the end, so another form can be tried
// from the same place. A failed read may already have changed m_ops, so only a form that matched
// completely may be encoded.
bool CAssembler::ReadOperand(const char*& p, const char* end, EOperand operand, int slot)
{
    if (Stopped())
        return false;
    const char* q = SkipSpace(p, end);
    const char* start = q;
    EColour colour = EColour::number;
    switch (operand)
    {
    case EOperand::xmm:
        if (end - q < 3 || std::memcmp(q, "xmm", 3) != 0)
            return false;
        q += 3;
        if ((m_ops.xmm[slot] = ReadDigitIn(q, end, '0', '9')) < 0)
            return false;
        // A second digit is taken only after a 1: "xmm12" gives 1, then 10 + 2 = 12. "xmm16" keeps
        // the 6 unread and fails the digit test below, as does "xmm01".
        if (m_ops.xmm[slot] == 1 && q != end && *q >= '0' && *q <= '5')
            m_ops.xmm[slot] = 10 + (*q++ - '0');
        if (q != end && IsDigit(*q))
            return false;           // xmm16 and beyond do not exist
        colour = EColour::reg;
        break;
    case EOperand::name:
    {
        CString name;
        if (!ReadName(q, end, &name))
            return false;
        if (FindName(name, &m_ops.nameValue))
        {
            colour = EColour::name;
        }
        else if (m_namesMustResolve)
        {
            Hint(start, "unknown name \"" + name + "\"", true);
            return false;
        }
        else
        {
            m_ops.nameValue = -1;
            colour = EColour::none;
        }
        break;
    }
    case EOperand::lane:
        if ((m_ops.lane = ReadDigitIn(q, end, '0', '3')) < 0)
            return false;
        break;
    case EOperand::predicate:
        if ((m_ops.predicate = ReadDigitIn(q, end, '0', '7')) < 0)
            return false;
        break;
    case EOperand::signedInt:
        if (!ReadSigned(q, end, &m_ops.signedValue))
        {
            // ReadSigned also fails on text that is no number at all. Only when a digit follows
            // the optional sign is the range to blame, and only then is a reason recorded.
            const char* digits = (q != end && (*q == '+' || *q == '-')) ? q + 1 : q;
            if (digits != end && IsDigit(*digits))
                Hint(start, "number out of the 32-bit range");
            return false;
        }
        break;
    case EOperand::scale:
    case EOperand::displacement:
    {
        uint32_t value = 0;
        if (!ReadUnsigned(q, end, &value))
            return false;
        if (operand == EOperand::scale)
        {
            // Any other scale would silently address another element.
            if (value != 1 && value != 2 && value != 4 && value != 8)
            {
                Hint(start, "scale must be 1, 2, 4 or 8");
                return false;
            }
            m_ops.scale = static_cast<int32_t>(value);
        }
        else
        {
            // A displacement of 2^31 or more reaches below the base.
            if (value > INT32_MAX)
            {
                Hint(start, "displacement above 2147483647");
                return false;
            }
            m_ops.displacement = static_cast<int32_t>(value);
            colour = EColour::none;
        }
        break;
    }
    case EOperand::table:
    {
        int table;
        if (end - q >= 10 && std::memcmp(q, "table_sine", 10) == 0)
        {
            table = waveTableSine;
            q += 10;
        }
        else if (end - q >= 9 && std::memcmp(q, "table_saw", 9) == 0)
        {
            table = waveTableSawtooth;
            q += 9;
        }
        else
        {
            return false;
        }
        m_ops.table = static_cast<int32_t>(GetWaveTableAddress(table));
        if (m_ops.table == 0 && m_namesMustResolve)
        {
            Hint(start, CString(start, static_cast<int>(q - start)) + " is not loaded");
            return false;
        }
        break;
    }
    case EOperand::real:
        if (!ReadReal(q, end, &m_ops.real))
            return false;
        break;
    case EOperand::declName:
        if (!ReadName(q, end, &m_ops.declName))
            return false;
        colour = EColour::name;
        break;
    case EOperand::pointerReg:
    case EOperand::indexReg:
        if (!ReadRegister(q, end, operand, &m_ops.reg[slot]))
            return false;
        colour = EColour::reg;
        break;
    }
    AddSpan(start, q, colour);
    p = q;
    return true;
}

// Encodes the captured operands and advances the position. A declaration produces no code: its
// name and value go to the constant list, or are dropped when there is none.
bool CAssembler::Emit(EGlueForm form)
{
    if (Stopped())
        return false;
    if (form == EGlueForm::declareFloat)
    {
        if (m_pConstants)
            m_pConstants->Add(new CALDecFloat(m_ops.declName, m_ops.real));
        return true;
    }
    // The longest encoding is andMemEaxImm with 10 bytes: opcode, ModRM, displacement and
    // immediate. A longer new form must still fit here.
    uint8_t bytes[16];
    const int count = Encode(form, bytes);
    if (m_pCode)
    {
        // Compares with the room left instead of adding to the position, which could overflow.
        // With capacity 100 and position 97, a 5-byte encoding fails because 5 > 3, and none of it
        // is written.
        if (count > m_capacity - m_position)
        {
            CString why;
            why.Format("code buffer full (%d bytes needed at position %d of %d)", count,
                       static_cast<int>(m_position), static_cast<int>(m_capacity));
            Fail(m_pStatement, why);
            return false;
        }
        std::memcpy(m_pCode + m_position, bytes, static_cast<size_t>(count));
    }
    else if (count > INT32_MAX - m_position)
    {
        Fail(m_pStatement, "code larger than 2 GB");
        return false;
    }
    // Counting and writing advance alike. Lengths depend on the form and the xmm numbers, not on
    // the values of names, so a counting run with unresolved names arrives at the same size.
    m_position += count;
    return true;
}

// Names become displacements from ebp, always as full 32-bit fields. Values are computed for all
// operands up front, but a form uses only its own; the others may be left over from earlier
// statements.
int CAssembler::Encode(EGlueForm form, uint8_t* pBytes) const
{
    using F = EGlueForm;
    const SOperands& o = m_ops;
    const uint32_t name = static_cast<uint32_t>(o.nameValue);
    // Lanes are 4 bytes apart: a name at 256 with lane 2 gives 264.
    const uint32_t lane = name + 4u * static_cast<uint32_t>(o.lane);   // 32-bit wrap-around
    const uint32_t imm = static_cast<uint32_t>(o.signedValue);
    // ModRM has room for three bits of the register number; the fourth goes into the REX prefix.
    const int x0 = o.xmm[0] & 7;
    const int x1 = o.xmm[1] & 7;
    // Example: xmm2 as destination and xmm1 as source give 0xC0 + 16 + 1 = 0xD1.
    const unsigned regRm = 0xC0 + 8 * x0 + x1;                        // xmm d, xmm s
    const unsigned loadRm = 0x85 + 8 * x0;                            // xmm d, [ebp + d32]
    const unsigned storeRm = 0x85 + 8 * x1;                           // [ebp + d32], xmm s
    CByteWriter w(pBytes);
    // xmm8 to xmm15: REX.R for the ModRM reg field, REX.B for its rm field,
    // right before 0F (after a mandatory F3).
    const unsigned rex = RexPrefix(form);
    if (rex != 0 && form != F::movssLoadLane)
        w.B(rex);
    switch (form)
    {
    case F::addEaxEbx: w.B(0x03).B(0xC3); break;
    case F::addEsiEax: w.B(0x03).B(0xF0); break;
    case F::addpsReg: w.B(0x0F).B(0x58).B(regRm); break;
    case F::addpsName: w.B(0x0F).B(0x58).B(loadRm).D(name); break;
    case F::addEaxTable: w.B(0x05).D(static_cast<uint32_t>(o.table)); break;
    case F::addEaxLane: w.B(0x03).B(0x85).D(lane); break;
    case F::andpsReg: w.B(0x0F).B(0x54).B(regRm); break;
    case F::andpsName: w.B(0x0F).B(0x54).B(loadRm).D(name); break;
    // The displacement comes before the immediate; the instruction format fixes this order.
    case F::andMemEaxImm: w.B(0x81).B(0xA0).D(static_cast<uint32_t>(o.displacement)).D(imm); break;
    case F::andEaxImm: w.B(0x25).D(imm); break;
    case F::callEdi: w.B(0xFF).B(0xD7); break;
    case F::callEsi: w.B(0xFF).B(0xD6); break;
    case F::cmpEaxImm: w.B(0x3D).D(imm); break;
    case F::cmpEbxImm: w.B(0x81).B(0xFB).D(imm); break;
    case F::cmppsName: w.B(0x0F).B(0xC2).B(loadRm).D(name).B(o.predicate); break;
    // The one-byte forms 48 and 4B are prefixes in long mode.
    case F::decEax: w.B(0xFF).B(0xC8); break;
    case F::decEbx: w.B(0xFF).B(0xCB); break;
    case F::divpsReg: w.B(0x0F).B(0x5E).B(regRm); break;
    case F::faddLane: w.B(0xD8).B(0x85).D(lane); break;
    case F::fildLane: w.B(0xDB).B(0x85).D(lane); break;
    case F::fldMemEax: w.B(0xD9).B(0x00); break;
    // In the x87 forms the middle ModRM field selects the operation, not a register: after D9, 85
    // loads, 95 stores and 9D stores and pops.
    case F::fldLane: w.B(0xD9).B(0x85).D(lane); break;
    case F::fstLane: w.B(0xD9).B(0x95).D(lane); break;
    case F::fstpLane: w.B(0xD9).B(0x9D).D(lane); break;
    case F::fistpLane: w.B(0xDB).B(0x9D).D(lane); break;
    case F::incMemEax: w.B(0xFF).B(0x00); break;
    // The number is relative to the end of the 6-byte jump, not its start. "-20" therefore lands
    // 14 bytes before the jump itself.
    case F::jnz: w.B(0x0F).B(0x85).D(imm); break;
    case F::jz: w.B(0x0F).B(0x84).D(imm); break;
    case F::jg: w.B(0x0F).B(0x8F).D(imm); break;
    case F::jl: w.B(0x0F).B(0x8C).D(imm); break;
    case F::maxpsName: w.B(0x0F).B(0x5F).B(loadRm).D(name); break;
    case F::minpsName: w.B(0x0F).B(0x5D).B(loadRm).D(name); break;
    case F::movEaxLane: w.B(0x8B).B(0x85).D(lane); break;
    case F::movLaneEax: w.B(0x89).B(0x85).D(lane); break;
    case F::movEbxEax: w.B(0x8B).B(0xD8); break;
    // Example: edi from [esi + eax*4 + d32] has R 7, B 6, J 0, giving ModRM 0x84 + 56 = 0xBC and
    // SIB 0x80 | 0 | 6 = 0x86.
    case F::movRegIndexed:
        // mod 10, rm 100: SIB and d32 follow.
        w.B(0x8B).B(0x84 + 8 * o.reg[0]).B(ScaleCode(o.scale) << 6 | o.reg[2] << 3 | o.reg[1])
            .D(static_cast<uint32_t>(o.displacement));
        break;
    // With mod 10 the SIB base 101 means ebp, and index 000 is eax, so the target is [ebp +
    // eax*scale + d32]. As with every movaps to or from memory, the address must be a multiple of
    // 16.
    case F::movapsStoreIndexed:
        w.B(0x0F).B(0x29).B(0x84 + 8 * x1).B(ScaleCode(o.scale) << 6 | 0x05)
            .D(static_cast<uint32_t>(o.displacement));
        break;
    case F::movapsReg: w.B(0x0F).B(0x28).B(regRm); break;
    case F::movapsStoreEsi: w.B(0x0F).B(0x29).B(0x86 + 8 * x1).D(imm); break;
    case F::movapsLoadName: w.B(0x0F).B(0x28).B(loadRm).D(name); break;
    case F::movapsStoreName: w.B(0x0F).B(0x29).B(storeRm).D(name); break;
    case F::movEaxMemEax: w.B(0x8B).B(0x00); break;
    case F::movEaxImm: w.B(0xB8).D(imm); break;
    case F::movEbpImm: w.B(0xBD).D(imm); break;
    case F::movEdiEax: w.B(0x8B).B(0xF8); break;
    case F::movEdiImm: w.B(0xBF).D(imm); break;
    case F::movEsiImm: w.B(0xBE).D(imm); break;
    case F::movEbpEax: w.B(0x8B).B(0xE8); break;
    case F::movEbpEdi: w.B(0x8B).B(0xEF); break;
    case F::movEbpEsi: w.B(0x8B).B(0xEE); break;
    case F::mulpsReg: w.B(0x0F).B(0x59).B(regRm); break;
    case F::mulpsName: w.B(0x0F).B(0x59).B(loadRm).D(name); break;
    // In long mode these one-byte pushes and pops move the full 64-bit registers, so each changes
    // the stack pointer by 8.
    case F::pushEbp: w.B(0x55); break;
    case F::pushEsi: w.B(0x56); break;
    case F::pushEax: w.B(0x50); break;
    case F::pushEbx: w.B(0x53); break;
    case F::popEbp: w.B(0x5D); break;
    case F::popEsi: w.B(0x5E); break;
    case F::popEax: w.B(0x58); break;
    case F::popEbx: w.B(0x5B); break;
    case F::rcppsReg: w.B(0x0F).B(0x53).B(regRm); break;
    case F::ret: w.B(0xC3); break;
    // Only the low byte of the number is encoded, and the processor uses the low five bits of
    // that: a count of 33 shifts by 1.
    case F::shlEaxImm: w.B(0xC1).B(0xE0).B(imm & 0xFF); break;
    case F::shlLaneImm: w.B(0xC1).B(0xA5).D(lane).B(imm & 0xFF); break;
    case F::subpsReg: w.B(0x0F).B(0x5C).B(regRm); break;
    case F::subpsName: w.B(0x0F).B(0x5C).B(loadRm).D(name); break;
    case F::xorpsReg: w.B(0x0F).B(0x57).B(regRm); break;
    // Emit returns before encoding a declaration; the case is here so that the switch names every
    // form.
    case F::declareFloat: break;
    case F::movRegAbsIndexed:
        // mod 00, rm 100: SIB with base 101, d32 and no base register.
        w.B(0x8B).B(0x04 + 8 * o.reg[0]).B(ScaleCode(o.scale) << 6 | o.reg[2] << 3 | 0x05)
            .D(static_cast<uint32_t>(o.displacement));
        break;
    // SIB 25 means neither base nor index. The shorter ModRM without a SIB byte would be relative
    // to the instruction pointer in long mode.
    case F::movapsLoadAbs: w.B(0x0F).B(0x28).B(0x04 + 8 * x0).B(0x25).D(static_cast<uint32_t>(o.displacement)); break;
    case F::movapsStoreAbs: w.B(0x0F).B(0x29).B(0x04 + 8 * x1).B(0x25).D(static_cast<uint32_t>(o.displacement)); break;
    case F::pushEcx: w.B(0x51); break;
    case F::popEcx: w.B(0x59); break;
    case F::movEcxMemEsp: w.B(0x8B).B(0x0C).B(0x24); break;
    // REX must stand directly before 0F, so this form places it itself, after F3. For xmm9 the
    // bytes are F3 44 0F 10 8D and the displacement. The load clears the upper three lanes.
    case F::movssLoadLane:
        w.B(0xF3);
        if (rex != 0)
            w.B(rex);
        w.B(0x0F).B(0x10).B(loadRm).D(lane);
        break;
    case F::shufpsReg: w.B(0x0F).B(0xC6).B(regRm).B(imm & 0xFF); break;
    // In long mode pushes take 8 bytes, so offset 8 is the second entry from the top of the stack.
    case F::movEcxMemEsp8: w.B(0x8B).B(0x4C).B(0x24).B(0x08); break;
    }
    return w.Count();
}

// A new form with an xmm operand must join one of these groups; otherwise xmm8 to xmm15 would
// silently be encoded as xmm0 to xmm7. Each group looks only at the slots its form fills, since
// the other may hold an old number.
unsigned CAssembler::RexPrefix(EGlueForm form) const
{
    using F = EGlueForm;
    const unsigned r0 = m_ops.xmm[0] >> 3 & 1;
    const unsigned r1 = m_ops.xmm[1] >> 3 & 1;
    unsigned bits = 0;
    switch (form)
    {
    // xmm d, xmm s
    case F::addpsReg: case F::andpsReg: case F::divpsReg: case F::movapsReg: case F::mulpsReg:
    case F::rcppsReg: case F::subpsReg: case F::xorpsReg: case F::shufpsReg:
        // Example: xmm9 from xmm2 gives 0x44, xmm1 from xmm8 gives 0x41, and two high registers
        // give 0x45.
        bits = r0 << 2 | r1;
        break;
    // xmm d, memory
    case F::addpsName: case F::andpsName: case F::cmppsName: case F::maxpsName: case F::minpsName:
    case F::movapsLoadName: case F::mulpsName: case F::subpsName: case F::movapsLoadAbs: case F::movssLoadLane:
        bits = r0 << 2;
        break;
    // memory, xmm s
    case F::movapsStoreIndexed: case F::movapsStoreEsi: case F::movapsStoreName: case F::movapsStoreAbs:
        bits = r1 << 2;
        break;
    default:
        break;
    }
    return bits != 0 ? 0x40 | bits : 0;
}
