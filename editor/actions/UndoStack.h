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

    // Appends, runs Do, marks done and discards what was undone; an action
    // whose Do changed nothing is dropped instead (false), and the undone
    // list stays.
    bool PushAndRun(std::unique_ptr<Action> action);
    bool IsModified() const;
    // The document was saved now: it is unmodified here and whenever undo
    // or redo comes back to this point.
    void MarkSaved();
    // The document changed outside the edits (a hosted plug-in's own
    // window): modified until the next save, whatever undo and redo do.
    void MarkChangedOutside() { m_changedOutside = true; }
    // One step back: the last edit's actions (its own, flag 0, and those
    // pushed after it, flag 1) undone newest first. Answers them in that
    // order; empty when there is nothing to undo.
    std::vector<Action*> Undo();
    // One step forward: the edit undone last, redone in its first order.
    std::vector<Action*> Redo();
    void ClearDone();
    void ClearUndone();
    // Both lists, the done list first.
    void Clear();

    bool CanUndo() const { return !m_doneActions.empty(); }
    bool CanRedo() const { return !m_undoneActions.empty(); }
    const std::vector<std::unique_ptr<Action>>& GetDoneActions() const { return m_doneActions; }
    const std::vector<std::unique_ptr<Action>>& GetUndoneActions() const { return m_undoneActions; }

private:
    void ClearList(std::vector<std::unique_ptr<Action>>& list);
    const Action* LastDone() const { return m_doneActions.empty() ? nullptr : m_doneActions.back().get(); }

    std::vector<std::unique_ptr<Action>> m_doneActions;
    // The newest undone last.
    std::vector<std::unique_ptr<Action>> m_undoneActions;
    // The first action pushed since the document last counted as saved.
    const Action* m_savedMarker = nullptr;
    // After a save: the last done action at that moment (null: none); lost
    // when that action is deleted.
    bool m_hasSavePoint = false;
    bool m_savePointLost = false;
    const Action* m_savePoint = nullptr;
    bool m_changedOutside = false;
};
