// OWL.
#include "components/io/home/Owl.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"
#include "platform/base/TextSplit.h"
#include "platform/crt/CrtNumber.h"
#include "platform/devices/OwlLink.h"
#include "platform/ui/MessageService.h"

#include <cstdio>
#include <vector>

// Piece 0 is the pair count and pair i sits at pieces 2i+1 (id) and 2i+2 (current).
// "2,11,3.5,12,0.8" with selectedId 12 gives ids 11 and 12, currents 3.5 and 0.8, and selected
// 0.8.
COwlReadings ParseOwlReply(const CString& reply, int selectedId)
{
    COwlReadings readings;
    std::vector<CString> pieces;
    SplitString(reply, pieces, ",", true, true);
    if (pieces.empty())
        return readings;
    const int count = CrtAtoi(pieces[0].GetString());
    // Testing the higher index of the pair covers both reads. "3,11,3.5,12" has four pieces, so i
    // = 1 would need piece 4 and the loop ends with one pair. A count that is not a number reads
    // as 0 and gives no readings.
    for (int i = 0; i < count && static_cast<size_t>(2 * i + 2) < pieces.size(); ++i)
    {
        const int id = CrtAtoi(pieces[2 * i + 1].GetString());
        const float current = static_cast<float>(CrtAtof(pieces[2 * i + 2].GetString()));
        readings.ids.push_back(id);
        readings.currents.push_back(current);
        // There is no break on a match, so when an id is repeated the last pair with it sets the
        // selected current.
        if (id == selectedId || (selectedId == 0 && i == 0))
            readings.selected = current;
    }
    return readings;
}

CInstOWL::CInstOWL(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstIOComponentBase(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

// Defined here because the header only forward-declares COwlLink, and the unique_ptr needs the
// full type to delete it.
CInstOWL::~CInstOWL() = default;

void CInstOWL::ReleaseBridge()
{
    m_pLink.reset();
}

// Init, CheckAvailable and Query all reach the bridge through here. The return value only says
// that the call went through; the bridge's own answer comes back in *pResult or *pReply, so
// callers must test both.
bool CInstOWL::CallBridge(EBridgeCall call, int* pResult, std::string* pReply)
{
    if (!m_pLink)
    {
        std::string reason;
        m_pLink = OpenOwlLink(DeviceLinkLibrary(LibraryFamily::OwlMonitor), &reason);
        if (!m_pLink)
        {
            std::fprintf(stderr, "OWL: cannot use the bridge: %s\n", reason.c_str());
            ShowMessage("OWL Dlls not found. You must have theowl.dll, theowl_api.dll and tenxhid.dll in the same "
                        "folder as your exe or installed in the System folder");
            m_status = "OWL DLLs Missing";
            return false;
        }
    }
    bool ok = false;
    switch (call)
    {
    case EBridgeCall::Init: ok = m_pLink->Init(pResult); break;
    case EBridgeCall::Available: ok = m_pLink->Available(pResult); break;
    case EBridgeCall::Query: ok = m_pLink->Query(pReply); break;
    }
    if (!ok)
        m_status = m_started ? "Not Connected" : "Not Started";
    return ok;
}

void CInstOWL::Init()
{
    // Readings and flags are cleared before the bridge is asked, so a start that fails leaves
    // nothing from the earlier session on the outputs.
    m_ids.clear();
    m_currents.clear();
    m_selected = 0.0f;
    m_started = m_connected = false;
    int result = 0;
    // A failed call drops the link, so the next CallBridge opens a new one. A call that works but
    // answers something other than 1 keeps the link and only leaves m_started false.
    if (CallBridge(EBridgeCall::Init, &result, nullptr))
        m_started = result == 1;
    else
        ReleaseBridge();
    m_status = m_started ? "Started" : "Not Started";
    // The simulated monitor says so.
    if (m_started && m_pLink && m_pLink->BackEndName() == "simulated")
        m_status = "Started (simulated)";
}

bool CInstOWL::CheckAvailable()
{
    // Until Init has succeeded the bridge is not asked at all, which also keeps Query from
    // reaching it.
    if (!m_started)
    {
        m_connected = false;
        return false;
    }
    int result = 0;
    if (CallBridge(EBridgeCall::Available, &result, nullptr))
        m_connected = result == 1;
    else
        ReleaseBridge();
    m_status = m_connected ? "Connected" : "Not Connected";
    return m_connected;
}

void CInstOWL::Query()
{
    // Cleared first so that each early return below leaves empty arrays and a zero current instead
    // of the previous reading.
    m_ids.clear();
    m_currents.clear();
    m_selected = 0.0f;
    if (!CheckAvailable())
        return;
    std::string reply;
    if (CallBridge(EBridgeCall::Query, nullptr, &reply))
        m_status = reply.empty() || reply == "0" ? "Connected - Waiting for OWL data"
                                                 : "Connected - Data read successfully";
    else
    {
        ReleaseBridge();
        reply.clear();
    }
    if (reply.empty())
        return;
    const int selectedId = GetInputConnector(2)->R2L_GetInt(NewTriggerId());
    COwlReadings readings = ParseOwlReply(CString(reply), selectedId);
    m_ids = std::move(readings.ids);
    m_currents = std::move(readings.currents);
    m_selected = readings.selected;
}

void CInstOWL::FireFrom(int first, uint32_t triggerId)
{
    for (int i = first; i < GetOutputCount(); ++i)
        GetOutputAt(i)->L2R_TriggerId(triggerId);
}

void CInstOWL::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (!GetSynth())
        return;
    if (inIndex == 0)
    {
        // When the library check fails nothing is reset and no output fires.
        if (!CheckOwlDlls(true, true))
            return;
        Init();
        FireFrom(0, triggerId);
    }
    else if (inIndex == 1 || inIndex == 2)
    {
        const bool wasConnected = m_connected;
        Query();
        // Output 0 fires only when this query changed m_connected; the outputs from 1 on fire
        // after each query, failed ones included, because Query has already cleared the readings.
        // Going from false to true fires from 0, staying true fires from 1.
        FireFrom(m_connected != wasConnected ? 0 : 1, triggerId);
    }
}

CString CInstOWL::R2L_GetString(uint32_t /*triggerId*/, int outIndex, void* /*pContext*/)
{
    return outIndex == 1 ? m_status : CString();
}

// The pointer is to the member itself: the component keeps ownership, and the next Init or Query
// changes the contents.
IntVector* CInstOWL::R2L_GetIntArray(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex == 2 ? &m_ids : nullptr;
}

FloatVector* CInstOWL::R2L_GetFloatArray(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex == 3 ? &m_currents : nullptr;
}

void CInstOWL::AfterDuplicate()
{
    for (int i = 0; i < GetOutputCount(); ++i)
        GetOutputAt(i)->L2R_TriggerId(NewTriggerId());
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstOWL", &CreateInst<CInstOWL> },     // 1032
};
}

void RegisterOwlKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
