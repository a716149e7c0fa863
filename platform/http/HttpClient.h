// HTTP requests over libcurl: a POST of form data to one host and port
// (plain http, no redirects), and a GET of an http or https address whose
// body is handed over as it arrives.
#pragma once
#include <atomic>
#include <functional>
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

// What bounds one request: a server that never answers, trickles or sends
// without end gives up at these instead of holding the caller or filling
// memory. All must be positive.
struct CHttpLimits
{
    long connectTimeoutMs;      // to have a connection
    long totalTimeoutMs;        // for the whole request, connecting included
    long lowSpeedLimit;         // bytes a second, sending and receiving together,
    long lowSpeedTimeS;         // ...below which for this many seconds it gives up
    size_t maxAnswerBytes;      // the most of an answer's body that is kept
};

// POSTs body to http://host:port/path with the given User-Agent and the
// header "Content-Type: application/x-www-form-urlencoded". host is a name
// or address only, path starts with '/' and may carry a query. Ends within
// the limits: a time-out is an error naming it, and an answer longer than
// maxAnswerBytes is an error with its first maxAnswerBytes in body. Blocks;
// any thread.
CHttpResult HttpPostForm(const std::string& host, int port, const std::string& path, const std::string& userAgent,
                         const std::string& body, const CHttpLimits& limits);

// True for an absolute http or https address with a host.
bool IsHttpUrl(const std::string& url);

struct CHttpGetResult
{
    bool completed = false;     // the body was read to its end
    long status = 0;            // the last answer's status code; 0 when none
    long long contentLength = 0;    // announced by the last answer; 0 when unknown
    std::string error;          // the reason when not completed
};

// GETs an http or https address with the User-Agent and extra header lines,
// following redirects (to http and https only, at most 5). Each piece of
// the body goes to onData as it arrives; onData answering false, or
// *pCancel becoming true, ends the transfer (not completed). A body longer
// than limits.maxAnswerBytes ends it too, with an error naming the limit.
// Blocks; any thread.
CHttpGetResult HttpGet(const std::string& url, const std::string& userAgent, const std::vector<std::string>& headers,
                       const CHttpLimits& limits, const std::function<bool(const char*, size_t)>& onData,
                       const std::atomic<bool>* pCancel);
