// CInstSmartComponent: the base of the event-domain components whose data
// connectors take one type from their links (or from the author): the
// resolved "smart" type, the fixed flag, link-driven adoption and its
// saved form. Members say which connectors are generic.
#pragma once
#include "core/Inst.h"

class CInstSmartComponent : public CInst
{
public:
    CInstSmartComponent(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

// Own operations, in this order after those of CInst
    // Records the resolved type; members rebuild their value holders first.
    virtual void SetSmartType(int type);
    // Connector types derived again from the links: Template when no
    // generic connector has a link, else every Template connector takes
    // the smart type.
    virtual void ResolveSmartType();
    // Every generic connector shows the smart type.
    virtual void ApplySmartType();
    int GetSmartType() const { return m_smartType; }
    bool IsTypeFixed() const { return m_typeFixed != 0; }

// Overrides of CInst
    // A concrete type brought by the input's first link is adopted while
    // the type is Template; unless fixed, the types are then resolved.
    void OnInputLinkChanged(int inIndex) override;
    // The same with what output 0's links expect, whatever the index.
    void OnOutputLinkChanged(int outIndex) override;
    // The author's choice: any type but Template fixes it; Template
    // releases it and takes the type from the links again.
    void SetInputType(int index, int type) override;
    void SetOutputType(int index, int type) override;
    // Byte fixed flag, int32 smart type.
    void SaveData(CArchive& ar) override;
    // From version 128 on; older files hold nothing of this.
    void LoadData(CArchive& ar, int version) override;

protected:
    // Adoption from one observed type, then resolution unless fixed.
    void AdoptAndResolve(int observedType);

    uint32_t m_lastTriggerId = 0xFFFFFFFF;     // last trigger passed on
    int32_t m_smartType;            // ConnType; Template until resolved
    uint8_t m_typeFixed = 0;        // 1 while the author fixed the type
};
