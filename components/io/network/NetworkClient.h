// Network Client (582; 647 loads as it): connects to a server over TCP or
// UDP, sends the Data text (or its hex bytes) and shows what comes back.
// Connect progress and data arrive from the socket's threads as sync
// events; sends go to the socket's worker, so no input waits on the network.
#pragma once
#include "components/io/network/NetworkBase.h"
#include "components/io/network/SyncInstSocket.h"

class CInstFactory;

// Inputs: IP, Port, Type, Open, Close, Data, Hex, Send, Log, Clear.
// Outputs: Open, In, Out, Log.
class CInstNetworkClient : public CInstNetworkBase
{
public:
    enum { kInIP, kInPort, kInType, kInOpen, kInClose, kInData, kInHex, kInSend, kInLog, kInClear };
    enum { kOutOpen, kOutIn, kOutOut, kOutLog };

    CInstNetworkClient(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstNetworkClient() override;

    // Starts connecting to IP:Port; the result comes as events (a refused
    // Connect, on an open client, changes nothing).
    void Open(uint32_t triggerId);
    void Close();
    void Send(uint32_t triggerId);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool TriggerOnConnect(int inIndex) override { return inIndex == kInIP || inIndex == kInHex || inIndex == kInLog; }
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override { return outIndex == kOutOpen && m_open; }
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    void AfterDuplicate() override;
    void StopRunning() override;
    void OnSyncEvent(SyncEvent* pEvent) override;
    CString GetDisplayName() override { return "Network Client"; }
    CString GetDescription() override { return "Allows you to send messages to a server across a network"; }

    bool IsOpen() const { return m_open; }
    CSyncInstSocket& GetSocket() { return m_socket; }

private:
    void OnConnected();
    void SetHex(bool on) override;

    CString m_host;
    CString m_port;
    size_t m_lastSent = 0;
    bool m_open = false;
    CSyncInstSocket m_socket;
};

void RegisterNetworkKinds(CInstFactory& factory);
