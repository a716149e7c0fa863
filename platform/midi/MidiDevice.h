// The MIDI device service: device counts and names over every back end,
// input devices that deliver to a receiver, output devices that send.
// Device numbers run through the back ends in a fixed order (ALSA
// sequencer, JACK, loopback), so a saved device number keeps its meaning
// while the set of back ends stays the same. Back ends: MidiAlsa.cpp,
// MidiJack.cpp, MidiLoopback.cpp.
#pragma once
#include "platform/midi/MidiRing.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace midi
{

class CMidiInPort;
class CMidiOutPort;

// Back-end choice; stored nowhere, the numbers only name the order.
enum EMidiBackEnd : unsigned
{
    backEndAlsa = 1u << 0,
    backEndJack = 1u << 1,
    backEndLoopback = 1u << 2,
};
// The application's set: the real back ends.
constexpr unsigned DefaultBackEnds = backEndAlsa | backEndJack;

// Replaces the device list with the given back ends (tests choose the
// loopback; no device may be open). Without a call the first use builds
// the default list, once per process.
void UseBackEnds(unsigned mask);

int GetInDeviceCount();
int GetOutDeviceCount();

class CMIDIInException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
class CMIDIOutException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The device's product name, at most 31 characters; throws the exception
// of its side with the error text when it cannot be read.
std::string GetInDeviceName(int index);
std::string GetOutDeviceName(int index);

class CMIDIMsg
{
public:
    virtual ~CMIDIMsg() = default;
};

// A packed short message (status bits 0-7, data1 8-15, data2 16-23).
class CShortMsg : public CMIDIMsg
{
public:
    explicit CShortMsg(uint32_t packed = 0) : m_packed(packed) {}
    uint32_t GetPacked() const { return m_packed; }

private:
    uint32_t m_packed;
};

// System-exclusive bytes, copied in; sent as they stand (no F0/F7 added).
class CLongMsg : public CMIDIMsg
{
public:
    CLongMsg(const uint8_t* pData, int count) : m_bytes(pData, pData + (count > 0 ? count : 0)) {}
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// What an input device calls, on its worker thread, one call at a time.
class CMIDIReceiver
{
public:
    virtual ~CMIDIReceiver() = default;
    // Takes ownership of pBytes (new uint8_t[]); count <= 1000.
    virtual void ReceiveSysex(uint8_t* pBytes, int count, uint32_t timeStamp) = 0;
    // offset: the seconds from the start of the back end's period to the
    // message's arrival (0 where the back end has no periods), so that the
    // messages of one period can keep their spacing.
    virtual void ReceiveShort(uint32_t packed, uint32_t timeStamp, double offset) = 0;
    virtual void ReceiveSysexError(const uint8_t* pBytes, int count, uint32_t timeStamp) {}
    virtual void ReceiveShortError(uint32_t packed, uint32_t timeStamp) {}
};

// An input device: closed -> opened (Open) -> recording (StartRecording).
// The back end pushes raw bytes into a lock-free ring; one worker thread,
// running while recording, parses them and calls the receiver. Main thread.
class CMIDIInDevice
{
public:
    enum EState { closed, opened, recording };

    explicit CMIDIInDevice(CMIDIReceiver& receiver);
    ~CMIDIInDevice();
    CMIDIInDevice(const CMIDIInDevice&) = delete;
    CMIDIInDevice& operator=(const CMIDIInDevice&) = delete;

    void Open(int index);           // throws CMIDIInException
    void StartRecording();
    void StopRecording();
    void Close();
    EState GetState() const { return m_state; }
    // Waits until everything pushed so far has reached the receiver; false
    // when timeoutMs passed first. For tests and orderly shutdown.
    bool WaitDelivered(int timeoutMs);
    // Bytes dropped because the ring was full, over the device's life. A
    // recording that drops says so on stderr once when it starts dropping
    // and gives the total when it stops.
    uint64_t GetDroppedCount() const { return m_dropped.load(); }

private:
    class CSink;
    void WorkerMain();
    void ReportDropsOnce();

    CMIDIReceiver& m_receiver;
    EState m_state = closed;
    std::unique_ptr<CSink> m_pSink;
    std::unique_ptr<CMidiInPort> m_pPort;
    CMidiRing m_ring;
    std::thread m_worker;
    std::atomic<bool> m_recording { false };
    std::atomic<bool> m_stop { false };
    std::atomic<uint32_t> m_wake { 0 };
    std::atomic<uint64_t> m_pushed { 0 };
    std::atomic<uint64_t> m_done { 0 };
    std::atomic<uint64_t> m_dropped { 0 };
    uint64_t m_droppedBefore = 0;   // m_dropped when the recording started
    bool m_dropReported = false;    // the worker's; reset before it starts
    std::string m_name;             // for the log
    uint64_t m_startMs = 0;
};

// An output device, opened at construction (or by Open). Sending on a
// closed device does nothing; a refused send throws CMIDIOutException.
class CMIDIOutDevice
{
public:
    CMIDIOutDevice();
    explicit CMIDIOutDevice(int index);
    ~CMIDIOutDevice();
    CMIDIOutDevice(const CMIDIOutDevice&) = delete;
    CMIDIOutDevice& operator=(const CMIDIOutDevice&) = delete;

    void Open(int index);           // closes first; throws CMIDIOutException
    void Close();
    bool IsOpen() const { return m_pPort != nullptr; }
    // offset: seconds into the sender's block at which the message is due
    // (CMidiOutPort::Write).
    void SendMsg(const CShortMsg& message, double offset = 0.0);
    void SendMsg(const CLongMsg& message, double offset = 0.0);

private:
    std::unique_ptr<CMidiOutPort> m_pPort;
};

}
