// The property connectors: the module inputs and outputs of a property
// component's editor module once its binding holds it. Inputs read the
// property component's value, outputs hand edits back to it.
#pragma once
#include "core/InstModuleIO.h"

class CPropertyBinding;

// Main thread for structure; the pulls run where the traffic runs.
class CInstAllInProp : public CInstAllIn
{
public:
    CInstAllInProp(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, CPropertyBinding* pBinding);

// Overrides of CInstAllIn
    bool IsPropertyConnector() override { return true; }
    // The editor module holding us outlives the property window.
    void KeepPropertyPanel() override;
    // The owner's value whichever editor input this stands for.
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int   R2L_GetInt(uint32_t triggerId, int outIndex) override;
    bool  R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) override;
    // By editor input: 0 the value as text, 1 the caption, 2 empty.
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;

private:
    CPropertyBinding* m_binding;        // not owned; it owns the module holding us
};

class CInstAllOutProp : public CInstAllOut
{
public:
    CInstAllOutProp(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, CPropertyBinding* pBinding);

// Overrides of CInstAllOut
    bool IsPropertyConnector() override { return true; }
    void KeepPropertyPanel() override;
    // An edit: the owner takes the value from the editor.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

private:
    CPropertyBinding* m_binding;
};
