// The wave file reader and the single-frequency measures of the tests that
// render sound; see WaveAnalysis.h. No test cases here.
#include "tests/support/WaveAnalysis.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace
{

// Renders are set up to wait, released, read back from their file and measured at single
// frequencies. A test starts the driver with the held setup, builds its code and then calls
// FinishHeldRender, which lets the driver run, polls until it is done and hands back channel 0
// through ReadFloatWave. ToneMagnitude measures one frequency of such samples, and LoudestTone
// calls it over a grid of frequencies.
constexpr double kPi = 3.14159265358979323846;
constexpr size_t kHeaderBytes = 44;

int ReadLittleEndian(const std::vector<char>& bytes, size_t at, int count)
{
    uint32_t value = 0;
    // Goes from the highest byte down: 80 BB 00 00 gives 0x0000BB80, which is 48000. The uint8_t
    // cast keeps a negative char from setting the higher bits.
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | uint8_t(bytes[at + size_t(i)]);
    return int(value);
}

} // namespace

OfflineDriverSetup HeldOfflineSetup(const std::filesystem::path& path)
{
    OfflineDriverSetup setup;
    setup.filePath = path.string();
    setup.seconds = 1.0;
    setup.sampleRate = 48000.0;
    setup.outputs = 2;
    setup.blockSize = 512;
    setup.hold = true;
    return setup;
}

std::vector<float> FinishHeldRender(CAudioDriverOffline& driver, const std::filesystem::path& path)
{
    driver.Release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!driver.IsFinished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    CFloatWave wave;
    // The loop also ends at the deadline, so the driver is asked again before its file is read.
    if (!driver.IsFinished() || !ReadFloatWave(path, &wave) || wave.samples.empty())
        return {};
    return wave.samples[0];
}

bool ReadFloatWave(const std::filesystem::path& path, CFloatWave* pWave)
{
    *pWave = CFloatWave();
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The size is tested first, which keeps the compares and the header fields below inside the
    // buffer.
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVEfmt ", 8) != 0)
        return false;
    const int channels = ReadLittleEndian(bytes, 22, 2);
    if (channels <= 0)
        return false;
    pWave->format = ReadLittleEndian(bytes, 20, 2);
    pWave->channels = channels;
    pWave->sampleRate = ReadLittleEndian(bytes, 24, 4);
    const size_t frameBytes = sizeof(float) * size_t(channels);
    // A cut-off last frame is dropped: 100 bytes of stereo, 8 to a frame, give 12 frames.
    const size_t frames = (bytes.size() - kHeaderBytes) / frameBytes;
    pWave->samples.assign(size_t(channels), std::vector<float>(frames));
    for (size_t f = 0; f < frames; ++f)
    {
        for (size_t c = 0; c < size_t(channels); ++c)
            std::memcpy(&pWave->samples[c][f], bytes.data() + kHeaderBytes + f * frameBytes + c * sizeof(float),
                        sizeof(float));
    }
    return true;
}

double ToneMagnitude(const std::vector<float>& samples, double frequency, double sampleRate)
{
    if (samples.empty())
        return 0.0;
    const double coefficient = 2.0 * std::cos(2.0 * kPi * frequency / sampleRate);
    double s1 = 0.0;
    double s2 = 0.0;
    for (float x : samples)
    {
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Rounding may leave a silent signal's power a hair below zero.
    const double power = std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2);
    return std::sqrt(power) / double(samples.size());
}

CTone LoudestTone(const std::vector<float>& samples, double sampleRate, double first, double last, double step,
                  double skipped)
{
    CTone loudest;
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (!(step > 0.0))
        return loudest;
    // Counted in steps, so that the frequencies do not drift with the sum.
    for (int i = 0; first + i * step <= last + step / 2; ++i)
    {
        const double frequency = first + i * step;
        // Half a step of tolerance drops one grid point: with step 10 and skipped 440, 430 and 450
        // are still measured.
        if (skipped >= 0.0 && std::abs(frequency - skipped) < step / 2)
            continue;
        const double magnitude = ToneMagnitude(samples, frequency, sampleRate);
        // Of equal magnitudes the first stays. Silence measures 0, which still beats the initial
        // -1.
        if (magnitude > loudest.magnitude)
            loudest = CTone {frequency, magnitude};
    }
    return loudest;
}
