// The text components on a headless schematic window: Text (its box, the
// text window, triggers, MIDI, pulls and record), the Edit Control of front
// panels, System Fonts, Measure Text and Multi-line Edit.
#include "GuiTestSupport.h"
#include "ViewTestSupport.h"
#include "tests/components/data/FakeSchematicWnd.h"

#include "components/gui/InstEditML.h"
#include "components/gui/InstGuiEdit.h"
#include "components/gui/InstMultiLineEdit.h"
#include "components/gui/InstTextMeasure.h"
#include "core/MidiMessage.h"
#include "core/MouseEvent.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Image.h"
#include "platform/thread/MainLoop.h"
#include "platform/ui/MessageService.h"
#include "platform/window/UserInterface.h"
#include "platform/window/WindowHeadless.h"

#include <string>
#include <vector>

namespace
{

// Drives the text components through headless windows and checks what leaves their outputs, what
// their edit windows hold and what their records keep. The base fixture hooks a fake schematic
// window to the synth and sets zoom 8, so the expected pixel rectangles are grid units times 8.
// Tests link sources to inputs and sinks to outputs, send keys, mouse events or triggers, then
// read the sinks. A component sends only a trigger; the text sink pulls the text back with the
// same id. The Edit Control fixture adds a front-panel root that converts areas to window pixels.
constexpr int kText = 236;
constexpr int kEditControl = 193;
constexpr int kSystemFonts = 443;
constexpr int kMeasureText = 1015;
constexpr int kMultiLineEdit = 25;

// Pulls output 0's text with every trigger it gets.
class CTextSink : public CInst
{
public:
    using CInst::CInst;
    // Pulls during the trigger itself, so each entry is the text as it stood at that moment. The
    // number of entries is also the number of triggers, equal texts included.
    void L2R_TriggerId(uint32_t id, int) override { m_texts.push_back(GetInputConnector(0)->R2L_GetString(id).GetString()); }
    bool TriggerOnConnect(int) override { return false; }
    std::vector<std::string> m_texts;
};

// A front-panel root that also answers where its View lies in the window:
// grid units times 8.
class CWindowedRoot : public CTestViewRoot
{
public:
    using CTestViewRoot::CTestViewRoot;
    // The pointers carry the area in and the pixels out: (2, 3, 10, 2) comes back as (16, 24, 80,
    // 16).
    bool R2L_GetWndArea(uint32_t, float* pX, float* pY, float* pW, float* pH, int) override
    {
        *pX *= 8;
        *pY *= 8;
        *pW *= 8;
        *pH *= 8;
        return true;
    }
};

void Type(CWnd* p, const char* text)
{
    // Sends characters only, with no key presses around them. The cast keeps bytes above 127 from
    // turning into negative values.
    for (const char* c = text; *c; c++)
        HeadlessChar(p, static_cast<unsigned char>(*c));
}

void Key(CWnd* p, unsigned vk)
{
    // Press and release only: a key that should also type something needs its character sent
    // separately.
    HeadlessKey(p, vk, true);
    HeadlessKey(p, vk, false);
}

}

class TextComponentsTest : public CViewTest
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        ASSERT_TRUE(m_window.CreateTopLevel("schematic", CRect(0, 0, 400, 300), WindowBackend::Headless));
        s.Synth().SetSchematicWnd(&m_window);
        // The pixel placements expected by the tests hold only at this zoom.
        s.Module()->SetZoom(8.0f);
    }
    void TearDown() override
    {
        // The synth lets go of the window before it is destroyed. As a member of this fixture,
        // m_window is gone before anything the base class holds, so a pointer left behind would
        // dangle during the rest of the cleanup. Pending work runs last, to include what closing
        // the window queued.
        s.Synth().SetSchematicWnd(nullptr);
        CWnd::ReleaseCapture();
        m_window.DestroyWindow();
        RunPendingWork();
    }
    CGuiSource* FeedText(CInst* p, int inIndex, const char* text)
    {
        auto* pSource = s.Add<CGuiSource>(s.MakeKind({}, { ConnString }, 903));
        // Set before the link is made, so a pull caused by linking would already find the text.
        // The source is returned so that a test can change the text and fire again.
        pSource->m_text = text;
        Link(pSource, 0, p, inIndex);
        return pSource;
    }
    CTestSink* Watch(CInst* p, int outIndex)
    {
        // For tests that need only the count and ids of triggers; TextSink is the one that pulls
        // texts.
        CTestSink* pSink = Sink();
        Link(p, outIndex, pSink, 0);
        return pSink;
    }
    CTextSink* TextSink(CInst* p, int outIndex = 0)
    {
        auto* pSink = s.Add<CTextSink>(s.MakeKind({ ConnString }, {}, 920));
        Link(p, outIndex, pSink, 0);
        return pSink;
    }
    MidiMessage Message(int status, int data1, int data2)
    {
        MidiMessage m {};
        m.m_status = status;
        m.m_data1 = data1;
        m.m_data2 = data2;
        // The channel has its own field, so the status passed in is the bare kind: 128 note off,
        // 144 note on, 224 pitch bend.
        m.m_channel = 1;
        return m;
    }

    CFakeSchematicWnd m_window;
};

// ---- Text

TEST_F(TextComponentsTest, TextResizeKeepsTheMinimumAreaAndMovesTheOutput)
{
    struct Case
    {
        float w, h;
        float width, height;
        int column;
    };
    // The text area is the box less 4 columns and 2 rows, but at least 1 by 2, and the output sits
    // 2 columns beyond the text width. So 14 x 16 gives 10 x 14 and column 12, while 4.5 x 10
    // would leave 0.5 columns and is raised to 1, column 3.
    for (const Case& c : { Case { 3, 3, 1, 2, 3 }, Case { 14, 16, 10, 14, 12 }, Case { 4.5f, 10, 1, 8, 3 } })
    {
        auto* p = MakeAs<CInstMultiLineEdit>(kText);
        p->Resize(c.w, c.h);
        EXPECT_FLOAT_EQ(c.width, p->GetTextWidth()) << c.w;
        EXPECT_FLOAT_EQ(c.height, p->GetTextHeight()) << c.h;
        EXPECT_EQ(c.column, p->GetOutputAt(0)->GetXOffset()) << c.w;
    }
    auto* p = MakeAs<CInstMultiLineEdit>(kText);
    // Left and top edges belong to the area, right and bottom edges do not: x runs from 1 up to
    // but not including 11, y from 0 up to but not including 14.
    EXPECT_TRUE(p->HitTestControl(1.0f, 0.0f));
    EXPECT_FALSE(p->HitTestControl(0.99f, 0.0f));
    EXPECT_FALSE(p->HitTestControl(11.0f, 5.0f));
    EXPECT_FALSE(p->HitTestControl(5.0f, 14.0f));
}

TEST_F(TextComponentsTest, TypingIntoTheTextWindowSendsEveryText)
{
    auto* p = MakeAs<CInstMultiLineEdit>(kText, 4, 6);
    CTextSink* pSink = TextSink(p);
    MouseEvent e {};
    e.m_kind = MouseLDown;
    // In grid units. For a box at (4, 6) the text area spans x 5 to 15 and y 6 to 20, so this
    // press lands in it.
    e.m_x = 6;
    e.m_y = 7;
    p->OnEditMouse(&e);
    // The window object belongs to the component and outlives the window on screen, so this
    // reference can still be asked after the edit ends.
    CMultiLineEditWnd& wnd = p->GetEditWindow();
    ASSERT_TRUE(wnd.IsCreated());
    // The text area of a box at (4, 6), zoom 8: x 40..120, y 48..160, one
    // pixel in.
    EXPECT_EQ(CRect(41, 49, 119, 159), wnd.GetPlacement());
    Type(&wnd, "ab");
    EXPECT_EQ((std::vector<std::string> { "a", "ab" }), pSink->m_texts);
    // Enter types a line break (the key, then its character, as GTK
    // delivers it); a click outside ends the edit once.
    Key(&wnd, VK_RETURN);
    HeadlessChar(&wnd, '\r');
    // One carriage return is stored as a CR LF pair. The key press before it must add nothing, or
    // there would be two breaks here.
    EXPECT_STREQ("ab\r\n", p->GetText().GetString());
    HeadlessMouseButton(&m_window, 1, true, CPoint(300, 250));
    m_window.SetFocus();
    // One record spans the whole edit, from the empty text at opening to the final text, however
    // many keys were typed.
    ASSERT_EQ(1u, m_window.m_edits.size());
    EXPECT_EQ(kTextNotifyId, m_window.m_edits[0].id);
    EXPECT_EQ("", m_window.m_edits[0].before);
    EXPECT_EQ("ab\r\n", m_window.m_edits[0].after);
    EXPECT_EQ(1, m_window.m_edits[0].clicked);
    EXPECT_FALSE(wnd.IsCreated());
    HeadlessMouseButton(&m_window, 1, false, CPoint(300, 250));
}

TEST_F(TextComponentsTest, MidiWhileTheWindowIsOpenSendsNothing)
{
    auto* p = MakeAs<CInstMultiLineEdit>(kText, 4, 6);
    CTextSink* pSink = TextSink(p);
    MidiMessage noteOff = Message(128, 60, 0);
    // With no window open, a MIDI event replaces the text and sends it.
    p->L2R_MidiEvent(Id(), &noteOff, 0);
    EXPECT_EQ(1u, pSink->m_texts.size());
    EXPECT_STREQ("NOTEOFF note=60 vel=0 ch=1", p->GetText().GetString());
    p->OpenTextWindow(0, 0);
    ASSERT_TRUE(p->GetEditWindow().IsCreated());
    MidiMessage noteOn = Message(144, 61, 100);
    // With the window open the new text shows there, but the sink's count stays at 1.
    p->L2R_MidiEvent(Id(), &noteOn, 0);
    EXPECT_EQ(1u, pSink->m_texts.size());
    EXPECT_STREQ("NOTEON note=61 vel=100 ch=1", p->GetEditWindow().GetText().GetString());
    // After a pitch bend the arrays read the new text.
    MidiMessage bend = Message(224, 0, 64);
    p->L2R_MidiEvent(Id(), &bend, 0);
    StringVector* pStrings = p->R2L_GetStringArray(Id(), 0);
    ASSERT_NE(nullptr, pStrings);
    ASSERT_EQ(1u, pStrings->size());
    // The bend shown equals the second data byte, 64.
    EXPECT_STREQ("PBEND bend=64 ch=1", (*pStrings)[0].GetString());
}

TEST_F(TextComponentsTest, TextPullsAndTriggers)
{
    auto* p = MakeAs<CInstMultiLineEdit>(kText);
    struct Case
    {
        const char* text;
        bool value;
    };
    // The whole text must match: a trailing line break already turns "On" into false, and "1" does
    // not count as true.
    for (const Case& c : { Case { "On", true }, Case { "On\r\n", false }, Case { "yes", true }, Case { "1", false } })
    {
        TypeLine(p, c.text);
        EXPECT_EQ(c.value, p->R2L_GetBoolean(Id(), 0)) << Quoted(c.text);
    }
    // The same text at the input still sends the trigger and scrolls to the
    // top.
    TypeLine(p, "On");
    CGuiSource* pIn = FeedText(p, 0, "On");
    // Linked after the first text and the source, so the counts below start with the Fire.
    CTextSink* pSink = TextSink(p);
    p->GetDrawWindow().SetText("1\r\n2\r\n3");
    p->GetDrawWindow().SetTopLine(2);
    pIn->Fire();
    EXPECT_EQ(1u, pSink->m_texts.size());
    EXPECT_EQ(0, p->GetDrawWindow().GetTopLine());
    // Undo sets the text and sends.
    TypeLine(p, "1,2");
    EXPECT_EQ(2u, pSink->m_texts.size());
    FloatVector* pFloats = p->R2L_GetFloatArray(Id(), 0);
    ASSERT_NE(nullptr, pFloats);
    // The comma splits the text into two numbers.
    EXPECT_EQ((FloatVector { 1.0f, 2.0f }), *pFloats);
}

TEST_F(TextComponentsTest, TextRecordKeepsTheTextAndTheMinimumWidth)
{
    auto* p = MakeAs<CInstMultiLineEdit>(kText);
    TypeLine(p, "line 1\r\nline 2");
    // Leaves a text area of 16 x 6, which the copy must get back from the record.
    p->Resize(20, 8);
    const Bytes saved = SavedData(p);
    auto* pCopy = MakeAs<CInstMultiLineEdit>(kText);
    LoadSavedData(pCopy, saved, 60);
    EXPECT_STREQ("line 1\r\nline 2", pCopy->GetText().GetString());
    EXPECT_FLOAT_EQ(16, pCopy->GetTextWidth());
    EXPECT_FLOAT_EQ(6, pCopy->GetTextHeight());

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // A record made by hand in the order width, height, text. Its width of 0.5 is below the
        // minimum, so loading must raise it to 1 and put the output at column 1 + 2 = 3.
        ar << 0.5f << 14.0f << CString("x");
        // Closing flushes the archive's buffer; before that the file may lack some of the bytes
        // read below.
        ar.Close();
    }
    const Bytes narrow(file.GetData(), file.GetData() + file.GetLength());
    LoadSavedData(pCopy, narrow, 60);
    EXPECT_FLOAT_EQ(1, pCopy->GetTextWidth());
    EXPECT_EQ(3, pCopy->GetOutputAt(0)->GetXOffset());
}

TEST_F(TextComponentsTest, TextDrawsItsTextIntoTheArea)
{
    auto* p = MakeAs<CInstMultiLineEdit>(kText, 1, 2);
    TypeLine(p, "WWW\r\nWWW");
    gfx::Bitmap bitmap(200, 200);
    gfx::Graphics g(&bitmap);
    // Black, so that a white pixel can come only from the component's drawing.
    g.Clear(gfx::Color(0xFF000000));
    p->Draw(g, 8.0f, nullptr, nullptr);
    gfx::Color c;
    // The text area of a box at (1, 2) covers x 16 to 96 and y 16 to 128. This point lies in it,
    // well below the text.
    bitmap.GetPixel(60, 100, &c);
    EXPECT_EQ(0xFFFFFFFFu, c.GetValue()) << "the white text area";
    int dark = 0;
    // Starts one pixel inside the area's edge at 16, so the black background is not counted as
    // text.
    for (int y = 17; y < 33; y++)
        for (int x = 17; x < 60; x++)
        {
            bitmap.GetPixel(x, y, &c);
            dark += c.GetR() < 100 && c.GetG() < 100;
        }
    EXPECT_GT(dark, 10) << "two lines of text";
}

TEST_F(TextComponentsTest, DeletingTextClosesItsWindowFirst)
{
    auto* p = MakeAs<CInstMultiLineEdit>(kText, 4, 6);
    p->OpenTextWindow(0, 0);
    ASSERT_EQ(1u, m_window.GetChildren().size());
    // Removing only detaches the component; the test then owns it and deletes it. The destructor
    // has to close the open window without recording an edit or keeping the mouse capture.
    s.Module()->GetContents()->RemoveInst(p);
    delete p;
    EXPECT_TRUE(m_window.GetChildren().empty());
    EXPECT_TRUE(m_window.m_edits.empty());
    EXPECT_EQ(nullptr, CWnd::GetCapture());
}

// ---- Edit Control

class EditControlTest : public TextComponentsTest
{
protected:
    // An Edit Control on a windowed root, area (2, 3, 10, 2), Trig as given.
    CInstGuiEdit* Control(bool trig)
    {
        // Set before OnView, so the control lies on a root that answers in window pixels; the edit
        // window's placement depends on that.
        m_pRoot = s.Add<CWindowedRoot>(s.MakeKind({}, { ConnView }, 910));
        auto* p = static_cast<CInstGuiEdit*>(OnView(kEditControl, { ConnArea, ConnFont, ConnColour, ConnColour,
                                                                    ConnString, ConnBoolean }));
        V(0)->m_area = Area { 2, 3, 10, 2 };
        V(0)->m_hasArea = true;
        V(2)->m_hasColour = false;
        V(3)->m_hasColour = false;
        V(5)->m_bool = trig;
        // New sinks with every call, so counts start again from zero when a test builds a second
        // control.
        m_text = TextSink(p, 1);
        m_editing = Watch(p, 2);
        return p;
    }
    CTextSink* m_text = nullptr;
    CTestSink* m_editing = nullptr;
};

TEST_F(EditControlTest, WithoutTrigEveryKeySendsWithTrigTheEndOnce)
{
    for (bool trig : { false, true })
    {
        CInstGuiEdit* p = Control(trig);
        p->SetEditTextRaw("x");
        m_text->m_texts.clear();
        MouseEvent e = Root()->Mouse(MouseLDown, 3, 4);
        EXPECT_EQ(1, e.m_handled) << trig;
        ASSERT_TRUE(p->IsEditWindowOpen()) << trig;
        // The area (2, 3, 10, 2) is x 16 to 96 and y 24 to 40 in pixels, and the window lies one
        // pixel inside it.
        EXPECT_EQ(CRect(17, 25, 95, 39), p->GetEditWindow().GetPlacement()) << trig;
        EXPECT_TRUE(m_text->m_texts.empty()) << "opening sends nothing, trig " << trig;
        EXPECT_EQ(1, m_editing->Count());
        EXPECT_TRUE(p->GetOutputAt(2)->R2L_GetBoolean(Id()));
        EXPECT_EQ(1, Root()->m_captures);
        // The first character replaces the old "x", so the texts are "a" and "ab", not "xa".
        // Without Trig, Enter then sends nothing more; with Trig it sends the only text.
        Type(&p->GetEditWindow(), "ab");
        Key(&p->GetEditWindow(), VK_RETURN);
        EXPECT_FALSE(p->IsEditWindowOpen());
        EXPECT_FALSE(p->GetOutputAt(2)->R2L_GetBoolean(Id()));
        // The editing output triggers once on opening and once on closing, and its value has
        // already changed when read.
        EXPECT_EQ(2, m_editing->Count());
        const std::vector<std::string> expected =
            trig ? std::vector<std::string> { "ab" } : std::vector<std::string> { "a", "ab" };
        EXPECT_EQ(expected, m_text->m_texts) << trig;
        m_pRoot = nullptr;
    }
}

TEST_F(EditControlTest, TrigSendsAtTheEndEvenWithoutAChange)
{
    CInstGuiEdit* p = Control(true);
    p->SetEditTextRaw("same");
    m_text->m_texts.clear();
    p->L2R_TriggerId(Id(), 7);
    ASSERT_TRUE(p->IsEditWindowOpen());
    // A second Start while open does nothing.
    p->L2R_TriggerId(Id(), 7);
    // Both Starts had fresh ids, so it is the open window that stops the second one, not a
    // repeated id.
    EXPECT_EQ(1, m_editing->Count());
    // Tab ends the edit as Enter does.
    Key(&p->GetEditWindow(), VK_TAB);
    EXPECT_EQ(std::vector<std::string> { "same" }, m_text->m_texts);
}

TEST_F(EditControlTest, SetTakesEachTriggerOnceAndStartNeedsAnArea)
{
    CInstGuiEdit* p = Control(false);
    CGuiSource* pSet = FeedText(p, 5, "first");
    const uint32_t id = Id();
    p->L2R_TriggerId(id, 5);
    EXPECT_STREQ("first", p->GetText().GetString());
    pSet->m_text = "second";
    // Same id as before, so the changed source text is not pulled again. Set also sends nothing
    // from the text output.
    p->L2R_TriggerId(id, 5);
    EXPECT_STREQ("first", p->GetText().GetString());
    EXPECT_TRUE(m_text->m_texts.empty());
    V(0)->m_hasArea = false;
    p->L2R_TriggerId(Id(), 7);
    EXPECT_FALSE(p->IsEditWindowOpen());
}

TEST_F(EditControlTest, TheDrawGoesOnWithoutAnAreaAndWhileEditing)
{
    CInstGuiEdit* p = Control(false);
    CChainRecorder* pBelow = Recorder("below");
    Link(p, 0, pBelow, 0);
    gfx::Bitmap bitmap(100, 60);
    gfx::Graphics g(&bitmap);
    V(0)->m_hasArea = false;
    Root()->Draw(g, 8.0f);
    V(0)->m_hasArea = true;
    p->StartEditing();
    ASSERT_TRUE(p->IsEditWindowOpen());
    Root()->Draw(g, 8.0f);
    // One entry for each draw: neither a missing area nor an open edit window may break the chain
    // to the component below.
    EXPECT_EQ((std::vector<std::string> { "below:draw", "below:draw" }), m_log);
    Key(&p->GetEditWindow(), VK_ESCAPE);
    // Hits and the cursor over the area (the text cursor).
    EXPECT_TRUE(Root()->HitTest(2, 3));
    // Here the far edges count as inside, x = 2 + 10 and y = 3 + 2, unlike the text area of Text.
    EXPECT_TRUE(Root()->HitTest(12, 5));
    EXPECT_FALSE(Root()->HitTest(12.1f, 5));
    EXPECT_EQ(1, p->L2R_GetMouseCursor(Id(), 0, 3, 4));
    EXPECT_EQ(-1, p->L2R_GetMouseCursor(Id(), 0, 30, 4));
}

TEST_F(EditControlTest, TheTextIsSaved)
{
    CInstGuiEdit* p = Control(false);
    p->SetEditTextRaw("kept");
    auto* pCopy = MakeAs<CInstGuiEdit>(kEditControl);
    LoadSavedData(pCopy, SavedData(p), 60);
    EXPECT_STREQ("kept", pCopy->GetText().GetString());
    EXPECT_STREQ("kept", pCopy->R2L_GetString(Id(), 1, nullptr).GetString());
    EXPECT_STREQ("", pCopy->R2L_GetString(Id(), 0, nullptr).GetString());
}

// ---- System Fonts and Measure Text

TEST_F(TextComponentsTest, SystemFontsListsTheFamiliesEachFollowedByALineBreak)
{
    auto* p = MakeAs<CInstSystemFonts>(kSystemFonts);
    const StringVector& names = p->GetFontNames();
    ASSERT_FALSE(names.empty());
    // Needs a family of this name in the list, so the result depends on the fonts the platform
    // offers.
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), CString("Arial")));
    CString expected;
    for (const CString& name : names)
        expected += name + "\r\n";
    EXPECT_STREQ(expected.GetString(), p->R2L_GetString(Id(), 1, nullptr).GetString());
    EXPECT_STREQ("", p->R2L_GetString(Id(), 0, nullptr).GetString());
    EXPECT_EQ(static_cast<int>(names.size()), p->R2L_GetInt(Id(), 2));
    // The pull hands out the component's own list, not a copy.
    EXPECT_EQ(&names, p->R2L_GetStringArray(Id(), 0));
    // A trigger goes out of the three outputs in order.
    std::vector<CTestSink*> sinks;
    for (int i = 0; i < 3; i++)
        sinks.push_back(Watch(p, i));
    const uint32_t id = Id();
    p->L2R_TriggerId(id, 0);
    for (int i = 0; i < 3; i++)
    {
        ASSERT_EQ(1, sinks[i]->Count()) << i;
        // All three outputs pass on the id that came in, rather than a new one each.
        EXPECT_EQ(id, sinks[i]->m_triggers[0].first);
    }
}

TEST_F(TextComponentsTest, MeasureTextMeasuresOncePerIdInsideTheMaximumArea)
{
    auto* p = MakeAs<CInstMeasureText>(kMeasureText);
    CGuiSource* pText = FeedText(p, 0, "Hello");
    auto* pMax = s.Add<CChainSource>(s.MakeKind({}, { ConnArea }, 911));
    pMax->m_area = Area { 2, 3, 40, 10 };
    Link(pMax, 0, p, 1);
    const uint32_t id = Id();
    // Copied at once, because the pull returns a pointer and later pulls may change what it points
    // to.
    const Area first = *p->R2L_GetArea(id, 0);
    p->R2L_GetArea(id, 0);
    EXPECT_EQ(1, p->GetMeasureCount());
    EXPECT_GT(first.x, 2.0f);
    EXPECT_GT(first.y, 3.0f);
    // The right limit is the maximum area's 2 + 40.
    EXPECT_LT(first.x + first.width, 42.0f);
    EXPECT_GT(first.width, 0.0f);
    // A new id measures again; an empty text gives the zero area.
    pText->m_text = "";
    const Area empty = *p->R2L_GetArea(Id(), 0);
    // An empty text still counts as a measurement.
    EXPECT_EQ(2, p->GetMeasureCount());
    EXPECT_EQ(0.0f, empty.width);
    EXPECT_EQ(0.0f, empty.x);
    // Without a schematic window the last area stays.
    pText->m_text = "Hello";
    p->R2L_GetArea(Id(), 0);
    s.Synth().SetSchematicWnd(nullptr);
    const Area kept = *p->R2L_GetArea(Id(), 0);
    EXPECT_EQ(first.width, kept.width);
    // The id was new, yet the count stays at 3: without a window nothing is measured and the last
    // result is returned.
    EXPECT_EQ(3, p->GetMeasureCount());
    // Repeated trigger ids go on once.
    CTestSink* pSink = Watch(p, 0);
    const uint32_t t = Id();
    p->L2R_TriggerId(t, 0);
    // Another input but the same id, so it is not passed on again.
    p->L2R_TriggerId(t, 2);
    EXPECT_EQ(1, pSink->Count());
}

// ---- Multi-line Edit

TEST_F(TextComponentsTest, MultiLineEditTakesTriggersQuietlyAndSendsTyping)
{
    auto* p = MakeAs<CInstEditML>(kMultiLineEdit, 2, 3);
    CGuiSource* pIn = FeedText(p, 0, "from input");
    CTestSink* pSink = Watch(p, 0);
    p->CreateControlWindow(&m_window, 8.0f, 0, 0);
    ASSERT_NE(nullptr, p->GetWindow());
    // The window starts 2 columns and 2 rows into the box at (2, 3), so at (4, 5) times 8, and is
    // 32 x 38 grid units large.
    EXPECT_EQ(CRect(32, 40, 32 + 256, 40 + 304), p->GetWindow()->GetPlacement());
    pIn->Fire();
    EXPECT_STREQ("from input", p->GetWindow()->GetText().GetString());
    // A text that arrives by trigger is shown but not sent on; only typing sends.
    EXPECT_EQ(0, pSink->Count());
    p->GetWindow()->SetFocus();
    Type(p->GetWindow(), "x");
    EXPECT_EQ(1, pSink->Count());
    // The caret stands at the start after the text was set from the input, so the typed character
    // goes in front.
    EXPECT_STREQ("xfrom input", p->GetText().GetString());
    // Whole grid steps move the window by as many pixels at the scale.
    p->MoveBy(1, 2, 8.0f);
    EXPECT_EQ(40, p->GetWindow()->GetPlacement().left);
    EXPECT_EQ(56, p->GetWindow()->GetPlacement().top);
    p->DestroyControlWindow();
    EXPECT_EQ(nullptr, p->GetWindow());
    // Loaded while not shown: the text shows when the window is made.
    auto* pCopy = MakeAs<CInstEditML>(kMultiLineEdit);
    // The record is taken after the window was destroyed, so the text must live in the component
    // and not just in its window.
    LoadSavedData(pCopy, SavedData(p), 60);
    pCopy->CreateControlWindow(&m_window, 8.0f, 0, 0);
    ASSERT_NE(nullptr, pCopy->GetWindow());
    EXPECT_STREQ("xfrom input", pCopy->GetWindow()->GetText().GetString());
}
