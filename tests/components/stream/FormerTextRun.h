// Runs a component text beside the text it replaced (kept in the test as
// the reference): both fed by the same sources in one program, and every
// output lane and every variable of the former text compared with the
// present text's, bit for bit. Shared by the tests of changed texts.
#pragma once
#include "asm/AsmPass.h"
#include "asm/Code.h"
#include "asm/Var.h"
#include "audio/OscTables.h"
#include "codegen/CodeWalk.h"
#include "tests/support/StreamHarness.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace
{

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float FromBits(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Sets MXCSR's mode bits (0x8000 flush to zero, 0x40 denormals are zero)
// for its lifetime: the generated code runs in the caller's MXCSR.
class CMxcsrModes
{
public:
    explicit CMxcsrModes(uint32_t modes) : m_saved(_mm_getcsr()) { _mm_setcsr((m_saved & ~0x8040u) | modes); }
    ~CMxcsrModes() { _mm_setcsr(m_saved); }

private:
    const uint32_t m_saved;
};

class FormerTextRun : public ::testing::Test
{
protected:
    void SetUp() override { RegisterSineTable(); }

    // The present text and the former one, each fed by the same sources and
    // read by a sink, so the engine compiles both into one program.
    void Build(const CString& present, const CString& former, int inputs, int outputs)
    {
        const CComponentTextScope componentText;
        m_pPresent = h.AddCode(present, inputs, outputs);
        m_pFormer = h.AddCode(former, inputs, outputs);
        ASSERT_NE(nullptr, m_pPresent);
        ASSERT_NE(nullptr, m_pFormer);
        if (inputs > 0)
        {
            m_pSources = h.AddCode("float unused=0.0;", 0, inputs);
            ASSERT_NE(nullptr, m_pSources);
            for (int i = 0; i < inputs; i++)
            {
                h.Link(m_pSources, i, m_pPresent, i);
                h.Link(m_pSources, i, m_pFormer, i);
            }
        }
        h.Link(m_pPresent, 0, h.AddSink(), 0);
        h.Link(m_pFormer, 0, h.AddSink(), 0);
        ASSERT_TRUE(h.Compile());
        m_outputs = outputs;
    }

    CVar* Var(CTestCodeInst* pInst, const char* name) { return pInst->GetCodeObject()->FindVar(name); }

    // Writes lane `lane` of variable `name` of both texts.
    void SetBoth(const char* name, int lane, float value)
    {
        for (CTestCodeInst* pInst : { m_pPresent, m_pFormer })
        {
            CVar* pVar = Var(pInst, name);
            ASSERT_NE(nullptr, pVar) << name;
            std::memcpy(CodeLaneAddress(h.Data(), pVar, lane), &value, 4);
        }
    }

    void SetInput(int input, int lane, float value)
    {
        std::memcpy(h.Data() + m_pSources->R2L_GetOffset(input) + 4 * lane, &value, 4);
    }

    // What a voice start does to a lane: every variable back to its
    // declared value, in both texts.
    void InitialiseLane(int lane)
    {
        for (CTestCodeInst* pInst : { m_pPresent, m_pFormer })
        {
            CCode* pCode = pInst->GetCodeObject();
            for (int i = 0; i < pCode->GetVarCount(); i++)
            {
                CVar* pVar = pCode->GetVar(i);
                if (pVar->m_name.Left(2) != "in")
                    pVar->GetValue(CodeLaneAddress(h.Data(), pVar, lane));
            }
        }
    }

    // Every output and every variable of the former text, against the
    // present text's, bit for bit; "" when they match. Variables named in
    // m_zeroSignFree may hold -0 where the former text holds +0; those in
    // m_notKept may be missing from the present text.
    std::string Difference()
    {
        auto compare = [this](const std::string& what, int presentOffset, int formerOffset) -> std::string {
            bool same = true;
            for (int lane = 0; lane < 4; lane++)
            {
                uint32_t a, b;
                std::memcpy(&a, h.Data() + presentOffset + 4 * lane, 4);
                std::memcpy(&b, h.Data() + formerOffset + 4 * lane, 4);
                const bool zeros = (a | b) == 0x80000000u && m_zeroSignFree.count(what) > 0;
                const bool flushed = (b & 0x7FFFFFFFu) == 0 && (a & 0x7F800000u) == 0 && m_flushFree.count(what) > 0;
                same = same && (a == b || zeros || flushed);
            }
            if (same)
                return "";
            std::string text = what + ":";
            for (int lane = 0; lane < 4; lane++)
            {
                float a, b;
                std::memcpy(&a, h.Data() + presentOffset + 4 * lane, 4);
                std::memcpy(&b, h.Data() + formerOffset + 4 * lane, 4);
                text += " " + std::to_string(a) + "/" + std::to_string(b);
            }
            return text;
        };
        for (int i = 0; i < m_outputs; i++)
        {
            const std::string d = compare("out" + std::to_string(i), m_pPresent->R2L_GetOffset(i),
                                          m_pFormer->R2L_GetOffset(i));
            if (!d.empty())
                return d;
        }
        CCode* pFormerCode = m_pFormer->GetCodeObject();
        for (int i = 0; i < pFormerCode->GetVarCount(); i++)
        {
            CVar* pFormerVar = pFormerCode->GetVar(i);
            if (pFormerVar->m_name.Left(2) == "in" || pFormerVar->m_name.Left(3) == "out")
                continue;
            CVar* pPresentVar = Var(m_pPresent, pFormerVar->m_name.GetString());
            if ((!pPresentVar && m_notKept.count(pFormerVar->m_name.GetString()) > 0)
                || m_notCompared.count(pFormerVar->m_name.GetString()) > 0)
                continue;
            if (!pPresentVar)
                return std::string("no variable ") + pFormerVar->m_name.GetString();
            const std::string d = compare(pFormerVar->m_name.GetString(), pPresentVar->m_address,
                                          pFormerVar->m_address);
            if (!d.empty())
                return d;
        }
        return "";
    }

    uint32_t Next()
    {
        m_seed = m_seed * 1664525u + 1013904223u;
        return m_seed >> 8;
    }
    template <size_t N>
    float Pick(const float (&values)[N])
    {
        return values[Next() % N];
    }

    CStreamHarness h;
    CTestCodeInst* m_pPresent = nullptr;
    CTestCodeInst* m_pFormer = nullptr;
    CTestCodeInst* m_pSources = nullptr;
    int m_outputs = 0;
    uint32_t m_seed = 2024;
    std::set<std::string> m_zeroSignFree;
    // Variables that may hold a denormal (or zero) where the former text
    // holds a zero of either sign: state the present text leaves alone where
    // the former added +0, which flush-to-zero turns into 0.
    std::set<std::string> m_flushFree;
    // Variables of the former text the present text may lack: scratch that
    // is written before it is read every sample, constants it has no use
    // for, or state it keeps in another form (which its test compares).
    std::set<std::string> m_notKept;
    // Variables the present text holds under the former's name in another
    // form (addresses in another table, say), which its test compares.
    std::set<std::string> m_notCompared;
};

const float kInf = std::numeric_limits<float>::infinity();
const float kNan = std::numeric_limits<float>::quiet_NaN();
}
