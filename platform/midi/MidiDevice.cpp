// The device list over the back ends and the shared logic of input and
// output devices. Back-end specifics live in MidiAlsa.cpp, MidiJack.cpp
// and MidiLoopback.cpp.
#include "platform/midi/MidiDevice.h"

#include "platform/midi/MidiBackEnd.h"
#include "platform/midi/MidiByteParser.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <mutex>

namespace midi
{

namespace
{

// Presents the ports of the back ends that can run as one sequence of device numbers, and moves
// MIDI between them and the program. Input crosses two threads: the back end pushes bytes through
// the sink into a ring, and a worker that lives for one recording pops and parses them and calls
// the receiver. Atomic counters of pushed, finished and dropped input link the two sides. Output
// has no thread: SendMsg writes a message's bytes to the open port. An input must be opened before
// StartRecording has any effect.
constexpr size_t MaxNameLength = 31;    // the capability record's product name

struct CDeviceList
{
    std::vector<std::unique_ptr<CMidiBackEnd>> backEnds;    // in the fixed order
};

std::mutex s_listMutex;
std::unique_ptr<CDeviceList> s_pList;

// The order of the pushes sets the device numbers. A back end that cannot run is left out, so the
// devices of the later ones move up.
std::unique_ptr<CDeviceList> BuildList(unsigned mask)
{
    auto pList = std::make_unique<CDeviceList>();
    if (mask & backEndAlsa)
        if (auto p = CreateMidiBackEndAlsa())
            pList->backEnds.push_back(std::move(p));
    if (mask & backEndJack)
        if (auto p = CreateMidiBackEndJack())
            pList->backEnds.push_back(std::move(p));
    if (mask & backEndLoopback)
        if (auto p = CreateMidiBackEndLoopback())
            pList->backEnds.push_back(std::move(p));
    return pList;
}

CDeviceList& List()
{
    std::lock_guard<std::mutex> guard(s_listMutex);
    if (!s_pList)
        s_pList = BuildList(DefaultBackEnds);
    return *s_pList;
}

// Finds the back end that serves device number index; *pLocal its own number.
template <typename Count>
CMidiBackEnd* Locate(int index, int* pLocal, Count count)
{
    if (index < 0)
        return nullptr;
    for (auto& p : List().backEnds)
    {
        // Numbers run through the back ends in turn. With 2 and 3 inputs, index 3 fails 3 < 2,
        // becomes 1, and 1 < 3 picks the second back end with local number 1.
        const int n = count(*p);
        if (index < n)
        {
            *pLocal = index;
            return p.get();
        }
        index -= n;
    }
    return nullptr;
}

CMidiBackEnd* LocateIn(int index, int* pLocal)
{
    return Locate(index, pLocal, [](CMidiBackEnd& b) { return b.GetInCount(); });
}

CMidiBackEnd* LocateOut(int index, int* pLocal)
{
    return Locate(index, pLocal, [](CMidiBackEnd& b) { return b.GetOutCount(); });
}

std::string Shorten(std::string name)
{
    if (name.size() > MaxNameLength)
        name.resize(MaxNameLength);
    return name;
}

uint64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}

void UseBackEnds(unsigned mask)
{
    // Built before the lock is taken, so probing the back ends does not hold up List.
    auto pList = BuildList(mask);
    std::lock_guard<std::mutex> guard(s_listMutex);
    s_pList = std::move(pList);
}

int GetInDeviceCount()
{
    int n = 0;
    for (auto& p : List().backEnds)
        n += p->GetInCount();
    return n;
}

int GetOutDeviceCount()
{
    int n = 0;
    for (auto& p : List().backEnds)
        n += p->GetOutCount();
    return n;
}

std::string GetInDeviceName(int index)
{
    int local = 0;
    CMidiBackEnd* pBackEnd = LocateIn(index, &local);
    if (!pBackEnd)
        throw CMIDIInException("The specified device identifier is out of range.");
    std::string error;
    std::string name = pBackEnd->GetInName(local, &error);
    if (!error.empty())
        throw CMIDIInException(error);
    return Shorten(name);
}

std::string GetOutDeviceName(int index)
{
    int local = 0;
    CMidiBackEnd* pBackEnd = LocateOut(index, &local);
    if (!pBackEnd)
        throw CMIDIOutException("The specified device identifier is out of range.");
    std::string error;
    std::string name = pBackEnd->GetOutName(local, &error);
    if (!error.empty())
        throw CMIDIOutException(error);
    return Shorten(name);
}

// ---- CMIDIInDevice ----

// The back end's entry into the device: pushes records into the ring and
// wakes the worker, without a lock (it may run in a real-time callback).
class CMIDIInDevice::CSink final : public CMidiByteSink
{
public:
    explicit CSink(CMIDIInDevice& device) : m_device(device) {}
    void PushBytes(const uint8_t* pData, size_t n, double offset) override
    {
        CMIDIInDevice& d = m_device;
        // Input outside a recording is discarded and not counted as dropped.
        if (!d.m_recording.load(std::memory_order_acquire))
            return;
        // A longer event goes in pieces; the parser joins the byte stream.
        while (n > 0)
        {
            const size_t piece = n < CMidiRing::MaxRecord ? n : CMidiRing::MaxRecord;
            // m_pushed counts records and m_dropped counts bytes: the first is compared with
            // m_done, the second serves the drop reports.
            if (d.m_ring.Push(pData, piece, offset))
                d.m_pushed.fetch_add(1, std::memory_order_release);
            else
                d.m_dropped.fetch_add(piece, std::memory_order_relaxed);
            pData += piece;
            n -= piece;
        }
        // Raised even when everything was dropped, so that the worker wakes to report it.
        d.m_wake.fetch_add(1, std::memory_order_release);
        d.m_wake.notify_one();
    }

private:
    CMIDIInDevice& m_device;
};

CMIDIInDevice::CMIDIInDevice(CMIDIReceiver& receiver) : m_receiver(receiver), m_pSink(std::make_unique<CSink>(*this))
{
}

CMIDIInDevice::~CMIDIInDevice()
{
    Close();
}

void CMIDIInDevice::Open(int index)
{
    if (m_state != closed)
        Close();
    int local = 0;
    CMidiBackEnd* pBackEnd = LocateIn(index, &local);
    if (!pBackEnd)
        throw CMIDIInException("The specified device identifier is out of range.");
    std::string error;
    m_pPort = pBackEnd->OpenIn(local, m_pSink.get(), &error);
    if (!m_pPort)
        throw CMIDIInException(error.empty() ? "The specified device is already in use." : error);
    // An unreadable name does not fail the open: device 2 is then called "input device 2" in the
    // messages.
    std::string nameError;
    m_name = Shorten(pBackEnd->GetInName(local, &nameError));
    if (!nameError.empty() || m_name.empty())
        m_name = "input device " + std::to_string(index);
    m_state = opened;
}

void CMIDIInDevice::StartRecording()
{
    if (m_state != opened)
        return;
    // Set before the worker starts, which subtracts it from the current time for each message.
    m_startMs = NowMs();
    m_stop = false;
    // m_dropped is not reset between recordings; this start value gives the count for one of them,
    // e.g. 340 - 300 = 40 bytes.
    m_droppedBefore = m_dropped.load();
    m_dropReported = false;
    m_worker = std::thread([this] { WorkerMain(); });
    m_recording.store(true, std::memory_order_release);
    m_state = recording;
}

// Must not be called from the receiver's callbacks: they run on the worker, which cannot join
// itself.
void CMIDIInDevice::StopRecording()
{
    if (m_state != recording)
        return;
    m_recording.store(false, std::memory_order_release);
    m_stop = true;
    // The worker sleeps on the value of m_wake, not on m_stop, so the value must change; a notify
    // alone would leave it asleep.
    m_wake.fetch_add(1);
    m_wake.notify_one();
    if (m_worker.joinable())
        m_worker.join();
    // What is still in the ring is dropped with the recording.
    std::vector<uint8_t> record;
    // Counted as done though not delivered, so that WaitDelivered does not wait for them. The join
    // above has ended the ring's other reader.
    while (m_ring.Pop(record))
        m_done.fetch_add(1);
    const uint64_t dropped = m_dropped.load() - m_droppedBefore;
    if (dropped > 0)
        std::fprintf(stderr, "MIDI input \"%s\": %" PRIu64 " bytes were dropped while recording\n", m_name.c_str(),
                     dropped);
    m_state = opened;
}

void CMIDIInDevice::Close()
{
    StopRecording();
    m_pPort.reset();        // the back end stops pushing before this returns
    m_state = closed;
}

// True once the pushed records have been through the parser and its handlers have returned, or
// when nothing was pushed. A message still incomplete does not hold it up.
bool CMIDIInDevice::WaitDelivered(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_done.load(std::memory_order_acquire) < m_pushed.load(std::memory_order_acquire))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void CMIDIInDevice::WorkerMain()
{
    // A message takes the offset of the record that completes it.
    double offset = 0.0;
    // Made anew for each recording, so no half message carries over. The receiver takes ownership
    // of the system-exclusive array, which was allocated with new[].
    CMidiByteParser parser(
        [this, &offset](uint32_t packed)
        { m_receiver.ReceiveShort(packed, static_cast<uint32_t>(NowMs() - m_startMs), offset); },
        [this](std::unique_ptr<uint8_t[]> bytes, int count)
        { m_receiver.ReceiveSysex(bytes.release(), count, static_cast<uint32_t>(NowMs() - m_startMs)); });
    std::vector<uint8_t> record;
    for (;;)
    {
        // Read before the ring is drained: a push or stop that comes later changes m_wake, so the
        // wait below returns at once instead of missing it.
        const uint32_t seen = m_wake.load(std::memory_order_acquire);
        while (m_ring.Pop(record, &offset))
        {
            ReportDropsOnce();
            parser.Feed(record.data(), record.size());
            m_done.fetch_add(1, std::memory_order_release);
        }
        ReportDropsOnce();
        // Tested after the drain, so records queued before the stop are normally still delivered.
        if (m_stop.load())
            return;
        m_wake.wait(seen);
    }
}

// The back end's thread may not write to a log, and a flood would repeat the
// line for every message: the worker says it once per recording, as soon as
// it sees the first drop; StopRecording gives the total.
void CMIDIInDevice::ReportDropsOnce()
{
    if (m_dropReported || m_dropped.load(std::memory_order_relaxed) == m_droppedBefore)
        return;
    m_dropReported = true;
    std::fprintf(stderr, "MIDI input \"%s\": input arrives faster than it is handled; messages are being dropped\n",
                 m_name.c_str());
}

// ---- CMIDIOutDevice ----

CMIDIOutDevice::CMIDIOutDevice() = default;

CMIDIOutDevice::CMIDIOutDevice(int index)
{
    Open(index);
}

CMIDIOutDevice::~CMIDIOutDevice()
{
    Close();
}

void CMIDIOutDevice::Open(int index)
{
    // The old port goes first, so a failed open leaves the device closed, and SendMsg then does
    // nothing.
    Close();
    int local = 0;
    CMidiBackEnd* pBackEnd = LocateOut(index, &local);
    if (!pBackEnd)
        throw CMIDIOutException("The specified device identifier is out of range.");
    std::string error;
    m_pPort = pBackEnd->OpenOut(local, &error);
    if (!m_pPort)
        throw CMIDIOutException(error.empty() ? "The specified device is already in use." : error);
}

void CMIDIOutDevice::Close()
{
    m_pPort.reset();
}

void CMIDIOutDevice::SendMsg(const CShortMsg& message, double offset)
{
    if (!m_pPort)
        return;
    uint8_t bytes[3];
    // 0x00403C90 gives 90 3C 40 and n = 3; 0x05C0 gives C0 05 and n = 2. A low byte of F0 or F7
    // gives 0, as system-exclusive data goes through the other SendMsg.
    const int n = PackedToBytes(message.GetPacked(), bytes);
    if (n == 0)
        throw CMIDIOutException("The message is not a MIDI status message.");
    if (!m_pPort->Write(bytes, n, offset))
        throw CMIDIOutException("The driver did not accept the message.");
}

// Passes the bytes on as they are, so they must already form whole messages. Without an open port
// or any bytes it does nothing.
void CMIDIOutDevice::SendMsg(const CLongMsg& message, double offset)
{
    if (!m_pPort || message.GetBytes().empty())
        return;
    if (!m_pPort->Write(message.GetBytes().data(), message.GetBytes().size(), offset))
        throw CMIDIOutException("The driver did not accept the message.");
}

}
