// Http Post and the database components against services that misbehave: a
// web server on 127.0.0.1 that trickles, stays silent, sends without end or
// never accepts, and a database another connection holds locked. Each must
// end within its limit with its message and hold no more than its cap.
#include "DataTestSupport.h"
#include "SystemTestSupport.h"

#include "components/data/InstDatabase.h"
#include "components/data/InstHttpPost.h"
#include "platform/http/HttpClient.h"
#include "settings/AppSettings.h"

#include <atomic>
#include <chrono>
#include <poll.h>
#include <tuple>

namespace
{

using CClock = std::chrono::steady_clock;

double SecondsSince(CClock::time_point start)
{
    return std::chrono::duration<double>(CClock::now() - start).count();
}

// What the server does once a request has come (or, for kNeverAccepts,
// instead of taking it).
enum class EServerHabit
{
    kTricklesAByteASecond,      // a head, then one body byte a second
    kNeverAnswers,              // reads the request and says nothing
    kDripsWithoutEnd,           // 200 bytes every 50 ms: quick enough, never done
    kSendsWithoutEnd,           // an endless body as fast as it is read
    kAnnouncesAHugeBody,        // Content-Length of 1 GB, then an endless body
    kNeverAccepts,              // the accept queue is full: connecting stalls
};

// One connection on 127.0.0.1 handled by habit. The thread stops when the
// client goes away, when the test ends, or after 60 s, whatever comes first.
class CMisbehavingHttpServer
{
public:
    explicit CMisbehavingHttpServer(EServerHabit habit) : m_habit(habit)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        if (habit == EServerHabit::kNeverAccepts)
        {
            // With no room in the queue the system drops further SYNs.
            ::listen(m_listen, 0);
            FillAcceptQueue(address);
            return;
        }
        ::listen(m_listen, 1);
        m_thread = std::thread([this] { Serve(); });
    }
    ~CMisbehavingHttpServer()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listen);
        for (int fd : m_fillers)
            ::close(fd);
    }

    int Port() const { return m_port; }

private:
    void FillAcceptQueue(const sockaddr_in& address)
    {
        for (int i = 0; i < 3; i++)
        {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void)::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            m_fillers.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    bool TimeLeft() const { return !m_stop && SecondsSince(m_start) < 60; }

    // Waits up to ms for the client's bytes; false once it has gone.
    static bool ClientStays(int fd, int ms)
    {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, ms) <= 0)
            return true;
        char buffer[4096];
        return ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0;
    }

    static bool Send(int fd, const std::string& bytes)
    {
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    void Serve()
    {
        pollfd p { m_listen, POLLIN, 0 };
        while (TimeLeft() && ::poll(&p, 1, 100) == 0)
        {
        }
        const int fd = TimeLeft() ? ::accept(m_listen, nullptr, nullptr) : -1;
        if (fd < 0)
            return;
        // A client that stops reading without going away cannot hold the
        // thread: a send that waits over a second ends the connection.
        const timeval sendLimit { 1, 0 };
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
        ClientStays(fd, 1000);          // the request
        const std::string head = m_habit == EServerHabit::kAnnouncesAHugeBody
                                     ? "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n"
                                     : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        bool going = m_habit == EServerHabit::kNeverAnswers || Send(fd, head);
        const std::string block(64 * 1024, 'x');
        while (going && TimeLeft())
        {
            switch (m_habit)
            {
            case EServerHabit::kTricklesAByteASecond:
                going = Send(fd, "x") && ClientStays(fd, 1000);
                break;
            case EServerHabit::kNeverAnswers:
                going = ClientStays(fd, 100);
                break;
            case EServerHabit::kDripsWithoutEnd:
                going = Send(fd, block.substr(0, 200)) && ClientStays(fd, 50);
                break;
            default:
                going = Send(fd, block);
                break;
            }
        }
        ::close(fd);
    }

    EServerHabit m_habit;
    int m_listen = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
    std::atomic<bool> m_stop { false };
    const CClock::time_point m_start = CClock::now();
    std::thread m_thread;
};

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

// The application settings lowered for the test, and put back after it.
class CLoweredServiceLimits
{
public:
    CLoweredServiceLimits() : m_saved(Limits())
    {
        CAppSettings& settings = CAppSettings::Instance();
        settings.m_httpConnectTimeoutMs = 1000;
        settings.m_httpTotalTimeoutMs = 4000;
        settings.m_httpLowSpeedLimit = 64;
        settings.m_httpLowSpeedTimeS = 2;
        settings.m_httpMaxAnswerBytes = 100000;
        settings.m_databaseBusyTimeoutMs = 500;
    }
    ~CLoweredServiceLimits()
    {
        CAppSettings& settings = CAppSettings::Instance();
        std::tie(settings.m_httpConnectTimeoutMs, settings.m_httpTotalTimeoutMs, settings.m_httpLowSpeedLimit,
                 settings.m_httpLowSpeedTimeS, settings.m_httpMaxAnswerBytes, settings.m_databaseBusyTimeoutMs) =
            m_saved;
    }

private:
    static std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t> Limits()
    {
        const CAppSettings& s = CAppSettings::Instance();
        return { s.m_httpConnectTimeoutMs, s.m_httpTotalTimeoutMs, s.m_httpLowSpeedLimit, s.m_httpLowSpeedTimeS,
                 s.m_httpMaxAnswerBytes, s.m_databaseBusyTimeoutMs };
    }
    std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t> m_saved;
};

class HttpPostLimitTest : public CDataTest
{
protected:
    void SetUp() override
    {
        m_pPost = Fed(605, { ConnString, ConnString, ConnStringArray, ConnStringArray });
        m_pSink = Sink(2);
        Link(m_pPost, 0, m_pSink, 0);
        Link(m_pPost, 1, m_pSink, 1);
        In(1)->m_text = "form";
    }

    // Posts to the server; the seconds it took.
    double PostTo(const CMisbehavingHttpServer& server)
    {
        In(0)->m_text.Format("127.0.0.1:%d", server.Port());
        const CClock::time_point start = CClock::now();
        m_pPost->L2R_TriggerId(Id(), 4);
        return SecondsSince(start);
    }

    CLoweredServiceLimits m_limits;
    CInst* m_pPost = nullptr;
    CTestSink* m_pSink = nullptr;
};

// The post holds the main thread: the settings' limits are what bound it.
TEST_F(HttpPostLimitTest, ATricklingServerFailsThePostWithinTheSettingsLimits)
{
    CMisbehavingHttpServer server(EServerHabit::kTricklesAByteASecond);
    EXPECT_LT(PostTo(server), 15.0);
    EXPECT_FALSE(PullBool(m_pPost, 0));
    EXPECT_LE(PullText(m_pPost, 1).GetLength(), 16);
    EXPECT_EQ((std::vector<int> { 0, 1 }), m_pSink->Inputs());
}

TEST_F(HttpPostLimitTest, AnEndlessAnswerIsCutAtTheSettingsCap)
{
    CMisbehavingHttpServer server(EServerHabit::kSendsWithoutEnd);
    EXPECT_LT(PostTo(server), 15.0);
    EXPECT_FALSE(PullBool(m_pPost, 0));
    EXPECT_EQ(100000, PullText(m_pPost, 1).GetLength());
    EXPECT_EQ((std::vector<int> { 0, 1 }), m_pSink->Inputs());
}

// ---- a locked database

// A database of one table, and a second connection that can take it
// exclusively, as another program would.
class LockedDatabaseTest : public CDataTest
{
protected:
    void SetUp() override
    {
        if (!RegisterSqliteOdbcDriver())
            GTEST_SKIP() << "the SQLite ODBC driver is not installed";
        m_connect = ("DRIVER=SQLiteTest;Database=" + (m_folder / "locked.db")).c_str();
        m_holder.OpenEx(m_connect, 2000);
        Run("CREATE TABLE people (name TEXT)");
        Run("INSERT INTO people VALUES ('Ann')");
        Run("BEGIN EXCLUSIVE");
    }

    void Run(const char* sql)
    {
        CRecordset rs(&m_holder);
        rs.Open(CRecordset::forwardOnly, sql, CRecordset::readOnly);
    }

    CScratchFolder m_folder;
    CString m_connect;
    CDatabase m_holder;
    CLoweredServiceLimits m_limits;
};

TEST_F(LockedDatabaseTest, TheComponentsWaitOnlyTheBusyTimeoutThenReportTheLock)
{
    CInst* pDb = Fed(351, { ConnString });
    CTestSource* pConnect = In(0);
    CInst* pQuery = Make(352);
    CTestSource* pSql = Source(ConnString);
    CTestSink* pRecords = Sink(1, ConnRecordSet);
    Link(pDb, 0, pQuery, 0);
    Link(pSql, 0, pQuery, 1);
    Link(pQuery, 0, pRecords, 0);
    pConnect->m_text = m_connect;
    pSql->m_text = "SELECT name FROM people";

    const CClock::time_point start = CClock::now();
    pDb->L2R_TriggerId(Id(), 1);
    pQuery->L2R_TriggerId(Id(), 2);
    EXPECT_LT(SecondsSince(start), 15.0) << "a generous bound over two waits of 0.5 s";
    EXPECT_EQ(0, pRecords->Count());
    const std::vector<CRecordedMessage> messages = s.Messages().GetMessages();
    ASSERT_FALSE(messages.empty());
    const CRecordedMessage& last = messages.back();
    EXPECT_EQ(0, last.text.Find("Database error: ")) << last.text.GetString();
    EXPECT_NE(-1, last.text.Find("database is locked")) << last.text.GetString();
}

TEST_F(LockedDatabaseTest, ATimeoutTheConnectStringNamesIsTheCallersChoice)
{
    CDatabase db;
    const CClock::time_point start = CClock::now();
    db.OpenEx(m_connect + ";timeout=300", 600000);
    CRecordset rs(&db);
    try
    {
        rs.Open(CRecordset::forwardOnly, "SELECT name FROM people", CRecordset::readOnly);
        ADD_FAILURE() << "the table is locked";
    }
    catch (const CDBException& e)
    {
        EXPECT_NE(-1, e.m_strError.Find("database is locked")) << e.m_strError.GetString();
    }
    EXPECT_LT(SecondsSince(start), 15.0);
}

}
