// Http Post.
#include "components/data/InstHttpPost.h"

#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/crt/CrtNumber.h"
#include "platform/http/HttpClient.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Sends form data to a web server on request and keeps the reply for later pulls. A trigger on the
// Submit input runs Post, which clears the previous result, pulls the other inputs, makes the
// blocking request and stores the body and the success flag. The outputs fire only after that, so
// whatever they reach can pull the finished result at once.
enum EPostConnector
{
    kServer = 0,
    kPage = 1,
    kNames = 2,
    kValues = 3,
    kSubmit = 4,
};

// The post runs on the main thread: the settings' limits are how long the
// window may freeze and how much of an answer it may hold.
CHttpLimits HttpLimitsFromSettings()
{
    const CAppSettings& settings = CAppSettings::Instance();
    return CHttpLimits { settings.m_httpConnectTimeoutMs, settings.m_httpTotalTimeoutMs, settings.m_httpLowSpeedLimit,
                         settings.m_httpLowSpeedTimeS, static_cast<size_t>(settings.m_httpMaxAnswerBytes) };
}
}

void SplitHostAndPort(const CString& server, CString* pHost, int* pPort)
{
    CString host = server;
    if (host.Left(7) == "http://")
        host = host.Mid(7);
    *pPort = 80;
    const int colon = host.Find(':');
    if (colon >= 0)
    {
        *pPort = static_cast<uint16_t>(CrtAtoi(host.Mid(colon + 1).GetString()));
        host = host.Left(colon);
    }
    *pHost = host;
}

namespace
{
// The log says which post failed and why; the outputs only say that it did.
void ReportFailure(const CString& address, const CHttpResult& result)
{
    const std::string why = result.answered ? "the server answered " + std::to_string(result.status) : result.error;
    std::fprintf(stderr, "Http Post: %s: %s\n", address.GetString(), why.c_str());
}
}

void CInstHttpPost::Post()
{
    // Cleared before anything else, so a post skipped for an empty URL or page shows a failure
    // with no text, not the previous reply.
    m_success = false;
    m_response.Empty();
    const uint32_t id = NewTriggerId();
    const CString server = GetInputConnector(kServer)->R2L_GetString(id);
    CString page = GetInputConnector(kPage)->R2L_GetString(id);
    StringVector* pNames = GetInputConnector(kNames)->R2L_GetStringArray(id);
    StringVector* pValues = GetInputConnector(kValues)->R2L_GetStringArray(id);
    if (!server.IsEmpty() && !page.IsEmpty())
    {
        // "form.php" is sent as "/form.php"; a page that already starts with a slash stays as it
        // is.
        if (page.Left(1) != "/")
            page = "/" + page;
        std::vector<std::pair<std::string, std::string>> pairs;
        // Surplus entries of the longer array are dropped: three names and two values make two
        // pairs. A missing array gives none, and the request still goes out.
        const size_t count = pNames && pValues ? std::min(pNames->size(), pValues->size()) : 0;
        for (size_t i = 0; i < count; i++)
            pairs.emplace_back((*pNames)[i].Std(), (*pValues)[i].Std());
        CString host;
        int port = 80;
        SplitHostAndPort(server, &host, &port);
        const CHttpResult result = HttpPostForm(host.Std(), port, page.Std(), "Posting", FormEncodePairs(pairs),
                                                HttpLimitsFromSettings());
        // The body is kept whatever the status, so the text of a 404 page can still be read.
        m_response = CString(result.body);
        m_success = result.answered && result.status >= 200 && result.status < 300;
        if (!m_success)
            ReportFailure(server + page, result);
    }
    GetOutputAt(0)->L2R_TriggerId(id);
    GetOutputAt(1)->L2R_TriggerId(id);
}

void CInstHttpPost::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    // The other inputs send nothing when they change; their values are read at the next Submit.
    if (inIndex == kSubmit)
        Post();
}

CString CInstHttpPost::R2L_GetString(uint32_t /*triggerId*/, int outIndex, void* /*pContext*/)
{
    return outIndex == 1 ? m_response : CString();
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstHttpPost", &CreateInst<CInstHttpPost> },     // 605
};
}

void RegisterHttpPostKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
