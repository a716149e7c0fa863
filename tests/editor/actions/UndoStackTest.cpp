// The undo stack: an edit's own action and the copies pushed after it undo
// and redo as one step; an action that changed nothing is not kept; the
// modified state by the save point and, without saves, by the marker; a
// change outside the edits until the next save.
#include "editor/actions/UndoStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class CLoggedAction : public Action
{
public:
    CLoggedAction(std::string name, std::vector<std::string>& log, uint8_t flag = 0, bool changes = true)
        : m_name(std::move(name)), m_log(log), m_flag(flag), m_changes(changes)
    {
    }
    void Do() override { m_log.push_back("do " + m_name); }
    void Undo() override { m_log.push_back("undo " + m_name); }
    void Redo() override { m_log.push_back("redo " + m_name); }
    uint8_t GetFlag() override { return m_flag; }
    bool ChangedSomething() const override { return m_changes; }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    uint8_t m_flag;
    bool m_changes;
};
}

TEST(UndoStack, AnEditAndItsCopiesUndoNewestFirstAndRedoInTheirFirstOrder)
{
    std::vector<std::string> log;
    UndoStack stack;
    stack.PushAndRun(std::make_unique<CLoggedAction>("a", log));
    stack.PushAndRun(std::make_unique<CLoggedAction>("b", log));
    stack.PushAndRun(std::make_unique<CLoggedAction>("b copy 1", log, 1));
    stack.PushAndRun(std::make_unique<CLoggedAction>("b copy 2", log, 1));
    log.clear();

    EXPECT_EQ(3u, stack.Undo().size());
    EXPECT_EQ((std::vector<std::string> { "undo b copy 2", "undo b copy 1", "undo b" }), log);
    log.clear();
    EXPECT_EQ(3u, stack.Redo().size());
    EXPECT_EQ((std::vector<std::string> { "redo b", "redo b copy 1", "redo b copy 2" }), log);
    EXPECT_EQ(3u, stack.Undo().size());
    EXPECT_EQ(1u, stack.Undo().size());
    EXPECT_TRUE(stack.Undo().empty());
    EXPECT_EQ(1u, stack.Redo().size()) << "a alone";
    EXPECT_TRUE(stack.CanRedo());
}

TEST(UndoStack, AnActionThatChangedNothingIsNotKeptAndLeavesTheRedoList)
{
    std::vector<std::string> log;
    UndoStack stack;
    stack.PushAndRun(std::make_unique<CLoggedAction>("a", log));
    stack.PushAndRun(std::make_unique<CLoggedAction>("b", log));
    stack.Undo();
    log.clear();
    EXPECT_FALSE(stack.PushAndRun(std::make_unique<CLoggedAction>("idle", log, 0, false)));
    EXPECT_EQ((std::vector<std::string> { "do idle" }), log);
    EXPECT_EQ(1u, stack.GetDoneActions().size());
    EXPECT_TRUE(stack.CanRedo()) << "b can still be redone";
    log.clear();
    stack.Undo();
    EXPECT_EQ((std::vector<std::string> { "undo a" }), log) << "the idle action's Undo never runs";
}

TEST(UndoStack, ModifiedStateFollowsTheSavePointThroughUndoAndRedo)
{
    std::vector<std::string> log;
    UndoStack stack;
    EXPECT_FALSE(stack.IsModified());
    stack.PushAndRun(std::make_unique<CLoggedAction>("a", log));
    EXPECT_TRUE(stack.IsModified());
    stack.Undo();
    EXPECT_FALSE(stack.IsModified()) << "back where nothing was done";
    stack.Redo();
    EXPECT_TRUE(stack.IsModified());

    stack.MarkSaved();
    EXPECT_FALSE(stack.IsModified());
    stack.PushAndRun(std::make_unique<CLoggedAction>("b", log));
    EXPECT_TRUE(stack.IsModified());
    stack.Undo();
    EXPECT_FALSE(stack.IsModified()) << "undo returned to the save";
    stack.Undo();
    EXPECT_TRUE(stack.IsModified()) << "before the save";
    stack.Redo();
    EXPECT_FALSE(stack.IsModified()) << "redo returned to the save";
    stack.PushAndRun(std::make_unique<CLoggedAction>("c", log));
    stack.Undo();
    EXPECT_FALSE(stack.IsModified());

    // The saved state's redo list is discarded by a new edit from before it:
    // the save point can no longer be reached.
    stack.Undo();
    stack.PushAndRun(std::make_unique<CLoggedAction>("d", log));
    stack.Undo();
    EXPECT_TRUE(stack.IsModified());
}

TEST(UndoStack, AChangeOutsideTheEditsKeepsTheDocumentModifiedUntilTheNextSave)
{
    // A plug-in's own window changes it: no undo step leads back to a state
    // without that change.
    std::vector<std::string> log;
    UndoStack stack;
    stack.PushAndRun(std::make_unique<CLoggedAction>("a", log));
    stack.MarkSaved();
    stack.MarkChangedOutside();
    EXPECT_TRUE(stack.IsModified());
    stack.PushAndRun(std::make_unique<CLoggedAction>("b", log));
    stack.Undo();
    EXPECT_TRUE(stack.IsModified()) << "undo back to the save point";
    stack.Undo();
    stack.Redo();
    EXPECT_TRUE(stack.IsModified()) << "redo back to the save point";
    stack.MarkSaved();
    EXPECT_FALSE(stack.IsModified());
    stack.PushAndRun(std::make_unique<CLoggedAction>("c", log));
    stack.Undo();
    EXPECT_FALSE(stack.IsModified()) << "the change was saved";
}
