// The windows of Image Show: one per name, made on the first frame shown
// under it and sized to each frame; every frame shown under the name
// replaces the picture. The components never close them; the user may, and
// the next frame brings the window back.
#pragma once
#include "platform/base/String.h"

namespace cv
{
class Mat;
}
class CWnd;

// Shows the frame (its view is copied) in the window of that name.
void ShowFrameInWindow(const CString& name, const cv::Mat& frame);
// The window of that name, null when none is open.
CWnd* FindImageShowWindow(const CString& name);
// Closes every Image Show window (the end of a run, tests).
void CloseImageShowWindows();
