/*
 * Writes frames to a video file through OpenCV's FFmpeg back end. The factory hands out a writer
 * only once its file is open; Write then takes 8-bit frames of the opening size and turns grey or
 * four-channel ones into the three channels the file was opened for.
 */
#include "platform/vision/Entries.h"
#include "platform/vision/opencv/Guard.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <memory>

namespace
{
using vision::opencv::Guarded;

class CVideoWriterCore : public vision::CVideoWriterCore
{
public:
    CVideoWriterCore(int width, int height) : m_size(width, height) {}
    ~CVideoWriterCore() override
    {
        // An exception leaving a destructor would end the program, so the release is guarded.
        Guarded([&] { m_writer.release(); }, nullptr);
    }

    // Guarded's true means only that nothing was thrown; isOpened tells whether the open worked.
    bool Open(const std::string& path, int32_t codec, double framesPerSecond)
    {
        // The FFmpeg back end writes AVI files whatever else is installed.
        return Guarded([&] { m_writer.open(path, cv::CAP_FFMPEG, codec, framesPerSecond, m_size, true); }, nullptr)
               && m_writer.isOpened();
    }

    bool Write(const cv::Mat& frame) override
    {
        const int channels = frame.channels();
        if (frame.size() != m_size || frame.depth() != CV_8U || (channels != 1 && channels != 3 && channels != 4))
            return false;
        return Guarded([&] {
            if (channels == 3)
                return m_writer.write(frame);
            cv::cvtColor(frame, m_converted, channels == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
            m_writer.write(m_converted);
        }, nullptr);
    }

private:
    cv::VideoWriter m_writer;
    cv::Size m_size;
    cv::Mat m_converted;    // a frame of 1 or 4 channels as the file's 3
};
}

extern "C" vision::CVideoWriterCore* schematic_vision_OpenVideoWriter(const std::string& path, int32_t codec,
                                                                      double framesPerSecond, int width, int height)
{
    std::unique_ptr<CVideoWriterCore> pWriter(new (std::nothrow) CVideoWriterCore(width, height));
    // On failure the unique_ptr deletes the writer; on success its release passes ownership to the
    // caller.
    if (!pWriter || !pWriter->Open(path, codec, framesPerSecond))
        return nullptr;
    return pWriter.release();
}
