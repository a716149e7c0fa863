// SFZ Parser: tokens, sections, opcodes, note names, sample paths and the
// "smpl" loop reader.
#include "components/wave/InstSfz.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/ParsePath.h"
#include "platform/file/Archive.h"
#include "platform/file/File.h"
#include "platform/wave/LittleEndian.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{
const char* const kLineBreak = "\r\n";
constexpr int32_t kSavedMark = 1897;
constexpr int kMarkVersion = 111;

// Names of the integer arrays (ESfzInt order) and the opcodes read as plain
// integers into them.
const char* const kIntArrayNames[sfzIntCount] = {
    "lochan", "hichan", "lokey", "hikey", "lovel", "hivel", "loopstart", "loopend", "loopmode", "loopcount",
    "transpose", "tune", "pitch_keycenter", "pitch_keytrack",
};
const int32_t kIntDefaults[sfzIntCount] = { 1, 16, 0, 127, 0, 127, 0, 0, 0, 0, 0, 0, 60, 100 };
const struct
{
    const char* opcode;
    ESfzInt field;
} kIntOpcodes[] = {
    { "lochan", sfzLoChan }, { "hichan", sfzHiChan }, { "lovel", sfzLoVel }, { "hivel", sfzHiVel },
    { "transpose", sfzTranspose }, { "tune", sfzTune }, { "pitch_keytrack", sfzKeyTrack },
    { "loop_start", sfzLoopStart }, { "loop_end", sfzLoopEnd },
};
// Float opcodes, each the name of its array; "effect2" has none.
const char* const kFloatNames[kSfzFloatCount] = {
    "volume", "pan", "ampeg_delay", "ampeg_attack", "ampeg_hold", "ampeg_decay", "ampeg_sustain",
    "ampeg_release", "amplfo_delay", "amplfo_freq", "amplfo_depth", "cutoff", "resonance", "fileg_delay",
    "fileg_attack", "fileg_hold", "fileg_decay", "fileg_sustain", "fileg_release", "fileg_depth",
    "fillfo_delay", "fillfo_freq", "fillfo_depth", "effect1", "effect2",
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trimmed(const std::string& text)
{
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// Pieces between single blanks; every line end (CR LF, LF or a lone CR) a
// token of its own. Consecutive blanks give empty tokens, so a sample name
// joined again keeps its spacing.
std::list<std::string> Tokenize(const std::string& whole)
{
    const std::string text = Trimmed(whole);
    std::list<std::string> tokens;
    std::string piece;
    for (size_t i = 0; i < text.size(); i++)
    {
        const char c = text[i];
        if (c == '\r' || c == '\n')
        {
            tokens.push_back(Trimmed(piece));
            piece.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            tokens.push_back(kLineBreak);
        }
        else if (c == ' ' || c == '\t')
        {
            tokens.push_back(Trimmed(piece));
            piece.clear();
        }
        else
        {
            piece += c;
        }
    }
    tokens.push_back(Trimmed(piece));
    return tokens;
}

bool IsComment(const std::string& token)
{
    return token.compare(0, 2, "//") == 0;
}

// Takes tokens from the front until one is to be parsed (*pToken); false
// when the list ran out. A line end ends a comment; a token opening with
// "//" starts one, and the rest of its line is skipped.
bool TakeToken(std::list<std::string>& tokens, bool& comment, std::string* pToken)
{
    while (!tokens.empty())
    {
        *pToken = tokens.front();
        tokens.pop_front();
        if (*pToken == kLineBreak)
            comment = false;
        if (comment)
            continue;
        if (IsComment(*pToken))
        {
            comment = true;
            continue;
        }
        return true;
    }
    return false;
}

// True when the text holds ".wav" in any case.
bool NamesWave(const std::string& text)
{
    static const char kWave[] = ".wav";
    return std::search(text.begin(), text.end(), kWave, kWave + 4, [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           }) != text.end();
}

bool IsHeader(const std::string& token)
{
    return token == "<region>" || token == "<group>";
}

}

SfzRegion::SfzRegion()
{
    std::copy(std::begin(kIntDefaults), std::end(kIntDefaults), ints.begin());
    floats.fill(0.0f);
    floats[6] = 100.0f;         // ampeg_sustain
    floats[17] = 100.0f;        // fileg_sustain
}

int ParseSfzNote(const char* value)
{
    if (const int number = std::atoi(value))
        return number;
    const std::string text = Trimmed(value);
    if (text.size() < 2)
        return 0;
    static const int kBase[7] = { 9, 11, 0, 2, 4, 5, 7 };   // a to g
    const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    int note = first >= 'a' && first <= 'g' ? kBase[first - 'a'] : 0;
    auto octave = [](char c) { return c >= '0' && c <= '8' ? (c - '0' + 1) * 12 : 0; };
    if (text[1] == '#')
        ++note;
    else if (text[1] == 'b')
        --note;
    else
        note += octave(text[1]);
    if (text.size() >= 3)
        note += octave(text[2]);
    return note;
}

namespace
{
// The first loop of the last "smpl" chunk of an open wave file.
bool ReadSmplLoop(CFile& in, CSampleLoop* pLoop)
{
    uint8_t head[12];
    if (in.Read(head, sizeof head) != sizeof head || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    const uint64_t end = uint64_t(LoadLe32(head + 4)) + 8;
    uint64_t offset = 12;
    bool found = false;
    while (offset + 8 <= end)
    {
        uint8_t chunk[8];
        in.Seek(int64_t(offset), CFile::begin);
        if (in.Read(chunk, sizeof chunk) != sizeof chunk)
            break;
        const uint32_t size = LoadLe32(chunk + 4);
        // Seven fields, the loop count, the sampler data size, then loops of
        // cue id, type, start, end, fraction and play count.
        uint8_t body[52];
        if (std::memcmp(chunk, "smpl", 4) == 0 && size >= 36 && in.Read(body, 36) == 36 &&
            LoadLe32(body + 28) >= 1 && size >= 60 && in.Read(body + 36, 16) == 16)
        {
            pLoop->type = static_cast<int32_t>(LoadLe32(body + 40));
            pLoop->start = static_cast<int32_t>(LoadLe32(body + 44));
            pLoop->end = static_cast<int32_t>(LoadLe32(body + 48)) + 1;
            found = true;
        }
        offset += 8 + uint64_t(size);
    }
    return found;
}
}

bool ReadSampleLoop(const char* path, CSampleLoop* pLoop)
{
    CFile in;
    if (!in.OpenForReading(path))
        return false;
    try
    {
        return ReadSmplLoop(in, pLoop);
    }
    catch (const CException&)
    {
        return false;       // the disk failed under the read
    }
}

// ---- CInstSFZ ----

void CInstSFZ::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex != 1)
        return;
    m_path = GetInputAt(0)->R2L_GetString(NewTriggerId());
    m_folder = CParsePath(m_path.GetString()).GetLocation();
    LoadSfzFile();
    const uint32_t id = NewTriggerId();
    GetOutputAt(0)->L2R_TriggerId(id);
    GetOutputAt(1)->L2R_TriggerId(id);
}

void CInstSFZ::Reset()
{
    m_samples.clear();
    for (IntVector& a : m_intArrays)
        a.clear();
    for (FloatVector& a : m_floatArrays)
        a.clear();
    m_regions.clear();
    m_result = sfzOk;
}

void CInstSFZ::LoadSfzFile()
{
    Reset();
    std::string text;
    if (!ReadWholeFile(m_path.GetString(), &text))
    {
        m_result = sfzBadFile;
        return;
    }
    CSfzParser parser(m_folder);
    if (!parser.Parse(text))
    {
        m_result = sfzParseFailed;
        return;
    }
    m_regions = parser.GetRegions();
    BuildArrays();
}

void CInstSFZ::BuildArrays()
{
    for (const SfzRegion& region : m_regions)
    {
        m_samples.push_back(region.sample);
        for (size_t i = 0; i < m_intArrays.size(); i++)
            m_intArrays[i].push_back(region.ints[i]);
        for (size_t i = 0; i < m_floatArrays.size(); i++)
            m_floatArrays[i].push_back(region.floats[i]);
    }
}

StringVector* CInstSFZ::R2L_BusGetStringArray(CString name, uint32_t, int)
{
    return name == "sample" ? &m_samples : nullptr;
}

IntVector* CInstSFZ::R2L_BusGetIntArray(CString name, uint32_t, int)
{
    for (size_t i = 0; i < m_intArrays.size(); i++)
        if (name == kIntArrayNames[i])
            return &m_intArrays[i];
    return nullptr;
}

FloatVector* CInstSFZ::R2L_BusGetFloatArray(CString name, uint32_t, int)
{
    for (size_t i = 0; i < m_floatArrays.size(); i++)
        if (name == kFloatNames[i])
            return &m_floatArrays[i];
    return nullptr;
}

void CInstSFZ::R2L_BusGetNames(uint32_t, CStringArray* pNames, int)
{
    pNames->Add("sample");
    for (const char* name : kIntArrayNames)
        pNames->Add(name);
    for (size_t i = 0; i < m_floatArrays.size(); i++)
        pNames->Add(kFloatNames[i]);
}

void CInstSFZ::SaveData(CArchive& ar)
{
    // The arrays are not saved: a loaded schematic parses again on Load.
    ar << kSavedMark;
}

void CInstSFZ::LoadData(CArchive& ar, int version)
{
    int32_t mark = 0;
    if (version >= kMarkVersion)
        ar >> mark;
}

// ---- CSfzParser ----

bool CSfzParser::Parse(const std::string& text)
{
    CTokens tokens = Tokenize(text);
    if (ParseTokens(tokens))
        return true;
    m_regions.clear();
    return false;
}

bool CSfzParser::ParseTokens(CTokens& tokens)
{
    bool comment = false;
    std::string token;
    while (TakeToken(tokens, comment, &token))
    {
        if (token == "<region>")
        {
            SfzRegion region = m_group;
            if (!ParseSection(tokens, region))
                return false;
            if (region.empty == 0)
                m_regions.push_back(region);
        }
        else if (token == "<group>")
        {
            if (!ParseSection(tokens, m_group))
                return false;
        }
    }
    return true;
}

bool CSfzParser::ParseSection(CTokens& tokens, SfzRegion& record)
{
    bool comment = false;
    std::string token;
    while (TakeToken(tokens, comment, &token))
    {
        if (IsHeader(token))
        {
            tokens.push_front(token);
            return true;
        }
        if (token.find('=') != std::string::npos && !ParseOpcodeToken(token, tokens, record))
            return false;
    }
    return true;
}

bool CSfzParser::ParseOpcodeToken(const std::string& token, CTokens& tokens, SfzRegion& record)
{
    const size_t equals = token.find('=');
    const std::string name = token.substr(0, equals);
    std::string value = token.substr(equals + 1);
    if (name == "sample")
    {
        // A name with spaces was cut into tokens: join them up to ".wav" on
        // the same line; a name that never gets there fails the load.
        // Only the piece just joined is searched (the blank between pieces
        // cannot be part of ".wav"), so a long name costs linear time.
        bool named = NamesWave(value);
        while (!named)
        {
            if (tokens.empty() || tokens.front() == kLineBreak)
                return false;
            named = NamesWave(tokens.front());
            value += ' ';
            value += tokens.front();
            tokens.pop_front();
        }
    }
    ApplyOpcode(name, value, record);
    return true;
}

void CSfzParser::ApplyOpcode(const std::string& name, const std::string& value, SfzRegion& record)
{
    auto set = [&record] { record.empty = 0; };
    if (name == "sample")
    {
        set();
        record.sample = ResolveSamplePath(value);
        CSampleLoop loop;
        if (ReadSampleLoop(record.sample.GetString(), &loop))
        {
            if (record.ints[sfzLoopStart] == 0)
                record.ints[sfzLoopStart] = loop.start;
            if (record.ints[sfzLoopEnd] == 0)
                record.ints[sfzLoopEnd] = loop.end;
            record.ints[sfzLoopMode] = 2;
        }
        return;
    }
    for (const auto& op : kIntOpcodes)
    {
        if (name == op.opcode)
        {
            set();
            record.ints[op.field] = std::atoi(value.c_str());
            return;
        }
    }
    const ESfzInt notes[] = { sfzLoKey, sfzHiKey, sfzKeyCenter };
    const char* const noteNames[] = { "lokey", "hikey", "pitch_keycenter" };
    for (int i = 0; i < 3; i++)
    {
        if (name == noteNames[i])
        {
            set();
            record.ints[notes[i]] = ParseSfzNote(value.c_str());
            return;
        }
    }
    if (name == "key")
    {
        set();
        for (ESfzInt field : notes)
            record.ints[field] = ParseSfzNote(value.c_str());
    }
    else if (name == "loop_mode")
    {
        set();
        const char* const modes[] = { "one_shot", "loop_continuous", "loop_sustain" };
        for (int i = 0; i < 3; i++)
            if (value == modes[i])
                record.ints[sfzLoopMode] = i + 1;
    }
    else if (name == "count")
    {
        set();
        record.ints[sfzLoopMode] = 1;
        record.ints[sfzLoopCount] = std::atoi(value.c_str());
    }
    else
    {
        for (int i = 0; i < kSfzFloatCount; i++)
        {
            if (name == kFloatNames[i])
            {
                set();
                record.floats[size_t(i)] = static_cast<float>(std::atof(value.c_str()));
                return;
            }
        }
    }
}

CString CSfzParser::ResolveSamplePath(const std::string& value) const
{
    CParsePath path(value.c_str());
    if (path.IsRelativePath())
    {
        const CString absolute = path.MakeAbsolute(m_folder.GetString());
        if (!absolute.IsEmpty())
            return absolute;
    }
    // A path with a drive or from the root is used as it stands; a bare name
    // lies in the sfz folder.
    else if (!path.GetDrive().IsEmpty() || (!value.empty() && (value[0] == '\\' || value[0] == '/')))
    {
        return value.c_str();
    }
    CString joined = m_folder;
    joined += value.c_str();
    return joined;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstSFZ", &CreateInst<CInstSFZ> },      // 489
};
}

void RegisterSfzKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
