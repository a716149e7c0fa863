// A small schematic for core tests: an engine, one top module, kinds made
// on the spot from connector type lists, and components and links in the
// module. Messages are recorded so that a test can check them (or their
// absence). No window, no audio.
#pragma once
#include "audio/Synth.h"
#include "catalogue/SymbolLibrary.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "platform/ui/MessageRecorder.h"

#include <initializer_list>
#include <memory>
#include <vector>

// A kind of the type id whose inputs (at x 0) and outputs (at x 6) have the
// given types, one per row, 2 units apart from firstRow down.
inline std::unique_ptr<CSymbol> MakeConnectorKind(std::initializer_list<int> inputs,
                                                  std::initializer_list<int> outputs, int id, float firstRow)
{
    auto pKind = std::make_unique<CSymbol>();
    pKind->m_kindId = static_cast<int16_t>(id);
    float y = firstRow;
    for (int type : inputs)
    {
        pKind->AddInputAt(type, 0, y, "");
        y += 2;
    }
    y = firstRow;
    for (int type : outputs)
    {
        pKind->AddOutputAt(type, 6, y, "");
        y += 2;
    }
    return pKind;
}

// A stream component that joins every compile collection reaching it, from
// either side, and walks on to its other connectors, as stream components do.
class CStreamStage : public CInst
{
public:
    using CInst::CInst;
    void L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int) override { Join(pList, passId); }
    void R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int) override { Join(pList, passId); }

private:
    void Join(CObArray* pList, uint32_t passId)
    {
        if (passId == m_pass)
            return;
        m_pass = passId;
        pList->Add(this);
        for (int i = 0; i < GetOutputCount(); i++)
            GetOutputAt(static_cast<short>(i))->L2R_GetCompileInsts(passId, pList);
        for (int i = 0; i < GetInputCount(); i++)
            GetInputAt(static_cast<short>(i))->CollectCompileInsts(passId, pList);
    }
    uint32_t m_pass = 0;
};

class CTestSchematic
{
public:
    CTestSchematic()
    {
        SymbolLibrary::Build();
        m_pModule = new CInstCustom(&m_synth, nullptr, nullptr, 10, 10);
        m_pModule->SetCaption("Top");
    }

    ~CTestSchematic()
    {
        delete m_pModule;       // before the kinds its components point to
    }

    CTestSchematic(const CTestSchematic&) = delete;
    CTestSchematic& operator=(const CTestSchematic&) = delete;

    CSynth& Synth() { return m_synth; }
    CInstCustom* Module() { return m_pModule; }
    CModuleContents* Contents() { return m_pModule->GetContents(); }
    CMessageRecorder& Messages() { return m_messages; }

    // A kind whose inputs and outputs have the given types, one per row.
    CSymbol* MakeKind(std::initializer_list<int> inputs, std::initializer_list<int> outputs, int id = 900)
    {
        m_kinds.push_back(MakeConnectorKind(inputs, outputs, id, 3));
        return m_kinds.back().get();
    }

    // A component of class T made from the kind and added to the module.
    template <class T = CInst>
    T* Add(CSymbol* pKind, int x = 0, int y = 0)
    {
        T* p = new T(&m_synth, m_pModule, pKind, x, y);
        Contents()->AddInstance(p);
        return p;
    }

    CLink* Link(CInst* pFrom, int outIndex, CInst* pTo, int inIndex)
    {
        return m_pModule->AddLink(pFrom, pTo, outIndex, inIndex);
    }

private:
    CMessageRecorder m_messages;        // first made, last gone
    CSynth m_synth;
    std::vector<std::unique_ptr<CSymbol>> m_kinds;
    CInstCustom* m_pModule;
};
