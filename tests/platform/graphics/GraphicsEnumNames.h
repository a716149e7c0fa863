// The enumerator names of the drawing layer's enumerations, for naming and
// printing parametrised cases: a case reads "LineCapRound", not 2. The
// layer itself never prints these values, so the tables live with the tests.
#pragma once
#include "platform/graphics/Enums.h"
#include "support/CaseNames.h"

#include <ostream>
#include <string>

// In gfx, where GoogleTest's printer finds them beside the enumerations.
namespace gfx
{

// Turns enumeration values into their enumerator names for test output. Each PrintTo overload
// keeps a local table of names, hands it with the value to NameInTable and streams the result;
// PixelFormatName does the same lookup but returns a string. The overloads share no state and can
// be called in any order. An enumerator added to one of these enumerations needs a row in the
// matching table before its name can be found there.
inline void PrintTo(CombineMode value, std::ostream* os)
{
    // Static, so the rows are set up once and serve later calls; as the function is inline, all
    // translation units share the one table.
    static const EnumName s_names[] =
    {
        ENUMERATOR_NAME(CombineModeReplace), ENUMERATOR_NAME(CombineModeIntersect),
        ENUMERATOR_NAME(CombineModeUnion), ENUMERATOR_NAME(CombineModeXor),
        ENUMERATOR_NAME(CombineModeExclude), ENUMERATOR_NAME(CombineModeComplement),
    };
    *os << NameInTable(s_names, value, "CombineMode");
}

// The parameter type alone selects this overload, so a case field has to be declared as DashStyle.
// Held as an int, the same value would print as a number.
inline void PrintTo(DashStyle value, std::ostream* os)
{
    static const EnumName s_names[] =
    {
        ENUMERATOR_NAME(DashStyleSolid), ENUMERATOR_NAME(DashStyleDash), ENUMERATOR_NAME(DashStyleDot),
        ENUMERATOR_NAME(DashStyleDashDot), ENUMERATOR_NAME(DashStyleDashDotDot),
        ENUMERATOR_NAME(DashStyleCustom),
    };
    *os << NameInTable(s_names, value, "DashStyle");
}

inline void PrintTo(LineCap value, std::ostream* os)
{
    // Plain caps, anchor shapes and the custom cap stand in one table because they are values of
    // one enumeration.
    static const EnumName s_names[] =
    {
        ENUMERATOR_NAME(LineCapFlat), ENUMERATOR_NAME(LineCapSquare), ENUMERATOR_NAME(LineCapRound),
        ENUMERATOR_NAME(LineCapTriangle), ENUMERATOR_NAME(LineCapNoAnchor),
        ENUMERATOR_NAME(LineCapSquareAnchor), ENUMERATOR_NAME(LineCapRoundAnchor),
        ENUMERATOR_NAME(LineCapDiamondAnchor), ENUMERATOR_NAME(LineCapArrowAnchor),
        ENUMERATOR_NAME(LineCapCustom),
    };
    *os << NameInTable(s_names, value, "LineCap");
}

// Only the name goes to the stream, with no separator or newline, so the caller can join several
// fields into one line.
inline void PrintTo(WrapMode value, std::ostream* os)
{
    // Flipping on X, on Y and on both are three values of their own, so each has a row and no name
    // is put together from flags.
    static const EnumName s_names[] =
    {
        ENUMERATOR_NAME(WrapModeTile), ENUMERATOR_NAME(WrapModeTileFlipX), ENUMERATOR_NAME(WrapModeTileFlipY),
        ENUMERATOR_NAME(WrapModeTileFlipXY), ENUMERATOR_NAME(WrapModeClamp),
    };
    *os << NameInTable(s_names, value, "WrapMode");
}

inline void PrintTo(HatchStyle value, std::ostream* os)
{
    // The 53 names are written out, not composed from a number, because the percent styles step
    // unevenly: 20, 25, 30 and later 70, 75, 80.
    static const EnumName s_names[] =
    {
        ENUMERATOR_NAME(HatchStyleHorizontal), ENUMERATOR_NAME(HatchStyleVertical),
        ENUMERATOR_NAME(HatchStyleForwardDiagonal), ENUMERATOR_NAME(HatchStyleBackwardDiagonal),
        ENUMERATOR_NAME(HatchStyleCross), ENUMERATOR_NAME(HatchStyleDiagonalCross),
        ENUMERATOR_NAME(HatchStyle05Percent), ENUMERATOR_NAME(HatchStyle10Percent),
        ENUMERATOR_NAME(HatchStyle20Percent), ENUMERATOR_NAME(HatchStyle25Percent),
        ENUMERATOR_NAME(HatchStyle30Percent), ENUMERATOR_NAME(HatchStyle40Percent),
        ENUMERATOR_NAME(HatchStyle50Percent), ENUMERATOR_NAME(HatchStyle60Percent),
        ENUMERATOR_NAME(HatchStyle70Percent), ENUMERATOR_NAME(HatchStyle75Percent),
        ENUMERATOR_NAME(HatchStyle80Percent), ENUMERATOR_NAME(HatchStyle90Percent),
        ENUMERATOR_NAME(HatchStyleLightDownwardDiagonal), ENUMERATOR_NAME(HatchStyleLightUpwardDiagonal),
        ENUMERATOR_NAME(HatchStyleDarkDownwardDiagonal), ENUMERATOR_NAME(HatchStyleDarkUpwardDiagonal),
        ENUMERATOR_NAME(HatchStyleWideDownwardDiagonal), ENUMERATOR_NAME(HatchStyleWideUpwardDiagonal),
        ENUMERATOR_NAME(HatchStyleLightVertical), ENUMERATOR_NAME(HatchStyleLightHorizontal),
        ENUMERATOR_NAME(HatchStyleNarrowVertical), ENUMERATOR_NAME(HatchStyleNarrowHorizontal),
        ENUMERATOR_NAME(HatchStyleDarkVertical), ENUMERATOR_NAME(HatchStyleDarkHorizontal),
        ENUMERATOR_NAME(HatchStyleDashedDownwardDiagonal), ENUMERATOR_NAME(HatchStyleDashedUpwardDiagonal),
        ENUMERATOR_NAME(HatchStyleDashedHorizontal), ENUMERATOR_NAME(HatchStyleDashedVertical),
        ENUMERATOR_NAME(HatchStyleSmallConfetti), ENUMERATOR_NAME(HatchStyleLargeConfetti),
        ENUMERATOR_NAME(HatchStyleZigZag), ENUMERATOR_NAME(HatchStyleWave),
        ENUMERATOR_NAME(HatchStyleDiagonalBrick), ENUMERATOR_NAME(HatchStyleHorizontalBrick),
        ENUMERATOR_NAME(HatchStyleWeave), ENUMERATOR_NAME(HatchStylePlaid), ENUMERATOR_NAME(HatchStyleDivot),
        ENUMERATOR_NAME(HatchStyleDottedGrid), ENUMERATOR_NAME(HatchStyleDottedDiamond),
        ENUMERATOR_NAME(HatchStyleShingle), ENUMERATOR_NAME(HatchStyleTrellis),
        ENUMERATOR_NAME(HatchStyleSphere), ENUMERATOR_NAME(HatchStyleSmallGrid),
        ENUMERATOR_NAME(HatchStyleSmallCheckerBoard), ENUMERATOR_NAME(HatchStyleLargeCheckerBoard),
        ENUMERATOR_NAME(HatchStyleOutlinedDiamond), ENUMERATOR_NAME(HatchStyleSolidDiamond),
    };
    *os << NameInTable(s_names, value, "HatchStyle");
}

// The name does not tell which axis an alignment was for, so a case that holds two of them relies
// on the order in which it prints its fields.
inline void PrintTo(StringAlignment value, std::ostream* os)
{
    static const EnumName s_names[] =
    {
        ENUMERATOR_NAME(StringAlignmentNear), ENUMERATOR_NAME(StringAlignmentCenter),
        ENUMERATOR_NAME(StringAlignmentFar),
    };
    *os << NameInTable(s_names, value, "StringAlignment");
}

// PixelFormat is a plain integer, so it has a name function, not a PrintTo.
inline std::string PixelFormatName(PixelFormat format)
{
    // Covers just these five formats; a test that uses another one needs a row for it first.
    static const EnumName s_names[] =
    {
        ENUMERATOR_NAME(PixelFormat24bppRGB),
        ENUMERATOR_NAME(PixelFormat32bppRGB),
        ENUMERATOR_NAME(PixelFormat32bppARGB),
        ENUMERATOR_NAME(PixelFormat32bppPARGB),
        ENUMERATOR_NAME(PixelFormatUndefined),
    };
    // The string is returned by value and may outlive the call. Callers put it into a case name or
    // message themselves, since GoogleTest would print the format as a bare integer.
    return NameInTable(s_names, format, "PixelFormat");
}

} // namespace gfx
