// The two-operand stream maths and comparisons (add, subtract, multiply,
// divide, min, max, <, <=, >, >=), the approximate reciprocal and the
// integer add: each a three-instruction SSE program over four lanes.
#pragma once
#include "codegen/InstDynBase2.h"

class CInstFactory;

// The shape every member shares: "movaps xmm0,in0;" + its own instruction +
// "movaps out0,xmm0;", built in the constructor. With a class-wide holder
// the text is compiled once for the class and every instance gets a copy;
// without one it is compiled per instance. Main thread.
class CInstDynMathsBase : public CInstDynBase2
{
public:
    // The whole program of a member whose instruction is `instruction`.
    static CString ProgramText(const char* instruction);
    // The same, one text object per instruction shared by every holder.
    static CSharedCodeText SharedProgramText(const char* instruction);

protected:
    // A class-wide compiled program and how often it was built (tests read
    // the count to see that a class compiles once).
    struct CSharedCode
    {
        std::shared_ptr<CCode> pCode;
        int buildCount = 0;
    };

    CInstDynMathsBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                      const char* instruction, CSharedCode* pShared);
    // Deletes the class-wide program so the next instance compiles again.
    static void FreeShared(CSharedCode& shared);
};

// Declares a member whose program is shared by the class.
#define SCHEMATIC_SHARED_MATHS_CLASS(Name)                                              \
    class Name : public CInstDynMathsBase                                               \
    {                                                                                   \
    public:                                                                             \
        Name(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);     \
        ~Name() override;                                                               \
        CString GetDisplayName() override;                                              \
        CString GetDescription() override;                                              \
        static const CCode* GetSharedCode() { return s_shared.pCode.get(); }                  \
        static int GetSharedBuildCount() { return s_shared.buildCount; }                \
    private:                                                                            \
        static CSharedCode s_shared;                                                    \
    }

SCHEMATIC_SHARED_MATHS_CLASS(CInstDynAdd);
SCHEMATIC_SHARED_MATHS_CLASS(CInstDynSub);
SCHEMATIC_SHARED_MATHS_CLASS(CInstDynMin);
SCHEMATIC_SHARED_MATHS_CLASS(CInstDynMax);

// Multiply and divide free their class-wide program in ResetState.
class CInstDynMult : public CInstDynMathsBase
{
public:
    CInstDynMult(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDynMult() override;
    CString GetDisplayName() override;
    CString GetDescription() override;
    void ResetState() override;
    static const CCode* GetSharedCode() { return s_shared.pCode.get(); }
    static int GetSharedBuildCount() { return s_shared.buildCount; }

private:
    static CSharedCode s_shared;
};

class CInstDynDiv : public CInstDynMathsBase
{
public:
    CInstDynDiv(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDynDiv() override;
    CString GetDisplayName() override;
    CString GetDescription() override;
    void ResetState() override;
    static const CCode* GetSharedCode() { return s_shared.pCode.get(); }
    static int GetSharedBuildCount() { return s_shared.buildCount; }

private:
    static CSharedCode s_shared;
};

// The comparisons: lanes of all bits set (true) or zero. Each pair of type
// ids has a Stream form (the first id) and a Mono form, told apart by the
// component's own id. Compiled per instance.
class CInstDynCompareBase : public CInstDynMathsBase
{
public:
    // Once per pass: the inputs take the stream kind that matches the
    // requested boolean kind (PolyBoolean -> Poly, MonoBoolean -> Mono,
    // else Stream) and ask their sources for it; the outputs take the
    // requested kind itself.
    int R2L_SetInOutType(uint32_t passId, int type, int outIndex) override;
    // The stream kind a comparison asks its sources for, given its output's.
    static int InputTypeFor(int outputType);

protected:
    CInstDynCompareBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                        const char* instruction, int streamKindId);
    // "Stream <what>" for the Stream form, "Mono <what>" for the Mono form.
    CString FormName(const char* what);

private:
    int m_streamKindId;
};

#define SCHEMATIC_COMPARE_CLASS(Name)                                                   \
    class Name : public CInstDynCompareBase                                             \
    {                                                                                   \
    public:                                                                             \
        Name(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);     \
        ~Name() override;                                                               \
        CString GetDisplayName() override;                                              \
        CString GetDescription() override;                                              \
    }

SCHEMATIC_COMPARE_CLASS(CInstDynLess);
SCHEMATIC_COMPARE_CLASS(CInstDynLessEqual);
SCHEMATIC_COMPARE_CLASS(CInstDynGreater);
SCHEMATIC_COMPARE_CLASS(CInstDynGreaterEqual);

// "Poly Invert": the SSE approximate reciprocal (about 12 bits).
class CInstDynOneOverX : public CInstDynMathsBase
{
public:
    CInstDynOneOverX(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDynOneOverX() override;
    CString GetDisplayName() override;
};

// "Poly Int Add": wrapping 32-bit integer add per lane.
class CInstDynAddInt : public CInstDynMathsBase
{
public:
    CInstDynAddInt(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstDynAddInt() override;
    CString GetDisplayName() override;
    CString GetDescription() override;
};

// Registers the classes of this file with the factory. Once at start-up.
void RegisterStreamMathsKinds(CInstFactory& factory);
