// UndoStack: the edit actions of one schematic window, done and undone,
// with the point at which the document last counted as saved.
#pragma once
#include "editor/actions/Action.h"

#include <memory>
#include <vector>

class UndoStack
{
public:
    UndoStack() = default;
    virtual ~UndoStack();
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;

    // Appends, runs Do, marks done and discards what was undone.
    void PushAndRun(std::unique_ptr<Action> action);
    bool IsModified() const;
    void ClearDone();
    void ClearUndone();
    // Both lists, the done list first.
    void Clear();

    bool CanUndo() const { return !m_doneActions.empty(); }
    bool CanRedo() const { return !m_undoneActions.empty(); }
    const std::vector<std::unique_ptr<Action>>& GetDoneActions() const { return m_doneActions; }
    const std::vector<std::unique_ptr<Action>>& GetUndoneActions() const { return m_undoneActions; }

private:
    static void ClearList(std::vector<std::unique_ptr<Action>>& list, const Action*& marker);

    std::vector<std::unique_ptr<Action>> m_doneActions;
    std::vector<std::unique_ptr<Action>> m_undoneActions;
    // The first action pushed since the document last counted as saved.
    const Action* m_savedMarker = nullptr;
};
