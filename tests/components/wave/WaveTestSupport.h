// A fixture for the wave components: an engine through the stream harness,
// components placed by type id, value and Mem sources, a recorder of the
// triggers on a component's outputs, and constant index streams.
#pragma once
#include "tests/components/data/DataTestSupport.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MemBuffer.h"
#include "platform/wave/WaveSamples.h"
#include "tests/platform/wave/WaveBytes.h"
#include "tests/support/StreamHarness.h"

#include <cstdio>

// Answers a text, an int and a boolean on output 0.
class CWaveValueSource : public CInst
{
public:
    using CInst::CInst;
    CString R2L_GetString(uint32_t, int, void*) override { return m_text; }
    int R2L_GetInt(uint32_t, int) override { return m_int; }
    bool R2L_GetBoolean(uint32_t, int) override { return m_bool; }
    CString m_text;
    int m_int = 0;
    bool m_bool = false;
};

// Offers a block of the test's on a Mem output; Announce tells its readers.
class CWaveMemSource : public CInst
{
public:
    using CInst::CInst;
    MemBuffer* R2L_GetMem(uint32_t, int) override { return m_pBlock; }
    void Announce() { GetOutputAt(0)->L2R_TriggerId(NewTriggerId()); }
    MemBuffer* m_pBlock = nullptr;
};

// Records the output index of every trigger a component sends, in order.
class CTriggerLog : public CInst
{
public:
    using CInst::CInst;
    void L2R_TriggerId(uint32_t, int inIndex) override { m_inputs.push_back(inIndex); }
    bool TriggerOnConnect(int) override { return false; }
    std::vector<int> m_inputs;
};

// Sample data owned by a test, in low memory, released to its readers and
// freed at the end, as a producer does.
struct CTestBlock
{
    explicit CTestBlock(size_t bytes, int channels)
        : record(AllocMemData(bytes), static_cast<int32_t>(bytes), channels) {}
    ~CTestBlock()
    {
        ReleaseMemUsers(&record);
        FreeMemData(record.data);
    }
    float* Floats() { return static_cast<float*>(record.data); }
    uint8_t* Bytes() { return static_cast<uint8_t*>(record.data); }
    MemBuffer record;
};

inline std::string WindowsForm(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

class CWaveTest : public ::testing::Test
{
protected:
    CWaveTest() { RegisterAllKinds(CInstFactory::Instance()); }

    CInst* Make(int typeId) { return Place(h.Module(), typeId, 20, 2); }
    void Link(CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
    {
        ASSERT_NE(nullptr, LinkAsEditor(h.Module(), pFrom, outIndex, pTo, inIndex));
    }
    CWaveValueSource* Value(int type)
    {
        return h.Add<CWaveValueSource>(h.MakeKind({}, { type }, 904));
    }
    CWaveMemSource* MemSource(MemBuffer* pBlock)
    {
        auto* p = h.Add<CWaveMemSource>(h.MakeKind({}, { ConnMem }, 905));
        p->m_pBlock = pBlock;
        return p;
    }
    // Every output of p into input i of a log.
    CTriggerLog* LogOutputs(CInst* p, int outputs)
    {
        std::vector<int> types(static_cast<size_t>(outputs), ConnTrigger);
        CSymbol* pKind = outputs == 5 ? h.MakeKind({ ConnMem, ConnInt, ConnInt, ConnInt, ConnInt }, {}, 906)
                                      : h.MakeKind({ ConnMem }, {}, 907);
        auto* pLog = h.Add<CTriggerLog>(pKind);
        for (int i = 0; i < outputs; i++)
            Link(p, i, pLog, i);
        return pLog;
    }
    // A constant stream in every lane (float, or int bits with isInt).
    CTestCodeInst* Constant(double value, bool isInt = false)
    {
        char text[128];
        if (isInt)
            std::snprintf(text, sizeof text, "int c=%d;movaps xmm0,c;movaps out0,xmm0;", int(value));
        else
            std::snprintf(text, sizeof text, "float c=%.9g;movaps xmm0,c;movaps out0,xmm0;", value);
        CTestCodeInst* p = h.AddCode(text, 0, 1);
        EXPECT_NE(nullptr, p);
        return p;
    }
    uint32_t Id() { return h.Synth().NewTriggerId(); }

    CStreamHarness h;
    CScratchFolder m_folder;
};
