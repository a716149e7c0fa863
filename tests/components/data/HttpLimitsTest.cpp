// The HTTP client against servers on 127.0.0.1 that misbehave: one that
// trickles, stays silent, drips without end, sends without end, announces a
// huge body or never accepts. Each request must end within its limit with
// its message and keep no more of the answer than its cap.
#include "SystemTestSupport.h"

#include "platform/http/HostResolve.h"
#include "platform/http/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <thread>

namespace
{

// Limits low enough for a test: each case ends within about 4 s.
constexpr CHttpLimits kTestLimits { 1000, 4000, 64, 2, 256 * 1024 };

struct CHttpLimitCase
{
    const char* name;
    EServerHabit habit;
    const char* error;          // a part of the expected message
    size_t keptBytes;           // of the body, at most
};

// A failing case names itself rather than showing its bytes.
void PrintTo(const CHttpLimitCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

const CHttpLimitCase s_httpCases[] =
{
    { "TrickleIsTooSlow", EServerHabit::kTricklesAByteASecond, "too slow", 16 },
    { "SilenceIsTooSlow", EServerHabit::kNeverAnswers, "too slow", 0 },
    { "EndlessDripTimesOut", EServerHabit::kDripsWithoutEnd, "timed out", 4000 / 50 * 200 },
    { "EndlessBodyIsCapped", EServerHabit::kSendsWithoutEnd, "larger than the limit of 262144 bytes", 256 * 1024 },
    { "HugeAnnouncedBodyIsRefused", EServerHabit::kAnnouncesAHugeBody, "larger than the limit of 262144 bytes",
      256 * 1024 },
    { "StalledConnectTimesOut", EServerHabit::kNeverAccepts, "Failed to connect", 0 },
};

class HttpLimitTest : public ::testing::TestWithParam<CHttpLimitCase>
{
};

TEST_P(HttpLimitTest, EndsWithinItsLimitWithItsMessageAndACappedBody)
{
    const CHttpLimitCase& c = GetParam();
    CMisbehavingHttpServer server(c.habit);
    const CClock::time_point start = CClock::now();
    const CHttpResult result = HttpPostForm("127.0.0.1", server.Port(), "/form", "Posting", "a=1", kTestLimits);
    EXPECT_LT(SecondsSince(start), 15.0) << "a generous bound over the 4 s limit";
    EXPECT_FALSE(result.answered);
    EXPECT_NE(std::string::npos, result.error.find(c.error)) << result.error;
    EXPECT_LE(result.body.size(), c.keptBytes);
    if (c.habit == EServerHabit::kSendsWithoutEnd)
    {
        EXPECT_EQ(kTestLimits.maxAnswerBytes, result.body.size()) << "what fits is kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, HttpLimitTest, ::testing::ValuesIn(s_httpCases),
                         [](const ::testing::TestParamInfo<CHttpLimitCase>& info) { return info.param.name; });

TEST(HttpLimit, AnAnswerOfExactlyTheCapIsWhole)
{
    const std::string body(1000, 'a');
    COneShotHttpServer server(200, body);
    CHttpLimits limits = kTestLimits;
    limits.maxAnswerBytes = body.size();
    const CHttpResult result = HttpPostForm("127.0.0.1", server.Port(), "/form", "Posting", "", limits);
    EXPECT_TRUE(result.answered) << result.error;
    EXPECT_EQ(body, result.body);
}

// A name server that never answers holds the post no longer than the
// connect time-out (the lookup is left to finish on its own); the addresses
// a lookup gives are the ones connected to.
TEST(HttpLimit, AHostLookupEndsWithinTheConnectTimeOut)
{
    struct CResolverInPlace
    {
        explicit CResolverInPlace(HostResolver resolver) { SetHostResolver(std::move(resolver)); }
        ~CResolverInPlace() { SetHostResolver(nullptr); }
    };
    {
        CResolverInPlace silent([](const std::string&) {
            std::this_thread::sleep_for(std::chrono::seconds(20));
            return std::vector<std::string>();
        });
        const CClock::time_point start = CClock::now();
        const CHttpResult result = HttpPostForm("names.invalid", 80, "/form", "Posting", "", kTestLimits);
        EXPECT_LT(SecondsSince(start), 10.0) << "a generous bound over the 1 s connect limit";
        EXPECT_FALSE(result.answered);
        EXPECT_NE(std::string::npos, result.error.find("Could not resolve host: names.invalid")) << result.error;
    }
    COneShotHttpServer server(200, "found");
    CResolverInPlace fixed([](const std::string& host) {
        return host == "service.test" ? std::vector<std::string> { "127.0.0.1" } : std::vector<std::string>();
    });
    const CHttpResult result = HttpPostForm("service.test", server.Port(), "/form", "Posting", "", kTestLimits);
    EXPECT_TRUE(result.answered) << result.error;
    EXPECT_EQ("found", result.body);
    EXPECT_NE(std::string::npos, server.Request().find("\r\nHost: service.test:")) << server.Request();
    EXPECT_FALSE(HttpPostForm("other.test", server.Port(), "/form", "Posting", "", kTestLimits).answered);
}

}
