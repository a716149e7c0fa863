// VideoFileWriter: records frames into a video file (an AVI through the
// image library's writer, in the vision module). Main thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace cv
{
class Mat;
}

// A four-character codec code, its first character in the lowest byte.
constexpr int32_t FourCharCode(char a, char b, char c, char d)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(a))
                                | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8
                                | static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16
                                | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

namespace vision
{
// Inside the vision module: one open file. Its destructor finishes it.
class CVideoWriterCore
{
public:
    virtual ~CVideoWriterCore() = default;
    virtual bool Write(const cv::Mat& frame) = 0;
};
}

class VideoFileWriter
{
public:
    VideoFileWriter();
    ~VideoFileWriter();    // finishes an open file
    VideoFileWriter(const VideoFileWriter&) = delete;
    VideoFileWriter& operator=(const VideoFileWriter&) = delete;

    // Opens the file for frames of width x height (colour). A codec of -1
    // asks for a compressor, which this system has no chooser for: it opens
    // nothing. False when the file cannot be made or the codec is unknown.
    bool Open(const std::string& path, int32_t codec, double framesPerSecond, int width, int height);
    bool IsOpen() const { return m_pCore != nullptr; }
    // Writes one 8-bit frame of 1, 3 or 4 channels; a frame of another size
    // than the file's, or of another depth, is left out (false).
    bool Write(const cv::Mat& frame);
    // Finishes the file.
    void Release() { m_pCore.reset(); }

private:
    std::unique_ptr<vision::CVideoWriterCore> m_pCore;    // while a file is open
};
