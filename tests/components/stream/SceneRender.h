// Small schematics of real stream components for render comparisons: a
// scene places components in a harness, a case builds one schematic, and
// RenderScene compiles it and records eight blocks of its output (with
// notes played and one ended when the case has voices). The cases sum
// oscillators and voice groups in the main program and in a poly section.
#pragma once
#include "audio/SoundProcess.h"
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "components/stream/PolyToMono.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/ModuleContents.h"
#include "tests/support/ComponentKinds.h"
#include "tests/support/ConstantValue.h"
#include "tests/support/MidiNotes.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace SceneRender
{
using namespace ComponentKinds;

// A schematic under construction: real stream components in the harness.
class CScene
{
public:
    explicit CScene(CStreamHarness& h) : m_h(h) {}

    CInst* Place(int kind)
    {
        CInstCustom* pModule = m_h.Module();
        CInst* pInst = pModule->NewInst(&m_h.Synth(), pModule, kind, 0, 0);
        EXPECT_NE(nullptr, pInst) << "kind " << kind;
        pModule->GetContents()->AddInstance(pInst);
        return pInst;
    }
    CInst* Constant(float value)
    {
        auto* pInst = new CConstantValue(&m_h.Synth(), m_h.Module(), GetSymbolByKind(kFloatKind), 0, 0, value);
        m_h.Module()->GetContents()->AddInstance(pInst);
        return pInst;
    }
    // A band-limited sawtooth at freq (1: half the sampling rate).
    CInst* Saw(float freq)
    {
        CInst* pSaw = Place(kSawKind);
        Link(Constant(freq), 0, pSaw, 0);
        return pSaw;
    }
    // A Multiply whose input 1 is a constant gain; input 0 is the sum.
    CInst* Gain(float gain)
    {
        CInst* pTimes = Place(kMultKind);
        Link(Constant(gain), 0, pTimes, 1);
        return pTimes;
    }
    // Pack -> Sawtooth -> Unpack: four voices from base up, 0.37 base apart.
    CInst* VoiceGroup(float base)
    {
        CInst* pPack = Place(kPackKind);
        for (int lane = 0; lane < 4; lane++)
            Link(Constant(base * float(1.0 + 0.37 * lane)), 0, pPack, lane);
        CInst* pSaw = Place(kSawKind);
        Link(pPack, 0, pSaw, 0);
        CInst* pUnpack = Place(kUnpackKind);
        Link(pSaw, 0, pUnpack, 0);
        return pUnpack;
    }
    void Link(CInst* pFrom, int outIndex, CInst* pTo, int inIndex) { m_h.Link(pFrom, outIndex, pTo, inIndex); }

    CStreamHarness& m_h;
    CInstMidiToPoly* m_pVoices = nullptr;      // set by a poly case
    CInstPolyToMono* m_pSection = nullptr;
};

// Builds a case's schematic; answers the component whose output 0 is heard.
using CBuild = std::function<CInst*(CScene&)>;

struct CCase
{
    const char* name;
    CBuild build;
};

struct CRender
{
    std::vector<CLanes> samples;
    std::vector<uint8_t> main;
    std::vector<uint8_t> section;
};

inline CRender RenderScene(const CBuild& build)
{
    CStreamHarness h;
    CScene scene(h);
    CInst* pHeard = build(scene);
    CTestStreamSink* pSink = h.AddSink();
    h.Link(pHeard, 0, pSink, 0);
    EXPECT_TRUE(h.Compile());
    CRender render;
    render.main.assign(h.Program().GetMainCode(), h.Program().GetMainCode() + h.Program().GetMainSize());
    if (scene.m_pSection)
    {
        const uint8_t* pCode = scene.m_pSection->GetSectionCode();
        render.section.assign(pCode, pCode + scene.m_pSection->GetSectionCodeSize());
    }
    if (scene.m_pVoices)
    {
        for (int note : { 45, 52, 57, 61 })
            EXPECT_NE(nullptr, PlayNote(scene.m_pVoices, note, 100));
    }
    uint32_t counter = 500;
    for (int block = 0; block < 8; block++)
    {
        const std::vector<CLanes> samples = h.RunAndRecordSink(pSink, 64, counter);
        render.samples.insert(render.samples.end(), samples.begin(), samples.end());
        counter += 64;
        if (scene.m_pVoices && block == 3)
            EndNote(scene.m_pVoices, 52);
        CGlobalAudioLock lock;
        h.Synth().UpdateSoundProcesses(64);
    }
    return render;
}

// Frequencies far apart, so the partial sums round differently in another
// order.
inline float Freq(int k)
{
    return 0.0013f * float(1 + 3 * k) + 0.0001f * float(k * k);
}

inline const std::vector<CCase>& SumScenes()
{
    static const std::vector<CCase> s_cases = {
    { "two links", [](CScene& s)
      {
          CInst* pSum = s.Gain(0.5f);
          for (int k = 0; k < 2; k++)
              s.Link(s.Saw(Freq(k)), 0, pSum, 0);
          return pSum;
      } },
    { "three links", [](CScene& s)
      {
          CInst* pSum = s.Gain(0.25f);
          for (int k = 0; k < 3; k++)
              s.Link(s.Saw(Freq(k)), 0, pSum, 0);
          return pSum;
      } },
    { "many links from the four outputs of voice groups", [](CScene& s)
      {
          CInst* pSum = s.Gain(1.0f / 16.0f);
          for (int group = 0; group < 4; group++)
          {
              CInst* pUnpack = s.VoiceGroup(Freq(3 * group));
              for (int lane = 0; lane < 4; lane++)
                  s.Link(pUnpack, lane, pSum, 0);
          }
          return pSum;
      } },
    { "links in another order than their code, one output twice", [](CScene& s)
      {
          // Link 0 brings a and m's code; a, later linked, is made by then.
          CInst* pA = s.Saw(Freq(1));
          CInst* pM = s.Gain(3.0f);
          s.Link(pA, 0, pM, 0);
          CInst* pSum = s.Gain(0.125f);
          s.Link(pM, 0, pSum, 0);
          s.Link(s.Saw(Freq(5)), 0, pSum, 0);
          s.Link(pA, 0, pSum, 0);
          s.Link(s.Saw(Freq(9)), 0, pSum, 0);
          s.Link(pM, 0, pSum, 0);
          return pSum;
      } },
    { "a sum among the links of another", [](CScene& s)
      {
          CInst* pInner = s.Gain(0.7f);
          s.Link(s.Saw(Freq(2)), 0, pInner, 0);
          s.Link(s.Saw(Freq(4)), 0, pInner, 0);
          CInst* pSum = s.Gain(0.3f);
          s.Link(s.Saw(Freq(6)), 0, pSum, 0);
          s.Link(pInner, 0, pSum, 0);
          s.Link(s.Saw(Freq(8)), 0, pSum, 0);
          s.Link(pInner, 0, pSum, 0);
          return pSum;
      } },
    { "an operand whose producer comes after its reader (feedback)", [](CScene& s)
      {
          // The Multiply's own output is summed into its input: read the
          // sample before, whichever way the sum is placed.
          CInst* pSum = s.Gain(0.45f);
          s.Link(s.Saw(Freq(3)), 0, pSum, 0);
          s.Link(pSum, 0, pSum, 0);
          s.Link(s.Saw(Freq(7)), 0, pSum, 0);
          return pSum;
      } },
    { "a sum inside a poly section", [](CScene& s)
      {
          s.m_pVoices = s.m_h.Add<CInstMidiToPoly>(
              s.m_h.MakeKind({ ConnMidi }, { ConnPoly, ConnPoly, ConnPoly, ConnPolyBoolean }, 13));
          CInst* pNoteSaw = s.Place(kSawKind);
          s.Link(s.m_pVoices, 0, pNoteSaw, 0);
          CInst* pSum = s.Gain(0.2f);
          s.Link(pNoteSaw, 0, pSum, 0);
          s.Link(s.Saw(Freq(2)), 0, pSum, 0);
          s.Link(pNoteSaw, 0, pSum, 0);
          s.Link(s.Saw(Freq(6)), 0, pSum, 0);
          s.m_pSection = static_cast<CInstPolyToMono*>(s.Place(kPolyToMonoKind));
          s.Link(pSum, 0, s.m_pSection, 0);
          return s.m_pSection;
      } },
};
    return s_cases;
}
}
