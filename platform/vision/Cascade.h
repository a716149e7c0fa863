// A trained cascade of object classifiers (the old library's XML format or
// the new one), loaded from a file and run over frames.
#pragma once
#include <cstdint>
#include <string>

namespace cv
{
class Mat;
}

namespace vision
{
// Flags of a detection, as the old library numbered them.
enum CascadeFlags
{
    kCascadeCannyPruning = 1,
    kCascadeBiggestObject = 4,
    kCascadeRoughSearch = 8,
};

class CCascadeDetector
{
public:
    CCascadeDetector();
    ~CCascadeDetector();
    CCascadeDetector(const CCascadeDetector&) = delete;
    CCascadeDetector& operator=(const CCascadeDetector&) = delete;

    // The largest cascade file read; trained cascades are a few megabytes.
    static constexpr uint64_t kMaxCascadeBytes = uint64_t(64) << 20;

    // False (nothing loaded, the reason in *error) for a missing, damaged
    // or empty file, and for anything but a regular file of at most
    // kMaxCascadeBytes (a FIFO is refused at once, not waited on).
    bool Load(const std::string& path, std::string* error = nullptr);
    bool IsLoaded() const;
    // Runs the cascade (scale factor 1.1, three neighbours, objects of at
    // least minSize x minSize pixels): the number of detections and the
    // first one's rectangle in *first (x, y, width, height). 0 when nothing
    // is loaded or the library refuses the frame.
    int Detect(const cv::Mat& frame, int minSize, int flags, float first[4], std::string* error = nullptr);

private:
    void* m_pCascade;       // the module's; null when the module is missing
    bool m_loaded = false;
};
}
