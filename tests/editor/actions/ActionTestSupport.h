// The action tests' edits, run on the shared editor fixture as the edit
// sequence runs them (the action and one copy per module synchronised with
// the source module, Do and the after-edit steps, then undo and redo of the
// whole edit, last pushed first), but keeping an action whose Do changed
// nothing, which the sequence drops, so that its Undo and Redo are tried too.
#pragma once
#include "editor/actions/Action.h"
#include "tests/editor/support/EditorFixture.h"

#include <memory>
#include <vector>

class ActionTest : public EditorFixture
{
protected:
    ~ActionTest() override
    {
        // Actions die before the schematic, each by what its done flag says.
        m_edit.clear();
    }

    CInstRef Make(int typeId, int x, int y, CInstCustom* pModule = nullptr)
    {
        return CInstRef(Place(typeId, x, y, pModule));
    }

    // One edit: the action, then its copies for the modules synchronised
    // with source (none for an empty source). Answers the number of copies.
    size_t Perform(std::unique_ptr<ModifierAction> action, const CInstRef& source = CInstRef())
    {
        m_edit.clear();
        std::vector<std::unique_ptr<ModifierAction>> copies;
        if (!source.IsEmpty() && source.GetSyncId() > 0 && action->ReplicatesToSyncedModules())
            copies = Modifier().MakeSyncedActionCopies(*action, source);
        m_edit.push_back(std::move(action));
        for (auto& copy : copies)
            m_edit.push_back(std::move(copy));
        for (auto& a : m_edit)
        {
            a->Do();
            a->done = true;
        }
        AfterEdit(true, false, false);
        return m_edit.size() - 1;
    }
    void Undo()
    {
        for (auto it = m_edit.rbegin(); it != m_edit.rend(); ++it)
        {
            (*it)->Undo();
            (*it)->done = false;
        }
        AfterEdit(false, false, true);
    }
    void Redo()
    {
        for (auto& a : m_edit)
        {
            a->Redo();
            a->done = true;
        }
        AfterEdit(false, true, false);
    }
    ModifierAction& Last() { return *m_edit.front(); }

    std::vector<std::unique_ptr<ModifierAction>> m_edit;

private:
    void AfterEdit(bool done, bool redone, bool undone)
    {
        for (auto& a : m_edit)
            a->AfterEditWireless(done, redone, undone);
        for (auto& a : m_edit)
            a->AfterEditRefresh(done, redone, undone);
    }
};
