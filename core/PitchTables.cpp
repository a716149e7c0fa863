// The note and sine tables: filled once, by repeated products of the
// semitone ratio and by the sine and cosine of i * 2 pi / 65536.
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
float* s_pSine = nullptr;
float* s_pCosine = nullptr;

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

void FillSines(float* pSine, float* pCosine)
{
    for (int i = 0; i < kSineTableSize; i++)
    {
        const double theta = static_cast<double>(static_cast<float>(i)) * 6.283185307179586 * 0.0000152587890625;
        pSine[i] = static_cast<float>(std::sin(theta));
        pCosine[i] = static_cast<float>(std::cos(theta));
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
        s_pSine = static_cast<float*>(LowAlloc(kSineTableSize * sizeof(float)));
    if (!s_pCosine)
        s_pCosine = static_cast<float*>(LowAlloc(kSineTableSize * sizeof(float)));
    FillNotes(s_pNotes);
    FillSines(s_pSine, s_pCosine);
    s_filled.store(true, std::memory_order_release);
}

void FreePitchAndSineTables()
{
    std::lock_guard<std::mutex> lock(s_tableLock);
    s_filled.store(false, std::memory_order_release);
    LowFree(s_pNotes);
    LowFree(s_pSine);
    LowFree(s_pCosine);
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
