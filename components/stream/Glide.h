// Glide: a stream that moves linearly towards a changing target over a given
// number of samples, re-aimed every 128 samples. The dezippers that wrap it
// in a module follow in this family.
#pragma once
#include "codegen/InstDynBase2.h"

#include <memory>

// Main thread: construction. Code assembled once per class; ResetState
// releases the class's copy.
class CInstGlide : public CInstDynBase2
{
public:
    CInstGlide(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstGlide() override;
    CString GetDisplayName() override { return "Glide"; }
    CString GetDescription() override
    {
        return "Smoothes transitions between values.\nYou can set the transition time in samples";
    }
    void ResetState() override { s_code.reset(); }

    static CString ProgramText();

private:
    static std::shared_ptr<CCode> s_code;
};

class CInstFactory;
// Registers 533 (and the dezippers); main thread, at start-up.
void RegisterGlideKinds(CInstFactory& factory);
