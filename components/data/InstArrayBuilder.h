// Array Builder (1059; 1007-1009 are fixed String, Int and Float builders
// saved as 1059) and Array Splitter (1063): type-adaptive components whose
// growing side (Builder inputs, Splitter outputs) always ends in one free
// Template connector; linking it adds another, unlinking parks the
// trailing unlinked connectors for reuse. Drawing is in
// InstArrayBuilderDraw.cpp.
#pragma once
#include "components/data/InstSmartComponent.h"
#include "components/data/GrowingSide.h"

#include <functional>

class CInstFactory;

namespace gfx
{
class Graphics;
}

// ---- CInstAllQuickArray ----
// T (the smart type) is the element type; output 0 carries its array type.
class CInstAllQuickArray : public CInstSmartComponent
{
public:
    CInstAllQuickArray(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void OnInputLinkChanged(int inIndex) override;
    // Grows the inputs until index is an element input.
    CInstInput* GetInputAt(short index) override;
    void SetSmartType(int type) override;
    void ResolveSmartType() override;
    void ApplySmartType() override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    bool IsGenericInput(int) override { return true; }
    CString GetAllowedInputTypes(int) override { return "Float,Int,String,Template"; }
    CString GetDisplayName() override { return "Array Builder"; }
    CString GetDescription() override;

    void AppendFreeInput(bool force);
    void TrimFreeInputs();
    int GetOutputType() const { return m_outputType; }
    int GetParkedCount() const { return m_side.GetParkedCount(); }

// Drawing (pixels; scale: pixels per grid unit)
    void GetRect(float scale, int& left, int& top, int& width, int& height);
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float scale);
    void Draw(gfx::Graphics& graphics, float scale);

private:
    CInstInput* MakeInput(int index);

    int32_t m_outputType;
    CGrowingSide<CInstInput> m_side;
    FloatVector m_floats;
    IntVector m_ints;
    StringVector m_strings;
};

// ---- CInstAllArraySplit ----
// T (the smart type) is the array type; the element outputs carry its
// element type. Element k answers the input array's element k, else 0 or
// an empty string.
class CInstAllArraySplit : public CInstSmartComponent
{
public:
    CInstAllArraySplit(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void OnInputLinkChanged(int inIndex) override;
    void OnOutputLinkChanged(int outIndex) override;
    // Grows the outputs until index is an element output.
    CInstOutput* GetOutputAt(short index) override;
    void SetSmartType(int type) override;
    void ResolveSmartType() override;
    void ApplySmartType() override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    bool IsGenericOutput(int) override { return true; }
    CString GetAllowedInputTypes(int) override { return "FloatArray,IntArray,StringArray,Template"; }
    CString GetDisplayName() override { return "Array Splitter"; }
    CString GetDescription() override;

    void AppendFreeOutput(bool force);
    void TrimFreeOutputs();
    int GetElementType() const { return m_elementType; }
    int GetParkedCount() const { return m_side.GetParkedCount(); }

// Drawing (pixels; scale: pixels per grid unit)
    void GetRect(float scale, int& left, int& top, int& width, int& height);
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float scale);
    void Draw(gfx::Graphics& graphics, float scale);

private:
    CInstOutput* MakeOutput(int index);
    // The plain lookup, which never grows the outputs.
    CInstOutput* OutputAt(int index) { return CInst::GetOutputAt(static_cast<short>(index)); }

    int32_t m_elementType;
    CGrowingSide<CInstOutput> m_side;
};

// StringArray for String, FloatArray for Float, IntArray for Int, else
// Template; and back.
int ArrayTypeOf(int elementType);
// Width in grid units of the numbered tab of element connector k.
float ElementTabWidth(int k);
int ElementTypeOf(int arrayType);

void RegisterArrayBuilderKinds(CInstFactory& factory);
