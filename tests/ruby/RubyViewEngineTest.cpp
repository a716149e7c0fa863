// The Ruby code component on front-panel views: its draw, hit-test, cursor,
// mouse and size calls reach the script's methods, and its own code is
// coloured by the script's parse.
#include "core/Area.h"
#include "core/MouseEvent.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Matrix.h"
#include "platform/graphics/Region.h"
#include "ruby/RubyClassesTestSupport.h"
#include "ruby/RubyTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace
{

// The view a front panel would hand down: one output of type View with an area.
class CTestViewSource : public CInst
{
public:
    using CInst::CInst;
    // Hands out the address of the member, so a test can change m_area after linking and the next
    // pull sees it.
    Area* R2L_GetViewArea(uint32_t, int) override { return &m_area; }
    Area m_area { 0, 0, 10, 10 };
};

// What a script records of the calls it gets: each method adds a word to @seen.
const char* const kRecorder = "def seen\n (@seen || []).join(' ')\nend\n"
                              "def note(word)\n (@seen ||= []) << word.to_s\nend\n";

// Scripts run here with one View input and one View output. They note the calls they get in their
// own @seen, which Seen reads back through a method call, so a test can compare which calls came,
// in what order and with which arguments.
class RubyViewEngineTest : public CRubyTest
{
protected:
    RubyViewEngineTest()
    {
        m_graphics.reset(gfx::Graphics::FromImage(&m_bitmap));
        m_graphics->Clear(gfx::Color(255, 255, 255));
    }

    // A component with one View input and one View output running code.
    CInstRubyEditE* ViewScript(const std::string& code)
    {
        CRubyRecordSpec spec;
        // The recorder goes in front and ends with a line break, so the test's code starts on a
        // fresh line and its methods can use note.
        spec.code = std::string(kRecorder) + code;
        spec.inputs = { { ConnView, "view" } };
        spec.outputs = { { ConnView, "out" } };
        return Script(spec);
    }
    CTestViewSource* ViewSource(CInst* pTo)
    {
        // A kind without inputs and with one View output; it is returned so that the test can set
        // its area.
        auto* pSource = s.Add<CTestViewSource>(s.MakeKind({}, { ConnView }, 903));
        Link(pSource, 0, pTo, 0);
        return pSource;
    }
    // The noted words come joined by spaces, or as an empty text when nothing was noted.
    static std::string Seen(CInstRubyEditE* p) { return p->PostCallMethod("seen", 0, nullptr).text.Std(); }
    void DrawOn(CInstRubyEditE* p, float originX = 0, float originY = 0)
    {
        p->L2R_Draw(Id(), m_graphics.get(), originX, originY, 8.0f, 0, nullptr, nullptr);
    }
    static MouseEvent Event(int kind, float x, float y)
    {
        // The braces zero the fields not set below, so m_handled starts at 0 and a set flag comes
        // from the call under test.
        MouseEvent e {};
        e.m_kind = kind;
        e.m_x = x;
        e.m_y = y;
        e.m_zoom = 8.0f;
        return e;
    }
    bool Painted(int x, int y) const
    {
        gfx::Color c;
        m_bitmap.GetPixel(x, y, &c);
        return c.GetValue() != gfx::Color(255, 255, 255).GetValue();
    }

    // Declared before the graphics object, which draws into it and must be destroyed first.
    gfx::Bitmap m_bitmap { 64, 64 };
    std::unique_ptr<gfx::Graphics> m_graphics;
};

// ---- Drawing

struct CDrawArityCase
{
    const char* name;
    const char* code;
    // The words the script should have noted, in order.
    const char* seen;
};
void PrintTo(const CDrawArityCase& c, std::ostream* os) { *os << c.name; }

class RubyDrawArityTest : public RubyViewEngineTest, public ::testing::WithParamInterface<CDrawArityCase>
{
};

TEST_P(RubyDrawArityTest, DrawGetsTheViewAloneOrTheInputIndexFirst)
{
    CInstRubyEditE* p = ViewScript(GetParam().code);
    DrawOn(p);
    EXPECT_EQ(GetParam().seen, Seen(p));
    // Calling draw with the wrong number of arguments would raise in Ruby and leave an error text
    // here.
    EXPECT_EQ(CString(), p->GetErrorText());
}

// One parameter gets the view alone and two get the input index, 0, and the view. A splat takes
// both, so its size is 2. A script without draw is passed over with no error.
INSTANTIATE_TEST_SUITE_P(
    Methods, RubyDrawArityTest,
    ::testing::Values(CDrawArityCase { "ViewOnly", "def draw(v)\n note(v.class)\nend", "View" },
                      CDrawArityCase { "IndexAndView", "def draw(i, v)\n note(i); note(v.class)\nend", "0 View" },
                      CDrawArityCase { "AnyNumber", "def draw(*a)\n note(a.size)\nend", "2" },
                      CDrawArityCase { "NoDraw", "", "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RubyViewEngineTest, TheScriptDrawsAtItsGridPositionsWhateverTheOriginAndTheSurfaceIsPutBack)
{
    // The script changes smoothing and clip and does not undo either, so putting them back is left
    // to the component.
    CInstRubyEditE* p = ViewScript("def draw(v)\n v.setSmoothingMode('off'); v.setClip([2, 0, 1, 1])\n"
                                   " v.drawRectangle(Brush.new(Color.new(255, 0, 0)), [2, 0, 1, 1])\nend");
    m_graphics->SetSmoothingMode(gfx::SmoothingModeAntiAlias);
    // The origin is in pixels and is taken off: grid column 2 at step 8 is pixel 16, less 16 is 0,
    // so the square covers pixels 0 to 7.
    DrawOn(p, 16, 0);
    EXPECT_TRUE(Painted(0, 0));
    EXPECT_TRUE(Painted(7, 7));
    EXPECT_FALSE(Painted(8, 0));
    EXPECT_EQ(gfx::SmoothingModeAntiAlias, m_graphics->GetSmoothingMode());
    gfx::Region clip;
    m_graphics->GetClip(&clip);
    // An infinite region means that no clip is left.
    EXPECT_TRUE(clip.IsInfinite());
    gfx::Matrix transform;
    m_graphics->GetTransform(&transform);
    EXPECT_TRUE(transform.IsIdentity());
}

TEST_F(RubyViewEngineTest, AViewKeptAfterTheDrawCallCanNoLongerDraw)
{
    // The script stores the view in @kept and uses it from a separate call, when the draw has
    // ended. Drawing then does nothing and getClip gives nil, rather than reaching a surface that
    // belongs to the caller.
    CInstRubyEditE* p = ViewScript("def draw(v)\n @kept = v\nend\n"
                                   "def later\n @kept.drawRectangle(Brush.new(Color.new(0, 0, 0)), [0, 0, 8, 8])\n"
                                   " @kept.getClip.inspect\nend");
    DrawOn(p);
    EXPECT_EQ("nil", p->PostCallMethod("later", 0, nullptr).text.Std());
    EXPECT_FALSE(Painted(4, 4));
}

TEST_F(RubyViewEngineTest, ADrawCallReachesTheViewOutputsAlsoWithoutADrawMethod)
{
    // The first script has no draw method, and only it is drawn. The second can note 'drawn' only
    // if the call went on through the link.
    CInstRubyEditE* pFirst = ViewScript("");
    CInstRubyEditE* pSecond = ViewScript("def draw(v)\n note('drawn')\nend");
    Link(pFirst, 0, pSecond, 0);
    DrawOn(pFirst);
    EXPECT_EQ("drawn", Seen(pSecond));
}

TEST_F(RubyViewEngineTest, ADrawThatRaisesIsReportedWithItsMethodName)
{
    CInstRubyEditE* p = ViewScript("def draw(v)\n raise 'no paint'\nend");
    DrawOn(p);
    // The text is built from the exception's class, the method it was raised in and its message.
    EXPECT_EQ(CString("RuntimeError: (in method 'draw'): no paint"), p->GetErrorText());
}

// ---- Hit test, cursor, mouse

struct CCursorCase
{
    const char* name;
    const char* answer;     // what mouseCursor returns; null: no method
    int cursor;
};
void PrintTo(const CCursorCase& c, std::ostream* os) { *os << c.name; }

class RubyCursorTest : public RubyViewEngineTest, public ::testing::WithParamInterface<CCursorCase>
{
};

TEST_P(RubyCursorTest, TheScriptsAnswerGivesTheCursorNumber)
{
    const CCursorCase& c = GetParam();
    // A null answer leaves the method out of the script altogether, which is a different case from
    // a method returning nil.
    CInstRubyEditE* p = ViewScript(c.answer ? std::string("def mouseCursor(x, y)\n ") + c.answer + "\nend" : "");
    EXPECT_EQ(c.cursor, p->L2R_GetMouseCursor(Id(), 0, 1, 1));
}

// Names match without regard to case but must be spelled exactly, so 'hand pointer' with a space
// gives 0. A number is taken as the cursor itself, and an array or a missing method gives 0.
INSTANTIATE_TEST_SUITE_P(Answers, RubyCursorTest,
                         ::testing::Values(CCursorCase { "HandPointer", "'handpointer'", 3 },
                                           CCursorCase { "InCapitals", "'HANDPOINTER'", 3 },
                                           CCursorCase { "Hidden", "'null'", 14 },
                                           CCursorCase { "UnknownName", "'hand pointer'", 0 },
                                           CCursorCase { "ANumber", "12", 12 },
                                           CCursorCase { "SomethingElse", "[3]", 0 },
                                           CCursorCase { "NoMethod", nullptr, 0 }),
                         [](const auto& info) { return std::string(info.param.name); });

struct CClickCase
{
    const char* name;
    const char* hit;        // isInMousePoint's answer
    const char* answer;     // mouseLDown's answer
    // Kept apart from handled because a script can be called and still decline the click.
    bool called;
    bool handled;
};
void PrintTo(const CClickCase& c, std::ostream* os) { *os << c.name; }

class RubyClickTest : public RubyViewEngineTest, public ::testing::WithParamInterface<CClickCase>
{
};

TEST_P(RubyClickTest, AClickIsHandledOnlyByTheAnswerOne)
{
    const CClickCase& c = GetParam();
    // The note comes first and the answer last, since a Ruby method returns its last expression.
    CInstRubyEditE* p = ViewScript(std::string("def isInMousePoint(x, y)\n ") + c.hit + "\nend\n" +
                                   "def mouseLDown(x, y)\n note(\"down #{x} #{y}\"); " + c.answer + "\nend");
    MouseEvent e = Event(MouseLDown, 1.5f, 2.0f);
    p->L2R_Mouse(Id(), &e, 0);
    // The position arrives as sent, 1.5 and 2.0, and is not scaled by the event's zoom of 8.
    EXPECT_EQ(c.called ? "down 1.5 2.0" : "", Seen(p));
    EXPECT_EQ(c.handled, e.m_handled != 0);
}

// The first three rows are hits, by true or by 1, and show that only the number 1 handles the
// click: true and 2 do not. In the last three the hit test answers false, 0 or a text, and
// mouseLDown is not called although it would answer 1.
INSTANTIATE_TEST_SUITE_P(Answers, RubyClickTest,
                         ::testing::Values(CClickCase { "One", "true", "1", true, true },
                                           CClickCase { "True", "true", "true", true, false },
                                           CClickCase { "Two", "1", "2", true, false },
                                           CClickCase { "Missed", "false", "1", false, false },
                                           CClickCase { "MissedByZero", "0", "1", false, false },
                                           CClickCase { "HitByText", "'yes'", "1", false, false }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RubyViewEngineTest, AClickADownstreamViewHandlesNeverReachesTheScript)
{
    CInstRubyEditE* pFirst = ViewScript("def isInMousePoint(x, y)\n true\nend\n"
                                        "def mouseLDown(x, y)\n note('first')\nend");
    // The downstream script answers 1 and so handles the event. The first would accept the hit as
    // well, so its empty record shows that the downstream view is asked before it.
    CInstRubyEditE* pSecond = ViewScript("def isInMousePoint(x, y)\n true\nend\n"
                                         "def mouseLDown(x, y)\n note('second'); 1\nend");
    Link(pFirst, 0, pSecond, 0);
    MouseEvent e = Event(MouseLDown, 1, 1);
    pFirst->L2R_Mouse(Id(), &e, 0);
    EXPECT_EQ("second", Seen(pSecond));
    EXPECT_EQ("", Seen(pFirst));
    EXPECT_TRUE(e.m_handled);
}

TEST_F(RubyViewEngineTest, CapturedEventsSkipTheHitTestAndMovesEnterAndLeaveOnce)
{
    // The hit test says no throughout, so the plain moves never reach mouseMove. Enter and leave
    // are noted all the same, and so are the captured events.
    CInstRubyEditE* p = ViewScript("def isInMousePoint(x, y)\n false\nend\n"
                                   "def mouseEnter\n note('enter')\nend\ndef mouseLeave\n note('leave')\nend\n"
                                   "def mouseMove(x, y)\n note('move')\nend\n"
                                   "def mouseMoveCaptured(x, y)\n note(\"drag #{x}\")\nend\n"
                                   "def mouseLUpCaptured(x, y)\n note('up')\nend");
    // Gives the script its 10 by 10 area, which the moves to x = 20 and 21 leave.
    ViewSource(p);
    for (auto [kind, x] : { std::pair { MouseMove, 1.0f }, { MouseMove, 2.0f }, { MouseMoveCaptured, 20.0f },
                            { MouseMoveCaptured, 21.0f }, { MouseLUpCaptured, 21.0f }, { MouseMove, 3.0f } })
    {
        MouseEvent e = Event(kind, x, 1);
        p->L2R_Mouse(Id(), &e, 0);
    }
    // The move to 1 enters and the one to 2 adds nothing. The drag to 20 is outside the area, so
    // leave comes before the first drag word. The drag to 21 and the button release follow without
    // a second leave, and the move to 3 enters again.
    EXPECT_EQ("enter leave drag 20.0 drag 21.0 up enter", Seen(p));
}

TEST_F(RubyViewEngineTest, ViewSizeGetsTheAreaWithOrWithoutTheConnector)
{
    CInstRubyEditE* pFour = ViewScript("def viewSize(x, y, w, h)\n note([x, y, w, h].inspect)\nend");
    // With five parameters the connector comes first and can be asked for its class, name and
    // index; the area follows in the same order as with four.
    CInstRubyEditE* pFive =
        ViewScript("def viewSize(c, x, y, w, h)\n note(\"#{c.class} #{c.name} #{c.index} #{w}\")\nend");
    // The area is set after linking, so the script can get these numbers only from a pull made by
    // the change call below.
    ViewSource(pFour)->m_area = Area { 1, 2, 30, 40 };
    ViewSource(pFive);
    pFour->L2R_ViewAreaChanged(Id(), 0);
    pFive->L2R_ViewAreaChanged(Id(), 0);
    // A single entry is expected, so linking by itself must not have called viewSize.
    EXPECT_EQ("[1.0, 2.0, 30.0, 40.0]", Seen(pFour));
    EXPECT_EQ("RubyEditConnector view 0 10.0", Seen(pFive));
}

// ---- Colouring by parse

TEST_F(RubyViewEngineTest, ParseFillsTheLineRecordsThroughItsLineFormat)
{
    // For every line the script opens a record, colours a section and closes it with the line's
    // length. The chomp removes the line break, so "abcd" is closed with 4 and not 5.
    CInstRubyEditE* p = ViewScript("def parse(t, f)\n t.each_line { |l| f.newLine; f.addSection(0, 1, [255, 0, 0]);"
                                   " f.endLine(l.chomp.size) }\nend");
    std::vector<LineColourRecord> lines;
    ASSERT_TRUE(p->PostParseText("abcd\nxy", &lines));
    ASSERT_EQ(2u, lines.size());
    // The script's [255, 0, 0] is stored with red in the lowest byte.
    EXPECT_EQ(0xFFu, lines[0].Runs().front().colour);
    // The end of a run is the index of its last character, so four characters end at 3.
    EXPECT_EQ(3, lines[0].Runs().back().end);
    EXPECT_FALSE(p->PostParseText("", &lines)) << "an empty text posts nothing";
    // The lines of the earlier parse are still there: a refused text leaves the caller's list
    // untouched.
    EXPECT_EQ(2u, lines.size());
}

TEST_F(RubyViewEngineTest, AParseThatRaisesIsReportedAlsoWhileOff)
{
    CInstRubyEditE* p = ViewScript("def parse(t, f)\n raise 'bad colour'\nend");
    std::vector<LineColourRecord> lines;
    // True means that the parse was posted, not that it succeeded; the failure shows in the error
    // text.
    EXPECT_TRUE(p->PostParseText("x = 1", &lines));
    EXPECT_EQ(CString("RuntimeError: (in method 'parse'): bad colour"), p->GetErrorText());
    p->SetOff(true, false);
    // Switching off clears the error, so the same text found below must come from the second
    // parse, made while the component is off.
    EXPECT_EQ(CString(), p->GetErrorText());
    EXPECT_TRUE(p->PostParseText("x = 1", &lines));
    EXPECT_EQ(CString("RuntimeError: (in method 'parse'): bad colour"), p->GetErrorText());
}

}
