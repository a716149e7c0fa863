// The data constants Float, Int, String and Boolean: typed text, display of
// floats, type changes, triggers and pulls, MIDI text, saved records of
// every type and of older versions, and the stream lanes of a Float.
#include "DataTestSupport.h"

#include "components/data/InstAllEdit.h"
#include "core/MidiMessage.h"
#include "settings/ProcessFlags.h"
#include "core/TimedEvent.h"
#include "tests/support/StreamHarness.h"
#include "tests/support/CaseNames.h"

namespace
{

constexpr int kFloat = 11;
constexpr int kInt = 29;
constexpr int kString = 88;
constexpr int kBoolean = 406;

// Goes through SetEditText with a list of one line, so it also sends the trigger that typing
// sends. Tests that count triggers must include it.
void Type(CInstAllEdit* p, const char* text)
{
    CStringArray lines;
    lines.Add(text);
    p->SetEditText(&lines);
}

}

class ConstantTest : public CDataTest
{
protected:
    // The position 4, 6 is part of the saved record, and ConstantRecords expects these two
    // numbers.
    CInstAllEdit* Constant(int typeId) { return MakeAs<CInstAllEdit>(typeId, 4, 6); }
};

namespace
{

// One typed text and the text the constant shows for it afterwards.
struct TypedCase
{
    int typeId;
    const char* typed;
    const char* shown;
};

// Names the case in test listings.
void PrintTo(const TypedCase& c, std::ostream* os)
{
    *os << c.typeId << " " << Quoted(c.typed);
}

}

class ConstantTyping : public ConstantTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(ConstantTyping, ShowsTheValueOfTheTypedText)
{
    const TypedCase& c = GetParam();
    CInstAllEdit* p = Constant(c.typeId);
    Type(p, c.typed);
    EXPECT_STREQ(c.shown, p->GetText().GetString()) << c.typed;
}

// Numbers are read as far as they go: "  -2.5e1x" skips the blanks, stops at x and gives -25,
// while text without a number gives 0. An Int cuts towards zero, so -7.9 becomes -7 and not -8. A
// Boolean is true only for the exact spelling "True". A String keeps its outer blanks.
INSTANTIATE_TEST_SUITE_P(Texts, ConstantTyping, ::testing::Values(
    TypedCase { kFloat, "abc", "0" },
    TypedCase { kFloat, "1.50", "1.5" },
    TypedCase { kFloat, "  -2.5e1x", "-25" },
    TypedCase { kInt, "12abc", "12" },
    TypedCase { kInt, "x", "0" },
    TypedCase { kInt, "-7.9", "-7" },
    TypedCase { kBoolean, "true", "False" },
    TypedCase { kBoolean, "True", "True" },
    TypedCase { kBoolean, "TRUE", "False" },
    TypedCase { kString, " any text ", " any text " }), PrintedName());

TEST_F(ConstantTest, NewConstantsShowTheirTypesEmptyValue)
{
    EXPECT_STREQ("0", Constant(kFloat)->GetText().GetString());
    EXPECT_STREQ("0", Constant(kInt)->GetText().GetString());
    EXPECT_STREQ("", Constant(kString)->GetText().GetString());
    CInstAllEdit* pBool = Constant(kBoolean);
    EXPECT_STREQ("False", pBool->GetText().GetString());
    // A Boolean starts with a narrower box than the other three, whose default is 10; the saved
    // records depend on both widths.
    EXPECT_FLOAT_EQ(6.0f, pBool->GetBoxWidth());
    EXPECT_STREQ("Boolean", pBool->GetDisplayName().GetString());
    EXPECT_STREQ("Floating point data component", Constant(kFloat)->GetDescription().GetString());
}

TEST_F(ConstantTest, AThirdShowsSixDigitsOrEveryDigitOfTheFloat)
{
    CInstAllEdit* p = Constant(kFloat);
    Type(p, "0.333333333333");
    EXPECT_STREQ("0.333333", p->GetText().GetString());
    // The setting is global to the process, so it is put back at once for the tests that follow.
    // It is already off when GetText is called, yet the long form appears: the text is formed when
    // the value is typed, not when it is read. The result, 0.33333334, is the shortest decimal
    // that reads back as the same float.
    SetDisplayExactFloats(true);
    Type(p, "0.333333333333");
    SetDisplayExactFloats(false);
    EXPECT_STREQ("0.33333334", p->GetText().GetString());
}

TEST_F(ConstantTest, ChangingTheTypeReadsTheTextWithoutATrigger)
{
    CInstAllEdit* p = Constant(kString);
    CTestSink* pSink = Sink();
    Link(p, 0, pSink, 0);
    Type(p, "12abc");
    ASSERT_EQ(1, pSink->Count());

    // Changing one connector's type changes the whole constant: value, symbol, both connectors and
    // display name become Int together. The held text "12abc" is read as if typed, giving 12, but
    // the sink's count stays at 1.
    p->SetInputType(0, ConnInt);
    EXPECT_EQ(12, p->GetIntValue());
    EXPECT_STREQ("12", p->GetText().GetString());
    EXPECT_EQ(1, pSink->Count());
    EXPECT_EQ(kInt, p->GetSymbol()->m_kindId);
    EXPECT_EQ(ConnInt, p->GetInputAt(0)->GetType());
    EXPECT_EQ(ConnInt, p->GetOutputAt(0)->GetType());
    EXPECT_STREQ("Int", p->GetDisplayName().GetString());
    // Types other than the four change nothing.
    p->SetOutputType(0, ConnMidi);
    // The refused type leaves the value type as Int, the result of the change before it.
    EXPECT_EQ(ConnInt, p->GetValueType());
}

TEST_F(ConstantTest, TypingSendsOneTriggerAndAnEmptyListNone)
{
    CInstAllEdit* p = Constant(kFloat);
    CTestSink* pSink = Sink();
    Link(p, 0, pSink, 0);
    Type(p, "2");
    CStringArray none;
    // An empty list has no line to read, so the value stays 2 and the trigger count stays 1.
    p->SetEditText(&none);
    EXPECT_EQ(1, pSink->Count());
    EXPECT_FLOAT_EQ(2.0f, PullFloat(p));
    // GetEditText hands over a new list that the caller must delete.
    std::unique_ptr<CStringArray> pText(p->GetEditText());
    ASSERT_EQ(1, pText->GetSize());
    EXPECT_STREQ("2", pText->GetAt(0).GetString());
}

TEST_F(ConstantTest, ATriggerTakesTheInputAndPassesTheSameId)
{
    CTestSource* pSource = Source(ConnFloat);
    CInstAllEdit* p = Constant(kFloat);
    CTestSink* pSink = Sink();
    Link(pSource, 0, p, 0);
    Link(p, 0, pSink, 0);
    pSource->m_float = 0.25f;
    // On the trigger the constant pulls 0.25 from its source, keeps it and then fires its own
    // output. It passes on the id that Fire() returned, so that components further on can tell
    // that both triggers are the same event.
    const uint32_t id = pSource->Fire();
    EXPECT_STREQ("0.25", p->GetText().GetString());
    ASSERT_EQ(1, pSink->Count());
    EXPECT_EQ(id, pSink->m_triggers[0].first);
}

TEST_F(ConstantTest, APullReadsTheInputOnlyInsideAFanOut)
{
    CTestSource* pSource = Source(ConnInt);
    CInstAllEdit* p = Constant(kInt);
    Link(pSource, 0, p, 0);
    pSource->m_int = 5;
    // Outside a fan-out the constant answers what it holds.
    EXPECT_EQ(0, PullInt(p));
    s.Synth().RaiseFanOut();
    EXPECT_EQ(5, PullInt(p));
    pSource->m_int = 6;
    const int pullsBefore = pSource->m_pulls;
    // Both pulls share one id on purpose. The first reads 6 from the source; the second is
    // answered from the held value, so m_pulls rises by one and not two.
    const uint32_t id = Id();
    EXPECT_EQ(6, p->R2L_GetInt(id, 0));
    EXPECT_EQ(6, p->R2L_GetInt(id, 0));     // the same id is answered at once
    EXPECT_EQ(pullsBefore + 1, pSource->m_pulls);
    // Pairs with RaiseFanOut above; left raised, later pulls would go on reading the input.
    s.Synth().LowerFanOut();
}

TEST_F(ConstantTest, MidiShowsChannelMessagesAndPassesEveryOne)
{
    CInstAllEdit* p = Constant(kString);
    CTestSink* pSink = Sink();
    Link(p, 0, pSink, 0);
    // This sends the first of the four triggers counted below; the three MIDI messages send the
    // others.
    Type(p, "before");

    MidiMessage noteOn(144, 1, 60, 100);
    p->L2R_MidiEvent(Id(), &noteOn, 0);
    EXPECT_STREQ("NOTEON note=60 vel=100 ch=1", p->GetText().GetString());
    // The data bytes are 0 and 64, and the text shows the second one alone, not a combined 14-bit
    // bend value.
    MidiMessage bend(224, 3, 0, 64);
    p->L2R_MidiEvent(Id(), &bend, 0);
    EXPECT_STREQ("PBEND bend=64 ch=3", p->GetText().GetString());
    // Poly pressure has no text of its own here: the constant keeps showing the bend, yet still
    // passes the message on with a trigger.
    MidiMessage polyPressure(160, 1, 60, 10);
    p->L2R_MidiEvent(Id(), &polyPressure, 0);
    EXPECT_STREQ("PBEND bend=64 ch=3", p->GetText().GetString());
    EXPECT_EQ(4, pSink->Count());

    // A timed MIDI event for input 0 arrives the same way; other inputs not.
    CTimedEventMIDI event(MidiMessage(128, 2, 61, 0));
    // The second argument is the input the event is for. Input 1 is ignored, so neither the text
    // nor the count of 4 changes until the same event arrives for input 0.
    p->T_Event(&event, 1);
    EXPECT_EQ(4, pSink->Count());
    p->T_Event(&event, 0);
    EXPECT_STREQ("NOTEOFF note=61 vel=0 ch=2", p->GetText().GetString());
    EXPECT_EQ(5, pSink->Count());
}

TEST_F(ConstantTest, ResizeKeepsABoxOfAtLeastOneAndMovesTheOutputs)
{
    CInstAllEdit* p = Constant(kFloat);
    p->Resize(5.0f, 4.0f);
    // The box is four narrower than the width given, and the output sits two to the right of the
    // box width: 5 gives 1 and 3, 20 gives 16 and 18.
    EXPECT_FLOAT_EQ(1.0f, p->GetBoxWidth());
    EXPECT_EQ(3, p->GetOutputAt(0)->GetXOffset());
    p->Resize(20.0f, 4.0f);
    EXPECT_FLOAT_EQ(16.0f, p->GetBoxWidth());
    EXPECT_EQ(18, p->GetOutputAt(0)->GetXOffset());
}

// ---- Saved records

namespace
{

// A typed text with the exact bytes its value takes in a record. The form depends on the type:
// four bytes for a Float or Int, one for a Boolean, a string for a String.
struct RecordCase
{
    int typeId;
    const char* typed;
    Bytes value;        // the value's bytes after the edit base's record
};

// Names the case in test listings.
void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.typeId << " " << Quoted(c.typed);
}

}

class ConstantRecords : public ConstantTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(ConstantRecords, SaveWidthPropertyRecordAndValueAndLoadBack)
{
    const RecordCase& c = GetParam();
    CInstAllEdit* p = Constant(c.typeId);
    p->SetCaption("k");
    Type(p, c.typed);
    const float width = c.typeId == kBoolean ? 6.0f : 10.0f;
    // Type id, position, caption; width, property flag 0, no binding; value.
    const Bytes expected = CBytes().I16(c.typeId).I16(4).I16(6).Str("k").F32(width).U8(0).U8(0)
                               .Append(c.value).Get();
    const Bytes saved = SaveRecord(p);
    EXPECT_EQ(expected, saved);

    CInstAllEdit* pCopy = Constant(c.typeId);
    // The first two bytes are the type id. They are left out because LoadRecord fills a component
    // that already has its type.
    LoadRecord(pCopy, Bytes(saved.begin() + 2, saved.end()), 131);
    EXPECT_EQ(p->GetText(), pCopy->GetText());
    // Saving the copy again also checks what GetText cannot show, such as the caption "k", which
    // the copy can only have from the record.
    EXPECT_EQ(saved, SaveRecord(pCopy));
}

INSTANTIATE_TEST_SUITE_P(Types, ConstantRecords, ::testing::Values(
    RecordCase { kFloat, "1.5", CBytes().F32(1.5f).Get() },
    RecordCase { kInt, "-3", CBytes().I32(-3).Get() },
    RecordCase { kBoolean, "True", CBytes().U8(1).Get() },
    RecordCase { kString, "hi", CBytes().Str("hi").Get() }), PrintedName());

TEST_F(ConstantTest, OlderRecordsKeepTheDefaultWidthOrReadNoBinding)
{
    // Version 3: one-byte positions, caption, then only the value.
    CInstAllEdit* pOld = Constant(kInt);
    // The record has no width, so the box keeps the default of 10 and the four bytes after the
    // caption are the value 42.
    LoadRecord(pOld, CBytes().U8(2).U8(3).Str("").I32(42).Get(), 3);
    EXPECT_FLOAT_EQ(10.0f, pOld->GetBoxWidth());
    EXPECT_STREQ("42", pOld->GetText().GetString());

    // Version 53: the width and the property flag, no binding byte.
    CInstAllEdit* p53 = Constant(kString);
    // The 1 after the width is the property flag, and the text follows directly. Were a binding
    // byte expected at this version, the start of the string would be taken for it.
    LoadRecord(p53, CBytes().U8(2).U8(3).Str("").F32(7.0f).U8(1).Str("x").Get(), 53);
    EXPECT_FLOAT_EQ(7.0f, p53->GetBoxWidth());
    EXPECT_STREQ("x", p53->GetText().GetString());
    EXPECT_TRUE(p53->HasPropertyPanel());
    // The flag made an (empty) binding: it is saved in the current form.
    const Bytes saved = SaveRecord(p53);
    // Width, flag 1, binding present, two zero counts for entries and positions, then the value.
    const Bytes tail = CBytes().F32(7.0f).U8(1).U8(1).I32(0).I32(0).Str("x").Get();
    // Must hold before the comparison below, which steps back tail.size() bytes from the end of
    // saved.
    ASSERT_GE(saved.size(), tail.size());
    EXPECT_EQ(tail, Bytes(saved.end() - long(tail.size()), saved.end()));
}

TEST_F(ConstantTest, ABindingRecordIsKeptAndWrittenInTheCurrentForm)
{
    // Version 55: two entries of six words without a count, no positions.
    CBytes entries;
    // Twelve different words, 0 to 11, so that a word lost or moved on the way shows in the
    // comparison.
    for (int i = 0; i < 12; i++)
        entries.I32(i);
    CInstAllEdit* p = Constant(kFloat);
    LoadRecord(p, CBytes().U8(0).U8(0).Str("").F32(10.0f).U8(1).U8(1).Append(entries.Get()).F32(2.0f).Get(),
               55);
    // The value lies behind the binding, so it reads as 2 only if the loader took exactly the 48
    // bytes of the two entries.
    EXPECT_FLOAT_EQ(2.0f, p->GetFloatValue());
    // The current form adds what the old one left implicit: a count of 2 before the entries and a
    // count of 0 for the positions after them.
    const Bytes data = CBytes().F32(10.0f).U8(1).U8(1).I32(2).Append(entries.Get()).I32(0).F32(2.0f).Get();
    const Bytes saved = SaveRecord(p);
    EXPECT_EQ(data, Bytes(saved.end() - long(data.size()), saved.end()));

    // A count that the record cannot hold fails the load.
    CInstAllEdit* pBad = Constant(kFloat);
    // The record ends right after the count of 100000. The load must throw and not go on with
    // entries that are not there.
    EXPECT_THROW(LoadRecord(pBad, CBytes().I16(0).I16(0).Str("").F32(10.0f).U8(0).U8(1).I32(100000).Get(), 131),
                 CArchiveException);
}

TEST_F(ConstantTest, BindingRecordsOfEachVersionGateLoadWhatTheyHold)
{
    // 54: two entries of four words; 58: six words and two positions, no
    // counts; 61: both counts. Each is written back in the full form.
    struct Case { int version; Bytes binding; Bytes full; };
    // Numbers the words from 1, so that a zero in the saved form can only be one that the loader
    // filled in.
    auto words = [](int count) { CBytes b; for (int i = 0; i < count; i++) b.I32(i + 1); return b.Get(); };
    // The eight words of version 54 in the full form: each entry of four is filled up with two
    // zero words, which moves 5 to 8 into the second entry.
    const Bytes fourWordEntries = CBytes().I32(1).I32(2).I32(3).I32(4).I32(0).I32(0)
                                      .I32(5).I32(6).I32(7).I32(8).I32(0).I32(0).Get();
    // Version 58 gains a count of 2 before its entries and another before its positions. Version
    // 61 has both counts already and comes back byte for byte.
    const Case cases[] =
    {
        { 54, words(8), CBytes().I32(2).Append(fourWordEntries).I32(0).Get() },
        { 58, CBytes().Append(words(12)).I16(3).I16(1).Get(),
          CBytes().I32(2).Append(words(12)).I32(2).I16(3).I16(1).Get() },
        { 61, CBytes().I32(1).Append(words(6)).I32(1).I16(7).Get(),
          CBytes().I32(1).Append(words(6)).I32(1).I16(7).Get() },
    };
    for (const Case& c : cases)
    {
        CInstAllEdit* p = Constant(kFloat);
        LoadRecord(p, CBytes().U8(0).U8(0).Str("").F32(10.0f).U8(1).U8(1).Append(c.binding).F32(2.5f).Get(),
                   c.version);
        EXPECT_FLOAT_EQ(2.5f, p->GetFloatValue()) << "version " << c.version << " read every byte";
        const Bytes data = CBytes().F32(10.0f).U8(1).U8(1).Append(c.full).F32(2.5f).Get();
        const Bytes saved = SaveRecord(p);
        ASSERT_GE(saved.size(), data.size());
        EXPECT_EQ(data, Bytes(saved.end() - long(data.size()), saved.end())) << "version " << c.version;
    }
}

// ---- Stream lanes

TEST(ConstantStreamTest, AFloatOnAStreamInputFillsAllFourLanes)
{
    // This test does not use the CDataTest fixture, so it registers the kinds itself before Place
    // asks for one.
    RegisterAllKinds(CInstFactory::Instance());
    CStreamHarness h;
    auto* p = dynamic_cast<CInstAllEdit*>(Place(h.Module(), kFloat, 2, 2));
    ASSERT_NE(nullptr, p);
    Type(p, "69");
    CTestStreamSink* pSink = h.AddSink();
    ASSERT_NE(nullptr, h.Link(p, 0, pSink, 0));
    // Compiled after the link is made, with 69 already typed, so the lanes must hold the value
    // without a further trigger.
    ASSERT_TRUE(h.Compile());
    EXPECT_EQ((CLanes { 69.0f, 69.0f, 69.0f, 69.0f }), h.SinkLanes(pSink));
    // A new value reaches the lanes with its trigger.
    Type(p, "-0.5");
    // There is no second Compile: the trigger sent by typing is enough to put the new value into
    // all four lanes.
    EXPECT_EQ((CLanes { -0.5f, -0.5f, -0.5f, -0.5f }), h.SinkLanes(pSink));
}
