// Test support for rendered sound: letting a held offline render run to its
// end, reading the 32-bit float wave files that the offline driver writes,
// and measuring a signal at single frequencies. Nothing here writes sound.
#pragma once
#include "platform/audio/AudioDriverOffline.h"
#include "tests/support/BuildFolder.h"   // where rendered wave files are kept

#include <filesystem>
#include <vector>


// The offline driver's setup of the tests that measure its file: one
// second of two channels at 48 kHz in blocks of 512 frames into path, held
// until Release (the test builds its code after the driver started).
OfflineDriverSetup HeldOfflineSetup(const std::filesystem::path& path);

// Releases the held driver and waits (30 seconds at most) until its file
// at path is written; answers that file's first channel, empty when the
// render did not finish or the file does not read.
std::vector<float> FinishHeldRender(CAudioDriverOffline& driver, const std::filesystem::path& path);

// A wave file of 32-bit samples, one vector of samples per channel.
struct CFloatWave
{
    int format = 0;                         // 3: IEEE float
    int channels = 0;
    int sampleRate = 0;
    std::vector<std::vector<float>> samples;

    size_t GetFrameCount() const { return samples.empty() ? 0 : samples.front().size(); }
};

// Reads a wave file with the 44-byte header the offline driver writes: the
// samples are the whole frames after the header to the end of the file.
// False, with *pWave emptied, when the file cannot be read, is shorter than
// the header, or lacks "RIFF", "WAVEfmt " or a channel count.
bool ReadFloatWave(const std::filesystem::path& path, CFloatWave* pWave);

// The magnitude of the signal's component at frequency: one bin of its
// discrete Fourier transform divided by the number of samples (a sine of
// amplitude a at that frequency gives about a / 2). Any frequency, not only
// whole bins; Goertzel's recurrence.
double ToneMagnitude(const std::vector<float>& samples, double frequency, double sampleRate);

struct CTone
{
    double frequency = 0.0;
    double magnitude = -1.0;                // -1: no frequency was measured
};

// The loudest of the frequencies first, first + step, ... up to last by
// ToneMagnitude, leaving out skipped (a tone whose neighbours are measured;
// a negative value leaves out nothing).
CTone LoudestTone(const std::vector<float>& samples, double sampleRate, double first, double last, double step,
                  double skipped = -1.0);
