// CInstPsuedoInput and CInstPsuedoOutput: connectors whose traffic goes to
// their owner while they are placed, hit-tested and recorded for another
// component, the pseudo owner (a wrapper handing its connector to a
// component inside a built-in module). Nothing else differs from the base.
#pragma once
#include "core/InstInput.h"
#include "core/InstOutput.h"

// The pseudo owner is not owned; it outlives the connector (both live in
// the same wrapper). Main thread for geometry, any traffic thread otherwise.
class CInstPsuedoInput : public CInstInput
{
public:
    CInstPsuedoInput(CInst* pOwner, CInst* pPseudoOwner, int xOffset, int yOffset, int type);

    CInst* GetPseudoOwner() const { return m_pPseudoOwner; }

// Overrides of CInstInput: place and identity are the pseudo owner's
    int GetX() override;
    int GetY() override;
    int GetGridX() override;
    int GetGridY() override;
    int GetOwnerX() override;
    int GetOwnerY() override;
    bool IsOwner(const CInst* pInst) override;
    int16_t GetOwnerIndex() override;
    CInst* GetOwner() override;

private:
    CInst* m_pPseudoOwner;
};

class CInstPsuedoOutput : public CInstOutput
{
public:
    CInstPsuedoOutput(CInst* pOwner, CInst* pPseudoOwner, int xOffset, int yOffset, int type);

    CInst* GetPseudoOwner() const { return m_pPseudoOwner; }

// Overrides of CInstOutput
    int GetX() override;
    int GetY() override;
    int GetGridX() override;
    int GetGridY() override;
    int GetOwnerX() override;
    int GetOwnerY() override;
    bool IsOwner(const CInst* pInst) override;
    int16_t GetOwnerIndex() override;
    CInst* GetOwner() override;

private:
    CInst* m_pPseudoOwner;
};
