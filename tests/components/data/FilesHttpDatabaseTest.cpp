// Text Load and Save on real files, Http Post against servers the test runs
// on 127.0.0.1, and the database components through unixODBC and the SQLite
// ODBC driver on a temporary database file, also one another connection
// holds locked.
#include "DataTestSupport.h"
#include "SystemTestSupport.h"

#include "components/data/InstDatabase.h"
#include "components/data/InstHttpPost.h"
#include "components/data/InstTextFile.h"
#include "settings/AppSettings.h"

#include <cstdlib>
#include <tuple>
#include <sys/stat.h>

namespace
{

// Runs the file, Http Post and database components against real files, local servers and a
// temporary SQLite database. Each fixture sets up the outside side and links recording sinks; a
// test then writes its inputs into the sources, sends a trigger and compares the sinks, the pulled
// values and what is left on disk, on the server or in the message list. The triggers do their
// work before they return, so results are read straight afterwards. Limits that would make a test
// slow are lowered through the shared settings and restored when the fixture goes.
class TextFileTest : public CDataTest
{
protected:
    // Only the folder of this path matters to the tests, which never create the document itself:
    // relative names are looked up beside it.
    void SetUp() override { s.Synth().SetDocumentPath(m_folder.SystemPath("document.kvb")); }
    CScratchFolder m_folder;
};

TEST_F(TextFileTest, LoadKeepsEveryByteAndReadsRelativePathsFromTheDocumentFolder)
{
    // 250 bytes with a zero byte at offset 3 and at each seventh after it. Code that treated the
    // text as a C string would stop after three characters.
    std::string bytes;
    for (int i = 0; i < 250; i++)
        bytes += static_cast<char>(i % 7 == 3 ? 0 : 'a' + i % 26);
    m_folder.Write("data/notes.txt", bytes);
    CInst* pLoad = Fed(288, { ConnString });
    CTestSink* pSink = Sink(2);
    Link(pLoad, 0, pSink, 0);
    Link(pLoad, 1, pSink, 1);

    // The path is written with a backslash and has to find data/notes.txt below the document
    // folder.
    In(0)->m_text = "data\\notes.txt";
    pLoad->L2R_TriggerId(Id(), 1);
    EXPECT_EQ((std::vector<int> { 0, 1 }), pSink->Inputs());
    EXPECT_EQ(bytes, PullText(pLoad).Std());

    In(0)->m_text = "data\\missing.txt";
    pLoad->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(2, pSink->Count()) << "a missing file sends nothing";
    EXPECT_EQ(bytes, PullText(pLoad).Std()) << "and keeps the text";
}

// Only regular files are read: an endless device or a FIFO without a writer
// is refused at once, and the text loaded before stays.
TEST_F(TextFileTest, LoadRefusesDevicesAndFifosAtOnce)
{
    m_folder.Write("first.txt", "first");
    // The mode lets the user open the pipe, so a refusal comes from its being a FIFO and not from
    // missing rights.
    ASSERT_EQ(0, ::mkfifo((m_folder / "pipe.txt").c_str(), 0600));
    CInst* pLoad = Fed(288, { ConnString });
    CTestSink* pSink = Sink();
    Link(pLoad, 0, pSink, 0);
    In(0)->m_text = "first.txt";
    pLoad->L2R_TriggerId(Id(), 1);
    // Fixes the starting point: one trigger and the text "first", which each refused path below
    // must leave unchanged.
    ASSERT_EQ(1, pSink->Count());
    for (const char* path : { "/dev/zero", "/dev/urandom", "pipe.txt" })
    {
        SCOPED_TRACE(path);
        In(0)->m_text = path;
        pLoad->L2R_TriggerId(Id(), 1);
        EXPECT_EQ(1, pSink->Count());
        EXPECT_EQ("first", PullText(pLoad).Std());
    }
}

TEST_F(TextFileTest, SaveReplacesTheFileWholeOrNotAtAll)
{
    CInst* pSave = Fed(287, { ConnString, ConnString });
    CTestSink* pSink = Sink();
    Link(pSave, 0, pSink, 0);

    // The length is passed explicitly, 3 + 1 + 4 = 8, because the zero byte would otherwise end
    // the literal early.
    In(0)->m_text = CString("new\0text", 8);
    In(1)->m_text = m_folder.SystemPath("out.txt");
    pSave->L2R_TriggerId(Id(), 2);
    EXPECT_EQ(1, pSink->Count());
    EXPECT_EQ(std::string("new\0text", 8), m_folder.Read("out.txt"));

    // Empty text is still a save: the file is created and Done is sent.
    In(0)->m_text = "";
    In(1)->m_text = "empty.txt";                    // the document folder
    pSave->L2R_TriggerId(Id(), 2);
    EXPECT_EQ(2, pSink->Count());
    EXPECT_TRUE(std::filesystem::exists(m_folder / "empty.txt"));

    // A folder it cannot write into: no Done, the old file whole, nothing
    // left beside it.
    m_folder.Write("locked/keep.txt", "old contents");
    ::chmod((m_folder / "locked").c_str(), 0555);
    // The file itself could be written; it is the folder without write permission that stops the
    // save, since no new file can be created in it.
    In(0)->m_text = "replacement";
    In(1)->m_text = m_folder.SystemPath("locked/keep.txt");
    pSave->L2R_TriggerId(Id(), 2);
    ::chmod((m_folder / "locked").c_str(), 0755);
    if (::geteuid() != 0)
    {
        // root writes anywhere: the refusal is only seen as a user
        EXPECT_EQ(2, pSink->Count());
        EXPECT_EQ("old contents", m_folder.Read("locked/keep.txt"));
    }
    // A missing folder is not created on the way.
    In(1)->m_text = m_folder.SystemPath("no such folder/x.txt");
    pSave->L2R_TriggerId(Id(), 2);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "no such folder"));
    // Just keep.txt may be in the folder. This holds for root as well, whose save replaces the
    // file under the same name.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder / "locked"))
        entries += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(1u, entries);
}

// What stands at the target decides: a regular file is replaced keeping its
// mode; a link, a FIFO, a device or a read-only file is refused with no Done
// and left as it was (a FIFO without waiting for a reader).
TEST_F(TextFileTest, SaveKeepsTheModeAndRefusesWhatIsNoWritableRegularFile)
{
    CInst* pSave = Fed(287, { ConnString, ConnString });
    CTestSink* pSink = Sink();
    Link(pSave, 0, pSink, 0);
    // Saves to the given path and tells whether Done arrived. It compares with the count before
    // the call, so earlier saves do not matter.
    auto save = [&](const std::string& path) {
        const int before = pSink->Count();
        In(0)->m_text = "replacement";
        In(1)->m_text = path.c_str();
        pSave->L2R_TriggerId(Id(), 2);
        return pSink->Count() > before;
    };

    m_folder.Write("private.txt", "secret");
    ::chmod((m_folder / "private.txt").c_str(), 0600);
    ASSERT_TRUE(save(m_folder.SystemPath("private.txt").Std()));
    struct stat info;
    ASSERT_EQ(0, ::stat((m_folder / "private.txt").c_str(), &info));
    // The mask drops the file type bits from st_mode and leaves the permission bits to compare.
    EXPECT_EQ(0600u, info.st_mode & 07777) << "the replacement keeps the old file's mode";
    EXPECT_EQ("replacement", m_folder.Read("private.txt"));

    m_folder.Write("linked.txt", "the link's target");
    std::filesystem::create_symlink(m_folder / "linked.txt", m_folder / "link.txt");
    ASSERT_EQ(0, ::mkfifo((m_folder / "pipe.txt").c_str(), 0600));
    m_folder.Write("readonly.txt", "kept");
    ::chmod((m_folder / "readonly.txt").c_str(), 0444);
    // Each target has to be refused. The link is refused itself and not followed, which the
    // unchanged linked.txt confirms further down.
    const struct
    {
        const char* name;
        std::string path;
        bool onlyAsUser;        // root may write a read-only file
    } refused[] = {
        { "symbolic link", m_folder.SystemPath("link.txt").Std(), false },
        { "FIFO", m_folder.SystemPath("pipe.txt").Std(), false },
        { "device", "/dev/null", false },
        { "folder", m_folder.SystemPath("").Std(), false },
        { "read-only file", m_folder.SystemPath("readonly.txt").Std(), true },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.name);
        // Root could write the read-only file, so that row is passed over and its "kept" check
        // below then holds without a save.
        if (c.onlyAsUser && ::geteuid() == 0)
            continue;
        EXPECT_FALSE(save(c.path));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder / "link.txt"));
    EXPECT_EQ("the link's target", m_folder.Read("linked.txt"));
    EXPECT_TRUE(std::filesystem::is_fifo(m_folder / "pipe.txt"));
    EXPECT_EQ("kept", m_folder.Read("readonly.txt"));
    // Looks for temporary files left in the folder by any of the saves above, the refused ones
    // included.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".tmp-")) << "nothing left beside";
}

// ---- Http Post

// The application settings lowered for the test, and put back after it.
class CLoweredServiceLimits
{
public:
    // The old values are read in the initializer list, before the body overwrites them; saving
    // them later would keep the lowered ones.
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
    // Puts the values back even when the test failed, since the settings object is shared by the
    // whole process. The order in std::tie has to match Limits(): all six are int32_t, so a
    // swapped pair would compile and restore the wrong numbers.
    ~CLoweredServiceLimits()
    {
        CAppSettings& settings = CAppSettings::Instance();
        std::tie(settings.m_httpConnectTimeoutMs, settings.m_httpTotalTimeoutMs, settings.m_httpLowSpeedLimit,
                 settings.m_httpLowSpeedTimeS, settings.m_httpMaxAnswerBytes, settings.m_databaseBusyTimeoutMs) =
            m_saved;
    }

private:
    // Returns copies in the order that the destructor unpacks. A new limit has to be added here,
    // in the tuple type, in the constructor and in the destructor.
    static std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t> Limits()
    {
        const CAppSettings& s = CAppSettings::Instance();
        return { s.m_httpConnectTimeoutMs, s.m_httpTotalTimeoutMs, s.m_httpLowSpeedLimit, s.m_httpLowSpeedTimeS,
                 s.m_httpMaxAnswerBytes, s.m_databaseBusyTimeoutMs };
    }
    std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t> m_saved;
};


class HttpPostTest : public CDataTest
{
protected:
    void SetUp() override
    {
        // Inputs 0 to 3 are the server, the page, the names and the values, and input 4 is the
        // trigger. Output 0 tells whether the post succeeded and output 1 gives the reply.
        m_pPost = Fed(605, { ConnString, ConnString, ConnStringArray, ConnStringArray });
        m_pSink = Sink(2);
        Link(m_pPost, 0, m_pSink, 0);
        Link(m_pPost, 1, m_pSink, 1);
    }

    CInst* m_pPost = nullptr;
    CTestSink* m_pSink = nullptr;
};

TEST_F(HttpPostTest, PostsEncodedPairsToThePageWithItsAgentAndHeader)
{
    COneShotHttpServer server(200, "thanks");
    // The port comes from the server object, so the test does not depend on a fixed one being
    // free.
    In(0)->m_text.Format("http://127.0.0.1:%d", server.Port());
    In(1)->m_text = "page";
    // Three names but two values: "extra" has no partner and does not appear in the body.
    In(2)->m_strings = { "name", "city", "extra" };
    In(3)->m_strings = { "a&b=c", "100%" };
    m_pPost->L2R_TriggerId(Id(), 4);

    const std::string request = server.Request();
    // Position 0 means that the request starts with this line. The page was given as "page", so
    // the slash was added.
    EXPECT_EQ(0u, request.find("POST /page HTTP/1.1\r\n")) << request;
    EXPECT_NE(std::string::npos, request.find("\r\nUser-Agent: Posting\r\n"));
    EXPECT_NE(std::string::npos, request.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"));
    // The body begins after the blank line, four characters past its start. The & and = inside a
    // value are escaped, so they cannot be taken for separators: a&b=c becomes a%26b%3Dc.
    EXPECT_EQ("name=a%26b%3Dc&city=100%25", request.substr(request.find("\r\n\r\n") + 4));
    EXPECT_TRUE(PullBool(m_pPost, 0));
    EXPECT_STREQ("thanks", PullText(m_pPost, 1).GetString());
    EXPECT_EQ((std::vector<int> { 0, 1 }), m_pSink->Inputs());
    // Both outputs are triggered under one id, so a receiver linked to both can tell that they
    // belong to the same post.
    EXPECT_EQ(m_pSink->m_triggers[0].first, m_pSink->m_triggers[1].first);
}

TEST_F(HttpPostTest, ANonSuccessAnswerIsNotOkAndKeepsTheReply)
{
    COneShotHttpServer server(404, "no such page");
    In(0)->m_text.Format("127.0.0.1:%d", server.Port());
    In(1)->m_text = "/missing";
    m_pPost->L2R_TriggerId(Id(), 4);
    EXPECT_EQ(0u, server.Request().find("POST /missing HTTP/1.1\r\n"));
    EXPECT_FALSE(PullBool(m_pPost, 0));
    EXPECT_STREQ("no such page", PullText(m_pPost, 1).GetString());
}

TEST_F(HttpPostTest, AnEmptyPageOrNoServerSendsNothingButTriggers)
{
    In(0)->m_text = "127.0.0.1:1";
    m_pPost->L2R_TriggerId(Id(), 4);                // empty page
    In(1)->m_text = "x";
    m_pPost->L2R_TriggerId(Id(), 4);                // nobody listens on port 1
    EXPECT_FALSE(PullBool(m_pPost, 0));
    // Two posts with two outputs each: both failures still trigger the success output and the
    // reply output.
    EXPECT_EQ(4, m_pSink->Count());
}

// A page's query reaches the request line encoded: a CR LF in it never adds
// a header line (the post is refused and the log says why), blanks and
// quotes become %XX, what the user escaped stays as it was.
TEST_F(HttpPostTest, ThePagesQueryIsEncodedAndControlCharactersAreRefused)
{
    COneShotHttpServer server(200, "thanks");
    In(0)->m_text.Format("127.0.0.1:%d", server.Port());
    // The blank becomes %20, the quote %22 and the # %23, so the x after it is sent as part of the
    // query. %41 is already escaped and is not escaped again.
    In(1)->m_text = "/page?q=a b\"c&d=%41#x";
    m_pPost->L2R_TriggerId(Id(), 4);
    EXPECT_EQ(0u, server.Request().find("POST /page?q=a%20b%22c&d=%41%23x HTTP/1.1\r\n")) << server.Request();

    const struct
    {
        const char* name;
        const char* page;
    } injected[] = {
        { "CR LF in the query", "/page?q=1\r\nX-Injected: yes" },
        { "LF in the path", "/pa\nge" },
        { "tab", "/page?q=\t" },
        { "DEL", "/page?q=\x7F" },
    };
    for (const auto& c : injected)
    {
        SCOPED_TRACE(c.name);
        // A fresh server for each case, so a request found there can only come from this page
        // text.
        COneShotHttpServer quiet(200, "thanks");
        In(0)->m_text.Format("127.0.0.1:%d", quiet.Port());
        In(1)->m_text = c.page;
        ::testing::internal::CaptureStderr();
        m_pPost->L2R_TriggerId(Id(), 4);
        const std::string log = ::testing::internal::GetCapturedStderr();
        // The post before the loop was answered with 200, so a refused post must set the flag back
        // and not leave the earlier result.
        EXPECT_FALSE(PullBool(m_pPost, 0));
        EXPECT_NE(std::string::npos, log.find("Http Post: ")) << log;
        EXPECT_NE(std::string::npos, log.find("control character")) << log;
        // Closed before its list is read, so the check covers the whole time the server was
        // listening.
        quiet.Close();
        EXPECT_TRUE(quiet.Requests().empty()) << "nothing was sent";
    }
}

TEST(HttpPostServer, IsSplitIntoHostAndPort)
{
    const struct { const char* server; const char* host; int port; } cases[] = {
        { "http://example.com", "example.com", 80 }, { "example.com:8080", "example.com", 8080 },
        { "http://example.com:8080", "example.com", 8080 }, { "HTTP://example.com", "HTTP", 0 },
        { "host:70000", "host", 70000 - 65536 } };
    for (const auto& c : cases)
    {
        CString host;
        // Starts at a value that no row expects, so an output that is never written shows up as a
        // failure.
        int port = -1;
        SplitHostAndPort(c.server, &host, &port);
        EXPECT_STREQ(c.host, host.GetString()) << c.server;
        EXPECT_EQ(c.port, port) << c.server;
    }
}

// The post holds the main thread: the settings' limits are what bound it.
class HttpPostLimitTest : public HttpPostTest
{
protected:
    // Posts to the server; the seconds it took.
    double PostTo(const CMisbehavingHttpServer& server)
    {
        In(0)->m_text.Format("127.0.0.1:%d", server.Port());
        In(1)->m_text = "form";
        // Started after the inputs are set, so that the time measured is that of the trigger call
        // alone.
        const CClock::time_point start = CClock::now();
        m_pPost->L2R_TriggerId(Id(), 4);
        return SecondsSince(start);
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the lowered limits
    // hold for the whole test.
    CLoweredServiceLimits m_limits;
};

TEST_F(HttpPostLimitTest, ATricklingServerFailsThePostWithinTheSettingsLimits)
{
    CMisbehavingHttpServer server(EServerHabit::kTricklesAByteASecond);
    EXPECT_LT(PostTo(server), 15.0) << "a generous bound over the 4 s limit";
    EXPECT_FALSE(PullBool(m_pPost, 0));
    // At about a byte a second the 4 s limit leaves room for a few characters; 16 allows for some
    // slack.
    EXPECT_LE(PullText(m_pPost, 1).GetLength(), 16);
    EXPECT_EQ((std::vector<int> { 0, 1 }), m_pSink->Inputs());
}

TEST_F(HttpPostLimitTest, AnEndlessAnswerIsCutAtTheSettingsCap)
{
    CMisbehavingHttpServer server(EServerHabit::kSendsWithoutEnd);
    EXPECT_LT(PostTo(server), 15.0);
    EXPECT_FALSE(PullBool(m_pPost, 0));
    // Exactly m_httpMaxAnswerBytes as lowered above: what arrived up to the cap is kept as the
    // reply, although the post counts as failed.
    EXPECT_EQ(100000, PullText(m_pPost, 1).GetLength());
    EXPECT_EQ((std::vector<int> { 0, 1 }), m_pSink->Inputs());
}

// ---- Database

// The SQLite driver registered, and a database file with a table of three
// rows.
class DatabaseTest : public CDataTest
{
protected:
    void SetUp() override
    {
        // Without the driver the test is skipped and not failed. GTEST_SKIP returns from this
        // function, so nothing below it runs.
        if (!RegisterSqliteOdbcDriver())
            GTEST_SKIP() << "the SQLite ODBC driver is not installed";
        m_connect = ("DRIVER=SQLiteTest;Database=" + (m_folder / "test.db")).c_str();
        CDatabase db;
        db.OpenEx(m_connect, 2000);
        for (const char* sql : { "CREATE TABLE people (id INTEGER, name TEXT)",
                                 "INSERT INTO people VALUES (1, 'Ann'), (2, 'Bo'), (3, 'Cy')" })
        {
            // Statements that return no rows go through a record set too. Each gets its own, which
            // is gone before the next statement starts.
            CRecordset rs(&db);
            rs.Open(CRecordset::forwardOnly, sql, CRecordset::readOnly);
        }
    }

    // DataBase -> Query -> Loop -> Get Fields, with sinks on the field text
    // and on Query's Done.
    void BuildChain()
    {
        m_pDb = Fed(351, { ConnString });
        // In(0) is the source that Fed has just made for the connect string. It is kept in a
        // member, as are the SQL and field name sources, so that tests can change the texts after
        // the chain is linked.
        m_pConnect = In(0);
        m_pQuery = Make(352);
        m_pSql = Source(ConnString);
        m_pLoop = Make(354);
        m_pFields = Make(353);
        m_pName = Source(ConnString);
        // The field that most tests read; a test that wants another one overwrites it after
        // BuildChain.
        m_pName->m_text = "name";
        Link(m_pDb, 0, m_pQuery, 0);
        Link(m_pSql, 0, m_pQuery, 1);
        Link(m_pQuery, 0, m_pLoop, 0);
        Link(m_pLoop, 0, m_pFields, 0);
        Link(m_pName, 0, m_pFields, 1);
        // Linked to the field text, so it collects one entry for each row that the loop pushes
        // through Get Fields.
        m_pValues = s.Add<CTextSink>(s.MakeKind({ ConnString }, {}, 906));
        Link(m_pFields, 1, m_pValues, 0);
        m_pDone = Sink();
        Link(m_pQuery, 1, m_pDone, 0);
    }

    // Pulls the text of input 0 on every trigger.
    class CTextSink : public CInst
    {
    public:
        using CInst::CInst;
        void L2R_TriggerId(uint32_t triggerId, int) override
        {
            // Pulls under the id of the trigger that arrived, so the value belongs to the row
            // being pushed at that moment.
            m_texts.push_back(GetInputConnector(0)->R2L_GetString(triggerId).Std());
        }
        bool TriggerOnConnect(int) override { return false; }
        std::vector<std::string> m_texts;
    };

    CScratchFolder m_folder;
    CString m_connect;
    CInst* m_pDb = nullptr;
    CTestSource* m_pConnect = nullptr;
    CInst* m_pQuery = nullptr;
    CTestSource* m_pSql = nullptr;
    CInst* m_pLoop = nullptr;
    CInst* m_pFields = nullptr;
    CTestSource* m_pName = nullptr;
    CTextSink* m_pValues = nullptr;
    CTestSink* m_pDone = nullptr;
};

TEST_F(DatabaseTest, AThreeRowTableGivesThreeLoopPushesAndThreeFieldValues)
{
    BuildChain();
    m_pConnect->m_text = m_connect;
    m_pDb->L2R_TriggerId(Id(), 1);
    // Stops here when the database did not open, as the checks on the rows would then say nothing
    // about the loop.
    ASSERT_TRUE(PullBool(m_pDb, 1));
    m_pSql->m_text = "SELECT id, name FROM people ORDER BY id";
    m_pQuery->L2R_TriggerId(Id(), 2);
    // The query names its order, because SQL promises none without ORDER BY and this comparison
    // depends on it.
    EXPECT_EQ((std::vector<std::string> { "Ann", "Bo", "Cy" }), m_pValues->m_texts);
    EXPECT_EQ(1, m_pDone->Count()) << "Done once the record set is handled";
    EXPECT_EQ(0u, s.Messages().GetCount());
}

TEST_F(DatabaseTest, AFailedOpenShowsTheErrorWithoutTheConnectStringAndStaysClosed)
{
    BuildChain();
    CTestSink* pState = Sink();
    Link(m_pDb, 1, pState, 0);
    // The made-up password marks the connect string, so that the check below can tell whether any
    // of it got into the message.
    m_pConnect->m_text = "DRIVER=NoSuchDriver;PWD=secret-word";
    m_pDb->L2R_TriggerId(Id(), 1);
    EXPECT_FALSE(PullBool(m_pDb, 1));
    // A failed open does not trigger the state output at all; its value has to be pulled to see
    // that it is false.
    EXPECT_EQ(0, pState->Count());
    const std::vector<CRecordedMessage> messages = s.Messages().GetMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(0, messages[0].text.Find("Database error: "));
    EXPECT_EQ(-1, messages[0].text.Find("secret-word"));

    m_pSql->m_text = "SELECT name FROM people";
    m_pQuery->L2R_TriggerId(Id(), 2);               // no connection: nothing
    EXPECT_TRUE(m_pValues->m_texts.empty());
    EXPECT_EQ(0, m_pDone->Count());
}

// A DRIVER that names a library rather than a driver registered with the
// driver manager is refused before the manager could load it, however the
// keyword is written and wherever in the string it stands; a registered one
// (in any case, in braces) connects.
TEST_F(DatabaseTest, OnlyDriversRegisteredWithTheDriverManagerAreUsed)
{
    BuildChain();
    const std::string library = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
    const std::string database = ";Database=" + (m_folder / "test.db");
    // The cases share one component and run in this order. The refused ones follow successful
    // opens, so they also show that a refusal does not leave the state at open. The last row has a
    // valid first DRIVER, which proves that looking at the first keyword alone is not enough.
    const struct
    {
        const char* name;
        std::string connect;
        bool opens;
    } cases[] = {
        { "registered", "DRIVER=SQLiteTest" + database, true },
        { "registered, braced, other case", "driver={sqlitetest}" + database, true },
        { "library path", "DRIVER=" + library + database, false },
        { "braced library path", "Driver={" + library + "}" + database, false },
        { "library path after a registered one", "DRIVER=SQLiteTest" + database + ";DRIVER=" + library, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Messages pile up over the cases, so each is compared with the count at its own start:
        // none more for an open, exactly one more for a refusal.
        const size_t before = s.Messages().GetCount();
        m_pConnect->m_text = c.connect.c_str();
        m_pDb->L2R_TriggerId(Id(), 1);
        EXPECT_EQ(c.opens, PullBool(m_pDb, 1));
        const std::vector<CRecordedMessage> messages = s.Messages().GetMessages();
        if (c.opens)
        {
            EXPECT_EQ(before, messages.size());
            continue;
        }
        ASSERT_EQ(before + 1, messages.size());
        EXPECT_NE(-1, messages.back().text.Find("is not registered with the ODBC driver manager"))
            << messages.back().text;
    }
}

TEST_F(DatabaseTest, BadSqlAndUnknownFieldsShowTheDriversTextAndPushNothing)
{
    BuildChain();
    m_pConnect->m_text = m_connect;
    m_pDb->L2R_TriggerId(Id(), 1);
    // The misspelt keyword makes the driver reject the statement, so the loop gets no record set
    // and Done is not sent.
    m_pSql->m_text = "SELEC nonsense";
    m_pQuery->L2R_TriggerId(Id(), 2);
    EXPECT_TRUE(m_pValues->m_texts.empty());
    EXPECT_EQ(0, m_pDone->Count());

    // This statement is valid and gives three rows, but the field asked for is not among its
    // columns. The first row reports the error and ends the loop; otherwise there would be three
    // messages here and not one.
    m_pSql->m_text = "SELECT id FROM people";
    m_pName->m_text = "surname";
    m_pQuery->L2R_TriggerId(Id(), 2);
    EXPECT_TRUE(m_pValues->m_texts.empty());
    const std::vector<CRecordedMessage> messages = s.Messages().GetMessages();
    ASSERT_EQ(2u, messages.size()) << "the unknown field is reported once: the set is closed";
    for (const CRecordedMessage& m : messages)
        EXPECT_EQ(0, m.text.Find("Database error: ")) << m.text.GetString();
}

TEST_F(DatabaseTest, ARecordSetPushedTwiceWithOneIdIsHandledOnce)
{
    CDatabase db;
    db.OpenEx(m_connect, 2000);
    // Declared after its database and therefore destroyed before it, which keeps the connection
    // alive as long as the set uses it.
    CRecordset rs(&db);
    rs.Open(CRecordset::forwardOnly, "SELECT name FROM people", CRecordset::readOnly);
    CInst* pLoop = Make(354);
    CTestSink* pSink = Sink(1, ConnRecordSet);
    Link(pLoop, 0, pSink, 0);
    // One id for both pushes. The first runs the set to its end, and the second must return
    // without trying to read on.
    const uint32_t id = Id();
    pLoop->L2R_RecordSet(id, &rs, 0);
    pLoop->L2R_RecordSet(id, &rs, 0);
    EXPECT_TRUE(rs.IsEOF());
}

// A second connection holds the database exclusively, as another program
// would; the components use it on the main thread.
class LockedDatabaseTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // GTEST_SKIP in the base leaves only the base's SetUp, so this one has to check for it, or
        // it would try to open a database that was never made.
        if (IsSkipped())
            return;
        m_holder.OpenEx(m_connect, 2000);
        CRecordset rs(&m_holder);
        // The lock belongs to the transaction on m_holder and not to this record set, so it is
        // still held after the set goes out of scope and until the connection closes.
        rs.Open(CRecordset::forwardOnly, "BEGIN EXCLUSIVE", CRecordset::readOnly);
    }

    // Destroyed before the scratch folder in the base class, so the database file is closed by the
    // time its folder goes.
    CDatabase m_holder;
    CLoweredServiceLimits m_limits;
};

TEST_F(LockedDatabaseTest, TheComponentsWaitOnlyTheBusyTimeoutThenReportTheLock)
{
    BuildChain();
    m_pConnect->m_text = m_connect;
    m_pSql->m_text = "SELECT name FROM people";
    // Covers the open and the query together, each of which may have to wait for the busy timeout
    // of 500 ms set by m_limits.
    const CClock::time_point start = CClock::now();
    m_pDb->L2R_TriggerId(Id(), 1);
    m_pQuery->L2R_TriggerId(Id(), 2);
    EXPECT_LT(SecondsSince(start), 15.0) << "a generous bound over waits of 0.5 s";
    EXPECT_TRUE(m_pValues->m_texts.empty());
    EXPECT_EQ(0, m_pDone->Count());
    const std::vector<CRecordedMessage> messages = s.Messages().GetMessages();
    // The list must not be empty before back() is used. Only the last message is compared, so the
    // number of messages is left open.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(0, messages.back().text.Find("Database error: ")) << messages.back().text.GetString();
    EXPECT_NE(-1, messages.back().text.Find("database is locked")) << messages.back().text.GetString();
}

TEST_F(LockedDatabaseTest, ATimeoutTheConnectStringNamesIsTheCallersChoice)
{
    CDatabase db;
    const CClock::time_point start = CClock::now();
    // The two timeouts disagree on purpose: if the 600000 passed as an argument won over the 300
    // in the string, the wait would go far beyond the 15 s checked at the end.
    db.OpenEx(m_connect + ";timeout=300", 600000);
    CRecordset rs(&db);
    try
    {
        rs.Open(CRecordset::forwardOnly, "SELECT name FROM people", CRecordset::readOnly);
        // Reached only when Open did not throw, which would mean that the lock was not respected.
        ADD_FAILURE() << "the table is locked";
    }
    catch (const CDBException& e)
    {
        EXPECT_NE(-1, e.m_strError.Find("database is locked")) << e.m_strError.GetString();
    }
    // Stands after the try block, so the time is checked whichever way the attempt ended.
    EXPECT_LT(SecondsSince(start), 15.0);
}

}
