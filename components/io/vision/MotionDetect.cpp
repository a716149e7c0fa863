/*
 * Feeds each frame with a time stamp into a motion history and publishes the regions it finds.
 * ProcessImage pulls the settings, updates the history, derives the movement flag and triggers
 * outputs 1 to 6. The getters then answer from the history's region lists, so they must be read
 * before the next step changes them.
 */
#include "components/io/vision/MotionDetect.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "platform/graphics/Image.h"    // the processor's view, for the made constructors
#include "core/InstOutput.h"

#include <chrono>
#include <string>

namespace
{
enum EInput
{
    kDelta = 1,
    kDuration = 2,
    kMinDelta = 3,
    kMaxDelta = 4,
};
enum EOutput
{
    kMovement = 1,
    kX = 2,
    kY = 3,
    kWidth = 4,
    kHeight = 5,
    kDirection = 6,
};
constexpr int kDefaultDelta = 30;
constexpr float kDefaultDuration = 1.0f;
constexpr float kDefaultMinDelta = 0.05f;
constexpr float kDefaultMaxDelta = 0.5f;

// Set during static initialisation, so stamps are small numbers of seconds counted from program
// start.
const auto s_processStart = std::chrono::steady_clock::now();
}

double CInstMotionDetect::SecondsSinceStart()
{
    const auto elapsed = std::chrono::steady_clock::now() - s_processStart;
    // Cut to whole milliseconds before the division: 1234.9 ms gives 1.234 s.
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()) / 1000.0;
}

CInstMotionDetect::CInstMotionDetect(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstOpenCVProcessor(pSynth, pParent, pSymbol, x, y), m_clock(&CInstMotionDetect::SecondsSinceStart)
{
}

// The fallback stands in only for an unlinked input; a linked one that delivers 0 is taken as 0.
float CInstMotionDetect::PullFloatOr(int inIndex, uint32_t triggerId, float fallback)
{
    CInstInput* pInput = GetInputAt(static_cast<short>(inIndex));
    return pInput->GetLinkCount() ? pInput->R2L_GetFloat(triggerId) : fallback;
}

void CInstMotionDetect::ProcessImage(const cv::Mat& input, cv::Mat* pOutput)
{
    const uint32_t id = NewTriggerId();
    CInstInput* pDelta = GetInputAt(kDelta);
    // The same rule as PullFloatOr, for an integer: 30 applies only when nothing is linked.
    const int delta = pDelta->GetLinkCount() ? pDelta->R2L_GetInt(id) : kDefaultDelta;
    // The three times are renewed on each step before Update runs, so a changed setting counts
    // from the current frame on.
    m_history.m_times.duration = PullFloatOr(kDuration, id, kDefaultDuration);
    m_history.m_times.minTimeDelta = PullFloatOr(kMinDelta, id, kDefaultMinDelta);
    m_history.m_times.maxTimeDelta = PullFloatOr(kMaxDelta, id, kDefaultMaxDelta);
    // Outside a document there is no output image: the history still moves on.
    std::string error;
    if (!m_history.Update(input, pOutput, m_clock(), delta, &error))
        ReportOpenCvError(this, error);
    // Worked out before the triggers below, because receivers may pull Movt and the lists while
    // they are being triggered.
    m_movement = !m_history.m_regions.x.empty();
    // The loop relies on the output numbers being consecutive from kMovement to kDirection. Output
    // 0 is left to the base class, which triggers it after the whole step, so these six come
    // first.
    for (int out = kMovement; out <= kDirection; out++)
        GetOutputAt(static_cast<short>(out))->L2R_TriggerId(id);
}

bool CInstMotionDetect::R2L_GetBoolean(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex == kMovement && m_movement;
}

FloatVector* CInstMotionDetect::R2L_GetFloatArray(uint32_t /*triggerId*/, int outIndex)
{
    // The results point into m_history itself: a receiver that needs the values beyond the next
    // step must copy them.
    switch (outIndex)
    {
    case kX: return &m_history.m_regions.x;
    case kY: return &m_history.m_regions.y;
    case kWidth: return &m_history.m_regions.width;
    case kHeight: return &m_history.m_regions.height;
    case kDirection: return &m_history.m_regions.direction;
    default: return nullptr;
    }
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstMotionDetect", &CreateInst<CInstMotionDetect> },    // 599
};
}

void RegisterMotionDetectKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
