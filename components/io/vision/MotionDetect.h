// Motion Detect (599): finds moving regions in the frames on In. MHI shows
// the motion history (blue channel); X, Y, W, H and Dir list each region's
// centre, size and direction of motion (degrees); Movt tells whether any
// region moved. Main thread.
#pragma once
#include "components/io/vision/OpenCVBase.h"
#include "platform/vision/MotionHistory.h"

#include <functional>

class CInstFactory;

class CInstMotionDetect : public CInstOpenCVProcessor
{
public:
    CInstMotionDetect(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    CString GetDisplayName() override { return "Motion Detect"; }
    CString GetDescription() override { return "Detects movement across a set of images"; }
    void ProcessImage(const cv::Mat& input, cv::Mat* pOutput) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;

    // The time stamps of the history, in seconds: a monotonic clock from
    // the start of the process (the processor's time would stall while the
    // process waits for frames). Tests step their own clock.
    using Clock = std::function<double()>;
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    static double SecondsSinceStart();

    const MotionHistory& History() const { return m_history; }

private:
    float PullFloatOr(int inIndex, uint32_t triggerId, float fallback);

    MotionHistory m_history;
    bool m_movement = false;
    Clock m_clock;
};

void RegisterMotionDetectKinds(CInstFactory& factory);
