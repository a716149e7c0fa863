// X10 (594): sends X10 power-line and RF commands through the X10
// interface's link (platform/devices/X10Link.h) and reports the commands
// heard on the X10 network. The link's events arrive on any thread and
// reach the component as sync events; one X10 component per document holds
// the engine's X10 slot.
#pragma once
#include "components/io/devices/IOComponentBases.h"

#include <memory>
#include <string>
#include <vector>

class CInstFactory;
class CX10Link;

// The interface object of one X10 component: the link while it is live,
// and the turning of the link's events into the texts of output In.
class CActiveHome
{
public:
    explicit CActiveHome(CSyncInst* pOwner);
    ~CActiveHome();

    // Opens the link (the simulated network while the settings simulate the
    // devices, else the interface's library); a failure leaves none.
    void Create();
    // Closes the link: no event reaches the owner afterwards.
    void Release();
    bool IsCreated() const { return m_pLink != nullptr; }
    // False without a link, or with the interface's description in *pError.
    bool Send(bool powerLine, const std::string& command, std::string* pError);
    // Any thread: the event's text, posted to the owner with tag 1.
    void OnReceive(const std::vector<std::string>& args);

private:
    CSyncInst* m_pOwner;
    std::unique_ptr<CX10Link> m_pLink;
};

// The text of one network event: "PLC address function [level]", "RF ..."
// or "Unrecognized command received: ...".
std::string X10EventText(const std::vector<std::string>& args);

class CInstX10 : public TDeviceRunState<CSyncInst>
{
public:
    CInstX10(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstX10() override;

    CString GetDisplayName() override { return "X10 Active Home"; }
    CString GetDescription() override { return "Allows you to control X10 home automation modules"; }
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    bool TriggerOnConnect(int inIndex) override { return inIndex != 0; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void StartRunning() override;
    void StopRunning() override;
    void OnSyncEvent(SyncEvent* pEvent) override;

private:
    void Connect();
    void Disconnect();
    void Send(uint32_t triggerId);

    CString m_received;
    CString m_error;
    CActiveHome m_activeHome { this };
};

void RegisterX10Kinds(CInstFactory& factory);
