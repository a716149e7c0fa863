/*
 * Finds objects with an OpenCV cascade classifier behind an untyped handle. The handle starts
 * without a classifier, a successful load gives it one, and detection uses whichever was loaded
 * last. The caller creates the handle first and deletes it at the end.
 */
#include "platform/vision/Entries.h"
#include "platform/vision/opencv/Guard.h"

#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <fstream>
#include <vector>

using vision::opencv::Guarded;

namespace
{
// The classifier once a file gave one; null before.
struct CCascade
{
    // Detection answers 0 while this is null.
    std::unique_ptr<cv::CascadeClassifier> classifier;
};
}

extern "C"
{
void* schematic_vision_NewCascade()
{
    return new CCascade();
}

void schematic_vision_DeleteCascade(void* cascade)
{
    // The cast gives back the real type, so that the classifier is destroyed too; a null handle is
    // allowed.
    delete static_cast<CCascade*>(cascade);
}

bool schematic_vision_LoadCascade(void* cascade, const std::string& path, std::string* error)
{
    // A missing file is said here, not in the library's own log.
    if (!std::ifstream(path).good())
    {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    auto classifier = std::make_unique<cv::CascadeClassifier>();
    bool loaded = false;
    if (!Guarded([&] { loaded = classifier->load(path); }, error))
        return false;
    // load reports a file it cannot use by its return value, not by throwing, so this is tested
    // apart from Guarded.
    if (!loaded || classifier->empty())
    {
        if (error)
            *error = "no cascade in " + path;
        return false;
    }
    // Replaced only now, so a failed load leaves the earlier classifier in use.
    static_cast<CCascade*>(cascade)->classifier = std::move(classifier);
    return true;
}

// Returns the number of objects found and puts x, y, width and height of the first into first,
// which is left untouched when the answer is 0. A failed run also answers 0.
int schematic_vision_DetectWithCascade(void* cascade, const cv::Mat& frame, int minSize, int flags, float first[4],
                                       std::string* error)
{
    cv::CascadeClassifier* classifier = static_cast<CCascade*>(cascade)->classifier.get();
    if (!classifier || frame.empty())
        return 0;
    std::vector<cv::Rect> found;
    const int side = std::max(minSize, 0);
    // Each pass enlarges the search window by 10 percent, and a hit needs at least 3 neighbouring
    // detections. A minSize of 30 skips objects under 30 x 30 pixels; negative values become 0,
    // which sets no lower limit.
    if (!Guarded([&] { classifier->detectMultiScale(frame, found, 1.1, 3, flags, cv::Size(side, side)); }, error))
        return 0;
    if (!found.empty())
    {
        first[0] = float(found.front().x);
        first[1] = float(found.front().y);
        first[2] = float(found.front().width);
        first[3] = float(found.front().height);
    }
    return int(found.size());
}
}
