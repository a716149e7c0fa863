// A schematic of real components for the action tests, and edits run as
// the editor runs them: the action and one copy per module synchronised
// with the source module (flag 1), Do and the after-edit steps, then undo
// and redo of the whole edit, last pushed first.
// Stand-in until the shared editor fixture (tests/editor/support) lands:
// fold into it then.
#pragma once
#include "components/Registry.h"
#include "core/InstFactory.h"
#include "editor/actions/Action.h"
#include "editor/modifier/SchematicModifier.h"
#include "tests/core/ModuleTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class ActionTest : public ::testing::Test
{
protected:
    ActionTest()
    {
        RegisterAllKinds(CInstFactory::Instance());
        SymbolLibrary::Build();
        m_synth.SetCurrentModule(Top());
        m_modifier.SetDocument(&m_synth);
    }
    ~ActionTest() override
    {
        // Actions die before the schematic, each by what its done flag says.
        m_edit.clear();
    }

    CInstCustom* Top() { return m_synth.GetRootModule(); }
    CInstRef Make(int typeId, int x, int y, CInstCustom* pModule = nullptr, const char* caption = "")
    {
        return CInstRef(Place(pModule ? pModule : Top(), typeId, x, y, caption));
    }
    CInstCustom* MakeModule(int x, int y, CInstCustom* pIn = nullptr)
    {
        return PlaceModule(pIn ? pIn : Top(), x, y, "");
    }
    // Output m (counted among the outputs) of a to input n of b, made as
    // the editor makes it (both ends told).
    CLink* Wire(const CInstRef& a, int m, const CInstRef& b, int n)
    {
        return a.LinkTo(a.GetInputCount() + m, b, n, true, -1, -1);
    }
    // The top module's saved record, then every component's connectors
    // (types and labels), which the record of most kinds leaves out.
    Bytes Saved()
    {
        Bytes bytes = SaveRecord(Top());
        AppendConnectors(Top(), bytes);
        return bytes;
    }

    // Modules other than the source (and outside it) that share its id, in
    // a depth-first walk from the top module.
    void CollectSynced(CInstCustom* pModule, const CInstRef& source, std::vector<CInstRef>& out)
    {
        for (int i = 0; i < pModule->GetContents()->GetInstCount(); i++)
        {
            CInstRef item(pModule->GetContents()->GetInstAt(i));
            if (!item.IsModule() || item == source)
                continue;
            if (item.GetSyncId() > 0 && item.GetSyncId() == source.GetSyncId())
                out.push_back(item);
            CollectSynced(static_cast<CInstCustom*>(item.Get()), source, out);
        }
    }

    // One edit: the action, then its copies for the modules synchronised
    // with source (none for an empty source). Answers the number of copies.
    size_t Perform(std::unique_ptr<ModifierAction> action, const CInstRef& source = CInstRef())
    {
        m_edit.clear();
        std::vector<CInstRef> targets;
        if (!source.IsEmpty() && source.GetSyncId() > 0 && action->ReplicatesToSyncedModules())
            CollectSynced(Top(), source, targets);
        m_edit.push_back(std::move(action));
        for (const CInstRef& target : targets)
        {
            if (std::unique_ptr<ModifierAction> copy = m_edit.front()->CloneInto(source, target))
            {
                copy->flag = 1;
                m_edit.push_back(std::move(copy));
            }
        }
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

    // Do, Undo, Redo, Undo, Redo: after each undo the saved top module is
    // what it was before, after each redo what Do made of it.
    void ExpectUndoRedoRestore(std::unique_ptr<ModifierAction> action, const CInstRef& source = CInstRef(),
                               bool changes = true)
    {
        const Bytes before = Saved();
        Perform(std::move(action), source);
        const Bytes after = Saved();
        EXPECT_EQ(changes, before != after);
        for (int round = 0; round < 2; round++)
        {
            Undo();
            EXPECT_TRUE(before == Saved()) << "after undo " << round;
            Redo();
            EXPECT_TRUE(after == Saved()) << "after redo " << round;
        }
    }

    CMessageRecorder m_messages;
    CSynth m_synth;
    CSchematicModifier m_modifier { nullptr };
    std::vector<std::unique_ptr<ModifierAction>> m_edit;

private:
    static void AppendConnectors(CInstCustom* pModule, Bytes& bytes)
    {
        for (int i = 0; i < pModule->GetContents()->GetInstCount(); i++)
        {
            CInstRef item(pModule->GetContents()->GetInstAt(i));
            bytes.push_back(static_cast<uint8_t>(item.GetConnectorCount()));
            for (int n = 0; n < item.GetConnectorCount(); n++)
            {
                bytes.push_back(static_cast<uint8_t>(item.GetConnectorType(n)));
                const CString name = item.GetConnectorName(n);
                bytes.insert(bytes.end(), name.GetString(), name.GetString() + name.GetLength());
                bytes.push_back(0);
            }
            if (item.IsModule())
                AppendConnectors(static_cast<CInstCustom*>(item.Get()), bytes);
        }
    }

    void AfterEdit(bool done, bool redone, bool undone)
    {
        for (auto& a : m_edit)
            a->AfterEditWireless(done, redone, undone);
        for (auto& a : m_edit)
            a->AfterEditRefresh(done, redone, undone);
    }
};
