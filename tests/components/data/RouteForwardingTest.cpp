// Multiplexer and Selector route more than values: view, mouse, MIDI,
// voice and timed-event pushes follow the selection (through the selected
// output of a Multiplexer; from the selected input of a Selector), and the
// pen, font and bitmap pulls are answered by the selected route only.
#include "DataTestSupport.h"

#include "components/data/InstModMatrix.h"
#include "components/data/InstRouteSelect.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MidiMessage.h"
#include "core/MouseEvent.h"
#include "core/TimedEvent.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Pen.h"

#include <string>

namespace
{

// Records every push that reaches it as "<kind>@<input>".
class CPushRecorder : public CInst
{
public:
    using CInst::CInst;

    void L2R_Draw(uint32_t, gfx::Graphics*, float, float, float, int inIndex, void*, const Area*) override
    {
        Note("draw", inIndex);
    }
    // Answers true, and the cursor query below answers 7. Both differ from what a blocked route
    // gives, false and -1, so a test can tell whether the answer came from here.
    bool L2R_HitTest(int, uint32_t, float, float, int inIndex) override { Note("hit", inIndex); return true; }
    void L2R_Mouse(uint32_t, MouseEvent*, int inIndex) override { Note("mouse", inIndex); }
    int L2R_GetMouseCursor(uint32_t, int inIndex, float, float) override { Note("cursor", inIndex); return 7; }
    void L2R_GetGuiInsts(CObArray*, uint32_t, int inIndex) override { Note("gui", inIndex); }
    void L2R_ViewAreaChanged(uint32_t, int inIndex) override { Note("area", inIndex); }
    void L2R_MidiEvent(uint32_t, MidiMessage*, int inIndex) override { Note("midi", inIndex); }
    void L2R_VoiceNew(int, int, int, int, int, CInst*, int inIndex) override { Note("new", inIndex); }
    void L2R_VoiceAttack(int, int, int, int, int, int inIndex) override { Note("attack", inIndex); }
    void L2R_VoiceUpdate(int, int, int, int, int, int inIndex) override { Note("update", inIndex); }
    void L2R_VoiceRelease(int, int, int, int, int, int inIndex) override { Note("release", inIndex); }
    void T_Event(CTimedEventBase*, int inIndex) override { Note("event", inIndex); }
    // The stream change and the relink go into the same list as the pushes, so their order can be
    // checked too.
    int L2R_StreamInputChanged(uint32_t, short inIndex) override { Note("changed", inIndex); return 0; }
    int L2R_ReLink(uint32_t, int inIndex) override { Note("relink", inIndex); return 0; }
    bool TriggerOnConnect(int) override { return false; }

    std::vector<std::string> m_seen;

private:
    // Input 0 of a draw push gives "draw@0". Entries are appended in order of arrival, and the
    // tests compare whole lists, so order and repeats matter as much as presence.
    void Note(const char* kind, int inIndex) { m_seen.push_back(std::string(kind) + "@" + std::to_string(inIndex)); }
};

// Answers a pen, a font and a bitmap of its own.
class CDrawingSource : public CInst
{
public:
    using CInst::CInst;
    // The three answers are addresses of this object's own members. Tests compare the pointers to
    // prove which source answered, and the pointers hold as long as the source lives.
    gfx::Pen* R2L_GetPen(uint32_t, float, int) override { return &m_pen; }
    gfx::Font* R2L_GetFont(uint32_t, float, int) override { return &m_font; }
    gfx::Bitmap* R2L_GetBitmap(uint32_t, int) override { return &m_bitmap; }

    gfx::Pen m_pen { gfx::Color(0xFF102030), 1.0f };
    gfx::Font m_font { "Sans", 10.0f };
    gfx::Bitmap m_bitmap { 2, 2 };
};

// Sends pushes from its output; answers nothing.
class CPushSource : public CInst
{
public:
    using CInst::CInst;
};

class CTestEvent : public CTimedEventBase
{
public:
    // The event is never run here; it just has to arrive at the recorder.
    void Run() override {}
};

// Every push of the table from pFrom's output 0 (as the upstream view,
// mouse, MIDI, voice and event sources send them).
void SendEveryPush(CInstOutput* pFrom, CSynth& synth)
{
    // Each push that takes an id gets a new one, so none can be dropped as a trigger already seen.
    auto id = [&synth] { return synth.NewTriggerId(); };
    pFrom->L2R_Draw(id(), nullptr, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    pFrom->L2R_HitTest(0, id(), 1.0f, 1.0f);
    MouseEvent mouse {};
    pFrom->L2R_Mouse(id(), &mouse);
    pFrom->L2R_GetMouseCursor(id(), 1.0f, 1.0f);
    CObArray list;
    pFrom->L2R_GetGuiInsts(&list, id());
    pFrom->L2R_ViewAreaChanged(id());
    // A note-on message. Its contents do not matter to the recorder, which notes the kind of push
    // and the input.
    MidiMessage message(0x90, 0, 60, 100);
    pFrom->L2R_MidiEvent(id(), &message);
    // The voice numbers are plain distinct values that the recorder ignores.
    pFrom->L2R_VoiceNew(1, 2, 3, 4, 5, nullptr);
    pFrom->L2R_VoiceAttack(1, 2, 3, 4, 5);
    pFrom->L2R_VoiceUpdate(1, 2, 3, 4, 5);
    pFrom->L2R_VoiceRelease(1, 2, 3, 4, 5);
    // Like the mouse event, list and message above, the event lives on this stack. A receiver may
    // use it during the call but must not keep the pointer.
    CTestEvent event;
    pFrom->T_Event(&event);
}

// The order has to match the calls in SendEveryPush, because the vectors are compared element by
// element. A push added there needs its entry here at the same place.
const std::vector<std::string> kEveryPushAt0 = { "draw@0", "hit@0", "mouse@0", "cursor@0", "gui@0", "area@0",
                                                 "midi@0", "new@0", "attack@0", "update@0", "release@0",
                                                 "event@0" };

class RouteForwardingTest : public CDataTest
{
protected:
    CPushRecorder* Recorder(int type) { return s.Add<CPushRecorder>(s.MakeKind({ type }, {}, 903)); }
    CInst* PushSource(int type) { return s.Add<CPushSource>(s.MakeKind({}, { type }, 904)); }
    CDrawingSource* Drawing(int type) { return s.Add<CDrawingSource>(s.MakeKind({}, { type }, 905)); }
    // Sets the value without firing. The router under test has to pull the index itself when it
    // needs it.
    CTestSource* Index(int value)
    {
        CTestSource* p = Source(ConnInt);
        p->m_int = value;
        return p;
    }
};

}

TEST_F(RouteForwardingTest, MultiplexerPushesLeaveThroughTheSelectedOutputOnly)
{
    auto* pMux = MakeAs<CInstMultiplexer>(149);
    // With three routes the valid indexes are 0 to 2, so 5 ends up at 2.
    CTestSource* pIndex = Index(5);
    Link(pIndex, 0, pMux, 0);
    CInst* pView = PushSource(ConnView);
    // Input 0 of the Multiplexer is the index and input 1 the data. The data type checked below is
    // taken on through the links.
    Link(pView, 0, pMux, 1);
    CPushRecorder* pRoutes[3];
    for (int j = 0; j < 3; j++)
    {
        pRoutes[j] = Recorder(ConnView);
        Link(pMux, j, pRoutes[j], 0);
    }
    ASSERT_EQ(ConnView, pMux->GetDataType());

    SendEveryPush(pView->GetOutputAt(0), s.Synth());
    EXPECT_EQ(kEveryPushAt0, pRoutes[2]->m_seen) << "index 5 clamps to the last route";
    EXPECT_TRUE(pRoutes[0]->m_seen.empty());
    EXPECT_TRUE(pRoutes[1]->m_seen.empty());

    // The answers come back from the route, and follow a new index.
    pIndex->m_int = -1;
    pRoutes[2]->m_seen.clear();
    EXPECT_TRUE(pView->GetOutputAt(0)->L2R_HitTest(0, Id(), 1.0f, 1.0f));
    EXPECT_EQ(7, pView->GetOutputAt(0)->L2R_GetMouseCursor(Id(), 1.0f, 1.0f));
    EXPECT_EQ((std::vector<std::string> { "hit@0", "cursor@0" }), pRoutes[0]->m_seen);
    EXPECT_TRUE(pRoutes[2]->m_seen.empty());
}

TEST_F(RouteForwardingTest, MultiplexerPassesATimedEventOnlyFromItsDataInput)
{
    auto* pMux = MakeAs<CInstMultiplexer>(149);
    CTestSource* pIndex = Index(0);
    Link(pIndex, 0, pMux, 0);
    // The data input is linked so that the Multiplexer has a route to forward on. The events are
    // then handed to the component directly, because the input number is what decides.
    Link(PushSource(ConnFloat), 0, pMux, 1);
    CPushRecorder* pRoute = Recorder(ConnFloat);
    Link(pMux, 0, pRoute, 0);
    CTestEvent event;
    pMux->T_Event(&event, 0);
    EXPECT_TRUE(pRoute->m_seen.empty()) << "an event at the index input ends there";
    pMux->T_Event(&event, 1);
    EXPECT_EQ((std::vector<std::string> { "event@0" }), pRoute->m_seen);
}

TEST_F(RouteForwardingTest, SelectorPushesPassOnlyFromTheSelectedInput)
{
    auto* pSel = MakeAs<CInstNSelIn>(137);
    // Index k stands for input k + 1, since input 0 is the index itself. With three data inputs 7
    // clamps to 2, which is input 3, and -4 clamps to 0, which is input 1.
    CTestSource* pIndex = Index(7);
    Link(pIndex, 0, pSel, 0);
    CInst* pViews[3];
    for (int k = 0; k < 3; k++)
    {
        pViews[k] = PushSource(ConnView);
        Link(pViews[k], 0, pSel, k + 1);
    }
    CPushRecorder* pOut = Recorder(ConnView);
    Link(pSel, 0, pOut, 0);
    // One index input, three linked data inputs and one spare for the next link.
    ASSERT_EQ(5, pSel->GetInputCount());

    // Index 7 selects the last data input (input 3): the others are silent.
    SendEveryPush(pViews[1]->GetOutputAt(0), s.Synth());
    EXPECT_TRUE(pOut->m_seen.empty());
    // The push from an input that is not selected must stop in the Selector and answer as if
    // nothing were connected. The recorder behind it would have said true and 7.
    EXPECT_FALSE(pViews[1]->GetOutputAt(0)->L2R_HitTest(0, Id(), 1.0f, 1.0f));
    EXPECT_EQ(-1, pViews[1]->GetOutputAt(0)->L2R_GetMouseCursor(Id(), 1.0f, 1.0f));
    // The recorder's list is still empty from the checks above, so this comparison also proves
    // that the blocked queries left no entry.
    SendEveryPush(pViews[2]->GetOutputAt(0), s.Synth());
    EXPECT_EQ(kEveryPushAt0, pOut->m_seen);

    // Index -4 selects input 1.
    pIndex->m_int = -4;
    pOut->m_seen.clear();
    SendEveryPush(pViews[2]->GetOutputAt(0), s.Synth());
    EXPECT_TRUE(pOut->m_seen.empty());
    SendEveryPush(pViews[0]->GetOutputAt(0), s.Synth());
    EXPECT_EQ(kEveryPushAt0, pOut->m_seen);
}

TEST_F(RouteForwardingTest, PenFontAndBitmapPullsFollowTheSelection)
{
    for (int type : { ConnPen, ConnFont, ConnBitmap })
    {
        SCOPED_TRACE(type);
        // The pulls return three unrelated pointer types. Turning them into const void* lets one
        // set of checks serve pen, font and bitmap, with a new id for each pull.
        auto pull = [this](CInstOutput* pOutput, int type) -> const void* {
            switch (type)
            {
            case ConnPen: return pOutput->R2L_GetPen(Id(), 1.0f);
            case ConnFont: return pOutput->R2L_GetFont(Id(), 1.0f);
            default: return pOutput->R2L_GetBitmap(Id());
            }
        };
        // The counterpart of pull: the address the source itself would hand out for this type, so
        // equality means that this very source answered.
        auto answer = [type](CDrawingSource* p) -> const void* {
            switch (type)
            {
            case ConnPen: return &p->m_pen;
            case ConnFont: return &p->m_font;
            default: return &p->m_bitmap;
            }
        };

        // Multiplexer of two routes, route 1 selected: route 0 answers null.
        auto* pMux = MakeAs<CInstMultiplexer>(149);
        CTestSource* pMuxIndex = Index(1);
        Link(pMuxIndex, 0, pMux, 0);
        CDrawingSource* pSource = Drawing(type);
        Link(pSource, 0, pMux, 1);
        // Linking the two recorders gives the Multiplexer its two routes. They are not asked for
        // anything here.
        Link(pMux, 0, Recorder(type), 0);
        Link(pMux, 1, Recorder(type), 0);
        ASSERT_EQ(type, pMux->GetDataType());
        // The qualified call goes to the base class and bypasses the router's own GetOutputAt,
        // which may add connectors when asked for a high index. That way looking at an output
        // cannot change what is being tested.
        EXPECT_EQ(nullptr, pull(pMux->CInst::GetOutputAt(0), type));
        EXPECT_EQ(answer(pSource), pull(pMux->CInst::GetOutputAt(1), type));
        EXPECT_EQ(nullptr, pull(pMux->CInst::GetOutputAt(2), type)) << "the spare";

        // Selector of two inputs: the selected one answers.
        auto* pSel = MakeAs<CInstNSelIn>(137);
        CTestSource* pSelIndex = Index(0);
        Link(pSelIndex, 0, pSel, 0);
        CDrawingSource* pFirst = Drawing(type);
        CDrawingSource* pSecond = Drawing(type);
        Link(pFirst, 0, pSel, 1);
        Link(pSecond, 0, pSel, 2);
        EXPECT_EQ(answer(pFirst), pull(pSel->CInst::GetOutputAt(0), type));
        // No Fire: the next pull has to read the index again and move from input 1 to input 2.
        pSelIndex->m_int = 1;
        EXPECT_EQ(answer(pSecond), pull(pSel->CInst::GetOutputAt(0), type));
    }
}

// A stream router whose routing changes tells each output's downstream
// that its stream moved before it relinks, so that code there rebinds its
// input before the engine recompiles; so does a relink passing through.
TEST_F(RouteForwardingTest, ARoutingChangeReportsTheStreamChangeBeforeTheRelink)
{
    const std::vector<std::string> kChangedThenRelinked = { "changed@0", "relink@0" };
    struct RouterCase
    {
        const char* name;
        int typeId;
        std::vector<uint8_t> saved;
        int outputs;
    };
    // The records are not laid out alike. The selector and the multiplexer store a count and then
    // the type; the matrix stores the type first, then inputs, outputs and its text. The last
    // field is the number of outputs to watch.
    const RouterCase cases[] = {
        { "selector", 137, CBytes().I32(3).I32(ConnStream).Get(), 1 },
        { "multiplexer", 149, CBytes().I32(2).I32(ConnStream).Get(), 2 },
        { "matrix", 541, CBytes().I32(ConnStream).I32(3).I32(2).Str("1,1").Get(), 2 },
    };
    for (const RouterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CInst* pRouter = Make(c.typeId);
        LoadSavedData(pRouter, c.saved, 131);
        // The matrix takes a String at input 0 and the other two an Int. The text is set for all
        // three but matters to the matrix alone, where it repeats the saved text, so that linking
        // brings no new routing.
        CTestSource* pControl = Source(c.typeId == 541 ? ConnString : ConnInt);
        pControl->m_text = "1,1";
        Link(pControl, 0, pRouter, 0);
        if (c.typeId == 541)
            Link(Source(ConnStream), 0, pRouter, 1);     // the matrix's one data input
        std::vector<CPushRecorder*> outs;
        for (int j = 0; j < c.outputs; j++)
        {
            outs.push_back(Recorder(ConnStream));
            Link(pRouter, j, outs.back(), 0);
        }
        // Offsets are handed out before the change, counting from 0, so the routers have been
        // through a normal allocation. The lists are cleared afterwards, to keep entries from
        // linking and setup out of the comparison.
        int offset = 0;
        pRouter->R2L_AllocateOffsets(Id(), offset, 0);
        for (CPushRecorder* p : outs)
            p->m_seen.clear();

        // Both fields are set and each source sends the one of its type. The selector and the
        // multiplexer move from index 0 to 1, the matrix gets a new text.
        pControl->m_int = 1;
        pControl->m_text = "0,0,0,1";     // the matrix's one data input to both outputs
        pControl->Fire();
        // Each output must hear both messages once, in this order. For the multiplexer that
        // includes the route just left as well as the one newly selected, since the stream moved
        // for both.
        for (CPushRecorder* p : outs)
            EXPECT_EQ(kChangedThenRelinked, p->m_seen);

        if (c.typeId != 149)        // the multiplexer relinks its selected output alone
        {
            for (CPushRecorder* p : outs)
                p->m_seen.clear();
            // This time no routing changes: a relink arrives at data input 1 and is passed on. The
            // stream change must still be reported ahead of it on each output.
            pRouter->L2R_ReLink(Id(), 1);
            for (CPushRecorder* p : outs)
                EXPECT_EQ(kChangedThenRelinked, p->m_seen);
        }
    }
}

// A matrix loaded with as many connectors as link records can address saves
// a record that loads again with the same counts; one more is refused whole.
TEST_F(CDataTest, ModMatrixAtTheConnectorLimitSavesWhatLoadsAgain)
{
    auto withCounts = [&](int32_t inputs, int32_t outputs) {
        // Starts from the record of a new matrix and overwrites the two counts in place, so the
        // rest stays valid. Bytes 0 to 3 hold the type, 4 to 7 the inputs and 8 to 11 the outputs,
        // low byte first: 256 becomes 0, 1, 0, 0.
        Bytes record = SavedData(Make(541));
        for (int i = 0; i < 4; i++)
        {
            record[size_t(4 + i)] = uint8_t(inputs >> (8 * i));
            record[size_t(8 + i)] = uint8_t(outputs >> (8 * i));
        }
        return record;
    };
    // The two sides differ by one: 255 outputs load but 255 inputs do not. Each refused case
    // breaks one limit and keeps the other count at 1, so it is clear which check threw.
    const struct
    {
        const char* name;
        int32_t inputs;
        int32_t outputs;
        bool loads;
    } cases[] = {
        { "the most of both", 254, 255, true },
        { "one output more", 1, 256, false },
        { "one input more", 255, 1, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CInst* pMatrix = Make(541);
        if (!c.loads)
        {
            EXPECT_THROW(LoadSavedData(pMatrix, withCounts(c.inputs, c.outputs), 131), CException);
            continue;
        }
        LoadSavedData(pMatrix, withCounts(c.inputs, c.outputs), 131);
        // The copy is compared with the loaded matrix, first by counts and then by saving again
        // and matching the bytes. A save that wrote one connector too many would be refused on
        // loading or would show up here.
        const Bytes saved = SavedData(pMatrix);
        CInst* pCopy = Make(541);
        ASSERT_NO_THROW(LoadSavedData(pCopy, saved, 131));
        EXPECT_EQ(pMatrix->GetInputCount(), pCopy->GetInputCount());
        EXPECT_EQ(pMatrix->GetOutputCount(), pCopy->GetOutputCount());
        EXPECT_EQ(saved, SavedData(pCopy));
        EXPECT_LE(pCopy->GetOutputCount(), CInstConnector::kMaxConnectors);
        EXPECT_LE(pCopy->GetInputCount(), CInstConnector::kMaxConnectors);
    }
}

// The growing sides of the matrix, the multiplexer and the selector grown to
// the limit by links found by index, as a loaded schematic's links grow
// them: what each then saves loads again with the same connectors.
TEST_F(CDataTest, RoutersGrownToTheConnectorLimitSaveWhatLoadsAgain)
{
    const struct
    {
        const char* name;
        int kind;
    } cases[] = { { "matrix", 541 }, { "multiplexer", 149 }, { "selector", 137 } };
    // Connectors are counted from 0, so asking for this index needs exactly kMaxConnectors of
    // them.
    const short last = CInstConnector::kMaxConnectors - 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CInst* pGrown = Make(c.kind);
        // Asking by index is what grows the router, hence the plain virtual call whose result is
        // not used.
        pGrown->GetInputAt(last);
        pGrown->GetOutputAt(last);
        // The larger of the two counts is checked because not all three routers grow on both
        // sides: the selector gains inputs and the multiplexer outputs.
        EXPECT_EQ(CInstConnector::kMaxConnectors, std::max(pGrown->GetInputCount(), pGrown->GetOutputCount()));
        CInst* pCopy = Make(c.kind);
        ASSERT_NO_THROW(LoadSavedData(pCopy, SavedData(pGrown), 131));
        EXPECT_EQ(pGrown->GetInputCount(), pCopy->GetInputCount());
        EXPECT_EQ(pGrown->GetOutputCount(), pCopy->GetOutputCount());
    }
}
