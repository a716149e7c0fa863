// The kind descriptor: its adders (how each stores what it is given), the
// exact lookups by tag, area and connector glyph, the messages for a type
// without a template, and the connector objects it creates for a component.
#include "catalogue/SymbolLibrary.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/ui/MessageRecorder.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Exercises the kind descriptor directly, without the standard forms: its adders fill a symbol,
// its lookups query it, and its create functions turn connector descriptions into connector
// objects. The library is built once for the suite, since the connector adders take type and glyph
// from its templates. A test gets a fresh symbol with kind number 77, which is the number quoted
// in the error messages.
class SymbolDescriptor : public testing::Test
{
protected:
    static void SetUpTestSuite() { SymbolLibrary::Build(); }

    void SetUp() override
    {
        m_symbol = std::make_unique<CSymbol>();
        m_symbol->m_kindId = 77;
    }

    std::unique_ptr<CSymbol> m_symbol;
};

// One type, ConnPoly, leads to two glyphs: entry 5 of the glyph table for an input, entry 6 for an
// output. The pointer returned by an adder is the stored descriptor itself, not a copy, and an
// index past the end gives nullptr.
TEST_F(SymbolDescriptor, ConnectorAddersTakeTheTemplatesTypeAndGlyph)
{
    CSymbInput* pIn = m_symbol->AddInputAt(ConnPoly, 0, 3, "Signal");
    CSymbOutput* pOut = m_symbol->AddOutputAt(ConnPoly, 6, 3, "Out");
    ASSERT_NE(nullptr, pIn);
    ASSERT_NE(nullptr, pOut);
    EXPECT_EQ(ConnPoly, pIn->m_type);
    EXPECT_EQ(ConnectorGlyphByType[5], pIn->m_glyph);
    EXPECT_EQ(ConnectorGlyphByType[6], pOut->m_glyph);
    EXPECT_EQ(0, pIn->m_glyphIndex);            // glyph indices stay in the templates
    EXPECT_EQ(0, pOut->m_glyphIndex);
    EXPECT_STREQ("Signal", pIn->m_helpText.GetString());
    EXPECT_DOUBLE_EQ(6.0, pOut->m_x);
    EXPECT_EQ(1, m_symbol->GetInputCount());
    EXPECT_EQ(pIn, m_symbol->GetInput(0));
    EXPECT_EQ(nullptr, m_symbol->GetInput(1));
}

// An unknown type must leave the connector lists as they were and report once per call. The input
// and output messages are worded differently and name type and symbol in opposite order, so they
// are compared separately.
TEST_F(SymbolDescriptor, TypeWithoutTemplateIsReportedAndLeftOut)
{
    // Has to exist before the failing calls so that their messages are collected.
    CMessageRecorder recorder;
    EXPECT_EQ(nullptr, m_symbol->AddInputAt(60, 0, 1, ""));
    EXPECT_EQ(nullptr, m_symbol->AddOutputAt(0, 4, 1, ""));
    EXPECT_EQ(0, m_symbol->GetInputCount());
    EXPECT_EQ(0, m_symbol->GetOutputCount());
    const auto messages = recorder.GetMessages();
    ASSERT_EQ(2u, messages.size());
    EXPECT_STREQ("Error trying to find input symbol 60 for symbol 77", messages[0].text.GetString());
    EXPECT_STREQ("Symbol 77: output symbol 0 not found", messages[1].text.GetString());
}

// Colours are given as alpha, red, green, blue floats and stored as integers with the fraction cut
// off: alpha 127.9 becomes 127 and green 0.5 becomes 0. The ellipse adder takes one size for both
// width and height.
TEST_F(SymbolDescriptor, ShapeAddersStoreWhatTheyAreGiven)
{
    const CQFloat colour(127.9f, 255, 0.5f, 64);
    m_symbol->AddLine(1.6f, 2, 0.8f, 0, &colour, 0.2f);
    m_symbol->AddFillEllipse(1, 1, 2, &colour);
    m_symbol->AddRoundRectARGB(0, 0, 6, 11, 255, 96, 96, 96);
    ASSERT_EQ(3, m_symbol->m_elements.GetSize());

    const auto* pLine = dynamic_cast<CSymbLine*>(m_symbol->m_elements[0]);
    ASSERT_NE(nullptr, pLine);
    // The third and fourth arguments of AddLine are an extent, not an end point: 1.6 + 0.8 ends at
    // 2.4.
    EXPECT_NEAR(2.4, pLine->m_x + pLine->m_dx, 1e-6);      // start plus extent
    EXPECT_NEAR(2.0, pLine->m_y + pLine->m_dy, 1e-6);
    EXPECT_EQ(127, pLine->m_colour.alpha);                 // truncated
    EXPECT_EQ(0, pLine->m_colour.green);

    const auto* pDisc = dynamic_cast<CSymbFillEllipse*>(m_symbol->m_elements[1]);
    ASSERT_NE(nullptr, pDisc);
    EXPECT_DOUBLE_EQ(2.0, pDisc->m_width);
    EXPECT_DOUBLE_EQ(2.0, pDisc->m_height);

    const auto* pBox = dynamic_cast<CSymbRoundRect*>(m_symbol->m_elements[2]);
    ASSERT_NE(nullptr, pBox);
    // The value 96 is 0x60, so the packed colour holds alpha in the top byte followed by red,
    // green and blue.
    EXPECT_EQ(0xFF606060u, pBox->m_colour.ToArgb());
}

// The two flags are given different values so that a swap between them would show.
TEST_F(SymbolDescriptor, TextKeepsItsFlagsAndRectangle)
{
    const CQFloat rect(0.5f, 0, 5, 1.5f);
    const CQFloat white(255, 255, 255, 255);
    const CQFloat black(255, 0, 0, 0);
    m_symbol->AddText("Title", "Arial", 0.8f, &rect, &white, &black, 1, 0);
    const auto* pText = dynamic_cast<CSymbText*>(m_symbol->m_elements[0]);
    ASSERT_NE(nullptr, pText);
    EXPECT_STREQ("Title", pText->m_text.GetString());
    EXPECT_STREQ("Arial", pText->m_fontName.GetString());
    EXPECT_EQ(1, pText->m_roundedRight);
    EXPECT_EQ(0, pText->m_centred);
    EXPECT_DOUBLE_EQ(5.0, pText->m_width);
    EXPECT_EQ(0xFF000000u, pText->m_textColour.ToArgb());
}

// Coordinates are cut towards zero: 1.9 becomes 1, 10.7 becomes 10, and -0.5 becomes 0, where
// rounding down would give -1. Both areas carry the same name, and the lookup returns the one
// added first. The name is compared with case.
TEST_F(SymbolDescriptor, EditAreaIsTruncatedAndFoundByExactName)
{
    m_symbol->AddEditArea(1, 0, 10, 2);
    m_symbol->AddEditArea(1.9f, -0.5f, 10.7f, 2.2f);
    const CNamedArea* pFirst = m_symbol->FindNamedArea("editArea");
    ASSERT_NE(nullptr, pFirst);
    EXPECT_EQ(pFirst, m_symbol->m_namedAreas[0]);
    const auto* pSecond = static_cast<CNamedArea*>(m_symbol->m_namedAreas[1]);
    EXPECT_EQ(1, pSecond->m_x);
    EXPECT_EQ(0, pSecond->m_y);
    EXPECT_EQ(10, pSecond->m_width);
    EXPECT_EQ(2, pSecond->m_height);
    EXPECT_EQ(nullptr, m_symbol->FindNamedArea("EditArea"));
}

TEST_F(SymbolDescriptor, TagsMatchExactly)
{
    m_symbol->m_tags.Add("GUI");
    EXPECT_TRUE(m_symbol->HasTag("GUI"));
    EXPECT_FALSE(m_symbol->HasTag("gui"));
    EXPECT_FALSE(m_symbol->HasTag(""));
    m_symbol->m_tags.Add("");
    EXPECT_TRUE(m_symbol->HasTag(""));
}

// For an output the query goes by glyph number, so a poly output answers to 6 although its type is
// the one a poly input answers to as 5. Each symbol has one connector, so a match cannot come from
// another.
TEST_F(SymbolDescriptor, ConnectorTypeQueryReadsPolyOutputsAsGlyphSix)
{
    CSymbol polyIn, polyOut, monoOut;
    polyIn.AddInputAt(ConnPoly, 0, 1, "");
    polyOut.AddOutputAt(ConnPoly, 4, 1, "");
    monoOut.AddOutputAt(ConnMono, 4, 1, "");
    EXPECT_TRUE(polyIn.HasConnectorType(5));
    EXPECT_FALSE(polyIn.HasConnectorType(6));
    EXPECT_TRUE(polyOut.HasConnectorType(6));
    EXPECT_FALSE(polyOut.HasConnectorType(5));          // 5 never matches an output
    EXPECT_TRUE(monoOut.HasConnectorType(7));
    EXPECT_FALSE(monoOut.HasConnectorType(6));
}

// Positions are cut to whole grid points before use: y 3.7 with offset 1 gives 4, where rounding
// would give 5, and x 6.9 without an offset gives 6. A created connector refers back to its
// descriptor by pointer, so the symbol has to outlive that use.
TEST_F(SymbolDescriptor, CreatesConnectorsAtWholeGridPointsPlusOffset)
{
    m_symbol->AddInputAt(ConnFloat, 0, 3.7f, "");
    m_symbol->AddInputAt(ConnInt, 0, 5, "");
    m_symbol->AddOutputAt(ConnString, 6.9f, 3, "");
    CObArray inputs, outputs;
    m_symbol->CreateInputs(nullptr, inputs, 2, 1);
    m_symbol->CreateOutputs(nullptr, outputs, 0, 0);
    ASSERT_EQ(2, inputs.GetSize());
    ASSERT_EQ(1, outputs.GetSize());
    auto* pIn0 = static_cast<CInstInput*>(inputs[0]);
    auto* pIn1 = static_cast<CInstInput*>(inputs[1]);
    auto* pOut = static_cast<CInstOutput*>(outputs[0]);
    EXPECT_EQ(2, pIn0->GetXOffset());
    EXPECT_EQ(4, pIn0->GetYOffset());
    EXPECT_EQ(ConnFloat, pIn0->GetType());
    EXPECT_EQ(ConnInt, pIn1->GetType());
    EXPECT_EQ(m_symbol->GetInput(1), pIn1->GetDesc());
    EXPECT_EQ(6, pOut->GetXOffset());
    EXPECT_EQ(ConnString, pOut->GetType());
    // The caller owns the created connectors. The array holds base pointers and does not delete
    // them, so each is cast to its real type first.
    for (CObject* p : inputs)
        delete static_cast<CInstInput*>(p);
    delete pOut;
}

}
