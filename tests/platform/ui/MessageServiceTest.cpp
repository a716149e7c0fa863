// Tests of the message service: the headless line and its answers, the test
// recorder, messages from worker threads, exceptions escaping the loop, and
// (only where a display exists) the GTK dialog.
#include "platform/ui/MessageService.h"

#include "platform/thread/MainLoop.h"
#include "platform/thread/Sync.h"
#include "platform/thread/Timers.h"
#include "platform/ui/MessageRecorder.h"
#include "platform/window/UserInterface.h"
#include "support/CaseNames.h"
#include "support/HeldDisplay.h"
#include "support/MessageNames.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{
// Each test starts headless, on the main thread and without a default caption. The default caption
// outlives a test, so it is cleared both before and after.
class MessageServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // False is the expected answer here: it tells that no display is in use, not that the
        // start failed.
        ASSERT_FALSE(InitUserInterface(false));
        // ShowMessage only posts when a worker calls it, so the tests that expect an immediate
        // line or record need the main thread.
        ASSERT_TRUE(IsMainThread());
        SetDefaultMessageCaption(CString());
    }
    void TearDown() override
    {
        // Gives the loop a turn while this test is still the current one, so that work left posted
        // does not run into the next test's recorder.
        RunMainLoopFor(0);
        SetDefaultMessageCaption(CString());
    }
};

// Returns what ShowMessage wrote to standard error and puts its answer in *pAnswer, which must not
// be null. gtest allows one capture of the stream at a time, so don't call this inside another.
std::string ShowCapturingStandardError(const CString& text, unsigned style, const CString& caption,
                                       int* pAnswer)
{
    ::testing::internal::CaptureStderr();
    *pAnswer = ShowMessage(text, style, caption);
    return ::testing::internal::GetCapturedStderr();
}

// Answers the dialog on screen as a click would; keeps its text.
std::string s_dialogText;
std::string s_dialogTitle;
// Answers every visible message dialog, not just one; with several, the strings keep the last
// one's text and title. With none in view it does nothing and the strings keep their earlier
// values.
void RespondToTopDialog(int response)
{
    GList* pWindows = gtk_window_list_toplevels();
    for (GList* p = pWindows; p != nullptr; p = p->next)
    {
        if (GTK_IS_MESSAGE_DIALOG(p->data) && gtk_widget_get_visible(GTK_WIDGET(p->data)))
        {
            gchar* pText = nullptr;
            // g_object_get hands over a copy that has to be freed, while the title below stays the
            // window's own and is only read.
            g_object_get(p->data, "text", &pText, nullptr);
            s_dialogText = pText != nullptr ? pText : "";
            g_free(pText);
            const gchar* pTitle = gtk_window_get_title(GTK_WINDOW(p->data));
            s_dialogTitle = pTitle != nullptr ? pTitle : "";
            // The response comes after both strings are taken, since it ends the dialog's wait and
            // the dialog may then go away.
            gtk_dialog_response(GTK_DIALOG(p->data), response);
        }
    }
    g_list_free(pWindows);
}

struct AnswerCase
{
    unsigned style;
    int answer;                     // the first button of the set
};

// gtest finds this by the argument's type, so it has to stay in the namespace of AnswerCase.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << MessageStyleName(c.style);
}

class HeadlessAnswerTest : public MessageServiceTest,
                           public ::testing::WithParamInterface<AnswerCase>
{
};
}

TEST_P(HeadlessAnswerTest, WritesOneLineAndAnswersTheFirstButton)
{
    const AnswerCase& c = GetParam();
    EXPECT_FALSE(HasDisplay());
    int answer = 0;
    const std::string line = ShowCapturingStandardError("Nothing to do", c.style, "Schematic Load",
                                                        &answer);
    EXPECT_EQ("Schematic Load: Nothing to do\n", line);
    EXPECT_EQ(c.answer, answer);
    // The default answer asked for directly must agree with what the headless showing gave.
    EXPECT_EQ(c.answer, GetDefaultMessageAnswer(c.style));
}

INSTANTIATE_TEST_SUITE_P(Styles, HeadlessAnswerTest, ::testing::Values(
    AnswerCase{ MB_OK, IDOK },
    AnswerCase{ MB_OK | MB_ICONINFORMATION, IDOK },
    AnswerCase{ MB_OKCANCEL | MB_ICONWARNING, IDOK },
    AnswerCase{ MB_YESNO | MB_ICONQUESTION, IDYES },
    AnswerCase{ MB_YESNOCANCEL | MB_ICONERROR, IDYES },
    AnswerCase{ 0x2, IDOK },                   // a set this service does not show: OK
    AnswerCase{ 0x5 | MB_ICONERROR, IDOK }), PrintedName());

TEST_F(MessageServiceTest, HeadlessLineIsUtf8OnOneLineAndUsesTheDefaultCaption)
{
    // Text and captions go in as Windows-1252 bytes and come out as UTF-8: \x80, the euro sign,
    // becomes E2 82 AC. A run of line breaks of any kind becomes a single " | ", so
    // "a\r\nb\n\nc\rd" gives "a | b | c | d". The literal is split before "5" because a hex escape
    // would otherwise take the digit in.
    struct Case { const char* text; const char* caption; const char* defaultCaption; const char* line; };
    const Case cases[] =
    {
        { "no caption", "", "", "no caption\n" },
        { "default", "", "My App", "My App: default\n" },
        { "own", "Error", "My App", "Error: own\n" },
        { "a\r\nb\n\nc\rd", "Cap", "", "Cap: a | b | c | d\n" },
        { "caf\xE9 \x80" "5", "\x93q\x94", "", "\xE2\x80\x9Cq\xE2\x80\x9D: caf\xC3\xA9 \xE2\x82\xAC" "5\n" },
    };
    for (const Case& c : cases)
    {
        // Set for every row, empty ones too, so that "My App" does not carry over to the rows
        // after it.
        SetDefaultMessageCaption(c.defaultCaption);
        int answer = 0;
        EXPECT_EQ(c.line, ShowCapturingStandardError(c.text, MB_OK, c.caption, &answer)) << c.text;
    }
}

TEST_F(MessageServiceTest, RecorderRecordsInsteadOfShowingAndScriptsAnswers)
{
    CMessageRecorder recorder;
    // Answers are used up in the order queued: the first message gets IDNO, the second IDCANCEL,
    // and the third finds none left.
    recorder.QueueAnswer(IDNO);
    recorder.QueueAnswer(IDCANCEL);
    ::testing::internal::CaptureStderr();
    const int first = ShowMessage("Clear all module synchronisation?", MB_YESNO | MB_ICONQUESTION);
    const int second = ShowMessage("Save?", MB_YESNOCANCEL, "Export");
    const int third = ShowMessage("Save again?", MB_YESNOCANCEL, "Export");
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
    EXPECT_EQ(IDNO, first);
    EXPECT_EQ(IDCANCEL, second);
    EXPECT_EQ(IDYES, third) << "an empty script answers the first button";

    const std::vector<CRecordedMessage> messages = recorder.GetMessages();
    ASSERT_EQ(3u, messages.size());
    EXPECT_EQ(CString("Clear all module synchronisation?"), messages[0].text);
    EXPECT_EQ(MB_YESNO | MB_ICONQUESTION, messages[0].style);
    // No caption was passed and SetUp cleared the default one.
    EXPECT_TRUE(messages[0].caption.IsEmpty());
    EXPECT_EQ(CString("Export"), messages[1].caption);
}

TEST_F(MessageServiceTest, TheNewestRecorderRecordsAndTheOlderOneResumes)
{
    CMessageRecorder outer;
    {
        CMessageRecorder inner;
        ShowMessage("one");
        EXPECT_EQ(1u, inner.GetCount());
        EXPECT_EQ(0u, outer.GetCount());
    }
    // The inner recorder is gone by now, so the outer one takes this message; "one" was never
    // passed on to it.
    ShowMessage("two");
    ASSERT_EQ(1u, outer.GetCount());
    EXPECT_EQ(CString("two"), outer.GetMessages()[0].text);
}

TEST_F(MessageServiceTest, AMessageFromAWorkerIsPostedNotWaitedFor)
{
    CMessageRecorder recorder;
    recorder.QueueAnswer(IDNO);     // for the main thread's showing, not the worker
    CEvent workerDone;
    int workerAnswer = 0;
    std::thread worker([&] {
        workerAnswer = ShowMessage("Memory error", MB_YESNO | MB_ICONERROR, "Audio");
        workerDone.Set();
    });
    // The main thread serves no loop here: a worker that waited for the
    // message to be shown would never finish.
    ASSERT_TRUE(workerDone.Wait(5000));
    worker.join();
    // The worker gets the first button of its set at once; the queued IDNO is not spent on it.
    EXPECT_EQ(IDYES, workerAnswer);
    // Posted but not yet shown: the main loop has not run since the worker called.
    EXPECT_EQ(0u, recorder.GetCount());

    ASSERT_TRUE(RunMainLoopUntil([&] { return recorder.GetCount() == 1; }, 5000));
    EXPECT_EQ(CString("Memory error"), recorder.GetMessages()[0].text);
    EXPECT_EQ(CString("Audio"), recorder.GetMessages()[0].caption);
}

TEST_F(MessageServiceTest, AnExceptionEscapingTheLoopBecomesAnErrorMessage)
{
    CMessageRecorder recorder;
    // Nothing is thrown here. The function runs, and throws, inside the loop served on the next
    // line, which must survive it to see the recorded message.
    PostToMainThread([] { throw std::runtime_error("CArchive: end of file"); });
    ASSERT_TRUE(RunMainLoopUntil([&] { return recorder.GetCount() == 1; }, 5000));
    const CRecordedMessage message = recorder.GetMessages()[0];
    EXPECT_EQ(CString("CArchive: end of file"), message.text);
    // The mask leaves only the icon bits, so the button set is not checked.
    EXPECT_EQ(MB_ICONERROR, message.style & MB_ICONMASK);
}

// Runs only where a display can be opened (under Xvfb, say). The dialog is
// shown in a child process, since GTK once started stays started and the
// other tests expect the headless service.
TEST(MessageDialogTest, TheDialogAnswersTheButtonPressedAndClosingAnswersCancel)
{
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    // HeldDisplay is asked only when an X display is named; a session with Wayland alone goes
    // straight to the dialog.
    if (std::getenv("DISPLAY") != nullptr)
    {
        ASSERT_NE(HeldDisplay(), nullptr) << "the display does not answer";
    }
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The threadsafe style starts the test program afresh for the child, so no earlier headless
    // start is carried in. Each timer is set before ShowMessage, which does not return until the
    // dialog is answered. s_response is static so that the captureless lambda can read it, and it
    // is read when the timer fires. In the dialog's text \r\n becomes a single \n. Each failed
    // step has its own exit code, 10 to 15, which tells where the child stopped.
    EXPECT_EXIT(
        {
            if (!InitUserInterface(true))
                std::_Exit(10);
            // The dialog's own loop serves this timer: answer with the second button.
            static int s_response = IDNO;
            SetOneShotTimer(nullptr, 0, 100, [](TimerId) { RespondToTopDialog(s_response); });
            if (ShowMessage("Caf\xE9 \x80\r\nsynchronisation?", MB_YESNO | MB_ICONQUESTION) != IDNO)
                std::_Exit(11);
            if (s_dialogText != "Caf\xC3\xA9 \xE2\x82\xAC\nsynchronisation?")
                std::_Exit(13);
            // No caption and no default one: the program's name, not an
            // empty title bar.
            if (s_dialogTitle != program_invocation_short_name)
                std::_Exit(14);
            s_response = GTK_RESPONSE_DELETE_EVENT;     // the window was closed
            SetOneShotTimer(nullptr, 0, 100, [](TimerId) { RespondToTopDialog(s_response); });
            if (ShowMessage("Save?", MB_YESNOCANCEL, "Quit") != IDCANCEL)
                std::_Exit(12);
            if (s_dialogTitle != "Quit")
                std::_Exit(15);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
