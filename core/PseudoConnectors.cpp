// CInstPsuedoInput and CInstPsuedoOutput: the base rules applied to the
// pseudo owner.
#include "core/PseudoConnectors.h"

#include "core/Inst.h"

// ---- CInstPsuedoInput ----

CInstPsuedoInput::CInstPsuedoInput(CInst* pOwner, CInst* pPseudoOwner, int xOffset, int yOffset, int type)
    : CInstInput(pOwner, xOffset, yOffset, type), m_pPseudoOwner(pPseudoOwner)
{
}

// Follows the pseudo owner as it moves, since nothing is cached: at x 40 with an offset of 3 this
// gives 43. Without a pseudo owner the bare offset is the answer.
int CInstPsuedoInput::GetX()
{
    return m_pPseudoOwner ? m_pPseudoOwner->GetX() + GetXOffset() : GetXOffset();
}

int CInstPsuedoInput::GetY()
{
    return m_pPseudoOwner ? m_pPseudoOwner->GetY() + GetYOffset() : GetYOffset();
}

// Goes through GetOwnerX, whose 0 for a missing pseudo owner makes this fall back to the offset
// alone, the same result as GetX.
int CInstPsuedoInput::GetGridX()
{
    return GetOwnerX() + GetXOffset();
}

int CInstPsuedoInput::GetGridY()
{
    return GetOwnerY() + GetYOffset();
}

int CInstPsuedoInput::GetOwnerX()
{
    return m_pPseudoOwner ? m_pPseudoOwner->GetX() : 0;
}

int CInstPsuedoInput::GetOwnerY()
{
    return m_pPseudoOwner ? m_pPseudoOwner->GetY() : 0;
}

// Both components match: m_pOwner, which gets the traffic, and the pseudo owner, under which the
// connector is placed and recorded.
bool CInstPsuedoInput::IsOwner(const CInst* pInst)
{
    return pInst == m_pOwner || pInst == m_pPseudoOwner;
}

// The array position of the pseudo owner, not of m_pOwner; -1 stands for no pseudo owner.
int16_t CInstPsuedoInput::GetOwnerIndex()
{
    return m_pPseudoOwner ? m_pPseudoOwner->GetArrayPosition() : int16_t(-1);
}

// Callers get the pseudo owner, possibly null. Code that needs the component handling the traffic
// must use m_pOwner instead.
CInst* CInstPsuedoInput::GetOwner()
{
    return m_pPseudoOwner;
}

// ---- CInstPsuedoOutput ----

CInstPsuedoOutput::CInstPsuedoOutput(CInst* pOwner, CInst* pPseudoOwner, int xOffset, int yOffset, int type)
    : CInstOutput(pOwner, xOffset, yOffset, type), m_pPseudoOwner(pPseudoOwner)
{
}

// Without a pseudo owner the answer is a fixed 1 and the offset is not used, while GetGridX then
// still yields the offset.
int CInstPsuedoOutput::GetX()
{
    return m_pPseudoOwner ? m_pPseudoOwner->GetX() + GetXOffset() : 1;
}

int CInstPsuedoOutput::GetY()
{
    return m_pPseudoOwner ? m_pPseudoOwner->GetY() + GetYOffset() : 1;
}

int CInstPsuedoOutput::GetGridX()
{
    return GetOwnerX() + GetXOffset();
}

int CInstPsuedoOutput::GetGridY()
{
    return GetOwnerY() + GetYOffset();
}

int CInstPsuedoOutput::GetOwnerX()
{
    return m_pPseudoOwner ? m_pPseudoOwner->GetX() : 0;
}

int CInstPsuedoOutput::GetOwnerY()
{
    return m_pPseudoOwner ? m_pPseudoOwner->GetY() : 0;
}

bool CInstPsuedoOutput::IsOwner(const CInst* pInst)
{
    return pInst == m_pOwner || pInst == m_pPseudoOwner;
}

// As for the input, the index belongs to the pseudo owner, and -1 means there is none.
int16_t CInstPsuedoOutput::GetOwnerIndex()
{
    return m_pPseudoOwner ? m_pPseudoOwner->GetArrayPosition() : int16_t(-1);
}

CInst* CInstPsuedoOutput::GetOwner()
{
    return m_pPseudoOwner;
}
