// The array appenders (Int 1012, String 1011, Float 1010): input 0's array
// followed by input 1's, built lazily and cached by trigger and pull id.
#pragma once
#include "components/data/ArraySupport.h"
#include "core/Inst.h"

class CInstFactory;

template <class E>
class CInstArrayAppendBase : public CInst
{
public:
    CInstArrayAppendBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, bool renewOutgoing)
        : CInst(pSynth, pParent, pSymbol, x, y), m_renewOutgoing(renewOutgoing)
    {
    }

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

protected:
    // The result, rebuilt when the pull id asks for it.
    std::vector<E>* Pull(uint32_t pullId);

private:
    // Under the global audio lock when the component has an engine: the
    // audio block may read what the result feeds.
    void Rebuild(uint32_t id);

    std::vector<E> m_result;
    CLazyResultIds m_ids;
    bool m_renewOutgoing;                   // else the arriving id is sent on
};

// ---- CInstIntArrayAppend ----
class CInstIntArrayAppend : public CInstArrayAppendBase<int32_t>
{
public:
    CInstIntArrayAppend(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstArrayAppendBase(pSynth, pParent, pSymbol, x, y, true)
    {
    }
    IntVector* R2L_GetIntArray(uint32_t triggerId, int) override { return Pull(triggerId); }
    CString GetDisplayName() override { return "Append Int Array"; }
    CString GetDescription() override { return "Appends an array of ints to another array of ints"; }
};

// ---- CInstStringArrayAppend ----
class CInstStringArrayAppend : public CInstArrayAppendBase<CString>
{
public:
    CInstStringArrayAppend(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstArrayAppendBase(pSynth, pParent, pSymbol, x, y, true)
    {
    }
    StringVector* R2L_GetStringArray(uint32_t triggerId, int) override { return Pull(triggerId); }
    CString GetDisplayName() override { return "Append String Array"; }
    CString GetDescription() override { return "Appends an array of strings to another array of strings"; }
};

// ---- CInstFloatArrayAppend ----
class CInstFloatArrayAppend : public CInstArrayAppendBase<float>
{
public:
    CInstFloatArrayAppend(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstArrayAppendBase(pSynth, pParent, pSymbol, x, y, false)
    {
    }
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int) override { return Pull(triggerId); }
    CString GetDisplayName() override { return "Append Float Array"; }
    CString GetDescription() override { return "Appends an array of floats to another array of floats"; }
};

void RegisterArrayAppendKinds(CInstFactory& factory);
