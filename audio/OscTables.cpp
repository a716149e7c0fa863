// Building, reading and writing the band-limited sawtooth and triangle
// tables, and registering their addresses. The oscillators that read them
// are in components/stream.
#include "audio/OscTables.h"

#include "settings/AppFolders.h"
#include "asm/WaveTables.h"
#include "core/PitchTables.h"
#include "platform/base/Exception.h"
#include "platform/file/File.h"
#include "platform/mem/LowMemory.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include <emmintrin.h>

namespace
{

constexpr int kTableFloats = kOscTableRows * kOscTableRowSamples;

// One table: its storage, its built flag and how it is computed.
struct COscTable
{
    const char* fileName;
    int waveTable;                  // EWaveTable code
    bool oddHarmonics;              // triangle: harmonics 1, 3, 5, ... with 1/t^2
    float* pData = nullptr;         // low memory, owned
    std::atomic<bool> built { false };
    float* pGuarded = nullptr;      // the guarded form (see LoadSawGuardedTable), low memory, owned
    std::atomic<bool> guardedBuilt { false };
};

std::mutex s_lock;
std::atomic<bool> s_tablesInMemory { false };
COscTable s_saw { "\\saw2KtableVQ.dat", waveTableSawtooth, false };
COscTable s_tri { "\\tri2KtableVQ.dat", waveTableTriangle, true };

// Row h adds harmonic h's term: the sawtooth's harmonic h with 1/h, the
// triangle's odd harmonic 2h - 1 with 1/(2h - 1)^2.
struct CHarmonic
{
    int number;
    float amplitude;
};

CHarmonic HarmonicOfRow(const COscTable& table, int h)
{
    const int number = table.oddHarmonics ? 2 * h - 1 : h;
    const float amplitude = table.oddHarmonics ? 1.0f / float(number * number) : 1.0f / float(number);
    return { number, amplitude };
}

// The harmonic's sine (or cosine) at sample s of a row's period.
float TrigAt(const float* pTrig, int number, int s)
{
    return pTrig[(32 * number * s) & (kSineTableSize - 1)];
}

const float* TrigTable(const COscTable& table)
{
    return table.oddHarmonics ? GetCosineTable() : GetSineTable();
}

// Rows are running float sums over the harmonics in increasing order, so
// row r is row r - 1 plus harmonic r's term, then all is scaled to a peak
// of 1. The peak is taken while the rows are summed (row 0's zeros
// included), so the table is walked twice, not four times: it is built at
// start-up, and a pass over its 2 MB costs more in cache misses than in
// arithmetic.
void ComputeTable(const COscTable& table)
{
    const float* pTrig = TrigTable(table);
    float* pData = table.pData;
    std::memset(pData, 0, kOscTableRowSamples * sizeof(float));
    // Four samples a step, each lane's sum exactly the scalar one (a product
    // and a sum per sample); each lane keeps its own peak, and the largest
    // of the four is the peak of the whole.
    __m128 peaks = _mm_setzero_ps();
    for (int h = 1; h < kOscTableRows; h++)
    {
        const CHarmonic harmonic = HarmonicOfRow(table, h);
        const float* pPrev = pData + (h - 1) * kOscTableRowSamples;
        float* pRow = pData + h * kOscTableRowSamples;
        const __m128 amplitude = _mm_set1_ps(harmonic.amplitude);
        // TrigAt's index of sample s, advanced by the harmonic's step.
        const int step = 32 * harmonic.number;
        constexpr int mask = kSineTableSize - 1;
        int index = 0;
        for (int s = 0; s < kOscTableRowSamples; s += 4)
        {
            const __m128 trig = _mm_setr_ps(pTrig[index], pTrig[(index + step) & mask],
                                            pTrig[(index + 2 * step) & mask], pTrig[(index + 3 * step) & mask]);
            index = (index + 4 * step) & mask;
            const __m128 value = _mm_add_ps(_mm_loadu_ps(pPrev + s), _mm_mul_ps(amplitude, trig));
            _mm_storeu_ps(pRow + s, value);
            peaks = _mm_max_ps(value, peaks);
        }
    }
    peaks = _mm_max_ps(peaks, _mm_movehl_ps(peaks, peaks));
    peaks = _mm_max_ps(peaks, _mm_shuffle_ps(peaks, peaks, 1));
    const float peak = _mm_cvtss_f32(peaks);
    const float scale = 1.0f / peak;
    for (int i = 0; i < kTableFloats; i++)
        pData[i] *= scale;
}

// How far a value read from a file may stray from what ComputeTable makes:
// float rounding of the running sums and of the scaling stays far below it
// (a table built in double precision passes too); a damaged value does not.
constexpr float kTableTolerance = 1e-5f;

bool IsNear(float value, float expected)
{
    // Written so that a NaN fails.
    return std::fabs(value - expected) <= kTableTolerance;
}

// True when the values of a table read from a file are ones ComputeTable
// makes: all finite and within [-1, 1], row 0 silent, every row r the row
// before plus harmonic r's term at the table's scale (read from the
// fundamental's crest in row 1), the peak 1. A file of the right length can
// hold anything; the oscillators would play NaNs or huge peaks from it.
bool IsBuiltTable(const COscTable& table, const float* pData)
{
    for (int i = 0; i < kTableFloats; i++)
        if (!std::isfinite(pData[i]) || std::fabs(pData[i]) > 1.0f + kTableTolerance)
            return false;
    for (int s = 0; s < kOscTableRowSamples; s++)
        if (pData[s] != 0.0f)
            return false;
    const float* pTrig = TrigTable(table);
    // Sample 0 of the cosine, a quarter period into the sine: both 1.
    const int crest = table.oddHarmonics ? 0 : kOscTableRowSamples / 4;
    const float scale = pData[kOscTableRowSamples + crest] / TrigAt(pTrig, 1, crest);
    if (!(scale > 0.0f))
        return false;
    float peak = -1000.0f;
    for (int h = 1; h < kOscTableRows; h++)
    {
        const CHarmonic harmonic = HarmonicOfRow(table, h);
        const float* pPrev = pData + (h - 1) * kOscTableRowSamples;
        const float* pRow = pData + h * kOscTableRowSamples;
        for (int s = 0; s < kOscTableRowSamples; s++)
        {
            if (!IsNear(pRow[s] - pPrev[s], scale * harmonic.amplitude * TrigAt(pTrig, harmonic.number, s)))
                return false;
            peak = std::max(peak, pRow[s]);
        }
    }
    return IsNear(peak, 1.0f);
}

// True when the file exists with exactly the table's length, was read
// whole and holds a table that ComputeTable could have made. Any other file
// is treated as missing, so a damaged file never leaves part of the table
// stale or wrong.
bool ReadTableFile(const COscTable& table, const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary))
        return false;
    try
    {
        if (file.GetLength() != kOscTableBytes)
            return false;
        return file.Read(table.pData, kOscTableBytes) == kOscTableBytes && IsBuiltTable(table, table.pData);
    }
    catch (const CException&)
    {
        return false;
    }
}

// Errors are swallowed: the computed table serves this run, and a partly
// written file has the wrong length (or wrong values) and is rebuilt by the
// next start.
void WriteTableFile(const CString& path, const float* pData)
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return;
    try
    {
        file.Write(pData, kOscTableBytes);
        file.Close();
    }
    catch (const CException&)
    {
    }
}

CString TablePath(const COscTable& table)
{
    return GetAppFolder() + table.fileName;
}

void LoadTable(COscTable& table)
{
    if (table.built.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(s_lock);
    if (table.built.load(std::memory_order_relaxed))
        return;
    InitPitchAndSineTables();
    if (!table.pData)
    {
        table.pData = static_cast<float*>(LowAlloc(kOscTableBytes));
        if (!table.pData)
            throw CMemoryException("Memory error");
    }
    // Without a known program folder the path would name the file-system
    // root: the table is then kept in memory only.
    const CString path = TablePath(table);
    const bool useFiles = !s_tablesInMemory.load() && !GetAppFolder().IsEmpty();
    if (!useFiles || !ReadTableFile(table, path))
    {
        ComputeTable(table);
        if (useFiles)
            WriteTableFile(path, table.pData);
    }
    SetWaveTableAddress(table.waveTable, LowAddress32(table.pData));
    table.built.store(true, std::memory_order_release);
}

// Every row copied whole, its first sample after its last.
void BuildGuardedRows(const float* pData, float* pOut)
{
    for (int row = 0; row < kOscTableRows; row++)
    {
        const float* pRow = pData + row * kOscTableRowSamples;
        float* pGuardedRow = pOut + row * kOscGuardedRowFloats;
        std::memcpy(pGuardedRow, pRow, kOscTableRowSamples * sizeof(float));
        pGuardedRow[kOscTableRowSamples] = pRow[0];
    }
}

const float* LoadGuarded(COscTable& table)
{
    if (table.guardedBuilt.load(std::memory_order_acquire))
        return table.pGuarded;
    LoadTable(table);
    std::lock_guard<std::mutex> lock(s_lock);
    if (!table.guardedBuilt.load(std::memory_order_relaxed))
    {
        if (!table.pGuarded)
        {
            table.pGuarded = static_cast<float*>(LowAlloc(kOscGuardedTableBytes));
            if (!table.pGuarded)
                throw CMemoryException("Memory error");
        }
        BuildGuardedRows(table.pData, table.pGuarded);
        table.guardedBuilt.store(true, std::memory_order_release);
    }
    return table.pGuarded;
}

void FreeTable(COscTable& table)
{
    table.built.store(false, std::memory_order_release);
    table.guardedBuilt.store(false, std::memory_order_release);
    SetWaveTableAddress(table.waveTable, 0);
    LowFree(table.pData);
    table.pData = nullptr;
    LowFree(table.pGuarded);
    table.pGuarded = nullptr;
}

}

void LoadSawTable()
{
    LoadTable(s_saw);
}

void LoadTriTable()
{
    LoadTable(s_tri);
}

const float* LoadSawGuardedTable()
{
    return LoadGuarded(s_saw);
}

const float* LoadTriGuardedTable()
{
    return LoadGuarded(s_tri);
}

void RegisterSineTable()
{
    InitPitchAndSineTables();
    std::lock_guard<std::mutex> lock(s_lock);
    SetWaveTableAddress(waveTableSine, LowAddress32(GetSineTable()));
}

void FreeWaveTables()
{
    std::lock_guard<std::mutex> lock(s_lock);
    FreeTable(s_saw);
    FreeTable(s_tri);
    SetWaveTableAddress(waveTableSine, 0);
    FreePitchAndSineTables();
}

const float* GetSawTable()
{
    return s_saw.built.load(std::memory_order_acquire) ? s_saw.pData : nullptr;
}

const float* GetTriTable()
{
    return s_tri.built.load(std::memory_order_acquire) ? s_tri.pData : nullptr;
}

void SetTablesInMemory(bool on)
{
    s_tablesInMemory.store(on);
}

bool GetTablesInMemory()
{
    return s_tablesInMemory.load();
}

CString GetSawTablePath()
{
    return TablePath(s_saw);
}

CString GetTriTablePath()
{
    return TablePath(s_tri);
}
