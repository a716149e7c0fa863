// System Folders, Time, MAC Address, Find Files, Shell Execute (real
// processes) and the default handler (GIO, pointed by a temporary XDG
// folder at a program that records its argument).
#include "DataTestSupport.h"
#include "SystemTestSupport.h"

#include "components/data/InstShell.h"
#include "components/data/InstSystemInfo.h"
#include "platform/thread/MainLoop.h"
#include "settings/AppSettings.h"

#include <chrono>
#include <cstdlib>

namespace
{

// These tests drive the system components as a schematic would: feeds set with In(n) hold the
// input values, L2R_TriggerId starts the work, and the results are pulled back or counted as
// triggers in a CTestSink. In(n) means the feeds of the latest Fed call, so a second Fed in one
// test redirects it. Much of the work is real: files in a CScratchFolder that goes away with the
// test, child processes, and a GIO handler chosen through environment variables. Where an expected
// value depends on the computer, it is taken from the system or bounded, not written as a literal.
TEST_F(CDataTest, SystemFoldersAnnouncesItselfAfterLoadAndAnswersItsFolders)
{
    s.Synth().SetLoading(true);
    CInst* pFolders = Fed(544, { ConnInt });
    s.Synth().SetLoading(false);
    CTestSink* pSink = Sink(3, ConnString);
    for (int i = 0; i < 3; i++)
        Link(pFolders, i, pSink, i);
    s.Synth().RunAfterLoad();
    EXPECT_EQ((std::vector<int> { 0, 1, 2 }), pSink->Inputs());
    // The first member of a recorded trigger is its id; the same id on the first and last shows
    // that the three outputs belong to one announcement.
    EXPECT_EQ(pSink->m_triggers[0].first, pSink->m_triggers[2].first) << "one id on all three";

    // -1 is a value outside the shell's folder numbers and selects the install folder on output 2.
    In(0)->m_int = -1;
    EXPECT_STREQ(GetInstallFolder().GetString(), PullText(pFolders, 2).GetString());
    In(0)->m_int = 0x7777;                          // unknown to the shell
    // The pull before this one gave the install folder, so empty text also shows that an older
    // answer is not kept.
    EXPECT_TRUE(PullText(pFolders, 2).IsEmpty());
    In(0)->m_int = CSIDL_PERSONAL;
    // Output 0 is compared with output 2, not with a literal path, because the personal folder
    // depends on the user running the tests.
    EXPECT_STREQ(PullText(pFolders, 0).GetString(), PullText(pFolders, 2).GetString());
}

TEST_F(CDataTest, TimeSavesItsEightFieldsInOrderAndIgnoresItsOwnId)
{
    CInst* pTime = Make(484);
    // weekday, day, month, year, hour, minute, second, milliseconds
    Bytes record = { 0, 0, 0, 0, 0 };               // x, y, empty caption
    // Each field goes in as 16 bits, low byte first: 2023 is 0x07E7 and is stored as E7 07.
    for (int16_t v : { 0, 24, 12, 2023, 23, 59, 58, 999 })
    {
        record.push_back(static_cast<uint8_t>(v & 0xFF));
        record.push_back(static_cast<uint8_t>(v >> 8));
    }
    LoadRecord(pTime, record, 131);
    const int expected[] = { 0, 24, 12, 2023, 23, 59, 58, 999 };
    // No trigger has been sent yet, so these pulls must give the loaded values and not the current
    // time.
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(expected[i], PullInt(pTime, i)) << "output " << i;

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        pTime->SaveData(ar);
    }
    // Eight fields of two bytes each; the position and caption bytes put in front of the loaded
    // record are not part of what SaveData writes.
    EXPECT_EQ(16u, file.GetLength());

    CTestSink* pSink = Sink();
    Link(pTime, 0, pSink, 0);
    pTime->L2R_TriggerId(Id(), 0);
    ASSERT_EQ(1, pSink->Count());
    // The component's own output id comes back as an input, as in a schematic wired in a loop. It
    // has to be dropped, or such a loop would trigger itself without end.
    pTime->L2R_TriggerId(pSink->m_triggers[0].first, 0);   // fed back
    EXPECT_EQ(1, pSink->Count());
    // Output 3 is the year. It was loaded as 2023, so a later year proves that the trigger
    // replaced the stored time with the clock's.
    EXPECT_GE(PullInt(pTime, 3), 2024);
}

TEST_F(CDataTest, HardDiskSerialIsTheRootVolumesInUpperCaseHexAndAlwaysTriggers)
{
    CInst* pSerial = Make(531);
    CTestSink* pSink = Sink();
    Link(pSerial, 0, pSink, 0);
    pSerial->L2R_TriggerId(Id(), 0);
    // The serial cannot have changed since the first trigger, yet a second output is expected: the
    // component does not suppress equal values.
    pSerial->L2R_TriggerId(Id(), 0);
    EXPECT_EQ(2, pSink->Count());
    uint32_t serial = 0;
    // Some file systems report no serial. The test then ends early, since std::stoul throws on
    // empty text and there is no first digit to look at.
    if (!GetVolumeSerial("/", &serial))
    {
        EXPECT_TRUE(PullText(pSerial).IsEmpty()) << "no serial: the empty text";
        return;
    }
    const std::string text = PullText(pSerial).Std();
    EXPECT_EQ(serial, std::stoul(text, nullptr, 16));
    EXPECT_NE('0', text[0]) << "no leading zeros";
    // std::stoul accepts either case, so the comparison of numbers above would let lower-case
    // digits through; this search does not.
    EXPECT_EQ(std::string::npos, text.find_first_not_of("0123456789ABCDEF")) << text;
}

TEST(MacAddress, IsFormattedAndListedOnce)
{
    const CHardwareAddress a { 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E };
    const CHardwareAddress b { 0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01 };
    // The repeated address is dropped and the others keep the order in which they were first
    // given.
    EXPECT_STREQ("00-1A-2B-3C-4D-5E,DE-AD-BE-EF-00-01", FormatHardwareAddresses({ a, b, a }).GetString());
    EXPECT_TRUE(FormatHardwareAddresses({}).IsEmpty());

    // The folder imitates the system's list of network interfaces: one subfolder for each, holding
    // a text file with its address.
    CScratchFolder net;
    net.Write("eth0/address", "00:1a:2b:3c:4d:5e\n");
    net.Write("lo/address", "00:00:00:00:00:00\n");
    net.Write("ib0/address", "80:00:02:08:fe:80:00:00\n");     // not six bytes
    net.Write("wlan0/address", "00:1a:2b:3c:4d:5e\n");
    // The loopback's zeros and the eight-byte address are left out, and the two remaining
    // interfaces share one address. The result is therefore the same in whatever order the folder
    // is read.
    EXPECT_STREQ("00-1A-2B-3C-4D-5E", FormatHardwareAddresses(ListHardwareAddressesIn(net.Path())).GetString());
}

TEST_F(CDataTest, FindFilesListsDotEntriesAndMatchesItsPattern)
{
    CScratchFolder folder;
    folder.Write("a.txt", "1");
    folder.Write("b.TXT", "2");
    folder.Write("noext", "3");
    folder.Write("sub/c.txt", "4");
    CInst* pFind = Fed(271, { ConnString });
    CTestSink* pSink = Sink(3);
    for (int i = 0; i < 3; i++)
        Link(pFind, i, pSink, i);

    // The pattern uses backslashes, and *.* also has to match a name without a dot, as it does on
    // Windows.
    In(0)->m_text = folder.SystemPath() + "\\*.*";
    pFind->L2R_TriggerId(Id(), 1);
    EXPECT_EQ((std::vector<int> { 0, 1, 2 }), pSink->Inputs());
    StringVector* pNames = pFind->GetOutputAt(0)->R2L_GetStringArray(Id());
    ASSERT_NE(nullptr, pNames);
    std::vector<std::string> names;
    for (const CString& name : *pNames)
        names.push_back(name.Std());
    // The subfolder is listed by name but c.txt inside it is not, so the search does not descend.
    // The exact comparison also fixes the order.
    EXPECT_EQ((std::vector<std::string> { ".", "..", "a.txt", "b.TXT", "noext", "sub" }), names);
    EXPECT_EQ(6, PullInt(pFind, 1));
    // Each name is followed by a line break, the last one included.
    EXPECT_STREQ(".\r\n..\r\na.txt\r\nb.TXT\r\nnoext\r\nsub\r\n", PullText(pFind, 0).GetString());

    In(0)->m_text = folder.SystemPath() + "\\*.txt";
    pFind->L2R_TriggerId(Id(), 1);
    // a.txt and b.TXT match because case is ignored; the dot entries and the nested c.txt do not.
    EXPECT_EQ(2, PullInt(pFind, 1));
    In(0)->m_text = folder.SystemPath("missing") + "\\*.*";
    pFind->L2R_TriggerId(Id(), 1);
    EXPECT_EQ(0, PullInt(pFind, 1));
    // Three searches with three linked outputs give nine triggers, those of the missing folder
    // included.
    EXPECT_EQ(9, pSink->Count()) << "triggers also when nothing matches";
}

// Wires the component for the tests below: input 0 is the path, 1 the arguments, 2 the trigger and
// 3 the background switch. Output 0, Done, is counted by m_pDone.
class ShellExecuteTest : public CDataTest
{
protected:
    void SetUp() override
    {
        m_pShell = Fed(286, { ConnString, ConnString, ConnTrigger, ConnBoolean });
        m_pDone = Sink();
        Link(m_pShell, 0, m_pDone, 0);
    }

    CInst* m_pShell = nullptr;
    CTestSink* m_pDone = nullptr;
    CScratchFolder m_folder;
};

TEST_F(ShellExecuteTest, RunsAProgramWhosePathHoldsASpaceWithArgumentsButNoShell)
{
    // Writes each argument on a line into its own folder, after a pause:
    // Done must wait for the end of its output.
    m_folder.Write("my tools/record args.sh",
                   "#!/bin/sh\nsleep 0.2\nfor a in \"$@\"; do echo \"$a\"; done > \"args.txt\"\necho finished\n", true);
    In(0)->m_text = m_folder.SystemPath("my tools/record args.sh");
    // Quotes group words and are removed, giving "a b" and "c&d". $HOME and ;ls must arrive as
    // written, since a shell would expand the one and run the other.
    In(1)->m_text = "'a b' \"c&d\" $HOME ;ls";
    m_pShell->L2R_TriggerId(Id(), 2);
    // The script sleeps first, so a count of one directly after the call shows that the trigger
    // returned only when the program had ended.
    EXPECT_EQ(1, m_pDone->Count());
    // The script writes to a relative name; finding the file beside it proves which working folder
    // it was given.
    EXPECT_EQ("a b\nc&d\n$HOME\n;ls\n", m_folder.Read("my tools/args.txt")) << "run in its own folder";
}

TEST_F(ShellExecuteTest, InTheBackgroundDoneComesAtOnceAndTheChildRunsOn)
{
    m_folder.Write("slow.sh", "#!/bin/sh\nsleep 0.3\necho late > \"$1\"\n", true);
    In(0)->m_text = m_folder.SystemPath("slow.sh");
    In(1)->m_text = (m_folder / "late.txt").c_str();
    In(3)->m_bool = true;
    const auto start = std::chrono::steady_clock::now();
    m_pShell->L2R_TriggerId(Id(), 2);
    // The script sleeps for 300 ms, so a call that waited for it could not return within 250 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_EQ(1, m_pDone->Count());
    EXPECT_FALSE(std::filesystem::exists(m_folder / "late.txt"));
    // Polls for at most about two seconds. It waits for content, not for existence, because the
    // shell creates the file before echo writes to it; Read gives empty text for a missing file.
    for (int i = 0; i < 200 && m_folder.Read("late.txt").empty(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ("late\n", m_folder.Read("late.txt"));
}

// A program that never ran is not done: no Done, and the log says why.
TEST_F(ShellExecuteTest, AProgramThatCannotStartOrUnbalancedArgumentsGiveNoDoneButTheReason)
{
    m_folder.Write("never.sh", "#!/bin/sh\ntouch ran\n", true);
    const struct
    {
        const char* name;
        CString path;
        const char* arguments;
        const char* reason;
    } cases[] = {
        { "missing program", m_folder.SystemPath("missing program"), "", "cannot start" },
        { "unbalanced quote", m_folder.SystemPath("never.sh"), "'unbalanced", "do not parse" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        In(0)->m_text = c.path;
        In(1)->m_text = c.arguments;
        ::testing::internal::CaptureStderr();
        // The capture encloses just this call, and it must be collected before the next round
        // because googletest allows one stderr capture at a time.
        m_pShell->L2R_TriggerId(Id(), 2);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, log.find("Shell Execute: ")) << log;
        EXPECT_NE(std::string::npos, log.find(c.reason)) << log;
    }
    EXPECT_EQ(0, m_pDone->Count());
    // The script would have left this file in its working folder, so its absence shows that
    // arguments which do not parse prevent the start altogether.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "ran"));
}

// Done comes when the program ends, though a process it left running still
// holds its output open; what it wrote is read to the end first.
TEST_F(ShellExecuteTest, DoneComesWhenTheProgramEndsThoughItsChildHoldsTheOutput)
{
    m_folder.Write("leaves.sh", "#!/bin/sh\nsleep 30 &\necho started\n", true);
    auto* pShell = dynamic_cast<CInstShellExecute*>(m_pShell);
    ASSERT_NE(nullptr, pShell);
    const auto start = std::chrono::steady_clock::now();
    bool started = false;
    // The background sleep inherits the output pipe, so reading until end of file would last 30
    // seconds. The text must still be complete when the program itself ends.
    EXPECT_STREQ("started\n", pShell->RunProcess(m_folder.SystemPath("leaves.sh"), "", false, &started).GetString());
    EXPECT_TRUE(started);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << "well before the child's 30 s";
}

// Output past the "Shell Output Limit" is read and dropped, said once; the
// program runs to its end.
TEST_F(ShellExecuteTest, OutputPastTheLimitIsDroppedAndSaidOnce)
{
    CAppSettings& settings = CAppSettings::Instance();
    // The settings object is shared by the whole process, so the old limit is kept and put back
    // after the run.
    const int32_t saved = settings.m_shellMaxOutputBytes;
    settings.m_shellMaxOutputBytes = 1000;
    m_folder.Write("chatty.sh", "#!/bin/sh\nhead -c 3000000 /dev/zero | tr '\\0' x\ntouch finished\n", true);
    auto* pShell = dynamic_cast<CInstShellExecute*>(m_pShell);
    ASSERT_NE(nullptr, pShell);
    bool started = false;
    ::testing::internal::CaptureStderr();
    const CString output = pShell->RunProcess(m_folder.SystemPath("chatty.sh"), "", false, &started);
    const std::string log = ::testing::internal::GetCapturedStderr();
    settings.m_shellMaxOutputBytes = saved;
    EXPECT_EQ(CString(std::string(1000, 'x')), output);
    // Three million bytes are far more than a pipe holds. If reading stopped at the limit, the
    // program would block on its output and never create this file.
    EXPECT_TRUE(std::filesystem::exists(m_folder / "finished"));
    const size_t said = log.find("wrote more than 1000 bytes");
    EXPECT_NE(std::string::npos, said) << log;
    // The search resumes one character after the first hit, so it finds only a second message.
    EXPECT_EQ(std::string::npos, log.find("wrote more than", said + 1)) << "once";
}

// GIO's handler for https and for plain text is a script that appends its
// one argument to a file. The environment is set before GIO first looks.
class DefaultHandlerTest : public CDataTest
{
protected:
    void SetUp() override
    {
        InitMainThread();
        // Each call appends the number of arguments, a bar and the first argument. A text split
        // into several arguments would therefore show a count other than 1.
        const std::string recorder = m_home.Write(
            "bin/recorder", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"" + (m_home / "opened.txt") + "\"\n", true);
        m_home.Write("data/applications/recorder.desktop",
                     "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder +
                         " %u\nMimeType=x-scheme-handler/https;text/plain;\n");
        m_home.Write("config/mimeapps.list",
                     "[Default Applications]\nx-scheme-handler/https=recorder.desktop\ntext/plain=recorder.desktop\n");
        setenv("XDG_DATA_HOME", (m_home / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / "config").c_str(), 1);
        // This folder is never created, so handlers configured for the whole system do not take
        // part.
        setenv("XDG_CONFIG_DIRS", (m_home / "none").c_str(), 1);
    }

    // The handler is started without waiting for it, so the main loop runs until enough complete
    // lines are there, for at most five seconds. On a timeout the text read so far is returned and
    // the caller's checks fail.
    std::string WaitForLines(size_t count)
    {
        std::string text;
        RunMainLoopUntil([&] {
            text = m_home.Read("opened.txt");
            return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= count;
        }, 5000);
        return text;
    }

    CScratchFolder m_home;
};

TEST_F(DefaultHandlerTest, WebUrlAndOpenHandOneArgumentToTheDefaultHandler)
{
    CInst* pWeb = Fed(455, { ConnString });
    // The space, ampersand, semicolon and $HOME would each be acted on by a shell; here they are
    // just part of one address.
    In(0)->m_text = "https://example.com/a b?x=1&y=2;rm -rf $HOME";
    pWeb->L2R_TriggerId(Id(), 1);
    std::string text = WaitForLines(1);
    // The comparison stops before the space, so the test does not depend on how that character is
    // encoded on the way.
    EXPECT_EQ(0u, text.find("1|https://example.com/a"));
    EXPECT_NE(std::string::npos, text.find("x=1&y=2;rm")) << text;

    const std::string document = m_home.Write("docs/note one.txt", "hello\n");
    CInst* pShell = Fed(286, { ConnString, ConnString });
    In(0)->m_text = "open";
    In(1)->m_text = m_home.SystemPath("docs/note one.txt");
    pShell->L2R_TriggerId(Id(), 2);
    // The recorder appends, so the line from the web address is still there and the document's is
    // the second.
    text = WaitForLines(2);
    // GIO hands a local document over as its path, one argument.
    EXPECT_NE(std::string::npos, text.find("1|" + document + "\n")) << text;
}

}
