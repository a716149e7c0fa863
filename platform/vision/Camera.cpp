/*
 * Opens device or simulated cameras through the vision module and keeps the process-wide
 * simulation settings. Either open returns null when its entry is not found, and neither consults
 * the simulated flag; callers choose.
 */
#include "platform/vision/Camera.h"

#include "platform/vision/Entries.h"
#include "platform/vision/SimulatedCamera.h"
#include "platform/vision/VisionModule.h"

#include <atomic>
#include <mutex>

namespace vision
{
namespace
{
std::mutex s_fileMutex;
std::string s_file;
std::atomic<bool> s_simulated { false };
}

std::unique_ptr<CCamera> OpenDeviceCamera(int id)
{
    static const auto entry =
        detail::Entry<decltype(&schematic_vision_OpenDeviceCamera)>("schematic_vision_OpenDeviceCamera");
    return std::unique_ptr<CCamera>(entry ? entry(id) : nullptr);
}

std::unique_ptr<CCamera> OpenSimulatedCamera(int id)
{
    static const auto entry =
        detail::Entry<decltype(&schematic_vision_OpenSimulatedCamera)>("schematic_vision_OpenSimulatedCamera");
    // Held through the entry call, which takes s_file by reference, so SetSimulatedCameraFile
    // waits until the opening returns.
    std::lock_guard<std::mutex> lock(s_fileMutex);
    return std::unique_ptr<CCamera>(entry ? entry(id, s_file) : nullptr);
}

void SetSimulatedCameraFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_fileMutex);
    s_file = path;
}

void SetCamerasSimulated(bool simulated)
{
    s_simulated = simulated;
}

bool AreCamerasSimulated()
{
    return s_simulated;
}
}
