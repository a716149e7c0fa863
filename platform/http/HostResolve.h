// Host names to addresses within a deadline. libcurl's own lookup runs on a
// thread it joins when a request ends, so a name server that never answers
// holds the request past its time-out; a lookup done here is waited for only
// until the deadline and then left to finish on its own.
#pragma once
#include <functional>
#include <string>
#include <vector>

// What looks a name up: its addresses as text ("192.0.2.1", "2001:db8::1"),
// empty when there are none. It may block; it runs on a thread of its own.
using HostResolver = std::function<std::vector<std::string>(const std::string& host)>;
// Tests put a slow or a fixed resolver in place; null restores getaddrinfo.
void SetHostResolver(HostResolver resolver);

// The addresses of host, asked for at most timeoutMs. A numeric address is
// its own answer. False with the reason in *pError when the lookup fails or
// takes longer.
bool ResolveHostWithin(const std::string& host, long timeoutMs, std::vector<std::string>* pAddresses,
                       std::string* pError);
