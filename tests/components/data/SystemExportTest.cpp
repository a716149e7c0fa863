// An exported program that meets the outside world, end to end: its
// schematic (built here through the editor's calls and kept as the golden
// module record tests/data/schematic/rows-to-post.mod) reads the server's
// address from a text file after load, opens a SQLite file through ODBC,
// posts each of its rows as a form to a server this test runs, and saves
// the server's reply with Text Save. build_example exports the record as a
// copy of the run-time; run headless in a temporary folder, the program
// leaves the requests and the reply file. The record loads into a fresh
// engine and saves to the same bytes. The executables are found beside this
// test's build folder (SCHEMATIC_BUILD_EXAMPLE and SCHEMATIC_RUNTIME
// override).
#include "DataTestSupport.h"
#include "SystemTestSupport.h"

#include "platform/database/Database.h"
#include "support/BuiltPrograms.h"


namespace
{

constexpr int kCurrentVersion = 131;

// Type ids of the kinds the schematic uses.
constexpr int kAfterLoad = 258;
constexpr int kText = 88;
constexpr int kTextLoad = 288;
constexpr int kTextSave = 287;
constexpr int kDataBase = 351;
constexpr int kQuery = 352;
constexpr int kGetField = 353;
constexpr int kLoop = 354;
constexpr int kSplit = 572;
constexpr int kHttpPost = 605;

std::filesystem::path GoldenPath()
{
    return DataPath("schematic/rows-to-post.mod");
}

// After load, in the After Load components' creation order: the server's
// address from "server.txt", the database opened, the query run. Each row
// ("name|city") is split into the form's values under the names "name" and
// "city" and posted to page "rows"; each answer goes to "reply.txt". Paths
// are the document folder's: the program's own folder once exported.
void Build(CInstCustom* pTop)
{
    pTop->SetCaption("Rows to Post");
    auto place = [pTop](int typeId, int x, int y, const char* caption, const char* text = nullptr) {
        CInst* p = Place(pTop, typeId, x, y, caption);
        if (p && text)
        {
            CStringArray lines;
            lines.Add(text);
            p->SetEditText(&lines);
        }
        return p;
    };
    auto link = [pTop](CInst* pFrom, int outIndex, CInst* pTo, int inIndex) {
        ASSERT_NE(nullptr, LinkAsEditor(pTop, pFrom, outIndex, pTo, inIndex))
            << pFrom->GetCaption().GetString() << " -> " << pTo->GetCaption().GetString();
    };

    CInst* pLoadServer = place(kAfterLoad, 2, 2, "load server");
    CInst* pOpenDatabase = place(kAfterLoad, 2, 6, "open database");
    CInst* pRunQuery = place(kAfterLoad, 2, 10, "run query");

    CInst* pServerFile = place(kText, 10, 2, "server file", "server.txt");
    CInst* pServer = place(kTextLoad, 20, 2, "server");
    link(pServerFile, 0, pServer, 0);
    link(pLoadServer, 0, pServer, 1);

    CInst* pConnect = place(kText, 10, 6, "connect", "DRIVER=SQLiteTest;Database=rows.db");
    CInst* pDatabase = place(kDataBase, 20, 6, "database");
    link(pConnect, 0, pDatabase, 0);
    link(pOpenDatabase, 0, pDatabase, 1);

    CInst* pSql = place(kText, 10, 10, "sql", "SELECT name || '|' || city AS row FROM people ORDER BY id");
    CInst* pQuery = place(kQuery, 20, 10, "query");
    link(pDatabase, 0, pQuery, 0);
    link(pSql, 0, pQuery, 1);
    link(pRunQuery, 0, pQuery, 2);
    CInst* pLoop = place(kLoop, 28, 10, "each row");
    link(pQuery, 0, pLoop, 0);
    CInst* pField = place(kText, 28, 14, "field", "row");
    CInst* pRow = place(kGetField, 36, 10, "row");
    link(pLoop, 0, pRow, 0);
    link(pField, 0, pRow, 1);

    CInst* pBar = place(kText, 36, 18, "bar", "|");
    CInst* pNameList = place(kText, 36, 22, "name list", "name|city");
    CInst* pValues = place(kSplit, 44, 14, "values");
    link(pRow, 1, pValues, 0);
    link(pBar, 0, pValues, 1);
    CInst* pNames = place(kSplit, 44, 20, "names");
    link(pNameList, 0, pNames, 0);
    link(pBar, 0, pNames, 1);

    CInst* pPage = place(kText, 44, 2, "page", "rows");
    CInst* pPost = place(kHttpPost, 54, 8, "post");
    link(pServer, 0, pPost, 0);
    link(pPage, 0, pPost, 1);
    link(pNames, 0, pPost, 2);
    link(pValues, 0, pPost, 3);
    link(pRow, 1, pPost, 4);

    CInst* pReplyFile = place(kText, 54, 20, "reply file", "reply.txt");
    CInst* pSave = place(kTextSave, 64, 8, "save reply");
    link(pPost, 1, pSave, 0);
    link(pReplyFile, 0, pSave, 1);
    link(pPost, 0, pSave, 2);
}

class SystemExportTest : public CDataTest
{
protected:
    // ODBC finds its driver list once per process, at its first connection:
    // the test driver is listed before any test here connects (building the
    // schematic does).
    void SetUp() override { m_haveSqlite = RegisterSqliteOdbcDriver(); }

    bool m_haveSqlite = false;
};

}

TEST_F(SystemExportTest, TheSchematicSavesItsGoldenRecordAndLoadsBackToTheSameBytes)
{
    // Linking "open database" opens "rows.db" at once, in the working folder.
    {
        CScratchFolder folder("schematic-golden-XXXXXX");
        ASSERT_FALSE(folder.Path().empty());
        CWorkingFolderScope inFolder(folder.Path());
        Build(s.Module());
    }
    ExpectMatchesFile(WithHead(kCurrentVersion, SaveRecord(s.Module())), GoldenPath());

    // Loaded as the builder loads it: nothing of it runs (no After Load).
    CTestSchematic fresh;
    fresh.Synth().SetLoading(true);
    std::unique_ptr<CInstCustom> pLoaded = LoadHeaded(ReadFileBytes(GoldenPath()), &fresh.Synth());
    fresh.Synth().SetLoading(false);
    fresh.Synth().RunAfterLoad();
    ASSERT_NE(nullptr, pLoaded);
    const Bytes golden = ReadFileBytes(GoldenPath());
    EXPECT_TRUE(Bytes(golden.begin() + 6, golden.end()) == SaveRecord(pLoaded.get()));
    EXPECT_EQ(0u, fresh.Messages().GetCount());
    pLoaded.reset();
}

TEST_F(SystemExportTest, TheExportedProgramPostsTheRowsAndSavesTheReply)
{
    const std::string buildExample = FindExecutable("SCHEMATIC_BUILD_EXAMPLE", "examples/build_example");
    const std::string runtime = FindExecutable("SCHEMATIC_RUNTIME", "app/runtime");
    if (!std::filesystem::exists(buildExample) || !std::filesystem::exists(runtime))
    {
        if (std::getenv("SCHEMATIC_RUNTIME") != nullptr)
            FAIL() << "missing " << buildExample << " or " << runtime;
        GTEST_SKIP() << "build_example and runtime are not built in this folder";
    }
    if (!m_haveSqlite)
        GTEST_SKIP() << "the SQLite ODBC driver is not installed";

    // The database and the program's settings in a folder of the test's own.
    CScratchFolder folder("schematic-export-XXXXXX");
    ASSERT_FALSE(folder.Path().empty());
    {
        CDatabase db;
        db.OpenEx(("DRIVER=SQLiteTest;Database=" + (folder / "rows.db")).c_str(), 2000);
        for (const char* sql : { "CREATE TABLE people (id INTEGER, name TEXT, city TEXT)",
                                 "INSERT INTO people VALUES (2, 'Bo', 'Oslo'), (1, 'Ann', 'Lyon & Co'),"
                                 " (3, 'Cy', '100%=Rome')" })
        {
            CRecordset rs(&db);
            rs.Open(CRecordset::forwardOnly, sql, CRecordset::readOnly);
        }
    }
    COneShotHttpServer server(200, std::vector<std::string> { "stored Ann", "stored Bo", "stored Cy" });
    folder.Write("server.txt", "127.0.0.1:" + std::to_string(server.Port()));
    folder.Write("settings.ini", "[HKEY_CURRENT_USER\\Software\\Audio Drivers\\Offline]\n"
                                 "\"File\" = sz:\"" + (folder / "silence.wav") + "\"\n"
                                 "\"Seconds\" = dword:0x00000001\n");
    std::filesystem::create_directories(folder / "home");

    const std::string program = folder / "rows-to-post";
    const CProcessResult built = RunCommand(ShellQuoted(buildExample) + " --runtime " + ShellQuoted(runtime) +
                                        " --module " + ShellQuoted(GoldenPath().string()) + " --out " +
                                        ShellQuoted(program) + " 2>&1");
    ASSERT_EQ(0, built.exitCode) << built.output;
    EXPECT_NE(std::string::npos, built.output.find("the schematic \"Rows to Post\"")) << built.output;

    const std::string home = folder / "home";
    // Without a display: a window would stay open (and its message box wait
    // for a click) after the work is done.
    const CProcessResult ran = RunCommand("cd " + ShellQuoted(folder.Path()) +
                                      " && env -u DISPLAY -u WAYLAND_DISPLAY SCHEMATIC_SETTINGS_FILE=" +
                                      ShellQuoted(folder / "settings.ini") + " HOME=" + ShellQuoted(home) +
                                      " XDG_DATA_HOME=" + ShellQuoted(home + "/data") + " XDG_DOCUMENTS_DIR=" +
                                      ShellQuoted(home + "/documents") + " timeout 60 " + ShellQuoted(program) + " 2>&1");
    server.Close();
    // The schematic has no audio output: once its work is done the
    // run-time says that nothing plays and ends with status 1.
    EXPECT_EQ(1, ran.exitCode) << ran.output;
    EXPECT_NE(std::string::npos, ran.output.find("nothing plays")) << ran.output;
    EXPECT_EQ(std::string::npos, ran.output.find("Database error")) << ran.output;

    // One form per row in the query's order; '&', '=' and '%' stay values.
    const std::vector<std::string>& requests = server.Requests();
    const char* const forms[] = { "name=Ann&city=Lyon%20%26%20Co", "name=Bo&city=Oslo", "name=Cy&city=100%25%3DRome" };
    ASSERT_EQ(3u, requests.size()) << ran.output;
    for (size_t i = 0; i < 3; i++)
    {
        EXPECT_EQ(0u, requests[i].find("POST /rows HTTP/1.1\r\n")) << requests[i];
        EXPECT_NE(std::string::npos, requests[i].find("\r\nUser-Agent: Posting\r\n")) << requests[i];
        EXPECT_EQ(forms[i], requests[i].substr(requests[i].find("\r\n\r\n") + 4));
    }
    // Each reply replaced the file whole: the last one is left.
    EXPECT_EQ("stored Cy", folder.Read("reply.txt"));
}
