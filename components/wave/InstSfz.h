// SFZ Parser (489): reads an sfz sample-definition file into parallel
// arrays, one entry per region, offered by name on its Bus output; loop
// points come from each sample's "smpl" chunk when the file has one.
#pragma once
#include "core/Inst.h"

#include <array>
#include <list>
#include <string>
#include <vector>

class CInstFactory;

// The integer fields of a region, in the order of their output arrays.
enum ESfzInt
{
    sfzLoChan, sfzHiChan, sfzLoKey, sfzHiKey, sfzLoVel, sfzHiVel, sfzLoopStart, sfzLoopEnd, sfzLoopMode,
    sfzLoopCount, sfzTranspose, sfzTune, sfzKeyCenter, sfzKeyTrack, sfzIntCount
};
// The float fields: "volume" to "effect2"; every one but the last has an array.
constexpr int kSfzFloatCount = 25;

// One region, also the group settings that regions start from.
struct SfzRegion
{
    SfzRegion();

    int32_t empty = 1;              // 0 once an opcode was applied
    CString sample;                 // resolved path
    std::array<int32_t, sfzIntCount> ints;
    std::array<float, kSfzFloatCount> floats;
};

// A note name (c4 = 60, a#3 = 58, db4 = 61) or a number.
int ParseSfzNote(const char* value);

// The first loop of the last "smpl" chunk of a wave file: type, start and
// end + 1. False when the file cannot be read, is no RIFF/WAVE file or has
// no loop; a chunk that would not move the scan forward ends it.
struct CSampleLoop
{
    int32_t type = 0;
    int32_t start = 0;
    int32_t end = 0;                // one past the last looped sample
};
bool ReadSampleLoop(const char* path, CSampleLoop* pLoop);

// The text of an sfz file into regions, in file order: sample paths are
// resolved against folder (drive and directory) and their loops read.
class CSfzParser
{
public:
    explicit CSfzParser(const CString& folder) : m_folder(folder) {}

    // False when a sample name never reaches ".wav" on its line; the
    // regions are then empty.
    bool Parse(const std::string& text);
    const std::vector<SfzRegion>& GetRegions() const { return m_regions; }

private:
    using CTokens = std::list<std::string>;

    bool ParseTokens(CTokens& tokens);
    bool ParseSection(CTokens& tokens, SfzRegion& record);
    bool ParseOpcodeToken(const std::string& token, CTokens& tokens, SfzRegion& record);
    void ApplyOpcode(const std::string& name, const std::string& value, SfzRegion& record);
    CString ResolveSamplePath(const std::string& value) const;

    CString m_folder;
    SfzRegion m_group;              // what the next region starts from
    std::vector<SfzRegion> m_regions;
};

class CInstSFZ : public CInst
{
public:
    using CInst::CInst;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int R2L_GetInt(uint32_t, int) override { return m_result; }
    StringVector* R2L_BusGetStringArray(CString name, uint32_t triggerId, int outIndex) override;
    IntVector* R2L_BusGetIntArray(CString name, uint32_t triggerId, int outIndex) override;
    FloatVector* R2L_BusGetFloatArray(CString name, uint32_t triggerId, int outIndex) override;
    void R2L_BusGetNames(uint32_t passId, CStringArray* pNames, int outIndex) override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    CString GetDisplayName() override { return "SFZ Parser"; }
    CString GetDescription() override
    {
        return "Parses an sfz sample definition file and extracts data for each region. The data is ouput as a "
               "collection of arrays with each index refering to a specific region";
    }

    // 0 success, 1 bad file, 2 parse failure.
    enum EResult
    {
        sfzOk = 0,
        sfzBadFile = 1,
        sfzParseFailed = 2,
    };
    const std::vector<SfzRegion>& GetRegions() const { return m_regions; }

private:
    void LoadSfzFile();
    void Reset();
    void BuildArrays();

    StringVector m_samples;
    std::array<IntVector, sfzIntCount> m_intArrays;
    std::array<FloatVector, kSfzFloatCount - 1> m_floatArrays;
    CString m_path;
    CString m_folder;               // drive and directory of m_path
    int32_t m_result = sfzOk;
    std::vector<SfzRegion> m_regions;
};

void RegisterSfzKinds(CInstFactory& factory);
