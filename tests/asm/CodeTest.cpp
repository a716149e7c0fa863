// CCode: relocation patching, wave-table references, cloning, the text dump,
// the event-code operations and the static-code export.
#include "asm/Code.h"
#include "asm/WaveTables.h"
#include "platform/base/Exception.h"
#include "platform/thread/MainLoop.h"
#include "platform/window/Clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
uint32_t Le32(const uint8_t* p)
{
    // The patched fields may start at any byte, so the value is copied out instead of read through
    // a cast pointer.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A code with 16 bytes of code in every stage, each byte 0xEE.
std::unique_ptr<CCode> FilledCode()
{
    auto pCode = std::make_unique<CCode>(nullptr, 16, 16, 16, 16);
    for (int s = 0; s < CODE_STAGE_COUNT; s++)
    {
        // A filler that differs from the addresses used in the tests: a field that was not patched
        // still reads 0xEEEEEEEE.
        std::memset(pCode->GetStage(s), 0xEE, 16);
        pCode->SetStageSize(s, 16);
    }
    return pCode;
}

// Sets the three table addresses, which the whole process shares, to known values and restores
// them afterwards.
class CWaveTableAddresses : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int t = 1; t <= 3; t++)
        {
            m_saved[t] = GetWaveTableAddress(t);
            // Gives 0x01000010, 0x02000010 and 0x03000010, so the top byte tells which table was
            // written into a field.
            SetWaveTableAddress(t, 0x01000000u * static_cast<uint32_t>(t) + 0x10);
        }
    }
    void TearDown() override
    {
        for (int t = 1; t <= 3; t++)
            SetWaveTableAddress(t, m_saved[t]);
    }
    uint32_t m_saved[4] = {};
};
}

namespace
{
// Records what the code asks of its owner.
class CRecordingOwner : public CCodeOwner
{
public:
    // Output names by index. A name may occur more than once, which is what the trigger test
    // needs.
    std::vector<CString> m_outputs;
    std::vector<std::pair<int, uint32_t>> m_triggers;     // (output, trigger id)
    std::vector<std::pair<int, int>> m_midi;              // (output, status)
    // Goes up by one with each request, so a test can tell whether two outputs got their own ids
    // or shared one.
    uint32_t m_nextId = 100;

    int GetOutputCount() const override { return static_cast<int>(m_outputs.size()); }
    CString GetOutputName(int outIndex) const override { return m_outputs[static_cast<size_t>(outIndex)]; }
    uint32_t NewTriggerId() override { return m_nextId++; }
    void SendTriggerOut(int outIndex, uint32_t triggerId) override { m_triggers.emplace_back(outIndex, triggerId); }
    void SendMidiOut(int outIndex, uint32_t /*triggerId*/, uint8_t status) override { m_midi.emplace_back(outIndex, status); }
};

// The runner is set as a plain function with no place for test data, so what it was given is kept
// in globals. A test clears the list before it runs anything.
std::vector<CString> g_ranCodes;
CCode* g_pRanWith = nullptr;

void RecordRun(const CString& code, CCode* pContext)
{
    g_ranCodes.push_back(code);
    g_pRanWith = pContext;
}
}

TEST(CodeVars, SetVarAddressPatchesEverySiteWithLaneOffset)
{
    // AddReference takes offset, aux and stage. Patching writes address + 4 * aux as 32 bits at
    // the offset, so aux 3 with address 0x1000 gives 0x100C.
    auto pCode = FilledCode();
    CVar* pVar = pCode->AddVar(std::make_unique<CVarFloat>("x", 0));
    pVar->AddReference(2, 3, 1);     // aux 3: address + 12
    pVar->AddReference(8, 0, 3);     // a second stage
    pVar->AddReference(12, 1, 0);    // the last field that fits
    pVar->AddReference(13, 0, 2);    // would run past the code: skipped
    pVar->AddReference(0, 0, 7);     // no such stage: skipped
    pCode->SetVarAddress("x", 0x1000);

    EXPECT_EQ(0x1000, pVar->m_address);
    EXPECT_EQ(0x100Cu, Le32(pCode->GetStage(1) + 2));
    EXPECT_EQ(0x1000u, Le32(pCode->GetStage(3) + 8));
    EXPECT_EQ(0x1004u, Le32(pCode->GetStage(0) + 12));
    // A field at offset 13 would need bytes 13 to 16 of a 16-byte stage. It is skipped whole: not
    // even the three bytes that would fit are written.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(0xEE, pCode->GetStage(2)[i]) << "stage 2 byte " << i;

    // An unknown name changes nothing.
    pCode->SetVarAddress("y", 0x2000);
    EXPECT_EQ(0x100Cu, Le32(pCode->GetStage(1) + 2));
}

TEST(CodeVars, FindVarTakesTheFirstOfEqualNames)
{
    CCode code(nullptr, 0, 0, 0, 0);
    CVar* pFirst = code.AddVar(std::make_unique<CVarFloat>("a", 1));
    // The kind plays no part in the search, so this integer stays hidden behind the float of the
    // same name. Case does count: "A" is a name of its own.
    code.AddVar(std::make_unique<CVarInt>("a", 2));
    code.AddVar(std::make_unique<CVarFloat>("A", 3));
    EXPECT_EQ(pFirst, code.FindVar("a"));
    EXPECT_EQ(nullptr, code.FindVar("b"));
    // Equal names are not refused or merged, so the count includes the hidden variable.
    EXPECT_EQ(3, code.GetVarCount());
}

TEST(CodeVars, FirstOfNameAnswersWhatFindVarAnswers)
{
    // Distinct names answer the variable itself; a name repeated later
    // (also one added after the first question, also in a copy) answers
    // its first variable, as the assembler's relocations do.
    CCode code(nullptr, 0, 0, 0, 0);
    CVar* pA = code.AddVar(std::make_unique<CVarFloat>("a", 1));
    CVar* pB = code.AddVar(std::make_unique<CVarFloat>("b", 2));
    // Asked before the repeated name is added, on purpose: an answer kept from this call must not
    // survive the AddVar below.
    EXPECT_EQ(pB, code.GetFirstOfName(1));
    EXPECT_TRUE(code.VarNamesDistinct());
    code.AddVar(std::make_unique<CVarInt>("a", 3));
    EXPECT_FALSE(code.VarNamesDistinct());
    // Index 2 is the second "a", and its first namesake is index 0.
    EXPECT_EQ(pA, code.GetFirstOfName(2));
    EXPECT_EQ(pB, code.GetFirstOfName(1));
    std::unique_ptr<CCode> pClone = code.Clone(nullptr);
    // The clone has to answer with its own variables. A pointer into the original would dangle
    // once the original is gone.
    EXPECT_EQ(pClone->GetVar(0), pClone->GetFirstOfName(2));
    EXPECT_EQ(pClone->GetVar(1), pClone->GetFirstOfName(1));
}

TEST(CodeVars, CopiesShareRelocationsUntilOneAddsAnother)
{
    CVarFloat original("x", 1);
    original.AddReference(4, 1, 2);
    std::unique_ptr<CVar> pCopy = original.Clone();
    // Copy and original each add a second relocation, the copy first. Both counts must be 2, and
    // neither may see the other's entry at index 1.
    pCopy->AddReference(9, 0, 1);
    original.AddReference(12, 3, 3);
    ASSERT_EQ(2, original.GetReferenceCount());
    ASSERT_EQ(2, pCopy->GetReferenceCount());
    EXPECT_EQ(12u, original.GetReferenceOffset(1));
    EXPECT_EQ(3, original.GetReferenceStage(1));
    EXPECT_EQ(9u, pCopy->GetReferenceOffset(1));
    EXPECT_EQ(1, pCopy->GetReferenceStage(1));
    // The relocation from before the copy is still there on the copy's side.
    EXPECT_EQ(1, pCopy->GetReferenceAux(0));
    // Two relocations have the indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_THROW(pCopy->GetReferenceOffset(2), CInvalidArgException);
}

TEST(CodeStages, CapacityBoundsTheSize)
{
    // Capacities for stages 0 to 3 in that order, so stage 2 is the one with 8 bytes.
    CCode code(nullptr, 4, 0, 8, 1);
    EXPECT_EQ(8, code.GetStageCapacity(2));
    EXPECT_NE(nullptr, code.GetStage(1));     // capacity + 1 bytes, even for 0
    // A size equal to the capacity is allowed; one byte more throws.
    code.SetStageSize(2, 8);
    EXPECT_THROW(code.SetStageSize(2, 9), CInvalidArgException);
    EXPECT_THROW(code.GetStageSize(4), CInvalidArgException);

    uint8_t outside[10] = {};
    // A code made without capacities has no buffers at all, unlike one made with a capacity of 0.
    CCode borrowed;
    EXPECT_EQ(nullptr, borrowed.GetStage(1));
    // The code uses the caller's memory in place instead of copying it. This array is on the
    // stack, so the code must not free it, and it has to outlive the attachment.
    borrowed.AttachStage(1, outside + 2, 8);
    EXPECT_EQ(outside + 2, borrowed.GetStage(1));
    borrowed.DetachStage(1);
    EXPECT_EQ(nullptr, borrowed.GetStage(1));
}

TEST_F(CWaveTableAddresses, TableReferenceCodesByStage)
{
    CCode code(nullptr, 0, 0, 0, 0);
    // The code is a stage base plus the table number: 0 for stage 1, 50 for stage 2, 100 for stage
    // 3. Sawtooth is table 2, so stage 2 gives 52. An unknown name counts as table 0 and is still
    // recorded, here as 100.
    code.AddTableReference("sawtooth", 8, 2);
    code.AddTableReference("bogus", 4, 3);
    code.AddTableReference("sine", 1, 1);
    code.AddTableReference("triangle", 6, 0);
    code.AddTableReference("sine", 6, 4);    // no such stage: not recorded
    ASSERT_EQ(3, code.m_tableRefCodes.GetSize());
    EXPECT_EQ(52, code.m_tableRefCodes[0]);
    EXPECT_EQ(100, code.m_tableRefCodes[1]);
    EXPECT_EQ(1, code.m_tableRefCodes[2]);
    EXPECT_EQ(8u, code.m_tableRefOffsets[0]);
    // Stage 0 has a list of its own, so its codes need no base: triangle is plain 3.
    ASSERT_EQ(1, code.m_initTableRefCodes.GetSize());
    EXPECT_EQ(3, code.m_initTableRefCodes[0]);
    EXPECT_EQ(6u, code.m_initTableRefOffsets[0]);
}

TEST_F(CWaveTableAddresses, PatchWritesEachTableAtItsStage)
{
    auto pCode = FilledCode();
    pCode->AddTableReference("sawtooth", 8, 2);
    pCode->AddTableReference("triangle", 8, 3);
    // Offsets 0 and 12 are the first and last places where four bytes fit in a 16-byte stage.
    pCode->AddTableReference("sine", 0, 1);
    pCode->AddTableReference("sine", 12, 0);
    pCode->AddTableReference("bogus", 4, 3);     // code 100: patches nothing
    pCode->PatchTableReferences();
    EXPECT_EQ(GetWaveTableAddress(waveTableSawtooth), Le32(pCode->GetStage(2) + 8));
    EXPECT_EQ(GetWaveTableAddress(waveTableTriangle), Le32(pCode->GetStage(3) + 8));
    EXPECT_EQ(GetWaveTableAddress(waveTableSine), Le32(pCode->GetStage(1)));
    EXPECT_EQ(GetWaveTableAddress(waveTableSine), Le32(pCode->GetStage(0) + 12));
    // Offset 4 belongs to the unknown name. Its neighbour at offset 8 was patched, so this also
    // shows that the write did not spread downwards.
    EXPECT_EQ(0xEEEEEEEEu, Le32(pCode->GetStage(3) + 4));
}

TEST(CodeClone, ExactBuffersVariablesAndNamesButNoTablesOrEvents)
{
    // Far more room than the 3 to 6 bytes used below, so that a copied capacity can be told from
    // one cut to the size.
    CCode code(nullptr, 40, 40, 40, 40);
    code.m_inNames.Add("in0");
    code.m_inTypes.Add(39);
    code.m_outNames.Add("out0");
    code.m_outTypes.Add(5);
    code.AddVar(std::make_unique<CVarDouble>("d", 2.5))->AddReference(1, 0, 1);
    code.AddVar(std::make_unique<CVarFloat>("f", 1.5f));
    for (int s = 0; s < CODE_STAGE_COUNT; s++)
    {
        // The high digit is the stage and the low digit the position, so stages copied in the
        // wrong order would not compare equal.
        for (int i = 0; i < 3 + s; i++)
            code.GetStage(s)[i] = static_cast<uint8_t>(16 * s + i);
        code.SetStageSize(s, 3 + s);
    }
    // From here on come the parts that a clone starts without: table references, handlers, event
    // variables and event source.
    code.AddTableReference("sine", 0, 1);
    code.AddHandler("in", "trigger", "x=1;");
    code.SetEventVar("v", 2.0f);
    code.m_eventCode = "source";

    // Declared before the clone so that it is destroyed after it; the clone keeps a pointer to its
    // owner.
    CRecordingOwner owner;
    std::unique_ptr<CCode> pClone = code.Clone(&owner);
    EXPECT_EQ(&owner, pClone->GetOwner());
    EXPECT_EQ("in0", pClone->m_inNames[0]);
    EXPECT_EQ(5, pClone->m_outTypes[0]);
    ASSERT_EQ(2, pClone->GetVarCount());
    // The variables are copies, so changing an address or value in one code leaves the other
    // alone.
    EXPECT_NE(code.GetVar(0), pClone->GetVar(0));
    auto* pDouble = dynamic_cast<CVarDouble*>(pClone->GetVar(0));
    ASSERT_NE(nullptr, pDouble);
    EXPECT_EQ(2.5, pDouble->m_value);
    EXPECT_EQ(1, pDouble->GetReferenceCount());
    for (int s = 0; s < CODE_STAGE_COUNT; s++)
    {
        EXPECT_EQ(3 + s, pClone->GetStageSize(s));
        // The clone's capacity is the size in use, not the original's 40. There is no room to grow
        // in it: setting a larger stage size throws.
        EXPECT_EQ(3 + s, pClone->GetStageCapacity(s));
        EXPECT_EQ(0, std::memcmp(code.GetStage(s), pClone->GetStage(s), static_cast<size_t>(3 + s)));
    }
    EXPECT_EQ(0, pClone->m_tableRefCodes.GetSize());
    EXPECT_EQ(0, pClone->GetHandlerCount());
    EXPECT_EQ(0, pClone->GetEventVarCount());
    EXPECT_TRUE(pClone->m_eventCode.IsEmpty());
}

TEST(CodeDump, ListsConnectorsVariablesAndStagesInRunningOrder)
{
    CCode code(nullptr, 12, 2, 1, 0);
    code.m_inNames.Add("in0");
    code.m_inTypes.Add(39);
    code.m_outNames.Add("out0");
    code.m_outTypes.Add(44);
    // Shows up in the dump as "1.3,", stage before offset. The aux value is not printed.
    code.AddVar(std::make_unique<CVarFloat>("g", 0.5f))->AddReference(3, 0, 1);
    // Twelve bytes are more than the ten that go on one line, so the dump breaks after F9 and
    // labels the second line with the decimal offset 010.
    for (int i = 0; i < 12; i++)
        code.GetStage(0)[i] = static_cast<uint8_t>(0xF0 + i);
    code.SetStageSize(0, 12);
    // The dump follows the running order, in which index 2 comes before index 1, and numbers its
    // headings by that order. These two bytes therefore appear under "stage2", and the single byte
    // of index 2 under "stage1".
    code.GetStage(1)[0] = 0x0F;
    code.GetStage(1)[1] = 0xA0;
    code.SetStageSize(1, 2);
    code.GetStage(2)[0] = 0x01;
    code.SetStageSize(2, 1);

    const char* expected =
        "----- inputs -----\r\ntype=39 name=in0\r\n"
        "----- outputs -----\r\ntype=44 name=out0\r\n"
        "----- vars -----\r\ng=0.500000\r\n  1.3,\r\n"
        "----- stageInit -----\r\nsize=12"
        "\r\n000--F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 \r\n010--FA FB "
        "\r\n----- stage1 -----\r\nsize=1\r\n000--01 "
        "\r\n----- stage2 -----\r\nsize=2\r\n000--0F A0 "
        "\r\n----- stage3 -----\r\nsize=0";
    EXPECT_STREQ(expected, code.DumpText());
}

TEST(CodeEvents, TriggersAndMidiGoOutOfEveryOutputOfTheName)
{
    CRecordingOwner owner;
    owner.m_outputs = { "out", "other", "out" };
    CCode code(&owner, 0, 0, 0, 0);
    // The name matches outputs 0 and 2. Each gets a trigger with a fresh id, 100 and 101, and
    // "other" between them gets nothing.
    code.SendTrigger("out");
    ASSERT_EQ(2u, owner.m_triggers.size());
    EXPECT_EQ(std::make_pair(0, 100u), owner.m_triggers[0]);
    EXPECT_EQ(std::make_pair(2, 101u), owner.m_triggers[1]);
    // The status is cut to one byte on its way out: 0x190 arrives as 0x90.
    code.SendMidi("other", 0x190);
    ASSERT_EQ(1u, owner.m_midi.size());
    EXPECT_EQ(std::make_pair(1, 0x90), owner.m_midi[0]);
    code.SendTrigger("none");
    EXPECT_EQ(2u, owner.m_triggers.size());

    CCode orphan;
    orphan.SendTrigger("out");     // no owner: nothing happens
}

TEST(CodeEvents, HandlersRunThroughTheInterpreter)
{
    CCode code(nullptr, 0, 0, 0, 0);
    code.m_eventGlobalCode = "trigin a;";
    code.AddHandler("a", "trigger", "x=1;");
    code.AddHandler("a", "midievent", "y=2;");
    // A second handler for the same input and event is kept and listed in the text, but the search
    // stops at the first, so its code does not run.
    code.AddHandler("a", "trigger", "never;");
    EXPECT_EQ("x=1;", code.FindHandlerCode("a", "trigger"));
    EXPECT_EQ("", code.FindHandlerCode("b", "trigger"));
    EXPECT_EQ("trigin a;\r\n***** a.trigger *****\r\nx=1;\r\n***** a.midievent *****\r\ny=2;"
              "\r\n***** a.trigger *****\r\nnever;",
              code.GetEventCodeText());

    // The runner is shared by the whole process. It is put back before the first ASSERT, because a
    // failing ASSERT leaves the test at once and would skip anything after it.
    const EventCodeRunner saved = GetEventCodeRunner();
    SetEventCodeRunner(&RecordRun);
    g_ranCodes.clear();
    code.RunTrigger("a");
    // The arguments are status, channel and the two data bytes. Status and data are cut to eight
    // bits, so 0x1B0 becomes 0xB0 and 300 becomes 44.
    code.RunMidi("a", 0x1B0, 3, 64, 300);
    // There is no handler for "b", yet the runner is still called, with an empty text. That is the
    // third entry checked below.
    code.RunTrigger("b");
    SetEventCodeRunner(saved);
    ASSERT_EQ(3u, g_ranCodes.size());
    EXPECT_EQ("x=1;", g_ranCodes[0]);
    EXPECT_EQ("y=2;", g_ranCodes[1]);
    EXPECT_EQ("", g_ranCodes[2]);
    // The code passes itself as the context, which is how the event code reaches the midi fields
    // checked next.
    EXPECT_EQ(&code, g_pRanWith);
    EXPECT_EQ(0xB0, code.m_midiStatus);
    EXPECT_EQ(3, code.m_midiChannel);
    EXPECT_EQ(64, code.m_midiData1);
    EXPECT_EQ(300 & 0xFF, code.m_midiData2);

    code.ClearHandlers();
    EXPECT_EQ(0, code.GetHandlerCount());
}

TEST(CodeEvents, EventVariablesAppearOnFirstAssignment)
{
    CCode code;
    // Asking for a variable that was not set gives 0 and is no error.
    EXPECT_EQ(0.0f, code.GetEventVar("v"));
    code.SetEventVar("v", 1.5f);
    code.SetEventVar("w", 2.5f);
    // Assigns to the variable that is already there, so the count stays at 2.
    code.SetEventVar("v", -1.0f);
    EXPECT_EQ(2, code.GetEventVarCount());
    EXPECT_EQ(-1.0f, code.GetEventVar("v"));
    EXPECT_EQ(2.5f, code.FindEventVar("w")->GetValue());
    EXPECT_EQ(nullptr, code.FindEventVar("V"));
}

TEST(CodeStaticSource, ExportedTextRebuildsTheCode)
{
    CCode code(nullptr, 0, 45, 1, 0);
    code.m_inNames.Add("in0");
    code.m_inTypes.Add(39);
    CVar* pVar = code.AddVar(std::make_unique<CVarFloat>("g", 0.25f));
    // The export writes stage, offset, aux, so this becomes "1:3:2". The relocation below lies
    // past the single byte of stage 2 and is still exported as "2:40:0": the text repeats the
    // numbers as they are.
    pVar->AddReference(3, 2, 1);
    pVar->AddReference(40, 0, 2);
    // Multiples of five make the place in the hex text easy to check: bytes 0 to 2 are 00 05 0A,
    // and byte 40 is 200, or C8. The largest, 44 * 5 = 220, still fits in a byte.
    for (int i = 0; i < 45; i++)
        code.GetStage(1)[i] = static_cast<uint8_t>(i * 5);
    code.SetStageSize(1, 45);
    code.GetStage(2)[0] = 0xAB;
    code.SetStageSize(2, 1);

    const CString text = code.ExportStaticSource("Gain");
    EXPECT_EQ(0, text.Find("//----- Gain -----\r\n\t\t\tm_pStaticCode=new CCode();\r\n"
                           "\t\t\tCString sInputs=\"39:in0,\";\r\n\t\t\tCString sOutputs=\"\";\r\n"));
    EXPECT_NE(-1, text.Find("\t\t\tsVar=\"g,0.250000,1:3:2,2:40:0,\";\r\n\t\t\tm_pStaticCode->AddSVar(sVar);\r\n"));
    EXPECT_NE(-1, text.Find("\t\t\tCString sCode1=\"\";\r\n\t\t\tsCode1+=\"00050A"));
    EXPECT_NE(-1, text.Find("\";\r\n\t\t\tsCode1+=\"C8CD"));     // byte 40 starts a new line
    // A stage without code is exported too, as an empty string with its call.
    EXPECT_NE(-1, text.Find("\t\t\tCString sCode3=\"\";\r\n\t\t\tm_pStaticCode->AddSCode3(sCode3);\r\n"));

    // Makes the calls that the exported text would make. The code starts without buffers, so
    // AddSCode1 and AddSCode2 have to provide them from the length of the hex text.
    CCode rebuilt;
    rebuilt.AddSVar("g,0.250000,1:3:2,2:40:0,");
    CString hex;
    for (int i = 0; i < 45; i++)
        hex.AppendFormat("%.2X", code.GetStage(1)[i]);
    rebuilt.AddSCode1(hex);
    rebuilt.AddSCode2("AB");
    ASSERT_EQ(1, rebuilt.GetVarCount());
    // The text form of a variable includes its relocations, so one comparison covers name, value
    // and both sites.
    EXPECT_EQ(code.GetVar(0)->GetString(), rebuilt.GetVar(0)->GetString());
    EXPECT_EQ(45, rebuilt.GetStageSize(1));
    EXPECT_EQ(0, std::memcmp(code.GetStage(1), rebuilt.GetStage(1), 45));
    EXPECT_EQ(0xAB, rebuilt.GetStage(2)[0]);
}

TEST(CodeStaticSource, ExportGoesToTheClipboardAndAnEmptyTextLeavesItAlone)
{
    ASSERT_TRUE(InitMainThread());          // the clipboard is the main thread's
    // No stage size is set, so both stages are empty, but the exported text is not: it still has
    // the name and the calls.
    CCode code(nullptr, 0, 4, 1, 0);
    const CString text = code.ExportStaticSource("Gain");
    // A known text goes in first, because a refused copy can be told from one that cleared the
    // clipboard only if something was there before.
    ASSERT_TRUE(SetClipboardText("kept"));
    EXPECT_FALSE(CCode::CopyTextToClipboard(""));
    CString clip;
    ASSERT_TRUE(GetClipboardText(&clip));
    EXPECT_STREQ("kept", clip.GetString());
    EXPECT_TRUE(CCode::CopyTextToClipboard(text));
    ASSERT_TRUE(GetClipboardText(&clip));
    EXPECT_STREQ(text.GetString(), clip.GetString());
}
