// The catalogue's kind rows: one row per component kind, as data (id, title,
// tags, and the build steps that give it its form, connectors and shapes),
// the routine that turns a row into a kind descriptor and the search for
// an id's row. The rows themselves are in CatalogueFirst.cpp,
// CatalogueSecond.cpp and CatalogueThird.cpp.
#pragma once
#include "catalogue/ConnType.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

class CSymbol;

// A colour: alpha, red, green, blue on 0 to 255.
struct CKindColour
{
    float a, r, g, b;
};

enum class EKindStep : uint8_t
{
    // Forms that create the descriptor; when a row has one it is the first step.
    Operator,       // text = drawn operator; fill, ink; type, type2 = input, output
    Converter,      // fill, ink; type, type2
    Adapter,        // type, type2
    Edit,           // type, type2
    ModuleIn,       // type
    ModuleOut,      // type
    // Box rows (CSymbolTemplates).
    Body,           // x = rows, w = body width; text = title bar text (null: the row's title)
    In,             // x = row, type, w = label width, text = short name, help
    Out,            // x = row, type, w = label left edge, text = short name, help
    Label,          // x = row, w = width, text, flag1 = at left, size = lines, flag2 = centred
    // Descriptor operations (CSymbol).
    Bounds,         // x, y, w, h
    InAt,           // type, x, y, help
    OutAt,          // type, x, y, help
    RoundRect,      // x, y, w, h, fill
    FillRect,       // x, y, w, h, fill
    Disc,           // x, y, w = diameter, fill
    Line,           // x, y, w = dx, h = dy, fill = colour, size = pen width
    Text,           // text, size, x, y, w, h, fill = background, ink, flag1 = rounded right, flag2 = centred
    EditArea,       // x, y, w, h
};

// One build step. Which fields count depends on the step (see EKindStep).
struct CKindStep
{
    EKindStep step;
    int type;
    int type2;
    float x, y, w, h;
    float size;
    CKindColour fill;
    CKindColour ink;
    const char* text;
    const char* help;
    int flag1;
    int flag2;
};

// One component kind. Tags are stored in the order given (marker tags first,
// the category word last); the descriptor's title is always `title`, whatever
// the box's title bar shows.
struct CKindRow
{
    int16_t id;
    const char* title;
    std::initializer_list<const char*> tags;
    std::initializer_list<CKindStep> steps;
};

// Builds the descriptor of one row (owned by the caller).
CSymbol* BuildKindSymbol(const CKindRow& row);

// The rows of each table: ids 1 to 140 (CatalogueFirst.cpp), 141 to 445
// except 381 to 399 (CatalogueThird.cpp), 446 and above (CatalogueSecond.cpp).
std::span<const CKindRow> FirstTableRows();
std::span<const CKindRow> ThirdTableRows();
std::span<const CKindRow> SecondTableRows();
// The row of an id; null where no table has one and for the module ids 542
// and 543, which have no descriptor of their own. Reads the rows' ids only.
const CKindRow* FindKindRow(int id);

// The step constructors the tables are written with.
namespace KindSteps
{

constexpr CKindColour kWhite { 255, 255, 255, 255 };
constexpr CKindColour kBlack { 255, 0, 0, 0 };
constexpr CKindColour kClear { 0, 0, 0, 0 };
constexpr CKindColour kBodyGrey { 255, 96, 96, 96 };
constexpr CKindColour kLabelGrey { 255, 128, 128, 128 };
constexpr CKindColour kGreen { 255, 0, 96, 0 };
constexpr CKindColour kBlue { 255, 0, 0, 255 };

constexpr CKindStep Step(EKindStep step)
{
    return CKindStep { step, 0, 0, 0, 0, 0, 0, 0, kClear, kClear, nullptr, "", 0, 0 };
}

constexpr CKindStep Operator(const char* op, CKindColour fill, CKindColour ink, int inputType, int outputType)
{
    CKindStep s = Step(EKindStep::Operator);
    s.text = op;
    s.fill = fill;
    s.ink = ink;
    s.type = inputType;
    s.type2 = outputType;
    return s;
}

constexpr CKindStep Converter(CKindColour fill, CKindColour ink, int inputType, int outputType)
{
    CKindStep s = Step(EKindStep::Converter);
    s.fill = fill;
    s.ink = ink;
    s.type = inputType;
    s.type2 = outputType;
    return s;
}

constexpr CKindStep Adapter(int inputType, int outputType)
{
    CKindStep s = Step(EKindStep::Adapter);
    s.type = inputType;
    s.type2 = outputType;
    return s;
}

constexpr CKindStep Edit(int inputType, int outputType)
{
    CKindStep s = Step(EKindStep::Edit);
    s.type = inputType;
    s.type2 = outputType;
    return s;
}

constexpr CKindStep ModuleIn(int type)
{
    CKindStep s = Step(EKindStep::ModuleIn);
    s.type = type;
    return s;
}

constexpr CKindStep ModuleOut(int type)
{
    CKindStep s = Step(EKindStep::ModuleOut);
    s.type = type;
    return s;
}

constexpr CKindStep Body(int rows, float width, const char* barTitle = nullptr)
{
    CKindStep s = Step(EKindStep::Body);
    s.x = float(rows);
    s.w = width;
    s.text = barTitle;
    return s;
}

constexpr CKindStep In(int row, int type, float labelWidth = 4, const char* shortName = "", const char* help = "")
{
    CKindStep s = Step(EKindStep::In);
    s.x = float(row);
    s.type = type;
    s.w = labelWidth;
    s.text = shortName;
    s.help = help;
    return s;
}

constexpr CKindStep Out(int row, int type, float labelLeft, const char* shortName = "", const char* help = "")
{
    CKindStep s = Step(EKindStep::Out);
    s.x = float(row);
    s.type = type;
    s.w = labelLeft;
    s.text = shortName;
    s.help = help;
    return s;
}

constexpr CKindStep Label(int row, float width, const char* text, int atLeft, int lines, int centred)
{
    CKindStep s = Step(EKindStep::Label);
    s.x = float(row);
    s.w = width;
    s.text = text;
    s.flag1 = atLeft;
    s.size = float(lines);
    s.flag2 = centred;
    return s;
}

constexpr CKindStep Bounds(float left, float top, float width, float height)
{
    CKindStep s = Step(EKindStep::Bounds);
    s.x = left;
    s.y = top;
    s.w = width;
    s.h = height;
    return s;
}

constexpr CKindStep InAt(int type, float x, float y, const char* help = "")
{
    CKindStep s = Step(EKindStep::InAt);
    s.type = type;
    s.x = x;
    s.y = y;
    s.help = help;
    return s;
}

constexpr CKindStep OutAt(int type, float x, float y, const char* help = "")
{
    CKindStep s = Step(EKindStep::OutAt);
    s.type = type;
    s.x = x;
    s.y = y;
    s.help = help;
    return s;
}

constexpr CKindStep Shape(EKindStep step, float x, float y, float w, float h, CKindColour fill)
{
    CKindStep s = Step(step);
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    s.fill = fill;
    return s;
}

constexpr CKindStep RoundRect(float x, float y, float w, float h, CKindColour fill)
{
    return Shape(EKindStep::RoundRect, x, y, w, h, fill);
}

constexpr CKindStep FillRect(float x, float y, float w, float h, CKindColour fill)
{
    return Shape(EKindStep::FillRect, x, y, w, h, fill);
}

constexpr CKindStep Disc(float x, float y, float diameter, CKindColour fill)
{
    return Shape(EKindStep::Disc, x, y, diameter, diameter, fill);
}

constexpr CKindStep Line(float x, float y, float dx, float dy, CKindColour colour, float penWidth)
{
    CKindStep s = Shape(EKindStep::Line, x, y, dx, dy, colour);
    s.size = penWidth;
    return s;
}

constexpr CKindStep Text(const char* text, float size, float x, float y, float w, float h, CKindColour back, CKindColour ink,
                         int roundedRight = 1, int centred = 1)
{
    CKindStep s = Shape(EKindStep::Text, x, y, w, h, back);
    s.text = text;
    s.size = size;
    s.ink = ink;
    s.flag1 = roundedRight;
    s.flag2 = centred;
    return s;
}

constexpr CKindStep EditArea(float x, float y, float w, float h)
{
    return Shape(EKindStep::EditArea, x, y, w, h, kClear);
}

}
