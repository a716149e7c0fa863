// Wave files the tests write: RIFF chunks laid out as each case needs
// ("data" first, extra chunks, short "fmt ", cut files), and a scratch
// folder to put them in.
#pragma once
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using WaveBytes = std::vector<uint8_t>;

inline void Put16(WaveBytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(WaveBytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void PutChunk(WaveBytes& b, const char* id, const WaveBytes& body)
{
    b.insert(b.end(), id, id + 4);
    Put32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2)
        b.push_back(0);
}
// A "fmt " body of fmtBytes (16 normally; 18 adds a zero extra size).
inline WaveBytes FmtBody(int tag, int channels, int rate, int bits, int fmtBytes = 16)
{
    WaveBytes f;
    const int align = bits / 8 * channels;
    Put16(f, uint32_t(tag));
    Put16(f, uint32_t(channels));
    Put32(f, uint32_t(rate));
    Put32(f, uint32_t(rate * align));
    Put16(f, uint32_t(align));
    Put16(f, uint32_t(bits));
    f.resize(size_t(fmtBytes), 0);
    return f;
}
// "RIFF" size "WAVE" then the chunks as given.
inline WaveBytes Riff(const WaveBytes& chunks)
{
    WaveBytes b = { 'R', 'I', 'F', 'F' };
    Put32(b, uint32_t(chunks.size() + 4));
    b.insert(b.end(), { 'W', 'A', 'V', 'E' });
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}
// The plain layout: "fmt " then "data".
inline WaveBytes SimpleWave(int tag, int channels, int rate, int bits, const WaveBytes& data)
{
    WaveBytes chunks;
    PutChunk(chunks, "fmt ", FmtBody(tag, channels, rate, bits));
    PutChunk(chunks, "data", data);
    return Riff(chunks);
}

// A fresh folder under the system's temporary folder, removed at the end.
class CScratchFolder
{
public:
    CScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "wave-test-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~CScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    std::string Write(const std::string& name, const WaveBytes& bytes) const
    {
        std::ofstream(File(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return File(name);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline WaveBytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return WaveBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
