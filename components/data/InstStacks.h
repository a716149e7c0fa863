// Stacks and queues of strings, ints and floats (587-590, 238, 559): one
// connector layout and behaviour, told once in CInstStackBase; the members
// differ in element kind, discipline, the id Push pulls with and the first
// file version that holds their data.
#pragma once
#include "components/data/ArraySupport.h"
#include "core/Inst.h"

#include <deque>

class CInstFactory;

// Inputs: 0 In, 1 Push, 2 Pop, 3 Clear. Outputs: 0 Top, 1 N, 2 All. The
// double-ended queue holds push order (oldest first); the mirror holds the
// All order (a stack's top first, a queue's front first) and is what the
// array pull hands out, without copying.
template <class E>
class CInstStackBase : public CInst
{
public:
    struct Traits
    {
        bool queue;                 // else a stack
        bool pushPullsArrivingId;   // else Push reads In with a fresh id
        int firstDataVersion;       // files older than this hold no data
    };

    CInstStackBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, Traits traits)
        : CInst(pSynth, pParent, pSymbol, x, y), m_traits(traits)
    {
    }

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool TriggerOnConnect(int) override { return false; }
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

    // Top, or the kind's empty value when empty.
    E Top() const;
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    std::vector<E>* Mirror() { return &m_mirror; }

private:
    void Push(const E& value);
    void Pop();

    Traits m_traits;
    std::deque<E> m_items;      // push order
    std::vector<E> m_mirror;    // All order
};

// ---- CInstStringStack ---- (and the other five members)
class CInstStringStack : public CInstStackBase<CString>
{
public:
    CInstStringStack(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstStackBase(pSynth, pParent, pSymbol, x, y, { false, false, 0 })
    {
    }
    CString R2L_GetString(uint32_t, int outIndex, void*) override { return outIndex == 0 ? Top() : CString(); }
    int R2L_GetInt(uint32_t, int outIndex) override { return outIndex == 1 ? Count() : 0; }
    StringVector* R2L_GetStringArray(uint32_t, int) override { return Mirror(); }
    CString GetDisplayName() override { return "String Stack"; }
    CString GetDescription() override
    {
        return "Stores strings in a stack. Values are pushed in and popped out on a last in, first out basis";
    }
};

class CInstStringQueue : public CInstStackBase<CString>
{
public:
    CInstStringQueue(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstStackBase(pSynth, pParent, pSymbol, x, y, { true, false, 0 })
    {
    }
    CString R2L_GetString(uint32_t, int outIndex, void*) override { return outIndex == 0 ? Top() : CString(); }
    int R2L_GetInt(uint32_t, int outIndex) override { return outIndex == 1 ? Count() : 0; }
    StringVector* R2L_GetStringArray(uint32_t, int) override { return Mirror(); }
    CString GetDisplayName() override { return "String Queue"; }
    CString GetDescription() override
    {
        return "Stores strings in a queue. Values are pushed in and popped out on a first in, first out basis";
    }
};

class CInstIntStack : public CInstStackBase<int32_t>
{
public:
    CInstIntStack(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstStackBase(pSynth, pParent, pSymbol, x, y, { false, false, 0 })
    {
    }
    int R2L_GetInt(uint32_t, int outIndex) override { return outIndex == 0 ? Top() : outIndex == 1 ? Count() : 0; }
    IntVector* R2L_GetIntArray(uint32_t, int) override { return Mirror(); }
    CString GetDisplayName() override { return "int Stack"; }
    CString GetDescription() override
    {
        return "Stores int values in a stack. Values are pushed in and popped out on a last in, first out basis";
    }
};

class CInstIntQueue : public CInstStackBase<int32_t>
{
public:
    CInstIntQueue(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstStackBase(pSynth, pParent, pSymbol, x, y, { true, false, 0 })
    {
    }
    int R2L_GetInt(uint32_t, int outIndex) override { return outIndex == 0 ? Top() : outIndex == 1 ? Count() : 0; }
    IntVector* R2L_GetIntArray(uint32_t, int) override { return Mirror(); }
    CString GetDisplayName() override { return "Int Queue"; }
    CString GetDescription() override
    {
        return "Stores int values in a queue. Values are pushed in and popped out on a first in, first out basis";
    }
};

class CInstFloatStack : public CInstStackBase<float>
{
public:
    CInstFloatStack(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstStackBase(pSynth, pParent, pSymbol, x, y, { false, false, 110 })
    {
    }
    float R2L_GetFloat(uint32_t, int outIndex) override { return outIndex == 0 ? Top() : 0.0f; }
    int R2L_GetInt(uint32_t, int outIndex) override { return outIndex == 1 ? Count() : 0; }
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return Mirror(); }
    CString GetDisplayName() override { return "Float Stack"; }
    CString GetDescription() override
    {
        return "Stores float values in a stack. Values are pushed in and popped out on a last in, first out basis";
    }
};

class CInstFloatQueue : public CInstStackBase<float>
{
public:
    CInstFloatQueue(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
        : CInstStackBase(pSynth, pParent, pSymbol, x, y, { true, true, 0 })
    {
    }
    float R2L_GetFloat(uint32_t, int outIndex) override { return outIndex == 0 ? Top() : 0.0f; }
    int R2L_GetInt(uint32_t, int outIndex) override { return outIndex == 1 ? Count() : 0; }
    FloatVector* R2L_GetFloatArray(uint32_t, int) override { return Mirror(); }
    CString GetDisplayName() override { return "Float Queue"; }
    CString GetDescription() override
    {
        return "Stores float values in a queue. Values are pushed in and popped out on a first in, first out basis";
    }
};

void RegisterStackKinds(CInstFactory& factory);
