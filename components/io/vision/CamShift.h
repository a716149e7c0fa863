// CamShift Tracker (597): follows a coloured object. Start begins at the
// rectangle on Rect and afterwards, once per Start trigger, follows the
// object into the current frame; stop ends tracking. Main thread.
#pragma once
#include "components/io/vision/OpenCVBase.h"
#include "core/Area.h"
#include "platform/vision/CamShiftTracker.h"

class CInstFactory;

class CInstCamShift : public CInstOpenCVBase
{
public:
    using CInstOpenCVBase::CInstOpenCVBase;

    CString GetDisplayName() override { return "CamShift Tracker"; }
    CString GetDescription() override { return "Performs object tracking using the CamShift algorithm"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;

    const CamShiftTracker& Tracker() const { return m_tracker; }

private:
    void TrackingStep();
    void FollowObject(const cv::Mat& frame);
    void StartAtRect(const cv::Mat& frame, uint32_t triggerId);
    void FireOutputs(uint32_t triggerId);

    Area m_startRect;
    Area m_area;
    float m_angle = 0.0f;
    bool m_tracking = false;
    CamShiftTracker m_tracker;
};

void RegisterCamShiftKinds(CInstFactory& factory);
