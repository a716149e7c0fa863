// The settings store: values of every type survive a restart, key rules,
// atomic saving, failures that must not pass for success, and concurrency.
#include "platform/settings/SettingsStore.h"

#include "SettingsTestFolder.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// Runs the settings store against a file in a temporary folder that each test gets fresh, and
// judges it by what a second store reads back or by which files are left in the folder. A typical
// test changes a CSettingsStore, lets it go out of scope or leaves it open, then opens another on
// m_file to stand for a restart. Text and Bytes build the values to store, and StoredCases
// supplies the table that is written and compared. CTempFileOwner plays a second process in the
// middle of a save, and several tests run threads against one store or against one file. Failures
// are provoked by putting a file where a folder is needed, or a folder where the file belongs.
const char* const HKCU = "HKEY_CURRENT_USER";

// The terminating zero is part of the stored data, so "x" becomes the two bytes 'x', 0 and empty
// text is one byte long.
CSettingsValue Text(std::uint32_t type, const std::string& text)
{
    // Copying by iterators keeps zeros inside the text, which a copy through c_str() would cut
    // off.
    CSettingsValue v{ type, std::vector<std::uint8_t>(text.begin(), text.end()) };
    v.data.push_back(0);
    return v;
}

// Takes the data exactly as given, with no terminator and no length check. The table needs this
// for text without its zero and for a dword of two bytes.
CSettingsValue Bytes(std::uint32_t type, std::vector<std::uint8_t> data)
{
    return CSettingsValue{ type, std::move(data) };
}

// The byte at index i has the value i, so substr(1) gives every byte except zero.
std::string AllBytes()
{
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(i);
    return s;
}

struct StoredCase
{
    // Printed with a failed check, since the loops over the table would not otherwise tell which
    // entry broke.
    const char* what;
    std::string key;
    std::string name;
    CSettingsValue value;
};

// Every entry is written by one store and read back by a new store on the
// same file, as after a restart.
std::vector<StoredCase> StoredCases()
{
    const std::string all = AllBytes();
    // All entries are written before the first is read, so no two may share both key and name,
    // even in another case. The length 3 given for "a\0b" keeps its inner zero. The key part
    // "%41[x]" must come back as written: HandWrittenFileIsRead shows that the file format decodes
    // percent codes in key names, so a store that wrote it unescaped would read back "A[x]".
    return {
        { "plain text", "Software\\Schematic", "Last File", Text(REG_SZ, "C:\\Songs\\a.sch") },
        { "text with separators", "Software\\Schematic", "Line", Text(REG_SZ, "a = b\n[c]\r\n\"d\"\\e ;f #g") },
        { "text of every byte but zero", "Software\\Schematic", "Bytes", Text(REG_SZ, all.substr(1)) },
        { "text with inner zero", "Software\\Schematic", "Zero", Text(REG_SZ, std::string("a\0b", 3)) },
        { "empty text", "Software\\Schematic", "Empty", Text(REG_SZ, "") },
        { "text without terminator", "Software\\Schematic", "Raw", Bytes(REG_SZ, { 'a', 'b' }) },
        { "expandable text", "Software\\Schematic", "Path", Text(REG_EXPAND_SZ, "%HOME%/x") },
        { "binary of every byte", "Software\\Schematic", "Blob", Bytes(REG_BINARY, std::vector<std::uint8_t>(all.begin(), all.end())) },
        { "empty binary", "Software\\Schematic", "Nothing", Bytes(REG_BINARY, {}) },
        { "dword", "Software\\Schematic", "Count", Bytes(REG_DWORD, { 0x2A, 0x00, 0x80, 0xFF }) },
        { "short dword", "Software\\Schematic", "Odd", Bytes(REG_DWORD, { 0x01, 0x02 }) },
        { "other type code", "Software\\Schematic", "Multi", Bytes(7, { 'a', 0, 0 }) },
        { "type code zero", "Software\\Schematic", "None", Bytes(REG_NONE, { 1 }) },
        { "default value", "Software\\Schematic", "", Text(REG_SZ, "default") },
        { "awkward value name", "Software\\Schematic", " \"=\\\n[x]; \xE9 ", Text(REG_SZ, "v") },
        { "awkward key names", "Soft ware\\%41[x]\\\xE9t\xE9\\;#\\ sp ", "n", Text(REG_SZ, "v") },
        { "value on the root", "", "At Root", Bytes(REG_BINARY, { 1, 0, 0, 0 }) },
    };
}

class CSettingsStoreTest : public CSettingsTestFolder {};

TEST_F(CSettingsStoreTest, TypedValuesSurviveRestart)
{
    const std::vector<StoredCase> cases = StoredCases();
    {
        // The inner scope ends this store before the next one opens the file, so nothing held in
        // its memory can help the reads below.
        CSettingsStore store(m_file);
        for (const StoredCase& c : cases)
        {
            // Most entries share one key and one entry names the root by an empty path, so
            // CreateKey has to answer true for a key that already exists and for the root as well.
            ASSERT_TRUE(store.CreateKey(HKCU, c.key)) << c.what;
            ASSERT_TRUE(store.SetValue(HKCU, c.key, c.name, c.value)) << c.what;
        }
    }
    int reports = 0;
    CSettingsStore restarted(m_file);
    restarted.SetReportHook([&reports](const std::string&) { ++reports; });
    for (const StoredCase& c : cases)
    {
        CSettingsValue read;
        ASSERT_TRUE(restarted.GetValue(HKCU, c.key, c.name, &read)) << c.what;
        EXPECT_EQ(c.value.type, read.type) << c.what;
        EXPECT_EQ(c.value.data, read.data) << c.what;
    }
    // A file the store wrote itself must load without a single complaint, even with the odd
    // lengths and type codes in the table.
    EXPECT_EQ(0, reports);
}

TEST_F(CSettingsStoreTest, LongTextWithNewlinesAndEqualsRoundTrips)
{
    std::string text;
    // Each pass adds one byte, and the first test that fits wins: i = 0 and i = 35 give a newline,
    // 5 gives '=', 11 a backslash and 1 the letter 'b'. Characters that need care in a line-based
    // file are thus spread over the whole length.
    for (int i = 0; text.size() < 100000; ++i)
        text += (i % 7 == 0) ? '\n' : (i % 5 == 0) ? '=' : (i % 11 == 0) ? '\\' : static_cast<char>('a' + i % 26);
    text.resize(100000);
    {
        CSettingsStore store(m_file);
        ASSERT_TRUE(store.CreateKey(HKCU, "Software\\Long"));
        ASSERT_TRUE(store.SetValue(HKCU, "Software\\Long", "Text", Text(REG_SZ, text)));
    }
    CSettingsStore restarted(m_file);
    CSettingsValue read;
    ASSERT_TRUE(restarted.GetValue(HKCU, "Software\\Long", "Text", &read));
    // 100000 bytes of text and the zero that Text adds; the next check leaves that zero out by
    // stopping one byte before the end.
    ASSERT_EQ(100001u, read.data.size());
    EXPECT_EQ(text, std::string(read.data.begin(), read.data.end() - 1));
}

TEST_F(CSettingsStoreTest, NamesMatchWithoutCaseAndKeepTheirCase)
{
    {
        CSettingsStore store(m_file);
        ASSERT_TRUE(store.CreateKey(HKCU, "Software\\MyApp\\Recent"));
        // The key was created as "MyApp", so this write has to find it under another spelling
        // instead of failing or making a second key.
        ASSERT_TRUE(store.SetValue(HKCU, "SOFTWARE\\myapp", "Window Width", Bytes(REG_DWORD, { 1, 0, 0, 0 })));
        // Another case of the same name replaces the value, keeping its name.
        ASSERT_TRUE(store.SetValue(HKCU, "software\\MYAPP", "WINDOW WIDTH", Bytes(REG_DWORD, { 2, 0, 0, 0 })));
    }
    CSettingsStore restarted(m_file);
    EXPECT_TRUE(restarted.KeyExists("hkey_current_user", "sOfTwArE\\MyApp\\RECENT"));
    // A list with one entry in the spelling used at creation shows both that no twin key appeared
    // and that later spellings did not rename it.
    EXPECT_EQ(std::vector<std::string>{ "MyApp" }, restarted.GetSubKeyNames(HKCU, "software"));
    EXPECT_EQ(std::vector<std::string>{ "Window Width" }, restarted.GetValueNames(HKCU, "Software\\MyApp"));
    CSettingsValue read;
    ASSERT_TRUE(restarted.GetValue(HKCU, "Software\\MyApp", "window width", &read));
    // The first write stored 1 and the second 2, so this proves that the later value won although
    // the name kept its first spelling.
    EXPECT_EQ(2, read.data[0]);
}

TEST_F(CSettingsStoreTest, KeysMustExistAndOnlyCreateKeyMakesThem)
{
    CSettingsStore store(m_file);
    CSettingsValue v = Text(REG_SZ, "x");
    // Writing a value does not create its key; the next check makes sure that the refused write
    // left no empty key behind.
    EXPECT_FALSE(store.SetValue(HKCU, "Software\\Missing", "a", v));
    EXPECT_FALSE(store.KeyExists(HKCU, "Software\\Missing"));
    EXPECT_FALSE(store.GetValue(HKCU, "Software\\Missing", "a", &v));

    EXPECT_TRUE(store.KeyExists(HKCU, ""));     // roots always exist
    EXPECT_TRUE(store.KeyExists("HKEY_USERS", ""));
    // One trailing backslash is accepted, and the missing parents A and A\B are made along the
    // way.
    EXPECT_TRUE(store.CreateKey(HKCU, "A\\B\\C\\"));
    EXPECT_TRUE(store.KeyExists(HKCU, "A\\B"));
    EXPECT_TRUE(store.KeyExists(HKCU, "A\\B\\C"));
    // Each root has its own tree, so a key made under one does not show under another.
    EXPECT_FALSE(store.KeyExists("HKEY_USERS", "A"));

    // Paths with empty parts and bad roots are refused, never half-made.
    for (const char* bad : { "\\A", "A\\\\B", "X\\\\", "\\" })
    {
        // Tried in turn are a leading backslash, a doubled one in the middle, two at the end and
        // one alone. The single trailing one accepted above is the limit.
        EXPECT_FALSE(store.CreateKey(HKCU, bad)) << bad;
        EXPECT_FALSE(store.KeyExists(HKCU, bad)) << bad;
    }
    EXPECT_FALSE(store.CreateKey("", "A"));
    EXPECT_FALSE(store.CreateKey("HKEY\\X", "A"));
    // Finding just "A" proves that the refused paths left no first part such as "X" behind.
    EXPECT_EQ(std::vector<std::string>{ "A" }, store.GetSubKeyNames(HKCU, ""));

    // The string becomes "k\k\...\" with MAX_SETTINGS_KEY_DEPTH parts; its last backslash adds no
    // level. That depth is still allowed, and one more "k" goes over it.
    std::string deep;
    for (int i = 0; i < MAX_SETTINGS_KEY_DEPTH; ++i)
        deep += "k\\";
    EXPECT_TRUE(store.CreateKey(HKCU, deep));
    EXPECT_FALSE(store.CreateKey(HKCU, deep + "k"));
}

TEST_F(CSettingsStoreTest, DeleteRemovesKeysAndValues)
{
    {
        CSettingsStore store(m_file);
        ASSERT_TRUE(store.CreateKey(HKCU, "A\\B\\C"));
        ASSERT_TRUE(store.CreateKey(HKCU, "A\\D"));
        ASSERT_TRUE(store.SetValue(HKCU, "A", "keep", Text(REG_SZ, "1")));
        ASSERT_TRUE(store.SetValue(HKCU, "A", "drop", Text(REG_SZ, "2")));
        // B still has the subkey C, so deleting a key takes its whole branch along; the check
        // after the restart looks for C.
        EXPECT_TRUE(store.DeleteKey(HKCU, "a\\b"));
        EXPECT_TRUE(store.DeleteValue(HKCU, "A", "DROP"));
        // The value went with the call before, which spelled it "DROP". Deleting something that is
        // not there answers false, as the next line shows for a key.
        EXPECT_FALSE(store.DeleteValue(HKCU, "A", "drop"));
        EXPECT_FALSE(store.DeleteKey(HKCU, "A\\B"));
        EXPECT_FALSE(store.DeleteKey(HKCU, ""));    // a root stays
    }
    CSettingsStore restarted(m_file);
    EXPECT_FALSE(restarted.KeyExists(HKCU, "A\\B\\C"));
    EXPECT_TRUE(restarted.KeyExists(HKCU, "A\\D"));
    EXPECT_EQ(std::vector<std::string>{ "keep" }, restarted.GetValueNames(HKCU, "A"));
}

TEST_F(CSettingsStoreTest, SavingLeavesNoTemporaryFile)
{
    CSettingsStore store(m_file);
    ASSERT_TRUE(store.CreateKey(HKCU, "Software"));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(store.SetValue(HKCU, "Software", "n" + std::to_string(i), Text(REG_SZ, "v")));
    EXPECT_EQ(std::set<std::string>{ "settings.ini" }, FileNamesIn(m_folder + "/app"));
    // What is on disk is complete after every change.
    CSettingsStore reader(m_file);
    // The first store is still open here, so these 20 values must have reached the file with the
    // changes themselves and not when the store is destroyed.
    EXPECT_EQ(20u, reader.GetValueNames(HKCU, "Software").size());
}

// A save that was killed leaves its temporary file; a save in progress holds
// its temporary file locked. A process stands for that save here: it makes
// and locks a temporary file, then waits to be killed.
class CTempFileOwner
{
public:
    // Returns once the child has reported over the pipe whether it holds the lock, so a test can
    // go on without sleeping or guessing. The child never leaves this constructor: it must not run
    // on into the test code it was forked from.
    explicit CTempFileOwner(const std::string& path)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0)
        {
            // Only async-signal-safe calls in the child.
            const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
            // The file is opened after the fork, so the parent has no descriptor for it and the
            // lock ends when the child dies. The five bytes leave a visibly unfinished file.
            const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::write(fd, "[HKEY", 5) == 5;
            ::write(ready[1], locked ? "1" : "0", 1);
            // pause returns after a handled signal, hence the loop; SIGKILL is what ends the
            // child.
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        // The parent has closed its own write end by now, so a child that dies early gives end of
        // file instead of blocking the read for good. The answer then stays '0'.
        char answer = '0';
        m_locked = m_pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == '1';
        ::close(ready[0]);
    }
    // Covers tests that stop early at a failed ASSERT, which would otherwise leave a paused
    // process behind.
    ~CTempFileOwner() { Kill(); }
    // A copy would hold the same process id and kill or wait for it a second time.
    CTempFileOwner(const CTempFileOwner&) = delete;
    CTempFileOwner& operator=(const CTempFileOwner&) = delete;

    bool IsLocked() const { return m_locked; }

    // Gone for certain once this returns.
    void Kill()
    {
        // Matters for more than tidiness: kill with -1 signals every process the caller may
        // signal, and with 0 its whole process group.
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        // Makes a second Kill, such as the one from the destructor, do nothing. The old id could
        // by then belong to another process.
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    // Tells how construction went and is not reset by Kill.
    bool m_locked = false;
};

TEST_F(CSettingsStoreTest, TemporaryFilesOfKilledSavesAreRemovedByTheNextSave)
{
    CSettingsStore store(m_file);
    ASSERT_TRUE(store.CreateKey(HKCU, "Software"));
    const std::string folder = m_folder + "/app";
    // Left by an earlier build that did not lock, by a killed save, and a
    // save still running; other files that only look alike stay.
    WriteFile(folder + "/settings.ini.tmp-Ab12Cd", "[HKEY_CURR");
    CTempFileOwner killed(folder + "/settings.ini.tmp-killed");
    CTempFileOwner running(folder + "/settings.ini.tmp-living");
    // Without the locks both files would look stale and the test would prove nothing, so it stops
    // here if either child failed.
    ASSERT_TRUE(killed.IsLocked() && running.IsLocked());
    killed.Kill();
    WriteFile(folder + "/other.ini.tmp-Ab12Cd", "x");
    WriteFile(folder + "/settings.ini.corrupt", "x");
    // Matches the name pattern of a temporary file but is a folder, so the cleanup has to leave it
    // alone.
    std::filesystem::create_directory(folder + "/settings.ini.tmp-folder");

    // Seven entries are in the folder before this save and five after it. The unlocked file and
    // the killed child's file go; the locked one, the folder and the two files with other names
    // stay.
    ASSERT_TRUE(store.SetValue(HKCU, "Software", "n", Text(REG_SZ, "v")));
    EXPECT_EQ((std::set<std::string>{ "settings.ini", "settings.ini.tmp-living", "other.ini.tmp-Ab12Cd",
                                      "settings.ini.corrupt", "settings.ini.tmp-folder" }),
              FileNamesIn(folder));

    // Once its process is gone, the next save removes that one too.
    running.Kill();
    ASSERT_TRUE(store.SetValue(HKCU, "Software", "n", Text(REG_SZ, "w")));
    EXPECT_FALSE(std::filesystem::exists(folder + "/settings.ini.tmp-living"));
    CSettingsStore reader(m_file);
    CSettingsValue read;
    ASSERT_TRUE(reader.GetValue(HKCU, "Software", "n", &read));
    EXPECT_EQ(Text(REG_SZ, "w").data, read.data);
}

// Two stores on one file save in turn without ever taking the other's
// temporary file for a stale one.
TEST_F(CSettingsStoreTest, StoresSavingTheSameFileTogetherNeverFail)
{
    CSettingsStore first(m_file);
    ASSERT_TRUE(first.CreateKey(HKCU, "A"));
    CSettingsStore second(m_file);
    ASSERT_TRUE(second.CreateKey(HKCU, "B"));
    // Atomic because both threads may count a failure at the same moment.
    std::atomic<int> failures { 0 };
    const auto save = [&failures](CSettingsStore& store, const char* key)
    {
        for (int i = 0; i < 100; ++i)
            if (!store.SetValue(HKCU, key, "v", Bytes(REG_DWORD, { std::uint8_t(i), 0, 0, 0 })))
                ++failures;
    };
    // std::thread copies its arguments, so std::ref is needed to hand over the store itself. Each
    // thread has its own store; what they share is the file.
    std::thread a(save, std::ref(first), "A");
    std::thread b(save, std::ref(second), "B");
    a.join();
    b.join();
    // The test asks just for saves that succeed and leave nothing behind. It does not check whose
    // values end up in the file.
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(std::set<std::string>{ "settings.ini" }, FileNamesIn(m_folder + "/app"));
}

// The folder of the file is a regular file: every save fails. The change must
// answer false, be undone, and be reported once, not once per write.
TEST_F(CSettingsStoreTest, UnsavableChangeFailsAndIsUndone)
{
    // A regular file at this path means that the folder for settings.ini can be neither found nor
    // created.
    WriteFile(m_folder + "/blocker", "not a folder");
    const std::string file = m_folder + "/blocker/settings.ini";
    std::vector<std::string> reports;
    CSettingsStore store(file);
    store.SetReportHook([&reports](const std::string& m) { reports.push_back(m); });

    EXPECT_TRUE(store.KeyExists(HKCU, ""));
    EXPECT_FALSE(store.CreateKey(HKCU, "A\\B"));
    // Both A and A\B were new, so undoing the failed change has to take the parent back too.
    EXPECT_FALSE(store.KeyExists(HKCU, "A"));
    EXPECT_FALSE(store.SetValue(HKCU, "", "v", Text(REG_SZ, "x")));
    EXPECT_FALSE(store.SetValue(HKCU, "", "v", Text(REG_SZ, "y")));
    CSettingsValue read;
    EXPECT_FALSE(store.GetValue(HKCU, "", "v", &read));
    // Three changes were refused by now, yet the store speaks up once, and the message has to name
    // the file.
    ASSERT_EQ(1u, reports.size());
    EXPECT_NE(std::string::npos, reports[0].find(file)) << reports[0];
    EXPECT_EQ(std::set<std::string>{ "blocker" }, FileNamesIn(m_folder));
}

// A settings path that exists but cannot be read (here a folder) is never
// replaced: the store reports it once and refuses every change.
TEST_F(CSettingsStoreTest, UnreadableFileIsNeverOverwritten)
{
    // Creates a folder at the path of the settings file itself, so the path exists but cannot be
    // read as a file.
    std::filesystem::create_directories(m_file);
    int reports = 0;
    CSettingsStore store(m_file);
    store.SetReportHook([&reports](const std::string&) { ++reports; });
    EXPECT_FALSE(store.CreateKey(HKCU, "A"));
    EXPECT_FALSE(store.SetValue(HKCU, "", "v", Text(REG_SZ, "x")));
    EXPECT_EQ(1, reports);
    EXPECT_TRUE(std::filesystem::is_directory(m_file));
}

TEST_F(CSettingsStoreTest, ConcurrentWritersLoseNothing)
{
    constexpr int threads = 4;
    constexpr int perThread = 25;
    {
        CSettingsStore store(m_file);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
        {
            // t is captured by value because the loop goes on changing it while the threads
            // already run.
            workers.emplace_back([&store, t]
            {
                const std::string key = "T" + std::to_string(t);
                // Results are not checked inside the threads; a failed or lost write shows up in
                // the count of 25 names per key at the end.
                store.CreateKey(HKCU, key);
                for (int i = 0; i < perThread; ++i)
                    store.SetValue(HKCU, key, "v" + std::to_string(i), Bytes(REG_DWORD, { std::uint8_t(i), 0, 0, 0 }));
            });
        }
        for (std::thread& w : workers)
            w.join();
    }
    CSettingsStore restarted(m_file);
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(size_t(perThread), restarted.GetValueNames(HKCU, "T" + std::to_string(t)).size()) << t;
}

TEST_F(CSettingsStoreTest, HandWrittenFileIsRead)
{
    // The two section lines name the same key: "%20" stands for a space, the trailing backslash is
    // dropped, and the later "a" therefore replaces the first. The last line has no line end and
    // must still be read.
    WriteFile(m_file,
              "; comment\r\n"
              "# another\r\n"
              "\r\n"
              "  [HKEY_CURRENT_USER\\Soft%20ware\\App\\]  \r\n"
              "\"a\"=sz:\"x\\ty\"\r\n"
              "\t\"b\"   =   dword:0x2a\r\n"
              "\"c\" = binary:00ff\r\n"
              "\"d\" = sz:hex:6869\r\n"
              "\"e\" = type11:hex:0102030405060708\r\n"
              "[HKEY_CURRENT_USER\\Soft ware\\App]\r\n"
              "\"a\" = sz:\"last wins\"");
    CSettingsStore store(m_file);
    CSettingsValue v;
    ASSERT_TRUE(store.GetValue(HKCU, "soft ware\\app", "a", &v));
    EXPECT_EQ(Text(REG_SZ, "last wins"), v);
    ASSERT_TRUE(store.GetValue(HKCU, "Soft ware\\App", "b", &v));
    // The number is stored low byte first in four bytes, so 0x2a gives 2A 00 00 00.
    EXPECT_EQ(Bytes(REG_DWORD, { 0x2A, 0, 0, 0 }), v);
    ASSERT_TRUE(store.GetValue(HKCU, "Soft ware\\App", "c", &v));
    EXPECT_EQ(Bytes(REG_BINARY, { 0, 0xFF }), v);
    ASSERT_TRUE(store.GetValue(HKCU, "Soft ware\\App", "d", &v));
    // Hex text is taken byte for byte: 68 69 gives 'h', 'i' with no zero added, while the quoted
    // form above does get one.
    EXPECT_EQ(Bytes(REG_SZ, { 'h', 'i' }), v);
    ASSERT_TRUE(store.GetValue(HKCU, "Soft ware\\App", "e", &v));
    // A type without a name of its own is written with its number, here 11, and keeps its eight
    // bytes.
    EXPECT_EQ(Bytes(11, { 1, 2, 3, 4, 5, 6, 7, 8 }), v);
}

TEST_F(CSettingsStoreTest, DefaultPathFollowsEnvironment)
{
    struct SavedVar
    {
        const char* name;
        std::string value;
        // An empty value alone could not tell a variable that was set to nothing from one that was
        // not set.
        bool set;
    };
    SavedVar saved[] = { { "SCHEMATIC_SETTINGS_FILE", "", false }, { "XDG_CONFIG_HOME", "", false }, { "HOME", "", false } };
    for (SavedVar& s : saved)
    {
        const char* v = std::getenv(s.name);
        s.set = v != nullptr;
        // Copied into a string because the pointer from getenv may no longer be valid once setenv
        // changes the variable.
        s.value = v != nullptr ? v : "";
    }

    ::setenv("HOME", "/home/someone", 1);
    ::unsetenv("SCHEMATIC_SETTINGS_FILE");
    ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
    EXPECT_EQ("/xdg/schematic/settings.ini", CSettingsStore::DefaultFilePath());
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    // A relative XDG_CONFIG_HOME counts as not set, so the path falls back to .config under HOME.
    EXPECT_EQ("/home/someone/.config/schematic/settings.ini", CSettingsStore::DefaultFilePath());
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ("/home/someone/.config/schematic/settings.ini", CSettingsStore::DefaultFilePath());
    ::setenv("SCHEMATIC_SETTINGS_FILE", "/tmp/x.ini", 1);
    EXPECT_EQ("/tmp/x.ini", CSettingsStore::DefaultFilePath());

    // The environment belongs to the whole process and later tests would see these values. The
    // checks above are EXPECT, not ASSERT, so a failed one still gets here.
    for (const SavedVar& s : saved)
    {
        if (s.set)
            ::setenv(s.name, s.value.c_str(), 1);
        else
            ::unsetenv(s.name);
    }
}
}
