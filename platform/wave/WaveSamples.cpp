// Sample conversion, the fixed-layout wave reader and the saved file's bytes.
#include "platform/wave/WaveSamples.h"

#include "platform/file/File.h"
#include "platform/wave/LittleEndian.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The cast to int16_t brings the sign back: bytes FF FF combine to 65535 and come out as -1.
int32_t Int16At(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

int32_t Int32At(const uint8_t* p) { return static_cast<int32_t>(LoadLe32(p)); }

// Low byte first, whatever the host's byte order. Bits above the low 16 are dropped, so a caller
// limits its value beforehand.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutId(std::vector<uint8_t>& out, const char* id)
{
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<uint8_t>(id[i]));
}

// x scaled, then limited to the int32 range (NaN gives 0).
int32_t Saturated(double scaled)
{
    // Must come before the limits: NaN fails both comparisons and would reach the cast, which is
    // undefined for it, as for a double outside the int32 range.
    if (std::isnan(scaled))
        return 0;
    if (scaled >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (scaled <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(scaled);     // toward zero
}

// The nearest integer (halves upward), saturated. Adding one half and then
// truncating toward zero would move every negative sample one step toward
// zero, so a saved file would not read back as the values it was given.
int32_t Rounded(double scaled)
{
    // With floor, -2.0 becomes -1.5 and then -2, where truncation would give -1; 2.5 gives 3 and
    // -2.5 gives -2.
    return Saturated(std::floor(scaled + 0.5));
}

// A short read counts as a failure. A CException from the file passes through these helpers and is
// turned into a status in ReadWaveFileFixed.
bool ReadBytes(CFile& file, void* pOut, size_t n) { return file.Read(pOut, n) == n; }

bool ReadU32(CFile& file, uint32_t* pOut)
{
    uint8_t b[4];
    if (!ReadBytes(file, b, 4))
        return false;
    *pOut = static_cast<uint32_t>(Int32At(b));
    return true;
}

bool ReadU16(CFile& file, uint16_t* pOut)
{
    uint8_t b[2];
    if (!ReadBytes(file, b, 2))
        return false;
    *pOut = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

int ReadFixedLayout(CFile& f, CFixedWave* pOut)
{
    char riff[4], wave[4], fmt[4], data[4];
    uint32_t riffSize = 0, fmtSize = 0, rate = 0, byteRate = 0, dataSize = 0;
    uint16_t tag = 0, channels = 0, align = 0, bits = 0;
    // The reads run left to right in the order of the fields in the file, so they must not be
    // rearranged. The RIFF size, byte rate and block align are read only to move past them.
    if (!ReadBytes(f, riff, 4) || !ReadU32(f, &riffSize) || !ReadBytes(f, wave, 4) || !ReadBytes(f, fmt, 4)
        || !ReadU32(f, &fmtSize) || !ReadU16(f, &tag) || !ReadU16(f, &channels) || !ReadU32(f, &rate)
        || !ReadU32(f, &byteRate) || !ReadU16(f, &align) || !ReadU16(f, &bits))
        return kWaveBadFile;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(wave, "WAVE", 4) != 0 || std::memcmp(fmt, "fmt ", 4) != 0)
        return kWaveBadFile;
    // The 16 bytes of the format record are already read. The 14 skipped are the 2 left of an
    // 18-byte record and a 12-byte "fact" chunk (id, size, one 32-bit count), as EncodeWaveFile
    // writes them.
    if (fmtSize == 18)
    {
        uint8_t skip[14];
        if (!ReadBytes(f, skip, sizeof(skip)))
            return kWaveBadFile;
    }
    if (!ReadBytes(f, data, 4) || !ReadU32(f, &dataSize) || std::memcmp(data, "data", 4) != 0 || channels == 0
        || bits == 0)
        return kWaveBadFile;
    // Counts single values, not frames, in 64 bits so that the product cannot overflow. The
    // division rounds down: 10 bytes at 24 bits give 80 / 24 = 3 values, and 9 bytes are read
    // below. A depth of zero was refused above.
    const uint64_t count = static_cast<uint64_t>(dataSize) * 8 / bits;
    if (count == 0 || count > 0x7FFFFFFF / 4)
        return kWaveBadFile;
    // Tested after the count, so a file without samples is kWaveBadFile whatever its depth.
    if (!IsConvertibleDepth(bits))
        return kWaveBadFormat;
    // The count is bounded by the bytes present: a short file is bad, and
    // nothing is allocated for what a damaged header merely announces.
    const size_t bytes = static_cast<size_t>(count * bits / 8);
    if (f.GetLength() - f.GetPosition() < bytes)
        return kWaveBadFile;
    std::vector<uint8_t> raw(bytes);
    if (!ReadBytes(f, raw.data(), bytes))
        return kWaveBadFile;
    // The output is first touched here, after the last check, so a refused file leaves it as it
    // was.
    pOut->channels = channels;
    // Limited so that a rate above the int range does not turn negative.
    pOut->sampleRate = static_cast<int>(std::min<uint32_t>(rate, 0x7FFFFFFF));
    pOut->samples.resize(static_cast<size_t>(count));
    ConvertWaveSamples(raw.data(), pOut->samples.size(), bits, tag, pOut->samples.data());
    return kWaveLoaded;
}
}

// ConvertWaveSamples has branches for just these depths; one added here needs a branch there, or
// its output is never written.
bool IsConvertibleDepth(int bitsPerSample)
{
    return bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
}

void ConvertWaveSamples(const uint8_t* pRaw, size_t count, int bits, int formatTag, float* pOut)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (bits == 16)
            pOut[i] = static_cast<float>(Int16At(pRaw + 2 * i) / 32767.0);
        else if (bits == 24)
        {
            const uint8_t* p = pRaw + 3 * i;
            // The three bytes go to the top of the word so that their sign bit becomes bit 31;
            // 0.00390625 (1/256) then undoes the shift. Bytes 00 00 80 give -2^31, then -8388608,
            // then -1.0.
            const int32_t upper = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16
                                                       | static_cast<uint32_t>(p[2]) << 24);
            pOut[i] = static_cast<float>(upper * 0.00390625 * std::ldexp(1.0, -23));
        }
        else if (bits == 32 && formatTag == 1)
            pOut[i] = static_cast<float>(Int32At(pRaw + 4 * i) * std::ldexp(1.0, -31));
        else if (bits == 32)
            std::memcpy(pOut + i, pRaw + 4 * i, 4);
    }
}

int ReadWaveFileFixed(const char* path, CFixedWave* pOut)
{
    CFile file;
    if (!path || !*path || !file.OpenForReading(path))
        return kWaveBadFile;
    try
    {
        return ReadFixedLayout(file, pOut);
    }
    catch (const CException&)
    {
        return kWaveBadFile;        // the disk failed under the read
    }
}

EWaveEncoding WaveEncodingFromText(const char* text)
{
    // A std::string must not be built from null, so null is replaced first and ends as Int16, like
    // any unknown text.
    const std::string s = text ? text : "";
    if (s == "float32")
        return EWaveEncoding::Float32;
    if (s == "int24")
        return EWaveEncoding::Int24;
    if (s == "int32")
        return EWaveEncoding::Int32;
    return EWaveEncoding::Int16;
}

std::vector<uint8_t> EncodeWaveFile(const float* pSamples, size_t count, int channels, int sampleRate,
                                    EWaveEncoding encoding)
{
    const bool isFloat = encoding == EWaveEncoding::Float32;
    const uint32_t bits = encoding == EWaveEncoding::Int16 ? 16 : encoding == EWaveEncoding::Int24 ? 24 : 32;
    const uint32_t blockAlign = bits * static_cast<uint32_t>(channels) / 8;
    // count covers all channels: 3 stereo frames are 6 values, 12 bytes at 16 bits.
    const uint32_t dataBytes = static_cast<uint32_t>(count * bits / 8);
    std::vector<uint8_t> out;
    out.reserve((isFloat ? 58 : 44) + dataBytes);
    PutId(out, "RIFF");
    // The RIFF size leaves out its own id and size field: 44 - 8 = 36, or 58 - 8 = 50 with "fact".
    Put32(out, dataBytes + (isFloat ? 50 : 36));
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    Put32(out, isFloat ? 18 : 16);
    Put16(out, isFloat ? 3 : 1);
    Put16(out, static_cast<uint32_t>(channels));
    Put32(out, static_cast<uint32_t>(sampleRate));
    Put32(out, blockAlign * static_cast<uint32_t>(sampleRate));
    Put16(out, blockAlign);
    Put16(out, bits);
    if (isFloat)
    {
        Put16(out, 0);
        PutId(out, "fact");
        Put32(out, 4);
        Put32(out, static_cast<uint32_t>(count));
    }
    PutId(out, "data");
    Put32(out, dataBytes);
    for (size_t i = 0; i < count; ++i)
    {
        const double x = pSamples[i];
        switch (encoding)
        {
        case EWaveEncoding::Int16:
        {
            // Rounded limits only to int32, so the 16-bit clamp is needed: 2.0 scales to 65534,
            // whose low 16 bits would read back as -2.
            const int32_t v = std::max(-32768, std::min(32767, Rounded(x * 32767.0)));
            Put16(out, static_cast<uint32_t>(v) & 0xFFFF);
            break;
        }
        case EWaveEncoding::Int24:
        {
            // Scaled by 2^31 so that the int32 limits serve for 24 bits too; the top three bytes
            // are then stored. 1.0 saturates to 7FFFFFFF and is written as 7FFFFF.
            const uint32_t v = static_cast<uint32_t>(Saturated(x * 256.0 * 8388608.0));
            out.push_back(static_cast<uint8_t>(v >> 8));
            out.push_back(static_cast<uint8_t>(v >> 16));
            out.push_back(static_cast<uint8_t>(v >> 24));
            break;
        }
        case EWaveEncoding::Int32:
            Put32(out, static_cast<uint32_t>(Rounded(x * 2147483648.0)));
            break;
        case EWaveEncoding::Float32:
        {
            // The float's bits are copied unchanged, with no limiting, so values beyond 1.0 are
            // kept; Put32 fixes the byte order.
            uint32_t word;
            std::memcpy(&word, pSamples + i, 4);
            Put32(out, word);
            break;
        }
        }
    }
    return out;
}
