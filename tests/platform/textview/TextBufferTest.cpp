// The text-view kit's buffer: line ends in and out, grouped undo and redo,
// the source view told when a group closes.
#include "platform/textview/CrystalTextBuffer.h"
#include "platform/textview/CrystalTextView.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

// Checks the text buffer without any window: how it splits and joins lines, how undo groups
// behave, what happens to edits that are out of range or not allowed, and what a view hears when a
// group closes. The line end cases run from a table through LineEnds, while the other tests build
// a buffer, edit it and compare the whole text after each step. Edits pile up in the open group
// until CloseUndoGroup ends it, and Undo and Redo then move by whole groups. CRecordingView takes
// the place of a real view and writes down the notices it gets.
struct LineEndCase
{
    const char* name;
    const char* in;
    const char* out;
    int lines;
};

void PrintTo(const LineEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class LineEnds : public ::testing::TestWithParam<LineEndCase>
{
};

// A view without a window that records what the buffer tells it.
class CRecordingView : public CCrystalTextView
{
public:
    // Keeps action and text in one string, such as "4:c", so a test can compare the whole list of
    // notices at once.
    void OnEditDone(int action, const CString& text) override
    {
        m_done.push_back(std::to_string(action) + ":" + text.GetString());
    }
    std::vector<std::string> m_done;
};

// Builds positions without checking them; some tests pass lines and columns outside the text on
// purpose.
CTextPos At(int line, int col)
{
    return CTextPos{ line, col };
}

}

TEST_P(LineEnds, ReplaceAllSplitsAndGetAllTextJoinsWithCrLf)
{
    const LineEndCase& c = GetParam();
    CCrystalTextBuffer buffer;
    buffer.ReplaceAll(nullptr, c.in);
    // A line end at the very end opens one more, empty line: "a\r\n" counts as 2, and empty text
    // still has 1.
    EXPECT_EQ(c.lines, buffer.GetLineCount());
    EXPECT_STREQ(c.out, buffer.GetAllText().GetString());
    EXPECT_FALSE(buffer.CanUndo()) << "replacing the whole text leaves no undo record";
    EXPECT_FALSE(buffer.IsModified());
}

// Whatever line end came in, CR LF goes out. In "a\r\r\nb" the first CR stands alone and the
// second belongs to the LF, which gives the three lines "a", empty and "b".
INSTANTIATE_TEST_SUITE_P(TextBuffer, LineEnds,
                         ::testing::Values(LineEndCase{ "CrLf", "a\r\nb", "a\r\nb", 2 },
                                           LineEndCase{ "LoneCr", "a\rb", "a\r\nb", 2 },
                                           LineEndCase{ "LoneLf", "a\nb", "a\r\nb", 2 },
                                           LineEndCase{ "FinalCrLf", "a\r\n", "a\r\n", 2 },
                                           LineEndCase{ "Empty", "", "", 1 },
                                           LineEndCase{ "TwoEmptyLines", "\r\n\r\n", "\r\n\r\n", 3 },
                                           LineEndCase{ "CrThenCrLf", "a\r\r\nb", "a\r\n\r\nb", 3 },
                                           LineEndCase{ "NoLineEnd", "one line", "one line", 1 }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextBuffer, ResetEmptyGivesOneEditableEmptyLineWithoutHistory)
{
    CCrystalTextBuffer buffer;
    // Gives the reset something to clear: two lines, an undo record and, with the next call, the
    // read-only flag.
    buffer.InsertText(nullptr, At(0, 0), "x\r\ny", nullptr);
    buffer.SetReadOnly(true);
    buffer.ResetEmpty(0);
    EXPECT_EQ(1, buffer.GetLineCount());
    EXPECT_EQ(0, buffer.GetLineLength(0));
    EXPECT_FALSE(buffer.CanUndo());
    EXPECT_FALSE(buffer.IsModified());
    EXPECT_FALSE(buffer.IsReadOnly());
    // Goes further than ResetEmpty and leaves no line at all, so even an insert at (0,0) is
    // refused until the buffer has a line again.
    buffer.FreeAllLines();
    EXPECT_EQ(0, buffer.GetLineCount());
    EXPECT_TRUE(buffer.GetAllText().IsEmpty());
    EXPECT_FALSE(buffer.InsertText(nullptr, At(0, 0), "x", nullptr)) << "no line to insert into";
}

TEST(TextBuffer, UndoAndRedoGoByGroups)
{
    CCrystalTextBuffer buffer;
    buffer.ReplaceAll(nullptr, "alpha\r\nbeta");
    CTextPos end;
    // Group 1: two inserts; group 2: a delete over a line end.
    ASSERT_TRUE(buffer.InsertText(nullptr, At(0, 5), "!\r\nnew", &end));
    // The end is the position behind the inserted text, here after "new" on the line the insert
    // created.
    EXPECT_EQ(At(1, 3), end);
    ASSERT_TRUE(buffer.InsertText(nullptr, At(0, 0), ">", &end));
    buffer.CloseUndoGroup(nullptr);
    ASSERT_STREQ(">alpha!\r\nnew\r\nbeta", buffer.GetAllText().GetString());
    // Keeps the "n" of "new" and the "ta" of "beta" and removes the line end between them, which
    // leaves "nta".
    ASSERT_TRUE(buffer.DeleteText(nullptr, At(1, 1), At(2, 2)));
    buffer.CloseUndoGroup(nullptr);
    ASSERT_STREQ(">alpha!\r\nnta", buffer.GetAllText().GetString());

    CTextPos caret;
    ASSERT_TRUE(buffer.Undo(&caret));
    EXPECT_STREQ(">alpha!\r\nnew\r\nbeta", buffer.GetAllText().GetString());
    // Undoing a delete puts the caret behind the text that came back, at the end of the deleted
    // range.
    EXPECT_EQ(At(2, 2), caret);
    ASSERT_TRUE(buffer.Undo(&caret));
    EXPECT_STREQ("alpha\r\nbeta", buffer.GetAllText().GetString()) << "both inserts of the group went";
    EXPECT_FALSE(buffer.CanUndo());
    ASSERT_TRUE(buffer.Redo(&caret));
    EXPECT_STREQ(">alpha!\r\nnew\r\nbeta", buffer.GetAllText().GetString());
    ASSERT_TRUE(buffer.Redo(&caret));
    EXPECT_STREQ(">alpha!\r\nnta", buffer.GetAllText().GetString());
    EXPECT_FALSE(buffer.CanRedo());

    // A new edit after an undo drops what could have been redone.
    buffer.Undo(nullptr);
    // The redone delete had just been undone and could have been redone again; this insert ends
    // that.
    buffer.InsertText(nullptr, At(0, 0), "x", nullptr);
    buffer.CloseUndoGroup(nullptr);
    EXPECT_FALSE(buffer.CanRedo());
}

TEST(TextBuffer, EditsOutsideTheTextAreClampedAndEmptyEditsChangeNothing)
{
    CCrystalTextBuffer buffer;
    buffer.ReplaceAll(nullptr, "ab\r\ncd");
    CTextPos end;
    // Position (9,9) is moved to the end of the last line, (1,2), so the "!" makes it "cd!" and
    // the end is (1,3).
    EXPECT_TRUE(buffer.InsertText(nullptr, At(9, 9), "!", &end));
    EXPECT_EQ(At(1, 3), end);
    // An edit that changes nothing answers false, so a caller can tell it from one that did.
    EXPECT_FALSE(buffer.DeleteText(nullptr, At(0, 1), At(0, 1)));
    EXPECT_FALSE(buffer.InsertText(nullptr, At(0, 0), "", nullptr));
    // The ends become (1,3) and (0,1) after clamping and are put in order, so everything after the
    // "a" goes.
    EXPECT_TRUE(buffer.DeleteText(nullptr, At(1, 9), At(-3, 1))) << "the two ends in either order";
    EXPECT_STREQ("a", buffer.GetAllText().GetString());
    buffer.SetReadOnly(true);
    EXPECT_FALSE(buffer.InsertText(nullptr, At(0, 0), "x", nullptr));
    EXPECT_STREQ("a", buffer.GetAllText().GetString());
}

TEST(TextBuffer, ClosingAGroupTellsTheSourceViewTheLastRecord)
{
    CCrystalTextBuffer buffer;
    CRecordingView view;
    view.BindBuffer(&buffer);
    buffer.CloseUndoGroup(&view);
    EXPECT_TRUE(view.m_done.empty()) << "no record yet";
    // Two edits with different actions go into one group, to show which of them the notice will
    // describe.
    buffer.InsertText(&view, At(0, 0), "ab", nullptr, CE_ACTION_PASTE);
    buffer.InsertText(&view, At(0, 2), "c", nullptr, CE_ACTION_TYPING);
    buffer.CloseUndoGroup(nullptr);
    EXPECT_TRUE(view.m_done.empty()) << "no source view, nobody told";
    buffer.CloseUndoGroup(&view);
    // The notice carries the last record, the typed "c", and says nothing of the paste before it.
    // It comes although the group was already closed without a view.
    EXPECT_EQ((std::vector<std::string>{ "4:c" }), view.m_done);
    buffer.Undo(nullptr);
    EXPECT_EQ(1u, view.m_done.size()) << "undo tells nobody";
    // Separates the two while both still exist, before they go out of scope.
    view.UnbindBuffer();
}
