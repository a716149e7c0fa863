// HTTP requests over libcurl: a POST of form data to one host and port.
// Only plain http is spoken; redirects are not followed.
#pragma once
#include <string>
#include <utility>
#include <vector>

// application/x-www-form-urlencoded of one name or value: every byte but
// letters, digits and "-._~" as %XX, so '&', '=' and '%' stay inside it.
std::string FormEncode(const std::string& text);
// name=value pairs joined by '&', each side form-encoded.
std::string FormEncodePairs(const std::vector<std::pair<std::string, std::string>>& pairs);

struct CHttpResult
{
    bool answered = false;      // a complete answer was read
    long status = 0;            // its status code; 0 when none
    std::string body;           // what was read, also of a failed transfer
    std::string error;          // the reason when not answered
};

// POSTs body to http://host:port/path with the given User-Agent and the
// header "Content-Type: application/x-www-form-urlencoded". host is a name
// or address only, path starts with '/' and may carry a query. Connecting,
// sending and each wait for data give up after timeoutMs. Blocks; any
// thread.
CHttpResult HttpPostForm(const std::string& host, int port, const std::string& path, const std::string& userAgent,
                         const std::string& body, long timeoutMs);
