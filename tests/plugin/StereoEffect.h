// The stereo effect the plug-in tests export: two Mono inputs, two Mono
// outputs, a Stream Multiply by a Float constant on each way. Needs the
// kinds registered with the factory (RegisterAllKinds).
#pragma once
#include "core/ModuleTestSupport.h"

// The module, placed in pParent, left times leftGain and right times
// rightGain.
inline CInstCustom* BuildStereoEffect(CInstCustom* pParent, float leftGain, float rightGain)
{
    constexpr int kMonoIn = 75;
    constexpr int kMonoOut = 76;
    constexpr int kFloatKind = 11;
    constexpr int kStreamMultiply = 20;
    CInstCustom* pTop = PlaceModule(pParent, 10, 10, "Stereo Gain");
    const float gains[2] = { leftGain, rightGain };
    for (int c = 0; c < 2; c++)
    {
        CInst* pIn = Place(pTop, kMonoIn, 2, 4 + 10 * c);
        CInst* pOut = Place(pTop, kMonoOut, 40, 4 + 10 * c);
        CInst* pGain = Place(pTop, kFloatKind, 10, 8 + 10 * c);
        CStringArray text;
        CString value;
        value.Format("%g", double(gains[c]));
        text.Add(value);
        pGain->SetEditText(&text);
        CInst* pMult = Place(pTop, kStreamMultiply, 24, 4 + 10 * c);
        EXPECT_NE(nullptr, pTop->AddLink(pIn, pMult, 0, 0));
        EXPECT_NE(nullptr, pTop->AddLink(pGain, pMult, 0, 1));
        EXPECT_NE(nullptr, pTop->AddLink(pMult, pOut, 0, 0));
    }
    return pTop;
}
