/*
 * Shows arrays of points in two ways: as a curve scaled to its peak in the resizable box, and as
 * an envelope drawn over a component's standard box. Both pull their data on a trigger and keep a
 * copy, and the curve is drawn from that copy. A trigger that delivers nothing leaves the previous
 * picture in place.
 */
#include "components/gui/InstDispWave.h"

#include "audio/Synth.h"
#include "core/Area.h"
#include "core/Graph.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"

#include <cmath>

namespace
{
constexpr int kWavePoints = 512;
constexpr float kPi = 3.14159f;
constexpr gfx::ARGB kEnvelopeColour = 0x80FFFF00;
}

CInstDispWave::CInstDispWave(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDispBase(pSynth, pParent, pSymbol, x, y)
{
    m_count = kWavePoints;
    m_data.resize(kWavePoints);
    // Two periods: point 64 is sin(pi / 2), about 1, so this first curve fills the plot without
    // scaling.
    for (int i = 0; i < kWavePoints; i++)
        m_data[i] = std::sin(4 * kPi * static_cast<float>(i) / kWavePoints);
    RegisterAfterLoad();
}

void CInstDispWave::AfterDuplicate()
{
    // The duplicate pulls its input under a trigger id of its own; without an engine it keeps the
    // curve it has.
    if (CSynth* pSynth = GetSynth())
        L2R_TriggerId(pSynth->NewTriggerId(), 0);
}

void CInstDispWave::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    CInstInput* pValues = GetInputCount() > 0 ? GetInputAt(0) : nullptr;
    const FloatVector* pArray = pValues ? pValues->R2L_GetFloatArray(triggerId) : nullptr;
    if (!pArray)
        return;
    // Copied because the scaling below works in place and must not reach the array behind the
    // input.
    m_data = *pArray;
    m_count = static_cast<int>(m_data.size());
    // An empty array leaves these start values as they are; the peak is then 1000, with nothing to
    // scale.
    float max = -1000, min = 1000;
    for (float v : m_data)
    {
        max = std::max(max, v);
        min = std::min(min, v);
    }
    CInstInput* pMax = GetInputCount() > 1 ? GetInputAt(1) : nullptr;
    if (pMax && pMax->GetLinkCount() > 0)
    {
        max = pMax->R2L_GetFloat(triggerId);
        // With min at 0 the linked value alone sets the peak: 4 draws a value of 2 at 0.5. A
        // negative one gives a peak of 0 and so no scaling.
        min = 0;
    }
    // The values -2 and 1 give a peak of 2 and are drawn at -1 and 0.5.
    const float peak = std::fabs(min) > max ? std::fabs(min) : max;
    // No finite scale for a peak at or below 0: the values show as they are.
    if (peak > 0 && std::isfinite(peak))
        for (float& v : m_data)
            v *= 1.0f / peak;
    CSynth* pSynth = GetSynth();
    if (pSynth && IsInCurrentModule())
        pSynth->QueueRedrawArea(this, Area());
}

// Defined here, where Graph is a complete type; the header only declares it, and unique_ptr needs
// the full type to delete it.
CInstDispEnvelope::~CInstDispEnvelope() = default;

void CInstDispEnvelope::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    CInstInput* pIn = GetInputCount() > 0 ? GetInputAt(0) : nullptr;
    const Graph* pGraph = pIn ? pIn->R2L_GetGraph(triggerId) : nullptr;
    if (!pGraph)
        return;
    // Filled before it replaces the old copy, so m_pCopy never holds a half-filled graph.
    auto pCopy = std::make_unique<Graph>(pGraph->GetCount());
    std::copy(pGraph->m_values.begin(), pGraph->m_values.end(), pCopy->m_values.begin());
    m_pCopy = std::move(pCopy);
}

void CInstDispEnvelope::Draw(gfx::Graphics& graphics, float s, CInst* pHost, const gfx::RectF* pClip)
{
    CInst::Draw(graphics, s, pHost, pClip);
    if (!m_pCopy)
        return;
    const float h = 6 * s;
    const float* v = m_pCopy->GetValues();
    // Measured down from the component's position, a value of 1 lies at 1 grid unit, 0 at 4 and -1
    // at 7.
    const auto yOf = [&](int i) { return static_cast<int>(s + s * GetY() + h / 2 - v[i] * h / 2); };
    int x0 = static_cast<int>(s + s * GetX());
    int y0 = yOf(0);
    // With 1024 values k is 256 and the last point lies at 255/256 of the 80 units. Fewer than 8
    // values give k below 2, so the loop draws nothing and never divides by 0.
    const int k = m_pCopy->GetCount() / 4;
    gfx::Pen pen(gfx::Color(kEnvelopeColour), 2.0f);
    for (int i = 1; i < k; i++)
    {
        const int x = static_cast<int>(s * 80 * i / k + s + s * GetX());
        const int y = yOf(i);
        graphics.DrawLine(&pen, static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x),
                          static_cast<float>(y));
        x0 = x;
        y0 = y;
    }
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstDispWave", &CreateInst<CInstDispWave> },            // 51
    { "CInstDispEnvelope", &CreateInst<CInstDispEnvelope> },    // 49
};
}

void RegisterWaveDisplayKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
