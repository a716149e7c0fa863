// CEditSequence: the order in which an edit runs, headless. The window's
// PerformAction hands every action to Perform, and its undo and redo
// commands call Undo and Redo; the window's own steps (forgetting its
// remembered items, telling its owner an edit begins and ends, the marked
// item, the immediate repaint) come back to it through the hooks.
#pragma once
#include "editor/actions/Action.h"

#include <functional>
#include <memory>
#include <vector>

class ActionJournal;
class CInstRefHolder;
class CSchematicModifier;
class UndoStack;

struct EditHooks
{
    // The window forgets its label-edit item and its other remembered item.
    std::function<void()> forgetRemembered;
    // The owner window hears that an edit begins (false) or has ended (true).
    std::function<void(bool ended)> tellOwner;
    // The window clears its marked item (for actions that do not keep it).
    std::function<void()> clearMarkedItem;
    // The window repaints at once when its immediate-repaint flag is set.
    std::function<void()> repaintNow;
};

class CEditSequence
{
public:
    // None owned; pPanel (may be null) holds the module whose front panel
    // is being laid out; pJournal (may be null) records every action.
    CEditSequence(CSchematicModifier* pModifier, UndoStack& stack, EditHooks hooks = {},
                  const CInstRefHolder* pPanel = nullptr, ActionJournal* pJournal = nullptr);

    // Journal, copies for the synchronised modules, push and Do of the
    // action and then of each copy, the modified state, the wireless and
    // refresh steps, the engine's after-edit pass. An action whose Do
    // changed nothing is dropped with its copies (false).
    bool Perform(std::unique_ptr<ModifierAction> action);
    // One edit back or forward, then the same after-edit steps with
    // (false, false, true) or (false, true, false). False when there is
    // nothing to undo or redo.
    bool Undo();
    bool Redo();
    // The module whose synchronised twins get copies of the action; empty
    // when none.
    CInstRef ChooseSourceModule(ModifierAction& action) const;

private:
    // Steps 8 to 11 for the actions of one step, the first being the edit's
    // own (it answers the recompile question).
    void AfterEdit(const std::vector<ModifierAction*>& actions, bool done, bool redone, bool undone);
    void Call(const std::function<void()>& hook) const;
    // The after-edit steps and the repaint for what the stack undid or
    // redid; false when it did nothing.
    bool FinishStep(const std::vector<Action*>& undoneOrRedone, bool redone);

    CSchematicModifier* m_pModifier;
    UndoStack& m_stack;
    EditHooks m_hooks;
    const CInstRefHolder* m_pPanel;
    ActionJournal* m_pJournal;
};
