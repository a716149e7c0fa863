// CInstWirelessOut ("Wireless Output", 401; "Module Wireless Output", 419):
// the sending end of a link without wires. It keeps an ordered receiver
// list, forwards every push reaching its input to each receiver's output,
// stores the paths of its receivers and resolves them after a load.
#pragma once
#include "core/WirelessSender.h"

#include <memory>
#include <vector>

class CInstFactory;

// Main thread for structure; pushes run wherever their trigger runs.
class CInstWirelessOut : public CWirelessSender
{
public:
    // m_wirelessMode bits
    static constexpr uint8_t kTyped = 0x01;
    static constexpr uint8_t kAnyStream = 0x02;
    static constexpr uint8_t kAnyStreamBool = 0x04;

    // Joins the engine's list of senders and the module's running list.
    CInstWirelessOut(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstWirelessOut() override;

    uint8_t GetWirelessMode() const { return m_wirelessMode; }
    bool IsStreamMode();
    bool IsStreamBoolMode();
    bool IsFixedPolyType();
    bool IsFixedPolyBoolType();
    CInstWirelessIn* GetReceiver(int index) const;
    // Ascending receiver positions (stable).
    void SortReceivers();

// Overrides of CWirelessSender
    bool MatchesReceiver(CInstWirelessIn* pReceiver) override;
    bool MatchesSender(CWirelessSender* pOther) override;
    bool MatchesChannel(int type, const CString& label) override;
    bool AddReceiver(CInstWirelessIn* pReceiver) override;
    bool InsertReceiver(CInstWirelessIn* pReceiver, int16_t position) override;
    void RemoveReceiver(CInstWirelessIn* pReceiver) override;
    void RemoveAllReceivers() override;
    void GetReceivers(CObArray& list) override;
    int GetReceiverCount() override { return static_cast<int>(m_receivers.size()); }
    void RelinkReceivers() override;
    void ResolveLoadedReceivers(std::vector<CString>& failures) override;
    void MoveReceiver(CInstWirelessIn* pReceiver, int16_t position) override;
    void RenumberReceivers() override;
    bool IsModuleWirelessOut() override;

// Overrides of CInst
    CString GetDisplayName() override;
    CString GetDescription() override;
    bool IsInputEditable(int index) override { return true; }
    bool IsInputTemplate(short index) override;
    bool IsInputStreamAny(short index) override;
    bool IsInputStreamBool(short index) override;
    void SetInputType(int index, int type) override;
    void OnInputLinkChanged(int inIndex) override;
    int  R2L_SetInOutType(uint32_t passId, int type, int outIndex) override;
    void L2R_LinkChanged(uint32_t passId, int inIndex) override;
    void Disable() override;
    void Enable() override;
    void StopRunning() override;
    void StartRunning() override;
    void AfterDuplicate() override;
    void AfterDuplicateCounted() override;
    CInst* Duplicate(CInstCustom* pTarget) override;
    void SaveData(CArchive& ar) override;
    void LoadData(CArchive& ar, int version) override;

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void L2R_BusTriggerId(CString name, uint32_t triggerId, int inIndex) override;
    void L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex) override;
    void L2R_MidiAllNotesOff(uint32_t triggerId, int inIndex) override;
    void L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_GetPresetInsts(CObArray* pList, int inIndex) override;
    int  L2R_SetNProgs(int count, int inIndex) override;
    void L2R_SetCurrentProg(int program, bool force, int inIndex) override;
    void L2R_PresetUpdate(int value, int inIndex) override;
    int  L2R_SaveCurrentProg(int inIndex) override;
    void L2R_SetLock(bool lock, int inIndex) override;
    void L2R_GetWirelessOuts(CObArray* pList, uint32_t passId, int inIndex) override;
    void L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip) override;
    void L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex) override;
    bool L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex) override;
    int  L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y) override;
    CObject* L2R_GetRule(uint32_t triggerId, int inIndex) override;
    bool L2R_AmIRunning(uint32_t triggerId, int inIndex) override;
    void L2R_ViewAreaChanged(uint32_t triggerId, int inIndex) override;
    int  L2R_ReLink(uint32_t passId, int inIndex) override;
    void T_Event(CTimedEventBase* pEvent, int inIndex) override;

private:
    void ForgetReceiver(CInstWirelessIn* pReceiver) override;
    CInstOutput* ReceiverOutput(int index) const;
    template <class F>
    void EachReceiver(F f) const;
    // The path of a component below the search root, for messages.
    static CString CaptionPath(CInst* pInst, bool withOwnCaption);

    std::vector<CInstWirelessIn*> m_receivers;      // not owned; for View: stacking order
    // Not owned: receivers that stopped running and still list us; nothing
    // is forwarded to them.
    std::vector<CInstWirelessIn*> m_stoppedReceivers;
    // Read by LoadData, consumed by ResolveLoadedReceivers: each L, then L
    // positions.
    std::unique_ptr<std::vector<std::vector<int32_t>>> m_pPendingPaths;
    uint32_t m_lastPassId = 0xFFFFFFFF;
    uint8_t m_wirelessMode = 0;
};

void RegisterWirelessKinds(CInstFactory& factory);
