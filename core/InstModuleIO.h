// Module inputs and outputs: the components inside a module that stand for
// its outer connectors. CInstCustomIn and CInstCustomOut keep the index and
// take the outer connector out while switched off; CInstAllIn and
// CInstAllOut carry every pull and push across the boundary, adopt
// connector types and store the template kinds' data. Property variants are
// not here.
#pragma once
#include "core/Inst.h"

// ---- CInstCustomIn ----

// Lives in one module's contents; its partner is that module's outer input
// m_inIndex, which the module owns while this component is switched on and
// this component holds while it is off. Main thread, except the forwarded
// traffic, which runs where the traffic runs.
class CInstCustomIn : public CInst
{
public:
    CInstCustomIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    // Deletes a held outer connector, or takes this component's entry and
    // outer connector out of a module that still lists it.
    ~CInstCustomIn() override;

    int GetInIndex() const { return m_inIndex; }
    // The held outer connector while switched off; null otherwise.
    CInstInput* GetSavedConnector() const { return m_savedConnector; }

    // Author-chosen stream type that the module re-announces upstream.
    virtual bool HasFixedStreamType() { return false; }
    // Template kind: its connector's type follows what is linked.
    virtual uint8_t GetTypeFlags() const { return 0; }
    virtual void SetTypeFlags(uint8_t flags) {}

// Overrides of CInst
    void SetInIndex(int index) override { m_inIndex = index; }
    void Disable() override;
    void Enable() override;

protected:
    // The module's outer input m_inIndex. With the index unset, the message
    // "<class>::<operation>> m_inIndex==-1" and null; null as well when the
    // module has no such input.
    CInstInput* OuterInput(const char* operation);

    CInstInput* m_savedConnector = nullptr;     // owned while switched off
    int m_inIndex = -1;
};

// ---- CInstCustomOut ----

class CInstCustomOut : public CInst
{
public:
    CInstCustomOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstCustomOut() override;

    int GetOutIndex() const { return m_outIndex; }
    CInstOutput* GetSavedConnector() const { return m_savedConnector; }

    virtual bool HasFixedStreamType() { return false; }
    virtual uint8_t GetTypeFlags() const { return 0; }
    virtual void SetTypeFlags(uint8_t flags) {}
    // Sets the input's type as SetInputType does, leaving the flags alone
    // (the module hands an any-stream type in after a link change outside).
    virtual void AdoptInputType(int type) { CInst::SetInputType(0, type); }

// Overrides of CInst
    void SetOutIndex(int index) override { m_outIndex = index; }
    void Disable() override;
    void Enable() override;

protected:
    CInstOutput* OuterOutput(const char* operation);

    CInstOutput* m_savedConnector = nullptr;    // owned while switched off
    int m_outIndex = -1;
};

// m_typeFlags bits, both classes
constexpr uint8_t kTypeChosen = 0x01;       // the author chose the type (not Template)
constexpr uint8_t kTypeAnyStream = 0x02;    // chosen as Stream, or a template that adopted a stream kind
constexpr uint8_t kTypeAnyBoolStream = 0x04;

// The flag bit a template gains when it adopts a type (0 for non-stream types).
uint8_t StreamBitForType(int type);

// ---- CInstAllIn ----

class CInstAllIn : public CInstCustomIn
{
public:
    CInstAllIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    const CString& GetLabel() const { return m_label; }
    void SetLabel(const CString& label) { m_label = label; }
    // Kind 138, the template input whose type the author may edit.
    bool IsTemplateKind() const;
    bool IsFixedMonoPolyStream();
    bool IsFixedBoolStream();

    // Property variants answer true.
    virtual bool IsPropertyConnector() { return false; }

// Overrides of CInstCustomIn
    bool HasFixedStreamType() override { return IsFixedMonoPolyStream() || IsFixedBoolStream(); }
    uint8_t GetTypeFlags() const override { return m_typeFlags; }
    void SetTypeFlags(uint8_t flags) override { m_typeFlags = flags; }

// Overrides of CInst: types
    bool IsOutputEditable(int index) override { return IsTemplateKind(); }
    bool IsOutputTemplate(short index) override;
    bool IsOutputStreamAny(short index) override;
    bool IsOutputStreamBool(short index) override;
    void SetOutputType(int index, int type) override;
    int  R2L_SetInOutType(uint32_t passId, int type, int outIndex) override;
    void OnOutputLinkChanged(int outIndex) override;
    CInst* Duplicate(CInstCustom* pTarget) override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    void LoadBin(CArchive& ar, int version) override;
    CString GetDisplayName() override;
    CString GetDescription() override;

// Overrides of CInst: pulls passed to the outer input
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int   R2L_GetInt(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;
    ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) override;
    gfx::Pen* R2L_GetPen(uint32_t triggerId, float scale, int outIndex) override;
    bool  R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    gfx::Font* R2L_GetFont(uint32_t triggerId, float scale, int outIndex) override;
    CVQBitmap* R2L_GetVQBitmap(uint32_t triggerId, int outIndex) override;
    gfx::StringFormat* R2L_GetStringFormat(uint32_t triggerId, int outIndex) override;
    Graph* R2L_GetGraph(uint32_t triggerId, int outIndex) override;
    CInstCustom* R2L_GetInstCustom(uint32_t triggerId, int outIndex) override;
    CBitmapArray* R2L_GetBitmapArray(uint32_t triggerId, int outIndex) override;
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) override;
    MemBuffer* R2L_GetMem(uint32_t triggerId, int outIndex) override;
    MemBufferArray* R2L_GetMemArray(uint32_t triggerId, int outIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    CDatabase* R2L_GetDataBase(uint32_t triggerId, int outIndex) override;
    ColourMatrix* R2L_GetColourMatrix(uint32_t triggerId, int outIndex) override;
    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    void R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int outIndex) override;
    int  R2L_GetCodeSize(uint32_t passId, int section, int outIndex) override;
    void R2L_MarkStream(uint32_t passId, int value, int outIndex) override;
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int outIndex) override;
    int  R2L_GetOffset(int outIndex) override;
    void R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int outIndex) override;
    void R2L_SetCapture(uint32_t triggerId, CLink* pRequester, int outIndex) override;
    void R2L_ReleaseCapture(uint32_t triggerId, int outIndex) override;
    void R2L_Invalidate(uint32_t triggerId, int outIndex) override;
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex) override;
    int  R2L_PresetChange(float value, CInst* pSource, int outIndex) override;
    bool R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex) override;
    Area* R2L_GetViewArea(uint32_t triggerId, int outIndex) override;
    void R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset, int outIndex) override;
    void R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode, int& writePos,
                        int outIndex) override;
    void R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void* R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value, int outIndex) override;
    int  R2L_BusGetOffset(CString name, int outIndex) override;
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
    void R2L_BusSetInOutType(CString name, uint32_t passId, int type, int outIndex) override;
    ColourMatrix* R2L_BusGetColourMatrix(CString name, uint32_t triggerId, int outIndex) override;
    void R2L_BusAllocateOffsets2(CString name, uint32_t passId, CObArray* pList, int outIndex) override;
    void R2L_BusGetNames(uint32_t passId, CStringArray* pNames, int outIndex) override;
    bool R2L_GetVstCanDo(uint32_t triggerId, CString capability, int outIndex) override;

private:
    // The outer input when the output's type is a stream kind: it takes the
    // type and passes it upstream with a fresh id.
    void AnnounceStreamUpstream(int type);
    // One forwarded pull: OuterInput(operation), then `pull` on it; R()
    // (nothing for void) when there is none.
    template <class R, class... P, class... A>
    R PullFromOuter(const char* operation, R (CInstInput::*pull)(P...), A&&... args);

    uint8_t m_typeFlags = 0;
    CString m_label;
};

// ---- CInstAllOut ----

class CInstAllOut : public CInstCustomOut
{
public:
    // Registers for the after-load call (a fixed stream type is announced
    // again when a load ends).
    CInstAllOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    const CString& GetLabel() const { return m_label; }
    void SetLabel(const CString& label) { m_label = label; }
    bool IsTemplateKind() const;
    bool IsFixedMonoPolyStream();
    bool IsFixedBoolStream();

    virtual bool IsPropertyConnector() { return false; }

    // The caption and label travel as one string: caption, this marker, label.
    static constexpr const char* kLabelMarker = "{$ss$}";

// Overrides of CInstCustomOut
    bool HasFixedStreamType() override { return IsFixedMonoPolyStream() || IsFixedBoolStream(); }
    uint8_t GetTypeFlags() const override { return m_typeFlags; }
    void SetTypeFlags(uint8_t flags) override { m_typeFlags = flags; }
    void AdoptInputType(int type) override;

// Overrides of CInst: types
    bool IsInputEditable(int index) override { return IsTemplateKind(); }
    bool IsInputTemplate(short index) override;
    bool IsInputStreamAny(short index) override;
    bool IsInputStreamBool(short index) override;
    void SetInputType(int index, int type) override;
    int  R2L_SetInOutType(uint32_t passId, int type, int outIndex) override;
    void OnInputLinkChanged(int inIndex) override;
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
    void AfterDuplicate() override;
    CInst* Duplicate(CInstCustom* pTarget) override;
    void SaveBin(CArchive& ar) override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;
    void LoadBin(CArchive& ar, int version) override;
    CString GetDisplayName() override;
    CString GetDescription() override;

// Overrides of CInst: pushes passed to the outer output
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void L2R_BusTriggerId(CString name, uint32_t triggerId, int inIndex) override;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    void L2R_MidiAllNotesOff(uint32_t triggerId, int inIndex) override;
    void L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_BusGetCompileInsts(CString name, CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_GetPresetInsts(CObArray* pList, int inIndex) override;
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override;
    void L2R_Notify(int a, int b, int c, int d) override;
    void L2R_SetVstParameter(uint32_t triggerId, int index, float value, int inIndex) override;
    int  L2R_SetNProgs(int count, int inIndex) override;
    void L2R_SetCurrentProg(int program, bool force, int inIndex) override;
    void L2R_PresetUpdate(int value, int inIndex) override;
    int  L2R_SaveCurrentProg(int inIndex) override;
    void L2R_SetLock(bool lock, int inIndex) override;
    CObject* L2R_GetRule(uint32_t triggerId, int inIndex) override;
    int  L2R_ReLink(uint32_t passId, int inIndex) override;
    int  L2R_StreamInputChanged(uint32_t triggerId, short inIndex) override;
    void L2R_BusReLink(CString name, uint32_t passId, int inIndex) override;
    void L2R_BusOffsetChange(int value, CString name, int inIndex) override;
    void L2R_GetWirelessOuts(CObArray* pList, uint32_t passId, int inIndex) override;
    int  L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y) override;
    void L2R_ViewAreaChanged(uint32_t triggerId, int inIndex) override;
    int  L2R_RelinkInLinksChanged(uint32_t passId, int inIndex) override;
    bool L2R_AmIRunning(uint32_t triggerId, int inIndex) override;
    void L2R_VoiceNew(int a, int b, int c, int d, int e, CInst* f, int inIndex) override;
    void L2R_VoiceAttack(int a, int b, int c, int d, int e, int inIndex) override;
    void L2R_VoiceUpdate(int a, int b, int c, int d, int e, int inIndex) override;
    void L2R_VoiceRelease(int a, int b, int c, int d, int e, int inIndex) override;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override;

private:
    // SetInputType without its first step (the flags stay as they are).
    void ApplyInputType(int type);
    // One forwarded push: OuterOutput(operation), then `push` on it; R()
    // (nothing for void) when there is none.
    template <class R, class... P, class... A>
    R PushToOuter(const char* operation, R (CInstOutput::*push)(P...), A&&... args);

    int32_t m_typePass = -1;    // last type adoption that reached this component
    uint8_t m_typeFlags = 0;
    CString m_label;
};
