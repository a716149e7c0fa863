// The calls of the vision module (libschematic_vision.so, built from
// opencv/), the only code that links OpenCV. They have C names so that the
// façade of this folder can find them with dlsym once the module is
// loaded (VisionModule.h); the façade's headers say what each does. No
// library exception leaves them.
#pragma once
#include "platform/vision/CamShiftTracker.h"
#include "platform/vision/Camera.h"
#include "platform/vision/ColourRegions.h"
#include "platform/vision/Frames.h"
#include "platform/vision/MotionHistory.h"
#include "platform/vision/VideoFileWriter.h"

extern "C"
{
cv::Mat* schematic_vision_NewFrame(int rows, int cols, int channels);
void schematic_vision_DeleteFrame(cv::Mat* frame);
vision::FrameShape schematic_vision_ShapeOf(const cv::Mat& frame);
void schematic_vision_ShareFrame(cv::Mat& target, const cv::Mat& source);
void schematic_vision_CopyFrame(cv::Mat& target, const cv::Mat& source);
void schematic_vision_ZeroFrame(cv::Mat& target, int rows, int cols, int channels);

bool schematic_vision_CannyEdges(const cv::Mat& input, cv::Mat& output, double threshold1, double threshold2,
                                 int aperture, std::string* error);
bool schematic_vision_GaussianSmooth(const cv::Mat& input, cv::Mat& output, int sizeX, int sizeY, double sigmaX,
                                     double sigmaY, std::string* error);
bool schematic_vision_MirrorFrame(cv::Mat& frame, std::string* error);
bool schematic_vision_FindColourRegions(const cv::Mat& input, const vision::HsvRange& range, int minArea,
                                        cv::Mat* map, vision::ColourRegionsResult* result, std::string* error);

// A cascade: made empty, loaded, run, deleted.
void* schematic_vision_NewCascade();
void schematic_vision_DeleteCascade(void* cascade);
bool schematic_vision_LoadCascade(void* cascade, const std::string& path, std::string* error);
int schematic_vision_DetectWithCascade(void* cascade, const cv::Mat& frame, int minSize, int flags, float first[4],
                                       std::string* error);

// Cameras: null when none opens; deleted through their own destructor.
vision::CCamera* schematic_vision_OpenDeviceCamera(int id);
vision::CCamera* schematic_vision_OpenSimulatedCamera(int id, const std::string& file);

// Trackers and recording: null only when out of memory (the writer: when
// the file does not open); deleted through their own destructor.
vision::CCamShiftCore* schematic_vision_NewCamShiftCore();
vision::CMotionCore* schematic_vision_NewMotionCore();
vision::CVideoWriterCore* schematic_vision_OpenVideoWriter(const std::string& path, int32_t codec,
                                                           double framesPerSecond, int width, int height);
}
