// The code component's saved record: a byte-exact round trip, hand-made
// records of older versions (fields gated by version, stage renumbering,
// recompiles), the alternative code chosen by processor kind, exported
// records that run their saved code, loaded Events components that run
// their handlers, and the x87 rewriting of SSE2 conversions.
#include "CodeEditFixture.h"

#include "audio/Synth.h"
#include "audio/SynthLists.h"
#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/base/Exception.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// The bytes that write stores into an archive.
template <class F>
Bytes Stored(F write)
{
    // The archive is closed and destroyed in its own scope before the bytes are copied, so nothing
    // it may still buffer is missing from the result. The vector is a copy because the memory file
    // ends with this call.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// The result depends on the engine's state at the time of the call: the tests switch
// SetSaveAlternative or SetExporting on around it and off again before they save a record to
// compare with.
Bytes SaveRecord(CInstCodeEdit* p)
{
    return Stored([p](CArchive& ar) { p->SaveData(ar); });
}

// Loads the record, then reads one uint32 that must follow it.
void LoadRecord(CInstCodeEdit* p, Bytes bytes, int version, uint32_t* pAfter = nullptr)
{
    // The bytes were passed by value, so this buffer belongs to the call and outlives both the
    // file and the archive that read from it.
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    p->LoadData(ar, version);
    if (pAfter)
        ar >> *pAfter;
}

// Leaves out the source and the size, so two components can be compared by their compiled code
// alone. The component must already have a code object.
Bytes CodeBytes(CInstCodeEdit* p)
{
    return Stored([p](CArchive& ar) { p->GetCodeObject()->SaveBin(ar); });
}

// Sets the processor kind that the code component sees, whatever the machine really has. The old
// value is read before the new one is set, so scopes nest: an inner "none" gives way to the outer
// "true" again at its closing brace.
class CScopedSse2
{
public:
    explicit CScopedSse2(bool on) : m_saved(HasSSE2()) { SetHasSSE2(on); }
    ~CScopedSse2() { SetHasSSE2(m_saved); }

private:
    bool m_saved;
};

// A record of an older version written field by field, without code.
struct CHandMade
{
    // Used twice: it decides which fields MakeRecord writes, and it is the version handed to
    // LoadData. The two must agree or the fields fall out of step.
    int version;
    int kind;
    const char* source;
    const char* codeText;       // field 8
    // The source after loading, which differs from the stored one where stage numbers were moved
    // up.
    const char* expectedSource;
    // False for records before version 7, which hold no size; the component then keeps its initial
    // width of 20.
    bool sizeRead;
    // This flag and the next are the values expected in the engine's lists after the load, not
    // anything stored in the record.
    bool stagesRenumbered;
    bool codeRecompiled;
};

Bytes MakeRecord(const CHandMade& c)
{
    // The fields carry no names or lengths, so their order and version limits must match what
    // LoadData reads. One byte too many or too few would shift whatever follows.
    return Stored([&c](CArchive& ar)
    {
        if (c.version >= 25)
            ar << uint8_t(0);
        ar << CString(c.source);
        // The first float is the width that the test reads back as 30; it differs from the initial
        // 20 so that a skipped field shows.
        if (c.version >= 7)
            ar << 30.0f << 24.0f << uint8_t(0) << uint8_t(0);
        if (c.version >= 71)
            ar << CString(c.codeText);
        if (c.version >= 73)
            ar << uint8_t(1);
        if (c.version >= 86)
            ar << uint8_t(0);
        // The marker stands directly behind the last field. If the load stops early or reads too
        // far, the value read next is not this one.
        ar << uint32_t(0xC0DEC0DE);
    });
}
}

TEST_F(CodeEditFixture, RecordRoundTripIsByteExactAndRuns)
{
    CInstCodeEdit* p = AddCodeEdit(154, "streamin x; streamout y; float k=3; y = x * k;");
    // Resize takes the outer size, so the code area becomes 26 by 28 (30 - 4 and 30 - 2). Neither
    // is an initial value, so a size lost in the record would show in the byte comparison.
    p->Resize(30.0f, 30.0f);
    const Bytes saved = SaveRecord(p);

    CInstCodeEdit* pLoaded = AddCodeEdit(154);
    LoadRecord(pLoaded, saved, CurrentFileVersion());
    EXPECT_TRUE(pLoaded->IsCodeFromFile());
    // Has to follow a load before the connectors are used; the tests that go on to link or trigger
    // a loaded component call it first.
    pLoaded->AfterDuplicate();
    EXPECT_EQ(saved, SaveRecord(pLoaded));
    EXPECT_EQ(p->GetSource(), pLoaded->GetSource());
    EXPECT_EQ(2, pLoaded->GetOutputCount());
    EXPECT_EQ(CString("x"), pLoaded->GetInputAt(0)->GetName());

    // The source feeds 2 into x and k is 3, so each lane must show 6. Links start at output 1
    // because output 0 carries the listing.
    CInstCodeEdit* pSource = AddCodeEdit(154, "streamout s; s = 2;");
    m_h.Link(pSource, 1, pLoaded, 0);
    CTestStreamSink* pSink = m_h.AddSink();
    m_h.Link(pLoaded, 1, pSink, 0);
    ASSERT_TRUE(m_h.Compile());
    m_h.Run(1, 0);
    EXPECT_EQ((CLanes { 6.0f, 6.0f, 6.0f, 6.0f }), m_h.SinkLanes(pSink));

    // A damaged record fails the load with an error, not a crash.
    for (size_t cut : { size_t(1), saved.size() / 2, saved.size() - 1 })
    {
        // A new component for each cut, so that a load that stopped halfway leaves nothing behind
        // for the next. The cuts keep one byte, half the record, and everything but the last byte.
        CInstCodeEdit* pDamaged = AddCodeEdit(154);
        EXPECT_THROW(LoadRecord(pDamaged, Bytes(saved.begin(), saved.begin() + long(cut)), 131), CException) << cut;
    }
}

TEST_F(CodeEditFixture, OlderRecordsLoadByTheirVersion)
{
    // The versions lie in pairs around the limits in MakeRecord, such as 6 and 7 for the size or
    // 70 and 71 for the code text. Renumbering also closes the gap before the number: "stage 1"
    // becomes "stage2", and "stage (1)" becomes "stage(2)". Stage 0 and a stage named in a comment
    // stay as they are. Version 113 is the one row that reports no recompile.
    const CHandMade cases[] = {
        { 6, 22, "streamout y; stage 1;", "", "streamout y; stage2;", false, true, true },
        { 7, 22, "streamout y;", "", "streamout y;", true, false, true },
        { 24, 154, "streamout y; stage (1) { y = 1; }", "", "streamout y; stage(2) { y = 1; }", true, true, true },
        { 25, 154, "streamout y; y = 1;", "", "streamout y; y = 1;", true, false, true },
        { 70, 22, "streamout y; stage1;", "", "streamout y; stage2;", true, true, true },
        { 71, 22, "streamout y;", "streamout y;", "streamout y;", true, false, true },
        { 72, 154, "streamout y; stage(1) { y = 1; } stage(1) { y = 2; }", "",
          "streamout y; stage(2) { y = 1; } stage(2) { y = 2; }", true, true, true },
        { 73, 154, "streamout y; y = 1;", "", "streamout y; y = 1;", true, false, true },
        { 85, 22, "streamout y; stage 0;", "", "streamout y; stage 0;", true, false, true },
        { 86, 22, "streamout y;", "", "streamout y;", true, false, true },
        { 112, 154, "streamout y; y = 1; // stage 1", "", "streamout y; y = 1; // stage 1", true, false, true },
        { 113, 22, "streamout y; stage1;", "streamout y; stage1;", "streamout y; stage1;", true, false, false },
    };
    // Fixed for the whole table, so the results do not depend on the machine that runs the test.
    CScopedSse2 sse2(true);
    for (const CHandMade& c : cases)
    {
        // The rows share one engine, and its flags would carry over: version 6 sets the renumbered
        // flag, while version 7 expects it to be clear.
        m_h.Synth().GetLists().Reset();
        CInstCodeEdit* p = AddCodeEdit(c.kind);
        uint32_t after = 0;
        LoadRecord(p, MakeRecord(c), c.version, &after);
        EXPECT_EQ(0xC0DEC0DEu, after) << c.version << " read exactly its fields";
        EXPECT_EQ(CString(c.expectedSource), p->GetSource()) << c.version;
        EXPECT_EQ(c.sizeRead ? 30.0f : 20.0f, p->GetCodeWidth()) << c.version;
        EXPECT_EQ(c.stagesRenumbered, m_h.Synth().GetLists().AreStagesRenumbered()) << c.version;
        EXPECT_EQ(c.codeRecompiled, m_h.Synth().GetLists().IsCodeRecompiled()) << c.version;
        // Holds for version 113 too, though it reports no recompile: none of these records
        // contains code.
        EXPECT_FALSE(p->IsCodeFromFile()) << c.version;
        p->AfterDuplicate();
        ASSERT_NE(nullptr, p->GetCodeObject()) << c.version;
        EXPECT_EQ(2, p->GetOutputCount()) << c.version << ": the rebuilt code's output";
    }
}

TEST_F(CodeEditFixture, AlternativeCodeIsChosenByProcessorKind)
{
    CScopedSse2 sse2(true);
    CInstCodeEdit* p = AddCodeEdit(154, "streamin x; streamout y; y = int(x);");
    const Bytes plain = SaveRecord(p);
    m_h.Synth().SetSaveAlternative(true);
    const Bytes withAlternative = SaveRecord(p);
    // Switched off again at once, because the later SaveRecord calls are compared with the plain
    // record.
    m_h.Synth().SetSaveAlternative(false);
    ASSERT_GT(withAlternative.size(), plain.size());

    // The code for the other kind is what a compile on it gives.
    CInstCodeEdit* pX87 = nullptr;
    {
        // The reference is compiled while SSE2 is reported as missing. The pointer is declared
        // outside the scope because its code and text are compared further down.
        CScopedSse2 none(false);
        pX87 = AddCodeEdit(154, "streamin x; streamout y; y = int(x);");
    }
    const Bytes x87Code = CodeBytes(pX87);

    CInstCodeEdit* pOnSse2 = AddCodeEdit(154);
    LoadRecord(pOnSse2, withAlternative, 131);
    EXPECT_TRUE(pOnSse2->IsCodeFromFile());
    // Saving again without the alternative must give the plain record byte for byte, which it
    // could not if the load had taken the second code.
    EXPECT_EQ(plain, SaveRecord(pOnSse2)) << "SSE2 keeps the first code";
    {
        CScopedSse2 none(false);
        CInstCodeEdit* pOnX87 = AddCodeEdit(154);
        LoadRecord(pOnX87, withAlternative, 131);
        EXPECT_TRUE(pOnX87->IsCodeFromFile());
        EXPECT_EQ(x87Code, CodeBytes(pOnX87)) << "no SSE2: the alternative is the code";

        // Saved with SSE2 and no alternative: compiled again for this one.
        m_h.Synth().GetLists().Reset();
        CInstCodeEdit* pRecompiled = AddCodeEdit(154);
        // The same record loads as it stands with SSE2, but here its one code is for the wrong
        // processor kind, so the code has to come from the source.
        LoadRecord(pRecompiled, plain, 131);
        EXPECT_FALSE(pRecompiled->IsCodeFromFile());
        EXPECT_TRUE(m_h.Synth().GetLists().IsCodeRecompiled());
        EXPECT_EQ(pX87->GetCodeText(), pRecompiled->GetCodeText());
    }

    // Without an engine field 11 is still read, so what follows stays in step.
    std::unique_ptr<CInstCodeEdit> pLoose(new CInstCodeEdit(nullptr, nullptr, nullptr, 0, 0));
    // This component is built directly and not by the factory from a kind, so its mode is set by
    // hand. No module holds it, hence the unique_ptr.
    pLoose->SetMode(CInstCodeEdit::modeCode);
    Bytes followed = withAlternative;
    // The low byte comes first, so DE C0 DE C0 reads back as 0xC0DEC0DE.
    for (uint8_t b : { 0xDE, 0xC0, 0xDE, 0xC0 })
        followed.push_back(b);
    uint32_t after = 0;
    LoadRecord(pLoose.get(), followed, 131, &after);
    EXPECT_EQ(0xC0DEC0DEu, after);
}

TEST_F(CodeEditFixture, ExportedRecordRunsItsSavedCode)
{
    CInstCodeEdit* p = AddCodeEdit(154, "streamout y; y = 5;");
    m_h.Synth().SetExporting(true);
    const Bytes exported = SaveRecord(p);
    CInstCodeEdit* pLoaded = AddCodeEdit(154);
    LoadRecord(pLoaded, exported, 131);
    // The flag stays on over both the save and the load. It must be off before the last SaveRecord
    // below, which makes the full record for the size comparison.
    m_h.Synth().SetExporting(false);
    EXPECT_TRUE(pLoaded->GetSource().IsEmpty());
    EXPECT_TRUE(pLoaded->GetCodeText().IsEmpty());
    // With source and assembly text both empty, nothing is left to compile: the 5 at the sink can
    // come only from the saved code.
    pLoaded->AfterDuplicate();
    CTestStreamSink* pSink = m_h.AddSink();
    m_h.Link(pLoaded, 1, pSink, 0);
    ASSERT_TRUE(m_h.Compile());
    m_h.Run(1, 0);
    EXPECT_EQ((CLanes { 5.0f, 5.0f, 5.0f, 5.0f }), m_h.SinkLanes(pSink));
    EXPECT_LT(exported.size(), SaveRecord(p).size()) << "no source and no assembly text";
}

TEST_F(CodeEditFixture, LoadedEventsComponentRunsItsHandlers)
{
    CInstCodeEdit* p = AddCodeEdit(155, "floatin g; floatout level; g.trigger() { level = 0.25; }");
    CInstCodeEdit* pLoaded = AddCodeEdit(155);
    LoadRecord(pLoaded, SaveRecord(p), 131);
    pLoaded->AfterDuplicate();
    ASSERT_EQ(1, pLoaded->GetInputCount());
    // The trigger enters at the input that the loaded declarations made, and its handler sets the
    // variable shown by output 1. 0.25 is exact in binary, so a plain comparison will do.
    pLoaded->L2R_TriggerId(pLoaded->NewTriggerId(), 0);
    EXPECT_EQ(0.25f, pLoaded->R2L_GetFloat(1, 1));
}

struct CRewriteCase
{
    const char* source;
    // An empty string stands for a source without any conversion. A source whose conversion is
    // left alone comes back whole instead.
    const char* expected;
};

TEST_F(CodeEditFixture, RewriteWithoutSse2)
{
    // A rewritten conversion goes through memory one lane at a time, from 0 to 3. A register
    // source is first stored in a temporary, while a memory source such as buf is read in place.
    // The result is gathered in a temporary and moved to the destination register at the end. In
    // the last row a tab follows the name instead of a space, and the text comes back unchanged.
    const CRewriteCase cases[] = {
        { "cvtps2dq xmm0,xmm1;",
          "movaps vqIntVarTemp,xmm1; movaps vqIntVarTemp2,xmm0; fld vqIntVarTemp[0]; fistp vqIntVarTemp2[0]; "
          "fld vqIntVarTemp[1]; fistp vqIntVarTemp2[1]; fld vqIntVarTemp[2]; fistp vqIntVarTemp2[2]; "
          "fld vqIntVarTemp[3]; fistp vqIntVarTemp2[3]; movaps xmm0,vqIntVarTemp2;" },
        { "cvtdq2ps xmm2, buf;",
          "movaps vqIntVarTemp,xmm2; fild buf[0]; fstp vqIntVarTemp[0]; fild buf[1]; fstp vqIntVarTemp[1]; "
          "fild buf[2]; fstp vqIntVarTemp[2]; fild buf[3]; fstp vqIntVarTemp[3]; movaps xmm2,vqIntVarTemp;" },
        { "movaps xmm0,a;", "" },
        // A destination that is no register drops the conversion; the one
        // after it is still rewritten.
        { "cvtps2dq buf,xmm0; cvtps2dq buf,xmm1;", "; ;" },
        // No ";" after it: left as it stands, and the rewriting ends.
        { "cvtps2dq xmm0,xmm1", "cvtps2dq xmm0,xmm1" },
        { "cvtdq2ps\txmm0,xmm1; cvtdq2ps", "cvtdq2ps\txmm0,xmm1; cvtdq2ps" },
    };
    for (const CRewriteCase& c : cases)
    {
        CInstCodeEdit* p = AddCodeEdit(22);
        p->SetCode(c.source);
        EXPECT_EQ(CString(c.expected), p->RewriteWithoutSse2()) << c.source;
    }
}
