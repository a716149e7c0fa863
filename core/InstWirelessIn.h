// CInstWirelessIn ("Wireless Input", type id 402): the receiving end of a
// wireless link. It keeps its senders and answers every pull at its output
// from their inputs as if they were links into one input; its record.
// Searching for partners belongs to the senders and the module walks.
#pragma once
#include "core/Inst.h"

#include <memory>
#include <vector>

class CWirelessSender;
struct CInputMergeRecord;

// Main thread for linking; pulls run wherever their trigger runs.
class CInstWirelessIn : public CInst
{
public:
    static constexpr int kTypeId = 402;
    // m_typeFlags bits
    static constexpr uint8_t kTyped = 0x01;         // a type chosen by the author
    static constexpr uint8_t kAnyStream = 0x02;
    static constexpr uint8_t kAnyStreamBool = 0x04;

    // Joins the module's running list.
    CInstWirelessIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    // Unless the document is closing: stops and leaves the running list.
    // Always unlinks from its senders, on both sides.
    ~CInstWirelessIn() override;

// ---- Senders
    // While the engine loads, appended unchecked; otherwise only a matching
    // sender is appended. Answers whether it was.
    bool AddWirelessOut(CWirelessSender* pSender);
    // Both unlink on both sides (UnlinkWireless).
    void RemoveSender(CWirelessSender* pSender);
    void ClearSenders();
    int GetSenderCount() const { return static_cast<int>(m_senders.size()); }
    CWirelessSender* GetSender(int index) const;
    // Same output 0 type as the sender's input 0, same caption (bytes).
    bool MatchesSender(CWirelessSender* pSender);

// ---- Drawing: the base picture, then the wireless mark at the top-left
// corner, green while a sender is linked
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    void DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom) override;
    // The place in each sender's receiver list (its drawing order).
    int16_t GetReceiverPosition() const { return m_receiverPosition; }
    void SetReceiverPosition(int16_t position) { m_receiverPosition = position; }
    uint8_t GetTypeFlags() const { return m_typeFlags; }

// Overrides of CInst
    bool IsWirelessIn() override { return true; }
    CString GetDisplayName() override { return "Wireless Input"; }
    CString GetDescription() override;
    void StopRunning() override;
    void StartRunning() override;
    bool IsOutputTemplate(short index) override;
    bool IsOutputStreamAny(short index) override;
    bool IsOutputStreamBool(short index) override;
    void SetOutputType(int index, int type) override;
    void OnOutputLinkChanged(int outIndex) override;
    int  R2L_SetInOutType(uint32_t passId, int type, int outIndex) override;
    CInst* Duplicate(CInstCustom* pTarget) override;
    void AfterDuplicateCounted() override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    int   R2L_GetInt(uint32_t triggerId, int outIndex) override;
    bool  R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    float R2L_BusGetFloat(CString name, uint32_t triggerId, int outIndex) override;
    int   R2L_BusGetInt(CString name, uint32_t triggerId, int outIndex) override;
    CString R2L_BusGetString(CString name, uint32_t triggerId, int outIndex) override;
    Area* R2L_GetArea(uint32_t triggerId, int outIndex) override;
    ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) override;
    gfx::Pen* R2L_GetPen(uint32_t triggerId, float scale, int outIndex) override;
    gfx::Font* R2L_GetFont(uint32_t triggerId, float scale, int outIndex) override;
    CVQBitmap* R2L_GetVQBitmap(uint32_t triggerId, int outIndex) override;
    gfx::StringFormat* R2L_GetStringFormat(uint32_t triggerId, int outIndex) override;
    Graph* R2L_GetGraph(uint32_t triggerId, int outIndex) override;
    CInstCustom* R2L_GetInstCustom(uint32_t triggerId, int outIndex) override;
    gfx::Bitmap* R2L_GetBitmap(uint32_t triggerId, int outIndex) override;
    CBitmapArray* R2L_GetBitmapArray(uint32_t triggerId, int outIndex) override;
    MemBuffer* R2L_GetMem(uint32_t triggerId, int outIndex) override;
    MemBufferArray* R2L_GetMemArray(uint32_t triggerId, int outIndex) override;
    ColourMatrix* R2L_GetColourMatrix(uint32_t triggerId, int outIndex) override;
    Area* R2L_GetViewArea(uint32_t triggerId, int outIndex) override;
    bool R2L_GetVstCanDo(uint32_t triggerId, CString capability, int outIndex) override;
    FloatVector* R2L_GetFloatArray(uint32_t triggerId, int outIndex) override;
    IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    bool R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex) override;
    void R2L_SetCapture(uint32_t triggerId, CLink* pRequester, int outIndex) override;
    void R2L_ReleaseCapture(uint32_t triggerId, int outIndex) override;
    void R2L_Invalidate(uint32_t triggerId, int outIndex) override;
    void R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex) override;
    int  R2L_PresetChange(float value, CInst* pSource, int outIndex) override;

    void R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex) override;
    void R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int outIndex) override;
    int  R2L_GetOffset(int outIndex) override;
    void R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex) override;
    void* R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int outIndex) override;

private:
    friend void UnlinkWireless(CWirelessSender* pSender, CInstWirelessIn* pReceiver);
    // Off the list, without telling the sender: only UnlinkWireless calls it.
    void ForgetSender(CWirelessSender* pSender);
    CInstInput* SenderInput(int index) const;
    // The first sender's input 0; null without senders.
    CInstInput* FirstInput() const;
    template <class R, class... P, class... A>
    R FromFirst(R (CInstInput::*pull)(P...), A&&... args);
    template <class... P, class... A>
    void ToEach(void (CInstInput::*request)(P...), A&&... args);
    bool TakesStreamPasses();
    CInputMergeRecord& MergeRecord();
    void AskFirstSenderToAdopt(int type);

    std::unique_ptr<CInputMergeRecord> m_pMerge;    // made on first use
    int16_t m_receiverPosition = 0;
    std::vector<CWirelessSender*> m_senders;        // not owned, in the order added
    uint8_t m_typeFlags = 0;
};
