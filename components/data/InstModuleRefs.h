// Components that refer to modules: Pointer (121), Child (124), Reference
// (120), Sync (126) and To Parent MGUI (188). Module references travel over
// Pointer links as CInstCustom*.
#pragma once
#include "core/Inst.h"

class CInstFactory;
class CRefVarBase;

// ---- CInstPointer ----
// Answers the module it sits in.
class CInstPointer : public CInst
{
public:
    using CInst::CInst;
    CInstCustom* R2L_GetInstCustom(uint32_t triggerId, int outIndex) override { return GetParent(); }
};

// ---- CInstChild ----
// The first sub-module of the referenced module whose caption is the name.
class CInstChild : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Child"; }
    CInstCustom* R2L_GetInstCustom(uint32_t triggerId, int outIndex) override;
};

// ---- CInstSync ----
// A bare marker: its input takes links; triggers and pulls end there.
class CInstSync : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Sync"; }
};

// ---- CInstReference ----
// Shows the module found at input 0 in its place, mirrors that module's
// input types on inputs 1.., keeps one free output and one free input,
// and collects the module's string variables.
class CInstReference : public CInst
{
public:
    CInstReference(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstReference() override;

    CInstCustom* GetModule() const { return m_pModule; }
    // The string variable at index; null outside the list.
    CRefVarBase* GetItem(int index) const;
    int GetItemCount() const { return m_refVars.GetSize(); }
    // Pulls input 0; a new module is mirrored (inputs typed as its own)
    // and its variables collected. Answers the module.
    CInstCustom* Refresh();

    bool IsReference() override { return true; }
    CInstCustom* GetReferencedModule() override { return m_pModule; }
    void Reset() override;
    void AfterDuplicate() override { RebuildVars(); }
    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override;
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    // int32 inputs - 1 and their types, int32 outputs and their types.
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

private:
    void RebuildVars();
    void ClearVars();
    void AppendInput(int type);
    void AppendOutput(int type);

    int32_t m_varBase = 0;
    CObArray m_refVars;                 // CRefVarBase, owned
    CInstCustom* m_pModule = nullptr;   // not owned
};

// ---- CInstViewInParent ----
// Joins a module's front panel to the next one above without links: the
// module's registration (the last constructed or enabled wins).
class CInstViewInParent : public CInst
{
public:
    CInstViewInParent(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstViewInParent() override;

    // The registered To Parent MGUI of a module; null when none.
    static CInstViewInParent* RegisteredFor(const CInstCustom* pModule);

    CString GetDisplayName() override { return "To Parent MGUI"; }
    CString GetDescription() override;
    bool IsViewInParent() override { return true; }
    void Enable() override;
    void Disable() override;
    // Requests from the linked Module GUI go to input 0 of the To Child
    // MGUIs that the module above's front panel feeds; with no module
    // above (or none found) they end here and the area query answers false.
    void R2L_Invalidate(uint32_t triggerId, int outIndex) override;
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex) override;
    void R2L_SetCapture(uint32_t triggerId, CLink* pRequester, int outIndex) override;
    void R2L_ReleaseCapture(uint32_t triggerId, int outIndex) override;
    bool R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex) override;

private:
    void Register();
    // Input 0 of the To Child MGUIs above; null when none.
    CInstInput* UpstreamView() const;
};

void RegisterModuleRefKinds(CInstFactory& factory);
