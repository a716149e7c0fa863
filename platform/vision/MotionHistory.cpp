/*
 * Runs motion detection through a core object that the vision module creates at the first update
 * and that then lives as long as this object, since it carries the history from frame to frame.
 * The times are passed at each update, so changes to m_times apply from the next one.
 */
#include "platform/vision/MotionHistory.h"

#include "platform/vision/Entries.h"
#include "platform/vision/VisionModule.h"

MotionHistory::MotionHistory() = default;
MotionHistory::~MotionHistory() = default;

bool MotionHistory::Update(const cv::Mat& frame, cv::Mat* pOutput, double timeStamp, int threshold,
                           std::string* pError)
{
    // Cleared before anything can fail, so an early return leaves no regions of the previous step.
    m_regions.Clear();
    if (!m_pCore)
    {
        static const auto entry =
            vision::detail::Entry<decltype(&schematic_vision_NewMotionCore)>("schematic_vision_NewMotionCore");
        if (entry)
            m_pCore.reset(entry());
        // A failed creation leaves the pointer null, so the next update tries again.
        if (!m_pCore)
        {
            if (pError)
                *pError = entry ? "out of memory" : vision::VisionModuleError();
            return false;
        }
    }
    return m_pCore->Update(frame, pOutput, timeStamp, threshold, m_times, &m_regions, pError);
}
