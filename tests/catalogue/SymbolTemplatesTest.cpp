// The standard symbol forms, shape by shape, and the catalogue kinds whose
// geometry is singled out: the MIDI output selector's title bar, the Index
// Selector's third input, connectors placed off the rows or off the bounds.
#include "catalogue/SymbolLibrary.h"
#include "catalogue/SymbolTemplates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace
{

// Checks the geometry that the standard symbol forms produce, by building a symbol and reading
// back its bounds, drawn elements and connectors. A test starts from a titled box made by NewBox,
// from the result of a Make function, or from a finished catalogue symbol fetched by kind number.
// Elements are addressed by index, so the order in which a form adds them is part of what is
// checked. The library has to be built before the first test, because a connector type without a
// template yields no connector.
class SymbolTemplates : public testing::Test
{
protected:
    // The forms take their connector glyphs from the library's templates.
    static void SetUpTestSuite() { SymbolLibrary::Build(); }

    // Makes a blank symbol and lets SetTitle turn it into a titled box. The height is 2 * rows + 3
    // and the bounds reach one unit past the body on the left and right: 4 rows and width 6 give a
    // body of 6 x 11 and bounds of (-1, 0, 8, 11). The box holds three elements, so whatever a
    // test adds next lands at index 3.
    static std::unique_ptr<CSymbol> NewBox(int rows, float width, const char* title = "Box")
    {
        auto p = std::make_unique<CSymbol>();
        CSymbolTemplates::SetTitle(rows, p.get(), width, title);
        return p;
    }
};

// Returns the element at an index if it has the wanted shape class. An index out of range and an
// element of another class both give nullptr, so a caller can test one pointer for both, or try
// several classes in turn as MarkOf does.
template <class T>
const T* Element(const CSymbol& s, int index)
{
    if (index < 0 || index >= s.m_elements.GetSize())
        return nullptr;
    return dynamic_cast<const T*>(s.m_elements[index]);
}

// Compares four values with a small tolerance, because the forms take float arguments: 6.2 stored
// as a float is not exactly the double 6.2. The expectations do not stop the test, so one wrong
// rectangle reports each of its differing sides.
void ExpectRect(double x, double y, double w, double h, double ex, double ey, double ew, double eh)
{
    EXPECT_NEAR(x, ex, 1e-5);
    EXPECT_NEAR(y, ey, 1e-5);
    EXPECT_NEAR(w, ew, 1e-5);
    EXPECT_NEAR(h, eh, 1e-5);
}

// The bounds are stored as left, top, width, height, not as two corners.
void ExpectBounds(const CSymbol& s, double l, double t, double w, double h)
{
    ExpectRect(s.m_bounds[0], s.m_bounds[1], s.m_bounds[2], s.m_bounds[3], l, t, w, h);
}

void ExpectColour(const SymbColour& c, int a, int r, int g, int b)
{
    EXPECT_EQ(c.alpha, a);
    EXPECT_EQ(c.red, r);
    EXPECT_EQ(c.green, g);
    EXPECT_EQ(c.blue, b);
}

// The lines of an operator mark as (x, y, dx, dy, width) tuples.
std::string MarkOf(const CSymbol& s)
{
    std::string out;
    // Starts at 1 because element 0 of an operator symbol is the filled disc behind the mark.
    for (int i = 1; i < s.m_elements.GetSize(); ++i)
    {
        char buf[96];
        // The cast yields nullptr for another class, so the chain falls through from line to text
        // to "other". Two decimals hide float noise and make whole marks comparable as strings.
        if (const auto* l = Element<CSymbLine>(s, i))
            snprintf(buf, sizeof buf, "line %.2f %.2f %.2f %.2f %.2f;", l->m_x, l->m_y, l->m_dx, l->m_dy,
                     l->m_penWidth);
        else if (const auto* t = Element<CSymbText>(s, i))
            snprintf(buf, sizeof buf, "text %s;", t->m_text.GetString());
        else
            snprintf(buf, sizeof buf, "other;");
        out += buf;
    }
    return out;
}

// Pins the three elements a title adds, in order: body, title bar, title text. The text is inset
// by half a unit at either side, so a bar of width 6 holds text from 0.5 with width 5.
TEST_F(SymbolTemplates, SetTitleDrawsBodyTitleBarAndTitle)
{
    auto s = NewBox(4, 6, "Four");
    ExpectBounds(*s, -1, 0, 8, 11);
    EXPECT_STREQ(s->m_title.GetString(), "Four");
    ASSERT_EQ(s->m_elements.GetSize(), 3);

    const auto* body = Element<CSymbRoundRect>(*s, 0);
    ASSERT_NE(body, nullptr);
    ExpectRect(body->m_x, body->m_y, body->m_width, body->m_height, 0, 0, 6, 11);
    ExpectColour(body->m_colour, 255, 96, 96, 96);

    const auto* bar = Element<CSymbRoundRect>(*s, 1);
    ASSERT_NE(bar, nullptr);
    ExpectRect(bar->m_x, bar->m_y, bar->m_width, bar->m_height, 0, 0, 6, 1.5);
    ExpectColour(bar->m_colour, 255, 255, 255, 255);

    const auto* title = Element<CSymbText>(*s, 2);
    ASSERT_NE(title, nullptr);
    ExpectRect(title->m_x, title->m_y, title->m_width, title->m_height, 0.5, 0, 5, 1.5);
    EXPECT_STREQ(title->m_text.GetString(), "Four");
    EXPECT_STREQ(title->m_fontName.GetString(), "Arial");
    EXPECT_NEAR(title->m_size, 0.8, 1e-6);
    ExpectColour(title->m_fillColour, 255, 255, 255, 255);
    ExpectColour(title->m_textColour, 255, 0, 0, 0);
    EXPECT_EQ(title->m_roundedRight, 1);
    EXPECT_EQ(title->m_centred, 1);
}

TEST_F(SymbolTemplates, AddOutputPutsTheLabelBeforeTheConnector)
{
    auto s = NewBox(4, 6);
    const CSymbOutput* out = CSymbolTemplates::AddOutput(s.get(), 2, ConnFloat, 3, "Val", "The value");
    ASSERT_NE(out, nullptr);
    EXPECT_DOUBLE_EQ(out->m_x, 6);
    EXPECT_DOUBLE_EQ(out->m_y, 7);
    EXPECT_EQ(out->m_type, ConnFloat);
    EXPECT_STREQ(out->m_helpText.GetString(), "The value");
    ASSERT_EQ(s->m_elements.GetSize(), 4);
    const auto* label = Element<CSymbText>(*s, 3);
    ASSERT_NE(label, nullptr);
    ExpectRect(label->m_x, label->m_y, label->m_width, label->m_height, 3, 6.2, 2.3, 1.6);
    EXPECT_STREQ(label->m_text.GetString(), "Val");
    ExpectColour(label->m_fillColour, 255, 128, 128, 128);
    ExpectColour(label->m_textColour, 255, 255, 255, 255);
    EXPECT_EQ(label->m_roundedRight, 0);
    EXPECT_EQ(label->m_centred, 1);
}

TEST_F(SymbolTemplates, ConnectorsWithoutLabels)
{
    struct SCase
    {
        bool output;
        // The same argument position has two meanings: the left edge of the label for an output,
        // the width of the label for an input.
        float labelWidthOrLeft;
        const char* shortName;
    };
    const SCase cases[] =
    {
        { true, 0, "Val" },         // label left 0: no label
        { true, 3, "" },            // no short name: no label
        { true, -1, "Val" },
        { false, 4, "" },           // input without a short name, whatever the width
        { false, 0, "" },
    };
    // A fresh box per case keeps the connector at index 0 and the element count comparable.
    for (const SCase& c : cases)
    {
        auto s = NewBox(4, 6);
        if (c.output)
        {
            ASSERT_NE(CSymbolTemplates::AddOutput(s.get(), 1, ConnInt, c.labelWidthOrLeft, c.shortName, ""), nullptr);
            EXPECT_EQ(s->GetOutputCount(), 1);
            EXPECT_DOUBLE_EQ(s->GetOutput(0)->m_y, 5);
        }
        else
        {
            ASSERT_NE(CSymbolTemplates::AddInput(s.get(), 1, ConnInt, c.labelWidthOrLeft, c.shortName, ""), nullptr);
            EXPECT_EQ(s->GetInputCount(), 1);
            EXPECT_DOUBLE_EQ(s->GetInput(0)->m_x, 0);
            EXPECT_DOUBLE_EQ(s->GetInput(0)->m_y, 5);
        }
        // Three elements are those of the titled box itself, so this count proves that the
        // connector was added without a label.
        EXPECT_EQ(s->m_elements.GetSize(), 3) << c.output << " " << c.labelWidthOrLeft;
    }
}

// An input label begins 0.7 right of the connector and takes its width as given. Row 1 puts the
// connector at y 5, hence the label's top at 4.2. The rounded side is the right one here, where an
// output label has the flag at 0.
TEST_F(SymbolTemplates, AddInputLabelSitsBesideTheConnector)
{
    auto s = NewBox(3, 6);
    ASSERT_NE(CSymbolTemplates::AddInput(s.get(), 1, ConnStream, 4, "Freq", "Frequency"), nullptr);
    const auto* label = Element<CSymbText>(*s, 3);
    ASSERT_NE(label, nullptr);
    ExpectRect(label->m_x, label->m_y, label->m_width, label->m_height, 0.7, 4.2, 4, 1.6);
    EXPECT_EQ(label->m_roundedRight, 1);
    EXPECT_EQ(label->m_centred, 1);
    EXPECT_STREQ(s->GetInput(0)->m_helpText.GetString(), "Frequency");
}

// A label covers a number of rows from its first row on: top 3 + 2 * row - 0.8, height 2 * rows -
// 0.4. Row 1 over 3 rows gives 4.2 and 5.6; row 2 over 2 rows gives 6.2 and 3.6.
TEST_F(SymbolTemplates, AddLabelAtEitherEdgeAndNotAtAllWhenEmpty)
{
    auto s = NewBox(6, 8);
    // A width of zero or below adds nothing at either edge, even though there is a text.
    CSymbolTemplates::AddLabel(s.get(), 1, 0, "none", 1, 2, 1);
    CSymbolTemplates::AddLabel(s.get(), 1, -2, "none", 0, 2, 1);
    EXPECT_EQ(s->m_elements.GetSize(), 3);

    // With the edge flag at 0 the label is pushed against the right side of the body: width 7 in a
    // box of width 8 starts at x 1. With the flag at 1 it starts at x 0.
    CSymbolTemplates::AddLabel(s.get(), 1, 7, "Dot1", 0, 3, 0);
    CSymbolTemplates::AddLabel(s.get(), 2, 5, "Left", 1, 2, 1);
    ASSERT_EQ(s->m_elements.GetSize(), 5);
    const auto* right = Element<CSymbText>(*s, 3);
    ASSERT_NE(right, nullptr);
    ExpectRect(right->m_x, right->m_y, right->m_width, right->m_height, 1, 4.2, 7, 5.6);
    EXPECT_EQ(right->m_roundedRight, 0);
    EXPECT_EQ(right->m_centred, 0);
    ExpectColour(right->m_fillColour, 128, 128, 128, 128);
    ExpectColour(right->m_textColour, 128, 255, 255, 255);
    const auto* left = Element<CSymbText>(*s, 4);
    ASSERT_NE(left, nullptr);
    ExpectRect(left->m_x, left->m_y, left->m_width, left->m_height, 0, 6.2, 5, 3.6);
    EXPECT_EQ(left->m_roundedRight, 1);
    EXPECT_EQ(left->m_centred, 1);
}

TEST_F(SymbolTemplates, OperatorMarks)
{
    const CQFloat fill(255, 0, 96, 0);
    const CQFloat mark(255, 255, 255, 255);
    // The Make functions hand back a raw pointer that the caller owns, hence the unique_ptr around
    // the result.
    auto make = [&](const char* op) {
        return std::unique_ptr<CSymbol>(CSymbolTemplates::MakeOperatorSymbol(700, &fill, &mark, op, ConnInt, ConnInt));
    };
    auto add = make("Add");
    // Marks are centred on (2, 2), the middle of the disc. Add is a cross, from 1.6 to 2.4 along
    // both axes, and Xor shares it; Div is a rising stroke that Mod shares. A name that has no
    // drawn mark is shown as text.
    EXPECT_EQ(MarkOf(*make("Xor")), MarkOf(*add));
    EXPECT_EQ(MarkOf(*add), "line 1.60 2.00 0.80 0.00 0.20;line 2.00 1.60 0.00 0.80 0.20;");
    EXPECT_EQ(MarkOf(*make("Mod")), MarkOf(*make("Div")));
    EXPECT_EQ(MarkOf(*make("Div")), "line 1.60 2.40 0.80 -0.80 0.20;");
    EXPECT_EQ(MarkOf(*make(">=")),
              "line 1.80 1.70 0.40 0.30 0.10;line 1.80 2.30 0.40 -0.30 0.10;line 1.85 2.55 0.40 -0.30 0.10;");
    EXPECT_EQ(MarkOf(*make("=")), "text =;");
    EXPECT_EQ(MarkOf(*make("&&")), "text &&;");
    EXPECT_EQ(MarkOf(*make("add")), "text add;");       // exact comparison

    EXPECT_TRUE(add->m_title.IsEmpty());
    EXPECT_EQ(add->m_kindId, 700);
    // The bounds run from -1 to 5, leaving one unit outside the output at x 4. The two inputs at y
    // 1 and 3 lie evenly about the output at y 2.
    ExpectBounds(*add, -1, 0, 6, 4);
    ASSERT_EQ(add->GetInputCount(), 2);
    ASSERT_EQ(add->GetOutputCount(), 1);
    EXPECT_DOUBLE_EQ(add->GetInput(0)->m_y, 1);
    EXPECT_DOUBLE_EQ(add->GetInput(1)->m_y, 3);
    EXPECT_DOUBLE_EQ(add->GetOutput(0)->m_x, 4);
    EXPECT_DOUBLE_EQ(add->GetOutput(0)->m_y, 2);
    const auto* disc = Element<CSymbFillEllipse>(*add, 0);
    ASSERT_NE(disc, nullptr);
    ExpectRect(disc->m_x, disc->m_y, disc->m_width, disc->m_height, 1, 1, 2, 2);
    ExpectColour(disc->m_colour, 255, 0, 96, 0);

    auto equal = make("=");
    const auto* text = Element<CSymbText>(*equal, 1);
    ASSERT_NE(text, nullptr);
    ExpectRect(text->m_x, text->m_y, text->m_width, text->m_height, 1.5, 1.4, 1.2, 1.2);
    // The text is filled with the disc's own colour, so its rectangle does not show against the
    // disc.
    ExpectColour(text->m_fillColour, 255, 0, 96, 0);
}

// The three cases pass the same connector types, so the differences in width and frame colour must
// come from the kind number or the title.
TEST_F(SymbolTemplates, EditBoxWidthDependsOnTheBooleanTitle)
{
    struct SCase
    {
        int id;
        const char* title;
        // Width of the bounds, margins included. The output lies at width - 2 and the edit area is
        // width - 4 wide from x 1: a width of 10 gives an output at 8 and an area from 1 to 7.
        double width;
        int frameRed, frameGreen;
    };
    const SCase cases[] =
    {
        { 406, "Boolean", 10, 0, 96 },
        { 11, "Float", 14, 0, 96 },
        { 117, "StringVar", 14, 96, 0 },
    };
    for (const SCase& c : cases)
    {
        std::unique_ptr<CSymbol> s(CSymbolTemplates::MakeEditSymbol(c.id, c.title, ConnInt, ConnInt));
        ExpectBounds(*s, -1, -1, c.width, 4);
        EXPECT_DOUBLE_EQ(s->GetOutput(0)->m_x, c.width - 2);
        EXPECT_DOUBLE_EQ(s->GetInput(0)->m_y, 1);
        const CNamedArea* area = s->FindNamedArea("editArea");
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->m_x, 1);
        EXPECT_EQ(area->m_y, 0);
        EXPECT_EQ(area->m_width, int(c.width) - 4);
        EXPECT_EQ(area->m_height, 2);
        const auto* frame = Element<CSymbFillRect>(*s, 0);
        ASSERT_NE(frame, nullptr);
        ExpectColour(frame->m_colour, 255, c.frameRed, c.frameGreen, 0);
    }
    // The catalogue's own edit kinds agree.
    EXPECT_DOUBLE_EQ(GetSymbolByKind(406)->GetOutput(0)->m_x, 8);
    EXPECT_DOUBLE_EQ(GetSymbolByKind(29)->GetOutput(0)->m_x, 12);
}

// Checks the four compact forms. Where a form has an output, it lies one unit inside the right end
// of the bounds: the converter spans -1 to 6 with its output at 5, the adapter -1 to 5 with its
// output at 4.
TEST_F(SymbolTemplates, SmallForms)
{
    const CQFloat grey(255, 128, 128, 128);
    const CQFloat white(255, 255, 255, 255);
    std::unique_ptr<CSymbol> conv(CSymbolTemplates::MakeConverterSymbol(701, &grey, &white, "Hex", ConnInt, ConnString));
    ExpectBounds(*conv, -1, 0, 7, 4);
    EXPECT_STREQ(conv->m_title.GetString(), "Hex");
    EXPECT_DOUBLE_EQ(conv->GetInput(0)->m_y, 2);
    EXPECT_DOUBLE_EQ(conv->GetOutput(0)->m_x, 5);
    EXPECT_EQ(conv->GetOutput(0)->m_type, ConnString);

    std::unique_ptr<CSymbol> adapter(CSymbolTemplates::MakeAdapterSymbol(702, ConnPoly, ConnMono, "poly"));
    ExpectBounds(*adapter, -1, 0, 6, 2);
    EXPECT_STREQ(adapter->m_title.GetString(), "poly");
    ASSERT_EQ(adapter->m_elements.GetSize(), 1);
    EXPECT_DOUBLE_EQ(adapter->GetOutput(0)->m_x, 4);

    std::unique_ptr<CSymbol> in(CSymbolTemplates::MakeModuleInputSymbol(703, "Midi", ConnMidi));
    // A module input has no connector on its left, so its bounds start at 0 instead of -1. The
    // module output below is the mirror case: the same width of 8, starting at -1 and ending flush
    // with the body.
    ExpectBounds(*in, 0, 0, 8, 2);
    EXPECT_EQ(in->GetInputCount(), 0);
    ASSERT_EQ(in->GetOutputCount(), 1);
    EXPECT_DOUBLE_EQ(in->GetOutput(0)->m_x, 7);
    ExpectColour(Element<CSymbFillRect>(*in, 0)->m_colour, 255, 96, 0, 0);

    std::unique_ptr<CSymbol> out(CSymbolTemplates::MakeModuleOutputSymbol(704, "Mono", ConnMono));
    ExpectBounds(*out, -1, 0, 8, 2);
    EXPECT_EQ(out->GetOutputCount(), 0);
    ASSERT_EQ(out->GetInputCount(), 1);
    EXPECT_DOUBLE_EQ(out->GetInput(0)->m_y, 1);
    ExpectColour(Element<CSymbFillRect>(*out, 0)->m_colour, 255, 64, 64, 128);
}

// The title stored in the symbol and the text drawn in its bar differ for this kind, so neither
// may be derived from the other. The bounds are those of a box with two rows and width 8.
TEST_F(SymbolTemplates, MidiOutSelectorShowsALongerTitleBar)
{
    const CSymbol* s = GetSymbolByKind(513);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->m_title.GetString(), "MIDI Out");
    const auto* bar = Element<CSymbText>(*s, 2);
    ASSERT_NE(bar, nullptr);
    EXPECT_STREQ(bar->m_text.GetString(), "MIDI Out Sel");
    ExpectBounds(*s, -1, 0, 10, 7);
}

TEST_F(SymbolTemplates, ConnectorPointsOfSingledOutKinds)
{
    struct SCase
    {
        int id;
        bool output;
        int index;
        double x, y;
    };
    // A regular row lies at y = 3 + 2 * row, so y 27 is row 12 and y 59 is row 28. A y of 1 is
    // above row 0, level with the title bar.
    const SCase cases[] =
    {
        { 408, false, 2, 0, 7 },        // Index Selector: third input on the lower edge of two rows
        { 408, true, 1, 12, 5 },
        { 120, false, 0, 0, 1 },        // Ref: first input inside the title bar
        { 120, false, 1, 0, 3 },
        { 120, true, 0, 6, 3 },
        { 544, false, 0, 0, 7 },        // SysFolders: its input on row 2
        { 1110, true, 0, 20, 1 },       // beyond the bounds
        { 154, true, 0, 22, 1 },
        { 236, true, 0, 12, 1 },
        { 144, true, 0, 12, 3 },        // outputs at x 12 of a 14 wide body
        { 1025, false, 5, 0, 27 },      // displaced rows: A0 on row 12
        { 1025, true, 25, 12, 59 },      // Ctr on row 28
        { 564, true, 1, 9, 7 },
        { 658, true, 0, 6, 3 },
        { 500, true, 1, 8, 5 },
        { 94, false, 2, 0, 5 },
        { 238, true, 2, 8, 7 },
    };
    for (const SCase& c : cases)
    {
        // Adds the kind number to failure messages, as the expectations below show coordinates
        // alone.
        SCOPED_TRACE("kind " + std::to_string(c.id));
        const CSymbol* s = GetSymbolByKind(c.id);
        ASSERT_NE(s, nullptr);
        double x, y;
        if (c.output)
        {
            // Stops the test before a missing connector is dereferenced; the cases after it are
            // then not run.
            ASSERT_LT(c.index, s->GetOutputCount());
            x = s->GetOutput(c.index)->m_x;
            y = s->GetOutput(c.index)->m_y;
        }
        else
        {
            ASSERT_LT(c.index, s->GetInputCount());
            x = s->GetInput(c.index)->m_x;
            y = s->GetInput(c.index)->m_y;
        }
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
    }
}

// Kinds that lack inputs, outputs or both must still keep their size. A height of 7 is that of two
// rows (2 * 2 + 3), whatever the number of connectors.
TEST_F(SymbolTemplates, KindsWithoutConnectorsOnOneSide)
{
    struct SCase
    {
        int id;
        int inputs, outputs;
        double height;
    };
    const SCase cases[] =
    {
        { 140, 0, 0, 7 },       // two-row box, connectors come from the plug-in
        { 552, 0, 0, 7 },
        { 538, 2, 0, 7 },
        { 500, 0, 2, 7 },
        { 1, 0, 0, 4 },
    };
    for (const SCase& c : cases)
    {
        const CSymbol* s = GetSymbolByKind(c.id);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetInputCount(), c.inputs) << c.id;
        EXPECT_EQ(s->GetOutputCount(), c.outputs) << c.id;
        EXPECT_DOUBLE_EQ(s->m_bounds[3], c.height) << c.id;
    }
}

// Follows texts from the catalogue's definitions to the finished connectors. The double slashes in
// the message box text are part of the expected string and must arrive unchanged.
TEST_F(SymbolTemplates, HelpTextsAndShortNamesReachTheDescriptors)
{
    const CSymbol* timer = GetSymbolByKind(327);
    ASSERT_NE(timer, nullptr);
    EXPECT_STREQ(timer->GetInput(0)->m_helpText.GetString(), "Time Duration in Milliseconds");
    EXPECT_STREQ(timer->GetOutput(0)->m_helpText.GetString(), "Trigger when duration has elapsed");

    const CSymbol* msgBox = GetSymbolByKind(18);
    ASSERT_NE(msgBox, nullptr);
    EXPECT_STREQ(msgBox->GetInput(4)->m_helpText.GetString(), "Type (0=ok, 1=ok//cancel, 2=yes//no)");

    const CSymbol* board = GetSymbolByKind(564);
    ASSERT_NE(board, nullptr);
    // The channel number in the text is not the connector's index: digital output 15 is input 17
    // of the symbol, and digital input 15 is output 16.
    EXPECT_STREQ(board->GetInput(17)->m_helpText.GetString(), "Digital output 15");
    EXPECT_STREQ(board->GetOutput(16)->m_helpText.GetString(), "Digital input 15");

    // The label text of input 1 of the message box ("msg"), after the three
    // elements of the box and the label of input 0.
    const auto* label = Element<CSymbText>(*msgBox, 4);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->m_text.GetString(), "msg");
}

}
