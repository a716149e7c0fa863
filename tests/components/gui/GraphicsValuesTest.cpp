// Colour, Pen, Font and StringFormat components, the text forms of the same
// values and their keyword helpers, and the colour conversions.
#include "tests/components/gui/GuiTestSupport.h"

#include "audio/Synth.h"
#include "components/data/GraphicsTextForms.h"
#include "components/gui/InstColourConversions.h"
#include "components/gui/InstGraphicsValues.h"
#include "core/MidiMessage.h"
#include "core/MouseEvent.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/WindowHeadless.h"

namespace
{

// Checks the text parsers alone first, then the components that take the same values from linked
// sources. A component test changes a source's field and pulls the output again, so each
// expectation shows what the new pull reads. Sizes are given in grid units and come out in pixels,
// with 8 pixels to the unit in these tests. The colour dialog tests queue an answer, send a press
// and then serve the main loop, because the dialog opens from there and not from the press.
ArgbColour PenColour(const gfx::Pen* pPen)
{
    gfx::Color colour;
    pPen->GetColor(&colour);
    return colour.GetValue();
}

// Dialog tests compare with the count read at their start, because the headless counter is not
// reset between tests.
class GraphicsValuesTest : public CGuiTest
{
protected:
    // Done before each test because the dialog tests serve the main loop from the test's own
    // thread.
    void SetUp() override { InitMainThread(); }
    // A press on the Colour, then the main loop served until the dialog it
    // posted has been shown (the count of dialogs reaches shown).
    void PressAndServe(CInstColour* pColour, MouseEvent* pEvent, int shown)
    {
        pColour->OnEditMouse(pEvent);
        // The limit turns a dialog that never opens into a failed expectation instead of an
        // endless wait.
        EXPECT_TRUE(RunMainLoopUntil([&] { return HeadlessColourDialogsShown() == shown; }, 2000));
    }
};

}

TEST(GraphicsKeywords, HelpersReadNumbersAndKeywords)
{
    // The parsers share one signature, so a function pointer lets a single table cover them all.
    struct Case { int (*parse)(const CString&); const char* text; int expected; };
    // Font styles and format flags add up: bold 1 and italic 2 give 3, underline 4 and strike 8
    // give 12, right-to-left 1 and no-wrap 4096 give 4097. A dash style must match as a whole
    // apart from letter case, so "Dash Dot" and " dash" fall to 0, solid. With both "centre" and
    // "right" present, centre wins.
    const Case cases[] =
    {
        { ParseDashStyle, "dashdot", 3 }, { ParseDashStyle, "Dash Dot", 0 }, { ParseDashStyle, "4", 4 },
        { ParseDashStyle, "DOT", 2 }, { ParseDashStyle, "solid", 0 }, { ParseDashStyle, " dash", 0 },
        { ParseFontStyle, "bold italic", 3 }, { ParseFontStyle, "BOLD,ITALIC", 3 }, { ParseFontStyle, "3", 3 },
        { ParseFontStyle, "Underline Strike", 12 }, { ParseFontStyle, "plain", 0 },
        { ParseFormatFlags, "RightToLeft,NoWrap", 4097 }, { ParseFormatFlags, "4", 4 },
        { ParseFormatFlags, "vertical", 2 }, { ParseFormatFlags, "LEFT", 0 },
        { ParseHorizontalAlignment, "centre right", 1 }, { ParseHorizontalAlignment, "Right", 2 },
        { ParseHorizontalAlignment, "far", 2 }, { ParseHorizontalAlignment, "left", 0 },
        { ParseVerticalAlignment, "bottom", 2 }, { ParseVerticalAlignment, "down", 2 },
        { ParseVerticalAlignment, "Center", 1 }, { ParseVerticalAlignment, "top", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.parse(c.text)) << Quoted(c.text);
}

TEST(GraphicsTextForms, ColourTexts)
{
    struct Case { const char* text; ArgbColour expected; };
    // Numbers are in the order alpha, red, green, blue, and each is clamped to 0 to 255, so 300
    // becomes 0xFF and -5 becomes 0. A leading t on a name gives alpha 0x80. Text that cannot be
    // read, such as three numbers or a name with a space before it, gives opaque white.
    const Case cases[] =
    {
        { "black", 0xFF000000 }, { "Black", 0xFF000000 }, { "BLACK", 0xFF000000 }, { " BLACK", 0xFFFFFFFF },
        { "GRAY", 0xFFFFFFFF }, { "grey", 0xFF808080 }, { "tred", 0x80FF0000 }, { "TGREY", 0x80808080 },
        { "(255:0:0:255)", 0xFF0000FF }, { "((255:0:0:255))", 0xFF0000FF }, { "(128:255:0:0)", 0x80FF0000 },
        { "(300:-5:0:0)", 0xFF000000 }, { "()", 0xFFFFFFFF }, { "(1:2:3)", 0xFFFFFFFF }, { "", 0xFFFFFFFF },
        { "( 1 : 2 : 3 : 4 )", 0x01020304 },
    };
    CGraphicsTextForms forms;
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, *forms.ParseColourText(c.text)) << Quoted(c.text);
        // The parser also remembers the result, which a later pen text without a colour of its own
        // falls back on.
        EXPECT_EQ(c.expected, forms.GetColour());
    }
}

TEST(GraphicsTextForms, PenFontFormatAndAreaTexts)
{
    CGraphicsTextForms forms;
    gfx::Pen* pPen = forms.ParsePenText("red,2,dash", 8);
    EXPECT_EQ(0xFFFF0000, PenColour(pPen));
    // Width 2 is in grid units: 2 x 8 = 16 pixels.
    EXPECT_FLOAT_EQ(16.0f, pPen->GetWidth());
    EXPECT_EQ(gfx::DashStyleDash, pPen->GetDashStyle());
    // A missing width means 0.2 of a grid unit, 0.2 x 8 = 1.6, whereas an explicit 0 on the next
    // line is kept as 0.
    EXPECT_FLOAT_EQ(1.6f, forms.ParsePenText("red", 8)->GetWidth());
    EXPECT_FLOAT_EQ(0.0f, forms.ParsePenText("red,0", 8)->GetWidth());
    forms.ParseColourText("blue");
    pPen = forms.ParsePenText("", 8);       // the last parsed colour
    EXPECT_EQ(0xFF0000FF, PenColour(pPen));
    EXPECT_EQ(gfx::DashStyleSolid, pPen->GetDashStyle());

    // A typeface alone is not applied: the text without a size gives Arial at one grid unit. With
    // a size and a style the named family is used.
    gfx::Font* pFont = forms.ParseFontText("Verdana", 8);
    EXPECT_EQ("Arial", pFont->Family().GetName());
    EXPECT_FLOAT_EQ(8.0f, pFont->GetSize());
    EXPECT_EQ(gfx::UnitPixel, pFont->GetUnit());
    pFont = forms.ParseFontText("Verdana,2,bold italic", 8);
    EXPECT_EQ("Verdana", pFont->Family().GetName());
    EXPECT_FLOAT_EQ(16.0f, pFont->GetSize());
    EXPECT_EQ(3, pFont->GetStyle());
    // A numeric style is taken as it stands: 5 is bold 1 plus underline 4.
    EXPECT_EQ(5, forms.ParseFontText("Verdana,2,5", 8)->GetStyle());

    gfx::StringFormat* pFormat = forms.ParseStringFormatText("nowrap,centre,bottom");
    EXPECT_EQ(4096, pFormat->GetFormatFlags());
    EXPECT_EQ(gfx::StringAlignmentCenter, pFormat->GetAlignment());
    EXPECT_EQ(gfx::StringAlignmentFar, pFormat->GetLineAlignment());
    // Each part may be a number too: no flags, then 2 for far and 1 for centre.
    pFormat = forms.ParseStringFormatText("0,2,1");
    EXPECT_EQ(gfx::StringAlignmentFar, pFormat->GetAlignment());
    EXPECT_EQ(gfx::StringAlignmentCenter, pFormat->GetLineAlignment());

    struct AreaCase { const char* text; Area expected; };
    // The last piece is the height and the first of several is x, so "5" sets the height only, and
    // "1,2" sets x 1 and height 2 with the rest 0.
    const AreaCase areas[] =
    {
        { "  1, 2,3 ,4  ", { 1, 2, 3, 4 } }, { "5", { 0, 0, 0, 5 } }, { "1,2", { 1, 0, 0, 2 } },
    };
    for (const AreaCase& c : areas)
    {
        const Area* pArea = forms.ParseAreaText(c.text);
        // Compared as vectors so that a failure prints all four numbers at once.
        EXPECT_EQ((std::vector<float> { c.expected.x, c.expected.y, c.expected.width, c.expected.height }),
                  (std::vector<float> { pArea->x, pArea->y, pArea->width, pArea->height })) << Quoted(c.text);
    }
}

TEST(GraphicsTextForms, ListsAreCachedUntilTheTextChanges)
{
    CGraphicsTextForms forms;
    FloatVector* pFloats = forms.ParseFloatArrayText("1,2,,3");
    ASSERT_NE(nullptr, pFloats);
    // The missing piece between two commas counts as 0 and keeps its place, so the list has four
    // entries.
    EXPECT_EQ((FloatVector { 1, 2, 0, 3 }), *pFloats);
    EXPECT_EQ(pFloats, forms.ParseFloatArrayText("9"));         // not stale: the same object
    // The string list has not been parsed before, so this call reads its text although the float
    // list is still the held one.
    EXPECT_EQ((StringVector { "a", "", "b" }), *forms.ParseStringArrayText("a,,b"));
    // Without this call a list that was already parsed goes on being returned, whatever text is
    // passed.
    forms.MarkTextChanged();
    EXPECT_EQ((IntVector { 9 }), *forms.ParseIntArrayText("9"));
    EXPECT_EQ(nullptr, forms.ParseFloatArrayText(""));
    // A line break after the comma is skipped and does not spoil the number that follows.
    Graph* pGraph = forms.ParseGraphText("0.5,\r\n-1");
    ASSERT_NE(nullptr, pGraph);
    EXPECT_EQ((std::vector<float> { 0.5f, -1 }), pGraph->m_values);
    EXPECT_EQ(nullptr, forms.ParseGraphText(""));
}

TEST(GraphicsTextForms, BooleansAndMidiMessages)
{
    for (const char* yes : { "yes", "TRUE", "t", "On", "Y" })
        EXPECT_TRUE(ParseBooleanText(yes)) << yes;
    // Only letter case is forgiven: a trailing space or the digit 1 makes the text false.
    for (const char* no : { "yes ", "1", "", "no" })
        EXPECT_FALSE(ParseBooleanText(no)) << no;

    CString text = "before";
    EXPECT_TRUE(FormatMidiText(MidiMessage(224, 1, 0, 8192), text));
    EXPECT_EQ("PBEND bend=8192 ch=1", text);
    // A velocity of -1 is written out as it is and not clamped to the MIDI range.
    EXPECT_TRUE(FormatMidiText(MidiMessage(144, 3, 60, -1), text));
    EXPECT_EQ("NOTEON note=60 vel=-1 ch=3", text);
    // A message without a text form returns false and leaves the caller's string alone, so the
    // note text from before must still be there.
    EXPECT_FALSE(FormatMidiText(MidiMessage(160, 1, 2, 3), text));
    EXPECT_EQ("NOTEON note=60 vel=-1 ch=3", text);
}

TEST_F(GraphicsValuesTest, PenDefaultsAndStyles)
{
    CInst* pPen = Make(214);
    gfx::Pen* pMade = pPen->GetOutputAt(0)->R2L_GetPen(Id(), 8);
    ASSERT_NE(nullptr, pMade);
    // With nothing linked the pen is opaque black, solid and 0.2 x 8 = 1.6 pixels wide.
    EXPECT_EQ(0xFF000000, PenColour(pMade));
    EXPECT_FLOAT_EQ(1.6f, pMade->GetWidth());
    EXPECT_EQ(gfx::DashStyleSolid, pMade->GetDashStyle());

    CGuiSource* pColour = Feed(pPen, 0, ConnColour);
    pColour->m_colour = 0x80123456;
    CGuiSource* pThickness = FeedFloat(pPen, 1, 0.5f);
    CGuiSource* pStyle = FeedText(pPen, 2, "dashdot");
    pMade = pPen->GetOutputAt(0)->R2L_GetPen(Id(), 8);
    EXPECT_EQ(0x80123456, PenColour(pMade));
    // Thickness 0.5 x 8 = 4 pixels.
    EXPECT_FLOAT_EQ(4.0f, pMade->GetWidth());
    EXPECT_EQ(gfx::DashStyleDashDot, pMade->GetDashStyle());
    pThickness->m_float = -3;
    pStyle->m_text = "Dash Dot";
    pMade = pPen->GetOutputAt(0)->R2L_GetPen(Id(), 8);
    // A negative thickness falls back to the default 1.6 and is not clamped to 0.
    EXPECT_FLOAT_EQ(1.6f, pMade->GetWidth());
    EXPECT_EQ(gfx::DashStyleSolid, pMade->GetDashStyle());

    // A trigger on any input leaves output 0 with the same id.
    CTestSink* pSink = Watch(pPen, 0);
    pPen->L2R_TriggerId(77, 2);
    ASSERT_EQ(1, pSink->Count());
    EXPECT_EQ(77u, pSink->m_triggers[0].first);
}

TEST_F(GraphicsValuesTest, FontFallsToAnInstalledAlternativeThenArial)
{
    // The alternatives are split at commas and trimmed of spaces and line breaks, then tried in
    // order; Arial is the last resort.
    EXPECT_EQ("Courier New", CInstFont::ChooseInstalledTypeface("NoSuchFont", "Also Missing,\r\n Courier New"));
    EXPECT_EQ("Arial", CInstFont::ChooseInstalledTypeface("NoSuchFont", "Also Missing"));
    EXPECT_EQ("Courier New", CInstFont::ChooseInstalledTypeface("Courier New", ""));
    EXPECT_EQ("Arial", CInstFont::ChooseInstalledTypeface("courier new", ""));     // case counts

    auto* pFont = MakeAs<CInstFont>(215);
    CGuiSource* pFace = FeedText(pFont, 0, "NoSuchFont");
    // The size source is kept so that it can be changed to 2 below, where 2 x 8 gives 16 pixels.
    CGuiSource* pSize = FeedFloat(pFont, 1, 0);
    FeedText(pFont, 2, "bold");
    CGuiSource* pAlternatives = FeedText(pFont, 3, "Also Missing, Courier New");
    gfx::Font* pMade = pFont->GetOutputAt(0)->R2L_GetFont(Id(), 8);
    EXPECT_EQ("Courier New", pMade->Family().GetName());
    EXPECT_FLOAT_EQ(8.0f, pMade->GetSize());            // size 0: one grid unit
    EXPECT_EQ(1, pMade->GetStyle());
    EXPECT_EQ(gfx::UnitPixel, pMade->GetUnit());
    // The choice is made again on every pull while the family is missing.
    pAlternatives->m_text = "";
    EXPECT_EQ("Arial", pFont->GetOutputAt(0)->R2L_GetFont(Id(), 8)->Family().GetName());
    // An empty typeface keeps the family of the last font.
    pFace->m_text = "";
    pSize->m_float = 2;
    pMade = pFont->GetOutputAt(0)->R2L_GetFont(Id(), 8);
    EXPECT_EQ("Arial", pMade->Family().GetName());
    EXPECT_FLOAT_EQ(16.0f, pMade->GetSize());
}

TEST_F(GraphicsValuesTest, StringFormatReadsEachInputWithItsHelper)
{
    CInst* pFormat = Make(216);
    FeedText(pFormat, 0, "RightToLeft,NoWrap");
    FeedText(pFormat, 1, "right");
    CGuiSource* pVertical = FeedText(pFormat, 2, "");
    gfx::StringFormat* pMade = pFormat->GetOutputAt(0)->R2L_GetStringFormat(Id());
    EXPECT_EQ(4097, pMade->GetFormatFlags());
    EXPECT_EQ(gfx::StringAlignmentFar, pMade->GetAlignment());
    EXPECT_EQ(gfx::StringAlignmentNear, pMade->GetLineAlignment());
    // No trigger is fired after the change: the next pull alone reads the new text.
    pVertical->m_text = "centre";
    EXPECT_EQ(gfx::StringAlignmentCenter, pFormat->GetOutputAt(0)->R2L_GetStringFormat(Id())->GetLineAlignment());
}

TEST_F(GraphicsValuesTest, ColourRecordsOfEveryVersion)
{
    EXPECT_EQ(0xFF000000, *MakeAs<CInstColour>(403)->GetOutputAt(0)->R2L_GetColor(Id()));
    struct Case { int version; Bytes record; ArgbColour colour; bool property; };
    // The place of the colour bytes depends on the version: after one flag byte at 53 and 55, with
    // one more byte behind the colour at 55, and after two bytes at 59. The order within them is
    // alpha, red, green, blue.
    const Case cases[] =
    {
        { 53, { 1, 0x80, 0x11, 0x22, 0x33 }, 0x80112233, true },
        { 55, { 0, 0xFF, 0x01, 0x02, 0x03, 0 }, 0xFF010203, false },
        { 59, { 1, 0, 0x40, 0xAA, 0xBB, 0xCC }, 0x40AABBCC, true },
    };
    CInstColour* pColour = nullptr;
    for (const Case& c : cases)
    {
        // A new component for each record, so no value can be left over from the one before. The
        // last one, loaded from version 59, is used again after the loop.
        pColour = MakeAs<CInstColour>(403);     // as a load makes it
        LoadSavedData(pColour, c.record, c.version);
        EXPECT_EQ(c.colour, pColour->GetColour()) << c.version;
        EXPECT_EQ(c.property, pColour->HasPropertyPanel()) << c.version;
    }
    // Saved as the current layout: property record, then A, R, G, B.
    EXPECT_EQ((Bytes { 1, 0, 0x40, 0xAA, 0xBB, 0xCC }), SavedData(pColour));
    // Cut short: an archive error, not a wrong colour.
    EXPECT_ANY_THROW(LoadSavedData(pColour, Bytes { 0, 0, 0x40 }, 59));
}

TEST_F(GraphicsValuesTest, ColourSwatchOpensTheChooserAndAppliesAnOpaqueChoice)
{
    auto* pColour = MakeAs<CInstColour>(403);
    // Starts half transparent, so that the test can tell a kept alpha from one set to opaque.
    LoadSavedData(pColour, Bytes { 0, 0, 0x80, 0x10, 0x20, 0x30 }, 59);
    EXPECT_TRUE(pColour->HitTestControl(3.7f, 3.9f));
    EXPECT_FALSE(pColour->HitTestControl(3.75f, 3));
    EXPECT_FALSE(pColour->HitTestControl(1.2f, 3));
    CTestSink* pSink = Watch(pColour, 0);

    const int shown = HeadlessColourDialogsShown();
    MouseEvent event {};
    event.m_kind = MouseRDown;          // only a left press opens it
    pColour->OnEditMouse(&event);
    // Gives anything the right press might have posted the chance to run before the count is
    // compared.
    RunPendingWork();
    EXPECT_EQ(shown, HeadlessColourDialogsShown());

    HeadlessQueueColourChoice(false, 0);
    event.m_kind = MouseLDown;
    PressAndServe(pColour, &event, shown + 1);      // cancelled: nothing changes
    // The dialog takes colours as 0x00BBGGRR, so 0x80102030 is handed over as 0x302010, without
    // its alpha.
    EXPECT_EQ(0x302010u, HeadlessLastInitialColour());
    EXPECT_EQ(0x80102030, pColour->GetColour());
    EXPECT_EQ(0, pSink->Count());

    // Red is the low byte: 0x40 red, 0x80 green and 0xFF blue become 0xFF4080FF, and the old alpha
    // 0x80 is replaced by 0xFF.
    HeadlessQueueColourChoice(true, 0x00FF8040);
    PressAndServe(pColour, &event, shown + 2);
    EXPECT_EQ(0xFF4080FF, pColour->GetColour());
    EXPECT_EQ(1, pSink->Count());

    // Undo brings back the old red, green and blue, opaque.
    TypeLine(pColour, "3153936");       // 0x00302010
    EXPECT_EQ(0xFF102030, pColour->GetColour());
}

// The press arrives under the dispatch locks; the dialog must not run
// inside it (the audio thread would wait on the user) and opens from the
// main loop once the press has returned. A Colour deleted before then
// opens nothing.
TEST_F(GraphicsValuesTest, TheColourDialogOpensAfterThePressReturns)
{
    auto* pColour = MakeAs<CInstColour>(403);
    CTestSink* pSink = Watch(pColour, 0);
    const int shown = HeadlessColourDialogsShown();
    MouseEvent event {};
    event.m_kind = MouseLDown;
    HeadlessQueueColourChoice(true, 0x000000FF);
    {
        // Holds the locks a real press would arrive under. The inner checks must stay inside this
        // block, since they show that nothing has opened or changed while the locks are held.
        CGlobalAudioLock dispatch;
        s.Synth().LockTriggers();
        pColour->OnEditMouse(&event);
        EXPECT_EQ(shown, HeadlessColourDialogsShown());
        EXPECT_EQ(0xFF000000, pColour->GetColour());
        // The trigger lock is released by hand, before the end of the block lets go of the audio
        // lock.
        s.Synth().UnlockTriggers();
    }
    ASSERT_TRUE(RunMainLoopUntil([&] { return HeadlessColourDialogsShown() == shown + 1; }, 2000));
    EXPECT_EQ(0xFFFF0000, pColour->GetColour());
    EXPECT_EQ(1, pSink->Count());

    auto* pGone = MakeAs<CInstColour>(403);
    pGone->OnEditMouse(&event);
    // Taken out of the contents before it is deleted, so that they do not keep a pointer to a dead
    // component, while the work posted by its press is still waiting.
    s.Contents()->RemoveInst(pGone);
    delete pGone;
    // There is no event to wait for, as nothing should happen, so the loop simply runs for a while
    // before the count is checked.
    RunMainLoopFor(50);
    EXPECT_EQ(shown + 1, HeadlessColourDialogsShown());
    HeadlessQueueColourChoice(false, 0);        // the unused answer is not left for later tests
    pColour->OnEditMouse(&event);
    EXPECT_TRUE(RunMainLoopUntil([&] { return HeadlessColourDialogsShown() == shown + 2; }, 2000));
}

TEST_F(GraphicsValuesTest, IntToColourKeepsTheLowBytes)
{
    CInst* p = Fed(64, ConnInt, 4);
    // Each number keeps its low eight bits and is not clamped: 300 is 0x12C and becomes 0x2C, 256
    // becomes 0, and -1 becomes 0xFF.
    struct Case { int a, r, g, b; ArgbColour expected; };
    for (const Case& c : { Case { 128, 255, 0, 0, 0x80FF0000 }, Case { 300, 0, 0, 0, 0x2C000000 },
                           Case { -1, 256, 1, 2, 0xFF000102 } })
    {
        In(0)->m_int = c.a;
        In(1)->m_int = c.r;
        In(2)->m_int = c.g;
        In(3)->m_int = c.b;
        EXPECT_EQ(c.expected, *p->GetOutputAt(0)->R2L_GetColor(Id()));
    }

    CInst* pSplit = Make(223);
    CGuiSource* pColour = Feed(pSplit, 0, ConnColour);
    pColour->m_colour = 0x80FF0010;
    EXPECT_EQ((std::vector<int> { 128, 255, 0, 16 }),
              (std::vector<int> { PullInt(pSplit, 0), PullInt(pSplit, 1), PullInt(pSplit, 2), PullInt(pSplit, 3) }));
    // The source now answers a null colour, and the split must give 0 instead of reading through
    // it.
    pColour->m_hasColour = false;
    EXPECT_EQ(0, PullInt(pSplit, 1));
}

TEST_F(GraphicsValuesTest, HsvToColour)
{
    CInst* p = Make(1003);
    CGuiSource* pText = FeedText(p, 0, "");
    CGuiSource* pH = FeedInt(p, 1, 0);
    CGuiSource* pS = FeedInt(p, 2, 0);
    CGuiSource* pV = FeedInt(p, 3, 0);
    struct Case { const char* text; ArgbColour expected; };
    // Hue is in degrees and wraps, so 720 is 0 and -120 is 240, blue; saturation and value run
    // from 0 to 255. At hue 30 green is half of 255, cut down to 127, 0x7F. Saturation 0 gives a
    // grey of the value, 200 being 0xC8.
    const Case cases[] =
    {
        { "0,255,255", 0xFFFF0000 }, { "60,255,255", 0xFFFFFF00 }, { "120,255,255", 0xFF00FF00 },
        { "30,255,255", 0xFFFF7F00 }, { "720,255,255", 0xFFFF0000 }, { "-120, 255, 255", 0xFF0000FF },
        { "200,0,200", 0xFFC8C8C8 }, { "77,255,0", 0xFF000000 },
    };
    for (const Case& c : cases)
    {
        pText->m_text = c.text;
        EXPECT_EQ(c.expected, *p->GetOutputAt(0)->R2L_GetColor(Id())) << Quoted(c.text);
    }
    // Not three pieces: the numbers come from inputs 1 to 3.
    pText->m_text = "1,2";
    pH->m_int = 240;
    pS->m_int = 255;
    pV->m_int = 255;
    EXPECT_EQ(0xFF0000FF, *p->GetOutputAt(0)->R2L_GetColor(Id()));
}

TEST_F(GraphicsValuesTest, ColourToHsv)
{
    CInst* p = Make(1002);
    CGuiSource* pColour = Feed(p, 0, ConnColour);
    struct Case { ArgbColour colour; const char* text; };
    // Alpha plays no part: 0x000000FF is fully transparent and still reads as pure blue, hue 240.
    const Case cases[] =
    {
        { 0xFFFF0000, "0,255,255" }, { 0xFF808080, "0,0,128" }, { 0xFF00FF00, "120,255,255" },
        { 0x000000FF, "240,255,255" }, { 0xFFFFFF00, "60,255,255" }, { 0xFFFF00FF, "300,255,255" },
    };
    for (const Case& c : cases)
    {
        pColour->m_colour = c.colour;
        EXPECT_EQ(c.text, PullText(p, 0)) << std::hex << c.colour;
    }
    pColour->m_colour = 0xFF00FF00;
    // Output 0 is the text, so it answers 0 when asked for an integer; outputs 1 to 3 carry hue,
    // saturation and value.
    EXPECT_EQ((std::vector<int> { 0, 120, 255, 255 }),
              (std::vector<int> { p->R2L_GetInt(Id(), 0), PullInt(p, 1), PullInt(p, 2), PullInt(p, 3) }));
    pColour->m_hasColour = false;
    EXPECT_EQ("", PullText(p, 0));
    EXPECT_EQ(0, PullInt(p, 2));
}
