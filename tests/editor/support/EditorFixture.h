// A headless editing fixture: an engine whose top module holds components
// of real kinds (and of kinds made on the spot from connector type lists),
// an editing model attached to it, and the top module's saved record, the
// measure every action test compares before Do, after Undo and after Redo.
#pragma once
#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "components/Registry.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/ModuleContents.h"
#include "editor/modifier/SchematicModifier.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/ui/MessageRecorder.h"
#include "platform/window/KeyState.h"
#include "settings/ProcessFlags.h"
#include "tests/core/ModuleTestSupport.h"
#include "tests/support/ComponentKinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// What an archive writes, as bytes.
template <class Write>
Bytes ArchiveBytes(Write write)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// The top module's saved record: components, their places and captions,
// and the links in module order.
inline Bytes SavedRecord(CSynth& synth)
{
    return SaveRecord(synth.GetRootModule());
}

class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture()
    {
        SymbolLibrary::Build();
        RegisterAllKinds(CInstFactory::Instance());
        m_savedMode = IsApplicationMode();
        SetApplicationMode(false);
        m_modifier.SetDocument(&m_synth);
        m_synth.SetCurrentModule(Top());
        Top()->SetZoom(8.0f);
    }
    ~EditorFixture() override
    {
        // Shift and Control pressed by a test change no later test's links.
        SetModifierState(false, false, false);
        m_modifier.SetDocument(nullptr);
        SetApplicationMode(m_savedMode);
    }

    CSynth& Synth() { return m_synth; }
    CInstCustom* Top() { return m_synth.GetRootModule(); }
    CSchematicModifier& Modifier() { return m_modifier; }
    CMessageRecorder& Messages() { return m_messages; }
    // The module the editor shows (and edits are made in).
    void Show(CInstCustom* pModule) { m_synth.SetCurrentModule(pModule); }
    Bytes Saved() { return SavedRecord(m_synth); }
    // The saved record, then every component's connectors (types and
    // labels), which the record of most kinds leaves out: the measure for
    // actions that change connectors.
    Bytes SavedWithConnectors()
    {
        Bytes bytes = Saved();
        AppendConnectors(Top(), bytes);
        return bytes;
    }

    // A component of the kind placed in the module (the top module by default).
    CInst* Place(int typeId, int x, int y, CInstCustom* pModule = nullptr)
    {
        return ::Place(pModule ? pModule : Top(), typeId, x, y);
    }
    CInstCustom* PlaceModule(int x, int y, CInstCustom* pModule = nullptr)
    {
        return static_cast<CInstCustom*>(Place(ComponentKinds::kModuleKind, x, y, pModule));
    }
    // A kind made on the spot, 6 units wide, its inputs and outputs of the
    // given types one per row from row 1 (rows 2 apart); it lives as long
    // as the fixture.
    CSymbol* Kind(std::initializer_list<int> inputs, std::initializer_list<int> outputs, int id = 900)
    {
        std::unique_ptr<CSymbol> pKind = MakeConnectorKind(inputs, outputs, id, 1);
        const size_t rows = std::max(inputs.size(), outputs.size());
        pKind->SetBounds(0, 0, 6, static_cast<float>(2 * rows + 1));
        m_kinds.push_back(std::move(pKind));
        return m_kinds.back().get();
    }
    // A component of such a kind (of class T) in the module.
    template <class T = CInst>
    T* Add(CSymbol* pKind, int x, int y, CInstCustom* pModule = nullptr)
    {
        pModule = pModule ? pModule : Top();
        T* p = new T(&m_synth, pModule, pKind, x, y);
        pModule->GetContents()->AddInstance(p);
        return p;
    }
    // A link in the module holding both ends (output and input counted
    // among the outputs and the inputs); no end is told.
    CLink* Link(CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
    {
        CLink* pLink = pFrom->GetParent()->AddLink(pFrom, pTo, outIndex, inIndex);
        EXPECT_NE(nullptr, pLink);
        return pLink;
    }
    // Output m (counted among the outputs) of a to input n of b, made as
    // the editor makes it: both ends told.
    CLink* Wire(const CInstRef& a, int m, const CInstRef& b, int n)
    {
        return a.LinkTo(a.GetInputCount() + m, b, n, true, -1, -1);
    }
    // A row of n stream adders at y, each one's output into the next one's
    // first input.
    std::vector<CInst*> StreamChain(int n, int y, CInstCustom* pModule = nullptr)
    {
        std::vector<CInst*> chain;
        for (int i = 0; i < n; i++)
        {
            chain.push_back(Place(ComponentKinds::kAddKind, 4 + 10 * i, y, pModule));
            if (i > 0)
                Link(chain[i - 1], 0, chain[i], 0);
        }
        return chain;
    }
    // Undo then Redo, twice: each undo gives back the record before the
    // edit, each redo the one after it.
    template <class Sequence>
    void ExpectUndoRedoRoundTrips(Sequence& sequence, const Bytes& before, const Bytes& after)
    {
        for (int round = 0; round < 2; round++)
        {
            ASSERT_TRUE(sequence.Undo());
            EXPECT_EQ(before, Saved()) << "round " << round;
            ASSERT_TRUE(sequence.Redo());
            EXPECT_EQ(after, Saved()) << "round " << round;
        }
    }
    void Select(const std::vector<CInst*>& items)
    {
        m_modifier.ClearSelection(false);
        for (CInst* p : items)
            m_modifier.SetItemSelected(CInstRef(p), true);
    }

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

    CMessageRecorder m_messages;        // first made, last gone
    std::vector<std::unique_ptr<CSymbol>> m_kinds;      // outlive the engine's components
    CSynth m_synth;
    CSchematicModifier m_modifier { nullptr };
    bool m_savedMode = false;
};
