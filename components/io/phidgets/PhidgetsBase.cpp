// The Phidgets board base: opening, attachment, the bounded callback records.
#include "components/io/phidgets/PhidgetsBase.h"

#include "catalogue/ConnType.h"
#include "components/io/phidgets/PhidgetsConn.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"
#include "core/SyncEvent.h"

#include <cstdio>
#include <map>

// Takes a board from its first opening to its release. Open makes the handle once, through a link
// shared by the whole process, and opens it as the connection text says. Library threads reach the
// component through m_self and only post records; OnSyncEvent handles these on the main thread. An
// attach record sets m_attached if the device id is accepted, and the linked inputs are then sent
// again. Calls to a board's settings depend on that flag, so it is changed before output 0 fires.
CPhidgetsLink* PhidgetsLibrary()
{
    // Kept for the run: handles made by a link use its library until deleted.
    static std::map<std::string, std::unique_ptr<CPhidgetsLink>> s_links;
    const std::string soname = DeviceLinkLibrary(LibraryFamily::Phidgets);
    auto it = s_links.find(soname);
    if (it == s_links.end())
    {
        std::string reason;
        auto link = OpenPhidgetsLink(soname, &reason);
        if (!link)
        {
            std::fprintf(stderr, "Phidgets: cannot use %s: %s\n", soname.c_str(), reason.c_str());
            // A failed load is not stored, so the next call tries the library again.
            return nullptr;
        }
        it = s_links.emplace(soname, std::move(link)).first;
    }
    return it->second.get();
}

CInstPhidgets::CInstPhidgets(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstIOComponentBase(pSynth, pParent, pSymbol, x, y), m_self(this)
{
    RegisterAfterLoad();
}

CInstPhidgets::~CInstPhidgets()
{
    // For a component made as TPhidgetsKind the board is already released here; this second call
    // finds an empty handle and changes nothing.
    ReleaseBoard();
}

void CInstPhidgets::ReleaseBoard()
{
    // Cleared before the handle is deleted, so a callback that starts meanwhile loads null and
    // does nothing.
    m_self.store(nullptr);
    m_attached = false;
    // Deleting closes an open handle once, waiting for callbacks in flight,
    // then frees it: a library may not survive a second close.
    m_handle.reset();
}

void CInstPhidgets::AfterDuplicate()
{
    // One id through every output: downstream sees one change.
    const uint32_t id = NewTriggerId();
    for (int i = 0; i < GetOutputCount(); ++i)
        GetOutputAt(i)->L2R_TriggerId(id);
}

bool CInstPhidgets::R2L_GetBoolean(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex == 0 && m_attached;
}

void CInstPhidgets::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    if (!GetSynth())
        return;
    if (inIndex == 0)
        Open();
}

void CInstPhidgets::StopRunning()
{
    CInstIOComponentBase::StopRunning();
    if (m_attached && m_handle)
    {
        m_attached = false;
        m_handle->Close();
    }
}

void CInstPhidgets::Open()
{
    if (!CheckPhidgetsDll(true, true))
        return;
    if (!m_handle)
        CreateDevice();
    // Cleared before output 0 fires below: downstream reads false until the attach record of the
    // new opening is accepted.
    m_attached = false;
    if (!m_handle)
        return;
    // The handle is reused on every start, so the previous opening has to end before the next one
    // begins.
    m_handle->Close();
    Fire(0);
    const CPhidgetsConn conn = ParsePhidgetsConn(GetInputConnector(1)->R2L_GetString(NewTriggerId()));
    switch (conn.way)
    {
    case CPhidgetsConn::EWay::Local: m_handle->Open(conn.serial); break;
    case CPhidgetsConn::EWay::Remote: m_handle->OpenRemote(conn.serial, conn.server, conn.password); break;
    case CPhidgetsConn::EWay::RemoteIP:
        m_handle->OpenRemoteIP(conn.serial, conn.server, conn.port, conn.password);
        break;
    }
}

void CInstPhidgets::CreateDevice()
{
    CreateHandle();
    if (m_handle)
        SetHandlers();
}

void CInstPhidgets::MakeHandle(const char* createFunction)
{
    if (CPhidgetsLink* pLink = PhidgetsLibrary())
        m_handle = pLink->Create(createFunction);
}

void CInstPhidgets::SetHandler(const char* setter, PhidgetsShape shape, PhidgetsCallback callback)
{
    // The user pointer is the address of m_self, not the component, so clearing m_self cuts off
    // the callbacks without registering them again.
    m_handle->SetHandler(setter, shape, callback, &m_self);
}

void CInstPhidgets::SetHandlers()
{
    SetHandler("CPhidget_set_OnDetach_Handler", PhidgetsShape::Plain, &DetachCallback);
    SetHandler("CPhidget_set_OnAttach_Handler", PhidgetsShape::Plain, &AttachCallback);
}

CInstPhidgets* CInstPhidgets::FromUser(void* user)
{
    return static_cast<std::atomic<CInstPhidgets*>*>(user)->load();
}

int CInstPhidgets::AttachCallback(void* user, const PhidgetsEvent& /*event*/)
{
    if (CInstPhidgets* p = FromUser(user))
        p->OnAttach();
    return 0;
}

int CInstPhidgets::DetachCallback(void* user, const PhidgetsEvent& /*event*/)
{
    if (CInstPhidgets* p = FromUser(user))
        p->OnDetach();
    return 0;
}

void CInstPhidgets::OnAttach()
{
    PostSyncEvent(new SyncEventBool(true, kTagAttach));
}

void CInstPhidgets::OnDetach()
{
    PostSyncEvent(new SyncEventBool(true, kTagDetach));
}

void CInstPhidgets::PostValue(SyncEvent* pEvent)
{
    // fetch_add returns the count before this record: with 4095 waiting it still passes, with 4096
    // it is taken back off the count and deleted here.
    if (m_waiting.fetch_add(1) >= kMaxWaiting)
    {
        m_waiting.fetch_sub(1);
        delete pEvent;
        // Only the first drop prints, so a fast board cannot flood stderr; the later ones are just
        // counted.
        if (m_dropped.fetch_add(1) == 0)
            std::fputs("Phidgets: a board sends faster than the schematic takes its values; values are dropped\n",
                       stderr);
        return;
    }
    PostSyncEvent(pEvent);
}

void CInstPhidgets::OnSyncEvent(SyncEvent* pEvent)
{
    const int tag = pEvent->GetTag();
    // Attach and detach records are posted without PostValue and were never counted, so taking
    // them off would push the count below its true value.
    if (tag != kTagAttach && tag != kTagDetach)
        m_waiting.fetch_sub(1);
    OnBoardEvent(pEvent);
}

void CInstPhidgets::OnBoardEvent(SyncEvent* pEvent)
{
    switch (pEvent->GetTag())
    {
    case kTagAttach:
        // A refused board also fires output 0, with the flag false, and gets no inputs.
        m_attached = AcceptAttachedDevice();
        Fire(0);
        if (m_attached)
        {
            OnAcceptedBeforeResend();
            ResendLinkedInputs();
        }
        break;
    case kTagDetach:
        m_attached = false;
        Fire(0);
        break;
    default: break;
    }
}

bool CInstPhidgets::AcceptAttachedDevice()
{
    if (!m_handle || !CheckPhidgetsDll(true, true))
        return false;
    int id = 0;
    if (m_handle->GetDeviceID(&id) == kPhidgetsOk && IsDeviceIdAccepted(id))
        return true;
    // Only the opening ends here; the handle stays for the next start.
    m_handle->Close();
    return false;
}

void CInstPhidgets::ResendLinkedInputs()
{
    // Starts at 2 because input 0 would open the board again and input 1 is the connection text.
    // The flag is tested on each round, as a resend may run code that ends the attachment.
    for (int i = 2; i < GetInputCount() && m_attached; ++i)
    {
        CInstInput* pInput = GetInputConnector(i);
        if (pInput->GetType() != ConnTrigger && pInput->GetLinkCount() > 0)
            L2R_TriggerId(NewTriggerId(), i);
    }
}

void CInstPhidgets::Fire(int outIndex)
{
    if (outIndex >= 0 && outIndex < GetOutputCount())
        GetOutputAt(outIndex)->L2R_TriggerId(NewTriggerId());
}

void CInstPhidgets::FireRange(int first, int last)
{
    for (int i = first; i <= last; ++i)
        Fire(i);
}

bool CInstPhidgets::CanCallBoard()
{
    return GetSynth() && m_attached && m_handle;
}

bool CInstPhidgets::AcceptsInput(uint32_t triggerId, int inIndex, int first, int last)
{
    if (inIndex < first || inIndex > last)
    {
        // The qualified call is needed: a virtual one would come back to the kind's override,
        // which calls this method, without end. With first 2 and last 5, input 0 goes to the base
        // and opens the board.
        CInstPhidgets::L2R_TriggerId(triggerId, inIndex);
        return false;
    }
    return CanCallBoard();
}

// ---- CInstPhidgetsIfKit

void CInstPhidgetsIfKit::CreateHandle()
{
    MakeHandle("CPhidgetInterfaceKit_create");
}

void CInstPhidgetsIfKit::SetHandlers()
{
    SetHandler("CPhidgetInterfaceKit_set_OnSensorChange_Handler", PhidgetsShape::IndexInt,
               &Forward<CInstPhidgetsIfKit, &CInstPhidgetsIfKit::SensorEvent>);
    SetHandler("CPhidgetInterfaceKit_set_OnInputChange_Handler", PhidgetsShape::IndexInt,
               &Forward<CInstPhidgetsIfKit, &CInstPhidgetsIfKit::InputEvent>);
    CInstPhidgets::SetHandlers();
}
