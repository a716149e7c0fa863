// A component that can be resized and keeps the size it is given (grid
// units), as displays do; 4 by 4 until then. For tests of resizing.
#pragma once
#include "core/Inst.h"

class CResizable : public CInst
{
public:
    using CInst::CInst;
    bool IsResizable() override { return true; }
    void Resize(float w, float h) override
    {
        m_w = w;
        m_h = h;
    }
    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override
    {
        *pX = static_cast<int>(GetX() * scale);
        *pY = static_cast<int>(GetY() * scale);
        *pW = static_cast<int>(m_w * scale);
        *pH = static_cast<int>(m_h * scale);
    }
    float m_w = 4;
    float m_h = 4;
};
