/*
 * Runs edit actions and carries them between a done and an undone list, each owning its actions
 * and taken from the back. PushAndRun is the way into the done list; Undo moves a whole step
 * across, which reverses it, and Redo moves it back into its first order. Whether the document is
 * modified is judged by comparing action addresses, so ClearList has to update the remembered
 * pointers before it frees an action.
 */
#include "editor/actions/UndoStack.h"

UndoStack::~UndoStack()
{
    Clear();
}

bool UndoStack::PushAndRun(std::unique_ptr<Action> action)
{
    Action* pAction = action.get();
    m_doneActions.push_back(std::move(action));
    pAction->Do();
    if (!pAction->ChangedSomething())
    {
        // Nothing to undo: kept, its Undo would act on what it never did.
        m_doneActions.pop_back();
        return false;
    }
    pAction->done = true;
    // Comes before the marker is set: the marker may name an undone action, and once that is freed
    // this action takes its place.
    ClearUndone();
    if (!m_savedMarker)
        m_savedMarker = pAction;
    return true;
}

bool UndoStack::IsModified() const
{
    if (m_changedOutside)
        return true;
    if (m_hasSavePoint)
        return m_savePointLost || LastDone() != m_savePoint;
    if (!m_savedMarker)
        return !m_undoneActions.empty();
    if (m_undoneActions.empty())
        return true;
    // With the marked action at the back, the first unsaved edit is the one undone last, so
    // nothing unsaved remains applied.
    return m_undoneActions.back().get() != m_savedMarker;
}

void UndoStack::MarkSaved()
{
    m_hasSavePoint = true;
    m_savePointLost = false;
    m_changedOutside = false;
    m_savePoint = LastDone();
    m_savedMarker = nullptr;
}

std::vector<Action*> UndoStack::Undo()
{
    std::vector<Action*> step;
    while (!m_doneActions.empty())
    {
        std::unique_ptr<Action> action = std::move(m_doneActions.back());
        m_doneActions.pop_back();
        action->Undo();
        action->done = false;
        step.push_back(action.get());
        // Read now, because the move into the undone list leaves action null.
        const bool first = action->GetFlag() == 0;
        m_undoneActions.push_back(std::move(action));
        if (first)
            break;
    }
    return step;
}

std::vector<Action*> UndoStack::Redo()
{
    std::vector<Action*> step;
    while (!m_undoneActions.empty())
    {
        // The edit's own action first, then those that joined it.
        if (!step.empty() && m_undoneActions.back()->GetFlag() == 0)
            break;
        std::unique_ptr<Action> action = std::move(m_undoneActions.back());
        m_undoneActions.pop_back();
        action->Redo();
        action->done = true;
        step.push_back(action.get());
        m_doneActions.push_back(std::move(action));
    }
    return step;
}

void UndoStack::ClearList(std::vector<std::unique_ptr<Action>>& list)
{
    // Each goes in list order, as it was done: what an action owns may be
    // named by the ones after it.
    for (std::unique_ptr<Action>& action : list)
    {
        if (action.get() == m_savedMarker)
            m_savedMarker = nullptr;
        // The flag outlives the address: a later action allocated at the same place would
        // otherwise pass for the save point.
        if (m_hasSavePoint && action.get() == m_savePoint)
            m_savePointLost = true;
        action.reset();
    }
    list.clear();
}

void UndoStack::ClearDone()
{
    ClearList(m_doneActions);
}

void UndoStack::ClearUndone()
{
    ClearList(m_undoneActions);
}

void UndoStack::Clear()
{
    ClearDone();
    ClearUndone();
}
