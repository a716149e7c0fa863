// The stream maths and comparison components: their programs, the
// class-wide compiled code, the comparisons' connector kinds and the
// factory registration of the family.
#include "components/stream/StreamMaths.h"

#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

// ---- CInstDynMathsBase

CString CInstDynMathsBase::ProgramText(const char* instruction)
{
    // The first operand is worked on in xmm0, so in0 is left untouched and the result reaches out0
    // only at the end. With "addps xmm0,in1;" the whole text is "movaps xmm0,in0;addps
    // xmm0,in1;movaps out0,xmm0;". The caller's instruction must leave its result in xmm0 and end
    // with its own semicolon.
    CString text = "movaps xmm0,in0;";
    text += instruction;
    text += "movaps out0,xmm0;";
    return text;
}

CSharedCodeText CInstDynMathsBase::SharedProgramText(const char* instruction)
{
    // Every member of a class has the same text: it is formatted once per
    // instruction and shared, not rebuilt or copied for each of the
    // (possibly hundreds of thousands of) components a load makes.
    static std::mutex s_lock;
    // The transparent std::less<> lets find take a string_view, so a lookup that hits does not
    // build a std::string key. The map is keyed by the instruction's characters, not by the
    // pointer, so equal literals at different addresses share one entry.
    static std::map<std::string, CSharedCodeText, std::less<>> s_texts;
    // Held over both the find and the emplace, so two threads cannot miss on the same instruction
    // and race to change the map.
    const std::lock_guard<std::mutex> lock(s_lock);
    auto it = s_texts.find(std::string_view(instruction));
    if (it == s_texts.end())
        it = s_texts.emplace(instruction, ProgramText(instruction)).first;
    return it->second;
}

// Picks between two ways to get code: with no holder the component compiles for itself, with one
// it goes through the class-wide program. The text is assigned first in both cases.
CInstDynMathsBase::CInstDynMathsBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                     const char* instruction, CSharedCode* pShared)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    m_codeText = SharedProgramText(instruction);
    if (!pShared)
    {
        RebuildCode();
        return;
    }
    // Sampled before GetCode, which is given the holder's own address and may fill it. Only a
    // change from null to set counts as a build: the first instance takes buildCount from 0 to 1
    // and the next leaves it at 1. If nothing was produced the count stays, and the next instance
    // finds null again.
    const bool first = pShared->pCode == nullptr;
    GetCode(&pShared->pCode);
    if (first && pShared->pCode)
        pShared->buildCount++;
}

// Only the holder's reference goes; any other shared_ptr to the program keeps it alive. buildCount
// is not reset, so it goes on counting across rebuilds.
void CInstDynMathsBase::FreeShared(CSharedCode& shared)
{
    shared.pCode.reset();
}

// ---- Members with a class-wide program

#define SCHEMATIC_DEFINE_SHARED_MATHS(Name, instruction, displayName, description)                   \
    CInstDynMathsBase::CSharedCode Name::s_shared;                                                    \
    Name::Name(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)                 \
        : CInstDynMathsBase(pSynth, pParent, pSymbol, x, y, instruction, &s_shared) {}               \
    Name::~Name() = default;                                                                          \
    CString Name::GetDisplayName() { return displayName; }                                            \
    CString Name::GetDescription() { return description; }

// Each use defines its own s_shared, so no two classes share a program. The operand order matters
// for subtract and divide: lanes of 6 in in0 and 2 in in1 give 4 and 3. minps and maxps return the
// second operand, in1, when either lane is NaN.
SCHEMATIC_DEFINE_SHARED_MATHS(CInstDynAdd, "addps xmm0,in1;", "Stream Add", "Adds two signals together")
SCHEMATIC_DEFINE_SHARED_MATHS(CInstDynSub, "subps xmm0,in1;", "Stream Subtract",
                              "Subtracts one signal from another")
SCHEMATIC_DEFINE_SHARED_MATHS(CInstDynMult, "mulps xmm0,in1;", "Stream Multiply",
                              "Multiplies two signals together")
SCHEMATIC_DEFINE_SHARED_MATHS(CInstDynDiv, "divps xmm0,in1;", "Stream Divide", "Divides one signal by another")
SCHEMATIC_DEFINE_SHARED_MATHS(CInstDynMin, "minps xmm0,in1;", "Stream Min",
                              "Calculates the minimum of two signals")
SCHEMATIC_DEFINE_SHARED_MATHS(CInstDynMax, "maxps xmm0,in1;", "Stream Max",
                              "Calculates the maximum of two signals")

void CInstDynMult::ResetState()
{
    // One instance's reset drops the program for the whole class; the next multiply constructed
    // finds the holder null and compiles again.
    FreeShared(s_shared);
}

void CInstDynDiv::ResetState()
{
    FreeShared(s_shared);
}

// ---- Comparisons

CInstDynCompareBase::CInstDynCompareBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                         const char* instruction, int streamKindId)
    : CInstDynMathsBase(pSynth, pParent, pSymbol, x, y, instruction, nullptr),
      m_streamKindId(streamKindId)
{
}

// The form is told from the symbol's kind id: a CInstDynLess with id 318 is "Stream Less", and
// with any other id, or no symbol at all, it is "Mono Less".
CString CInstDynCompareBase::FormName(const char* what)
{
    const bool streamForm = GetSymbol() && GetSymbol()->m_kindId == m_streamKindId;
    CString name = streamForm ? "Stream " : "Mono ";
    name += what;
    return name;
}

int CInstDynCompareBase::InputTypeFor(int outputType)
{
    switch (outputType)
    {
    case ConnPolyBoolean:
        return ConnPoly;
    case ConnMonoBoolean:
        return ConnMono;
    default:
        return ConnStream;
    }
}

int CInstDynCompareBase::R2L_SetInOutType(uint32_t passId, int type, int /*outIndex*/)
{
    // The first request in a pass decides the kinds; later ones in the same pass are ignored, even
    // with another type. The id is stored before the inputs ask their sources, so a loop in the
    // wiring that leads back here ends at this test.
    if (passId == m_passId)
        return 0;
    m_passId = passId;
    const int inputType = InputTypeFor(type);
    CSymbol* pSymbol = GetSymbol();
    const int inputCount = pSymbol ? pSymbol->GetInputCount() : 0;
    // Bounded by both the symbol's count and the component's own, so a mismatch between them
    // cannot index past either. Without a symbol both loops run zero times.
    for (int i = 0; i < inputCount && i < GetInputCount(); i++)
    {
        CInstInput* pInput = GetInputAt(short(i));
        pInput->SetType(inputType);
        pInput->R2L_SetInOutType(passId, inputType);
    }
    const int outputCount = pSymbol ? pSymbol->GetOutputCount() : 0;
    // The qualified call uses CInst's own count and bypasses any override in a derived class.
    for (int i = 0; i < outputCount && i < CInst::GetOutputCount(); i++)
        GetOutputAt(short(i))->SetType(type);
    return 0;
}

#define SCHEMATIC_DEFINE_COMPARE(Name, instruction, streamId, what, description)                      \
    Name::Name(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)                 \
        : CInstDynCompareBase(pSynth, pParent, pSymbol, x, y, instruction, streamId) {}               \
    Name::~Name() = default;                                                                          \
    CString Name::GetDisplayName() { return FormName(what); }                                         \
    CString Name::GetDescription() { return description; }

// The last operand of cmpps is the predicate: 1 is less, 2 less or equal, 6 not less-or-equal, 5
// not less. The two negated forms also hold for unordered lanes, so a NaN gives false for Less and
// Less or Equal but true for Greater and Greater or Equal.
SCHEMATIC_DEFINE_COMPARE(CInstDynLess, "cmpps xmm0,in1,1;", 318, "Less",
                         "Calculates whether one signal is less than another in value")
SCHEMATIC_DEFINE_COMPARE(CInstDynLessEqual, "cmpps xmm0,in1,2;", 319, "Less or Equal To",
                         "Calculates one signal is less than or equal to another signal in value")
SCHEMATIC_DEFINE_COMPARE(CInstDynGreater, "cmpps xmm0,in1,6;", 320, "Greater",
                         "Calculates whether one signal is greater than another in value")
SCHEMATIC_DEFINE_COMPARE(CInstDynGreaterEqual, "cmpps xmm0,in1,5;", 321, "Greater or Equal To",
                         "Calculates whether one signal is greater than or equal to another signal in value")

// ---- Poly Invert and Poly Int Add

CInstDynOneOverX::CInstDynOneOverX(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynMathsBase(pSynth, pParent, pSymbol, x, y, "rcpps xmm0,xmm0;", nullptr)
{
}

CInstDynOneOverX::~CInstDynOneOverX() = default;

CString CInstDynOneOverX::GetDisplayName()
{
    return "Poly Invert";
}

// movaps copies bits without converting them, so integer lanes pass through the shared load and
// store unchanged.
CInstDynAddInt::CInstDynAddInt(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynMathsBase(pSynth, pParent, pSymbol, x, y, "paddd xmm0,in1;", nullptr)
{
}

CInstDynAddInt::~CInstDynAddInt() = default;

CString CInstDynAddInt::GetDisplayName()
{
    return "Poly Int Add";
}

CString CInstDynAddInt::GetDescription()
{
    return "Adds two integer signals together";
}

// ---- Registration. The type ids that make each class are the factory's
// table; a class name here must match it exactly.

namespace
{
// The number after each row is a comment only. Where two ids are listed, one class serves both.
const CInstClassRow s_classes[] =
{
    { "CInstDynAdd", &CreateInst<CInstDynAdd> },                    // 15, 298
    { "CInstDynSub", &CreateInst<CInstDynSub> },                    // 295, 297
    { "CInstDynMult", &CreateInst<CInstDynMult> },                  // 20, 78
    { "CInstDynDiv", &CreateInst<CInstDynDiv> },                    // 294, 296
    { "CInstDynMin", &CreateInst<CInstDynMin> },                    // 86, 307
    { "CInstDynMax", &CreateInst<CInstDynMax> },                    // 85, 308
    { "CInstDynLess", &CreateInst<CInstDynLess> },                  // 318, 322
    { "CInstDynLessEqual", &CreateInst<CInstDynLessEqual> },        // 319, 323
    { "CInstDynGreater", &CreateInst<CInstDynGreater> },            // 320, 324
    { "CInstDynGreaterEqual", &CreateInst<CInstDynGreaterEqual> },  // 321, 325
    { "CInstDynOneOverX", &CreateInst<CInstDynOneOverX> },          // 38
    { "CInstDynAddInt", &CreateInst<CInstDynAddInt> },              // 640
};
}

void RegisterStreamMathsKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
