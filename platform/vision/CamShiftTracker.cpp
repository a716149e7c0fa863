/*
 * Forwards tracking to a core object made by the vision module, keeping the colour bounds and
 * track window on this side and lending them to each call. Start creates the core when needed;
 * Track refuses until one exists.
 */
#include "platform/vision/CamShiftTracker.h"

#include "platform/vision/Entries.h"
#include "platform/vision/VisionModule.h"

CamShiftTracker::CamShiftTracker() = default;
CamShiftTracker::~CamShiftTracker() = default;

bool CamShiftTracker::HasCore(std::string* pError)
{
    if (m_pCore)
        return true;
    // Looked up once per process; a failed lookup is remembered too, and the error text then comes
    // from the module loader.
    static const auto entry =
        vision::detail::Entry<decltype(&schematic_vision_NewCamShiftCore)>("schematic_vision_NewCamShiftCore");
    if (entry)
        m_pCore.reset(entry());
    if (!m_pCore && pError)
        *pError = entry ? "out of memory" : vision::VisionModuleError();
    return m_pCore != nullptr;
}

bool CamShiftTracker::Start(const cv::Mat& frame, const VisionRect& rect, std::string* pError)
{
    return HasCore(pError) && m_pCore->Start(frame, rect, m_bounds, &m_trackWindow, pError);
}

bool CamShiftTracker::Track(const cv::Mat& frame, VisionRotatedBox* pBox, std::string* pError)
{
    if (!m_pCore)
    {
        if (pError)
            *pError = "tracking has not been started";
        return false;
    }
    return m_pCore->Track(frame, m_bounds, &m_trackWindow, pBox, pError);
}
