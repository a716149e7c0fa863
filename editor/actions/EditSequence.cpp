/*
 * Carries one edit through a fixed order of steps, so that the stack, the synchronised modules,
 * the wireless links and the engine agree when it ends. Perform journals the action, has the
 * synchronised copies made, then pushes and runs the action and each copy. Undo and Redo take the
 * actions the stack hands back, and all three paths meet in AfterEdit. The stack takes ownership
 * on a push, so what is passed on to AfterEdit are plain pointers to actions it has kept. The
 * hooks are optional, and an unset one is skipped.
 */
#include "editor/actions/EditSequence.h"

#include "audio/Synth.h"
#include "editor/actions/ActionJournal.h"
#include "editor/actions/UndoStack.h"
#include "editor/modifier/SchematicModifier.h"
#include "window/InstRefHolder.h"

#include <algorithm>

namespace
{
// The undo stack answers Actions; every action the editor pushes is a
// ModifierAction. The user's own action comes first.
std::vector<ModifierAction*> AsModifierActions(const std::vector<Action*>& step)
{
    std::vector<ModifierAction*> actions;
    for (Action* pAction : step)
        if (auto* p = dynamic_cast<ModifierAction*>(pAction))
            actions.push_back(p);
    // Actions with flag 0 move to the front and each group keeps its order: flags 1, 0, 1 become
    // 0, 1, 1. The front place matters because AfterEdit asks only that action about a recompile.
    std::stable_partition(actions.begin(), actions.end(), [](ModifierAction* p) { return p->GetFlag() == 0; });
    return actions;
}
}

CEditSequence::CEditSequence(CSchematicModifier* pModifier, UndoStack& stack, EditHooks hooks,
                             const CInstRefHolder* pPanel, ActionJournal* pJournal)
    : m_pModifier(pModifier), m_stack(stack), m_hooks(std::move(hooks)), m_pPanel(pPanel), m_pJournal(pJournal)
{
}

void CEditSequence::Call(const std::function<void()>& hook) const
{
    if (hook)
        hook();
}

CInstRef CEditSequence::ChooseSourceModule(ModifierAction& action) const
{
    CInstRef start;
    if (action.TargetsPanelModule())
    {
        start = m_pPanel ? m_pPanel->GetRef() : CInstRef();
    }
    else if (action.TargetsSelectedItem() && m_pModifier && m_pModifier->GetSelection().size() == 1)
    {
        // The one selected item is the source itself, synchronised or not.
        return m_pModifier->GetSelection().front();
    }
    else if (m_pModifier)
    {
        start = m_pModifier->GetCurrentModule();
    }
    return start.GetSyncedModule();
}

bool CEditSequence::Perform(std::unique_ptr<ModifierAction> action)
{
    if (!action)
        return false;
    // Taken before the action is moved into the stack. After the push it is used only when the
    // push succeeded.
    ModifierAction& own = *action;
    // Written before the action runs, so an action that turns out to change nothing is journalled
    // too.
    if (m_pJournal)
        m_pJournal->Append(own);
    Call(m_hooks.forgetRemembered);
    if (m_hooks.tellOwner)
        m_hooks.tellOwner(false);
    if (!own.KeepsMarkedItem())
        Call(m_hooks.clearMarkedItem);
    // Made while the action is still ours and has not run; the push below both moves it away and
    // runs it.
    std::vector<std::unique_ptr<ModifierAction>> copies;
    if (own.ReplicatesToSyncedModules() && m_pModifier)
    {
        const CInstRef source = ChooseSourceModule(own);
        if (!source.IsEmpty())
            copies = m_pModifier->MakeSyncedActionCopies(own, source);
    }
    std::vector<ModifierAction*> step { &own };
    const bool pushed = m_stack.PushAndRun(std::move(action));
    if (pushed)
    {
        for (std::unique_ptr<ModifierAction>& copy : copies)
        {
            // The move leaves copy null, so the pointer is taken first. It joins the step only if
            // the stack kept the copy.
            ModifierAction* pCopy = copy.get();
            if (m_stack.PushAndRun(std::move(copy)))
                step.push_back(pCopy);
        }
        AfterEdit(step, true, false, false);
    }
    // (An edit that changed nothing drops its copies unrun: they would
    // join the previous edit's undo step.)
    Call(m_hooks.repaintNow);
    // Reached whether or not the edit was kept, so the owner's false above is matched by a true.
    if (m_hooks.tellOwner)
        m_hooks.tellOwner(true);
    return pushed;
}

bool CEditSequence::Undo()
{
    return FinishStep(m_stack.Undo(), false);
}

bool CEditSequence::Redo()
{
    return FinishStep(m_stack.Redo(), true);
}

bool CEditSequence::FinishStep(const std::vector<Action*>& undoneOrRedone, bool redone)
{
    const std::vector<ModifierAction*> step = AsModifierActions(undoneOrRedone);
    // AfterEdit reads the first action of the list, so an empty step has to stop here.
    if (step.empty())
        return false;
    AfterEdit(step, false, redone, !redone);
    Call(m_hooks.repaintNow);
    return true;
}

void CEditSequence::AfterEdit(const std::vector<ModifierAction*>& actions, bool done, bool redone, bool undone)
{
    if (!m_pModifier)
        return;
    // The stack's answer is used instead of plain true, because this pass also follows undo and
    // redo.
    m_pModifier->SetModified(m_stack.IsModified());
    // An edit may reach any module (synchronised copies, made modules).
    m_pModifier->ModuleContentsChanged(nullptr);
    // Two separate loops: every action re-resolves its wireless channels before any action's
    // refresh retriggers the ends that use them.
    for (ModifierAction* pAction : actions)
        pAction->AfterEditWireless(done, redone, undone);
    for (ModifierAction* pAction : actions)
        pAction->AfterEditRefresh(done, redone, undone);
    if (CSynth* pSynth = m_pModifier->GetDocument())
        pSynth->AfterEdit(actions.front()->NeedsRecompile(), false, true);
}
