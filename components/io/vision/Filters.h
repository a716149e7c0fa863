// Canny Edge Detect (650) and Gaussian Blur (595): one frame in, one out.
#pragma once
#include "components/io/vision/OpenCVBase.h"

class CInstCanny : public CInstOpenCVProcessor
{
public:
    using CInstOpenCVProcessor::CInstOpenCVProcessor;
    CString GetDisplayName() override { return "Canny Edge Detect"; }
    CString GetDescription() override { return "Finds the edges in an image using the Canny edge detection algorithm"; }
    void ProcessImage(const cv::Mat& input, cv::Mat* pOutput) override;

    // The Sobel aperture of the Aperture option: 3, 5 or 7.
    static int ApertureOf(int option);
};

class CInstGaussianBlur : public CInstOpenCVProcessor
{
public:
    using CInstOpenCVProcessor::CInstOpenCVProcessor;
    CString GetDisplayName() override { return "Gaussian Blur"; }
    CString GetDescription() override { return "Smooths an image using a gaussian blur"; }
    void ProcessImage(const cv::Mat& input, cv::Mat* pOutput) override;

    // A kernel side as the library takes it: odd and positive (a negative
    // side as 0, then an even one raised by 1), and no longer than twice
    // the frame's longer side plus one: a longer kernel blurs no more and
    // could keep the main thread for minutes.
    static int KernelSideOf(int size, int longerFrameSide);
};
