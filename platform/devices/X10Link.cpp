// The X10 links: the simulated network and the shared object.
#include "platform/devices/X10Link.h"

#include "platform/devices/DeviceLibrary.h"

#include <algorithm>
#include <mutex>

namespace
{
// Adds empty strings up to seven, so a receiver can read seven entries without checking the size.
// Three arguments gain four empty ones; a list longer than seven stays as it is.
std::vector<std::string> PadToSeven(std::vector<std::string> args)
{
    if (args.size() < 7)
        args.resize(7);
    return args;
}

// ---- the simulated network

class CSimulatedX10Link;

// Shared by all simulated links and the SimulatedX10 functions. The pointers in links are not
// owned: each link adds itself when built and takes itself out when destroyed.
struct CSimulatedNetwork
{
    std::mutex lock;
    std::vector<SimulatedX10::Sent> sent;
    std::string failure;
    std::vector<CSimulatedX10Link*> links;
};

CSimulatedNetwork& Network()
{
    static CSimulatedNetwork s_network;
    return s_network;
}

class CSimulatedX10Link : public CX10Link
{
public:
    explicit CSimulatedX10Link(Receiver receiver) : m_receiver(std::move(receiver))
    {
        std::lock_guard<std::mutex> guard(Network().lock);
        Network().links.push_back(this);
    }
    // Waits for the lock, so an event being delivered finishes first. A receiver therefore must
    // not destroy a simulated link from inside its call.
    ~CSimulatedX10Link() override
    {
        std::lock_guard<std::mutex> guard(Network().lock);
        auto& links = Network().links;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }

    bool SendAction(const std::string& action, const std::string& params, std::string* pError) override
    {
        std::lock_guard<std::mutex> guard(Network().lock);
        // An empty text means no failure is pending. A failed action is not added to sent, and
        // clearing the text lets the next one succeed.
        if (!Network().failure.empty())
        {
            *pError = Network().failure;
            Network().failure.clear();
            return false;
        }
        Network().sent.push_back({ action, params });
        return true;
    }
    std::string BackEndName() const override { return "simulated"; }

    // Under the network's lock, so a link being destroyed is never called.
    void Deliver(const std::vector<std::string>& args) { m_receiver(args); }

private:
    Receiver m_receiver;
};

// ---- the shared object

using SendFn = int (*)(const char*, const char*, char*, int);
using CallbackFn = void (*)(void*, const char* const*, int);
using SetCallbackFn = void (*)(CallbackFn, void*);

class CLibraryX10Link : public CX10Link
{
public:
    CLibraryX10Link(std::string soname, Receiver receiver)
        : m_soname(std::move(soname)), m_receiver(std::move(receiver)) {}
    // Runs before the members are destroyed, so the library is told to drop the callback while it
    // is still loaded and the receiver still exists.
    ~CLibraryX10Link() override
    {
        if (m_setCallback)
            m_setCallback(nullptr, nullptr);
    }

    bool Open(std::string* pError)
    {
        if (!m_library.Open(m_soname, pError)
            || !m_library.FindAll(pError, std::pair { "x10_send_action", &m_send },
                                  std::pair { "x10_set_event_callback", &m_setCallback }))
        {
            // This function may have been found while the other was missing. Null keeps the
            // destructor from removing a callback that was never set.
            m_setCallback = nullptr;
            return false;
        }
        // Comes last because events may arrive from here on. The library keeps this as the
        // context, so the link must stay at its address.
        m_setCallback(&OnEvent, this);
        return true;
    }

    bool SendAction(const std::string& action, const std::string& params, std::string* pError) override
    {
        char error[512] = {};
        if (m_send(action.c_str(), params.c_str(), error, sizeof error) == 0)
            return true;
        error[sizeof error - 1] = 0;
        *pError = error;
        return false;
    }
    std::string BackEndName() const override { return m_soname; }

private:
    static void OnEvent(void* context, const char* const* args, int count)
    {
        std::vector<std::string> texts;
        // A null array gives no texts and a null entry an empty one. Entries after the seventh are
        // dropped, so with the padding the receiver gets exactly seven.
        for (int i = 0; args && i < count && i < 7; ++i)
            texts.emplace_back(args[i] ? args[i] : "");
        static_cast<CLibraryX10Link*>(context)->m_receiver(PadToSeven(std::move(texts)));
    }

    std::string m_soname;
    Receiver m_receiver;
    // Declared after m_receiver and so destroyed before it: the object is unloaded while the
    // receiver still exists.
    CDeviceLibrary m_library;
    SendFn m_send = nullptr;
    SetCallbackFn m_setCallback = nullptr;
};
}

std::unique_ptr<CX10Link> OpenX10Link(const std::string& soname, CX10Link::Receiver receiver, std::string* pError)
{
    return OpenDeviceLink<CX10Link, CSimulatedX10Link, CLibraryX10Link>(soname, pError, std::move(receiver));
}

namespace SimulatedX10
{
std::vector<Sent> SentActions()
{
    std::lock_guard<std::mutex> guard(Network().lock);
    return Network().sent;
}

void FailNextSend(const std::string& description)
{
    std::lock_guard<std::mutex> guard(Network().lock);
    Network().failure = description;
}

void RaiseEvent(const std::vector<std::string>& args)
{
    const std::vector<std::string> padded = PadToSeven(args);
    // The receivers run with this lock held, so they must not send an action through a simulated
    // link or call the SimulatedX10 functions.
    std::lock_guard<std::mutex> guard(Network().lock);
    for (CSimulatedX10Link* pLink : Network().links)
        pLink->Deliver(padded);
}

// The list of links stays, so links that are still open go on receiving events.
void Reset()
{
    std::lock_guard<std::mutex> guard(Network().lock);
    Network().sent.clear();
    Network().failure.clear();
}
}
