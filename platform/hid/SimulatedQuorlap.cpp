// The simulated board: commands are answered at once into a queue that
// Read takes from, under one lock shared with the test's controls.
#include "platform/hid/SimulatedQuorlap.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace
{
// Plays the device side of the report exchange in memory, so that host code can run without a
// board. Write hands each report to Answer, which records it, updates the one shared CBoard and
// queues a reply; Read waits on that queue. The test controls change the same board through
// Change, which also wakes a waiting reader. Each access takes the board's lock, and Answer relies
// on Write holding it. The state belongs to the process and not to a transport, so unread replies
// outlive a closed transport until Reset.
constexpr size_t kReportSize = 65;
using Report = std::vector<uint8_t>;

// The fields fall into three groups: the state that tests set, the faults they switch on, and the
// record of what the host sent. A new field also needs a line in Reset.
struct CBoard
{
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<Report> replies;
    bool present = true;
    uint16_t inputs = 0;
    uint16_t analog[8] = {};
    bool gsmReady = false;
    int signal = 99;
    int sendStatus = 0;
    std::string inboxText, inboxNumber;
    bool messageWaiting = false;
    std::string failLetters;
    bool silent = false;
    bool failRead = false;
    std::vector<std::string> written;
    std::vector<std::pair<std::string, std::string>> sent;
    std::string number, outgoing;
    uint16_t outputs = 0;
    int open = 0;
};

CBoard& Board()
{
    // Created on first use, which the language makes safe between threads.
    static CBoard s_board;
    return s_board;
}

// Builds a full report with id 0, the three letters in bytes 1 to 3 and the data from byte 4.
Report Reply(char kind, char a, char b, const std::string& data = std::string())
{
    Report r(kReportSize, 0);
    r[1] = uint8_t(kind);
    r[2] = uint8_t(a);
    r[3] = uint8_t(b);
    // At most 60 data bytes fit, in bytes 4 to 63; longer data is cut, and byte 64 stays zero so
    // that text in the report is always terminated.
    std::memcpy(r.data() + 4, data.data(), std::min(data.size(), kReportSize - 5));
    return r;
}

// Stops at the first zero byte or at size, so a field that fills the report needs no terminator.
std::string Text(const uint8_t* p, size_t size)
{
    std::string text;
    for (size_t i = 0; i < size && p[i]; i++)
        text += char(p[i]);
    return text;
}

// The board's answer to one command (caller holds the lock).
void Answer(CBoard& b, const uint8_t* r)
{
    const char c1 = char(r[1]), c2 = char(r[2]);
    if (c1 == 'B' && c2 == 'B')
    {
        // The output mask arrives low byte first, unlike the inputs in the reply below: bytes 0x34
        // and 0x12 are recorded as "BB1234". This happens before the fault checks, so the outputs
        // change even when the board is silent or the command is set to fail.
        b.outputs = uint16_t(r[3] | r[4] << 8);
        char hex[16];
        std::snprintf(hex, sizeof hex, "BB%04X", b.outputs);
        b.written.push_back(hex);
    }
    else
        b.written.push_back(Text(r + 1, kReportSize - 1));
    // The report has been recorded by now, so a test can still see it in Written. Commands
    // starting with 'S' never get a reply.
    if (b.silent || c1 == 'S')
        return;
    const std::string letters { c1, c2 };
    // The error reply repeats the two letters, so the host can tell which command failed. A
    // failing 'K' command returns here without touching the message state.
    if (!b.failLetters.empty() && letters == b.failLetters)
    {
        b.replies.push_back(Reply('E', c1, c2));
        return;
    }
    if (letters == "BB")
    {
        Report reply = Reply('R', 'B', 'B');
        // Inputs go out high byte first in bytes 4 and 5, and the eight analog values likewise in
        // bytes 8 to 23.
        reply[4] = uint8_t(b.inputs >> 8);
        reply[5] = uint8_t(b.inputs);
        for (int i = 0; i < 8; i++)
        {
            reply[size_t(8 + 2 * i)] = uint8_t(b.analog[i] >> 8);
            reply[size_t(9 + 2 * i)] = uint8_t(b.analog[i]);
        }
        b.replies.push_back(reply);
        return;
    }
    if (c1 != 'K')
        return;
    const std::string data = Text(r + 3, kReportSize - 3);
    switch (c2)
    {
    case 'A':
        b.replies.push_back(Reply('R', 'K', 'A', std::to_string(b.signal)));
        break;
    case 'B':
    {
        Report reply = Reply('R', 'K', 'B');
        reply[4] = b.gsmReady ? '1' : '0';
        // The status fits in one character: only its last decimal digit is sent, so 12 would go
        // out as '2'.
        reply[10] = uint8_t('0' + b.sendStatus % 10);
        reply[11] = ',';
        reply[12] = b.messageWaiting ? '1' : '0';
        b.replies.push_back(reply);
        break;
    }
    case 'C':
        b.messageWaiting = false;
        b.inboxText.clear();
        b.inboxNumber.clear();
        b.replies.push_back(Reply('R', 'K', 'C'));
        break;
    case 'D':
        b.outgoing.clear();
        b.replies.push_back(Reply('R', 'K', 'D'));
        break;
    case 'N':
    {
        // The data is the offset in decimal, and no data counts as 0. The host walks through the
        // text with rising offsets: for 100 characters, offset 80 is answered with "80,20," and
        // the last 20 characters, and offset 100 with "100,0," and no text.
        const size_t offset = size_t(std::atoi(data.c_str()));
        const std::string piece = offset < b.inboxText.size() ? b.inboxText.substr(offset, 40) : std::string();
        b.replies.push_back(Reply('R', 'K', 'N', std::to_string(offset) + "," + std::to_string(piece.size()) + "," + piece));
        break;
    }
    case 'P':
        b.replies.push_back(Reply('R', 'K', 'P', b.inboxNumber));
        break;
    case 'T':
        b.number = data;
        b.replies.push_back(Reply('R', 'K', 'T'));
        break;
    case 'M':
    {
        // offset,length,piece: the piece is everything after the second comma.
        const size_t first = data.find(',');
        const size_t second = first == std::string::npos ? first : data.find(',', first + 1);
        // Pieces are joined in order of arrival and the offset is not looked at: "0,5,Hello"
        // appends "Hello". Data without two commas adds nothing but is still acknowledged.
        if (second != std::string::npos)
            b.outgoing += data.substr(second + 1);
        b.replies.push_back(Reply('R', 'K', 'M'));
        break;
    }
    case 'S':
        // Number and text stay in place after a send, so the host has to clear the text with 'D'
        // before it composes another message.
        b.sent.push_back({ b.number, b.outgoing });
        b.replies.push_back(Reply('R', 'K', 'S'));
        break;
    default:
        break;
    }
}

class CSimulatedTransport : public CHidTransport
{
public:
    CSimulatedTransport()
    {
        std::lock_guard<std::mutex> hold(Board().lock);
        Board().open++;
    }
    ~CSimulatedTransport() override
    {
        std::lock_guard<std::mutex> hold(Board().lock);
        Board().open--;
    }

    bool Write(const uint8_t* pReport, size_t size) override
    {
        CBoard& b = Board();
        std::lock_guard<std::mutex> hold(b.lock);
        // Just full-size reports are taken; a refused one is neither recorded nor answered.
        if (!b.present || size != kReportSize)
            return false;
        Answer(b, pReport);
        b.arrived.notify_all();
        return true;
    }

    int Read(uint8_t* pReport, size_t size, int timeoutMs) override
    {
        CBoard& b = Board();
        std::unique_lock<std::mutex> hold(b.lock);
        // The condition is checked before waiting and after each wake-up, so a reply queued
        // earlier is returned at once and a fault ends the wait early.
        b.arrived.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                           [&] { return !b.replies.empty() || b.failRead || !b.present; });
        // Faults come before queued replies. A requested failure is used up by one read, while an
        // unplugged board fails every read until it is present again.
        if (b.failRead || !b.present)
        {
            b.failRead = false;
            return -1;
        }
        if (b.replies.empty())
            return 0;
        const Report r = b.replies.front();
        b.replies.pop_front();
        // The report has already left the queue, so whatever does not fit into the caller's buffer
        // is lost.
        const size_t count = std::min(size, r.size());
        std::memcpy(pReport, r.data(), count);
        return int(count);
    }

    std::string BackEndName() const override { return "simulated"; }
};

template <class TChange>
void Change(TChange change)
{
    CBoard& b = Board();
    std::lock_guard<std::mutex> hold(b.lock);
    change(b);
    b.arrived.notify_all();
}
}

namespace SimulatedQuorlap
{
std::unique_ptr<CHidTransport> Open(std::string* pError)
{
    {
        // The lock is held in this inner block only, because the transport's constructor takes the
        // same mutex and would otherwise block forever.
        std::lock_guard<std::mutex> hold(Board().lock);
        if (!Board().present)
        {
            *pError = "no such device (the simulated board is unplugged)";
            return nullptr;
        }
    }
    return std::make_unique<CSimulatedTransport>();
}

void SetPresent(bool present) { Change([&](CBoard& b) { b.present = present; }); }
void SetDigitalInputs(uint16_t inputs) { Change([&](CBoard& b) { b.inputs = inputs; }); }
void SetAnalogInput(int index, uint16_t value)
{
    // The mask keeps the index inside the array by wrapping it: 8 addresses input 0.
    Change([&](CBoard& b) { b.analog[index & 7] = value; });
}
void SetGsm(bool ready, int signal)
{
    Change([&](CBoard& b) {
        b.gsmReady = ready;
        b.signal = signal;
    });
}
void SetSendStatus(int status) { Change([&](CBoard& b) { b.sendStatus = status; }); }
void PutMessage(const std::string& text, const std::string& number)
{
    Change([&](CBoard& b) {
        b.inboxText = text;
        b.inboxNumber = number;
        b.messageWaiting = true;
    });
}
void FailCommand(const std::string& letters) { Change([&](CBoard& b) { b.failLetters = letters; }); }
void SetSilent(bool silent) { Change([&](CBoard& b) { b.silent = silent; }); }
void FailNextRead() { Change([&](CBoard& b) { b.failRead = true; }); }
void Inject(const std::vector<uint8_t>& report) { Change([&](CBoard& b) { b.replies.push_back(report); }); }

std::vector<std::string> Written()
{
    // The list is copied while the lock is held, so the caller's copy is unaffected by later
    // writes.
    std::lock_guard<std::mutex> hold(Board().lock);
    return Board().written;
}
std::vector<std::pair<std::string, std::string>> SentMessages()
{
    std::lock_guard<std::mutex> hold(Board().lock);
    return Board().sent;
}
uint16_t OutputMask()
{
    std::lock_guard<std::mutex> hold(Board().lock);
    return Board().outputs;
}
int OpenCount()
{
    std::lock_guard<std::mutex> hold(Board().lock);
    return Board().open;
}
void Reset()
{
    // Fields are set one by one because a mutex and a condition variable cannot be assigned. The
    // count of open transports is kept, since those still alive will lower it when they go.
    Change([](CBoard& b) {
        const int open = b.open;
        b.replies.clear();
        b.present = true;
        b.inputs = 0;
        std::fill(std::begin(b.analog), std::end(b.analog), uint16_t(0));
        b.gsmReady = false;
        b.signal = 99;
        b.sendStatus = 0;
        b.inboxText.clear();
        b.inboxNumber.clear();
        b.messageWaiting = false;
        b.failLetters.clear();
        b.silent = false;
        b.failRead = false;
        b.written.clear();
        b.sent.clear();
        b.number.clear();
        b.outgoing.clear();
        b.outputs = 0;
        b.open = open;
    });
}
}
