/*
 * Wraps a cascade that lives in the vision module behind an opaque pointer. The constructor has
 * the module make it, Load checks the file and fills it, Detect runs it, and the destructor hands
 * it back. Without the module, Load fails with the loader's reason and Detect finds nothing.
 */
#include "platform/vision/Cascade.h"

#include "platform/file/File.h"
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
    // The library opens the path itself and would wait for ever on a FIFO
    // or read a device without end: only a regular file of a cascade's size
    // is handed on.
    CFile file;
    CFileException failure(CFileException::none, 0, std::string());
    // The length is asked for only once the file is open. The limit is inclusive: 64 << 20 is
    // 67108864 bytes, and a file of exactly that size passes.
    if (!file.OpenForReading(path.c_str(), &failure) || file.GetLength() > kMaxCascadeBytes)
    {
        // A file that is open here was refused for its length; otherwise failure holds the reason.
        if (error)
            *error = file.IsOpen() ? "the cascade file " + path + " is larger than " +
                                         std::to_string(kMaxCascadeBytes) + " bytes"
                                   : std::string(failure.GetErrorMessage());
        return false;
    }
    // The module's answer replaces the flag, so a failed reload also turns Detect off.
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
