// CInstPropertyStandIn: STAND-IN for the module property base (CInstProperty
// with its CPropertyBinding), which does not exist yet. It keeps what the
// edit components need of it: the property flag and the saved property
// record, in exactly the bytes the property base writes. A binding record
// read from a file is kept as read and written back, so nothing is lost.
#pragma once
#include "core/Inst.h"

#include <array>
#include <cstdint>
#include <vector>

// The property base replaces this class: InstEditBase.h names it once.
// It offers the property base's interface as far as the edit components
// use it: m_isProperty, SaveData/LoadData of the property record, Disable,
// IsProperty, HasPropertyPanel, and the two binding reads below.
class CInstPropertyStandIn : public CInst
{
public:
    CInstPropertyStandIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

// Overrides of CInst
    // The record: byte property flag (0 or 1), byte has-binding (0 or 1),
    // then the binding's record: int32 entry count, six int32 per entry,
    // int32 position count, int16 per position.
    void SaveData(CArchive& ar) override;
    // Version gates: the flag from 53, has-binding from 54; a binding record
    // of 54 to 60 holds no counts (2 entries and 2 positions, 1 each for
    // the button trigger, kind 17), entries of 54 hold four words, positions
    // exist from 58. A file older than 54 with the flag set has an empty
    // binding.
    void LoadData(CArchive& ar, int version) override;
    void Disable() override;
    bool IsProperty() override { return true; }
    bool HasPropertyPanel() override { return m_isProperty != 0; }

protected:
    // The binding's editor module: none until the property base exists.
    CInst* GetPropertyTarget() const { return nullptr; }
    bool HasPropertyBinding() const { return m_hasBinding; }
    // The part of LoadData after the flag: from version 54 the has-binding
    // byte and the binding's record; before 54 an empty binding when the
    // flag is set. For records that put other fields between the two.
    void LoadBindingPart(CArchive& ar, int version);

    uint8_t m_isProperty = 0;       // shown as a property of its module

private:
    using CLayoutEntry = std::array<int32_t, 6>;

    void LoadBindingRecord(CArchive& ar, int version);

    // The binding's saved layout, kept unchanged from load to save.
    bool m_hasBinding = false;
    std::vector<CLayoutEntry> m_layoutEntries;
    std::vector<int16_t> m_receiverPositions;
};
