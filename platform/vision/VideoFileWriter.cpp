/*
 * Records frames through a writer object from the vision module, whose existence is the open
 * state. Open must succeed before Write can store anything, and opening again finishes the
 * previous file first.
 */
#include "platform/vision/VideoFileWriter.h"

#include "platform/vision/Entries.h"
#include "platform/vision/VisionModule.h"

VideoFileWriter::VideoFileWriter() = default;
VideoFileWriter::~VideoFileWriter() = default;

bool VideoFileWriter::Open(const std::string& path, int32_t codec, double framesPerSecond, int width, int height)
{
    Release();
    // The previous file is already finished here, even if these arguments are refused. The negated
    // comparison also refuses a frame rate that is not a number, which framesPerSecond <= 0.0
    // would let through.
    if (codec == -1 || path.empty() || width <= 0 || height <= 0 || !(framesPerSecond > 0.0))
        return false;
    static const auto entry =
        vision::detail::Entry<decltype(&schematic_vision_OpenVideoWriter)>("schematic_vision_OpenVideoWriter");
    if (entry)
        m_pCore.reset(entry(path, codec, framesPerSecond, width, height));
    return m_pCore != nullptr;
}

bool VideoFileWriter::Write(const cv::Mat& frame)
{
    return m_pCore && m_pCore->Write(frame);
}
