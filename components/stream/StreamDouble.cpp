// The double-precision stream components: their per-lane x87 programs and
// the factory registration of the family. The 32-byte output blocks are the
// double base's.
#include "components/stream/StreamDouble.h"

#include "core/InstFactory.h"

// ---- CInstDynDoubleBase

CString CInstDynDoubleBase::ProgramText(const char* laneGroup)
{
    // The group is copied once per lane and the copies run one after another, so a group has to
    // leave the x87 stack as it found it; each group below pops what it loads.
    CString text;
    for (int lane = 0; lane < 4; lane++)
    {
        CString doubleIndex;
        // Stream indices count 4-byte cells and a double fills two of them, so lane 3 of a double
        // block starts at index 6, while lane 3 of a single block is index 3.
        doubleIndex.Format("%d", 2 * lane);
        CString singleIndex;
        singleIndex.Format("%d", lane);
        CString group = laneGroup;
        // The markers are swapped by Replace and the group is never used as a format string, where
        // %D and %S could be taken for conversions. For lane 3, "fld in0[%S];dfstp out0[%D];"
        // becomes "fld in0[3];dfstp out0[6];".
        group.Replace("%D", doubleIndex);
        group.Replace("%S", singleIndex);
        text += group;
    }
    return text;
}

CInstDynDoubleBase::CInstDynDoubleBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                                       int doubleSides, const char* laneGroup)
    : CInstDynBase2Double(pSynth, pParent, pSymbol, x, y, doubleSides)
{
    // The text has to be in place before RebuildCode, which builds this instance's program from
    // it.
    m_codeText = ProgramText(laneGroup);
    RebuildCode();
}

// ---- Members

namespace
{
// The sides have to agree with the markers in the group: a double side is indexed with %D, a
// single one with %S.
constexpr int kBoth = CInstDynBase2Double::kDoubleInputs | CInstDynBase2Double::kDoubleOutputs;
constexpr int kOut = CInstDynBase2Double::kDoubleOutputs;
constexpr int kIn = CInstDynBase2Double::kDoubleInputs;
}

// One definition serves both class macros of the header, because the quiet variant's
// TriggerOnConnect is already defined inline there.
#define SCHEMATIC_DEFINE_DOUBLE(Name, sides, group, displayName, description)                         \
    Name::Name(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)                 \
        : CInstDynDoubleBase(pSynth, pParent, pSymbol, x, y, sides, group) {}                         \
    Name::~Name() = default;                                                                          \
    CString Name::GetDisplayName() { return displayName; }                                            \
    CString Name::GetDescription() { return description; }

// Operand order matters only to the subtraction, which loads in0 before in1. Double Round Nearest
// uses frndint, which follows the x87 rounding mode in force and leaves the result a double.
SCHEMATIC_DEFINE_DOUBLE(CInstDynDAdd, kBoth, "dfld in0[%D];dfld in1[%D];fadd;dfstp out0[%D];",
                        "Double Stream Add", "Adds two double precisions signals together")
SCHEMATIC_DEFINE_DOUBLE(CInstDynDSub, kBoth, "dfld in0[%D];dfld in1[%D];fsub;dfstp out0[%D];",
                        "Double Stream Subtract", "Subtracts one double precision signal from another")
SCHEMATIC_DEFINE_DOUBLE(CInstDynDMult, kBoth, "dfld in0[%D];dfld in1[%D];fmul;dfstp out0[%D];",
                        "Double Stream Multiply", "Multiplies two double precisions signals together")
SCHEMATIC_DEFINE_DOUBLE(CInstD2I, kBoth, "dfld in0[%D];frndint;dfstp out0[%D];", "Double Round Nearest",
                        "Converts double precision stream values to the nearest integer value")
SCHEMATIC_DEFINE_DOUBLE(CInstS2D, kOut, "fld in0[%S];dfstp out0[%D];", "Stream to Double",
                        "Converts a stream to a double precision stream")
SCHEMATIC_DEFINE_DOUBLE(CInstD2S, kIn, "dfld in0[%D];fstp out0[%S];", "Double to Stream",
                        "Converts a double precision stream to a stream")

// ---- High Precision Counter

CInstDCounter::CInstDCounter(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
}

CInstDCounter::~CInstDCounter() = default;

CString CInstDCounter::GetDisplayName()
{
    return "HPCounter";
}

CString CInstDCounter::GetDescription()
{
    return "High Precision Counter";
}

// ---- Registration (class names as the factory's type-id table has them)

namespace
{
// Each row pairs a class name with the function that creates it. CInstDynDoubleBase has no row,
// since its protected constructor leaves it usable only as a base.
const CInstClassRow s_classes[] =
{
    { "CInstDCounter", &CreateInst<CInstDCounter> },    // 519
    { "CInstS2D", &CreateInst<CInstS2D> },              // 520
    { "CInstD2S", &CreateInst<CInstD2S> },              // 521
    { "CInstDynDAdd", &CreateInst<CInstDynDAdd> },      // 522
    { "CInstD2I", &CreateInst<CInstD2I> },              // 523
    { "CInstDynDSub", &CreateInst<CInstDynDSub> },      // 524
    { "CInstDynDMult", &CreateInst<CInstDynDMult> },    // 525
};
}

void RegisterStreamDoubleKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
