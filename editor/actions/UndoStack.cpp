#include "editor/actions/UndoStack.h"

UndoStack::~UndoStack()
{
    Clear();
}

void UndoStack::PushAndRun(std::unique_ptr<Action> action)
{
    Action* pAction = action.get();
    m_doneActions.push_back(std::move(action));
    pAction->Do();
    pAction->done = true;
    ClearUndone();
    if (!m_savedMarker)
        m_savedMarker = pAction;
}

bool UndoStack::IsModified() const
{
    if (!m_savedMarker)
        return !m_undoneActions.empty();
    if (m_undoneActions.empty())
        return true;
    return m_undoneActions.back().get() != m_savedMarker;
}

void UndoStack::ClearList(std::vector<std::unique_ptr<Action>>& list, const Action*& marker)
{
    // Each goes in list order, as it was done: what an action owns may be
    // named by the ones after it.
    for (std::unique_ptr<Action>& action : list)
    {
        if (action.get() == marker)
            marker = nullptr;
        action.reset();
    }
    list.clear();
}

void UndoStack::ClearDone()
{
    ClearList(m_doneActions, m_savedMarker);
}

void UndoStack::ClearUndone()
{
    ClearList(m_undoneActions, m_savedMarker);
}

void UndoStack::Clear()
{
    ClearDone();
    ClearUndone();
}
