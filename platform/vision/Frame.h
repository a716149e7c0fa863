// The matrix type of image links, for the code that must look inside a
// frame (tests, buffers of frames). Everything else names frames through
// the forward declaration (core/ValueTypes.h) and the calls of Frames.h.
#pragma once
#include <opencv2/core/mat.hpp>
