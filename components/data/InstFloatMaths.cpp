// The scalar maths: cached and pass-through functions, Pitch to Frequency,
// Random Number.
#include "components/data/InstFloatMaths.h"

#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "components/data/ForwardTrigger.h"
#include "components/data/InstAllMaths.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/crt/CrtRand.h"
#include "platform/file/Archive.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>

namespace
{

// pi/2 rounded to float: tan is 0 from there outwards.
constexpr double kTanBound = 1.5707963705062866;

struct CFunctionRow
{
    int kind;
    const char* name;
    const char* description;
};

// Each kind here needs its case in CInstFloatMaths::Apply; without one it would show a name but
// compute 0.
const CFunctionRow s_functions[] =
{
    { 410, "Sin", "Sine trigonometric function" },
    { 411, "Cos", "Cosine trigonometric function" },
    { 412, "Tan", "Tangent trigonometric function" },
    { 413, "Sin Inverse", "Inverse sine trigonometric function" },
    { 414, "Cos Inverse", "Inverse cosine trigonometric function" },
    { 415, "Tan Inverse", "Inverse tangent trigonometric function" },
    { 416, "Sinh", "Hyperbolic sine function" },
    { 417, "Cosh", "Hyperbolic cosine function" },
    { 418, "Tanh", "Hyperbolic tangent function" },
};

// Returns null for a null symbol or a kind not in the table, so callers must test the result.
const CFunctionRow* FunctionOf(const CSymbol* pKind)
{
    for (const CFunctionRow& row : s_functions)
    {
        if (pKind && pKind->m_kindId == row.kind)
            return &row;
    }
    return nullptr;
}

// Subtracts as unsigned because negating -2147483648 as a signed int would overflow.
int32_t Negate(int32_t x)
{
    return static_cast<int32_t>(0u - static_cast<uint32_t>(x));
}

}

// ---- CInstCachedMaths ----

CInstCachedMaths::CInstCachedMaths(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

// Updates only the value. The callers look after m_computed and m_lastTrig, and rounding to float
// happens once, after Apply.
void CInstCachedMaths::Compute(uint32_t triggerId)
{
    const float x = GetInputConnector(0)->R2L_GetFloat(triggerId);
    m_value = static_cast<float>(Apply(x));
}

void CInstCachedMaths::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    // m_lastTrig starts at 0, so m_computed is needed to let a first trigger with id 0 through.
    if (m_computed && triggerId == m_lastTrig)
        return;
    m_computed = true;
    m_lastTrig = triggerId;
    Compute(triggerId);
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

// The first pull records its id, so a trigger that follows with the same id is not passed on.
// Later pulls leave m_lastTrig alone: they neither block a trigger nor save a second pull with the
// same id from computing again.
float CInstCachedMaths::R2L_GetFloat(uint32_t triggerId, int /*outIndex*/)
{
    if (!m_computed)
    {
        m_computed = true;
        m_lastTrig = triggerId;
        Compute(triggerId);
    }
    else if (RecomputesOnPull() && triggerId != m_lastTrig)
    {
        Compute(triggerId);
    }
    return m_value;
}

// Refreshes the stored value but sends no trigger, so whatever reads the output sees the change at
// its next pull.
void CInstCachedMaths::OnInputLinkChanged(int /*inIndex*/)
{
    if (GetInputConnector(0)->GetLinkCount() == 0)
        Compute(NewTriggerId());
}

// ---- CInstFloatMaths ----

double CInstFloatMaths::Apply(double x)
{
    const CFunctionRow* pRow = FunctionOf(m_pSymbol);
    switch (pRow ? pRow->kind : 0)
    {
    case 410: return std::sin(x);
    case 411: return std::cos(x);
    // Only the middle branch of the tangent is computed; x = 2, for example, gives 0.
    case 412: return x > -kTanBound && x < kTanBound ? std::tan(x) : 0.0;
    // Outside -1..1 the inverse sine and cosine would be NaN; 0 is returned instead. A NaN input
    // fails both comparisons and gives 0 too.
    case 413: return x >= -1.0 && x <= 1.0 ? std::asin(x) : 0.0;
    case 414: return x >= -1.0 && x <= 1.0 ? std::acos(x) : 0.0;
    case 415: return std::atan(x);
    case 416: return std::sinh(x);
    case 417: return std::cosh(x);
    case 418: return std::tanh(x);
    default: return 0.0;
    }
}

CString CInstFloatMaths::GetDisplayName()
{
    const CFunctionRow* pRow = FunctionOf(m_pSymbol);
    return pRow ? pRow->name : "";
}

CString CInstFloatMaths::GetDescription()
{
    const CFunctionRow* pRow = FunctionOf(m_pSymbol);
    return pRow ? pRow->description : "";
}

// ---- CInstFloatLog ----

double CInstFloatLog::Apply(double x)
{
    // Zero, negatives and NaN all give 0, the same result as x = 1.
    return x > 0.0 ? std::log10(x) : 0.0;
}

// ---- CInstPassThroughMaths ----

void CInstPassThroughMaths::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    ForwardTriggerOnce(this, triggerId, m_lastTrig);
}

float CInstPassThroughMaths::InputFloat(uint32_t triggerId, int index)
{
    return GetInputConnector(index)->R2L_GetFloat(triggerId);
}

int32_t CInstPassThroughMaths::InputInt(uint32_t triggerId, int index)
{
    return GetInputConnector(index)->R2L_GetInt(triggerId);
}

float CInstFloatInvert::R2L_GetFloat(uint32_t triggerId, int /*outIndex*/)
{
    const float x = InputFloat(triggerId, 0);
    // The division runs in double and is rounded once to float.
    return x == 0.0f ? std::numeric_limits<float>::max() : static_cast<float>(1.0 / x);
}

float CInstFloatInv::R2L_GetFloat(uint32_t triggerId, int /*outIndex*/)
{
    const float x = InputFloat(triggerId, 0);
    // Plain negation would turn +0 into -0.
    return x == 0.0f ? 0.0f : -x;
}

float CInstFloatAbs::R2L_GetFloat(uint32_t triggerId, int /*outIndex*/)
{
    return std::fabs(InputFloat(triggerId, 0));
}

int CInstIntInv::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    return Negate(InputInt(triggerId, 0));
}

int CInstIntAbs::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    const int32_t x = InputInt(triggerId, 0);
    // -2147483648 has no positive counterpart in 32 bits and comes back unchanged, so the result
    // can be negative.
    return x >= 0 ? x : Negate(x);
}

int CInstIntModulo::R2L_GetInt(uint32_t triggerId, int /*outIndex*/)
{
    const int32_t a = InputInt(triggerId, 0);
    const int32_t b = InputInt(triggerId, 1);
    // Divisor 0 is caught first, since an integer remainder by 0 is undefined.
    return b == 0 ? 0 : WrappingRemainder(a, b);
}

// ---- CInstFloatPitchToFreq ----

float PitchToFrequency(float pitch, float sampleRate)
{
    // Pitch 69 is 12 semitones above 57, so octaves is 1, ratio 2 and frequency 880; at 44100 that
    // gives about 0.01995. The float intermediates set the rounding, so merging steps could change
    // the last bits of the result.
    const float semitones = pitch - 57.0f;
    const float octaves = semitones / 12.0f;
    const float ratio = static_cast<float>(std::pow(2.0, static_cast<double>(octaves)));
    const float frequency = ratio * 440.0f;
    return frequency / sampleRate;
}

CInstFloatPitchToFreq::CInstFloatPitchToFreq(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    // Called from a constructor, this runs this class's own StartRunning, even for an object of a
    // derived class. It registers for rate changes and sends a first trigger.
    StartRunning();
    AddToRunningList();
}

CInstFloatPitchToFreq::~CInstFloatPitchToFreq()
{
    // The engine's list was given this pointer, so the entry has to go before the object does.
    if (m_registered)
    {
        if (CSynth* pSynth = GetSynth())
            pSynth->RemoveSampleRateInst(this);
    }
}

float CInstFloatPitchToFreq::R2L_GetFloat(uint32_t triggerId, int /*outIndex*/)
{
    CSynth* pSynth = GetSynth();
    // Read on each pull, so no cached rate can go stale; 44100 stands in when there is no engine.
    const float rate = pSynth ? pSynth->GetSampleRate() : 44100.0f;
    return PitchToFrequency(GetInputConnector(0)->R2L_GetFloat(triggerId), rate);
}

// Passes on each trigger, with no check for a repeated id.
void CInstFloatPitchToFreq::L2R_TriggerId(uint32_t triggerId, int /*inIndex*/)
{
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

// A rate change alters the output without any incoming trigger, so a new id is made to announce
// it.
void CInstFloatPitchToFreq::OnSampleRateChanged()
{
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

void CInstFloatPitchToFreq::StartRunning()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    // The flag prevents a second registration, for instance when Enable follows the constructor.
    // If adding fails it stays false and the next start tries again. The trigger below is sent
    // either way.
    if (!m_registered)
        m_registered = pSynth->AddSampleRateInst(this);
    OnSampleRateChanged();
}

void CInstFloatPitchToFreq::StopRunning()
{
    CInst::StopRunning();
    if (CSynth* pSynth = GetSynth(); pSynth && m_registered)
    {
        pSynth->RemoveSampleRateInst(this);
        // Cleared so that the destructor does not remove the entry again and a later start can
        // register anew.
        m_registered = false;
    }
}

void CInstFloatPitchToFreq::Enable()
{
    CInst::Enable();
    StartRunning();
    AddToRunningList();
}

void CInstFloatPitchToFreq::Disable()
{
    CInst::Disable();
    StopRunning();
    RemoveFromRunningList();
}

// ---- CInstFloatRand ----

CInstFloatRand::CInstFloatRand(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y), m_value(CrtRand())
{
}

// Input 0 draws and fires. Input 1 only reseeds: the current value stays and nothing is sent until
// the next draw.
void CInstFloatRand::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 0)
    {
        if (!StoreIfChanged(triggerId, m_lastTrig))
            return;
        // The renewed id is the one kept and sent, so if it comes back round to this input it is
        // dropped. The value is drawn before firing, so a pull caused by the trigger reads the new
        // number.
        m_lastTrig = RenewTriggerId(triggerId);
        m_value = CrtRand();
        GetOutputAt(0)->L2R_TriggerId(m_lastTrig);
    }
    else if (inIndex == 1)
    {
        int32_t seed = GetInputConnector(1)->R2L_GetInt(triggerId);
        // The clock normally counts whole seconds, so two zero seeds within one second restart the
        // same sequence.
        if (seed == 0)
            seed = static_cast<int32_t>(std::time(nullptr));
        CrtSrand(static_cast<unsigned>(seed));
    }
}

void CInstFloatRand::SaveData(CArchive& ar)
{
    ar << m_value;
}

// Replaces the number drawn in the constructor. It must read the same single int32_t that SaveData
// writes.
void CInstFloatRand::LoadData(CArchive& ar, int /*version*/)
{
    ar >> m_value;
}

CString CInstFloatRand::GetDescription()
{
    return "Generates a pseudo-random integer in the range 0-32767. If seed is zero or ignored then the current "
           "system time is used as a seed";
}

// ---- Registration

namespace
{
// The shared bases CInstCachedMaths and CInstPassThroughMaths have no row; only the classes built
// on them are listed.
const CInstClassRow s_classes[] =
{
    { "CInstFloatMaths", &CreateInst<CInstFloatMaths> },              // 410-418
    { "CInstFloatLog", &CreateInst<CInstFloatLog> },                  // 240
    { "CInstFloatInvert", &CreateInst<CInstFloatInvert> },            // 306
    { "CInstFloatInv", &CreateInst<CInstFloatInv> },                  // 305
    { "CInstFloatAbs", &CreateInst<CInstFloatAbs> },                  // 304
    { "CInstIntInv", &CreateInst<CInstIntInv> },                      // 303
    { "CInstIntAbs", &CreateInst<CInstIntAbs> },                      // 302
    { "CInstIntModulo", &CreateInst<CInstIntModulo> },                // 301
    { "CInstFloatPitchToFreq", &CreateInst<CInstFloatPitchToFreq> },  // 283
    { "CInstFloatRand", &CreateInst<CInstFloatRand> },                // 483
};
}

void RegisterFloatMathsKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
