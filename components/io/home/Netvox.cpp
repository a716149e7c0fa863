// The ZigBee adapter and device components.
#include "components/io/home/Netvox.h"

#include "audio/Synth.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"
#include "core/SyncEvent.h"
#include "core/TimedEvent.h"

#include <cstring>
#include <iterator>

namespace
{
// Posted inputs use their input index as the tag, so 1 and 2 are inputs. The report tag is
// negative to stay clear of any index.
constexpr int kTagReported = -1;
constexpr int kTagStart = 1;
constexpr int kTagQuery = 2;
// Passed to the link's CheckAlive both when reconnecting and on a query.
constexpr int kAliveTries = 3;
// A device that has not joined after this many one-second steps is not found.
constexpr int kSearchSteps = 31;
constexpr int kLightCluster = 0x0400;
constexpr int kTemperatureCluster = 0x0402;
constexpr uint8_t kUnsigned16 = 0x21;
constexpr uint8_t kSigned16 = 0x29;
constexpr int kReportDirection = 1;

// Copies instead of casting the pointer, because a position inside a byte buffer need not be
// aligned for an int32_t. The bytes are taken in the machine's own order.
int32_t ReadInt32(const uint8_t* p)
{
    int32_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}
}

// ---- NetvoxNetwork

NetvoxNetwork& NetvoxNetwork::Instance()
{
    // One network is shared by all adapter and device components, so its connected flag and status
    // are the same for each of them.
    static NetvoxNetwork s_network;
    return s_network;
}

CNetvoxLink* NetvoxNetwork::Link()
{
    const std::string backEnd = DeviceLinkLibrary(LibraryFamily::Netvox);
    const std::string wanted = backEnd.empty() ? std::string("simulated") : backEnd;
    // A changed library setting takes effect only while the network is not connected; until then
    // the open link stays in use. Replacing it earlier would pull it away from devices that still
    // hold end points on it.
    if (pLink && pLink->BackEndName() != wanted && !connected)
        pLink.reset();
    // Opened on first use, and tried again on the next call if opening gave nothing. Callers can
    // therefore get a null pointer.
    if (!pLink)
    {
        std::string reason;
        pLink = OpenNetvoxLink(backEnd, &reason);
    }
    return pLink.get();
}

// ---- The adapter

CInstNetvoxUSB::~CInstNetvoxUSB()
{
    // The network is closed with the adapter that opened it.
    CInstNetvoxUSB::StopRunning();
}

void CInstNetvoxUSB::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 0 || !GetSynth() || !CheckNetvoxDll(true, true))
        return;
    // The adapter is started first, so that the outputs fired next already give the new connected
    // flag and status.
    StartAdapter(triggerId);
    FireAll(triggerId);
}

void CInstNetvoxUSB::StartAdapter(uint32_t triggerId)
{
    NetvoxNetwork& network = NetvoxNetwork::Instance();
    const int port = GetInputConnector(1)->R2L_GetInt(triggerId);
    const int baud = GetInputConnector(2)->R2L_GetInt(triggerId);
    // Cleared before Link is called, since Link exchanges the back end only while this is false.
    // It also means that a start that fails below leaves the network shown as not connected.
    network.connected = false;
    // No default baud rate: an unlinked Baud leaves the adapter closed.
    if (baud < 1 || port < 0)
        return;
    CNetvoxLink* pLink = network.Link();
    if (!pLink)
    {
        network.status = "Netvox DLLs Missing";
        return;
    }
    switch (pLink->Initialize(MakeNetvoxAdapterSettings(port, baud), this))
    {
    case 0:
        network.connected = true;
        // The simulated network says so.
        network.status = pLink->BackEndName() == "simulated" ? "Connected (simulated)" : "Connected";
        // Node entries from an earlier session are dropped, so devices have to be looked up anew.
        pLink->ClearNodes();
        break;
    case -1: network.status = "Netvox DLLs Missing"; break;
    case -2: network.status = "Device Not Found"; break;
    default: break;
    }
}

void CInstNetvoxUSB::StopRunning()
{
    CInstIOComponentBase::StopRunning();
    NetvoxNetwork& network = NetvoxNetwork::Instance();
    // A network that is not connected keeps its status text, so a failure such as "Device Not
    // Found" stays readable after a stop.
    if (!network.connected)
        return;
    // The link is invalidated but the object is kept, and a later start can initialize it again.
    if (network.pLink)
        network.pLink->Invalidate();
    network.connected = false;
    network.status = "Not Connected";
}

bool CInstNetvoxUSB::R2L_GetBoolean(uint32_t /*triggerId*/, int /*outIndex*/)
{
    return NetvoxNetwork::Instance().connected;
}

CString CInstNetvoxUSB::R2L_GetString(uint32_t /*triggerId*/, int outIndex, void* /*pContext*/)
{
    return outIndex == 1 ? NetvoxNetwork::Instance().status : CString();
}

void CInstNetvoxUSB::FireAll(uint32_t triggerId)
{
    for (int i = 0; i < GetOutputCount(); ++i)
        GetOutputAt(i)->L2R_TriggerId(triggerId);
}

void CInstNetvoxUSB::AfterDuplicate()
{
    FireAll(NewTriggerId());
}

// ---- The device base

int32_t NetvoxDeviceCallback(void* context, int32_t /*a*/, int32_t /*b*/, int32_t c, int32_t /*d*/)
{
    // Only posts an event: the readings are fetched later, when OnSyncEvent gets the tag and calls
    // ReadValues. The context is the component given to AddCallback, so the callback must be
    // removed before that component is destroyed.
    if (context)
        static_cast<CInstNetvox*>(context)->PostSyncEvent(new SyncEventInt(c, kTagReported));
    return 0;
}

CInstNetvox::CInstNetvox(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstIOComponentBase(pSynth, pParent, pSymbol, x, y)
{
}

CInstNetvox::~CInstNetvox()
{
    // The link holds a plain pointer to this component, which must not outlive it.
    DetachCallback();
}

CNetvoxLink* CInstNetvox::Link() const
{
    return NetvoxNetwork::Instance().Link();
}

void CInstNetvox::DetachCallback()
{
    // Asks pLink directly, because Link() could open or exchange a back end just to remove a
    // callback from it. m_endPoint keeps its value here; Connect is what assigns it.
    if (m_endPoint && NetvoxNetwork::Instance().pLink)
        NetvoxNetwork::Instance().pLink->RemoveCallback(m_endPoint, this);
}

void CInstNetvox::StopRunning()
{
    CInstIOComponentBase::StopRunning();
    DetachCallback();
}

void CInstNetvox::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // A network call may wait: it is made from the sync event queue.
    if (IsPostedInput(inIndex))
        PostSyncEvent(new SyncEventInt(0, inIndex));
    else if (m_endPoint)
        OnKindInput(triggerId, inIndex);
}

void CInstNetvox::OnSyncEvent(SyncEvent* pEvent)
{
    // A query connects first, so it also works before Start was triggered and picks up a lost
    // device again. Tags not listed belong to the derived kind.
    switch (pEvent->GetTag())
    {
    case kTagStart: Connect(); break;
    case kTagQuery:
        Connect();
        CheckAlive();
        break;
    case kTagReported: ReadValues(); break;
    default: OnKindEvent(pEvent->GetTag()); break;
    }
}

void CInstNetvox::SetStatus(const CString& status)
{
    // The text is also the state that Connect and SearchStep test, so rewording "Searching" or
    // "Lost Connection" means changing those comparisons as well. Output 0 fires only when the
    // text changes.
    if (status == m_status)
        return;
    m_status = status;
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

// Works out the new status and end point in local variables and stores them at the end. Every path
// that finds no usable end point leaves found at 0, which drops the old one. Without a synth or
// link the status text stays as it was.
void CInstNetvox::Connect()
{
    CString newStatus = m_status;
    NetvoxHandle found = 0;
    CNetvoxLink* pLink = GetSynth() ? Link() : nullptr;
    if (pLink && !NetvoxNetwork::Instance().connected)
    {
        newStatus = "No Network Found";
        ClearValues();
    }
    else if (pLink)
    {
        const std::string ieee = GetInputConnector(0)->R2L_GetString(NewTriggerId()).Std();
        NetvoxHandle node = pLink->FindNode(ieee);
        // The device is added once per search: the later steps come in with the status "Searching"
        // and only look for the node.
        if (!node && m_status != "Searching")
        {
            pLink->AddDevice(ieee);
            ScheduleSearchStep();
            newStatus = "Searching";
            m_searchCount = 0;
            // Looked up again at once, since the node may be there as soon as it is added. The
            // step already scheduled then does nothing, because the status is no longer
            // "Searching".
            node = pLink->FindNode(ieee);
        }
        if (node)
        {
            // Only the node's first end point is used; a node without any counts as "Not Found".
            found = pLink->EndPointCount(node) < 1 ? 0 : pLink->EndPointAt(node, 0);
            // The old callback goes before the new one is added. When the end point is the same as
            // before, removing it afterwards would take the new registration away.
            DetachCallback();
            if (!found)
                newStatus = "Not Found";
            else
            {
                pLink->AddCallback(found, this, &NetvoxDeviceCallback);
                if (m_status == "Lost Connection")
                {
                    // Shown before the check, which may wait. If the device is still silent the
                    // status goes from "Lost Connection" to "Reconnecting" and back, and output 0
                    // fires twice.
                    SetStatus("Reconnecting");
                    const bool alive = pLink->CheckAlive(node, kAliveTries) == 0;
                    if (!alive)
                    {
                        pLink->RemoveCallback(found, this);
                        found = 0;
                    }
                    newStatus = alive ? "Connected" : "Lost Connection";
                }
                else
                    newStatus = "Connected";
            }
        }
    }
    SetStatus(newStatus);
    // Only for a different end point: with the same one, this would remove the callback that was
    // just added. It also covers a device that is no longer found, where found is 0.
    if (m_endPoint != found)
        DetachCallback();
    m_endPoint = found;
}

void CInstNetvox::CheckAlive()
{
    if (!m_endPoint)
        return;
    CNetvoxLink* pLink = Link();
    // The end point gives the device address, and the address gives the node that the alive check
    // needs.
    const NetvoxHandle node = pLink->FindNode(pLink->EndPointAddress(m_endPoint));
    if (node && pLink->CheckAlive(node, kAliveTries) == 0)
        pLink->Refresh(m_endPoint);
    else
        SetStatus("Lost Connection");
}

// Each event brings one step, so the search goes on only if SearchStep schedules the next. Connect
// gets here only with a synth, which supplies the time.
void CInstNetvox::ScheduleSearchStep()
{
    CSynth* pSynth = GetSynth();
    auto* pEvent = new CTimedEventString();
    pEvent->SetComponent(this);
    pEvent->SetTag(0);
    pEvent->SetTime(pSynth->GetTimedEventTime() + 1.0);
    pSynth->PostDelayedTimedEvent(pEvent);
}

void CInstNetvox::T_Event(CTimedEventBase* /*pEvent*/, int inIndex)
{
    if (inIndex == 0)
        SearchStep();
}

void CInstNetvox::SearchStep()
{
    // An event left over from a search that has ended arrives here and is ignored.
    if (m_status != "Searching")
        return;
    // Connect does the looking. It does not reset the count, because it does so only when a search
    // begins.
    Connect();
    if (m_endPoint)
    {
        m_searchCount = 0;
        return;
    }
    // Connect may have ended the search ("No Network Found", "Not Found").
    if (m_status != "Searching")
        return;
    // The count starts at 0 and the first step comes one second after the device was added. Step
    // 30 still schedules another; step 31 reaches the limit and gives up, about 31 seconds into
    // the search.
    if (++m_searchCount >= kSearchSteps)
        SetStatus("Not Found");
    else
        ScheduleSearchStep();
}

// The common part, which light, temperature and outlet call before reading their own values. If
// the end point is set but its node cannot be found, the last battery level stays.
void CInstNetvox::ReadValues()
{
    CNetvoxLink* pLink = m_endPoint ? Link() : nullptr;
    const NetvoxHandle node = pLink ? pLink->FindNode(pLink->EndPointAddress(m_endPoint)) : 0;
    if (node)
        m_battery = pLink->BatteryLevel(node);
    else if (!m_endPoint)
        ClearValues();
    const uint32_t triggerId = NewTriggerId();
    GetOutputAt(0)->L2R_TriggerId(triggerId);
    GetOutputAt(1)->L2R_TriggerId(triggerId);
}

// Kinds that ran the base ReadValues pass 2, because outputs 0 and 1 have fired already.
void CInstNetvox::FireFrom(int first, uint32_t triggerId)
{
    for (int i = first; i < GetOutputCount(); ++i)
        GetOutputAt(i)->L2R_TriggerId(triggerId);
}

void CInstNetvox::AfterDuplicate()
{
    FireFrom(0, NewTriggerId());
}

CString CInstNetvox::R2L_GetString(uint32_t /*triggerId*/, int outIndex, void* /*pContext*/)
{
    return outIndex == 0 ? m_status : CString();
}

void CInstNetvox::ConfigureReport(uint32_t triggerId, int cluster, uint8_t dataType)
{
    // Needs an end point, which L2R_TriggerId checks before it calls OnKindInput. Inputs 3, 4 and
    // 5 are read at the moment of the trigger, and the data type must suit the cluster.
    Link()->ConfigureReport(m_endPoint, cluster, kReportDirection,
                            MakeNetvoxReportConfig(dataType, GetInputConnector(3)->R2L_GetInt(triggerId),
                                                   GetInputConnector(4)->R2L_GetInt(triggerId),
                                                   GetInputConnector(5)->R2L_GetInt(triggerId)));
}

int CInstNetvox::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex == 1 ? m_battery : 0;
}

// ---- Light sensor

void CInstNetvoxLightSensor::ClearValues()
{
    CInstNetvox::ClearValues();
    m_brightness = 0;
}

void CInstNetvoxLightSensor::ReadValues()
{
    CInstNetvox::ReadValues();
    // The value is stored before output 2 fires, so a receiver reads the new one.
    if (EndPoint())
        m_brightness = Link()->ReadInt(EndPoint(), NetvoxReading::Brightness);
    else
        ClearValues();
    FireFrom(2, NewTriggerId());
}

void CInstNetvoxLightSensor::OnKindInput(uint32_t triggerId, int /*inIndex*/)
{
    ConfigureReport(triggerId, kLightCluster, kUnsigned16);
}

int CInstNetvoxLightSensor::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    // Output 2 is this kind's own; the battery on output 1 comes from the base.
    return outIndex == 2 ? m_brightness : CInstNetvox::R2L_GetInt(triggerId, outIndex);
}

// ---- Temperature sensor

void CInstNetvoxTempSensor::ClearValues()
{
    CInstNetvox::ClearValues();
    m_temperature = m_humidity = 0.0f;
    m_ultraViolet = 0;
}

void CInstNetvoxTempSensor::ReadValues()
{
    CInstNetvox::ReadValues();
    if (EndPoint())
    {
        // Each reading is a separate request to the link. All three are in before the outputs
        // fire, so receivers see values of one round.
        m_temperature = Link()->ReadFloat(EndPoint(), NetvoxReading::Temperature);
        m_humidity = Link()->ReadFloat(EndPoint(), NetvoxReading::Humidity);
        m_ultraViolet = Link()->ReadInt(EndPoint(), NetvoxReading::UltraViolet);
    }
    else
        ClearValues();
    FireFrom(2, NewTriggerId());
}

void CInstNetvoxTempSensor::OnKindInput(uint32_t triggerId, int /*inIndex*/)
{
    // Signed, unlike the light sensor's report, since temperatures can be below zero.
    ConfigureReport(triggerId, kTemperatureCluster, kSigned16);
}

int CInstNetvoxTempSensor::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    return outIndex == 4 ? m_ultraViolet : CInstNetvox::R2L_GetInt(triggerId, outIndex);
}

float CInstNetvoxTempSensor::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex == 2 ? m_temperature : outIndex == 3 ? m_humidity : 0.0f;
}

// ---- Power outlet

void CInstNetvoxPowerOutlet::ClearValues()
{
    CInstNetvox::ClearValues();
    m_on = false;
    m_current = m_voltage = m_power = 0;
    m_energy = 0.0f;
}

void CInstNetvoxPowerOutlet::ReadValues()
{
    CInstNetvox::ReadValues();
    if (EndPoint())
    {
        CNetvoxLink* pLink = Link();
        // Only a reading of exactly 1 counts as on.
        m_on = pLink->ReadInt(EndPoint(), NetvoxReading::OutletStatus) == 1;
        m_current = pLink->ReadInt(EndPoint(), NetvoxReading::Current);
        m_voltage = pLink->ReadInt(EndPoint(), NetvoxReading::Voltage);
        m_power = pLink->ReadInt(EndPoint(), NetvoxReading::Power);
        m_energy = pLink->ReadFloat(EndPoint(), NetvoxReading::Energy);
    }
    else
        ClearValues();
    FireFrom(2, NewTriggerId());
}

void CInstNetvoxPowerOutlet::OnKindInput(uint32_t triggerId, int inIndex)
{
    // Input 3 switches to the boolean it reads, while input 4 toggles whatever its value. m_on is
    // not changed here; it follows when ReadValues next asks the outlet.
    if (inIndex == 3)
        Link()->Command(EndPoint(), GetInputConnector(3)->R2L_GetBoolean(triggerId) ? NetvoxCommand::TurnOn
                                                                                     : NetvoxCommand::TurnOff);
    else if (inIndex == 4)
        Link()->Command(EndPoint(), NetvoxCommand::Toggle);
}

int CInstNetvoxPowerOutlet::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    // The outlet's values are spread over three getters by type: output 2 is a boolean, 3 to 5 are
    // integers and 6 is a float.
    switch (outIndex)
    {
    case 3: return m_current;
    case 4: return m_voltage;
    case 5: return m_power;
    default: return CInstNetvox::R2L_GetInt(triggerId, outIndex);
    }
}

float CInstNetvoxPowerOutlet::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex == 6 ? m_energy : 0.0f;
}

bool CInstNetvoxPowerOutlet::R2L_GetBoolean(uint32_t /*triggerId*/, int outIndex)
{
    return outIndex == 2 && m_on;
}

// ---- Alarm security

namespace
{
// The zone type read from the device is the index into this table, so the order must not change:
// type 1 shows "Motion Sensor".
const char* const s_zoneTypes[] = {
    "Standard CIE", "Motion Sensor", "Contact Switch", "Fire Sensor", "Water Sensor", "Gas Sensor",
    "Personal Emergence", "Movement Sensor", "Remote Control", "Key Fob", "KeyPad", "Standard Warning", "Invalid",
};
}

void CInstNetvoxAlarmSecurity::ClearValues()
{
    CInstNetvox::ClearValues();
    // Stays on display until a type the table knows has been read.
    m_type = "Unknown";
    m_heartBeat = 0;
    m_alarm = m_tamper = m_fault = false;
}

void CInstNetvoxAlarmSecurity::ReadValues()
{
    // The base ReadValues is not called, because the battery level comes with the zone status
    // here. That is why the outputs are fired from 0 at the end.
    if (EndPoint())
    {
        CNetvoxLink* pLink = Link();
        const int type = pLink->ReadInt(EndPoint(), NetvoxReading::ZoneType);
        // A type the table does not know keeps the text shown.
        if (type >= 0 && type < static_cast<int>(std::size(s_zoneTypes)))
            m_type = s_zoneTypes[type];
        uint8_t status[kNetvoxZoneStatusSize];
        pLink->ZoneStatus(EndPoint(), status);
        // The status block holds 32-bit flags at bytes 0, 8 and 24 and the battery level in byte
        // 32, so it must be at least 33 bytes long. Only the value 1 sets a flag.
        m_alarm = ReadInt32(status) == 1;
        m_tamper = ReadInt32(status + 8) == 1;
        m_fault = ReadInt32(status + 24) == 1;
        m_battery = status[32];
        m_heartBeat = static_cast<int>(pLink->ReadInt(EndPoint(), NetvoxReading::HeartBeatPeriod));
    }
    else
        ClearValues();
    FireFrom(0, NewTriggerId());
}

void CInstNetvoxAlarmSecurity::OnKindEvent(int tag)
{
    // Posted inputs skip the end point check in L2R_TriggerId, so it is made here. The period is
    // read when the event is handled, so it is the input's value at that time and not at the
    // trigger.
    if (tag == 3 && EndPoint())
        Link()->WriteHeartBeatPeriod(EndPoint(), static_cast<unsigned>(GetInputConnector(3)->R2L_GetInt(NewTriggerId())));
}

CString CInstNetvoxAlarmSecurity::R2L_GetString(uint32_t triggerId, int outIndex, void* pContext)
{
    // Output 2 is the zone type; the status text on output 0 comes from the base.
    return outIndex == 2 ? m_type : CInstNetvox::R2L_GetString(triggerId, outIndex, pContext);
}

int CInstNetvoxAlarmSecurity::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    return outIndex == 3 ? m_heartBeat : CInstNetvox::R2L_GetInt(triggerId, outIndex);
}

bool CInstNetvoxAlarmSecurity::R2L_GetBoolean(uint32_t /*triggerId*/, int outIndex)
{
    switch (outIndex)
    {
    case 4: return m_alarm;
    case 5: return m_tamper;
    case 6: return m_fault;
    default: return false;
    }
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstNetvoxUSB", &CreateInst<CInstNetvoxUSB> },                      // 1037
    { "CInstNetvoxPowerOutlet", &CreateInst<CInstNetvoxPowerOutlet> },      // 1038
    { "CInstNetvoxTempSensor", &CreateInst<CInstNetvoxTempSensor> },        // 1039
    { "CInstNetvoxAlarmSecurity", &CreateInst<CInstNetvoxAlarmSecurity> },  // 1040
    { "CInstNetvoxLightSensor", &CreateInst<CInstNetvoxLightSensor> },      // 1041
};
}

void RegisterNetvoxKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
