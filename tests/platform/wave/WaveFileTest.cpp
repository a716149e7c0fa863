// CWaveFile over libsndfile and the conversion table, the fixed-layout
// reader, and the bytes a saved wave holds.
#include "WaveBytes.h"

#include "platform/wave/WaveFile.h"
#include "platform/wave/WaveSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

namespace
{
// What a load through CWaveFile then conversion gives: the open's result
// and the values.
struct CLoaded
{
    // Starts as a failure, so a CLoaded that was never assigned, as when the load throws in the
    // huge-file test, can't pass for an opened wave.
    uint32_t open = kWaveFail;
    CWaveFormat format;
    // Empty after a failed open and also after an open whose depth can't be converted, so check
    // open first to tell the two apart. Channels are interleaved.
    std::vector<float> values;
};

// Returns early at the first stage that can't go on, leaving the later fields at their defaults.
// The checks inside are EXPECT, not ASSERT, because a fatal assertion expands to a plain return
// and won't compile in a function that returns a value.
CLoaded LoadThroughWaveFile(const std::string& path)
{
    CLoaded loaded;
    CWaveFile file;
    loaded.open = file.Open(path.c_str());
    if (loaded.open != kWaveOk)
        return loaded;
    // Copied out because the CWaveFile ends with this function. The pointer may be followed only
    // after a good open: the refusal test below expects null after a failed one.
    loaded.format = *file.GetFormat();
    // Must come before the division by bitsPerSample / 8 and the conversion. An 8-bit wave leaves
    // here with open at kWaveOk and no values.
    if (!IsConvertibleDepth(loaded.format.bitsPerSample))
        return loaded;
    // GetSize counts bytes of sample data, not samples or frames.
    WaveBytes raw(file.GetSize());
    uint32_t read = 0;
    EXPECT_EQ(kWaveOk, file.Read(raw.data(), uint32_t(raw.size()), &read));
    EXPECT_EQ(raw.size(), read);
    // Counts single values over all channels: 12 bytes at 24 bits give 12 / 3 = 4 values, which is
    // two stereo frames.
    loaded.values.resize(raw.size() / (loaded.format.bitsPerSample / 8));
    // The depth alone doesn't settle the conversion: 32-bit data is integer under tag 1 (Int32)
    // and float under tag 3 (Float32Stereo).
    ConvertWaveSamples(raw.data(), loaded.values.size(), loaded.format.bitsPerSample, loaded.format.formatTag,
                       loaded.values.data());
    return loaded;
}

// Negative values keep their two's complement low half: -32768 becomes 0x8000 and is stored as the
// bytes 00 80.
WaveBytes Samples16(std::initializer_list<int> values)
{
    WaveBytes b;
    for (int v : values)
        Put16(b, uint32_t(v) & 0xFFFF);
    return b;
}

// One whole file and what it must load as; values lists the samples interleaved, so a stereo case
// has two per frame.
struct ReadCase
{
    const char* name;
    WaveBytes file;
    int channels;
    std::vector<float> values;
};

// The samples come before the chunk that says how to read them, so a reader has to remember where
// they were until it meets "fmt ". CWaveFile must accept this file, while ReadWaveFileFixed must
// answer kWaveBadFile for it.
WaveBytes DataFirst()
{
    WaveBytes chunks;
    PutChunk(chunks, "data", Samples16({ 32767, -32768 }));
    PutChunk(chunks, "fmt ", FmtBody(1, 1, 22050, 16));
    return Riff(chunks);
}

// The LIST chunk announces 7 bytes but takes 8 with its padding. A reader that skips just the
// announced size lands on the pad byte and misreads the next chunk's id.
WaveBytes ExtraChunks()
{
    WaveBytes chunks;
    PutChunk(chunks, "LIST", WaveBytes(7, 'x'));        // odd size: padded
    PutChunk(chunks, "fmt ", FmtBody(1, 1, 22050, 16));
    PutChunk(chunks, "junk", WaveBytes(12, 0));
    PutChunk(chunks, "data", Samples16({ 16384 }));
    return Riff(chunks);
}

// Full scale is 2^23, so the three samples load as 0.5, -1.0 and 2^-23. The 9 data bytes are odd,
// so PutChunk adds a pad byte that must not be counted as sample data.
WaveBytes Int24()
{
    // 0x400000 (half scale), -0x800000 (most negative), 1.
    return SimpleWave(1, 1, 48000, 24, { 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00 });
}

// Full scale is 2^31: 0x40000000 loads as 0.5, and 0x80000000, read as signed, as -1.0. Tag 1
// marks the data as integers.
WaveBytes Int32()
{
    WaveBytes data;
    Put32(data, 0x40000000u);
    Put32(data, 0x80000000u);
    return SimpleWave(1, 1, 44100, 32, data);
}

// Tag 3 marks 32-bit floats. The 1.5 lies beyond full scale on purpose: loading must hand it on
// unclamped.
WaveBytes Float32Stereo()
{
    WaveBytes data;
    for (float f : { 0.25f, -0.5f, 1.5f, 0.0f })
    {
        uint32_t w;
        // Takes the float's bits unchanged, where a cast would convert the number: 0.25f is
        // 0x3E800000 and goes out as 00 00 80 3E.
        std::memcpy(&w, &f, 4);
        Put32(data, w);
    }
    return SimpleWave(3, 2, 44100, 32, data);
}
}

// The expected values fix the scale for each depth: 16-bit samples are divided by 32767, so -32768
// lands slightly below -1, while 24-bit and 32-bit samples are divided by 2^23 and 2^31 and reach
// exactly -1.
TEST(WaveFileTest, ReadsEachLayoutAndDepthIntoFloats)
{
    const ReadCase cases[] = {
        { "16-bit mono", SimpleWave(1, 1, 44100, 16, Samples16({ 0, 32767, -32768, 16384 })), 1,
          { 0.0f, 1.0f, float(-32768 / 32767.0), float(16384 / 32767.0) } },
        { "16-bit stereo", SimpleWave(1, 2, 8000, 16, Samples16({ 100, -100, 200, -200 })), 2,
          { float(100 / 32767.0), float(-100 / 32767.0), float(200 / 32767.0), float(-200 / 32767.0) } },
        { "24-bit", Int24(), 1, { 0.5f, -1.0f, float(std::ldexp(1.0, -23)) } },
        { "32-bit int", Int32(), 1, { 0.5f, -1.0f } },
        { "float stereo", Float32Stereo(), 2, { 0.25f, -0.5f, 1.5f, 0.0f } },
        { "data before fmt", DataFirst(), 1, { 1.0f, float(-32768 / 32767.0) } },
        { "extra chunks", ExtraChunks(), 1, { float(16384 / 32767.0) } },
    };
    CScratchFolder folder;
    for (const ReadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CLoaded loaded = LoadThroughWaveFile(folder.Write("case.wav", c.file));
        ASSERT_EQ(kWaveOk, loaded.open);
        EXPECT_EQ(c.channels, loaded.format.channels);
        // Fatal, because the loop below indexes both vectors by the expected count.
        ASSERT_EQ(c.values.size(), loaded.values.size());
        for (size_t i = 0; i < c.values.size(); i++)
            EXPECT_FLOAT_EQ(c.values[i], loaded.values[i]) << "value " << i;
    }
    // Shows that the 16-bit expectation really differs from -1.0: the gap is about 256 float
    // steps, far beyond the 4 that EXPECT_FLOAT_EQ forgives.
    EXPECT_FLOAT_EQ(-1.0000305f, float(-32768 / 32767.0));
}

TEST(WaveFileTest, RefusesWhatIsNoReadableWave)
{
    CScratchFolder folder;
    WaveBytes shortFmt;
    // FmtBody cuts the body to 14 bytes, which drops the last field, the bits per sample.
    PutChunk(shortFmt, "fmt ", FmtBody(1, 1, 44100, 16, 14));
    PutChunk(shortFmt, "data", Samples16({ 1, 2 }));
    WaveBytes cutHeader = SimpleWave(1, 1, 44100, 16, Samples16({ 1, 2 }));
    // Keeps the 12-byte RIFF header, the 8-byte chunk header and 10 of the 16 "fmt " bytes, so the
    // file ends inside the format.
    cutHeader.resize(30);
    WaveBytes notWave = SimpleWave(1, 1, 44100, 16, Samples16({ 1 }));
    // Offset 8 is the form type, after "RIFF" and the size; the rest stays a well-formed wave.
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    const std::pair<const char*, WaveBytes> cases[] = {
        { "fmt under 16 bytes", Riff(shortFmt) },
        { "header cut", cutHeader },
        { "not WAVE", notWave },
        { "empty", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        CWaveFile file;
        EXPECT_EQ(kWaveFail, file.Open(folder.Write("bad.wav", c.second).c_str()));
        EXPECT_EQ(nullptr, file.GetFormat());
    }
    CWaveFile file;
    // An empty name is a bad argument, while a name that finds no file is a failed open.
    EXPECT_EQ(kWaveInvalidArg, file.Open(""));
    EXPECT_EQ(kWaveFail, file.Open(folder.File("missing.wav").c_str()));
    uint32_t read = 7;
    uint8_t byte = 0;
    EXPECT_EQ(kWaveNotOpen, file.Read(&byte, 1, &read));
    // The file is still not open here, so this also fixes the order of the checks: a null buffer
    // is reported ahead of kWaveNotOpen.
    EXPECT_EQ(kWaveInvalidArg, file.Read(nullptr, 1, &read));
}

// Files far larger than memory (sparse: they take no disk): the reader
// reads the chunks it needs, never the whole file, and a wave followed by a
// long run of zeros opens as the wave.
TEST(WaveFileTest, AHugeFileIsNeverReadWhole)
{
    // The cast comes before the shift because 1 << 40 would overflow an int.
    constexpr off_t kHuge = off_t(1) << 40;
    WaveBytes dataFirst;
    PutChunk(dataFirst, "data", Samples16({ 100, -200, 300 }));
    PutChunk(dataFirst, "fmt ", FmtBody(1, 1, 44100, 16));
    const std::pair<const char*, WaveBytes> cases[] = {
        { "zeros only", {} },
        { "data before fmt, then zeros", Riff(dataFirst) },
        { "fmt before data, then zeros", SimpleWave(1, 1, 44100, 16, Samples16({ 100, -200, 300 })) },
    };
    CScratchFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        const std::string path = folder.Write("huge.wav", c.second);
        // Lengthens the file with zeros without writing them; the RIFF and chunk sizes keep their
        // small values. Where the file system refuses such a length, the test is skipped rather
        // than failed.
        if (::truncate(path.c_str(), kHuge) != 0)
            GTEST_SKIP() << "no sparse file of a terabyte here";
        CLoaded loaded;
        // LoadThroughWaveFile sizes its buffer from GetSize, so a size taken from the file's
        // length instead of the data chunk would ask for a terabyte and throw here.
        EXPECT_NO_THROW(loaded = LoadThroughWaveFile(path));
        if (c.second.empty())
        {
            // Zeros hold no "RIFF" mark, so the open has to fail.
            EXPECT_EQ(kWaveFail, loaded.open);
            continue;
        }
        EXPECT_EQ(kWaveOk, loaded.open);
        const float expected[] = { float(100 / 32767.0), float(-200 / 32767.0), float(300 / 32767.0) };
        // The data chunk announces 6 bytes, so there are three samples however many zeros follow.
        ASSERT_EQ(3u, loaded.values.size());
        for (size_t i = 0; i < 3; i++)
            EXPECT_FLOAT_EQ(expected[i], loaded.values[i]) << "value " << i;
    }
}

// Opening reports the depth and leaves the judgement to IsConvertibleDepth, so a caller must ask
// that before converting. The fixed-layout reader differs: it refuses 8-bit itself with
// kWaveBadFormat.
TEST(WaveFileTest, EightBitOpensWithItsDepthForTheLoaderToRefuse)
{
    CScratchFolder folder;
    const CLoaded loaded = LoadThroughWaveFile(folder.Write("u8.wav", SimpleWave(1, 1, 8000, 8, { 0x80, 0xFF })));
    ASSERT_EQ(kWaveOk, loaded.open);
    EXPECT_EQ(8, loaded.format.bitsPerSample);
    EXPECT_FALSE(IsConvertibleDepth(loaded.format.bitsPerSample));
}

// A frame here is 6 bytes and the buffer 5, so reads start and stop in the middle of samples. The
// 12 bytes should come as 5, 5 and 2, then 0.
TEST(WaveFileTest, ReadsInPiecesAcrossFramesAndStopsAtTheChunkEnd)
{
    CScratchFolder folder;
    WaveBytes data = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };     // two 24-bit stereo frames
    CWaveFile file;
    ASSERT_EQ(kWaveOk, file.Open(folder.Write("p.wav", SimpleWave(1, 2, 44100, 24, data)).c_str()));
    ASSERT_EQ(12u, file.GetSize());
    WaveBytes got;
    uint8_t piece[5];
    uint32_t read = 0;
    do
    {
        // Reaching the end is no error: Read answers kWaveOk with a count of zero, and that count
        // ends the loop. The assertion is fatal so that a failing Read can't keep the loop going.
        ASSERT_EQ(kWaveOk, file.Read(piece, 5, &read));
        got.insert(got.end(), piece, piece + read);
    } while (read > 0);
    EXPECT_EQ(data, got);
    // After the end was reached, Rewind must bring back the first data byte, not the start of the
    // file, which would be the 'R' of "RIFF".
    ASSERT_EQ(kWaveOk, file.Rewind());
    ASSERT_EQ(kWaveOk, file.Read(piece, 2, &read));
    EXPECT_EQ(1, piece[0]);
}

TEST(WaveFileTest, OpensAWaveResourceByNumber)
{
    CWaveFile file;
    // A name of '#' and a number picks a resource instead of a path. The checks expect 16 bytes of
    // 16-bit stereo, thus 8 values, starting with 32767 and -32768.
    ASSERT_EQ(kWaveOk, file.Open("#1"));
    EXPECT_EQ(16, file.GetFormat()->bitsPerSample);
    EXPECT_EQ(2, file.GetFormat()->channels);
    WaveBytes raw(file.GetSize());
    uint32_t read = 0;
    ASSERT_EQ(kWaveOk, file.Read(raw.data(), uint32_t(raw.size()), &read));
    ASSERT_EQ(16u, read);
    std::vector<float> values(8);
    ConvertWaveSamples(raw.data(), 8, 16, 1, values.data());
    EXPECT_FLOAT_EQ(1.0f, values[0]);
    EXPECT_FLOAT_EQ(float(-32768 / 32767.0), values[1]);
    // An unknown number fails just like a missing file.
    EXPECT_EQ(kWaveFail, file.Open("#999"));
}

// ---- The fixed-layout reader

TEST(WaveFixedReaderTest, StatusForEachLayout)
{
    WaveBytes withFact;
    // The 18-byte "fmt " and the "fact" chunk ahead of "data" form the same layout that
    // EncodeWaveFile writes for floats.
    PutChunk(withFact, "fmt ", FmtBody(3, 1, 44100, 32, 18));
    WaveBytes fact;
    Put32(fact, 1);
    PutChunk(withFact, "fact", fact);
    WaveBytes one;
    // The bits of 1.0f.
    Put32(one, 0x3F800000u);
    PutChunk(withFact, "data", one);
    WaveBytes overlong = SimpleWave(1, 1, 44100, 16, Samples16({ 1, 2 }));
    // Offset 40 is the low byte of the data size: 12 for the RIFF header, 24 for the "fmt " chunk
    // and 4 for the "data" id. The size goes from 4 to 255 with 4 bytes present.
    overlong[40] = 0xFF;            // the data size claims 255 bytes
    WaveBytes dataFirst = DataFirst();
    const struct
    {
        const char* name;
        WaveBytes file;
        int status;
        std::vector<float> values;
    } cases[] = {
        { "16-bit", SimpleWave(1, 2, 44100, 16, Samples16({ -32768, 32767 })), kWaveLoaded, { float(-32768 / 32767.0), 1.0f } },
        { "float with fact", Riff(withFact), kWaveLoaded, { 1.0f } },
        { "8-bit", SimpleWave(1, 1, 8000, 8, { 1, 2 }), kWaveBadFormat, {} },
        { "data shorter than announced", overlong, kWaveBadFile, {} },
        { "data before fmt", dataFirst, kWaveBadFile, {} },
        { "no samples", SimpleWave(1, 1, 8000, 16, {}), kWaveBadFile, {} },
    };
    CScratchFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFixedWave wave;
        // A marker value: a refused file must leave the caller's CFixedWave as it was, which the
        // 99 checked below proves for this field.
        wave.channels = 99;
        EXPECT_EQ(c.status, ReadWaveFileFixed(folder.Write("f.wav", c.file).c_str(), &wave));
        if (c.status != kWaveLoaded)
        {
            EXPECT_EQ(99, wave.channels);
            continue;
        }
        ASSERT_EQ(c.values.size(), wave.samples.size());
        for (size_t i = 0; i < c.values.size(); i++)
            EXPECT_FLOAT_EQ(c.values[i], wave.samples[i]);
    }
    CFixedWave wave;
    EXPECT_EQ(kWaveBadFile, ReadWaveFileFixed(folder.File("none.wav").c_str(), &wave));
}

// ---- Saved bytes

TEST(WaveEncodeTest, PcmHeaderIsFortyFourBytes)
{
    const float samples[] = { 0.0f, 0.5f, -0.5f, 1.0f };
    // The count is of single values, not frames: 4 values in 2 channels are two frames and 8 data
    // bytes.
    const WaveBytes bytes = EncodeWaveFile(samples, 4, 2, 44100, EWaveEncoding::Int16);
    WaveBytes expected = { 'R', 'I', 'F', 'F' };
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the "fmt " chunk and 8 for
    // the data header make 36, plus 8 bytes of samples.
    Put32(expected, 8 + 36);
    expected.insert(expected.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    Put32(expected, 16);
    Put16(expected, 1);
    Put16(expected, 2);
    Put32(expected, 44100);
    Put32(expected, 44100 * 4);
    Put16(expected, 4);
    Put16(expected, 16);
    expected.insert(expected.end(), { 'd', 'a', 't', 'a' });
    Put32(expected, 8);
    Put16(expected, 0);
    Put16(expected, 16384);                   // nearest to 0.5 * 32767, halves upward
    // -0.5 * 32767 is -16383.5, and the half goes upward to -16383 (0xC001); rounding away from
    // zero would give -16384.
    Put16(expected, uint32_t(-16383) & 0xFFFF);
    Put16(expected, 32767);
    EXPECT_EQ(expected, bytes);
}

// The header adds up as 12 for RIFF, 26 for a "fmt " chunk with an 18-byte body, 12 for "fact" and
// 8 for the data header, 58 in all. The offsets below follow from that.
TEST(WaveEncodeTest, FloatHeaderIsFiftyEightBytesWithFactCountingEveryValue)
{
    const float samples[] = { 0.25f, -0.75f, 2.0f, 0.0f, 1.0f, -1.0f };   // three stereo frames
    const WaveBytes bytes = EncodeWaveFile(samples, 6, 2, 48000, EWaveEncoding::Float32);
    ASSERT_EQ(58u + 24u, bytes.size());
    // The top byte is cast before its shift because a byte is promoted to int, where a shift by 24
    // could reach the sign bit.
    auto u32 = [&](size_t at) { return uint32_t(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24); };
    auto u16 = [&](size_t at) { return uint32_t(bytes[at] | bytes[at + 1] << 8); };
    EXPECT_EQ(24u + 50u, u32(4));
    EXPECT_EQ(18u, u32(16));
    EXPECT_EQ(3u, u16(20));
    EXPECT_EQ(2u, u16(22));
    EXPECT_EQ(48000u * 8u, u32(28));
    EXPECT_EQ(8u, u16(32));
    EXPECT_EQ(32u, u16(34));
    EXPECT_EQ(0u, u16(36));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 38, "fact", 4));
    EXPECT_EQ(4u, u32(42));
    // Six, not three: the "fact" count is of values over both channels, not of frames.
    EXPECT_EQ(6u, u32(46));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 50, "data", 4));
    EXPECT_EQ(24u, u32(54));
    // Compares the bits, so the 2.0 beyond full scale must be stored unclamped.
    EXPECT_EQ(0, std::memcmp(bytes.data() + 58, samples, 24));
}

// Int16 scales by 32767, yet -3.0 saturates at -32768. The -1.0 cases show that Int24 and Int32
// scale by 2^23 and 2^31, so there 1.0 is one step too large and saturates at 0x7FFFFF and
// 0x7FFFFFFF. NaN must become 0.
TEST(WaveEncodeTest, IntegerEncodingsRoundToTheNearestStepAndSaturate)
{
    struct EncodeCase
    {
        EWaveEncoding encoding;
        float value;
        WaveBytes bytes;
    };
    const EncodeCase cases[] = {
        { EWaveEncoding::Int16, 1.0f, { 0xFF, 0x7F } },
        { EWaveEncoding::Int16, 3.0f, { 0xFF, 0x7F } },
        { EWaveEncoding::Int16, -3.0f, { 0x00, 0x80 } },
        { EWaveEncoding::Int24, 1.0f, { 0xFF, 0xFF, 0x7F } },
        { EWaveEncoding::Int24, -1.0f, { 0x00, 0x00, 0x80 } },
        { EWaveEncoding::Int24, 0.5f, { 0x00, 0x00, 0x40 } },
        { EWaveEncoding::Int32, 1.0f, { 0xFF, 0xFF, 0xFF, 0x7F } },
        { EWaveEncoding::Int32, -1.0f, { 0x00, 0x00, 0x00, 0x80 } },
        // Negative values round to the nearest step, not one step toward zero.
        { EWaveEncoding::Int16, float(-3.0 / 32767.0), { 0xFD, 0xFF } },
        { EWaveEncoding::Int16, float(-1.7 / 32767.0), { 0xFE, 0xFF } },
        { EWaveEncoding::Int16, float(1.7 / 32767.0), { 0x02, 0x00 } },
        { EWaveEncoding::Int32, -0.25f, { 0x00, 0x00, 0x00, 0xE0 } },
        { EWaveEncoding::Int32, std::nanf(""), { 0, 0, 0, 0 } },
    };
    for (const EncodeCase& c : cases)
    {
        SCOPED_TRACE(c.value);
        const WaveBytes bytes = EncodeWaveFile(&c.value, 1, 1, 44100, c.encoding);
        // The integer encodings share the 44-byte header, so the sample starts there. Everything
        // after it is compared, so surplus bytes fail too.
        EXPECT_EQ(c.bytes, WaveBytes(bytes.begin() + 44, bytes.end()));
    }
    // The text is matched by case: "Float32" isn't recognised and gives Int16, where "float32"
    // gives Float32.
    EXPECT_EQ(EWaveEncoding::Int16, WaveEncodingFromText("Float32"));
    EXPECT_EQ(EWaveEncoding::Float32, WaveEncodingFromText("float32"));
    EXPECT_EQ(EWaveEncoding::Int24, WaveEncodingFromText("int24"));
    EXPECT_EQ(EWaveEncoding::Int32, WaveEncodingFromText("int32"));
}

TEST(WaveEncodeTest, SavedFilesReadBackThroughWaveFile)
{
    CScratchFolder folder;
    const float samples[] = { 0.5f, -0.25f, 0.125f, -1.0f };
    for (EWaveEncoding encoding : { EWaveEncoding::Int16, EWaveEncoding::Int24, EWaveEncoding::Int32, EWaveEncoding::Float32 })
    {
        const CLoaded loaded = LoadThroughWaveFile(folder.Write("back.wav", EncodeWaveFile(samples, 4, 2, 44100, encoding)));
        ASSERT_EQ(kWaveOk, loaded.open);
        EXPECT_EQ(2, loaded.format.channels);
        ASSERT_EQ(4u, loaded.values.size());
        // One 16-bit step is allowed for the Int16 pass: -0.25 * 32767 = -8191.75 is stored as
        // -8192 and reads back as about -0.2500076.
        for (size_t i = 0; i < 4; i++)
            EXPECT_NEAR(samples[i], loaded.values[i], 1.0 / 32767.0);
    }
}
