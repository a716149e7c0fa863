// CInstInput: a component's input connector object: its links (fan-in order),
// type through its descriptor, name, place, the link-change notifications,
// and the pushes that arrive through its links and go to the owner with the
// input's index. Drawing the connector comes with the graphics layer.
#pragma once
#include "core/InstConnector.h"

class CSymbInput;

class CInstInput : public CInstConnector
{
public:
    // The type argument is not used: the creator sets the descriptor next
    // and the owner numbers the connector.
    CInstInput(CInst* pOwner, int xOffset, int yOffset, int type);
    // Removes and deletes every link (the far end forgets it too).
    ~CInstInput() override;

    void SetDesc(CSymbInput* pDesc) { m_pDesc = pDesc; }
    CSymbInput* GetDesc() const { return m_pDesc; }
    // The descriptor's ConnType, 0 without a descriptor.
    int GetType() const override;
    // Takes the per-type template of the type as descriptor (none for a type
    // without a template) and remembers the type it had.
    void SetType(int type);
    // The type of the first link's upstream output; 0 without links.
    int GetSourceType();
    // The label, else the kind's help text for this index, else "".
    CString GetName();
    // The glyph's link colour; false (values untouched) without a glyph.
    bool GetColour(int* pAlpha, int* pRed, int* pGreen, int* pBlue);
    // The descriptor glyph's index; 0 without a glyph.
    int GetGlyphIndex();
    int GetXOffset() const { return m_xOffset; }
    int GetYOffset() const { return m_yOffset; }
    void SetOffset(int x, int y);

// ---- Links (editor and component switching)
    // Moves one link in the list; -1 is the last link as from and the end as
    // to. Refuses (false, no change) indexes out of range and an empty list.
    bool MoveLink(int from, int to);
    // Detaches every link from its upstream output (Disable) and back.
    void DetachLinks();
    void AttachLinks();
    // After any change of the links: the trigger on connect, then the
    // owner's notifications. Nothing when the owner has no engine.
    void LinksChanged();

// ---- Requests passed upstream through every link
    // The last link's answer; 0 without links.
    int R2L_SetInOutType(uint32_t passId, int type);

// ---- Pushes that arrive through a link: the owner's operation with this
// input's index; nothing without an owner.
    void L2R_TriggerId(uint32_t triggerId);
    void L2R_BusTriggerId(CString name, uint32_t triggerId);
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage);
    void L2R_MidiAllNotesOff(uint32_t triggerId);
    void L2R_SetStreamOffset(int offset, int b);
    void L2R_SetStreamOffset2(int a, int b, int c);
    void L2R_GetGuiInsts(CObArray* pList, uint32_t passId);
    void L2R_GetPresetInsts(CObArray* pList);
    void L2R_GetWirelessOuts(CObArray* pList, uint32_t passId);
    CObject* L2R_GetRule(uint32_t triggerId);
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent);
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  void* pContext, const Area* pClip);
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y);
    int  L2R_QueryInputType(int argument);
    void L2R_SetVstParameter(uint32_t triggerId, int index, float value);
    int  L2R_SetNProgs(int count);
    void L2R_SetCurrentProg(int a, int program);
    void L2R_PresetUpdate(int value);
    int  L2R_SaveCurrentProg();
    void L2R_SetLock(bool lock);
    int  L2R_ReLink(uint32_t passId);
    void L2R_BusReLink(CString name, uint32_t passId);
    void L2R_BusOffsetChange(int value, CString name);
    void L2R_LinkChanged(uint32_t passId);
    int  L2R_StreamInputChanged(uint32_t triggerId);
    int  L2R_RelinkInLinksChanged(uint32_t passId);
    void L2R_RecordSet(uint32_t triggerId, CRecordset* pRecordSet);
    bool L2R_AmIRunning(uint32_t triggerId);
    void L2R_VoiceNew(int a, int b, int c, int d, int e, int f);
    void L2R_VoiceAttack(int a, int b, int c, int d, int e);
    void L2R_VoiceUpdate(int a, int b, int c, int d, int e);
    void L2R_VoiceRelease(int a, int b, int c, int d, int e);
    void L2R_VoiceEvent(int a, int b, float c, float d, int e, int f, int g);
    void L2R_VoiceKill(int a, int b);
    void L2R_VoiceAttackEx(int a, int b, float c, float d, int e, int f);
    void L2R_VoiceUpdateEx(int a, int b, float c, float d, int e, int f);
    void T_Event(CTimedEventBase* pEvent);

// ---- Compile collection: stream inputs only
    // Reached from upstream: the owner collects, then the walk goes on up.
    void L2R_GetCompileInsts(uint32_t passId, CObArray* pList);
    void L2R_BusGetCompileInsts(CString name, uint32_t passId, CObArray* pList);

// Overrides of CInstConnector
    int GetX() override;
    int GetY() override;
    int GetGridX() override;
    int GetGridY() override;
    // Asks the links in order; the rectangle is reset before each try.
    bool QueryWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH) override;
    int  L2R_GetMouseCursor(uint32_t passId, float x, float y) override;
    // The first link's upstream output answers; null without links.
    Area* R2L_GetViewArea(uint32_t triggerId) override;
    void L2R_ViewAreaChanged(uint32_t triggerId) override;
    void CollectCompileInsts(uint32_t passId, CObArray* pList) override;

protected:
    uint8_t GetPosition(const CLink* pLink) const override;
    void SetPosition(CLink* pLink, int position) const override;
    const char* ClassName() const override { return "CInstInput"; }

private:
    CSymbInput* m_pDesc = nullptr;      // the library's, not owned
    int16_t m_xOffset;
    int16_t m_yOffset;
};
