// The band-limited sawtooth and triangle tables: contents, table files,
// the no-table-file flag and the rebuild of a damaged file.
#include "settings/AppFolders.h"
#include "asm/WaveTables.h"
#include "audio/OscTables.h"
#include "core/PitchTables.h"
#include "platform/mem/LowMemory.h"
#include "tests/components/stream/OscTestFolder.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{

struct COscTableCase
{
    const char* name;
    void (*load)();
    const float* (*get)();
    const float* (*loadGuarded)();
    CString (*path)();
    const char* fileName;
    bool cosine;        // row 1 is a cosine (triangle) or a sine (saw)
    double peak;        // the unscaled table's largest value
};

void PrintTo(const COscTableCase& c, std::ostream* os)
{
    PrintFields(os, c.name);
}

// Saw: the partial sums of sin(kx)/k peak near the Gibbs value Si(pi); the
// triangle's odd cosines 1/t^2 peak at x = 0 with the sum up to t = 509.
double TrianglePeak()
{
    double sum = 0.0;
    for (int t = 1; t <= 509; t += 2)
        sum += 1.0 / (double(t) * t);
    return sum;
}

const COscTableCase kTables[] = {
    { "Saw", &LoadSawTable, &GetSawTable, &LoadSawGuardedTable, &GetSawTablePath, "saw2KtableVQ.dat", false, 1.8519370 },
    { "Triangle", &LoadTriTable, &GetTriTable, &LoadTriGuardedTable, &GetTriTablePath, "tri2KtableVQ.dat", true, TrianglePeak() },
};

std::vector<float> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<float> data(kOscTableBytes / sizeof(float) + 1);
    in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size() * sizeof(float)));
    data.resize(size_t(in.gcount()) / sizeof(float));
    return data;
}

void WriteFile(const std::string& path, const std::vector<float>& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size() * sizeof(float)));
}

std::vector<float> Copy(const float* p)
{
    return std::vector<float>(p, p + kOscTableBytes / sizeof(float));
}

class OscTableTest : public ::testing::TestWithParam<COscTableCase>
{
protected:
    void SetUp() override
    {
        m_file = OscTestFolder() + "/" + GetParam().fileName;
        SetTablesInMemory(false);
    }
    void TearDown() override { SetTablesInMemory(false); }

    // A fresh load, as at the next start of the program.
    const float* Reload()
    {
        FreeWaveTables();
        GetParam().load();
        return GetParam().get();
    }

    std::string m_file;
};

TEST_P(OscTableTest, ComputedTableHasSilentRowZeroScaledRowOneAndPeakOne)
{
    std::filesystem::remove(m_file);
    const float* pTable = Reload();
    ASSERT_NE(nullptr, pTable);
    EXPECT_EQ(LowAddress32(pTable), GetWaveTableAddress(GetParam().cosine ? waveTableTriangle : waveTableSawtooth));
    for (int s = 0; s < kOscTableRowSamples; s++)
        ASSERT_EQ(0.0f, pTable[s]) << "row 0, sample " << s;

    // Row 1 is one period of the fundamental times 1/M; M is near the
    // analytic peak of the partial sums (the table samples it on a grid).
    const float* pRow1 = pTable + kOscTableRowSamples;
    const double scale = GetParam().cosine ? pRow1[0] : pRow1[kOscTableRowSamples / 4];
    EXPECT_NEAR(1.0 / GetParam().peak, scale, 0.005 / GetParam().peak);
    for (int s = 0; s < kOscTableRowSamples; s++)
    {
        const double angle = 2.0 * M_PI * s / kOscTableRowSamples;
        const double expected = (GetParam().cosine ? std::cos(angle) : std::sin(angle)) * scale;
        ASSERT_NEAR(expected, pRow1[s], 1e-6) << "row 1, sample " << s;
    }
    const float* pEnd = pTable + kOscTableBytes / sizeof(float);
    EXPECT_NEAR(1.0f, *std::max_element(pTable, pEnd), 1.2e-7f);
}

// The builder the tables had before they were summed four samples a step,
// kept as the reference: rows are running float sums of harmonic h's term
// (h or 2h - 1, 1/h or 1/(2h - 1)^2) read from the sine or cosine table at
// (32 * number * s) mod its size, then all scaled to a peak of 1.
std::vector<float> FormerTable(bool oddHarmonics)
{
    const float* pTrig = oddHarmonics ? GetCosineTable() : GetSineTable();
    std::vector<float> data(kOscTableBytes / sizeof(float), 0.0f);
    float peak = 0.0f;
    for (int h = 1; h < kOscTableRows; h++)
    {
        const int number = oddHarmonics ? 2 * h - 1 : h;
        const float amplitude = oddHarmonics ? 1.0f / float(number * number) : 1.0f / float(number);
        for (int s = 0; s < kOscTableRowSamples; s++)
        {
            float& value = data[size_t(h) * kOscTableRowSamples + size_t(s)];
            value = data[size_t(h - 1) * kOscTableRowSamples + size_t(s)]
                + amplitude * pTrig[(32 * number * s) & (kSineTableSize - 1)];
            if (value > peak)
                peak = value;
        }
    }
    const float scale = 1.0f / peak;
    for (float& value : data)
        value *= scale;
    return data;
}

TEST_P(OscTableTest, ComputedTableIsTheFormerBuildersBitForBit)
{
    std::filesystem::remove(m_file);
    const std::vector<float> table = Copy(Reload());
    const std::vector<float> former = FormerTable(GetParam().cosine);
    for (size_t i = 0; i < former.size(); i++)
        ASSERT_EQ(0, std::memcmp(&former[i], &table[i], sizeof(float))) << "element " << i;
    std::filesystem::remove(m_file);
}

TEST_P(OscTableTest, FileIsWrittenWholeAndReadBackAtTheNextStart)
{
    std::filesystem::remove(m_file);
    const std::vector<float> computed = Copy(Reload());
    ASSERT_EQ(kOscTableBytes, std::filesystem::file_size(m_file));
    // The file format: 256 rows of 2048 floats, whatever the constant says.
    EXPECT_EQ(std::uintmax_t(2097152), std::filesystem::file_size(m_file));
    EXPECT_EQ(computed, ReadFile(m_file));
    EXPECT_EQ(SystemPathFromPosix(m_file), GetParam().path());

    // A file that holds a table as the builder makes it is taken as it
    // stands: rounding a little apart (here one value 2e-6 off) is no damage.
    std::vector<float> marked = computed;
    marked[100 * kOscTableRowSamples + 7] += 2e-6f;
    WriteFile(m_file, marked);
    EXPECT_EQ(marked, Copy(Reload()));
    std::filesystem::remove(m_file);
}

// The guarded form: every row whole at its stride, its first sample again
// after its last, so that each sample's next one of its row follows it; in
// low memory; a table loaded afresh (here from a file with one value
// changed) gets a guarded form built from it, not the one of the table
// before.
TEST_P(OscTableTest, GuardedFormHoldsEachSampleBeforeTheNextOfItsRow)
{
    std::filesystem::remove(m_file);
    std::vector<float> table = Copy(Reload());
    for (int round = 0; round < 2; round++)
    {
        SCOPED_TRACE(round == 0 ? "computed table" : "table read from a changed file");
        const float* pGuarded = GetParam().loadGuarded();
        ASSERT_NE(nullptr, pGuarded);
        EXPECT_TRUE(IsLowAddress(pGuarded, kOscGuardedTableBytes));
        EXPECT_EQ(pGuarded, GetParam().loadGuarded());
        for (int row = 0; row < kOscTableRows; row++)
        {
            const size_t first = size_t(row) * kOscTableRowSamples;
            for (int s = 0; s < kOscTableRowSamples; s++)
            {
                const float pair[2] = { table[first + size_t(s)], table[first + size_t((s + 1) % kOscTableRowSamples)] };
                const float* pAt = pGuarded + size_t(row) * kOscGuardedRowFloats + size_t(s);
                ASSERT_EQ(0, std::memcmp(pair, pAt, sizeof pair))
                    << "row " << row << ", sample " << s;
            }
        }
        table[7 * kOscTableRowSamples + kOscTableRowSamples - 1] += 2e-6f;
        WriteFile(m_file, table);
        ASSERT_EQ(table, Copy(Reload()));
    }
    std::filesystem::remove(m_file);
}

// Damage that keeps the file's length: the values are checked as they are
// read, and a file that fails is rebuilt and written again.
struct CTableDamage
{
    const char* name;
    void (*damage)(std::vector<float>& table);
};

const CTableDamage kTableDamages[] = {
    { "NaN", [](std::vector<float>& t) { t[200 * kOscTableRowSamples + 5] = std::nanf(""); } },
    { "infinity", [](std::vector<float>& t) { t[3 * kOscTableRowSamples] = -INFINITY; } },
    { "huge peak", [](std::vector<float>& t) { t[255 * kOscTableRowSamples + 2047] = 1e30f; } },
    { "value just out of range", [](std::vector<float>& t) { t[17 * kOscTableRowSamples + 9] = 1.01f; } },
    { "sound in row 0", [](std::vector<float>& t) { t[1000] = 1e-3f; } },
    { "a row that is not the row before plus its harmonic",
      [](std::vector<float>& t) { t[128 * kOscTableRowSamples + 64] += 1e-3f; } },
    { "rows swapped", [](std::vector<float>& t)
      {
          std::swap_ranges(t.begin() + 40 * kOscTableRowSamples, t.begin() + 41 * kOscTableRowSamples,
                           t.begin() + 41 * kOscTableRowSamples);
      } },
    { "scaled to half", [](std::vector<float>& t) { for (float& x : t) x *= 0.5f; } },
    { "all zero", [](std::vector<float>& t) { std::fill(t.begin(), t.end(), 0.0f); } },
    { "bytes of noise", [](std::vector<float>& t)
      {
          uint32_t seed = 1;
          for (float& x : t)
          {
              seed = seed * 1103515245u + 12345u;
              std::memcpy(&x, &seed, sizeof x);
          }
      } },
};

TEST_P(OscTableTest, FileWithDamagedValuesIsRecomputedAndWrittenAgain)
{
    std::filesystem::remove(m_file);
    const std::vector<float> computed = Copy(Reload());
    for (const CTableDamage& d : kTableDamages)
    {
        std::vector<float> damaged = computed;
        d.damage(damaged);
        ASSERT_NE(computed, damaged) << d.name;
        WriteFile(m_file, damaged);
        EXPECT_EQ(computed, Copy(Reload())) << d.name;
        EXPECT_EQ(computed, ReadFile(m_file)) << d.name;
    }
    std::filesystem::remove(m_file);
}

TEST_P(OscTableTest, FileOfWrongLengthIsRecomputedAndWrittenAgain)
{
    std::filesystem::remove(m_file);
    const std::vector<float> computed = Copy(Reload());
    for (size_t length : { size_t(0), size_t(1000), kOscTableBytes / sizeof(float) - 1,
                           kOscTableBytes / sizeof(float) + 1 })
    {
        std::vector<float> damaged(length, 7.0f);
        WriteFile(m_file, damaged);
        EXPECT_EQ(computed, Copy(Reload())) << length << " floats";
        EXPECT_EQ(kOscTableBytes, std::filesystem::file_size(m_file)) << length << " floats";
        EXPECT_EQ(computed, ReadFile(m_file));
    }
    std::filesystem::remove(m_file);
}

TEST_P(OscTableTest, NoTableFileFlagNeitherReadsNorWrites)
{
    std::filesystem::remove(m_file);
    const std::vector<float> computed = Copy(Reload());
    std::filesystem::remove(m_file);

    SetTablesInMemory(true);
    EXPECT_EQ(computed, Copy(Reload()));
    EXPECT_FALSE(std::filesystem::exists(m_file));

    // Nor is a file that is there read.
    std::vector<float> other(kOscTableBytes / sizeof(float), 0.5f);
    WriteFile(m_file, other);
    EXPECT_EQ(computed, Copy(Reload()));
    EXPECT_EQ(other, ReadFile(m_file));
    std::filesystem::remove(m_file);
}

TEST_P(OscTableTest, MissingOrUnknownFolderStillGivesTheTable)
{
    const CString saved = GetAppPath();
    // A folder that does not exist, and no program path at all (which must
    // not send the file to the file-system root).
    for (const CString& appPath : { SystemPathFromPosix(OscTestFolder() + "/missing/folder/runtime"), CString() })
    {
        SetAppPath(appPath);
        const float* pTable = Reload();
        SetAppPath(saved);
        ASSERT_NE(nullptr, pTable);
        EXPECT_NEAR(1.0f, *std::max_element(pTable, pTable + kOscTableBytes / sizeof(float)), 1.2e-7f);
        EXPECT_FALSE(std::filesystem::exists(std::string("/") + GetParam().fileName));
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, OscTableTest, ::testing::ValuesIn(kTables), RowName());

}
