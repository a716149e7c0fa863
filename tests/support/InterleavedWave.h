// Wave files of interleaved 32-bit float frames through libsndfile, for the
// programs that set our renders beside an outside tool's (lv2apply).
#pragma once
#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

// False when the file cannot be written whole.
inline bool WriteInterleavedWave(const std::string& path, const std::vector<float>& samples, int channels, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* pFile = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!pFile)
        return false;
    const sf_count_t frames = sf_count_t(samples.size() / size_t(channels));
    const bool whole = sf_writef_float(pFile, samples.data(), frames) == frames;
    return sf_close(pFile) == 0 && whole;
}

// The frames read, empty when the file does not open; *pChannels its channels.
inline std::vector<float> ReadInterleavedWave(const std::string& path, int* pChannels)
{
    SF_INFO info{};
    SNDFILE* pFile = sf_open(path.c_str(), SFM_READ, &info);
    *pChannels = 0;
    if (!pFile)
        return {};
    std::vector<float> samples(size_t(info.frames) * size_t(info.channels));
    samples.resize(size_t(sf_readf_float(pFile, samples.data(), info.frames)) * size_t(info.channels));
    sf_close(pFile);
    *pChannels = info.channels;
    return samples;
}

// seconds of a sine of frequency Hz at amplitude, the same on both sides of
// interleaved stereo frames.
inline std::vector<float> StereoSineFrames(double frequency, double seconds, int rate, double amplitude)
{
    const size_t frames = size_t(seconds * rate);
    std::vector<float> samples(frames * 2);
    for (size_t i = 0; i < frames; i++)
    {
        const float v = float(amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate));
        samples[i * 2] = v;
        samples[i * 2 + 1] = v;
    }
    return samples;
}
