/*
 * Delays a video by queueing deep copies of incoming frames and putting out the oldest. Each step
 * trims the queue, adds the new frame and then shares the front one with the output image. The
 * queue owns its frames, and the destructor deletes those left.
 */
#include "components/io/vision/VideoDelay.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "platform/graphics/Image.h"    // the processor's view, for the made constructors
#include "platform/vision/Frames.h"

#include <algorithm>
#include <exception>

CInstVideoBuffer::~CInstVideoBuffer()
{
    for (cv::Mat* pFrame : m_queue)
        vision::DeleteFrame(pFrame);
}

void CInstVideoBuffer::ProcessImage(const cv::Mat& input, cv::Mat* pOutput)
{
    const int delay = GetInputAt(1)->R2L_GetInt(NewTriggerId());
    if (delay > 0)
        Enqueue(input, delay);
    if (!pOutput)
        return;
    // With Delay 3 the third frame finds 1, 2, 3 queued and puts out 1. Until the queue is full
    // the first frame is repeated. The queue can be empty here if the copy failed; then, as with
    // Delay 0 or less, the input passes straight through.
    if (delay > 0 && !m_queue.empty())
        vision::ShareFrame(*pOutput, *m_queue.front());
    else
        vision::ShareFrame(*pOutput, input);
}

void CInstVideoBuffer::Enqueue(const cv::Mat& input, int delay)
{
    const vision::FrameShape shape = vision::ShapeOf(input);
    const size_t frameBytes = static_cast<size_t>(shape.rows) * shape.step;
    size_t keep = static_cast<size_t>(delay);
    // With 1080 rows of 5760 bytes a frame takes 6220800 bytes, so the default limit holds 172 of
    // them and a Delay of 500 is cut to 172.
    if (frameBytes > 0)
        keep = std::min(keep, std::max<size_t>(1, m_maxQueuedBytes / frameBytes));
    // Makes room before the copy, so memory never holds keep + 1 frames. A lowered Delay drops all
    // surplus frames in one step.
    while (!m_queue.empty() && m_queue.size() >= keep)
    {
        vision::DeleteFrame(m_queue.front());
        m_queue.pop_front();
    }
    cv::Mat* pCopy = nullptr;
    try
    {
        pCopy = vision::NewFrame();
        vision::CopyFrame(*pCopy, input);
        // If push_back throws, the deque is unchanged, so the handler can delete pCopy without
        // leaving it queued.
        m_queue.push_back(pCopy);
    }
    catch (const std::exception&)
    {
        // Out of memory: no copy; the output stays on the oldest frame queued.
        if (pCopy)
            vision::DeleteFrame(pCopy);
    }
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstVideoBuffer", &CreateInst<CInstVideoBuffer> },    // 602
};
}

void RegisterVideoDelayKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
