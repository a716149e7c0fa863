// The companions of the plug-in component (kind 140): VST CanDo (141),
// VST Parameter (142) and VST Parameter Change (143) pull from a plug-in
// component linked into their Template input 0; VST Plugin Info (427)
// holds the defaults the plug-in exporter reads. None saves data.
#pragma once
#include "core/Inst.h"
#include "core/VstParamInfo.h"

// Puts plug-in data on the schematic's links, or hands it to an exporter. In the first three
// components a push from the left (L2R) refreshes a cached member and may trigger an output, and a
// later pull (R2L) returns that member without asking the plug-in again. A pulled value is
// therefore as recent as the last push the component accepted. The fourth caches nothing: its
// getters read the input connectors at the moment of the call.
class CInstFactory;

// ---- CInstVstCanDo ----
class CInstVstCanDo : public CInst
{
public:
    CInstVstCanDo(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "VST CanDo"; }
    CString GetDescription() override { return "Allows you to investigate the capabilities of a VST plugin"; }
    void AfterDuplicate() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // Returns the cached answer for whichever output asks; no query is made here.
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override { return m_answer; }

private:
    bool Ask(uint32_t triggerId);

    // Last answer obtained; L2R_TriggerId compares against it to decide whether to fire.
    bool m_answer = false;
};

// ---- CInstVstParameter ----
class CInstVstParameter : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "VST Parameter"; }
    CString GetDescription() override
    {
        return "Allows you to get information about a particular parameter used by a VST";
    }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // Takes over the value alone, and only if the index equals the one input 1 gives.
    void L2R_SetVstParameter(uint32_t triggerId, int index, float value, int inIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;

private:
    void FireAll(uint32_t triggerId);

    // Own copy of the record last read. It keeps its default contents until a read succeeds.
    VstParamInfo m_info;
};

// ---- CInstVstParameterChange ----
class CInstVstParameterChange : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "VST Parameter Change"; }
    CString GetDescription() override
    {
        return "Shows the index of the parameter that was just changed when interacting with a VST plugin";
    }
    void L2R_SetVstParameter(uint32_t triggerId, int index, float value, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override { return m_lastIndex; }

private:
    // Index last reported, and 0 until a change with another index arrives.
    int m_lastIndex = 0;
};

// ---- CInstVSTPluginInfo ----
class CInstVSTPluginInfo : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "VST Plugin Info"; }
    CString GetDescription() override
    {
        return "Provides default VST plugin information for a module. This is optional but is helpful if you want "
               "to use the same information every time you export a plugin. Any data not provided will use the "
               "global setting";
    }
    // Tells a type that was linked from one left open, which the result of IsEffect alone does not
    // show.
    bool IsTypeConnected();
    bool IsEffect();
    CString GetString1();
    CString GetString2();
    // Text rather than a number, so that empty can stand for an unlinked input.
    CString GetInt3AsString();
    CString GetString4();
    CString GetString5();
    bool GetFlagInput();
    bool IsFlagInputConnected();

private:
    bool HasLinks(int inIndex);
    CString ReadString(int inIndex);
};

// Kinds 141, 142, 143 and 427.
void RegisterVstCompanionKinds(CInstFactory& factory);
