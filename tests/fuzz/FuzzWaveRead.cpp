// libFuzzer target: any bytes as a wave file, opened through CWaveFile and
// read and converted as the loaders do, then through the fixed-layout
// reader. Both must end cleanly (loaded or refused), whatever the input.
#include "platform/wave/WaveFile.h"
#include "platform/wave/WaveSamples.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string ScratchPath()
{
    return "/tmp/fuzz-wave-" + std::to_string(getpid()) + ".wav";
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static const std::string path = ScratchPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(pData, 1, size, f);
    std::fclose(f);
    CWaveFile file;
    if (file.Open(path.c_str()) == kWaveOk && IsConvertibleDepth(file.GetFormat()->bitsPerSample))
    {
        std::vector<uint8_t> raw(file.GetSize());
        uint32_t read = 0;
        if (file.Rewind() == kWaveOk && file.Read(raw.data(), uint32_t(raw.size()), &read) == kWaveOk)
        {
            const int bits = file.GetFormat()->bitsPerSample;
            std::vector<float> values(read / uint32_t(bits / 8));
            ConvertWaveSamples(raw.data(), values.size(), bits, file.GetFormat()->formatTag, values.data());
        }
    }
    CFixedWave fixed;
    ReadWaveFileFixed(path.c_str(), &fixed);
    return 0;
}
