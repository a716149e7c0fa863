#include "platform/vision/Cascade.h"

#include "platform/vision/Entries.h"
#include "platform/vision/VisionModule.h"

namespace vision
{
CCascadeDetector::CCascadeDetector()
{
    static const auto make = detail::Entry<decltype(&schematic_vision_NewCascade)>("schematic_vision_NewCascade");
    m_pCascade = make ? make() : nullptr;
}

CCascadeDetector::~CCascadeDetector()
{
    static const auto drop = detail::Entry<decltype(&schematic_vision_DeleteCascade)>("schematic_vision_DeleteCascade");
    if (m_pCascade && drop)
        drop(m_pCascade);
}

bool CCascadeDetector::Load(const std::string& path, std::string* error)
{
    static const auto load = detail::Entry<decltype(&schematic_vision_LoadCascade)>("schematic_vision_LoadCascade");
    if (!m_pCascade || !load)
    {
        if (error)
            *error = VisionModuleError();
        return false;
    }
    m_loaded = load(m_pCascade, path, error);
    return m_loaded;
}

bool CCascadeDetector::IsLoaded() const
{
    return m_loaded;
}

int CCascadeDetector::Detect(const cv::Mat& frame, int minSize, int flags, float first[4], std::string* error)
{
    static const auto detect =
        detail::Entry<decltype(&schematic_vision_DetectWithCascade)>("schematic_vision_DetectWithCascade");
    return m_loaded && detect ? detect(m_pCascade, frame, minSize, flags, first, error) : 0;
}
}
