#include "platform/vision/VideoFileWriter.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

struct VideoFileWriter::State
{
    cv::VideoWriter writer;
    cv::Size size;
    cv::Mat converted;    // a frame of 1 or 4 channels as the file's 3
};

VideoFileWriter::VideoFileWriter() : m_pState(std::make_unique<State>())
{
}

VideoFileWriter::~VideoFileWriter()
{
    Release();
}

bool VideoFileWriter::Open(const std::string& path, int32_t codec, double framesPerSecond, int width, int height)
{
    Release();
    if (codec == -1 || path.empty() || width <= 0 || height <= 0 || !(framesPerSecond > 0.0))
        return false;
    try
    {
        // The FFmpeg back end writes AVI files whatever else is installed.
        m_pState->writer.open(path, cv::CAP_FFMPEG, codec, framesPerSecond, cv::Size(width, height), true);
    }
    catch (const cv::Exception&)
    {
        m_pState->writer.release();
    }
    m_pState->size = cv::Size(width, height);
    return m_pState->writer.isOpened();
}

bool VideoFileWriter::IsOpen() const
{
    return m_pState->writer.isOpened();
}

bool VideoFileWriter::Write(const cv::Mat& frame)
{
    State& st = *m_pState;
    if (!st.writer.isOpened() || frame.size() != st.size || frame.depth() != CV_8U)
        return false;
    try
    {
        switch (frame.channels())
        {
        case 3: st.writer.write(frame); return true;
        case 1: cv::cvtColor(frame, st.converted, cv::COLOR_GRAY2BGR); break;
        case 4: cv::cvtColor(frame, st.converted, cv::COLOR_BGRA2BGR); break;
        default: return false;
        }
        st.writer.write(st.converted);
        return true;
    }
    catch (const cv::Exception&)
    {
        return false;
    }
}

void VideoFileWriter::Release()
{
    if (m_pState && m_pState->writer.isOpened())
        m_pState->writer.release();
}
