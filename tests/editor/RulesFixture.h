// An editor over an engine whose shown module is the top module, with kinds
// made on the spot from connector type lists, components and links in the
// top module, and the top module's saved record. To be replaced by the
// shared editor test support when it lands.
#pragma once
#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "editor/modifier/SchematicModifier.h"
#include "tests/core/SchematicTestSupport.h"
#include "platform/file/Archive.h"
#include "platform/file/MemFile.h"
#include "platform/ui/MessageRecorder.h"
#include "platform/window/KeyState.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The module's saved record, the bytes a document file holds for it.
inline Bytes SavedRecord(CInstCustom* pModule)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    pModule->SaveBin(ar);
    ar.Close();
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

class RulesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SymbolLibrary::Build();
        m.SetDocument(&m_synth);
        Root()->SetZoom(8.0f);
    }
    void TearDown() override { SetModifierState(false, false, false); }

    CInstCustom* Root() { return m_synth.GetRootModule(); }

    // A kind of the given type id, 6 units wide, its inputs and outputs of
    // the given types one per row from row 1 (rows 2 apart).
    CSymbol* Kind(std::initializer_list<int> inputs, std::initializer_list<int> outputs, int id = 900)
    {
        std::unique_ptr<CSymbol> pKind = MakeConnectorKind(inputs, outputs, id, 1);
        const size_t rows = std::max(inputs.size(), outputs.size());
        pKind->SetBounds(0, 0, 6, static_cast<float>(2 * rows + 1));
        m_kinds.push_back(std::move(pKind));
        return m_kinds.back().get();
    }

    template <class T = CInst>
    T* Add(CSymbol* pKind, int x, int y, CInstCustom* pModule = nullptr)
    {
        pModule = pModule ? pModule : Root();
        T* p = new T(&m_synth, pModule, pKind, x, y);
        pModule->GetContents()->AddInstance(p);
        return p;
    }

    // Output out of from to input in of to.
    CLink* Link(CInst* pFrom, int out, CInst* pTo, int in)
    {
        return CInstRef(pFrom).LinkTo(pFrom->GetInputCount() + out, CInstRef(pTo), in, false, -1, -1);
    }

    CMessageRecorder m_messages;
    std::vector<std::unique_ptr<CSymbol>> m_kinds;     // outlive the engine's components
    CSynth m_synth;
    CSchematicModifier m { nullptr };
};
