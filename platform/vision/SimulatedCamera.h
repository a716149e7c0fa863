// The simulated camera: stands in for a device where none is attached (the
// "Simulated Devices" setting, tests). It plays a video file when one is
// set, else a pattern: a red square on a grey-blue ground, moving 20 pixels
// right each frame and wrapping, over a frame counter stripe.
#pragma once
#include "platform/vision/Camera.h"

namespace vision
{
// Frames are 320 x 240 unless the file's.
std::unique_ptr<CCamera> OpenSimulatedCamera(int id);
// The file the simulated cameras opened from now on play (looping); empty
// for the pattern.
void SetSimulatedCameraFile(const std::string& path);
// Whether cameras open simulated regardless of the settings (tests).
void SetCamerasSimulated(bool simulated);
bool AreCamerasSimulated();
}
