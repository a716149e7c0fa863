/*
 * Turns host and port texts into IPv4 address blocks and back, and finds this host's own address
 * and name. FillSocketAddress joins the two halves: the host goes through ResolveHostAddress,
 * which falls back on LocalHostAddress for an empty text, and the port through PortOfText.
 * Addresses stay in network order throughout; ports are in host order until they are stored in the
 * block. The functions that fill a caller's buffer end in CopyOut, which sets errno when the
 * buffer does not do.
 */
#include "platform/net/SocketAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

bool SameSocketAddress(const SocketPeerAddress& a, const SocketPeerAddress& b)
{
    // Eight bytes cover family (2), port (2) and address (4).
    return std::memcmp(&a, &b, 8) == 0;
}

std::string FormatSocketAddress(uint32_t networkAddress)
{
    const uint32_t h = ntohl(networkAddress);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", h >> 24, (h >> 16) & 255, (h >> 8) & 255, h & 255);
    return text;
}

uint16_t SocketAddressPort(const SocketPeerAddress& a)
{
    return ntohs(a.port);
}

bool ResolveHostAddress(const char* pHost, uint32_t* pNetworkAddress)
{
    if (!pHost || !*pHost)
    {
        *pNetworkAddress = LocalHostAddress();
        return true;
    }
    in_addr dotted {};
    // Numeric text is settled here without a name lookup.
    if (inet_pton(AF_INET, pHost, &dotted) == 1)
    {
        *pNetworkAddress = dotted.s_addr;
        return true;
    }
    addrinfo hints {};
    // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* pFound = nullptr;
    if (getaddrinfo(pHost, nullptr, &hints, &pFound) != 0 || !pFound)
        return false;
    *pNetworkAddress = reinterpret_cast<sockaddr_in*>(pFound->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(pFound);
    return true;
}

namespace
{

uint16_t PortOfText(const char* pPort)
{
    if (!pPort || !*pPort)
        return 0;
    // The cast matters: isdigit is undefined for negative char values.
    if (std::isdigit(static_cast<unsigned char>(*pPort)))
        return static_cast<uint16_t>(std::strtoul(pPort, nullptr, 10));
    const servent* pService = getservbyname(pPort, nullptr);
    // The service entry holds its port in network order; converting it gives both branches host
    // order, which FillSocketAddress expects.
    return pService ? ntohs(static_cast<uint16_t>(pService->s_port)) : 0;
}

bool CopyOut(const std::string& text, char* pText, size_t capacity)
{
    if (!pText || capacity == 0)
    {
        errno = EINVAL;
        return false;
    }
    // Text is copied whole or not at all: 9 characters need a capacity of 10.
    if (text.size() + 1 > capacity)
    {
        errno = ERANGE;
        return false;
    }
    std::memcpy(pText, text.c_str(), text.size() + 1);
    return true;
}

}

bool FillSocketAddress(SocketPeerAddress* pAddress, const char* pHost, const char* pPort)
{
    *pAddress = SocketPeerAddress();
    pAddress->family = kSocketFamilyIPv4;
    uint32_t address = 0;
    if (!ResolveHostAddress(pHost, &address))
        return false;
    pAddress->address = address;
    pAddress->port = htons(PortOfText(pPort));
    return pAddress->address != 0 || pAddress->port != 0;
}

uint32_t LocalHostAddress()
{
    uint32_t found = htonl(INADDR_LOOPBACK);
    ifaddrs* pList = nullptr;
    if (getifaddrs(&pList) != 0)
        return found;
    for (ifaddrs* p = pList; p; p = p->ifa_next)
    {
        // An interface without an address is listed with a null pointer.
        if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET)
            continue;
        if ((p->ifa_flags & IFF_UP) == 0 || (p->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        found = reinterpret_cast<sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr;
        break;
    }
    freeifaddrs(pList);
    return found;
}

bool GetLocalHostName(char* pText, size_t capacity)
{
    // The array is zeroed and its last byte withheld from gethostname, so the name is terminated
    // even when cut.
    char name[261] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return false;
    std::string text = name;
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* pFound = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &pFound) == 0 && pFound)
    {
        if (pFound->ai_canonname)
            text = pFound->ai_canonname;
        freeaddrinfo(pFound);
    }
    return CopyOut(text, pText, capacity);
}

bool GetLocalHostAddress(char* pText, size_t capacity)
{
    return CopyOut(FormatSocketAddress(LocalHostAddress()), pText, capacity);
}
