// The note and sine tables: filled once, by repeated products of the
// semitone ratio and by the sine and cosine of i * 2 pi / 65536 (the
// library's values rounded to float).
#include "core/PitchTables.h"

#include "platform/mem/LowMemory.h"

#include <atomic>
#include <cmath>
#include <mutex>

namespace
{

std::mutex s_tableLock;
std::atomic<bool> s_filled { false };
double* s_pNotes = nullptr;         // low memory, owned
float* s_pSine = nullptr;           // low memory, owned: kTrigBlockBytes
float* s_pCosine = nullptr;         // in s_pSine's block, after the sine table

// Exactly the two tables: every program that plays builds them at start, so
// each byte more is resident for the whole run.
constexpr size_t kTrigBlockBytes = 2 * kSineTableSize * sizeof(float);

void FillNotes(double* pNotes)
{
    // Repeated multiplication and division by the ratio, as stored tables
    // and generated code expect, not a power per entry.
    const double ratio = std::pow(2.0, 1.0 / 12.0);
    pNotes[69] = 440.0;
    for (int n = 70; n < kNoteTableSize; n++)
        pNotes[n] = pNotes[n - 1] * ratio;
    for (int n = 68; n >= 0; n--)
        pNotes[n] = pNotes[n + 1] / ratio;
}

// Entry i's angle, exactly as the tables have always been computed.
double SineAngle(int i)
{
    return static_cast<double>(static_cast<float>(i)) * 6.283185307179586 * 0.0000152587890625;
}

// Entries are float(sin(angle)) and float(cos(angle)) of the double
// library functions. 2 x 65536 library calls are a sixth of a bench's
// start-up, so most entries are taken from the angle sum instead:
// sin(a + b) and cos(a + b) with a the angle of the entry that starts the
// block of kSineBlock (two library calls a block) and b = angle - a, exact
// by Sterbenz's lemma (a <= angle <= 2a, or a = 0), whose sine and cosine
// short Taylor series give to far below a double's rounding (|b| < 0.025).
// The sum differs from the library's double by a few units of 2^-53 at
// most; where the float it rounds to could differ (a value within
// kSineSlack of a float's rounding boundary), the library is asked.
// Either way the entry is the float the library's value rounds to.
constexpr int kSineBlock = 256;
constexpr double kSineSlack = 1.0 / 70368744177664.0;     // 2^-46

float FloatFromSum(double sum, double exact(double), double angle)
{
    const float low = static_cast<float>(sum - kSineSlack);
    const float high = static_cast<float>(sum + kSineSlack);
    return low == high ? low : static_cast<float>(exact(angle));
}

double Sine(double x) { return std::sin(x); }
double Cosine(double x) { return std::cos(x); }

void FillSines(float* pSine, float* pCosine)
{
    for (int first = 0; first < kSineTableSize; first += kSineBlock)
    {
        const double a = SineAngle(first);
        const double sinA = std::sin(a);
        const double cosA = std::cos(a);
        pSine[first] = static_cast<float>(sinA);
        pCosine[first] = static_cast<float>(cosA);
        for (int i = first + 1; i < first + kSineBlock; i++)
        {
            const double angle = SineAngle(i);
            const double b = angle - a;
            const double b2 = b * b;
            const double sinB = b + b * b2 * (-1.0 / 6 + b2 * (1.0 / 120 + b2 * (-1.0 / 5040 + b2 * (1.0 / 362880))));
            const double cosB = 1.0 + b2 * (-1.0 / 2 + b2 * (1.0 / 24 + b2 * (-1.0 / 720 + b2 * (1.0 / 40320))));
            pSine[i] = FloatFromSum(sinA * cosB + cosA * sinB, Sine, angle);
            pCosine[i] = FloatFromSum(cosA * cosB - sinA * sinB, Cosine, angle);
        }
    }
}

}

void InitPitchAndSineTables()
{
    if (s_filled.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(s_tableLock);
    if (s_filled.load(std::memory_order_relaxed))
        return;
    if (!s_pNotes)
        s_pNotes = static_cast<double*>(LowAlloc(kNoteTableSize * sizeof(double)));
    if (!s_pSine)
    {
        // Both tables in one block of their own size. A block of a large
        // page's size took one page fault to fill, not 128, but kept 2 MB
        // resident for 512 KB of tables: a quarter of a small program's
        // memory, for a fraction of a millisecond once per process.
        s_pSine = static_cast<float*>(LowAlloc(kTrigBlockBytes));
        s_pCosine = s_pSine + kSineTableSize;
    }
    FillNotes(s_pNotes);
    FillSines(s_pSine, s_pCosine);
    s_filled.store(true, std::memory_order_release);
}

void FreePitchAndSineTables()
{
    std::lock_guard<std::mutex> lock(s_tableLock);
    s_filled.store(false, std::memory_order_release);
    LowFree(s_pNotes);
    LowFree(s_pSine);           // the cosine table's block too
    s_pNotes = nullptr;
    s_pSine = nullptr;
    s_pCosine = nullptr;
}

const double* GetNoteFrequencyTable()
{
    return s_filled.load(std::memory_order_acquire) ? s_pNotes : nullptr;
}

const float* GetSineTable()
{
    return s_filled.load(std::memory_order_acquire) ? s_pSine : nullptr;
}

const float* GetCosineTable()
{
    return s_filled.load(std::memory_order_acquire) ? s_pCosine : nullptr;
}
