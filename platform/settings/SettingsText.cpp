// FormatSettingsText / ParseSettingsText: the settings file format described
// in SettingsText.h. Locking and file handling are in SettingsStore.cpp.
#include "platform/settings/SettingsText.h"

#include "platform/settings/SettingsKey.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace
{
// Formatting walks the tree depth first: a key writes its header line, then its values, then its
// children, and each key's path grows from its parent's. Parsing goes line by line and remembers
// the key of the last header, which takes the value lines that follow. A value line is read
// through CLineReader, a cursor over that one line, whose calls must follow the order of the text.
// The first error stops the parse and is given its line number.
const char s_hexDigits[] = "0123456789ABCDEF";

// ---- writing ----

void AppendHexByte(std::string& out, std::uint8_t byte)
{
    // High digit first, so 0x2A gives "2A"; both indexes stay within 0 to 15.
    out += s_hexDigits[byte >> 4];
    out += s_hexDigits[byte & 15];
}

void AppendHex(std::string& out, const std::vector<std::uint8_t>& data)
{
    for (std::uint8_t byte : data)
        AppendHexByte(out, byte);
}

// The result holds no raw line end and no bare quote, so a value stays on one line, as the
// line-based parser needs.
void AppendQuoted(std::string& out, std::string_view bytes)
{
    out += '"';
    for (char ch : bytes)
    {
        const auto byte = static_cast<std::uint8_t>(ch);
        switch (ch)
        {
        case '\\': out += "\\\\"; break;
        case '"':  out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte >= 0x7F)
            {
                // Two digits are written even for small bytes, and ReadEscape takes exactly two.
                // Byte 1 followed by the letter A becomes \x01A and reads back unchanged.
                out += "\\x";
                AppendHexByte(out, byte);
            }
            else
            {
                out += ch;
            }
        }
    }
    out += '"';
}

// '%' is escaped along with the brackets, or a name that really holds "%5D" would come back as
// "]". The name "a]b" becomes "a%5Db".
void AppendPathPart(std::string& out, std::string_view part)
{
    for (char ch : part)
    {
        const auto byte = static_cast<std::uint8_t>(ch);
        if (ch == '%' || ch == '[' || ch == ']' || byte < 0x20 || byte >= 0x7F)
        {
            out += '%';
            AppendHexByte(out, byte);
        }
        else
        {
            out += ch;
        }
    }
}

std::string TypeWord(std::uint32_t type)
{
    switch (type)
    {
    case REG_SZ:        return "sz";
    case REG_EXPAND_SZ: return "expand_sz";
    case REG_BINARY:    return "binary";
    case REG_DWORD:     return "dword";
    // A type without a word of its own keeps its number, 7 giving "type7", which ParseTypeWord
    // turns back.
    default:            return "type" + std::to_string(type);
    }
}

void AppendValueLine(std::string& out, const CSettingsKey::CNamedValue& named)
{
    const CSettingsValue& v = named.value;
    AppendQuoted(out, named.name);
    out += " = ";
    out += TypeWord(v.type);
    out += ':';
    const bool isText = v.type == REG_SZ || v.type == REG_EXPAND_SZ;
    // Only data ending in a zero is written as quoted text, since the reader always puts one zero
    // back. The bytes 61 00 become "a", while 61 alone or no data at all takes the hex form and so
    // returns byte for byte. Further zeros inside the text survive as \x00.
    if (isText && !v.data.empty() && v.data.back() == 0)
    {
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
    }
    else if (v.type == REG_DWORD && v.data.size() == 4)
    {
        out += "0x";
        // The last byte is the most significant: 2A 00 00 00 is written as 0x0000002A. A dword of
        // another size falls to the hex form below.
        for (int i = 3; i >= 0; --i)
            AppendHexByte(out, v.data[i]);
    }
    else
    {
        // Plain binary is hex already; the other types need the prefix to tell raw bytes from
        // their usual payload.
        if (v.type != REG_BINARY)
            out += "hex:";
        AppendHex(out, v.data);
    }
    out += '\n';
}

// Depth is bounded by MAX_SETTINGS_KEY_DEPTH, so the recursion is too.
void AppendKey(std::string& out, const CSettingsKey& key, const std::string& parentPath)
{
    std::string path = parentPath;
    if (!path.empty())
        path += '\\';
    // Each part is escaped before it joins the path, so the separators added here stay the only
    // structure in it.
    AppendPathPart(path, key.GetName());

    out += "\n[";
    out += path;
    out += "]\n";
    // Values must come before the children: a child's header in between would make them the
    // child's values.
    for (const auto& [folded, named] : key.GetValues())
        AppendValueLine(out, named);
    for (const auto& [folded, child] : key.GetChildren())
        AppendKey(out, *child, path);
}

// ---- reading ----

int HexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    // Not 0, which is a digit's value; callers test for a negative result.
    return -1;
}

// One line being read; every reader answers false (with m_error set) on
// malformed text.
class CLineReader
{
public:
    // Keeps a view, so the text behind line must outlive the reader.
    explicit CLineReader(std::string_view line) : m_line(line) {}

    std::string m_error;

    bool AtEnd() const { return m_pos >= m_line.size(); }

    void SkipBlanks()
    {
        while (!AtEnd() && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t'))
            ++m_pos;
    }

    bool Expect(char ch)
    {
        // Nothing is consumed on a mismatch.
        if (AtEnd() || m_line[m_pos] != ch)
            return Fail(std::string("'") + ch + "' expected");
        ++m_pos;
        return true;
    }

    // A quote after a backslash is taken by ReadEscape, so only an unescaped one ends the text. On
    // failure *pOut may hold the part read so far.
    bool ReadQuoted(std::string* pOut)
    {
        if (!Expect('"'))
            return false;
        pOut->clear();
        while (!AtEnd())
        {
            const char ch = m_line[m_pos++];
            if (ch == '"')
                return true;
            if (ch != '\\')
            {
                *pOut += ch;
                continue;
            }
            if (!ReadEscape(pOut))
                return false;
        }
        return Fail("closing '\"' missing");
    }

    // Up to ':' (not taken).
    std::string ReadWord()
    {
        // Cannot fail: without a ':' it takes the rest of the line, and the caller's checks of the
        // type word and of ':' refuse it. Blanks count as part of the word, so "sz :" is an
        // unknown type.
        const size_t start = m_pos;
        while (!AtEnd() && m_line[m_pos] != ':')
            ++m_pos;
        return std::string(m_line.substr(start, m_pos - start));
    }

    bool TakePrefix(std::string_view prefix)
    {
        // A mismatch sets no error, because callers also use this to choose between payload forms.
        // Near the line end substr gives a shorter piece, which does not match.
        if (m_line.substr(m_pos, prefix.size()) != prefix)
            return false;
        m_pos += prefix.size();
        return true;
    }

    // Hex digit pairs up to the next blank or the end.
    bool ReadHexBytes(std::vector<std::uint8_t>* pOut)
    {
        pOut->clear();
        while (!AtEnd() && m_line[m_pos] != ' ' && m_line[m_pos] != '\t')
        {
            const int high = HexValue(m_line[m_pos]);
            // An odd digit count ends here: in "01F" the second pair has no low digit and fails.
            const int low = m_pos + 1 < m_line.size() ? HexValue(m_line[m_pos + 1]) : -1;
            if (high < 0 || low < 0)
                return Fail("hex byte expected");
            pOut->push_back(static_cast<std::uint8_t>(high * 16 + low));
            m_pos += 2;
        }
        return true;
    }

    // "2A" gives 2 * 16 + 10 = 42. Extra digits wrap in the unsigned arithmetic, but the count is
    // checked afterwards, so a wrapped number is refused.
    bool ReadHexNumber(std::uint32_t* pOut)
    {
        *pOut = 0;
        int digits = 0;
        for (; !AtEnd() && HexValue(m_line[m_pos]) >= 0; ++m_pos, ++digits)
            *pOut = *pOut * 16 + static_cast<std::uint32_t>(HexValue(m_line[m_pos]));
        if (digits < 1 || digits > 8)
            return Fail("1 to 8 hex digits expected");
        return true;
    }

    bool ExpectEnd()
    {
        // Nothing but blanks may follow a payload, not even a comment.
        SkipBlanks();
        return AtEnd() || Fail("unexpected text after the value");
    }

    // Returns false so that a reader can return the call itself. A later message replaces an
    // earlier one, which ReadPayload uses for dwords.
    bool Fail(std::string message)
    {
        m_error = std::move(message);
        return false;
    }

private:
    // Entered with the backslash already consumed.
    bool ReadEscape(std::string* pOut)
    {
        if (AtEnd())
            return Fail("escape at line end");
        const char ch = m_line[m_pos++];
        switch (ch)
        {
        case '\\': *pOut += '\\'; return true;
        case '"':  *pOut += '"'; return true;
        case 'n':  *pOut += '\n'; return true;
        case 'r':  *pOut += '\r'; return true;
        case 't':  *pOut += '\t'; return true;
        case 'x':
        {
            // The position is now past the 'x'; both digits are checked before either is taken.
            const int high = AtEnd() ? -1 : HexValue(m_line[m_pos]);
            const int low = m_pos + 1 < m_line.size() ? HexValue(m_line[m_pos + 1]) : -1;
            if (high < 0 || low < 0)
                return Fail("\\x needs two hex digits");
            *pOut += static_cast<char>(high * 16 + low);
            m_pos += 2;
            return true;
        }
        default:
            return Fail(std::string("unknown escape \\") + ch);
        }
    }

    std::string_view m_line;
    size_t m_pos = 0;
};

std::optional<std::uint32_t> ParseTypeWord(const std::string& word)
{
    if (word == "sz")
        return REG_SZ;
    if (word == "expand_sz")
        return REG_EXPAND_SZ;
    if (word == "binary")
        return REG_BINARY;
    if (word == "dword")
        return REG_DWORD;
    // Four letters and one to ten digits. Ten digits reach UINT32_MAX, 4294967295, and cannot
    // overflow the 64-bit sum, so the range check can wait until after the loop.
    if (word.size() > 4 && word.size() <= 14 && word.compare(0, 4, "type") == 0)
    {
        std::uint64_t n = 0;
        for (size_t i = 4; i < word.size(); ++i)
        {
            if (word[i] < '0' || word[i] > '9')
                return std::nullopt;
            n = n * 10 + static_cast<std::uint64_t>(word[i] - '0');
        }
        if (n <= UINT32_MAX)
            return static_cast<std::uint32_t>(n);
    }
    return std::nullopt;
}

// pValue->type must be set before the call, as it selects the payload form.
bool ReadPayload(CLineReader& r, CSettingsValue* pValue)
{
    const bool isText = pValue->type == REG_SZ || pValue->type == REG_EXPAND_SZ;
    // Tried first for every type. It cannot be mistaken for another form: text opens with a quote,
    // a dword with 0x, and 'h' is no hex digit.
    if (r.TakePrefix("hex:"))
        return r.ReadHexBytes(&pValue->data);
    if (isText)
    {
        std::string text;
        if (!r.ReadQuoted(&text))
            return false;
        pValue->data.assign(text.begin(), text.end());
        // Restores the terminating zero that AppendValueLine left out.
        pValue->data.push_back(0);
        return true;
    }
    if (pValue->type == REG_DWORD)
    {
        std::uint32_t n = 0;
        if (!r.TakePrefix("0x") || !r.ReadHexNumber(&n))
            return r.Fail("dword needs 0x and hex digits");
        // Low byte first whatever the machine's byte order: 0x2A gives 2A 00 00 00.
        pValue->data = { static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                         static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24) };
        return true;
    }
    if (pValue->type == REG_BINARY)
        return r.ReadHexBytes(&pValue->data);
    return r.Fail("this type needs a hex: payload");
}

bool ParseValueLine(std::string_view line, CSettingsKey* pKey, std::string* pError)
{
    CLineReader r(line);
    std::string name;
    CSettingsValue value;
    bool ok = r.ReadQuoted(&name);
    if (ok)
    {
        r.SkipBlanks();
        ok = r.Expect('=');
    }
    if (ok)
    {
        r.SkipBlanks();
        const std::string word = r.ReadWord();
        const std::optional<std::uint32_t> type = ParseTypeWord(word);
        ok = type ? r.Expect(':') : r.Fail("unknown value type \"" + word + "\"");
        if (ok)
        {
            value.type = *type;
            ok = ReadPayload(r, &value) && r.ExpectEnd();
        }
    }
    if (!ok)
    {
        *pError = r.m_error;
        return false;
    }
    // Checked after the syntax, so a malformed line above the first header reports its own fault.
    // The key is changed only once the whole line has been accepted.
    if (pKey == nullptr)
    {
        *pError = "value before the first [key]";
        return false;
    }
    pKey->SetValue(name, value);
    return true;
}

bool DecodePathPart(std::string_view part, std::string* pOut)
{
    pOut->clear();
    for (size_t i = 0; i < part.size(); ++i)
    {
        if (part[i] != '%')
        {
            *pOut += part[i];
            continue;
        }
        // A '%' with fewer than two characters after it fails through the -1 values.
        const int high = i + 1 < part.size() ? HexValue(part[i + 1]) : -1;
        const int low = i + 2 < part.size() ? HexValue(part[i + 2]) : -1;
        if (high < 0 || low < 0)
            return false;
        *pOut += static_cast<char>(high * 16 + low);
        // With the loop's own step this passes all three characters of the escape.
        i += 2;
    }
    return true;
}

// "[ROOT\\key\\path]": the root, then a path as the store accepts it.
CSettingsKey* ParseKeyLine(std::string_view line, CSettingsKey& top, std::string* pError)
{
    std::optional<std::vector<std::string_view>> parts;
    // The caller has seen the '[' and trimmed the line. The size test keeps size() - 2 from
    // wrapping below zero.
    if (line.size() >= 2 && line.back() == ']')
    {
        const std::string_view inside = line.substr(1, line.size() - 2);
        const size_t separator = inside.find('\\');
        const std::string_view root = inside.substr(0, separator);
        if (!root.empty())
        {
            // A root alone needs its own case: npos + 1 wraps to 0, and substr would hand the root
            // over again as its path.
            parts = separator == std::string_view::npos ? std::vector<std::string_view>()
                                                        : SplitSettingsKeyPath(inside.substr(separator + 1));
            // With the root in front, the loop below treats it as a child of top like any other
            // part.
            if (parts)
                parts->insert(parts->begin(), root);
        }
    }
    if (!parts)
    {
        *pError = "malformed [key] line";
        return nullptr;
    }
    CSettingsKey* pKey = &top;
    std::string decoded;
    for (std::string_view part : *parts)
    {
        // A decoded backslash is refused, because a%5Cb would make one key that no path could
        // name. Parts added before a bad one stay in the tree.
        if (!DecodePathPart(part, &decoded) || decoded.find('\\') != std::string::npos)
        {
            *pError = "bad % escape in [key] line";
            return nullptr;
        }
        pKey = pKey->AddChild(decoded);
    }
    return pKey;
}

std::string_view TrimLine(std::string_view line)
{
    // '\r' counts as blank, so lines ending in CR LF parse like those ending in LF.
    const auto isBlank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
    while (!line.empty() && isBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back()))
        line.remove_suffix(1);
    return line;
}
}

std::string FormatSettingsText(const CSettingsKey& top)
{
    // Both lines open with ';', so the parser skips them.
    std::string out =
        "; Settings of the run-time, rewritten by the program on every change.\n"
        "; [ROOT\\key\\path] names a key; \"name\" = type:value lines are its values.\n";
    // Roots exist whether written or not: an empty one is left out.
    for (const auto& [folded, root] : top.GetChildren())
    {
        // Only roots are dropped when empty; an empty key below one still gets its header, or it
        // would vanish on the next load.
        if (!root->GetValues().empty() || !root->GetChildren().empty())
            AppendKey(out, *root, std::string());
    }
    return out;
}

bool ParseSettingsText(std::string_view text, CSettingsKey& top, std::string* pError)
{
    CSettingsKey* pKey = nullptr;
    int lineNumber = 0;
    while (!text.empty())
    {
        // Counted before anything is skipped, so blank and comment lines keep the reported number
        // true to the file.
        ++lineNumber;
        const size_t newline = text.find('\n');
        const std::string_view line = TrimLine(text.substr(0, newline));
        // The last line may lack a newline; then all the remaining text is removed and the loop
        // ends.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);

        std::string error;
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[')
            pKey = ParseKeyLine(line, top, &error);
        if (line.front() == '"')
            ParseValueLine(line, pKey, &error);
        else if (line.front() != '[')
            error = "line is neither a [key] nor a \"name\" = value";

        // The results of the two line parsers are ignored: a non-empty error is the sole sign of
        // failure, so each failing path in them must set a message.
        if (!error.empty())
        {
            *pError = "line " + std::to_string(lineNumber) + ": " + error;
            return false;
        }
    }
    return true;
}
