// The drawing-statement language: the spans its colouring gives, where it
// stops, and what reading a text draws on a bitmap.
#include "codegen/CodeFormats.h"
#include "codegen/GText.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"
#include "tests/support/CaseNames.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{

// "start-end:colour" per span, colour as the grammar names them.
std::string Spans(const CFormatList& spans)
{
    std::ostringstream out;
    for (const CFormat& f : spans)
    {
        const char* colour = "?";
        if (f.GetRed() == 0 && f.GetGreen() == 128 && f.GetBlue() == 0)
            colour = "name";
        else if (f.GetRed() == 255 && f.GetGreen() == 0 && f.GetBlue() == 255)
            colour = "mark";
        else if (f.GetRed() == 64 && f.GetGreen() == 64 && f.GetBlue() == 0)
            colour = "number";
        out << f.m_start << "-" << f.m_end << ":" << colour << " ";
    }
    return out.str();
}

struct ColourCase
{
    const char* name;
    const char* text;
    const char* spans;
};
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

const ColourCase kColourCases[] = {
    { "Line", "DrawLine(1,2,3,4);",
      "0-8:name 8-9:mark 9-10:number 10-11:mark 11-12:number 12-13:mark 13-14:number 14-15:mark 15-16:number "
      "16-17:mark 17-18:mark " },
    { "RectangleWithBlanksAndComments", "/* box */ DrawRectangle( -1.5 , 2e1,3,4 ) ; // done",
      "10-23:name 23-24:mark 25-29:number 30-31:mark 32-35:number 35-36:mark 36-37:number 37-38:mark 38-39:number "
      "40-41:mark 42-43:mark " },
    { "StopsAtAnUnknownStatement", "DrawLine(0,0,1,1); Circle(1); DrawLine(2,2,3,3);",
      "0-8:name 8-9:mark 9-10:number 10-11:mark 11-12:number 12-13:mark 13-14:number 14-15:mark 15-16:number "
      "16-17:mark 17-18:mark " },
    { "APartOfAStatementKeepsItsSpans", "DrawLine(1,2", "0-8:name 8-9:mark 9-10:number 10-11:mark 11-12:number " },
    { "Empty", "", "" },
};

class GTextColourTest : public ::testing::TestWithParam<ColourCase> {};

// A white bitmap drawn on with a black pen one pixel wide.
struct CCanvas
{
    CCanvas() : bitmap(40, 40), pGraphics(gfx::Graphics::FromImage(&bitmap)), pen(gfx::Color(0xFF000000), 1.0f)
    {
        pGraphics->Clear(gfx::Color(0xFFFFFFFF));
    }
    ~CCanvas() { delete pGraphics; }
    bool Inked(int x, int y) const
    {
        gfx::Color c;
        bitmap.GetPixel(x, y, &c);
        return c.GetRed() < 128;
    }
    int InkCount() const
    {
        int count = 0;
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 40; x++)
                count += Inked(x, y) ? 1 : 0;
        return count;
    }

    gfx::Bitmap bitmap;
    gfx::Graphics* pGraphics;
    gfx::Pen pen;
};

}

TEST_P(GTextColourTest, ColoursNamesNumbersAndMarks)
{
    const ColourCase& c = GetParam();
    CFormatList spans;
    FormatGText(c.text, &spans);
    EXPECT_EQ(c.spans, Spans(spans));
}

INSTANTIATE_TEST_SUITE_P(Texts, GTextColourTest, ::testing::ValuesIn(kColourCases), RowName());

TEST(GTextParse, DrawsEachStatementScaledAndStopsAtTheFirstItCannotRead)
{
    CCanvas canvas;
    // Grid units at a scale of 4: a line along y = 20.5 px, a rectangle
    // framing (4.5, 4.5) to (12.5, 12.5); the unknown statement ends the
    // reading, so the second line is not drawn.
    const char* text = "DrawLine(1, 5.125, 9, 5.125);\n"
                       "DrawRectangle(1.125, 1.125, 2, 2); // a box\n"
                       "Circle(1, 1, 1);\n"
                       "DrawLine(0, 9, 9, 9);";
    EXPECT_EQ(2, ParseGText(text, canvas.pGraphics, &canvas.pen, 4.0f));
    EXPECT_TRUE(canvas.Inked(20, 20)) << "on the line";
    EXPECT_FALSE(canvas.Inked(20, 24)) << "below it";
    EXPECT_TRUE(canvas.Inked(4, 8)) << "the rectangle's left edge";
    EXPECT_TRUE(canvas.Inked(12, 8)) << "its right edge";
    EXPECT_FALSE(canvas.Inked(8, 8)) << "inside it";
    EXPECT_FALSE(canvas.Inked(20, 36)) << "the line after the unknown statement";
}

TEST(GTextParse, ReadsWithoutDrawingWhatCannotBeDrawn)
{
    CCanvas canvas;
    // Numbers that overflow or lie far off any surface are read, not drawn.
    EXPECT_EQ(2, ParseGText("DrawLine(1e999, 0, 0, 0); DrawRectangle(0, 0, 1e30, 1);", canvas.pGraphics, &canvas.pen,
                            1.0f));
    EXPECT_EQ(0, canvas.InkCount());
    // Without a surface the text is still read.
    EXPECT_EQ(1, ParseGText("DrawLine(0, 0, 1, 1);", nullptr, &canvas.pen, 1.0f));
    EXPECT_EQ(1, ParseGText("DrawLine(0, 0, 1, 1);", canvas.pGraphics, nullptr, 1.0f));
    EXPECT_EQ(0, canvas.InkCount());
    // A statement cut short draws nothing.
    EXPECT_EQ(0, ParseGText("DrawLine(0, 0, 30, 30)", canvas.pGraphics, &canvas.pen, 1.0f));
    EXPECT_EQ(0, canvas.InkCount());
}
