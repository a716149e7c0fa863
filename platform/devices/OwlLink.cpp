// The energy monitor links: the simulated monitor and the shared object.
#include "platform/devices/OwlLink.h"

#include "platform/devices/DeviceLibrary.h"

#include <mutex>

namespace
{
// One state for all simulated links and the SimulatedOwl functions, used under lock. The initial
// values are the ones Reset puts back.
struct CSimulatedMonitor
{
    std::mutex lock;
    int init = 1;
    int available = 1;
    std::string reply = "0";
    bool failNext = false;

    // Under the lock: false (once) when a failure was asked for.
    bool Answer()
    {
        if (!failNext)
            return true;
        failNext = false;
        return false;
    }
};

CSimulatedMonitor& Monitor()
{
    static CSimulatedMonitor s_monitor;
    return s_monitor;
}

class CSimulatedOwlLink : public COwlLink
{
public:
    // The member pointer chooses the field, so Init and Available share the locking and the
    // failure check in Read.
    bool Init(int* pResult) override { return Read(&CSimulatedMonitor::init, pResult); }
    bool Available(int* pResult) override { return Read(&CSimulatedMonitor::available, pResult); }
    bool Query(std::string* pReply) override
    {
        std::lock_guard<std::mutex> guard(Monitor().lock);
        // A requested failure is used up here and leaves *pReply as it was; the next call answers
        // again.
        if (!Monitor().Answer())
            return false;
        *pReply = Monitor().reply;
        return true;
    }
    std::string BackEndName() const override { return "simulated"; }

private:
    static bool Read(int CSimulatedMonitor::*field, int* pResult)
    {
        std::lock_guard<std::mutex> guard(Monitor().lock);
        if (!Monitor().Answer())
            return false;
        *pResult = Monitor().*field;
        return true;
    }
};

using IntFn = int (*)();
using QueryFn = int (*)(char*, int);

// Calls the shared object through pointers that are null until Open succeeds and are not checked
// later, so no other call may come before it.
class CLibraryOwlLink : public COwlLink
{
public:
    explicit CLibraryOwlLink(std::string soname) : m_soname(std::move(soname)) {}

    bool Open(std::string* pError)
    {
        return m_library.Open(m_soname, pError)
            && m_library.FindAll(pError, std::pair { "owl_init", &m_init },
                                 std::pair { "owl_available", &m_available }, std::pair { "owl_query", &m_query });
    }

    // owl_init has no separate sign for a failed call, so this returns true and the caller must
    // judge the number in *pResult.
    bool Init(int* pResult) override
    {
        *pResult = m_init();
        return true;
    }
    bool Available(int* pResult) override
    {
        *pResult = m_available();
        return true;
    }
    bool Query(std::string* pReply) override
    {
        // Limits a reply to 4095 characters, as the last byte is set to the terminator below
        // whatever the library wrote.
        char reply[4096] = {};
        if (m_query(reply, sizeof reply) != 0)
            return false;
        reply[sizeof reply - 1] = 0;
        *pReply = reply;
        return true;
    }
    std::string BackEndName() const override { return m_soname; }

private:
    std::string m_soname;
    CDeviceLibrary m_library;
    IntFn m_init = nullptr;
    IntFn m_available = nullptr;
    QueryFn m_query = nullptr;
};
}

std::unique_ptr<COwlLink> OpenOwlLink(const std::string& soname, std::string* pError)
{
    return OpenDeviceLink<COwlLink, CSimulatedOwlLink, CLibraryOwlLink>(soname, pError);
}

namespace SimulatedOwl
{
void SetInitResult(int result)
{
    std::lock_guard<std::mutex> guard(Monitor().lock);
    Monitor().init = result;
}

void SetAvailable(int result)
{
    std::lock_guard<std::mutex> guard(Monitor().lock);
    Monitor().available = result;
}

void SetReply(const std::string& reply)
{
    std::lock_guard<std::mutex> guard(Monitor().lock);
    Monitor().reply = reply;
}

// Sets a flag and not a count: two requests before the next call still fail only one. Init,
// Available and Query all draw on it, so whichever comes first fails.
void FailNextCall()
{
    std::lock_guard<std::mutex> guard(Monitor().lock);
    Monitor().failNext = true;
}

void Reset()
{
    std::lock_guard<std::mutex> guard(Monitor().lock);
    Monitor().init = 1;
    Monitor().available = 1;
    Monitor().reply = "0";
    // Drops a failure not yet used, so it cannot reach the next test.
    Monitor().failNext = false;
}
}
