// The code component: kinds and modes, connectors that follow the
// declarations (captions, spares, Template for linked leftovers), stream-kind
// adoption through links and its reset, and its code run by the engine.
#include "CodeEditFixture.h"

#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

// One component kind, as the factory numbers it, with the mode and the outward traits that a
// component of that kind must have before it gets any text.
struct CModeCase
{
    int kind;
    int mode;
    const char* displayName;
    bool hasDescription;
    // The two modes that work on assembly text offer their listing as code, the other two as a
    // string.
    int output0Type;
};

TEST_F(CodeEditFixture, KindsMakeTheFourModes)
{
    const CModeCase cases[] = {
        { 22, 0, "Assembler", true, ConnCode },
        { 69, 1, "", false, ConnCode },
        { 154, 2, "DSP Code", true, ConnString },
        { 155, 3, "Events", false, ConnString },
    };
    for (const CModeCase& c : cases)
    {
        CInstCodeEdit* p = AddCodeEdit(c.kind);
        ASSERT_NE(nullptr, p) << c.kind;
        EXPECT_EQ(c.mode, p->GetMode()) << c.kind;
        EXPECT_EQ(CString(c.displayName), p->GetDisplayName()) << c.kind;
        EXPECT_EQ(c.hasDescription, !p->GetDescription().IsEmpty()) << c.kind;
        // Without declarations there is just the listing on output 0. It carries text, so its
        // offset and float value both read as 0.
        ASSERT_EQ(1, p->GetOutputCount()) << c.kind;
        EXPECT_EQ(c.output0Type, p->GetOutputAt(0)->GetType()) << c.kind;
        EXPECT_EQ(0, p->GetInputCount()) << c.kind;
        EXPECT_EQ(0, p->R2L_GetOffset(0));
        EXPECT_EQ(0.0f, p->R2L_GetFloat(1, 0));
    }
}

TEST_F(CodeEditFixture, DeclarationsMakeCaptionedConnectors)
{
    CInstCodeEdit* p = AddCodeEdit(22);
    p->SetCode("streamout left; streamout right; polyin voice;");
    // The listing takes output 0, so the declared outputs start at 1. Inputs have no such extra
    // connector, and the first declared one is input 0.
    ASSERT_EQ(3, p->GetOutputCount());
    ASSERT_EQ(1, p->GetInputCount());
    EXPECT_EQ(CString("left"), p->GetOutputAt(1)->GetName());
    EXPECT_EQ(CString("right"), p->GetOutputAt(2)->GetName());
    EXPECT_EQ(CString("voice"), p->GetInputAt(0)->GetName());
    EXPECT_EQ(ConnStream, p->GetOutputAt(1)->GetType());
    EXPECT_EQ(ConnPoly, p->GetInputAt(0)->GetType());
    // Code input i and code output i share a row.
    EXPECT_EQ(22, p->GetOutputAt(1)->GetXOffset());
    // Rows lie two units apart from 3 on, so "left" is at 3 and "right" at 5, with "voice" beside
    // "left". The output column is two units right of the code area's width: 20 + 2 = 22.
    EXPECT_EQ(3, p->GetOutputAt(1)->GetYOffset());
    EXPECT_EQ(5, p->GetOutputAt(2)->GetYOffset());
    EXPECT_EQ(3, p->GetInputAt(0)->GetYOffset());
    EXPECT_EQ(18.0f, p->GetCodeHeight()) << "three outputs fit the first height";
    EXPECT_TRUE(p->IsOutputName("left"));
    EXPECT_TRUE(p->IsInputName("voice"));
    // Names are compared with regard to case.
    EXPECT_FALSE(p->IsInputName("Voice"));

    CString twelve;
    for (int i = 0; i < 12; i++)
        twelve.AppendFormat("streamout o%d;", i);
    // The new text declares no input, and nothing is linked to "voice", so that connector moves to
    // the spares instead of staying as Template.
    p->SetCode(twelve);
    EXPECT_EQ(13, p->GetOutputCount());
    EXPECT_EQ(0, p->GetInputCount());
    EXPECT_EQ(1, p->GetSpareInputCount());
    // Each output needs two units of height. Three need 6 and leave the initial 18 alone, but 13
    // need 26, so the area grows.
    EXPECT_EQ(26.0f, p->GetCodeHeight());
    EXPECT_EQ(CString("o11"), p->GetOutputAt(12)->GetName());
    EXPECT_EQ(p->GetCodeText(), p->R2L_GetString(1, 0, nullptr));
}

TEST_F(CodeEditFixture, DeclarationsPastTheConnectorLimitGetNoConnectors)
{
    // A link record names a connector by one byte: 256 a side at most, the
    // code output among the outputs.
    CInstCodeEdit* p = AddCodeEdit(22);
    // 300 declarations a side overrun both limits. The listing uses one of the 256 outputs, so the
    // inputs end at i255 but the outputs at o254.
    CString text;
    for (int i = 0; i < 300; i++)
        text.AppendFormat("streamin i%d; streamout o%d;", i, i);
    p->SetCode(text);
    ASSERT_EQ(256, p->GetInputCount());
    ASSERT_EQ(256, p->GetOutputCount());
    for (int k = 0; k < 256; k++)
    {
        // Position and index must agree for every connector up to the limit, since a link record
        // finds its connector by that number.
        ASSERT_EQ(k, p->GetInputAt(short(k))->GetIndex()) << k;
        ASSERT_EQ(k, p->GetOutputAt(short(k))->GetIndex()) << k;
    }
    EXPECT_EQ(CString("i255"), p->GetInputAt(255)->GetName());
    EXPECT_EQ(CString("o254"), p->GetOutputAt(255)->GetName());
    // One message a side, however many declarations are left over.
    std::vector<std::string> shown;
    for (const auto& m : m_h.Messages().GetMessages())
        shown.push_back(m.text.GetString());
    // 44 inputs and 45 outputs are left over here, yet two messages are expected in total. The
    // comparison also fixes their order, outputs before inputs.
    const std::vector<std::string> expected = {
        "CInstCodeEdit::AddOutput> a component takes at most 256 outputs; no further one was made",
        "CInstCodeEdit::AddInput> a component takes at most 256 inputs; no further one was made",
    };
    EXPECT_EQ(expected, shown);
}

TEST_F(CodeEditFixture, LinkedConnectorStaysAsTemplateUntilUnlinked)
{
    CInstCodeEdit* p = AddCodeEdit(22);
    p->SetCode("streamin a; streamin b; streamout x; streamout y;");
    // The links go to y (output 2) and b (input 1), the two connectors whose declarations the next
    // text drops.
    CLink* pOutLink = m_h.Link(p, 2, m_h.AddSink(), 0);
    CLink* pInLink = m_h.Link(AddCodeEdit(22, "streamout s;"), 1, p, 1);

    p->SetCode("streamin a; streamout x;");
    ASSERT_EQ(3, p->GetOutputCount());
    ASSERT_EQ(2, p->GetInputCount());
    EXPECT_EQ(ConnTemplate, p->GetOutputAt(2)->GetType());
    EXPECT_EQ(ConnTemplate, p->GetInputAt(1)->GetType());
    // The code itself knows only x. The Template connector exists for its link and has no
    // counterpart in the code object, so the two counts differ: three connectors, one name.
    EXPECT_EQ(1, p->GetCodeObject()->m_outNames.GetSize());

    for (CLink* pLink : { pOutLink, pInLink })
    {
        // Each link is taken off its connectors before it is deleted, so that neither end is left
        // with a pointer to it.
        pLink->Detach(true);
        delete pLink;
    }
    // The same text again, to match connectors with declarations once more. Now that nothing holds
    // the leftovers, they become spares.
    p->SetCode("streamin a; streamout x;");
    EXPECT_EQ(2, p->GetOutputCount());
    EXPECT_EQ(1, p->GetInputCount());
    EXPECT_EQ(1, p->GetSpareOutputCount());

    // A spare comes back first, with its new caption and place.
    p->SetCode("streamin a; streamout x; streamout z;");
    EXPECT_EQ(0, p->GetSpareOutputCount());
    EXPECT_EQ(CString("z"), p->GetOutputAt(2)->GetName());
    // The spare was a Template when it was put away, so its type has to be set anew along with its
    // name.
    EXPECT_EQ(ConnStream, p->GetOutputAt(2)->GetType());
}

TEST_F(CodeEditFixture, AdaptiveConnectorsAdoptThroughLinksAndReset)
{
    // A chain of three: pUp feeds p, and p feeds pDown. Only pDown declares a definite kind, poly,
    // so whatever changes in the other two must have come to them against the direction of the
    // signal.
    CInstCodeEdit* pUp = AddCodeEdit(22, "streamout s;");
    CInstCodeEdit* p = AddCodeEdit(22, "streamin x; streamboolin c; monoin m; streamout y; streamboolout z;");
    CInstCodeEdit* pDown = AddCodeEdit(22, "polyin v;");
    m_h.Link(pUp, 1, p, 0);
    CLink* pLink = m_h.Link(p, 1, pDown, 0);
    // What the editor does after linking: the input announces its change.
    pDown->GetInputAt(0)->LinksChanged();

    EXPECT_EQ(ConnPoly, p->GetStreamType());
    // Connectors declared as stream become poly, and their boolean relatives become poly boolean.
    // The monoin input names its kind outright and stays mono.
    EXPECT_EQ(ConnPoly, p->GetInputAt(0)->GetType());
    EXPECT_EQ(ConnPolyBoolean, p->GetInputAt(1)->GetType());
    EXPECT_EQ(ConnMono, p->GetInputAt(2)->GetType());
    EXPECT_EQ(ConnPoly, p->GetOutputAt(1)->GetType());
    EXPECT_EQ(ConnPolyBoolean, p->GetOutputAt(2)->GetType());
    EXPECT_EQ(ConnPoly, pUp->GetOutputAt(1)->GetType()) << "the adoption travels on upstream";

    // A new text keeps the adopted kind.
    p->SetCode("streamin x; streamboolin c; monoin m; streamout y; streamboolout z;");
    EXPECT_EQ(ConnPoly, p->GetOutputAt(1)->GetType());

    // Detaching is enough to start the reset; unlike after linking, no LinksChanged call is made
    // here.
    pLink->Detach(true);
    delete pLink;
    EXPECT_EQ(ConnStream, p->GetStreamType());
    EXPECT_EQ(ConnStream, p->GetInputAt(0)->GetType());
    EXPECT_EQ(ConnStreamBoolean, p->GetInputAt(1)->GetType());
    EXPECT_EQ(ConnStream, p->GetOutputAt(1)->GetType());
    EXPECT_EQ(ConnStreamBoolean, p->GetOutputAt(2)->GetType());
    // The link from pUp to p is still in place, so the reset has travelled upstream through it
    // just as the adoption did.
    EXPECT_EQ(ConnStream, pUp->GetOutputAt(1)->GetType());
}

TEST_F(CodeEditFixture, CodeRunsWithBlocksBoundToDeclaredNames)
{
    // The source gives 1 + 2 = 3, and the second component doubles it to 6 in each of the four
    // lanes.
    CInstCodeEdit* pSource = AddCodeEdit(154, "streamout s; float k=1; s = k + 2;");
    CInstCodeEdit* p = AddCodeEdit(154, "streamin x; streamout y; y = x * 2;");
    m_h.Link(pSource, 1, p, 0);
    CTestStreamSink* pSink = m_h.AddSink();
    m_h.Link(p, 1, pSink, 0);
    ASSERT_TRUE(m_h.Compile());
    m_h.Run(1, 0);
    EXPECT_EQ((CLanes { 6.0f, 6.0f, 6.0f, 6.0f }), m_h.SinkLanes(pSink));
    // The sink reads the very block that output 1 writes. Output 2 does not exist, and asking for
    // its offset gives 0.
    EXPECT_EQ(p->R2L_GetOffset(1), m_h.SinkOffset(pSink));
    EXPECT_EQ(0, p->R2L_GetOffset(2));
}

TEST_F(CodeEditFixture, EditsFollowTheModeAndCompileAsYouType)
{
    CInstCodeEdit* p = AddCodeEdit(154, "streamout y; y = 1;");
    // A copy of the first assembly text, kept to show below that the edit changed it.
    const CString built = p->GetCodeText();

    // The editor window holds the edited text; the component reads it back.
    p->GetEditWindow().SetText("streamout y; streamout w; y = 2;", false);
    // Lasts until the end of the test. The inner scope below switches the setting on and hands
    // back this "off", not the value from before the test.
    CScopedCompileAsYouType off(false);
    p->OnCodeEdited();
    EXPECT_NE(built, p->GetCodeText()) << "the assembly text follows the source";
    EXPECT_EQ(1, p->GetCodeObject()->m_outNames.GetSize()) << "but the code is not rebuilt";
    // Still the listing and y: the added w has reached neither the code object nor the connectors
    // at this point.
    EXPECT_EQ(2, p->GetOutputCount());
    {
        CScopedCompileAsYouType on(true);
        p->OnCodeEdited();
        EXPECT_EQ(2, p->GetCodeObject()->m_outNames.GetSize());
        EXPECT_EQ(2, p->GetOutputCount()) << "connectors follow only when editing ends";
    }
    CStringArray text;
    text.Add("streamout y; streamout w; y = 2;");
    // Ends the edit, with the setting off again. The connectors now catch up with the text: the
    // listing, y and w.
    p->SetEditText(&text);
    EXPECT_EQ(3, p->GetOutputCount());

    // Kind 69 keeps the code it had.
    CInstCodeEdit* pText = AddCodeEdit(69);
    // This kind stores the text as its source but makes no assembly text from it, so the
    // declaration brings no connector and output 0 stays alone.
    pText->SetCode("streamout y;");
    EXPECT_EQ(CString("streamout y;"), pText->GetSource());
    EXPECT_TRUE(pText->GetCodeText().IsEmpty());
    EXPECT_EQ(1, pText->GetOutputCount());
}

TEST_F(CodeEditFixture, GeometryFollowsTheCodeArea)
{
    CInstCodeEdit* p = AddCodeEdit(154, "", 10, 20);
    int x = 0, y = 0, w = 0, h = 0;
    // The rectangle starts one unit before the position and is 4 wider and 2 higher than the code
    // area. At zoom 2 that gives (10 - 1) * 2 = 18, (20 - 1) * 2 = 38, (20 + 4) * 2 = 48 and (18 +
    // 2) * 2 = 40.
    p->GetRect(&x, &y, &w, &h, 2.0f);
    EXPECT_EQ(18, x);
    EXPECT_EQ(38, y);
    EXPECT_EQ(48, w);
    EXPECT_EQ(40, h);
    // The code area begins one unit right of the position and is 20 wide, so it covers x from 11
    // up to but not including 31. The point at 10.5 falls in the margin.
    EXPECT_TRUE(p->HitTestControl(11.0f, 20.0f));
    EXPECT_FALSE(p->HitTestControl(10.5f, 25.0f));
    EXPECT_FALSE(p->HitTestControl(31.0f, 25.0f));
    int left = 0, top = 0, right = 0, bottom = 0;
    // The last two arguments shift the result in pixels, after the zoom has been applied.
    p->GetCodeAreaRect(&left, &top, &right, &bottom, 2.0f, 4.0f, 6.0f);
    EXPECT_EQ(19, left);    // 22 - 4, then one pixel in
    EXPECT_EQ(35, top);     // 40 - 6, then one pixel in
    EXPECT_EQ(57, right);   // 18 + 40, one pixel in
    EXPECT_EQ(69, bottom);  // 34 + 36, one pixel in

    p->SetCode("streamout a; streamout b;");
    // The margins come off first: 10 - 4 = 6 for the width, and 3 - 2 = 1 for the height, which is
    // then raised to the 6 that three outputs need.
    p->Resize(10.0f, 3.0f);
    EXPECT_EQ(6.0f, p->GetCodeWidth());
    EXPECT_EQ(6.0f, p->GetCodeHeight()) << "room for the three outputs";
    EXPECT_EQ(8, p->GetOutputAt(2)->GetXOffset());
    // 1 - 4 would be negative, so the width stops at its minimum of 1, while 40 - 2 = 38 is taken
    // as it is.
    p->Resize(1.0f, 40.0f);
    EXPECT_EQ(1.0f, p->GetCodeWidth());
    EXPECT_EQ(38.0f, p->GetCodeHeight());

    // Sizes from a damaged file stay in range: the output column is a byte.
    p->Resize(5.2e36f, std::numeric_limits<float>::quiet_NaN());
    // Both sides are capped at 250, which puts the output column at 252, still within a byte. NaN
    // compares false with everything, so the limits must be written to catch it; here it ends at
    // the minimum height of 6.
    EXPECT_EQ(250.0f, p->GetCodeWidth());
    EXPECT_EQ(6.0f, p->GetCodeHeight());
    EXPECT_EQ(252, p->GetOutputAt(2)->GetXOffset());
    p->Resize(-std::numeric_limits<float>::infinity(), 1e9f);
    EXPECT_EQ(1.0f, p->GetCodeWidth());
    EXPECT_EQ(250.0f, p->GetCodeHeight());
}
