// The class table of the oscillators, LFOs, Impulse, table approximations
// and Pitch to Freq. Type ids are stored in schematic files: the factory's
// id table says which id makes which class; never renumber or reuse one.
#include "components/stream/OscKinds.h"

#include "components/stream/OscBandLimited.h"
#include "components/stream/OscFrameTriangle.h"
#include "components/stream/OscImpulse.h"
#include "components/stream/OscLfo.h"
#include "components/stream/OscSine.h"
#include "components/stream/PitchToFreq.h"
#include "components/stream/SineApprox.h"
#include "core/InstFactory.h"

static const CInstClassRow s_oscillatorClasses[] =
{
    { "CInstPolySaw", &CreateInst<CInstPolySaw> },              // 27
    { "CInstDynRamp", &CreateInst<CInstDynRamp> },              // 32
    { "CInstDynSine", &CreateInst<CInstDynSine> },              // 33
    { "CInstPitchToFreq", &CreateInst<CInstPitchToFreq> },      // 35
    { "CInstDynImpulse", &CreateInst<CInstDynImpulse> },        // 36
    { "CInstDynMathSine", &CreateInst<CInstDynMathSine> },      // 42
    { "CInstDynMathCosine", &CreateInst<CInstDynMathCosine> },  // 43
    { "CInstDynMathTan", &CreateInst<CInstDynMathTan> },        // 44
    { "CInstPolySRamp", &CreateInst<CInstPolySRamp> },          // 45
    { "CInstPolySSine", &CreateInst<CInstPolySSine> },          // 46
    { "CInstPolySawNI", &CreateInst<CInstPolySawNI> },          // 72
    { "CInstPolySaw2", &CreateInst<CInstPolySaw2> },            // 157
    { "CInstFrameTriangle", &CreateInst<CInstFrameTriangle> },  // 161
    { "CInstPolyTri", &CreateInst<CInstPolyTri> },              // 165
    { "CInstPolySawDB", &CreateInst<CInstPolySawDB> },          // 196
};

void RegisterOscillatorKinds(CInstFactory& factory)
{
    factory.AddClasses(s_oscillatorClasses);
}
