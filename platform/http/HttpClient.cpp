// The HTTP client over libcurl.
#include "platform/http/HttpClient.h"
#include "platform/http/HostResolve.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>

namespace
{
// Sends HTTP requests through libcurl's easy interface, each call blocking until its transfer
// ends. The POST looks the host up first, builds the URL part by part, hands libcurl the addresses
// it found and gathers the answer in the result. The GET takes a finished URL, leaves the lookup
// to libcurl and passes each piece of the body to the caller's function. Both share the limits and
// the wording of failures, and both start libcurl once before they use it. The sinks and error
// buffers are locals that libcurl writes through, so they must stay in scope until the transfer is
// over.
void InitCurlOnce()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The answer's body as it arrives, kept up to a cap.
struct CAnswerSink
{
    std::string* pBody;
    size_t maxBytes;
    bool overflowed = false;
};

// Past the cap it keeps what fits and stops the transfer (a short count is
// an error to libcurl), so an endless answer never grows the program.
size_t AppendBody(char* pData, size_t size, size_t count, void* pUser)
{
    auto* pSink = static_cast<CAnswerSink*>(pUser);
    const size_t length = size * count;
    // Cannot wrap below zero, since the body never grows past maxBytes. With a cap of 10 and 8
    // bytes held, a block of 5 finds room for 2: those 2 are kept and the 0 returned ends the
    // transfer.
    const size_t room = pSink->maxBytes - pSink->pBody->size();
    if (length > room)
    {
        pSink->pBody->append(pData, room);
        pSink->overflowed = true;
        return 0;
    }
    pSink->pBody->append(pData, length);
    return length;
}

std::string TooLargeText(size_t maxBytes)
{
    return "the answer is larger than the limit of " + std::to_string(maxBytes) + " bytes";
}

// Why a transfer failed: the cap, or libcurl's own wording (which says
// which time-out struck and after how long).
std::string FailureText(CURLcode rc, bool overflowed, size_t maxBytes, const char* detail)
{
    // The cap shows up in two ways: a body that outgrew it while arriving sets the flag (rc is
    // then only a write error), and an announced length above it gives CURLE_FILESIZE_EXCEEDED.
    if (overflowed || rc == CURLE_FILESIZE_EXCEEDED)
        return TooLargeText(maxBytes);
    // The buffer stays empty when libcurl had nothing to add, so the caller must have zeroed it
    // before the transfer.
    return detail[0] != '\0' ? detail : curl_easy_strerror(rc);
}

// libcurl reads these options as long through a variadic call, which is why the limits are
// declared long; another integer type would need a cast here.
void SetLimits(CURL* pCurl, const CHttpLimits& limits)
{
    curl_easy_setopt(pCurl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(pCurl, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedLimit);
    curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedTimeS);
    // An announced length past the cap is refused before anything is read.
    curl_easy_setopt(pCurl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxAnswerBytes));
}

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// "host:port:address[,address...]" as CURLOPT_RESOLVE takes it, IPv6
// addresses in brackets.
std::string ResolveEntry(const std::string& host, int port, const std::vector<std::string>& addresses)
{
    std::string entry = host + ":" + std::to_string(port) + ":";
    for (size_t i = 0; i < addresses.size(); i++)
    {
        // A colon occurs only in the text of an IPv6 address, and unbracketed it would read as one
        // of the entry's own separators.
        const bool v6 = addresses[i].find(':') != std::string::npos;
        entry += (i ? "," : "") + (v6 ? "[" + addresses[i] + "]" : addresses[i]);
    }
    return entry;
}

bool IsHexDigit(char c)
{
    // The cast matters: isxdigit is undefined for the negative values a signed char takes above
    // 127.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// A query as it may stand in a request line: what the user escaped stays
// escaped, the separators of names and values stay, and every other byte
// (blanks, quotes, '#', bytes above 127) becomes %XX.
std::string EncodeQuery(const std::string& query)
{
    static const char kHex[] = "0123456789ABCDEF";
    static const std::string kKept = "!$&'()*+,;=:@/?";
    std::string out;
    for (size_t i = 0; i < query.size(); i++)
    {
        const unsigned char c = static_cast<unsigned char>(query[i]);
        // Only a '%' with two hex digits behind it counts as an escape: "%20" passes unchanged,
        // while "100%" becomes "100%25" and "%zz" becomes "%25zz". The two digits are then kept by
        // the next rounds as ordinary unreserved characters.
        const bool escape = c == '%' && i + 2 < query.size() && IsHexDigit(query[i + 1]) && IsHexDigit(query[i + 2]);
        if (IsUnreserved(c) || kKept.find(static_cast<char>(c)) != std::string::npos || escape)
        {
            out += static_cast<char>(c);
            continue;
        }
        out += '%';
        // The high half of the byte comes first: a blank is 0x20, so digits 2 and 0 make "%20".
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

bool HoldsControlCharacter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Unsigned, so that the bytes of UTF-8 text (0x80 and up) do not turn negative and count
        // as below 0x20.
        const unsigned char u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// The URL made from its parts, so that no text of one part can become
// another (a host holding '@' or '/', a path holding "//host"). A control
// character anywhere is refused: CR LF in a page would add header lines to
// the request.
CURLU* MakeUrl(const std::string& host, int port, const std::string& path, std::string* pError)
{
    // This also refuses a zero byte, at which the c_str() calls below would silently cut the text
    // short.
    if (HoldsControlCharacter(host) || HoldsControlCharacter(path))
    {
        *pError = "the address holds a control character";
        return nullptr;
    }
    CURLU* pUrl = curl_url();
    const std::string portText = std::to_string(port);
    // The first '?' splits: "/a?b=1?c" has the path "/a" and the query "b=1?c". Without one, find
    // gives npos and substr takes the whole path.
    const size_t query = path.find('?');
    const std::string pathPart = path.substr(0, query);
    // Each part is set only while the ones before it succeeded, so rc ends up holding the first
    // failure and its text is what the caller sees.
    CURLUcode rc = curl_url_set(pUrl, CURLUPART_SCHEME, "http", 0);
    if (rc == CURLUE_OK)
        rc = curl_url_set(pUrl, CURLUPART_HOST, host.c_str(), 0);
    if (rc == CURLUE_OK)
        rc = curl_url_set(pUrl, CURLUPART_PORT, portText.c_str(), 0);
    if (rc == CURLUE_OK)
        rc = curl_url_set(pUrl, CURLUPART_PATH, pathPart.c_str(), CURLU_URLENCODE);
    if (rc == CURLUE_OK && query != std::string::npos)
        rc = curl_url_set(pUrl, CURLUPART_QUERY, EncodeQuery(path.substr(query + 1)).c_str(), 0);
    if (rc != CURLUE_OK)
    {
        *pError = curl_url_strerror(rc);
        curl_url_cleanup(pUrl);
        return nullptr;
    }
    // The caller owns the handle from here and has to free it with curl_url_cleanup.
    return pUrl;
}
}

std::string FormEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned char so the shift and mask below give table positions 0 to 15 for bytes
    // above 127 too. Unlike EncodeQuery this knows no existing escapes: "%20" comes out as
    // "%2520".
    for (unsigned char c : text)
    {
        if (IsUnreserved(c))
        {
            out += static_cast<char>(c);
            continue;
        }
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

std::string FormEncodePairs(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string body;
    for (size_t i = 0; i < pairs.size(); i++)
    {
        if (i > 0)
            body += '&';
        // The pairs ("a", "1&2") and ("b", "") give "a=1%262&b="; no pairs at all give an empty
        // body.
        body += FormEncode(pairs[i].first) + "=" + FormEncode(pairs[i].second);
    }
    return body;
}

CHttpResult HttpPostForm(const std::string& host, int port, const std::string& path, const std::string& userAgent,
                         const std::string& body, const CHttpLimits& limits)
{
    InitCurlOnce();
    CHttpResult result;
    // The name is looked up here, within the connect time-out, and libcurl
    // is handed the addresses: its own lookup could outlast the total.
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> addresses;
    // The smaller limit wins: with 3000 ms to connect and 5000 ms in total, the lookup gets 3000.
    // On failure the result goes back with answered false, status 0 and the lookup's reason.
    if (!ResolveHostWithin(host, std::min(limits.connectTimeoutMs, limits.totalTimeoutMs), &addresses, &result.error))
        return result;
    const long spentMs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    CURLU* pUrl = MakeUrl(host, port, path, &result.error);
    if (pUrl == nullptr)
        return result;
    CURL* pCurl = curl_easy_init();
    if (pCurl == nullptr)
    {
        // The URL handle already exists here, and each way out from this point has to free it by
        // hand.
        curl_url_cleanup(pUrl);
        result.error = "the HTTP library cannot start";
        return result;
    }
    curl_slist* pHeaders = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    // libcurl works on this handle rather than a copy, so it may be freed only after the easy
    // handle is done with it.
    curl_easy_setopt(pCurl, CURLOPT_CURLU, pUrl);
    curl_easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, "http");
    // A redirect is therefore returned as the answer itself, with its 3xx status.
    curl_easy_setopt(pCurl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which would disturb the other threads of
    // the process.
    curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pCurl, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaders);
    curl_easy_setopt(pCurl, CURLOPT_POST, 1L);
    // The bytes are not copied, so body must stay unchanged until the transfer ends. The explicit
    // size lets it hold zero bytes, which would otherwise end it early.
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_slist* pResolve = nullptr;
    if (addresses != std::vector<std::string> { host })     // a numeric address needs no entry
        pResolve = curl_slist_append(nullptr, ResolveEntry(host, port, addresses).c_str());
    curl_easy_setopt(pCurl, CURLOPT_RESOLVE, pResolve);
    // Has to run before the total is set again below, or it would undo the shortening. With 5000
    // ms in total and 1200 spent on the lookup, 3800 remain; the floor of 1 is there because
    // libcurl takes 0 as no time-out at all.
    SetLimits(pCurl, limits);
    // The lookup took its part of the total already.
    curl_easy_setopt(pCurl, CURLOPT_TIMEOUT_MS, std::max(1L, limits.totalTimeoutMs - spentMs));
    // Writes straight into the result, which is how a failed transfer still returns the part of
    // the body it had read.
    CAnswerSink sink { &result.body, limits.maxAnswerBytes };
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &sink);
    // libcurl's own wording says which time-out struck and after how long.
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(pCurl, CURLOPT_ERRORBUFFER, detail);
    const CURLcode rc = curl_easy_perform(pCurl);
    if (rc == CURLE_OK)
    {
        // Any complete answer counts, a 404 or 500 as well; judging the status is left to the
        // caller.
        result.answered = true;
        curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &result.status);
    }
    else
    {
        result.error = FailureText(rc, sink.overflowed, limits.maxAnswerBytes, detail);
    }
    // libcurl keeps pointers to both lists and the URL handle, so they are released only now.
    // pResolve may be null, which curl_slist_free_all accepts.
    curl_slist_free_all(pHeaders);
    curl_easy_cleanup(pCurl);
    curl_slist_free_all(pResolve);
    curl_url_cleanup(pUrl);
    return result;
}

namespace
{
// What PassBody and CheckCancel share during one HttpGet. The pointers refer to that call's
// arguments, and received never exceeds maxBytes.
struct CGetSink
{
    const std::function<bool(const char*, size_t)>* pOnData;
    const std::atomic<bool>* pCancel;
    size_t maxBytes;
    size_t received = 0;
    bool overflowed = false;
};

size_t PassBody(char* pData, size_t size, size_t count, void* pUser)
{
    auto* pSink = static_cast<CGetSink*>(pUser);
    const size_t length = size * count;
    // A piece that would cross the cap is dropped whole, unlike in AppendBody: with a cap of 10
    // and 8 received, a piece of 5 never reaches onData.
    if (length > pSink->maxBytes - pSink->received)
    {
        pSink->overflowed = true;
        return 0;
    }
    pSink->received += length;
    // Returning 0 for a piece that has bytes makes libcurl end the transfer with a write error,
    // which is how a false from onData stops it.
    return (*pSink->pOnData)(pData, length) ? length : 0;
}

// Called while the transfer waits, too: a cancel never waits for data.
int CheckCancel(void* pUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* pSink = static_cast<CGetSink*>(pUser);
    // Nonzero tells libcurl to abort; with a null pCancel the transfer cannot be cancelled this
    // way.
    return pSink->pCancel && pSink->pCancel->load() ? 1 : 0;
}
}

bool IsHttpUrl(const std::string& url)
{
    CURLU* pUrl = curl_url();
    bool ok = false;
    if (curl_url_set(pUrl, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK)
    {
        // Null at first, so both can be freed below even when one of the calls was never made or
        // failed.
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(pUrl, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
            && curl_url_get(pUrl, CURLUPART_HOST, &host, 0) == CURLUE_OK)
            ok = (std::string(scheme) == "http" || std::string(scheme) == "https") && host[0] != 0;
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(pUrl);
    return ok;
}

CHttpGetResult HttpGet(const std::string& url, const std::string& userAgent, const std::vector<std::string>& headers,
                       const CHttpLimits& limits, const std::function<bool(const char*, size_t)>& onData,
                       const std::atomic<bool>* pCancel)
{
    InitCurlOnce();
    CHttpGetResult result;
    if (!IsHttpUrl(url))
    {
        result.error = "not an http or https address";
        return result;
    }
    CURL* pCurl = curl_easy_init();
    if (pCurl == nullptr)
    {
        result.error = "the HTTP library cannot start";
        return result;
    }
    curl_slist* pHeaders = nullptr;
    // The append copies the line and returns the head of the list, creating the list when it is
    // still null.
    for (const std::string& header : headers)
        pHeaders = curl_slist_append(pHeaders, header.c_str());
    CGetSink sink { &onData, pCancel, limits.maxAnswerBytes };
    curl_easy_setopt(pCurl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(pCurl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(pCurl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(pCurl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pCurl, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaders);
    SetLimits(pCurl, limits);
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, &PassBody);
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &sink);
    // Progress calls are off by default; without this CheckCancel would never run.
    curl_easy_setopt(pCurl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFOFUNCTION, &CheckCancel);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFODATA, &sink);
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(pCurl, CURLOPT_ERRORBUFFER, detail);
    const CURLcode rc = curl_easy_perform(pCurl);
    // Asked for after a failure too, since a transfer that was cancelled or cut off may already
    // have its status and length.
    curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_off_t length = -1;
    curl_easy_getinfo(pCurl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // libcurl reports an unknown length as -1, which becomes 0 here.
    result.contentLength = length > 0 ? static_cast<long long>(length) : 0;
    if (rc == CURLE_OK)
        result.completed = true;
    else
        result.error = FailureText(rc, sink.overflowed, limits.maxAnswerBytes, detail);
    curl_slist_free_all(pHeaders);
    curl_easy_cleanup(pCurl);
    return result;
}
