// Video Delay (602): outputs the frame received Delay - 1 steps before the
// current one, from a queue of frame copies. A pull never advances the
// queue. Main thread.
#pragma once
#include "components/io/vision/OpenCVBase.h"

#include <cstddef>
#include <deque>

class CInstFactory;

class CInstVideoBuffer : public CInstOpenCVProcessor
{
public:
    using CInstOpenCVProcessor::CInstOpenCVProcessor;
    ~CInstVideoBuffer() override;

    CString GetDisplayName() override { return "Video Delay"; }
    CString GetDescription() override { return "Delays a video stream by a specified number of frames"; }
    void ProcessImage(const cv::Mat& input, cv::Mat* pOutput) override;
    bool ComputesOnPull() override { return false; }

    size_t QueuedFrames() const { return m_queue.size(); }

    // The queue's copies may take this many bytes together; a Delay that
    // asks for more holds as many frames as fit (a mistyped Delay would
    // otherwise take all memory, a frame at a time). At least one frame.
    static constexpr size_t kDefaultMaxQueuedBytes = size_t(1) << 30;
    void SetMaxQueuedBytes(size_t bytes) { m_maxQueuedBytes = bytes; }

private:
    void Enqueue(const cv::Mat& input, int delay);

    std::deque<cv::Mat*> m_queue;    // owned deep copies, oldest first
    size_t m_maxQueuedBytes = kDefaultMaxQueuedBytes;
};

void RegisterVideoDelayKinds(CInstFactory& factory);
