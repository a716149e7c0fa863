// IPv4 socket addresses as the socket endpoint and its users exchange them:
// the 16-byte address block that heads a message in address-prefix mode,
// name resolution and the addresses of this host.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The platform's IPv4 socket address layout, 16 bytes: family 2 (host
// order), port and address in network order, 8 zero bytes.
struct SocketPeerAddress
{
    uint16_t family = 0;
    uint16_t port = 0;          // network byte order
    uint32_t address = 0;       // network byte order
    uint8_t zero[8] = {};
};
static_assert(sizeof(SocketPeerAddress) == 16, "the address block is 16 bytes");

constexpr uint16_t kSocketFamilyIPv4 = 2;
constexpr size_t kSocketAddressSize = sizeof(SocketPeerAddress);
// 255.255.255.255 as a destination: every peer in the peer list.
constexpr uint32_t kSocketBroadcastAddress = 0xFFFFFFFFu;

// Equal when the first 8 bytes are (the trailing zeros are not compared).
bool SameSocketAddress(const SocketPeerAddress& a, const SocketPeerAddress& b);
// "%u.%u.%u.%u".
std::string FormatSocketAddress(uint32_t networkAddress);
uint16_t SocketAddressPort(const SocketPeerAddress& a);

// Any thread. The address of a dotted text, "255.255.255.255", or a host
// name (its first IPv4 address); no text or an empty one is this host
// (LocalHostAddress). False, with nothing written, for a name that does not
// resolve: it never becomes the broadcast address.
bool ResolveHostAddress(const char* pHost, uint32_t* pNetworkAddress);
// The destination of a host and port text: a port text starting with a
// digit is the number, another is a service name (0 when unknown). False
// when the host does not resolve or both address and port are zero.
bool FillSocketAddress(SocketPeerAddress* pAddress, const char* pHost, const char* pPort);

// The address this host's servers bind and show: the first IPv4 address of
// an interface that is up and not loopback, else 127.0.0.1. (The host
// name's own address is often a loopback alias that no other machine can
// reach.)
uint32_t LocalHostAddress();
// The host name, the official one when the name resolves; false when the
// buffer is missing (EINVAL) or too small (ERANGE), as errno says.
bool GetLocalHostName(char* pText, size_t capacity);
// LocalHostAddress as "%u.%u.%u.%u"; false for a missing or small buffer.
bool GetLocalHostAddress(char* pText, size_t capacity);
