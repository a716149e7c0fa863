/*
 * Drives the step shared by the image components: fetch the frame on input 0, let the derived
 * class fill the output image, and mark the bitmap view as out of date. A trigger runs the step
 * and passes on; a pull runs it only while there is no output image. The view is built on the
 * first bitmap pull after a step and then reused.
 */
#include "components/io/vision/OpenCVBase.h"

#include "components/io/vision/InputImage.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"
#include "platform/graphics/Image.h"
#include "platform/ui/MessageService.h"
#include "platform/vision/FrameView.h"
#include "platform/vision/Frames.h"

#include <atomic>

namespace
{
std::atomic<bool> s_showOpenCvError { true };
}

void ReportOpenCvError(CInst* /*pInst*/, const std::string& text)
{
    // exchange reads and clears the flag in one operation, so of several threads reporting at once
    // only one shows the box.
    if (!s_showOpenCvError.exchange(false))
        return;
    ShowMessage(CString(("OpenCV Error: " + text).c_str()));
}

void ResetOpenCvErrorReport()
{
    s_showOpenCvError = true;
}

// ---- CInstOpenCVProcessor

CInstOpenCVProcessor::~CInstOpenCVProcessor()
{
    vision::DeleteFrame(m_pOutputImage);
}

cv::Mat* CInstOpenCVProcessor::EnsureOutputImage()
{
    if (!m_pOutputImage && GetSynth())
        m_pOutputImage = vision::NewFrame();
    return m_pOutputImage;
}

void CInstOpenCVProcessor::DropOutputImage()
{
    vision::DeleteFrame(m_pOutputImage);
    m_pOutputImage = nullptr;
}

void CInstOpenCVProcessor::ProcessFrame(uint32_t triggerId)
{
    if (!CheckOpenCvDlls(true, true))
        return;
    InputImage input;
    input.Fetch(this, triggerId, 0);
    if (const cv::Mat* pInput = input.Get())
    {
        // Made once at the first frame's size and then reused; without a synth it stays null and
        // ProcessImage must cope with that.
        if (!m_pOutputImage && GetSynth())
        {
            const vision::FrameShape shape = vision::ShapeOf(*pInput);
            m_pOutputImage = vision::NewFrame(shape.rows, shape.cols, 4);
        }
        // A frame converted from a bitmap is freed when input goes out of scope, so ProcessImage
        // must not keep a pointer to it.
        ProcessImage(*pInput, m_pOutputImage);
    }
    else
        DropOutputImage();
    RebuildBitmap();
}

void CInstOpenCVProcessor::RebuildBitmap()
{
    // The old view goes at once; a new one is due only if there is an image to make it from.
    m_pOutputView.reset();
    m_viewStale = m_pOutputImage != nullptr;
}

void CInstOpenCVProcessor::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 0)
        return;
    ProcessFrame(triggerId);
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

cv::Mat* CInstOpenCVProcessor::R2L_GetImage(uint32_t triggerId, int /*outIndex*/)
{
    // If a pull finds no input image the output stays null, so the next pull tries again.
    if (!m_pOutputImage && ComputesOnPull())
        ProcessFrame(triggerId);
    return m_pOutputImage;
}

gfx::Bitmap* CInstOpenCVProcessor::R2L_GetBitmap(uint32_t triggerId, int outIndex)
{
    // Called for its effect: it may run the first step, which sets m_viewStale.
    R2L_GetImage(triggerId, outIndex);
    if (m_viewStale && m_pOutputImage)
        m_pOutputView.reset(vision::MakeFrameView(*m_pOutputImage));
    m_viewStale = false;
    return m_pOutputView.get();
}
