// CInstOutput: a component's output connector object: its links (push
// order), type through its descriptor, name, place, the link-change
// notifications, the trigger push with the engine's fan-out count, and the
// pulls that arrive through its links and go to the owner with the output's
// index. Drawing the connector comes with the graphics layer.
#pragma once
#include "core/InstConnector.h"

class CSymbOutput;

class CInstOutput : public CInstConnector
{
public:
    // The type argument is not used: the creator sets the descriptor next
    // and the owner numbers the connector.
    CInstOutput(CInst* pOwner, int xOffset, int yOffset, int type);
    // Removes and deletes every link (the far end forgets it too).
    ~CInstOutput() override;

    void SetDesc(CSymbOutput* pDesc) { m_pDesc = pDesc; }
    CSymbOutput* GetDesc() const { return m_pDesc; }
    int GetType() const override;
    void SetType(int type);
    // The first answer of the linked inputs that is neither 0 nor Template
    // (an input of those types asks its owner); 0 when none.
    int GetLinkedInputType(int argument);
    CString GetName();
    bool GetColour(int* pAlpha, int* pRed, int* pGreen, int* pBlue);
    // The descriptor's own glyph index: non-zero only for type templates.
    int GetGlyphIndex();
    int GetXOffset() const { return m_xOffset; }
    int GetYOffset() const { return m_yOffset; }
    void SetOffset(int x, int y);

// ---- Links
    void DetachLinks();
    void AttachLinks();
    // After any change of the links: the owner's OnOutputLinkChanged, then
    // the link-changed walk downstream (and for stream kinds the relink walk).
    void LinksChanged();

// ---- Pushes passed through every link
    // Passes the trigger through each link's loop guard, in link order; while
    // it goes to two or more links the engine's fan-out count is raised.
    void L2R_TriggerId(uint32_t triggerId);
    void L2R_LinkChanged(uint32_t passId);
    // Only Poly, Mono, PolyInt, Mono4 and Stream outputs pass it; the last
    // link's answer, else 0.
    int  L2R_RelinkInLinksChanged(uint32_t passId);
    // Stream outputs only: each link once per pass id.
    void L2R_GetCompileInsts(uint32_t passId, CObArray* pList);

// ---- Pulls and requests arriving from a link: the owner's operation with
// this output's index; the empty answer without an owner.
    float R2L_GetFloat(uint32_t triggerId);
    int   R2L_GetInt(uint32_t triggerId);
    bool  R2L_GetBoolean(uint32_t triggerId);
    CString R2L_GetString(uint32_t triggerId);
    Area* R2L_GetArea(uint32_t triggerId);
    ArgbColour* R2L_GetColor(uint32_t triggerId);
    gfx::Pen* R2L_GetPen(uint32_t triggerId, float scale);
    gfx::Font* R2L_GetFont(uint32_t triggerId, float scale);
    PointArray* R2L_GetPointArray(uint32_t triggerId);
    CVQBitmap* R2L_GetVQBitmap(uint32_t triggerId);
    gfx::StringFormat* R2L_GetStringFormat(uint32_t triggerId);
    Graph* R2L_GetGraph(uint32_t triggerId);
    CCode* R2L_GetCode(uint32_t triggerId);
    VstParamInfo* R2L_GetVstParamInfo(uint32_t triggerId, int param);
    bool R2L_GetVstCanDo(uint32_t triggerId, CString capability);
    CInstCustom* R2L_GetInstCustom(uint32_t triggerId);
    CBitmapArray* R2L_GetBitmapArray(uint32_t triggerId);
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId);
    cv::Mat* R2L_GetImage(uint32_t triggerId);
    StringVector* R2L_GetStringArray(uint32_t triggerId);
    IntVector* R2L_GetIntArray(uint32_t triggerId);
    FloatVector* R2L_GetFloatArray(uint32_t triggerId);
    MemBuffer* R2L_GetMem(uint32_t triggerId);
    MemBufferArray* R2L_GetMemArray(uint32_t triggerId);
    CDatabase* R2L_GetDataBase(uint32_t triggerId);
    ColourMatrix* R2L_GetColourMatrix(uint32_t triggerId);
    float R2L_BusGetFloat(CString name, uint32_t triggerId);
    int   R2L_BusGetInt(CString name, uint32_t triggerId);
    CString R2L_BusGetString(CString name, uint32_t triggerId);
    Area* R2L_BusGetArea(CString name, uint32_t triggerId);
    ArgbColour* R2L_BusGetColor(CString name, uint32_t triggerId);
    Graph* R2L_BusGetGraph(CString name, uint32_t triggerId);
    gfx::Pen* R2L_BusGetPen(CString name, uint32_t triggerId, float scale);
    FloatVector* R2L_BusGetFloatArray(CString name, uint32_t triggerId);
    IntVector* R2L_BusGetIntArray(CString name, uint32_t triggerId);
    StringVector* R2L_BusGetStringArray(CString name, uint32_t triggerId);
    ColourMatrix* R2L_BusGetColourMatrix(CString name, uint32_t triggerId);
    void R2L_BusSetInOutType(CString name, uint32_t passId, int type);
    void R2L_BusGetNames(uint32_t passId, CStringArray* pNames);
    void R2L_Invalidate(uint32_t triggerId);
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea);
    void R2L_SetCapture(uint32_t triggerId, CLink* pRequester);
    void R2L_ReleaseCapture(uint32_t triggerId);
    int  R2L_PresetChange(float value, int b);
    void R2L_MarkStream(uint32_t passId, int value);
    int  R2L_SetInOutType(uint32_t passId, int type);
    int  R2L_GetCodeSize(uint32_t passId, int section);
    void R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos);
    void R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode, int& writePos);
    void R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset);
    void R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext);
    void* R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value);
    int  R2L_BusGetOffset(CString name);
    // The debug text of the debug-string component: always empty.
    CString GetDebugString();

// Overrides of CInstConnector
    // Without an owner GetX and GetY answer 1.
    int GetX() override;
    int GetY() override;
    int GetGridX() override;
    int GetGridY() override;
    // The owner's R2L_GetWndArea with this output's index.
    bool QueryWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH) override;
    // The links from the last to the first; the first answer other than -1.
    int  L2R_GetMouseCursor(uint32_t passId, float x, float y) override;
    Area* R2L_GetViewArea(uint32_t triggerId) override;
    // Every link in order.
    void L2R_ViewAreaChanged(uint32_t triggerId) override;
    // Reached from downstream: the owner collects, then the walk goes on down.
    void CollectCompileInsts(uint32_t passId, CObArray* pList) override;

protected:
    uint8_t GetPosition(const CLink* pLink) const override;
    void SetPosition(CLink* pLink, int position) const override;
    const char* ClassName() const override { return "CInstOutput"; }

private:
    CSymbOutput* m_pDesc = nullptr;     // the library's, not owned
    uint8_t m_xOffset;
    uint8_t m_yOffset;
};
