/*
 * Opens a camera on input 1, closes it on input 2 and on input 3 grabs a frame into the output
 * image, mirrored when input 4 reads true. Opening chooses between the simulated camera and a
 * device. A grab needs an earlier open that succeeded: without a camera ProcessFrame returns early
 * and output 0 does not fire.
 */
#include "components/io/vision/WebCam.h"

#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"
#include "platform/vision/Camera.h"
#include "platform/vision/Filters.h"
#include "platform/vision/SimulatedCamera.h"

namespace
{
std::unique_ptr<vision::CCamera> OpenCamera(int id)
{
    if (AreBoardsSimulated() || vision::AreCamerasSimulated())
        return vision::OpenSimulatedCamera(id);
    return vision::OpenDeviceCamera(id);
}
}

CInstCapture::CInstCapture(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstOpenCVProcessor(pSynth, pParent, pSymbol, x, y)
{
}

CInstCapture::~CInstCapture() = default;

std::string CInstCapture::DescribeCapture() const
{
    return m_pCapture ? m_pCapture->Describe() : std::string();
}

void CInstCapture::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    switch (inIndex)
    {
    case 1:
        Open();
        break;
    case 2:
        Close();
        break;
    case 3:
        ProcessFrame(triggerId);
        if (GetOutputImage() && m_pCapture)
            GetOutputAt(0)->L2R_TriggerId(triggerId);
        break;
    default:
        break;
    }
}

void CInstCapture::Open()
{
    if (m_pCapture || !CheckOpenCvDlls(true, true))
        return;
    m_pCapture = OpenCamera(GetInputConnector(0)->R2L_GetInt(NewTriggerId()));
}

void CInstCapture::Close()
{
    DropOutputImage();
    RebuildBitmap();
    m_pCapture.reset();
}

// The caller must have checked m_pCapture, since the first grab uses it directly. A failed grab
// replaces the camera by one opened with id -1; if none opens, m_pCapture stays null and the
// component counts as closed.
bool CInstCapture::GrabInto(cv::Mat& output)
{
    if (m_pCapture->Grab(output))
        return true;
    // Once more from whichever camera answers.
    m_pCapture = OpenCamera(-1);
    return m_pCapture && m_pCapture->Grab(output);
}

void CInstCapture::ProcessFrame(uint32_t triggerId)
{
    if (!CheckOpenCvDlls(true, true) || !m_pCapture)
        return;
    cv::Mat* pOutput = EnsureOutputImage();
    if (!pOutput || !GrabInto(*pOutput))
        return;
    if (GetInputConnector(4)->R2L_GetBoolean(triggerId))
    {
        std::string error;
        if (!vision::MirrorFrame(*pOutput, &error))
            ReportOpenCvError(this, error);
    }
    RebuildBitmap();
}
