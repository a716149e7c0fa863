// The two ends of a bus: Bus Create (CInstBusGroup, 134) packs named members
// into one Bus link and answers requests by member name; Bus Extract
// (CInstBusEnd, 200) turns a list of names into one output per name that
// behaves as if linked to that member. Both grow their connectors from the
// name list and park the ones the list no longer needs (core's
// CSpareConnectors). Drawing is InstBusDraw.cpp.
#pragma once
#include "core/Inst.h"
#include "core/InstConnector.h"
#include "core/SpareConnectors.h"

#include <vector>

class CInstFactory;

// The name list of both ends: the text split at commas (line breaks count
// as commas), every piece trimmed, empty pieces kept.
std::vector<CString> ParseBusNames(const CString& text);

// A file's connector count is one byte; the link records address
// connectors by one byte too, so no end grows past this many by lookup.
constexpr int kMaxBusConnectors = CInstConnector::kMaxConnectors;

// ---- CInstBusGroup ----
class CInstBusGroup : public CInst
{
public:
    CInstBusGroup(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstBusGroup() override;

    const std::vector<CString>& GetNames() const { return m_names; }
    float GetWidth() const { return m_width; }
    const CSpareConnectors<CInstInput>& GetSpareInputs() const { return m_spareInputs; }

// Overrides of CInst: display, connectors and life cycle
    CString GetDisplayName() override { return "Bus Create"; }
    CString GetDescription() override;
    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override;
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    // The box at pixel position (px, py), s pixels per grid unit.
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float s);
    void Resize(float w, float h) override;
    bool IsResizable() override { return true; }
    // Data inputs below the count, then the parked ones (a link rebuilt by
    // connector index reaches a parked input too).
    CInstInput* GetInputConnector(int index) override;
    // Beyond the inputs (a link of a file whose count byte wrapped), inputs
    // are taken back or made up to the index.
    CInstInput* GetInputAt(short index) override;
    void AfterDuplicate() override;
    void OnInputLinkChanged(int inIndex) override;
    void OnOutputLinkChanged(int outIndex) override;
    // Byte data-input count, float width (version > 90).
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

// Events from the data inputs, tagged with the member's name downstream
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    int  L2R_ReLink(uint32_t passId, int inIndex) override;
    int  L2R_StreamInputChanged(uint32_t triggerId, short inIndex) override;
    bool L2R_AmIRunning(uint32_t triggerId, int inIndex) override;

// Requests by member name: values from the first match, passes to all
    float R2L_BusGetFloat(CString name, uint32_t triggerId, int outIndex) override;
    int   R2L_BusGetInt(CString name, uint32_t triggerId, int outIndex) override;
    CString R2L_BusGetString(CString name, uint32_t triggerId, int outIndex) override;
    Area* R2L_BusGetArea(CString name, uint32_t triggerId, int outIndex) override;
    ArgbColour* R2L_BusGetColor(CString name, uint32_t triggerId, int outIndex) override;
    Graph* R2L_BusGetGraph(CString name, uint32_t triggerId, int outIndex) override;
    gfx::Pen* R2L_BusGetPen(CString name, uint32_t triggerId, float scale, int outIndex) override;
    FloatVector* R2L_BusGetFloatArray(CString name, uint32_t triggerId, int outIndex) override;
    IntVector* R2L_BusGetIntArray(CString name, uint32_t triggerId, int outIndex) override;
    StringVector* R2L_BusGetStringArray(CString name, uint32_t triggerId, int outIndex) override;
    ColourMatrix* R2L_BusGetColourMatrix(CString name, uint32_t triggerId, int outIndex) override;
    void R2L_BusGetNames(uint32_t passId, CStringArray* pNames, int outIndex) override;
    void R2L_BusSetInOutType(CString name, uint32_t passId, int type, int outIndex) override;
    void R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset, int outIndex) override;
    void R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode, int& writePos,
                        int outIndex) override;
    int  R2L_BusGetOffset(CString name, int outIndex) override;
    void R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void* R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value, int outIndex) override;
    void R2L_BusAllocateOffsets2(CString name, uint32_t passId, CObArray* pList, int outIndex) override;
    // The sizing pass through the bus: every member's upstream code, once
    // per pass and section (an upper bound of what a named compile writes).
    int  R2L_GetCodeSize(uint32_t passId, int section, int outIndex) override;

private:
    void ParseNames();
    void ParseIfNeeded();
    void AddMissingInputs();
    void TrimInputs();
    void LabelInputs();
    // Back from the spares (typed from its link, or Template) or new.
    void AppendDataInput(bool fromSpares, bool typedByLink);
    // The input of member j; null when it does not exist (yet).
    CInstInput* MemberInput(int member);
    // The first member of that name; -1 when none.
    int FirstMember(const CString& name) const;
    template <class F>
    void ForEachMember(const CString& name, bool emptyMeansAll, F each);
    void PlaceOutputs();

    std::vector<CString> m_names;
    uint8_t m_namesParsed = 0;
    float m_width = 6.0f;
    uint32_t m_lastInitPass = 0xFFFFFFFF;
    std::vector<bool> m_initMembers;
    uint32_t m_lastRelinkPass = 0xFFFFFFFF;
    uint32_t m_sizePass[4] = { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF };
    CSpareConnectors<CInstInput> m_spareInputs;
};

// ---- CInstBusEnd ----
class CInstBusEnd : public CInst
{
public:
    CInstBusEnd(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstBusEnd() override;

    const std::vector<CString>& GetNames() const { return m_names; }
    float GetWidth() const { return m_width; }
    int GetBaseOffset() const { return m_baseOffset; }

    CString GetDisplayName() override { return "Bus Extract"; }
    CString GetDescription() override;
    void GetRect(int* pX, int* pY, int* pW, int* pH, float scale) override;
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float s);
    void Resize(float w, float h) override;
    bool IsResizable() override { return true; }
    // Beyond the outputs (a link of a file whose count byte wrapped),
    // outputs are taken back or made up to the index.
    CInstOutput* GetOutputAt(short index) override;
    void AfterDuplicate() override;
    void OnOutputLinkChanged(int outIndex) override;
    // Byte output count, float width (version > 90).
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

// Value pulls: output k asks the bus for member names[k]
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int   R2L_GetInt(uint32_t triggerId, int outIndex) override;
    bool  R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;
    ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) override;
    gfx::Pen* R2L_GetPen(uint32_t triggerId, float scale, int outIndex) override;
    Graph* R2L_GetGraph(uint32_t triggerId, int outIndex) override;
    ColourMatrix* R2L_GetColourMatrix(uint32_t triggerId, int outIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;

// Stream passes: each output's slot holds a copy of its member's block
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    int  R2L_GetOffset(int outIndex) override;
    int  R2L_GetCodeSize(uint32_t passId, int section, int outIndex) override;
    void R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int outIndex) override;
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int outIndex) override;
    void R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int outIndex) override;
    void L2R_BusGetCompileInsts(CString name, CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_BusReLink(CString name, uint32_t passId, int inIndex) override;
    void L2R_BusOffsetChange(int value, CString name, int inIndex) override;
    bool L2R_AmIRunning(uint32_t triggerId, int inIndex) override;
    int  R2L_SetInOutType(uint32_t passId, int type, int outIndex) override;
    int  BusGetNameList(CString name, uint32_t id) override;

// Triggers
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void L2R_BusTriggerId(CString name, uint32_t triggerId, int inIndex) override;

private:
    bool ParseNames();
    void ParseIfNeeded();
    void GrowOutputs();
    void TrimOutputs();
    void RetypeOutputs();
    CInstOutput* MakeOutput(int index);
    // The bus input, and whether output k has a name.
    CInstInput* Bus() { return GetInputConnector(1); }
    bool Named(int outIndex);
    // The type an output takes from what is linked to it; tells the bus
    // about a stream member.
    void RetypeOutput(int k);
    void ResetVoicesAfterChange();

    std::vector<CString> m_names;
    std::vector<uint32_t> m_lastIds;
    float m_width = 6.0f;
    uint32_t m_allocPass = 0xFFFFFFFF;
    uint32_t m_initPass = 0xFFFFFFFF;
    uint32_t m_typePass = 0xFFFFFFFF;
    std::vector<uint32_t> m_compileStamps[4];     // per output and section: written once a pass
    uint32_t m_sizePass[4] = { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF };
    int32_t m_baseOffset = 0;
    bool m_parsed = false;
    CSpareConnectors<CInstOutput> m_spares;
};

void RegisterBusKinds(CInstFactory& factory);
