// The message box and file dialog of the window layer, headless: the
// filter text's pairs, the default extension, the scripted answers, and a
// box that cannot be shown.
#include "platform/thread/MainLoop.h"
#include "platform/window/FileChooser.h"
#include "platform/window/MessageBox.h"
#include "platform/ui/MessageRecorder.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

// One filter text and what parsing it must give. The two lists run in parallel: patterns[i]
// belongs to descriptions[i], so they must have equal length in a new case.
struct FilterCase
{
    const char* filter;
    std::vector<std::string> descriptions;
    std::vector<std::vector<std::string>> patterns;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FilterCase.
void PrintTo(const FilterCase& c, std::ostream* os)
{
    PrintFields(os, c.filter);
}

class FileFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FileFilterTest, PairsOfDescriptionAndPatterns)
{
    const FilterCase& c = GetParam();
    std::vector<std::string> descriptions;
    std::vector<std::vector<std::string>> patterns;
    // The parsed filters are flattened into plain standard strings, so that whole lists can be
    // compared. The inner list is added before its patterns are, so a filter without patterns
    // would still keep its place.
    for (const CFileFilter& f : ParseFileFilter(c.filter))
    {
        descriptions.push_back(f.description.GetString());
        patterns.emplace_back();
        for (const CString& p : f.patterns)
            patterns.back().push_back(p.GetString());
    }
    EXPECT_EQ(c.descriptions, descriptions);
    EXPECT_EQ(c.patterns, patterns);
}

// The second case splits "*.wav; *.aif" at the semicolon and drops the blank after it. "dangling"
// has no bar, hence no pattern part, and gives no pair at all, just like the empty text.
INSTANTIATE_TEST_SUITE_P(Filters, FileFilterTest, ::testing::Values(
    FilterCase{ "All files (*.*)|*.*||", { "All files (*.*)" }, { { "*.*" } } },
    FilterCase{ "Text (*.txt)|*.txt|Wave|*.wav; *.aif||", { "Text (*.txt)", "Wave" },
                { { "*.txt" }, { "*.wav", "*.aif" } } },
    FilterCase{ "Text|*.txt", { "Text" }, { { "*.txt" } } },       // no closing bars
    FilterCase{ "dangling", {}, {} },
    FilterCase{ "", {}, {} }), PrintedName());

TEST(FileChooserScriptTest, AnswersInOrderAndAddsTheDefaultExtension)
{
    struct Case { bool ok; const char* answer; const char* ext; const char* path; };
    // The extension is added when the file name has none: "/tmp/a" becomes "/tmp/a.txt", while
    // "/tmp/a.wav" stays. The dot in "/tmp.d/a" belongs to the folder and must not count as one.
    const Case cases[] = {
        { true, "/tmp/a", "txt", "/tmp/a.txt" },
        { true, "/tmp/a.wav", "txt", "/tmp/a.wav" },
        { true, "/tmp.d/a", "", "/tmp.d/a" },
        { true, "/tmp.d/a", "txt", "/tmp.d/a.txt" },
        { false, "/tmp/b", "txt", "unchanged" },
    };
    for (const Case& c : cases)
    {
        // One answer is queued for one call, so the script is empty again after the loop; the
        // Cancel check below it depends on that.
        HeadlessQueueFileChoice(c.ok, c.answer);
        CFileChooserRequest request;
        request.open = false;
        request.title = "Save it";
        request.defaultExt = c.ext;
        const int before = HeadlessFileDialogsShown();
        // A marker value: on Cancel the path must come back untouched, not emptied or set to the
        // scripted answer.
        CString path = "unchanged";
        EXPECT_EQ(c.ok, ChooseFile(nullptr, request, &path));
        EXPECT_STREQ(c.path, path.GetString()) << c.answer;
        EXPECT_EQ(before + 1, HeadlessFileDialogsShown());
        EXPECT_FALSE(HeadlessLastFileRequest().open);
        EXPECT_STREQ("Save it", HeadlessLastFileRequest().title.GetString());
    }
    CString path = "kept";
    EXPECT_FALSE(ChooseFile(nullptr, CFileChooserRequest(), &path));     // empty script: Cancel
    EXPECT_STREQ("kept", path.GetString());
}

TEST(FileChooserScriptTest, AWorkerThreadGetsCancelWithoutADialog)
{
    InitMainThread();
    HeadlessQueueFileChoice(true, "/tmp/never");
    const int shown = HeadlessFileDialogsShown();
    bool ok = true;
    CString path = "kept";
    // The lambda writes ok and path by reference. They are read after join(), which orders the
    // accesses and keeps both variables alive for the thread.
    std::thread worker([&] { ok = ChooseFile(nullptr, CFileChooserRequest(), &path); });
    worker.join();
    EXPECT_FALSE(ok);
    EXPECT_STREQ("kept", path.GetString());
    EXPECT_EQ(shown, HeadlessFileDialogsShown());
    // The queued answer is still there for the main thread.
    EXPECT_TRUE(ChooseFile(nullptr, CFileChooserRequest(), &path));
    EXPECT_STREQ("/tmp/never", path.GetString());
}

TEST(MessageBoxTest, ARecorderAnswersAndWithoutOneNoDisplayMeansNotShown)
{
    {
        // The recorder lives in this block alone, so the last call of the test finds none to
        // answer it.
        CMessageRecorder recorder;
        recorder.QueueAnswer(IDNO);
        EXPECT_EQ(IDNO, ShowMessageBox(nullptr, "Sure?", "Ask", MB_YESNO | MB_ICONQUESTION));
        ASSERT_EQ(1u, recorder.GetCount());
        EXPECT_STREQ("Sure?", recorder.GetMessages()[0].text.GetString());
        EXPECT_STREQ("Ask", recorder.GetMessages()[0].caption.GetString());
        EXPECT_EQ(MB_YESNO | MB_ICONQUESTION, recorder.GetMessages()[0].style);
    }
    // Headless, nothing records: the box is not shown, and no button was chosen.
    EXPECT_EQ(0, ShowMessageBox(nullptr, "again", "", MB_YESNO));
}

}
