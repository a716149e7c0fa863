// CGuiItemRef: one layer of a front panel. A layer is a wireless input (the
// receiver) whose output 0 leads to the layer's panel objects; the wireless
// output feeding the layers (the owner) keeps them in its receiver list,
// and a receiver's place in that list is the layer's stacking order (later
// layers draw on top).
#pragma once

#include <cstdint>

class CInst;
class CInstWirelessIn;
class CWirelessSender;

class CGuiItemRef
{
public:
    CGuiItemRef() = default;
    // Either may be null; a component of another kind counts as null.
    CGuiItemRef(CInst* pItem, CInst* pOwner);

    CInst* GetItem() const;
    CInst* GetOwner() const;
    // The receiver's place in the owner's list; -1 when either is null or
    // the receiver is not listed.
    int16_t GetOrder() const;
    // The owner's receiver count less one; 0 without an owner.
    int GetMaxOrder() const;
    // Restacks the receiver at that place and renumbers the list. Nothing
    // when either end is null or either place lies outside the list; false
    // then and when the place is the one it has.
    bool MoveTo(int order) const;

private:
    CInstWirelessIn* m_pItem = nullptr;
    CWirelessSender* m_pOwner = nullptr;
};

// The overlay's restacking command: nothing for an empty reference.
bool MoveGuiItemTo(const CGuiItemRef& layer, int order);
