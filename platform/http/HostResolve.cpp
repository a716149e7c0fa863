// ResolveHostWithin: the lookup on a detached thread that shares its result
// with the caller, so that a caller that gave up leaves nothing behind it.
#include "platform/http/HostResolve.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <thread>

namespace
{
// Resolves a host name to address strings within a time limit, which getaddrinfo itself does not
// offer. A numeric address is returned at once; any other name goes to a detached thread that runs
// the installed resolver, or the system lookup when none is set. The caller waits on a shared
// CLookup and stops at the limit, while the thread may run on. The lock here guards the choice of
// resolver, and each lookup has its own lock for its result.
std::mutex s_resolverLock;
HostResolver s_resolver;

// A failed lookup gives an empty list, which ResolveHostWithin reports as an unresolved host. The
// system's order of addresses is kept.
std::vector<std::string> LookUp(const std::string& host)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo would list each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* pList = nullptr;
    std::vector<std::string> addresses;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &pList) != 0)
        return addresses;
    for (const addrinfo* p = pList; p; p = p->ai_next)
    {
        char text[INET6_ADDRSTRLEN] = {};
        const void* pAddress = p->ai_family == AF_INET
                                   ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr)
                                   : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(p->ai_addr)->sin6_addr);
        if ((p->ai_family == AF_INET || p->ai_family == AF_INET6) && ::inet_ntop(p->ai_family, pAddress, text, sizeof text))
            addresses.emplace_back(text);
    }
    ::freeaddrinfo(pList);
    return addresses;
}

bool IsNumericAddress(const std::string& host)
{
    // Sized for an IPv6 address, the larger of the two forms.
    unsigned char buffer[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// What the lookup thread and its caller share; whoever ends last frees it.
struct CLookup
{
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::vector<std::string> addresses;
};
}

void SetHostResolver(HostResolver resolver)
{
    // Lookups already started keep the copy they took; an empty function brings the system lookup
    // back.
    std::lock_guard<std::mutex> guard(s_resolverLock);
    s_resolver = std::move(resolver);
}

bool ResolveHostWithin(const std::string& host, long timeoutMs, std::vector<std::string>* pAddresses,
                       std::string* pError)
{
    if (IsNumericAddress(host))
    {
        *pAddresses = { host };
        return true;
    }
    HostResolver resolver;
    {
        std::lock_guard<std::mutex> guard(s_resolverLock);
        // The resolver is copied so that it can run without this lock; a slow lookup then holds up
        // neither SetHostResolver nor other lookups.
        resolver = s_resolver ? s_resolver : HostResolver(&LookUp);
    }
    auto pLookup = std::make_shared<CLookup>();
    // Everything is captured by value, since the caller may have returned and its arguments may be
    // gone before the resolver ends.
    std::thread([pLookup, resolver, host] {
        std::vector<std::string> addresses = resolver(host);
        // Locked only after the resolver returns; otherwise the caller could not get the lock back
        // when its wait times out.
        std::lock_guard<std::mutex> guard(pLookup->lock);
        pLookup->addresses = std::move(addresses);
        pLookup->finished = true;
        pLookup->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> guard(pLookup->lock);
    // The flag covers a thread that finishes before the wait begins, when its notification would
    // reach nobody. On a timeout *pAddresses is left as it was.
    if (!pLookup->done.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return pLookup->finished; }))
    {
        *pError = "Could not resolve host: " + host + " (no answer within " + std::to_string(timeoutMs) + " ms)";
        return false;
    }
    if (pLookup->addresses.empty())
    {
        *pError = "Could not resolve host: " + host;
        return false;
    }
    *pAddresses = pLookup->addresses;
    return true;
}
