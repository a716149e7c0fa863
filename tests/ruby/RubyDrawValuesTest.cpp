// Drawing values between the schematic and a script: colour, pen, font,
// string format and bitmap connectors reach the script as its own copies,
// objects the script leaves in @outs are pulled by exact class, and a
// script's state holding them survives a save and a load.
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"
#include "ruby/RubyTestSupport.h"

namespace
{

// A source of one drawing object on output 0.
class CDrawSource : public CTestSource
{
public:
    using CTestSource::CTestSource;

    // Each getter hands out the address of a member, so the source keeps ownership and the object
    // lives as long as the source does. The tests can therefore look at the same member afterwards
    // to see whether a script altered it.
    ArgbColour* R2L_GetColor(uint32_t, int) override { return &m_colour; }
    gfx::Pen* R2L_GetPen(uint32_t, float, int) override { return &m_pen; }
    gfx::Font* R2L_GetFont(uint32_t, float, int) override { return &m_font; }
    gfx::StringFormat* R2L_GetStringFormat(uint32_t, int) override { return &m_format; }
    gfx::Bitmap* R2L_GetBitmap(uint32_t, int) override { return m_hasBitmap ? &m_bitmap : nullptr; }

    // Alpha is the top byte: 0x80, 0x10, 0x20, 0x30 is the [128, 16, 32, 48] that the colour case
    // expects.
    ArgbColour m_colour = 0x80102030;
    gfx::Pen m_pen { gfx::Color(0xFF00FF00), 2.5f };
    gfx::Font m_font { "Arial", 11.0f, gfx::FontStyleBold, gfx::UnitPixel };
    gfx::StringFormat m_format { 0, 0 };
    gfx::Bitmap m_bitmap { 3, 2, gfx::PixelFormat24bppRGB };
    // When false, the bitmap getter answers nullptr, which stands for a connector with no bitmap.
    bool m_hasBitmap = true;
};

class CRubyDrawValuesTest : public CRubyTest
{
protected:
    // The kind has no inputs and a single output of the given type, so links from it start at
    // output 0.
    CDrawSource* DrawSource(int type) { return s.Add<CDrawSource>(s.MakeKind({}, { type }, 901)); }
};

// The one type serves twice in a case: as the script's input and as the source's output.
struct CDrawInputCase
{
    const char* name;
    int type;
    const char* expected;       // the inspect text of what the script made of the value
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const CDrawInputCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter to a fixture that is already a test class; TestWithParam
// would bring in a second Test base.
class CRubyDrawInputTest : public CRubyDrawValuesTest, public ::testing::WithParamInterface<CDrawInputCase>
{
};

// The branches match by class, so a value that arrived as something else falls through to else and
// shows up in the text. Calling _dump directly gives the fields as one string.
const char* const kDescribe =
    "def describe v\n"
    "  case v\n"
    "  when Color then v.getARGB\n"
    "  when Pen, Font, StringFormat then v._dump(0)\n"
    "  when Bitmap then [v.widthPixels, v.heightPixels]\n"
    "  else v\n"
    "  end\n"
    "end\n"
    "def event i, v\n @outs[0] = describe(v).inspect\nend";

TEST_P(CRubyDrawInputTest, ReachesTheScriptAsAnObject)
{
    CRubyRecordSpec spec;
    spec.code = kDescribe;
    spec.inputs = { { GetParam().type, "x" } };
    CInstRubyEditE* p = Script(spec);
    ASSERT_EQ(CString(), p->GetErrorText());
    CDrawSource* pSource = DrawSource(GetParam().type);
    Link(pSource, 0, p, 0);
    pSource->Fire();
    EXPECT_EQ(CString(GetParam().expected), p->R2L_GetString(Id(), 0, nullptr));
}

// The pen and font expectations carry escaped quotes because inspect is applied to a dump string;
// colour and bitmap give arrays, which have none. The pen's 0xFF00FF00 and 2.5 become
// 255:0:255:0:2.500000.
INSTANTIATE_TEST_SUITE_P(
    Values, CRubyDrawInputTest,
    ::testing::Values(CDrawInputCase { "Colour", ConnColour, "[128, 16, 32, 48]" },
                      CDrawInputCase { "Pen", ConnPen, "\"255:0:255:0:2.500000\"" },
                      CDrawInputCase { "Font", ConnFont, "\"Arial:11.000000:1\"" },
                      CDrawInputCase { "StringFormat", ConnStringFormat, "\"0:0:0\"" },
                      CDrawInputCase { "Bitmap", ConnBitmap, "[3, 2]" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CRubyDrawValuesTest, TheScriptsCopiesLeaveTheSendersObjectsAlone)
{
    CRubyRecordSpec spec;
    // One handler serves both inputs, so the class checks choose the setter. The marker is
    // assigned after the setters, so reading it shows that an event got past them.
    spec.code = "def event i, v\n v.setWidth(9) if v.is_a?(Pen)\n v.setARGB(1) if v.is_a?(Color)\n @outs[0] = 'seen'\nend";
    spec.inputs = { { ConnPen, "pen" }, { ConnColour, "colour" } };
    CInstRubyEditE* p = Script(spec);
    CDrawSource* pPen = DrawSource(ConnPen);
    CDrawSource* pColour = DrawSource(ConnColour);
    Link(pPen, 0, p, 0);
    Link(pColour, 0, p, 1);
    pPen->Fire();
    pColour->Fire();
    EXPECT_EQ(CString("seen"), p->R2L_GetString(Id(), 0, nullptr));
    EXPECT_EQ(2.5f, pPen->m_pen.GetWidth());
    EXPECT_EQ(0x80102030u, pColour->m_colour);
}

TEST_F(CRubyDrawValuesTest, NoBitmapIsNil)
{
    CRubyRecordSpec spec;
    spec.code = kDescribe;
    spec.inputs = { { ConnBitmap, "x" } };
    CInstRubyEditE* p = Script(spec);
    CDrawSource* pSource = DrawSource(ConnBitmap);
    // Cleared before linking and firing, so that any pull gets nullptr. The script then sees nil,
    // which describe passes through its else branch.
    pSource->m_hasBitmap = false;
    Link(pSource, 0, p, 0);
    pSource->Fire();
    EXPECT_EQ(CString("nil"), p->R2L_GetString(Id(), 0, nullptr));
}

TEST_F(CRubyDrawValuesTest, ObjectsInOutsArePulledByExactClassAndOutputType)
{
    CRubyRecordSpec spec;
    // The outputs are filled by top-level code, so no event has to be fired before the pulls.
    spec.code = "class MyPen < Pen; end\n"
                "@outs[0] = Color.new(1, 2, 3, 4)\n@outs[1] = Pen.new(Color.new(5), 3)\n"
                "@outs[2] = Font.new('Arial', 9, 2)\n@outs[3] = StringFormat._load('0:2:1')\n"
                "@outs[4] = Bitmap.new('/no/such.png')\n@outs[5] = MyPen.new\n@outs[6] = Pen.new";
    // The order follows the @outs indices. Output 5 has the right type but holds a subclass;
    // output 6 holds a plain Pen under a colour type, so each differs in one respect only.
    spec.outputs = { { ConnColour, "c" }, { ConnPen, "p" }, { ConnFont, "f" }, { ConnStringFormat, "sf" },
                     { ConnBitmap, "b" }, { ConnPen, "sub" }, { ConnColour, "wrong" } };
    CInstRubyEditE* p = Script(spec);
    ASSERT_EQ(CString(), p->GetErrorText());
    const ArgbColour* pColour = p->R2L_GetColor(Id(), 0);
    ASSERT_NE(nullptr, pColour);
    EXPECT_EQ(0x01020304u, *pColour);
    const gfx::Pen* pPen = p->R2L_GetPen(Id(), 1.0f, 1);
    ASSERT_NE(nullptr, pPen);
    EXPECT_EQ(3.0f, pPen->GetWidth());
    const gfx::Font* pFont = p->R2L_GetFont(Id(), 1.0f, 2);
    ASSERT_NE(nullptr, pFont);
    EXPECT_EQ(2, pFont->GetStyle());
    const gfx::StringFormat* pFormat = p->R2L_GetStringFormat(Id(), 3);
    ASSERT_NE(nullptr, pFormat);
    EXPECT_EQ(gfx::StringAlignmentFar, pFormat->GetAlignment());
    EXPECT_NE(nullptr, p->R2L_GetBitmap(Id(), 4));
    // A script's subclass, an object of another class, a pull of another
    // output type and an index past the outputs give nothing.
    EXPECT_EQ(nullptr, p->R2L_GetPen(Id(), 1.0f, 5));
    EXPECT_EQ(nullptr, p->R2L_GetColor(Id(), 6));
    EXPECT_EQ(nullptr, p->R2L_GetColor(Id(), 1));
    EXPECT_EQ(nullptr, p->R2L_GetFont(Id(), 1.0f, 9));
}

// init and restyle set different values, so describe tells restored state from freshly initialised
// state. loadState unpacks by position and must keep the order saveState uses.
const char* const kStyled =
    "def init\n @c = Color.new(1, 2, 3, 4)\n @p = Pen.new(Color.new(5, 6, 7, 8), 1.5)\n"
    " @f = Font.new('Courier New', 12, 'bold')\nend\n"
    "def restyle\n @c = Color.new(9)\n @p = Pen.new(Color.new(10), 4)\n @f = Font.new('Arial', 7, 2)\nend\n"
    "def describe\n [@c.getARGB, @p._dump(0), @f._dump(0)].inspect\nend\n"
    "def saveState\n [@c, @p, @f]\nend\n"
    "def loadState v\n @c, @p, @f = v\nend";

TEST_F(CRubyDrawValuesTest, ColoursPensAndFontsInTheStateSurviveASaveAndALoad)
{
    CRubyRecordSpec spec;
    spec.code = kStyled;
    CInstRubyEditE* p = Script(spec);
    ASSERT_EQ(CString(), p->GetErrorText());
    p->PostCallMethod("restyle", 0, nullptr);
    const CString restyled = p->PostCallMethod("describe", 0, nullptr).text;
    // Checking the literal text first keeps the last comparison from passing on two equally wrong
    // results. A single number makes an opaque grey: Color.new(9) reads back as [255, 9, 9, 9].
    EXPECT_EQ(CString("[[255, 9, 9, 9], \"255:10:10:10:4.000000\", \"Arial:7.000000:2\"]"), restyled);

    CInstRubyEditE* pLoaded = dynamic_cast<CInstRubyEditE*>(Make(kRubyKind));
    // restyle is never called on the loaded component, so its values have to come from the saved
    // data.
    LoadSavedData(pLoaded, SavedData(p), kNewestRubyVersion);
    EXPECT_EQ(restyled, pLoaded->PostCallMethod("describe", 0, nullptr).text);
}

}
