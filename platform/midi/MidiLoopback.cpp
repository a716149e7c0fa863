// The loopback MIDI back end: two in, two out, no device needed. Unit tests
// drive its far side through MidiLoopback.h.
#include "platform/midi/MidiLoopback.h"

#include "platform/midi/MidiBackEnd.h"

#include <mutex>

namespace midi
{

namespace
{

constexpr int PortCount = 2;

struct CLoopbackState
{
    // Holding this lock while bytes are delivered means a sink must not call back into the
    // loopback functions from PushBytes: the mutex is not recursive and the thread would block on
    // itself.
    std::mutex mutex;       // the far side and opening; never in a real-time path
    CMidiByteSink* inSinks[PortCount] = {};
    bool inBusy[PortCount] = {};
    bool outBusy[PortCount] = {};
    bool inNameBroken[PortCount] = {};
    std::vector<LoopbackSent> sent;
};

// Built on first use and kept until the process ends. The back end object, its ports and the test
// functions share this one state, so busy flags and unsent log entries outlive a replaced device
// list.
CLoopbackState& State()
{
    static CLoopbackState s_state;
    return s_state;
}

bool ValidPort(int index)
{
    return index >= 0 && index < PortCount;
}

class CLoopbackInPort : public CMidiInPort
{
public:
    explicit CLoopbackInPort(int index) : m_index(index) {}
    ~CLoopbackInPort() override
    {
        // Deliveries run under the same lock, so once it is taken none is in progress, and after
        // the sink is cleared none can start. The sink's owner may then destroy it.
        std::lock_guard<std::mutex> guard(State().mutex);
        State().inSinks[m_index] = nullptr;
    }

private:
    int m_index;
};

class CLoopbackOutPort : public CMidiOutPort
{
public:
    explicit CLoopbackOutPort(int index) : m_index(index) {}
    bool Write(const uint8_t* pData, size_t n, double /*offset*/) override
    {
        std::lock_guard<std::mutex> guard(State().mutex);
        // Logged before delivery and under one lock, so the log has the same order in which the
        // bytes reach the inputs.
        State().sent.push_back({ m_index, std::vector<uint8_t>(pData, pData + n) });
        // Port k loops to input k, as with a cable between them. The sender's offset is not
        // carried over; the bytes arrive at 0.0.
        if (CMidiByteSink* pSink = State().inSinks[m_index])
            pSink->PushBytes(pData, n, 0.0);
        return true;
    }

private:
    int m_index;
};

class CMidiBackEndLoopback : public CMidiBackEnd
{
public:
    int GetInCount() override { return PortCount; }
    int GetOutCount() override { return PortCount; }

    std::string GetInName(int index, std::string* pError) override
    {
        std::lock_guard<std::mutex> guard(State().mutex);
        if (ValidPort(index) && State().inNameBroken[index])
        {
            *pError = "The device name cannot be read.";
            return {};
        }
        return "Loopback In " + std::to_string(index + 1);
    }

    std::string GetOutName(int index, std::string* pError) override
    {
        return "Loopback Out " + std::to_string(index + 1);
    }

    std::unique_ptr<CMidiInPort> OpenIn(int index, CMidiByteSink* pSink, std::string* pError) override
    {
        std::lock_guard<std::mutex> guard(State().mutex);
        // One error text serves three cases: an index outside 0 to 1, a port marked busy by a
        // test, and a port that already has a sink.
        if (!ValidPort(index) || State().inBusy[index] || State().inSinks[index])
        {
            *pError = "The specified device is already in use.";
            return nullptr;
        }
        State().inSinks[index] = pSink;
        return std::make_unique<CLoopbackInPort>(index);
    }

    std::unique_ptr<CMidiOutPort> OpenOut(int index, std::string* pError) override
    {
        std::lock_guard<std::mutex> guard(State().mutex);
        if (!ValidPort(index) || State().outBusy[index])
        {
            *pError = "The specified device is already in use.";
            return nullptr;
        }
        return std::make_unique<CLoopbackOutPort>(index);
    }
};

}

std::unique_ptr<CMidiBackEnd> CreateMidiBackEndLoopback()
{
    return std::make_unique<CMidiBackEndLoopback>();
}

void LoopbackInject(int index, const uint8_t* pData, size_t n, double offset)
{
    // Injecting threads and output writes take turns on this lock, which keeps to the one producer
    // at a time that the input device's ring allows.
    std::lock_guard<std::mutex> guard(State().mutex);
    if (ValidPort(index) && State().inSinks[index])
        State().inSinks[index]->PushBytes(pData, n, offset);
}

std::vector<LoopbackSent> LoopbackTakeSent()
{
    std::lock_guard<std::mutex> guard(State().mutex);
    std::vector<LoopbackSent> sent;
    // The swap hands over the log and leaves an empty one in a single step, so a concurrent write
    // lands either in this result or in the next.
    sent.swap(State().sent);
    return sent;
}

void LoopbackSetInBusy(int index, bool busy)
{
    std::lock_guard<std::mutex> guard(State().mutex);
    // The flag is read when a port is opened; setting it does not disturb a port that is already
    // open.
    if (ValidPort(index))
        State().inBusy[index] = busy;
}

void LoopbackSetOutBusy(int index, bool busy)
{
    std::lock_guard<std::mutex> guard(State().mutex);
    if (ValidPort(index))
        State().outBusy[index] = busy;
}

void LoopbackSetInNameBroken(int index, bool broken)
{
    std::lock_guard<std::mutex> guard(State().mutex);
    if (ValidPort(index))
        State().inNameBroken[index] = broken;
}

}
