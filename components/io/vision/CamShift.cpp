/*
 * Follows an object from one input image to the next, one step per Start trigger. The first step
 * hands the rectangle on Rect to the tracker; once that succeeds, m_tracking sends later steps to
 * the tracker's Track instead. Results are kept in members, and the outputs are then triggered so
 * that connected components pull them. Stop only clears m_tracking, so the next Start reads the
 * rectangle again.
 */
#include "components/io/vision/CamShift.h"

#include "components/io/vision/InputImage.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"

#include <string>

namespace
{
enum EInput
{
    kIn = 0,
    kRect = 1,
    kStart = 2,
    kStop = 3,
    kSmin = 4,
    kVmin = 5,
};
enum EOutput
{
    kArea = 0,
    kAngle = 1,
    kTrack = 2,
};
}

void CInstCamShift::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (inIndex == kStart)
    {
        if (CheckOpenCvDlls(true, true))
            TrackingStep();
    }
    else if (inIndex == kStop)
    {
        m_tracking = false;
        FireOutputs(NewTriggerId());
    }
}

void CInstCamShift::TrackingStep()
{
    const uint32_t id = NewTriggerId();
    InputImage frame;
    frame.Fetch(this, id, kIn);
    if (frame.Get())
    {
        // Pulled on each step, before the tracker runs, so changed bounds take effect with the
        // next frame.
        m_tracker.m_bounds.smin = GetInputAt(kSmin)->R2L_GetInt(id);
        m_tracker.m_bounds.vmin = GetInputAt(kVmin)->R2L_GetInt(id);
        if (m_tracking)
            FollowObject(*frame.Get());
        else
            StartAtRect(*frame.Get(), id);
    }
    // Fires even without a frame or after a failed step; the outputs then repeat their previous
    // values.
    FireOutputs(id);
}

void CInstCamShift::FollowObject(const cv::Mat& frame)
{
    VisionRotatedBox box;
    std::string error;
    // A failed step keeps the last area and angle and stays in tracking, so the next trigger tries
    // to follow again.
    if (!m_tracker.Track(frame, &box, &error))
    {
        ReportOpenCvError(this, error);
        return;
    }
    // From centre to top left corner: a 40 x 20 box centred at (100, 80) becomes (80, 70, 40, 20).
    // The area ignores the rotation, which only m_angle carries.
    m_area = Area { box.centreX - box.width / 2.0f, box.centreY - box.height / 2.0f, box.width, box.height };
    m_angle = box.angle;
}

void CInstCamShift::StartAtRect(const cv::Mat& frame, uint32_t triggerId)
{
    const Area* pRect = GetInputAt(kRect)->R2L_GetArea(triggerId);
    if (!pRect)
        return;
    m_startRect = *pRect;
    // Truncated towards zero, as the starting rectangle is whole pixels.
    const VisionRect start { static_cast<int>(pRect->x), static_cast<int>(pRect->y), static_cast<int>(pRect->width),
                             static_cast<int>(pRect->height) };
    std::string error;
    // On failure m_tracking stays false, so the next Start trigger tries the rectangle again.
    if (!m_tracker.Start(frame, start, &error))
    {
        ReportOpenCvError(this, error);
        return;
    }
    m_angle = 0.0f;
    m_area = m_startRect;
    m_tracking = true;
}

void CInstCamShift::FireOutputs(uint32_t triggerId)
{
    GetOutputAt(kArea)->L2R_TriggerId(triggerId);
    GetOutputAt(kAngle)->L2R_TriggerId(triggerId);
    GetOutputAt(kTrack)->L2R_TriggerId(triggerId);
}

Area* CInstCamShift::R2L_GetArea(uint32_t /*triggerId*/, int outIndex)
{
    // Gives null unless tracking, whereas the angle output keeps its last value after a stop.
    return outIndex == kArea && m_tracking ? &m_area : nullptr;
}

float CInstCamShift::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex == kAngle ? m_angle : 0.0f;
}

bool CInstCamShift::R2L_GetBoolean(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex == kTrack && m_tracking;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstCamShift", &CreateInst<CInstCamShift> },    // 597
};
}

void RegisterCamShiftKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
