// Editable array stores (String Array 338, Int Array 336, Float Array 350)
// and the Get At components that read one element and keep it, saved
// (Int 337, String 273, Float 348). Each family is one template; the
// members differ in element kind, version gates, text form and when the
// trigger id is renewed.
#pragma once
#include "components/data/ArraySupport.h"
#include "core/Inst.h"

class CInstFactory;

// Inputs: 0 value, 1 Index, 2 Set, 3 Clear, 4 Assign (array), 5 Insert,
// 6 Delete. Outputs: 0 the array, 1 changed, 2 count. An index at or
// beyond kMaxArrayElements is refused like a negative one.
template <class E>
class CInstArrayStore : public CInst
{
public:
    struct Traits
    {
        int firstDataVersion;   // files older than this hold no data
        bool renewFirst;        // the id is renewed before the action (else after it)
        bool connectOnlyAssign; // a new link triggers only input 4 (else every input)
    };

    CInstArrayStore(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, Traits traits)
        : CInst(pSynth, pParent, pSymbol, x, y), m_traits(traits)
    {
    }

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool TriggerOnConnect(int inIndex) override { return !m_traits.connectOnlyAssign || inIndex == 4; }
    int R2L_GetInt(uint32_t, int outIndex) override { return outIndex == 2 ? static_cast<int>(m_values.size()) : 0; }
    void SaveData(CArchive& ar) override { SaveArray(ar, m_values); }
    void LoadData(CArchive& ar, int version) override;

    const std::vector<E>& Values() const { return m_values; }

protected:
    std::vector<E> m_values;

private:
    // Each answers the outputs to fire (bit k: output k); 0 fires nothing.
    unsigned Set(bool insert);
    unsigned Delete();
    unsigned Assign();

    Traits m_traits;
};

// ---- CInstStringArray ----
class CInstStringArray : public CInstArrayStore<CString>
{
public:
    CInstStringArray(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstArrayStore(pSynth, pParent, pSymbol, x, y, { 70, false, true })
    {
    }
    // The elements joined with nothing between them.
    CString R2L_GetString(uint32_t, int, void*) override;
    StringVector* R2L_GetStringArray(uint32_t, int) override { return &m_values; }
    CString GetDisplayName() override { return "String Array"; }
    CString GetDescription() override { return "Stores an array of strings"; }
};

// ---- CInstIntArray ----
class CInstIntArray : public CInstArrayStore<int32_t>
{
public:
    CInstIntArray(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstArrayStore(pSynth, pParent, pSymbol, x, y, { 89, false, true })
    {
    }
    // "%d\r\n" per element.
    CString R2L_GetString(uint32_t, int, void*) override;
    IntVector* R2L_GetIntArray(uint32_t, int) override { return &m_values; }
    CString GetDisplayName() override { return "Int Array"; }
    CString GetDescription() override { return "Stores an array of integers"; }
};

// ---- CInstFloatArray2 ----
class CInstFloatArray2 : public CInstArrayStore<float>
{
public:
    CInstFloatArray2(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstArrayStore(pSynth, pParent, pSymbol, x, y, { 77, true, false })
    {
    }
    // "%f\r\n" per element.
    CString R2L_GetString(uint32_t, int, void*) override;
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return &m_values; }
    CString GetDisplayName() override { return "Float Array"; }
    CString GetDescription() override { return "Stores an array of floats"; }
};

// Inputs: 0 array, 1 Index, 2 Get. Outputs: 0 the value, 1 done. The value
// is saved from version 94 on; older files fetch it once loading ended.
template <class E>
class CInstGetAtBase : public CInst
{
public:
    CInstGetAtBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInst(pSynth, pParent, pSymbol, x, y), m_value(ElementOps<E>::Filler())
    {
    }

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void AfterDuplicate() override;
    void SaveData(CArchive& ar) override { ar << m_value; }
    void LoadData(CArchive& ar, int version) override;

    const E& Value() const { return m_value; }

private:
    void Fetch();

    E m_value;
    bool m_fetchAfterLoad = false;
};

class CInstIntGetAt : public CInstGetAtBase<int32_t>
{
public:
    using CInstGetAtBase::CInstGetAtBase;
    int R2L_GetInt(uint32_t, int) override { return Value(); }
    CString GetDisplayName() override { return "Int Array Get At"; }
    CString GetDescription() override { return "Extracts an integer from an array of integers"; }
};

class CInstStringGetAt : public CInstGetAtBase<CString>
{
public:
    using CInstGetAtBase::CInstGetAtBase;
    CString R2L_GetString(uint32_t, int, void*) override { return Value(); }
    CString GetDisplayName() override { return "String Array Get At"; }
    CString GetDescription() override { return "Extracts a string from an array of strings"; }
};

class CInstFloatGetAt : public CInstGetAtBase<float>
{
public:
    using CInstGetAtBase::CInstGetAtBase;
    float R2L_GetFloat(uint32_t, int) override { return Value(); }
    CString GetDisplayName() override { return "Float Array Get At"; }
    CString GetDescription() override { return "Extracts a float from an array of floats"; }
};

void RegisterArrayStoreKinds(CInstFactory& factory);
