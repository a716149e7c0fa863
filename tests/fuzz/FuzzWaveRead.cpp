// libFuzzer target: any bytes as a wave file, opened through CWaveFile and
// read and converted as the loaders do, then through the fixed-layout
// reader, the "smpl" loop reader and the "vawt" reader, as sfz text (sample
// names resolved under /tmp) and as a note name. All must end cleanly
// (loaded or refused), whatever the input.
#include "components/wave/InstSfz.h"
#include "components/wave/InstWavetableFile.h"
#include "platform/wave/WaveFile.h"
#include "platform/wave/WaveSamples.h"
#include "FuzzScratchFile.h"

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
    if (!WriteScratchFile(path, pData, size))
        return 0;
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
    CSampleLoop loop;
    ReadSampleLoop(path.c_str(), &loop);
    int32_t waveSize = 0, waveCount = 0;
    std::vector<float> waves;
    ReadVawtFile(path, &waveSize, &waveCount, &waves);
    const std::string text(reinterpret_cast<const char*>(pData), size);
    ParseSfzNote(text.substr(0, 8).c_str());
    CSfzParser sfz("\\tmp\\");
    sfz.Parse(text);
    return 0;
}
