// The older, non-adaptive arithmetic of old schematics: Mult (164), Div
// (174) and Modulus (173). Each connector follows its own links; besides
// Float and Int values they scale an array by a Float into a Graph.
#pragma once
#include "core/Inst.h"

#include <memory>

class CInstFactory;
struct Graph;

// What the three share: per-connector typing, the once-per-id trigger and
// the Graph result.
class CInstLegacyMathsBase : public CInst
{
public:
    CInstLegacyMathsBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstLegacyMathsBase() override;

// Overrides of CInst
    // The input takes the type of its first link's source (Template when
    // none); the output what its links expect.
    void OnInputLinkChanged(int inIndex) override;
    void OnOutputLinkChanged(int outIndex) override;
    // After loading or pasting: every connector's type from its links.
    void AfterDuplicate() override;
    // The Graph result while the inputs are typed for it.
    Graph* R2L_GetGraph(uint32_t triggerId, int outIndex) override;

protected:
    // Whether input 0 and input 1 have the types the array path takes.
    bool InputsAre(int type0, int type1);
    // The array path of a trigger; the Graph's own types for Mult.
    virtual bool HasArrayPath() = 0;

    uint32_t m_lastTriggerId = 0xFFFFFFFF;
    std::unique_ptr<Graph> m_graph;     // result of the array path
};

// ---- CInstAllMult ----
class CInstAllMult : public CInstLegacyMathsBase
{
public:
    using CInstLegacyMathsBase::CInstLegacyMathsBase;

    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int   R2L_GetInt(uint32_t triggerId, int outIndex) override;
    // With a Graph on input 0 and a Float on input 1 the graph is scaled;
    // every new trigger id is passed on.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString GetDisplayName() override { return "Multiply"; }
    CString GetDescription() override;

protected:
    bool HasArrayPath() override;
};

// What Div and Modulus share: the trigger (input 1 only stores values) and
// the array path (a Float Array on input 0 by a Float on input 1).
class CInstLegacyDivBase : public CInstLegacyMathsBase
{
public:
    using CInstLegacyMathsBase::CInstLegacyMathsBase;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

protected:
    bool HasArrayPath() override;
    // One element of the array path.
    virtual float Element(float a, float b) = 0;
};

// ---- CInstAllDiv ----
// Int: a divisor 0 gives -1; -2147483648 / -1 wraps to itself.
class CInstAllDiv : public CInstLegacyDivBase
{
public:
    using CInstLegacyDivBase::CInstLegacyDivBase;

    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int   R2L_GetInt(uint32_t triggerId, int outIndex) override;
    CString GetDisplayName() override { return "Divide"; }
    CString GetDescription() override { return "General division component"; }

protected:
    float Element(float a, float b) override { return a / b; }
};

// ---- CInstAllModulus ----
// Remainders of values truncated to integers: a divisor 0 gives -1, the
// sign follows the dividend, -2147483648 mod -1 is 0.
class CInstAllModulus : public CInstLegacyDivBase
{
public:
    using CInstLegacyDivBase::CInstLegacyDivBase;

    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int   R2L_GetInt(uint32_t triggerId, int outIndex) override;
    CString GetDisplayName() override { return "Modulus"; }
    CString GetDescription() override { return "General modulus component"; }

protected:
    float Element(float a, float b) override;
};

void RegisterLegacyMathsKinds(CInstFactory& factory);
