// Network Server (581; 646 loads as it): listens on a port over TCP or UDP.
// TCP: ten socket slots; each accepted client keeps its slot and the next
// free slot listens, so nine clients leave the tenth listening. UDP: one
// slot, and every sender becomes a peer that sends go to. What the slots'
// threads learn arrives as sync events; sends go to their workers.
#pragma once
#include "components/io/network/NetworkBase.h"
#include "components/io/network/SyncInstSocket.h"

#include <array>

// Inputs: Port, Type, Start, Stop, Data, Hex, Send, Log, Clear.
// Outputs: Open, IP, In, Out, Log.
class CInstNetworkServer : public CInstNetworkBase
{
public:
    static constexpr int kSlotCount = 10;
    enum { kInPort, kInType, kInStart, kInStop, kInData, kInHex, kInSend, kInLog, kInClear };
    enum { kOutOpen, kOutIP, kOutIn, kOutOut, kOutLog };

    CInstNetworkServer(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstNetworkServer() override;

    // Ignored while running.
    void Start(uint32_t triggerId);
    void Stop();
    void Send(uint32_t triggerId);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool TriggerOnConnect(int inIndex) override { return inIndex == kInHex || inIndex == kInLog; }
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override { return outIndex == kOutOpen && m_running; }
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void AfterDuplicate() override;
    void StopRunning() override;
    void OnSyncEvent(SyncEvent* pEvent) override;
    CString GetDisplayName() override { return "Network Server"; }
    CString GetDescription() override
    {
        return "Allows you to set up a server to listen for messages sent across a network";
    }

    bool IsRunning() const { return m_running; }
    // The listening slot, -1 when every slot serves a client.
    int GetListeningSlot() const { return m_listening; }
    CSyncInstSocket& GetSlot(int index) { return m_slots[static_cast<size_t>(index)]; }
    int CountClients() const;

private:
    void FindFreeSlot();
    // Opens the listening slot on the stored port and type.
    void Listen();
    void OnSocketStatus(SocketStatus status, CSyncInstSocket* pSocket);
    int SlotOf(const CSyncInstSocket* pSocket) const;
    bool AnySlotOpen() const;
    void SetHex(bool on) override;

    CString m_port;
    CString m_ip;
    bool m_running = false;
    int m_listening = -1;
    std::array<CSyncInstSocket, kSlotCount> m_slots;
};
