// CPropertyBinding: ties a property component to its editor module. The
// editor's module inputs read the owner's value (CInstAllInProp) and its
// module outputs hand edits back (CInstAllOutProp); the binding keeps the
// layout of the editor's panel and stores it with the owner.
#pragma once
#include "core/ValueTypes.h"
#include "platform/base/Collections.h"
#include "platform/base/String.h"

#include <array>
#include <cstdint>
#include <vector>

class CArchive;
class CInst;
class CInstCustom;

// Main thread (structure, loading, saving); the reads and triggers run
// where the traffic runs.
class CPropertyBinding
{
public:
    // x, y (float bits), panel width and height, area width and height
    // (float bits) of one GUI object of the editor's panel.
    using CLayoutEntry = std::array<int32_t, 6>;

    // With a target: SetTarget(pTarget).
    CPropertyBinding(CInst* pOwner, CInstCustom* pTarget, uint8_t mode);
    // Destroys the target.
    ~CPropertyBinding();
    CPropertyBinding(const CPropertyBinding&) = delete;
    CPropertyBinding& operator=(const CPropertyBinding&) = delete;

    CInstCustom* GetTarget() const { return m_target; }
    CInst* GetOwner() const { return m_owner; }
    int GetValueOutputIndex() const { return m_valueOutIndex; }
    bool KeepsTarget() const { return m_keepTarget != 0; }
    void SetKeepTarget(bool keep) { m_keepTarget = keep ? 1 : 0; }
    const std::vector<CLayoutEntry>& GetLayoutEntries() const { return m_layoutEntries; }
    const std::vector<int16_t>& GetReceiverPositions() const { return m_receiverPositions; }

    // A module: it names the owner as its property owner, its module
    // inputs and outputs become property connectors and the layout is
    // applied when one is held, else recorded. Null:
    // the layout is recorded and the target let go (not destroyed); the
    // caller owns it again.
    void SetTarget(CInstCustom* pModule);
    // The target's input inIndex gets the trigger; nothing without a target.
    void TriggerTarget(uint32_t triggerId, int inIndex);

    // The target's output 0, for the owner's SetPropertyValue.
    float GetTargetFloat(uint32_t triggerId);
    int GetTargetInt(uint32_t triggerId);
    bool GetTargetBoolean(uint32_t triggerId);
    CString GetTargetString(uint32_t triggerId);
    ArgbColour* GetTargetColor(uint32_t triggerId);
    // An edit came back: the owner's SetPropertyValue with the mode.
    void SetOwnerValue(uint32_t triggerId);

    // The owner's output at the value index (neutral values without one),
    // for the property inputs. The string read depends on which editor
    // input asks: 0 the value as text, 1 the caption, 2 empty, any other
    // the owner's own string output of that index.
    float GetOwnerFloat(uint32_t triggerId);
    int GetOwnerInt(uint32_t triggerId);
    bool GetOwnerBoolean(uint32_t triggerId);
    ArgbColour* GetOwnerColor(uint32_t triggerId);
    CString GetOwnerString(uint32_t triggerId, int editorInput);

    // Full form always: entry count, six words per entry, position count,
    // the positions. A bound binding records its layout first.
    void SaveBin(CArchive& ar);
    // Version gates: counts from 61 (before: 1 for the button trigger, kind
    // 17, else 2), four words per entry at 54, positions from 58. Counts
    // are checked against the bytes left. A bound binding applies the
    // layout after reading it.
    void LoadBin(CArchive& ar, int version);

    // The editor panel's GUI objects and "Properties" receivers into the
    // entries and positions; nothing without a target.
    void RecordLayout();
    // The entries and positions back onto the GUI objects and receivers
    // at the same places, as far as both lists reach.
    void ApplyLayout();

private:
    void ReplaceConnectors();
    // The editor's GUI objects and receivers seen from a temporary
    // "Properties" View sender; both lists empty without a target.
    void CollectPanel(CObArray& guiInsts, CObArray& receivers);

    CInstCustom* m_target = nullptr;        // owned
    CInst* m_owner = nullptr;
    uint8_t m_mode = 0;
    int16_t m_valueOutIndex = 0;
    std::vector<CLayoutEntry> m_layoutEntries;
    std::vector<int16_t> m_receiverPositions;
    uint8_t m_keepTarget = 0;               // the target outlives the property window
};
