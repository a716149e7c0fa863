// The data-acquisition board links: the simulated boards and the shared object.
#include "platform/devices/mcc/MccLink.h"

#include "platform/devices/DeviceLibrary.h"

#include <map>
#include <mutex>

namespace
{
struct CSimBoard
{
    // A port that was not set reads as 0.
    std::map<int, uint16_t> words;          // by port
    // 32768 is the middle of the 16-bit scale, which ToVolts turns into 0 volts, whatever the
    // range.
    uint16_t raw[8] = { 32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768 };
    // Error code by channel, 0 meaning the channel reads normally.
    int analogFailure[8] = {};
    uint16_t counter = 0;
};

struct CSimulatedBoards
{
    std::mutex lock;
    std::map<int, CSimBoard> boards;
    std::vector<std::string> calls;
    int analogReads = 0;

    // Call it under the lock and drop the pointer before releasing it, because RemoveBoard and
    // Reset destroy the entry.
    CSimBoard* Find(int board)
    {
        auto it = boards.find(board);
        return it == boards.end() ? nullptr : &it->second;
    }
};

CSimulatedBoards& Boards()
{
    static CSimulatedBoards s_boards;
    return s_boards;
}

// Touches no shared state, so callers can build the text before taking the lock. Arguments 0, 10,
// 3, 1 give "cbDConfigBit(0,10,3,1)". long long holds the 32-bit unsigned value of cbCLoad without
// loss.
std::string Record(const char* name, std::initializer_list<long long> args)
{
    std::string call = std::string(name) + "(";
    bool first = true;
    for (long long a : args)
    {
        call += (first ? "" : ",") + std::to_string(a);
        first = false;
    }
    return call + ")";
}

// Volts at the top of a range's scale, the bottom being the same with a minus sign. A range not
// listed is treated as 10 volts.
float FullScale(int range)
{
    switch (range)
    {
    case 15: return 20.0f;
    case 1: return 10.0f;
    case 0: return 5.0f;
    case 16: return 4.0f;
    case 2: return 2.5f;
    case 14: return 2.0f;
    case 3: return 1.25f;
    case 4: return 1.0f;
    case 6: return 0.5f;
    default: return 10.0f;
    }
}

class CSimulatedMccLink : public CMccLink
{
public:
    int DIn(int board, int port, uint16_t* pWord) override
    {
        return Read(board, [&](CSimBoard& b) {
            *pWord = b.words[port];
            return 0;
        });
    }
    int DConfigBit(int board, int port, int bit, int direction) override
    {
        return Set(board, Record("cbDConfigBit", { board, port, bit, direction }));
    }
    int DConfigPort(int board, int port, int direction) override
    {
        return Set(board, Record("cbDConfigPort", { board, port, direction }));
    }
    int DBitOut(int board, int port, int bit, uint16_t value) override
    {
        return Set(board, Record("cbDBitOut", { board, port, bit, value }));
    }
    // The range has no effect on the raw count; it matters only when ToEngUnits converts it. *pRaw
    // is written only on success.
    int AIn(int board, int channel, int range, uint16_t* pRaw) override
    {
        std::lock_guard<std::mutex> guard(Boards().lock);
        // Counted first, so reads that fail are included in AnalogReads.
        Boards().analogReads++;
        CSimBoard* b = Boards().Find(board);
        if (!b)
            return kMccNoBoard;
        if (channel < 0 || channel > 7)
            return 2;
        if (b->analogFailure[channel] != 0)
            return b->analogFailure[channel];
        *pRaw = b->raw[channel];
        return 0;
    }
    int ToEngUnits(int board, int range, uint16_t raw, float* pVolts) override
    {
        // The conversion needs nothing from the board, but going through Read makes an absent one
        // answer kMccNoBoard. ToVolts takes no lock, so it may be called while Read holds it.
        return Read(board, [&](CSimBoard&) {
            *pVolts = SimulatedMcc::ToVolts(range, raw);
            return 0;
        });
    }
    int SetConfig(int infoType, int board, int device, int item, int value) override
    {
        // The board is the second argument here, after infoType, and it is the one Set must look
        // up.
        return Set(board, Record("cbSetConfig", { infoType, board, device, item, value }));
    }
    int CIn(int board, int counter, uint16_t* pCount) override
    {
        return Read(board, [&](CSimBoard& b) {
            *pCount = b.counter;
            return 0;
        });
    }
    // Does its own locking instead of using Set, because recording the call and changing the
    // counter belong under one lock. The register is recorded but does not choose what is loaded.
    int CLoad(int board, int reg, uint32_t value) override
    {
        std::lock_guard<std::mutex> guard(Boards().lock);
        CSimBoard* b = Boards().Find(board);
        Boards().calls.push_back(Record("cbCLoad", { board, reg, value }));
        if (!b)
            return kMccNoBoard;
        // Keeps the low 16 bits: loading 65537 leaves 1.
        b->counter = static_cast<uint16_t>(value);
        return 0;
    }
    // Only recorded; the analog inputs do not follow it.
    int AOut(int board, int channel, int range, uint16_t value) override
    {
        return Set(board, Record("cbAOut", { board, channel, range, value }));
    }
    std::string BackEndName() const override { return "simulated"; }

private:
    // Runs read with the lock held, so read must not call anything that locks the boards again:
    // std::mutex is not recursive and the thread would block itself.
    template <class TRead>
    static int Read(int board, TRead read)
    {
        std::lock_guard<std::mutex> guard(Boards().lock);
        CSimBoard* b = Boards().Find(board);
        return b ? read(*b) : kMccNoBoard;
    }
    // Recorded whether or not the board is there.
    static int Set(int board, std::string call)
    {
        std::lock_guard<std::mutex> guard(Boards().lock);
        Boards().calls.push_back(std::move(call));
        return Boards().Find(board) ? 0 : kMccNoBoard;
    }
};

using DInFn = int (*)(int, int, unsigned short*);
using DConfigBitFn = int (*)(int, int, int, int);
using DConfigPortFn = int (*)(int, int, int);
using DBitOutFn = int (*)(int, int, int, unsigned short);
using AInFn = int (*)(int, int, int, unsigned short*);
using ToEngUnitsFn = int (*)(int, int, unsigned short, float*);
using SetConfigFn = int (*)(int, int, int, int, int);
using CInFn = int (*)(int, int, unsigned short*);
using CLoadFn = int (*)(int, int, unsigned int);
using AOutFn = int (*)(int, int, int, unsigned short);

// Passes each call to the shared object unchanged. The pointers are null until Open succeeds and
// are not tested, so nothing else but BackEndName may be called before that.
class CLibraryMccLink : public CMccLink
{
public:
    explicit CLibraryMccLink(std::string soname) : m_soname(std::move(soname)) {}

    bool Open(std::string* pError)
    {
        // Stops at a failed load, leaving its reason in *pError. The names must match the object's
        // C names exactly, and each pointer type its signature.
        return m_library.Open(m_soname, pError)
            && m_library.FindAll(pError, std::pair { "cbDIn", &m_dIn }, std::pair { "cbDConfigBit", &m_dConfigBit },
                                 std::pair { "cbDConfigPort", &m_dConfigPort }, std::pair { "cbDBitOut", &m_dBitOut },
                                 std::pair { "cbAIn", &m_aIn }, std::pair { "cbToEngUnits", &m_toEngUnits },
                                 std::pair { "cbSetConfig", &m_setConfig }, std::pair { "cbCIn", &m_cIn },
                                 std::pair { "cbCLoad", &m_cLoad }, std::pair { "cbAOut", &m_aOut });
    }

    int DIn(int board, int port, uint16_t* pWord) override { return m_dIn(board, port, pWord); }
    int DConfigBit(int board, int port, int bit, int direction) override
    {
        return m_dConfigBit(board, port, bit, direction);
    }
    int DConfigPort(int board, int port, int direction) override { return m_dConfigPort(board, port, direction); }
    int DBitOut(int board, int port, int bit, uint16_t value) override { return m_dBitOut(board, port, bit, value); }
    int AIn(int board, int channel, int range, uint16_t* pRaw) override { return m_aIn(board, channel, range, pRaw); }
    int ToEngUnits(int board, int range, uint16_t raw, float* pVolts) override
    {
        return m_toEngUnits(board, range, raw, pVolts);
    }
    int SetConfig(int infoType, int board, int device, int item, int value) override
    {
        return m_setConfig(infoType, board, device, item, value);
    }
    int CIn(int board, int counter, uint16_t* pCount) override { return m_cIn(board, counter, pCount); }
    int CLoad(int board, int reg, uint32_t value) override { return m_cLoad(board, reg, value); }
    int AOut(int board, int channel, int range, uint16_t value) override
    {
        return m_aOut(board, channel, range, value);
    }
    std::string BackEndName() const override { return m_soname; }

private:
    std::string m_soname;
    // Must stay open as long as the pointers below are in use, since they lead into the object it
    // loaded.
    CDeviceLibrary m_library;
    DInFn m_dIn = nullptr;
    DConfigBitFn m_dConfigBit = nullptr;
    DConfigPortFn m_dConfigPort = nullptr;
    DBitOutFn m_dBitOut = nullptr;
    AInFn m_aIn = nullptr;
    ToEngUnitsFn m_toEngUnits = nullptr;
    SetConfigFn m_setConfig = nullptr;
    CInFn m_cIn = nullptr;
    CLoadFn m_cLoad = nullptr;
    AOutFn m_aOut = nullptr;
};
}

std::unique_ptr<CMccLink> OpenMccLink(const std::string& soname, std::string* pError)
{
    if (soname.empty())
        SayOnce("Measurement Computing: the boards are simulated");
    return OpenDeviceLink<CMccLink, CSimulatedMccLink, CLibraryMccLink>(soname, pError);
}

namespace SimulatedMcc
{
void AddBoard(int board)
{
    std::lock_guard<std::mutex> guard(Boards().lock);
    // Indexing creates the board with its defaults. A board already there keeps its words,
    // readings and failures.
    Boards().boards[board];
}

// The board's settings go with it, so adding the number again starts from the defaults.
void RemoveBoard(int board)
{
    std::lock_guard<std::mutex> guard(Boards().lock);
    Boards().boards.erase(board);
}

// Has no effect on a board that was not added, so AddBoard must come first.
void SetDigitalWord(int board, int port, uint16_t word)
{
    std::lock_guard<std::mutex> guard(Boards().lock);
    if (CSimBoard* b = Boards().Find(board))
        b->words[port] = word;
}

void SetRawAnalog(int board, int channel, uint16_t raw)
{
    std::lock_guard<std::mutex> guard(Boards().lock);
    CSimBoard* b = Boards().Find(board);
    if (b && channel >= 0 && channel < 8)
        b->raw[channel] = raw;
}

void SetCounter(int board, uint16_t count)
{
    std::lock_guard<std::mutex> guard(Boards().lock);
    if (CSimBoard* b = Boards().Find(board))
        b->counter = count;
}

void FailAnalog(int board, int channel, int code)
{
    std::lock_guard<std::mutex> guard(Boards().lock);
    CSimBoard* b = Boards().Find(board);
    if (!b)
        return;
    // Channel -1 sets the code on the eight channels at once, and code 0 clears it. Any other
    // number outside 0 to 7 matches none.
    for (int c = 0; c < 8; ++c)
        if (channel == -1 || channel == c)
            b->analogFailure[c] = code;
}

// Returns a copy made under the lock, so the caller's list does not change with later calls.
std::vector<std::string> Calls()
{
    std::lock_guard<std::mutex> guard(Boards().lock);
    return Boards().calls;
}

void ClearCalls()
{
    std::lock_guard<std::mutex> guard(Boards().lock);
    Boards().calls.clear();
}

int AnalogReads()
{
    std::lock_guard<std::mutex> guard(Boards().lock);
    return Boards().analogReads;
}

// Maps 0 to 65535 onto minus full scale to just below plus full scale. In range 1, raw 0 gives
// -10, 32768 gives 0 and 49152 gives 16384 / 32768 * 10 = 5 volts.
float ToVolts(int range, uint16_t raw)
{
    return (static_cast<float>(raw) - 32768.0f) / 32768.0f * FullScale(range);
}

// Removes the boards themselves, not just their settings: open links answer kMccNoBoard until
// AddBoard is called again. The links hold no state of their own and need not be reopened.
void Reset()
{
    std::lock_guard<std::mutex> guard(Boards().lock);
    Boards().boards.clear();
    Boards().calls.clear();
    Boards().analogReads = 0;
}
}
