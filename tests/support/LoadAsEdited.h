// The steps of the load-against-edit tables: a voice section built around
// the component under test with every link made as the editor makes it
// (voices -> the component -> times the velocity -> Poly to Mono -> Mono
// Out), rendered with a held and a released note, saved, loaded into a
// fresh engine as a document loads, rendered again and compared sample by
// sample. A component whose program depends on what is linked to it hears
// of its links from the editor one by one; a load only reads them, so the
// component's after-load has to come to the same program.
#pragma once
#include "components/stream/InstCodeEdit.h"
#include "components/stream/VoicesToPoly.h"
#include "tests/components/data/DataTestSupport.h"
#include "tests/support/ComponentKinds.h"
#include "tests/support/MidiNotes.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace load_as_edited
{
using namespace ComponentKinds;

constexpr int kCurrentVersion = 131;

constexpr int kGateOutput = 3;          // MIDI to Poly: 0 Frequency, 1 Pitch, 2 Vel, 3 Gate
constexpr int kVelocityOutput = 2;

// A constant component of the kind (Float, Int...) holding text.
inline CInst* Constant(CInstCustom* pTop, int kind, const char* text)
{
    CInst* p = Place(pTop, kind, 2, 20);
    if (p)
        TypeLine(p, text);
    return p;
}

inline void LinkOrFail(CInstCustom* pTop, CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
{
    ASSERT_TRUE(pFrom && pTo);
    ASSERT_NE(nullptr, LinkAsEditor(pTop, pFrom, outIndex, pTo, inIndex));
}

// A component of the kind after the one given, from its output 0 into input 0.
inline CInst* Then(CInstCustom* pTop, CInst* pFrom, int kind)
{
    CInst* pNext = Place(pTop, kind, 25, 2);
    LinkOrFail(pTop, pFrom, 0, pNext, 0);
    return pNext;
}

// A stream counting 0..loop-1 and again, in every voice, from DSP code
// (its declared output is output 1); its type is asked for by what it
// feeds.
inline CInst* Counter(CInstCustom* pTop, int loop)
{
    auto* pCode = dynamic_cast<CInstCodeEdit*>(Place(pTop, kDspCodeKind, 2, 10));
    EXPECT_NE(nullptr, pCode);
    if (pCode)
    {
        CString text;
        text.Format("streamout i; float c=0; i = c; c = c + 1; c = c - ((c >= %d) & %d);", loop, loop);
        pCode->SetCode(text);
    }
    return pCode;
}

struct CLinkCase
{
    const char* name;
    // Places the component under test, fed from the voice source; answers
    // the component whose output is played.
    CInst* (*place)(CInstCustom* pTop, CInst* pVoices);
    bool sounds;    // whether anything reaches the output at all
    int output = 0; // the output of the answered component that is played
};

inline std::string CaseName(const testing::TestParamInfo<CLinkCase>& info)
{
    return info.param.name;
}

inline void PrintTo(const CLinkCase& c, std::ostream* pStream)
{
    *pStream << c.name;
}

// The samples at the Mono Out while a note is held, then after its release.
using CRender = std::vector<CLanes>;

class CLoadAsEditedTest : public testing::TestWithParam<CLinkCase>
{
protected:
    CLoadAsEditedTest() { RegisterAllKinds(CInstFactory::Instance()); }

    // Builds the case in the edited engine, renders it, saves it, loads it
    // into the fresh engine and expects the same render there.
    void ExpectTheLoadRendersAsEdited()
    {
        const CLinkCase& c = GetParam();
        CInstCustom* pTop = PlaceModule(m_edited.Module(), 10, 10, "top");
        ASSERT_NE(nullptr, pTop);
        Build(pTop, c);
        if (HasFatalFailure())
            return;
        CRender edited;
        Render(m_edited, pTop, &edited);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(c.sounds, Peak(edited) > 0.0f) << "peak " << Peak(edited);

        const Bytes record = WithHead(kCurrentVersion, SaveRecord(pTop));
        std::unique_ptr<CInstCustom> pLoaded = LoadAsDocument(record, &m_fresh.Synth());
        ASSERT_NE(nullptr, pLoaded);
        CRender loaded;
        Render(m_fresh, pLoaded.get(), &loaded);
        if (!HasFatalFailure())
            ExpectSameSamples(edited, loaded);
        pLoaded.reset();
    }

    CStreamHarness m_edited;
    CStreamHarness m_fresh;

private:
    void Build(CInstCustom* pTop, const CLinkCase& c)
    {
        CInst* pVoices = Place(pTop, kMidiToPolyKind, 2, 2, "voices");
        ASSERT_NE(nullptr, pVoices);
        CInst* pTested = c.place(pTop, pVoices);
        if (HasFatalFailure())
            return;
        CInst* pLevel = Place(pTop, kMultKind, 30, 2);
        CInst* pSection = Place(pTop, kPolyToMonoKind, 40, 2);
        CInst* pOut = Place(pTop, kMonoExtOutKind, 50, 2, "out");
        LinkOrFail(pTop, pTested, c.output, pLevel, 0);
        LinkOrFail(pTop, pVoices, kVelocityOutput, pLevel, 1);
        LinkOrFail(pTop, pLevel, 0, pSection, 0);
        LinkOrFail(pTop, pSection, 0, pOut, 0);
    }

    // Compiles the engine, holds a note for 150 samples, releases it and
    // runs 150 more.
    static void Render(CStreamHarness& h, CInstCustom* pTop, CRender* pRender)
    {
        auto* pVoices = dynamic_cast<CInstMidiToPoly*>(Named(pTop, "voices"));
        CInst* pOut = Named(pTop, "out");
        ASSERT_TRUE(pVoices && pOut);
        ASSERT_TRUE(h.Compile());
        ASSERT_NE(nullptr, PlayNote(pVoices, 60, 100));
        const int offset = pOut->GetInputAt(0)->R2L_GetOffset();
        uint32_t counter = 0;
        for (int phase = 0; phase < 2; phase++)
        {
            if (phase == 1)
                EndNote(pVoices, 60);
            for (int i = 0; i < 150; i++)
            {
                h.Run(1, counter++);
                pRender->push_back(h.Lanes(offset));
            }
        }
    }

    static float Peak(const CRender& render)
    {
        float peak = 0.0f;
        for (const CLanes& lanes : render)
            peak = std::max(peak, std::fabs(lanes[0]));
        return peak;
    }

    static void ExpectSameSamples(const CRender& edited, const CRender& loaded)
    {
        ASSERT_EQ(edited.size(), loaded.size());
        int wrong = 0;
        for (size_t i = 0; i < edited.size(); i++)
        {
            if (edited[i] != loaded[i] && wrong++ < 4)
                ADD_FAILURE() << "sample " << i << ": " << loaded[i][0] << " loaded, " << edited[i][0] << " edited";
        }
        EXPECT_EQ(0, wrong);
    }
};
}
