// A headless editing fixture: an engine whose top module holds components
// of real kinds, an editing model attached to it, and the top module's saved
// record, the measure every action test compares before Do, after Undo and
// after Redo.
#pragma once
#include "audio/Synth.h"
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
#include "settings/ProcessFlags.h"
#include "tests/support/ComponentKinds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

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
    return ArchiveBytes([&](CArchive& ar) { synth.GetRootModule()->SaveBin(ar); });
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

    // A component of the kind placed in the module (the top module by default).
    CInst* Place(int typeId, int x, int y, CInstCustom* pModule = nullptr)
    {
        CInstCustom* pIn = pModule ? pModule : Top();
        CInst* pInst = pIn->NewInst(&m_synth, pIn, typeId, x, y);
        EXPECT_NE(nullptr, pInst) << "no component of type id " << typeId;
        if (pInst)
            pIn->GetContents()->AddInstance(pInst);
        return pInst;
    }
    CInstCustom* PlaceModule(int x, int y, CInstCustom* pModule = nullptr)
    {
        return static_cast<CInstCustom*>(Place(ComponentKinds::kModuleKind, x, y, pModule));
    }
    // A link in the module holding both ends.
    CLink* Link(CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
    {
        CLink* pLink = pFrom->GetParent()->AddLink(pFrom, pTo, outIndex, inIndex);
        EXPECT_NE(nullptr, pLink);
        return pLink;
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
    CMessageRecorder m_messages;        // first made, last gone
    CSynth m_synth;
    CSchematicModifier m_modifier { nullptr };
    bool m_savedMode = false;
};
