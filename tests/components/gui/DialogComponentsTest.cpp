// The dialog components, headless (scripted answers): Message Box results,
// File Dialog requests and paths, Colour Dialog colours, the DHtml page, and
// that linking never opens a dialog.
#include "tests/components/gui/PanelHostTestSupport.h"

#include "components/gui/InstDialogs.h"
#include "components/gui/InstGraphicsValues.h"
#include "core/MouseEvent.h"
#include "platform/window/ColourChooser.h"
#include "platform/window/DHtmlDialog.h"
#include "platform/window/FileChooser.h"
#include "platform/window/MessageBox.h"
#include "platform/ui/MessageRecorder.h"
#include "platform/window/WindowHeadless.h"

#include "audio/Synth.h"
#include "platform/thread/MainLoop.h"
#include "support/CaseNames.h"
#include "support/MessageNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace
{

// Places the component under test between a trigger source and a recording sink, so a case can
// queue an answer, fire m_pOpen and read what came out. On the main thread the dialog is answered
// inside Fire(), so the answer has to be queued before it; the results can be read straight after.
// A request fired from a worker thread is answered later, when the main loop runs.
class DialogComponentsTest : public CPanelHostTest
{
protected:
    // The component with an "open" trigger source on input 0 and a sink on
    // its outputs.
    CInst* MakeOpened(int typeId, int outputs)
    {
        CInst* p = Make(typeId);
        m_pOpen = Source(ConnTrigger);
        Link(m_pOpen, 0, p, 0);
        m_pSink = Sink(outputs);
        // Output i goes to sink input i, so the numbers in m_pSink->Inputs() are the component's
        // output indexes in the order they fired.
        for (int i = 0; i < outputs; i++)
            Link(p, i, m_pSink, i);
        return p;
    }
    // Links a value source to one input and returns it, so that the case can set the value
    // afterwards. The component reads the value when it is triggered, so a later change takes
    // effect at the next Fire() without a new link.
    CTestSource* Feed(CInst* p, int inIndex, int type)
    {
        CTestSource* pSource = Source(type);
        Link(pSource, 0, p, inIndex);
        return pSource;
    }

    CMessageRecorder m_messages;
    // Both pointers are null until MakeOpened runs, and each call replaces them. In a loop they
    // refer to the latest component, whose sink starts with no triggers.
    CTestSource* m_pOpen = nullptr;
    CTestSink* m_pSink = nullptr;
};

// ---- Message Box

struct BoxCase
{
    // The value fed to input 4, which picks the button set.
    int type;
    // The queued answer; 0 stands for a box that could not be shown.
    int answer;
    bool result;
};

// The type input by the button set it picks, the answer by its button.
void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << MessageStyleName(CInstMsgBox::BoxType(0, c.type)) << ", " << MessageAnswerName(c.answer);
}

class MessageBoxResultTest : public DialogComponentsTest, public ::testing::WithParamInterface<BoxCase> {};

// The first pull has to come before Fire(), because it checks the value given while there is no
// answer yet. After the answer the output follows the button, and the trigger passed on carries
// the same id that Fire() returned.
TEST_P(MessageBoxResultTest, TheAnswerDecidesTheBoolean)
{
    const BoxCase& c = GetParam();
    CInst* p = MakeOpened(18, 1);
    EXPECT_TRUE(PullBool(p));               // never shown yet: true
    Feed(p, 4, ConnInt)->m_int = c.type;
    m_messages.QueueAnswer(c.answer);
    const uint32_t id = m_pOpen->Fire();
    EXPECT_EQ(c.result, PullBool(p));
    ASSERT_EQ(1, m_pSink->Count());
    EXPECT_EQ(id, m_pSink->m_triggers[0].first);    // the arriving id
}

// Type 2 asks Yes/No, 1 asks OK/Cancel and 0 has just OK. IDYES and IDOK give true; IDNO, IDCANCEL
// and 0 give false.
INSTANTIATE_TEST_SUITE_P(Answers, MessageBoxResultTest, ::testing::Values(
    BoxCase{ 2, IDNO, false },
    BoxCase{ 2, IDYES, true },
    BoxCase{ 1, IDCANCEL, false },
    BoxCase{ 1, IDOK, true },
    BoxCase{ 0, IDOK, true },
    BoxCase{ 2, 0, false }), PrintedName());       // could not be shown: never an unasked yes

TEST_F(DialogComponentsTest, MessageBoxTextsAndStyleReachTheBox)
{
    // Icon and type are translated separately and then combined: icon 2 with type 2 gives MB_YESNO
    // | MB_ICONQUESTION. Values outside the known range fall back instead of failing: types 9 and
    // -1 become MB_OK, and icon 7 adds no icon flag.
    struct StyleCase { int icon; int type; unsigned style; };
    for (const StyleCase c : { StyleCase{ 1, 0, MB_OK | MB_ICONINFORMATION }, StyleCase{ 2, 2, MB_YESNO | MB_ICONQUESTION },
                               StyleCase{ 3, 1, MB_OKCANCEL | MB_ICONEXCLAMATION }, StyleCase{ 4, 9, MB_OK | MB_ICONSTOP },
                               StyleCase{ 7, -1, MB_OK } })
        EXPECT_EQ(c.style, CInstMsgBox::BoxType(c.icon, c.type)) << c.icon << "/" << c.type;

    // Input 1 is the message text and input 2 the caption; the recorder keeps both as the box
    // received them.
    CInst* p = MakeOpened(18, 1);
    Feed(p, 1, ConnString)->m_text = "Hello";
    Feed(p, 2, ConnString)->m_text = "Title";
    m_messages.QueueAnswer(IDOK);
    m_pOpen->Fire();
    ASSERT_EQ(1u, m_messages.GetCount());
    EXPECT_STREQ("Hello", m_messages.GetMessages()[0].text.GetString());
    EXPECT_STREQ("Title", m_messages.GetMessages()[0].caption.GetString());
}

TEST_F(DialogComponentsTest, WithoutAWindowTheBoxGivesFalseAndStillTriggers)
{
    CInst* p = MakeOpened(18, 1);
    // IDOK is queued although no box may appear: if the box were asked after all, the output would
    // be true and the count 1, so both checks below would notice.
    s.Synth().SetSchematicWnd(nullptr);
    m_messages.QueueAnswer(IDOK);
    m_pOpen->Fire();
    EXPECT_EQ(0u, m_messages.GetCount());
    EXPECT_FALSE(PullBool(p));
    EXPECT_EQ(1, m_pSink->Count());
}

TEST_F(DialogComponentsTest, LinkingAnInputOpensNoDialog)
{
    // The counter is compared with its value at the start, so dialogs shown earlier do not matter.
    const int files = HeadlessFileDialogsShown();
    for (int typeId : { 18, 103 })
    {
        CInst* p = Make(typeId);
        for (int input = 0; input < 3; input++)
            LinkAsEditor(s.Module(), Source(input == 0 ? ConnTrigger : ConnString), 0, p, input);
    }
    EXPECT_EQ(0u, m_messages.GetCount());
    EXPECT_EQ(files, HeadlessFileDialogsShown());
}

// ---- File Dialog

struct FilterNameCase
{
    // filter is fed to input 1, shownFilter is what the request must carry, and name is the file
    // name it must propose.
    const char* filter;
    const char* shownFilter;
    const char* name;
};

// The filters in the suite all differ, so the filter alone tells the cases apart.
void PrintTo(const FilterNameCase& c, std::ostream* os)
{
    PrintFields(os, c.filter);
}

class FileDialogNameTest : public DialogComponentsTest, public ::testing::WithParamInterface<FilterNameCase> {};

// Inputs 2 and 3 stay unlinked here, which gives an open dialog titled "Choose File". Cancel fires
// output 2 and neither of the others.
TEST_P(FileDialogNameTest, TheFilterDecidesTheProposedName)
{
    const FilterNameCase& c = GetParam();
    CInst* p = MakeOpened(103, 3);
    Feed(p, 1, ConnString)->m_text = c.filter;
    m_pOpen->Fire();        // the script is empty: Cancel
    const CFileChooserRequest r = HeadlessLastFileRequest();
    EXPECT_STREQ(c.shownFilter, r.filter.GetString());
    EXPECT_STREQ(c.name, r.name.GetString());
    EXPECT_TRUE(r.open);
    EXPECT_STREQ("Choose File", r.title.GetString());
    EXPECT_EQ((std::vector<int>{ 2 }), m_pSink->Inputs());
}

// An empty filter is replaced by the one for all files. The extension of the pattern is added to
// the proposed name: *.txt gives filename.txt, while *.* and * name no extension and leave plain
// filename.
INSTANTIATE_TEST_SUITE_P(Filters, FileDialogNameTest, ::testing::Values(
    FilterNameCase{ "", "All files (*.*)|*.*||", "filename" },
    FilterNameCase{ "Text (*.txt)|*.txt||", "Text (*.txt)|*.txt||", "filename.txt" },
    FilterNameCase{ "Anything|*||", "Anything|*||", "filename" }), PrintedName());

TEST_F(DialogComponentsTest, OkStoresThePathThroughTheWindowAndFires)
{
    CInst* p = MakeOpened(103, 3);
    Feed(p, 2, ConnInt)->m_int = 0;         // save
    Feed(p, 3, ConnString)->m_text = "Where?";
    Feed(p, 5, ConnString)->m_text = "song.txt";
    Feed(p, 6, ConnString)->m_text = "txt";
    // The chosen path has no extension, so the default one from input 6 is added: /tmp/song with
    // txt becomes /tmp/song.txt.
    HeadlessQueueFileChoice(true, "/tmp/song");
    m_pOpen->Fire();
    const CFileChooserRequest r = HeadlessLastFileRequest();
    EXPECT_FALSE(r.open);
    EXPECT_STREQ("Where?", r.title.GetString());
    EXPECT_STREQ("song.txt", r.name.GetString());
    EXPECT_STREQ("/tmp/song.txt", PullText(p).GetString());
    EXPECT_EQ((std::vector<int>{ 0, 1 }), m_pSink->Inputs());   // path stored, then OK
    // The window is handed the value being replaced, which is empty because no path was stored
    // before.
    ASSERT_EQ(1u, m_host.m_recordedOld.size());
    EXPECT_STREQ("", m_host.m_recordedOld[0].GetString());
}

TEST_F(DialogComponentsTest, ColourSwatchChoiceIsRecordedByItsWindow)
{
    auto* pColour = MakeAs<CInstColour>(403);
    // A COLORREF has red in its lowest byte, so 0x0000FF is red and comes back from GetColour as
    // 0xFFFF0000.
    HeadlessQueueColourChoice(true, 0x0000FF);
    const int shown = HeadlessColourDialogsShown();
    MouseEvent press {};
    press.m_kind = MouseLDown;
    pColour->OnEditMouse(&press);
    // The main loop has to run before the dialog counts as shown, so the case waits for the
    // counter to rise by one, with a time limit so that a failure does not hang.
    ASSERT_TRUE(RunMainLoopUntil([&] { return HeadlessColourDialogsShown() == shown + 1; }, 2000));
    // The window records old and new (COLORREF) so the editor can take
    // the choice back; the component has the colour either way.
    ASSERT_EQ(1u, m_host.m_recordedColours.size());
    EXPECT_EQ(0u, m_host.m_recordedColours[0].first);
    EXPECT_EQ(0xFFu, m_host.m_recordedColours[0].second);
    EXPECT_EQ(0xFFFF0000u, pColour->GetColour());
}

// Unlike the message box, the file dialog does its work without a window: the path is stored and
// outputs 0 and 1 fire as usual.
TEST_F(DialogComponentsTest, WithoutAWindowTheFileDialogStillStoresItsPath)
{
    CInst* p = MakeOpened(103, 3);
    s.Synth().SetSchematicWnd(nullptr);
    HeadlessQueueFileChoice(true, "/tmp/x.wav");
    m_pOpen->Fire();
    EXPECT_STREQ("/tmp/x.wav", PullText(p).GetString());
    EXPECT_EQ((std::vector<int>{ 0, 1 }), m_pSink->Inputs());
}

TEST_F(DialogComponentsTest, ALinkedEmptyStartFolderIsTheDocumentsAnUnlinkedOneTheSystems)
{
    CInst* p = MakeOpened(103, 3);
    // The document path is in Windows form; the folder expected from it is /songs, without drive,
    // backslashes or file name.
    s.Synth().SetDocumentPath("C:\\songs\\song.osm");
    m_pOpen->Fire();
    EXPECT_STREQ("", HeadlessLastFileRequest().folder.GetString());
    // The source is linked but its text is still empty, and the link alone switches the start
    // folder from the system's to the document's.
    CTestSource* pFolder = Feed(p, 4, ConnString);
    m_pOpen->Fire();
    // The document's folder, as the file system names it (any trailing
    // separator aside).
    auto trim = [](std::string t) { while (t.size() > 1 && t.back() == '/') t.pop_back(); return t; };
    EXPECT_EQ("/songs", trim(HeadlessLastFileRequest().folder.GetString()));
    pFolder->m_text = "sub";                // relative: inside the document's folder
    m_pOpen->Fire();
    EXPECT_EQ("/songs/sub", trim(HeadlessLastFileRequest().folder.GetString()));
    // An absolute folder replaces the document's folder instead of being appended to it.
    pFolder->m_text = "/tmp";
    m_pOpen->Fire();
    EXPECT_EQ("/tmp", trim(HeadlessLastFileRequest().folder.GetString()));
}

// ---- Colour Dialog

TEST_F(DialogComponentsTest, AlphaBlendTakesTheLowEightBits)
{
    // Alpha is masked, not clamped: 300 & 0xFF is 44, or 0x2C, and -1 becomes 0xFF. Without a link
    // the colour is opaque.
    struct AlphaCase { bool linked; int alpha; ArgbColour colour; };
    for (const AlphaCase c : { AlphaCase{ false, 0, 0xFF102030 }, AlphaCase{ true, 300, 0x2C102030 },
                               AlphaCase{ true, -1, 0xFF102030 }, AlphaCase{ true, 128, 0x80102030 } })
    {
        CInst* p = MakeOpened(171, 3);
        if (c.linked)
            Feed(p, 1, ConnInt)->m_int = c.alpha;
        // As a COLORREF this is red 0x10, green 0x20 and blue 0x30, hence 102030 in the ARGB
        // results.
        HeadlessQueueColourChoice(true, 0x302010);
        m_pOpen->Fire();
        const ArgbColour* pColour = p->GetOutputAt(0)->R2L_GetColor(Id());
        ASSERT_NE(nullptr, pColour);
        EXPECT_EQ(c.colour, *pColour) << "alpha " << c.alpha;
    }
}

// The component keeps two colours apart: the one offered when the dialog opens and the one last
// chosen, which output 0 gives out. Set Colour and Cancel leave the chosen one at black; OK
// replaces it.
TEST_F(DialogComponentsTest, SetColourChangesTheColourOfferedNotTheColourGivenOut)
{
    CInst* p = MakeOpened(171, 3);
    CChainSource* pSet = ChainSource(ConnColour);
    pSet->m_colour = 0xFF0000FF;            // blue
    Link(pSet, 0, p, 2);                    // the new link triggers Set Colour
    EXPECT_EQ(0xFF000000u, *p->GetOutputAt(0)->R2L_GetColor(Id()));
    HeadlessQueueColourChoice(false, 0);
    m_pOpen->Fire();
    // ARGB 0xFF0000FF is blue, and the same blue as a COLORREF is 0xFF0000.
    EXPECT_EQ(0xFF0000u, HeadlessLastInitialColour());          // blue offered
    EXPECT_EQ((std::vector<int>{ 2 }), m_pSink->Inputs());       // Cancel
    EXPECT_EQ(0xFF000000u, *p->GetOutputAt(0)->R2L_GetColor(Id()));
    HeadlessQueueColourChoice(true, 0x0000FF);
    const uint32_t id = m_pOpen->Fire();
    EXPECT_EQ(0xFFFF0000u, *p->GetOutputAt(0)->R2L_GetColor(Id()));
    ASSERT_EQ(3, m_pSink->Count());
    // Trigger 0 belongs to the cancelled run, so the second run's id is first seen at index 1.
    EXPECT_EQ(id, m_pSink->m_triggers[1].first);
    EXPECT_EQ((std::vector<int>{ 2, 0, 1 }), m_pSink->Inputs());
    // The chosen colour is saved as three bytes, red, green and blue. Alpha is not among them, so
    // loading 1, 2, 3 gives an opaque 0xFF010203.
    EXPECT_EQ((Bytes{ 0xFF, 0, 0 }), SavedData(p));
    auto* pLoaded = MakeAs<CInstColourDialog>(171);
    LoadSavedData(pLoaded, Bytes{ 1, 2, 3 }, 60);
    EXPECT_EQ(0xFF010203u, *pLoaded->GetOutputAt(0)->R2L_GetColor(Id()));
}

// ---- Dialogs asked for from another thread

// The component triggered on a worker thread while the main thread holds
// the global audio lock: the worker returns without an answer (nobody
// waits for the user off the main thread, and nothing deadlocks); the main
// thread shows the dialog from its loop and the answer reaches the outputs.
TEST_F(DialogComponentsTest, AWorkerThreadsRequestIsAnsweredOnTheMainThread)
{
    struct WorkerCase
    {
        int typeId;
        int outputCount;
        std::function<void()> script;                  // the scripted answer
        std::vector<int> outputs;                      // the sink inputs that fire
        std::function<void(CInst*)> check;
    };
    const WorkerCase cases[] = {
        { 18, 1, [this] { m_messages.QueueAnswer(IDNO); }, { 0 },
          [](CInst* p) { EXPECT_EQ(IDNO, static_cast<CInstMsgBox*>(p)->GetLastResult()); } },
        { 103, 3, [] { HeadlessQueueFileChoice(true, "/tmp/worker.txt"); }, { 0, 1 },
          [](CInst* p) { EXPECT_STREQ("/tmp/worker.txt", static_cast<CInstFileDialog*>(p)->GetPath().GetString()); } },
        { 171, 3, [] { HeadlessQueueColourChoice(true, 0x00302010); }, { 0, 1 },
          [](CInst* p) { EXPECT_EQ(0x00302010u, static_cast<CInstColourDialog*>(p)->GetChosen()); } },
    };
    for (const WorkerCase& c : cases)
    {
        CInst* p = MakeOpened(c.typeId, c.outputCount);
        c.script();
        // The counters keep rising from case to case, so each case compares with its own starting
        // values.
        const int files = HeadlessFileDialogsShown();
        const int colours = HeadlessColourDialogsShown();
        const size_t boxes = m_messages.GetCount();
        // The worker writes id and the main thread reads it after join(), so the two accesses
        // cannot overlap.
        uint32_t id = 0;
        {
            // The lock is held until the worker has been joined. If Fire() waited for this lock or
            // for the main loop, join() would not return. The scope ends before the main loop
            // runs.
            CGlobalAudioLock held;
            std::thread worker([&] { id = m_pOpen->Fire(); });
            worker.join();
            EXPECT_EQ(0, m_pSink->Count()) << c.typeId << ": no answer on the worker";
        }
        EXPECT_EQ(files, HeadlessFileDialogsShown());
        EXPECT_EQ(colours, HeadlessColourDialogsShown());
        EXPECT_EQ(boxes, m_messages.GetCount()) << "nothing shown before the main loop runs";
        // Waits for as many triggers as the case expects, because OK in the file and colour
        // dialogs fires two outputs.
        EXPECT_TRUE(RunMainLoopUntil([&] { return m_pSink->Count() >= static_cast<int>(c.outputs.size()); }, 2000))
            << c.typeId;
        EXPECT_EQ(c.outputs, m_pSink->Inputs()) << c.typeId;
        if (c.typeId != 103)
        {
            EXPECT_EQ(id, m_pSink->m_triggers[0].first) << c.typeId << ": the arriving trigger id";
        }
        c.check(p);
    }
}

TEST_F(DialogComponentsTest, AComponentDeletedBeforeTheMainThreadAnswersGetsNothing)
{
    CInst* p = MakeOpened(18, 1);
    m_messages.QueueAnswer(IDYES);
    std::thread worker([&] { m_pOpen->Fire(); });
    worker.join();
    // The main loop has not run since the worker fired, so the request is still pending when the
    // component is removed and deleted.
    s.Contents()->RemoveInst(p);
    delete p;
    // The loop must run here to give the pending request its chance; without it the checks below
    // would pass whatever happened to the request.
    RunMainLoopFor(50);
    EXPECT_EQ(0u, m_messages.GetCount()) << "no box for a component that is gone";
    EXPECT_EQ(0, m_pSink->Count());
}

// ---- DHtml Dialog

TEST_F(DialogComponentsTest, TheDHtmlPageShowsItsTextAsPlainText)
{
    auto* p = MakeAs<CInstDHtmlDialog>(371);
    CTestSource* pText = Source(ConnString);
    // The tags must come back character for character, as text and not as markup.
    pText->m_text = "<script>alert(1)</script><b>hi</b>";
    Link(pText, 0, p, 0);
    // The trigger is input 1 here and the text input 0, so MakeOpened, which puts the trigger on
    // input 0, does not fit.
    CTestSource* pShow = Source(ConnTrigger);
    Link(pShow, 0, p, 1);
    pShow->Fire();
    ASSERT_NE(nullptr, p->GetDialog());
    EXPECT_TRUE(p->GetDialog()->IsCreated());
    EXPECT_TRUE(p->GetDialog()->IsWindowVisible());
    EXPECT_STREQ("<script>alert(1)</script><b>hi</b>", p->GetDialog()->GetText().GetString());
}

}
