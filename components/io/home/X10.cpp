// X10.
#include "components/io/home/X10.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"
#include "core/SyncEvent.h"
#include "platform/devices/X10Link.h"

namespace
{
// OnReceive puts this tag on the events it posts and OnSyncEvent ignores events with another one.
constexpr int kTagReceived = 1;

}

std::string X10EventText(const std::vector<std::string>& args)
{
    // The copy is padded with empty strings to seven entries, so the fixed indexes below stay in
    // range however short the event is. "recvplc", "A1", "On" gives "PLC A1 On"; "recvplc", "A1",
    // "Dim", "20" gives "PLC A1 Dim 20", as only Dim and Bright carry a level.
    std::vector<std::string> a = args;
    a.resize(7);
    CString text;
    if (a[0] == "recvplc")
    {
        if (a[2] == "Dim" || a[2] == "Bright")
            text.Format("PLC %s %s %s", a[1].c_str(), a[2].c_str(), a[3].c_str());
        else
            text.Format("PLC %s %s", a[1].c_str(), a[2].c_str());
    }
    else if (a[0] == "recvrf")
        text.Format("RF %s %s %s %s", a[1].c_str(), a[2].c_str(), a[3].c_str(), a[4].c_str());
    else
        text.Format("Unrecognized command received: %s %s %s %s %s", a[1].c_str(), a[2].c_str(), a[3].c_str(),
                    a[4].c_str(), a[5].c_str());
    return text.Std();
}

// ---- CActiveHome

CActiveHome::CActiveHome(CSyncInst* pOwner) : m_pOwner(pOwner)
{
}

CActiveHome::~CActiveHome()
{
    Release();
}

void CActiveHome::Create()
{
    // Connect runs both from the constructor and from StartRunning, so a second call must keep the
    // live link.
    if (m_pLink)
        return;
    std::string reason;
    // The callback captures this object, so the link must not outlive it; the destructor closes it
    // through Release.
    m_pLink = OpenX10Link(DeviceLinkLibrary(LibraryFamily::X10), [this](const std::vector<std::string>& args) { OnReceive(args); },
                          &reason);
}

void CActiveHome::Release()
{
    m_pLink.reset();
}

bool CActiveHome::Send(bool powerLine, const std::string& command, std::string* pError)
{
    pError->clear();
    if (!m_pLink)
        return false;
    return m_pLink->SendAction(powerLine ? "sendplc" : "sendrf", command, pError);
}

// The text is built on the calling thread and only the finished event crosses over; m_received is
// written later, in OnSyncEvent.
void CActiveHome::OnReceive(const std::vector<std::string>& args)
{
    if (m_pOwner)
        m_pOwner->PostSyncEvent(new SyncEventString(CString(X10EventText(args)), kTagReceived));
}

// ---- CInstX10

CInstX10::CInstX10(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : TDeviceRunState<CSyncInst>(pSynth, pParent, pSymbol, x, y)
{
    Connect();
    AddToRunningList();
}

CInstX10::~CInstX10()
{
    Disconnect();
}

void CInstX10::Connect()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    m_activeHome.Create();
    // The first component to connect takes the synth's slot; a later one still opens its own link
    // but leaves the slot alone.
    if (!pSynth->GetX10())
        pSynth->SetX10(this);
}

// Runs from StopRunning and again from the destructor, so both steps can be repeated. The slot is
// cleared only when it holds this component, otherwise another one's registration would be lost.
void CInstX10::Disconnect()
{
    m_activeHome.Release();
    CSynth* pSynth = GetSynth();
    if (pSynth && pSynth->GetX10() == this)
        pSynth->SetX10(nullptr);
}

void CInstX10::StartRunning()
{
    TDeviceRunState<CSyncInst>::StartRunning();
    Connect();
}

void CInstX10::StopRunning()
{
    TDeviceRunState<CSyncInst>::StopRunning();
    Disconnect();
}

CString CInstX10::R2L_GetString(uint32_t /*triggerId*/, int outIndex, void* /*pContext*/)
{
    if (outIndex == 0)
        return m_received;
    if (outIndex == 2)
        return m_error;
    return CString();
}

// Input 0 holds the command and is only read when input 1 triggers the send.
void CInstX10::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 1)
        Send(triggerId);
}

void CInstX10::Send(uint32_t triggerId)
{
    if (!CheckX10Com(true, true))
        return;
    std::string command = GetInputConnector(0)->R2L_GetString(NewTriggerId()).Std();
    bool powerLine = true;
    // The keyword and the one character after it are cut off: "sendplc A1 On" becomes "A1 On". The
    // size test keeps substr within the text, so a bare "sendplc" gives an empty command. Text
    // without either keyword goes to the power line whole. The match is case-sensitive.
    if (command.compare(0, 7, "sendplc") == 0)
        command = command.size() > 8 ? command.substr(8) : std::string();
    else if (command.compare(0, 6, "sendrf") == 0)
    {
        command = command.size() > 7 ? command.substr(7) : std::string();
        powerLine = false;
    }
    // Kept so that the step from an error to no error can be seen after m_error is overwritten.
    const CString before = m_error;
    std::string error;
    const bool sent = m_activeHome.Send(powerLine, command, &error);
    m_error = CString(error);
    if (sent)
        GetOutputAt(1)->L2R_TriggerId(triggerId);
    // An error fires the output each time, even when it repeats the last one. An empty error fires
    // once, when it replaces an earlier one; successes after that stay quiet.
    if (!m_error.IsEmpty() || m_error != before)
        GetOutputAt(2)->L2R_TriggerId(triggerId);
}

void CInstX10::OnSyncEvent(SyncEvent* pEvent)
{
    if (pEvent->GetTag() != kTagReceived || !pEvent->GetString())
        return;
    m_received = *pEvent->GetString();
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstX10", &CreateInst<CInstX10> },     // 594
};
}

void RegisterX10Kinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
