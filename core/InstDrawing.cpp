// CInst's geometry in the schematic: its box at a scale. The drawing of the
// standard box comes with the schematic drawing.
#include "core/Inst.h"

#include "catalogue/Symbol.h"

void CInst::GetRect(int* pX, int* pY, int* pW, int* pH, float scale)
{
    if (!m_pSymbol)
        return;
    const double s = scale;
    const double* b = m_pSymbol->m_bounds;
    *pX = static_cast<int>(m_x * s + s * b[0]);
    *pY = static_cast<int>(m_y * s + s * b[1]);
    *pW = static_cast<int>(s * b[2]);
    *pH = static_cast<int>(s * b[3]);
}
