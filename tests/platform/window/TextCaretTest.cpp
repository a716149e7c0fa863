// The caret model the edit control and the text views share: navigation
// over line ends and shorter lines (keeping the screen column across tabs),
// Shift selection, what Backspace and Delete remove, and the edit keys.
#include "platform/window/TextCaret.h"
#include "platform/window/WindowTypes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

// Lines of text; a tab advances to the next column of four.
class CLinesOf : public ITextLines
{
public:
    explicit CLinesOf(std::vector<std::string> lines) : m_lines(std::move(lines)) {}
    int LineCount() const override { return static_cast<int>(m_lines.size()); }
    int LineLength(int line) const override { return static_cast<int>(m_lines[size_t(line)].size()); }
    // Walks the characters before col, so col must not exceed the line's length. For "\tx", col 0
    // gives 0, col 1 gives 4 and col 2 gives 5.
    int DisplayColumn(int line, int col) const override
    {
        int column = 0;
        // A tab goes to the next multiple of four, and one that already stands on a stop moves a
        // full four: column 3 becomes 4, column 4 becomes 8.
        for (int i = 0; i < col; i++)
            column = m_lines[size_t(line)][size_t(i)] == '\t' ? (column / 4 + 1) * 4 : column + 1;
        return column;
    }

private:
    std::vector<std::string> m_lines;
};

// One row of the table below: a start, the keys pressed one after the other under the same
// modifiers, and where both ends of the selection must stand afterwards.
struct MoveCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold just letters,
    // digits and underscores.
    const char* name;
    CTextPos from;
    std::vector<unsigned> keys;
    bool shift;
    bool control;
    CTextPos cursor;
    // The end that stays put while Shift extends; without Shift it equals cursor.
    CTextPos anchor;
};

// gtest finds this through the namespace of MoveCase and so prints the row's name in place of its
// raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

// "abcdef" / "" / "\tx" / "0123456789"
const CLinesOf& Text()
{
    // Line lengths are 6, 0, 2 and 10 characters, which makes { 3, 10 } the end of the text.
    static const CLinesOf s_text({ "abcdef", "", "\tx", "0123456789" });
    return s_text;
}

class TextCaretMoves : public ::testing::TestWithParam<MoveCase>
{
};

}

TEST_P(TextCaretMoves, KeysTakeTheCaretThere)
{
    const MoveCase& c = GetParam();
    CTextCaret caret;
    // Not extending puts cursor and anchor both at c.from.
    caret.Place(Text(), c.from, false);
    // One caret takes all the keys, so the column it remembers lasts from one key to the next. The
    // page is 2 lines. A key that cannot move, such as Left at the start, must still return true.
    for (unsigned vk : c.keys)
        ASSERT_TRUE(caret.MoveByKey(Text(), vk, c.shift, c.control, 2));
    EXPECT_EQ(c.cursor, caret.GetCursor());
    EXPECT_EQ(c.anchor, caret.GetAnchor());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TextCaretMoves,
    ::testing::Values(
        MoveCase{ "LeftOverALineEnd", { 1, 0 }, { VK_LEFT }, false, false, { 0, 6 }, { 0, 6 } },
        MoveCase{ "RightOverALineEnd", { 0, 6 }, { VK_RIGHT }, false, false, { 1, 0 }, { 1, 0 } },
        MoveCase{ "LeftStopsAtTheStart", { 0, 0 }, { VK_LEFT }, false, false, { 0, 0 }, { 0, 0 } },
        MoveCase{ "RightStopsAtTheEnd", { 3, 10 }, { VK_RIGHT }, false, false, { 3, 10 }, { 3, 10 } },
        // Down through an empty line and back to column 5 on a long one.
        MoveCase{ "DownKeepsTheColumn", { 0, 5 }, { VK_DOWN, VK_DOWN, VK_DOWN }, false, false, { 3, 5 }, { 3, 5 } },
        // The tab fills columns 0 to 3: column 5 is past "x" (col 2).
        MoveCase{ "DownOntoATab", { 0, 5 }, { VK_DOWN, VK_DOWN }, false, false, { 2, 2 }, { 2, 2 } },
        MoveCase{ "UpFromBelowATab", { 3, 3 }, { VK_UP }, false, false, { 2, 0 }, { 2, 0 } },
        MoveCase{ "PageDownStepsLines", { 0, 1 }, { VK_NEXT }, false, false, { 2, 0 }, { 2, 0 } },
        MoveCase{ "PageUpStopsAtTheTop", { 3, 1 }, { VK_PRIOR, VK_PRIOR }, false, false, { 0, 1 }, { 0, 1 } },
        MoveCase{ "HomeAndEndOfTheLine", { 3, 4 }, { VK_END, VK_HOME }, false, false, { 3, 0 }, { 3, 0 } },
        MoveCase{ "ControlEndToTheText", { 0, 2 }, { VK_END }, false, true, { 3, 10 }, { 3, 10 } },
        MoveCase{ "ControlHomeToTheText", { 3, 2 }, { VK_HOME }, false, true, { 0, 0 }, { 0, 0 } },
        MoveCase{ "ShiftExtends", { 0, 4 }, { VK_LEFT, VK_LEFT }, true, false, { 0, 2 }, { 0, 4 } },
        MoveCase{ "ShiftDownSelectsLines", { 0, 3 }, { VK_DOWN, VK_DOWN, VK_DOWN }, true, false, { 3, 3 }, { 0, 3 } }),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST(TextCaret, LeftAndRightCollapseASelectionToItsSide)
{
    CTextCaret caret;
    caret.Place(Text(), { 0, 4 }, false);
    // Extending moves the cursor to 1 and leaves the anchor at 4, so the cursor is the left end of
    // the selection.
    caret.Place(Text(), { 0, 1 }, true);
    // A copy lets both keys start from the same selection.
    CTextCaret other = caret;
    // Right goes to the selection's right end, 4, and not one step on from the cursor, which would
    // be 2.
    ASSERT_TRUE(caret.MoveByKey(Text(), VK_RIGHT, false, false, 1));
    EXPECT_EQ((CTextPos{ 0, 4 }), caret.GetCursor());
    EXPECT_FALSE(caret.IsSelection());
    // The cursor is already at the left end, so Left drops the selection without stepping on to 0.
    ASSERT_TRUE(other.MoveByKey(Text(), VK_LEFT, false, false, 1));
    EXPECT_EQ((CTextPos{ 0, 1 }), other.GetCursor());
    EXPECT_FALSE(other.IsSelection());
    EXPECT_FALSE(other.MoveByKey(Text(), 'A', false, true, 1)) << "not a navigation key";
}

TEST(TextCaret, BackspaceAndDeleteTakeTheSelectionOrOneCharacterOverLineEnds)
{
    CTextCaret caret;
    CTextPos start, end;
    caret.Place(Text(), { 1, 0 }, false);
    ASSERT_TRUE(caret.DeletionRange(Text(), true, &start, &end));
    EXPECT_EQ((CTextPos{ 0, 6 }), start);
    EXPECT_EQ((CTextPos{ 1, 0 }), end);
    ASSERT_TRUE(caret.DeletionRange(Text(), false, &start, &end));
    EXPECT_EQ((CTextPos{ 1, 0 }), start);
    EXPECT_EQ((CTextPos{ 2, 0 }), end);
    caret.Place(Text(), { 0, 0 }, false);
    EXPECT_FALSE(caret.DeletionRange(Text(), true, &start, &end)) << "nothing before the start";
    caret.SelectAll(Text());
    // Backspace found nothing at { 0, 0 } above; with a selection it takes the selection instead.
    ASSERT_TRUE(caret.DeletionRange(Text(), true, &start, &end));
    EXPECT_EQ((CTextPos{ 0, 0 }), start);
    EXPECT_EQ((CTextPos{ 3, 10 }), end);
    caret.Place(Text(), { 9, 99 }, false);
    EXPECT_EQ((CTextPos{ 3, 10 }), caret.GetCursor()) << "a place beyond the text is clamped";
}

TEST(TextCaret, EditKeysAndTypedCharacters)
{
    struct Row
    {
        unsigned vk;
        bool shift, control;
        EditKey key;
    };
    // Insert and Delete change meaning with the modifiers: Insert copies with Control, pastes with
    // Shift and toggles overwriting alone. A plain 'C' must give None, as it is text to type.
    const Row rows[] = {
        { 'A', false, true, EditKey::SelectAll }, { 'C', false, true, EditKey::Copy },
        { VK_INSERT, false, true, EditKey::Copy }, { 'X', false, true, EditKey::Cut },
        { VK_DELETE, true, false, EditKey::Cut },  { 'V', false, true, EditKey::Paste },
        { VK_INSERT, true, false, EditKey::Paste }, { 'Z', false, true, EditKey::Undo },
        { 'Y', false, true, EditKey::Redo },       { VK_BACK, false, false, EditKey::Backspace },
        { VK_DELETE, false, false, EditKey::Delete }, { VK_INSERT, false, false, EditKey::Overwrite },
        { 'C', false, false, EditKey::None },      { VK_F1, false, true, EditKey::None },
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.key, EditKeyOf(r.vk, r.shift, r.control)) << r.vk << " shift " << r.shift << " control " << r.control;
    EXPECT_TRUE(IsTypedChar('a', false));
    // A character above ASCII counts as typed, so the refusal of 0x7F below is no upper limit.
    EXPECT_TRUE(IsTypedChar(0xE9, false));
    EXPECT_FALSE(IsTypedChar('a', true));
    // Backspace, Tab, Enter, Escape and Delete as ASCII control characters, which must not end up
    // in the text.
    for (unsigned ch : { 0x08u, 0x09u, 0x0Du, 0x1Bu, 0x7Fu })
        EXPECT_FALSE(IsTypedChar(ch, false)) << ch;
}
