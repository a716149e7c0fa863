// A fixture for the maths, double and conversion tests: value sources whose
// output blocks the test writes between compile and run (single or double
// lanes), a sink that makes the engine compile the graph, one-sample runs.
#pragma once
#include "catalogue/ConnType.h"
#include "catalogue/SymbolLibrary.h"
#include "codegen/InstDynBase2Double.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using CDoubleLanes = std::array<double, 4>;

// A stream source whose program never touches its output: the test owns the
// block's contents. 16-byte single or 32-byte double output.
class CLaneSource : public CInstDynBase2Double
{
public:
    CLaneSource(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, bool doubles)
        : CInstDynBase2Double(pSynth, pParent, pSymbol, x, y, doubles ? kDoubleOutputs : 0)
    {
        m_codeText = "float unused=0;";
        RebuildCode();
    }
};

// An event-domain source: answers pulls of an int, a float or a float array.
class CEventSource : public CInst
{
public:
    using CInst::CInst;
    int R2L_GetInt(uint32_t, int) override { return m_int; }
    float R2L_GetFloat(uint32_t, int) override { return m_float; }
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return &m_array; }

    int m_int = 0;
    float m_float = 0.0f;
    FloatVector m_array;
};

class CStreamMathsFixture : public ::testing::Test
{
protected:
    CEventSource* AddEventSource(int type)
    {
        return m_h.Add<CEventSource>(m_h.MakeKind({}, { type }, 904));
    }
    CSymbol* Kind(int id) { return GetSymbolByKind(id); }

    CLaneSource* AddSource(bool doubles = false)
    {
        CSymbol* pKind = m_h.MakeKind({}, { doubles ? ConnStreamDouble : ConnStream }, 903);
        auto* p = new CLaneSource(&m_h.Synth(), m_h.Module(), pKind, 0, 0, doubles);
        m_h.Module()->GetContents()->AddInstance(p);
        return p;
    }

    // A component of class T with the catalogue's descriptor of that id, its
    // inputs fed by fresh sources and output outIndex by a sink.
    template <class T>
    T* AddWired(int kindId, int sourceCount, bool doubleSources = false, int outIndex = 0)
    {
        return static_cast<T*>(Wire(m_h.Add<T>(Kind(kindId)), sourceCount, doubleSources, outIndex));
    }
    CInst* Wire(CInst* p, int sourceCount, bool doubleSources = false, int outIndex = 0)
    {
        for (int i = 0; i < sourceCount; i++)
        {
            m_sources[i] = AddSource(doubleSources);
            m_h.Link(m_sources[i], 0, p, i);
        }
        m_h.Link(p, outIndex, m_h.AddSink(), 0);
        return p;
    }

    void SetLanes(int source, const CLanes& lanes)
    {
        std::memcpy(m_h.Data() + m_sources[source]->R2L_GetOffset(0), lanes.data(), sizeof lanes);
    }
    void SetIntLanes(int source, const CIntLanes& lanes)
    {
        std::memcpy(m_h.Data() + m_sources[source]->R2L_GetOffset(0), lanes.data(), sizeof lanes);
    }
    void SetDoubleLanes(int source, const CDoubleLanes& lanes)
    {
        std::memcpy(m_h.Data() + m_sources[source]->R2L_GetOffset(0), lanes.data(), sizeof lanes);
    }
    CDoubleLanes DoubleLanes(CInst* pInst, int outIndex = 0)
    {
        CDoubleLanes lanes;
        std::memcpy(lanes.data(), m_h.Data() + pInst->R2L_GetOffset(outIndex), sizeof lanes);
        return lanes;
    }
    CIntLanes IntLanes(CInst* pInst, int outIndex = 0) { return m_h.IntLanes(pInst->R2L_GetOffset(outIndex)); }
    void RunOnce() { m_h.Run(1, 0); }

    CStreamHarness m_h;
    CLaneSource* m_sources[8] = {};
};
