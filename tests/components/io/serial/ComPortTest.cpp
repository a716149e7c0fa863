// COM Port over a pseudo-terminal: the component opens the pair's far end
// by its COM number and the test is the device at the near end.
#include "components/io/serial/ComPort.h"
#include "platform/serial/SerialPort.h"
#include "settings/AppSettings.h"
#include "tests/components/data/DataTestSupport.h"
#include "tests/components/io/DeviceTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace
{
// Input indexes of the COM port component. Their order must match the connector types passed to
// Fed in SetUp, from kPort at 0 to kNoNull at 13.
enum
{
    kPort, kBaud, kStopBit, kParity, kByteSize, kOpen, kClose, kData, kTerminator, kSend, kHex, kLog, kClear,
    kNoNull,
};

constexpr int kCom = 7;

// The component opens the slave end by its COM number while the test reads and writes the master
// end. Tests set the sources, fire inputs through Trigger and check the bytes on the line, the
// outputs and the log.
class ComPortTest : public CDataTest
{
protected:
    void SetUp() override
    {
        int slave = -1;
        char name[128] = {};
        ASSERT_EQ(0, openpty(&m_master, &slave, name, nullptr, nullptr));
        // The near end raw too: the bytes the test writes reach the port as
        // they are.
        termios t {};
        tcgetattr(m_master, &t);
        cfmakeraw(&t);
        tcsetattr(m_master, TCSANOW, &t);
        m_slave = slave;    // held so the line stays up between opens
        m_path = name;
        m_savedPorts = CAppSettings::Instance().m_serialPorts;
        // COM7 leads to the pseudo-terminal and COM9 to a path with no device. Any other number is
        // unmapped, which the failure cases use too.
        CAppSettings::Instance().m_serialPorts = CString("COM7=" + m_path + ";COM9=/nonexistent/tty9");
        m_pPort = Fed(586, { ConnInt, ConnInt, ConnInt, ConnInt, ConnInt, ConnTrigger, ConnTrigger, ConnString,
                             ConnInt, ConnTrigger, ConnBoolean, ConnBoolean, ConnTrigger, ConnBoolean });
        ASSERT_NE(nullptr, m_pPort);
        m_pCom = dynamic_cast<CInstComPortString*>(m_pPort);
        ASSERT_NE(nullptr, m_pCom);
        In(kPort)->m_int = kCom;
        In(kBaud)->m_int = 9600;
        In(kByteSize)->m_int = 8;
        // -1 means no terminator, so each byte is delivered by itself. Tests that want lines set
        // another value before Open.
        In(kTerminator)->m_int = -1;
        In(kLog)->m_bool = true;
        // A switch such as log, hex or no-null is taken over when its input fires; setting the
        // source alone isn't enough. With the log on from here, later tests can check it.
        Trigger(kLog);
    }
    void TearDown() override
    {
        CAppSettings::Instance().m_serialPorts = m_savedPorts;
        // The descriptors start at -1, so a SetUp that failed at openpty closes nothing here.
        if (m_slave >= 0)
            close(m_slave);
        if (m_master >= 0)
            close(m_master);
    }

    void Trigger(int input) { m_pPort->L2R_TriggerId(Id(), input); }
    void Open()
    {
        Trigger(kOpen);
        ASSERT_TRUE(m_pCom->IsOpen()) << Log();
    }
    std::string Log() { return PullText(m_pPort, 3).Std(); }

    // Reads what the port wrote until count bytes came or a second passed.
    std::string ReadFar(size_t count)
    {
        std::string bytes;
        while (bytes.size() < count)
        {
            pollfd p { m_master, POLLIN, 0 };
            // The 1000 ms apply to each wait anew, so reading ends after a second of silence, not
            // a second after the call.
            if (poll(&p, 1, 1000) <= 0)
                break;
            char buffer[256];
            // One read may bring more than count bytes. The surplus is kept, so an unexpected
            // extra byte in the same read makes the comparison fail.
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        return bytes;
    }
    void WriteFar(const std::string& bytes)
    {
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(m_master, bytes.data(), bytes.size()));
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    CString m_savedPorts;
    CInst* m_pPort = nullptr;
    CInstComPortString* m_pCom = nullptr;
};

// One text to send and what it should become. The wire is a std::string because it may contain
// zero bytes, which a plain C string would end at.
struct SendCase
{
    const char* name;
    bool hex;
    bool noNull;
    const char* data;
    std::string wire;       // the bytes the far end reads
    const char* logLine;
};
void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class ComPortSendTest : public ComPortTest, public ::testing::WithParamInterface<SendCase>
{
};

TEST_P(ComPortSendTest, WritesTheBytesOfTheTextAndLogsThem)
{
    const SendCase& c = GetParam();
    Open();
    In(kHex)->m_bool = c.hex;
    In(kNoNull)->m_bool = c.noNull;
    Trigger(kHex);
    Trigger(kNoNull);
    In(kData)->m_text = c.data;
    Trigger(kSend);
    EXPECT_EQ(c.wire, ReadFar(c.wire.size()));
    // The log line is waited for separately because it may appear only while events are drained,
    // after the bytes have already arrived.
    EXPECT_TRUE(DrainUntil([&] { return Log().find(c.logLine) != std::string::npos; })) << Log();
}

// Plain text goes out with a closing zero byte that the log doesn't count: "AB" is three bytes on
// the wire but "Sent 2 bytes". Hex text never gets that byte, whatever the no-null switch says. It
// is read in pairs: "414" gives 0x41 and drops the last 4, and "4G42" gives 0 for the bad pair,
// then 0x42, 'B'.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComPortSendTest,
    ::testing::Values(
        SendCase { "TextGetsItsZeroByte", false, false, "AB", std::string("AB\0", 3), "Sent 2 bytes : \"AB\"\r\n" },
        SendCase { "NoNullDropsTheZeroByte", false, true, "AB", "AB", "Sent 2 bytes : \"AB\"\r\n" },
        SendCase { "HexPairs", true, false, "48656C6C6F", "Hello", "Sent 5 bytes of hex : \"48656C6C6F\"\r\n" },
        SendCase { "HexOddDigitIsDropped", true, false, "414", "A", "Sent 1 bytes of hex : \"414\"\r\n" },
        SendCase { "HexBadPairIsZero", true, false, "4G42", std::string("\0B", 2),
                   "Sent 2 bytes of hex : \"4G42\"\r\n" },
        SendCase { "HexIgnoresNoNull", true, true, "00FF", std::string("\0\xFF", 2),
                   "Sent 2 bytes of hex : \"00FF\"\r\n" }),
    [](const ::testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

// Reads In each time it fires (one drain may deliver several events).
class CInRecorder : public CTestSink
{
public:
    using CTestSink::CTestSink;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override
    {
        // The base class still records the event, so the tests can count triggers as well as
        // texts. Only input 0 carries text; input 1 is a bare trigger.
        CTestSink::L2R_TriggerId(triggerId, inIndex);
        if (inIndex == 0)
            m_texts.push_back(GetInputConnector(0)->R2L_GetString(triggerId).Std());
    }
    std::vector<std::string> m_texts;
};

// What the far end sends and the texts expected from it, one entry per event. The log line is
// checked for presence only, so it need not be the only one.
struct ReceiveCase
{
    const char* name;
    int terminator;     // -1: none
    bool hex;
    std::string wire;   // what the far end sends
    std::vector<std::string> texts;     // In, event by event
    const char* logLine;
};
void PrintTo(const ReceiveCase& c, std::ostream* os) { *os << c.name; }

class ComPortReceiveTest : public ComPortTest, public ::testing::WithParamInterface<ReceiveCase>
{
};

TEST_P(ComPortReceiveTest, DeliversTextEventByEvent)
{
    const ReceiveCase& c = GetParam();
    auto* pSink = s.Add<CInRecorder>(s.MakeKind({ ConnString, ConnTrigger }, {}, 902));
    Link(m_pPort, 1, pSink, 0);
    Link(m_pPort, 2, pSink, 1);
    // The terminator and the hex switch are set before Open, so they hold from the first byte on.
    In(kTerminator)->m_int = c.terminator;
    In(kHex)->m_bool = c.hex;
    Trigger(kHex);
    Open();
    WriteFar(c.wire);
    EXPECT_TRUE(DrainUntil([&] { return pSink->m_texts.size() >= c.texts.size(); }));
    // The wait above ends at the expected number of texts; this extra time lets a surplus event
    // turn up and fail the comparison.
    DrainFor(50);
    EXPECT_EQ(c.texts, pSink->m_texts);
    // Every In comes with an Out.
    EXPECT_EQ(2 * c.texts.size(), pSink->m_triggers.size());
    EXPECT_NE(std::string::npos, Log().find(c.logLine)) << Log();
}

// A terminator ends the line even when nothing came before it, so "A\r\r" gives "A" and then an
// empty text. In hex mode the terminator is still matched against the raw byte: "AB\n" with
// terminator 10 gives "4142".
INSTANTIATE_TEST_SUITE_P(
    Cases, ComPortReceiveTest,
    ::testing::Values(
        ReceiveCase { "EveryByteWithoutTerminator", -1, false, "AB", { "A", "B" }, "Received 1 byte : \"B\"\r\n" },
        ReceiveCase { "LineEndedByTerminator", 13, false, "x\r", { "x" }, "Received 1 byte : \"x\"\r\n" },
        ReceiveCase { "TerminatorIsDropped", 13, false, "AB\r", { "AB" }, "Received 2 bytes : \"AB\"\r\n" },
        ReceiveCase { "TwoTerminatorsGiveAnEmptyText", 13, false, "A\r\r", { "A", "" },
                      "Received 0 bytes : \"\"\r\n" },
        ReceiveCase { "HexByte", -1, true, "A", { "41" }, "Received 1 byte of hex : \"41\"\r\n" },
        ReceiveCase { "HexLine", 10, true, "AB\n", { "4142" }, "Received 2 bytes of hex : \"4142\"\r\n" }),
    [](const ::testing::TestParamInfo<ReceiveCase>& info) { return std::string(info.param.name); });

struct LongLineCase
{
    const char* name;
    int32_t lineLimit;
    int terminator;
    bool hex;
    std::string wire;
    std::vector<std::string> texts;
    int notes;      // how often the log says a line was cut
};
void PrintTo(const LongLineCase& c, std::ostream* os) { *os << c.name; }

class ComPortLongLineTest : public ComPortTest, public ::testing::WithParamInterface<LongLineCase>
{
};

// A line keeps at most "COM Line Limit" bytes (one that never ended grew
// without bound); the rest up to its terminator is dropped, said once while
// the port is open.
TEST_P(ComPortLongLineTest, KeepsTheHeadOfTheLineAndSaysItOnce)
{
    const LongLineCase& c = GetParam();
    const int32_t saved = CAppSettings::Instance().m_comLineMaxBytes;
    CAppSettings::Instance().m_comLineMaxBytes = c.lineLimit;
    auto* pSink = s.Add<CInRecorder>(s.MakeKind({ ConnString, ConnTrigger }, {}, 902));
    Link(m_pPort, 1, pSink, 0);
    In(kTerminator)->m_int = c.terminator;
    In(kHex)->m_bool = c.hex;
    Trigger(kHex);
    Open();
    // Put back before a single byte is sent, so the test also shows that the port uses the limit
    // in force when it was opened.
    CAppSettings::Instance().m_comLineMaxBytes = saved;
    WriteFar(c.wire);
    EXPECT_TRUE(DrainUntil([&] { return pSink->m_texts.size() >= c.texts.size(); }));
    DrainFor(50);
    EXPECT_EQ(c.texts, pSink->m_texts);
    int notes = 0;
    const std::string log = Log();
    // Each search starts one character past the last hit, so every occurrence of the note is
    // counted.
    for (size_t at = log.find("A line longer than"); at != std::string::npos; at = log.find("A line longer than", at + 1))
        notes++;
    EXPECT_EQ(c.notes, notes) << log;
    if (c.notes)
    {
        EXPECT_NE(std::string::npos, log.find("(setting \"COM Line Limit\")")) << log;
    }
}

// With a limit of 4, "ABCD" fits exactly and no note is logged, while "ABCDEFGH" loses its last
// four bytes. A cut line doesn't spoil the next: "MN" arrives whole after two long ones. The limit
// counts received bytes, not hex digits, so a limit of 2 leaves the four digits "4142".
INSTANTIATE_TEST_SUITE_P(
    Cases, ComPortLongLineTest,
    ::testing::Values(
        LongLineCase { "LineAtTheLimit", 4, 13, false, "ABCD\r", { "ABCD" }, 0 },
        LongLineCase { "LongLineKeepsItsHead", 4, 13, false, "ABCDEFGH\r", { "ABCD" }, 1 },
        LongLineCase { "TwoLongLinesAreSaidOnce", 4, 13, false, "ABCDEF\rGHIJKL\rMN\r", { "ABCD", "GHIJ", "MN" }, 1 },
        LongLineCase { "HexCountsBytesNotDigits", 2, 10, true, "ABC\n", { "4142" }, 1 },
        LongLineCase { "ALineThatNeverEnds", 16, 13, false, std::string(5000, 'x') + "\r", { std::string(16, 'x') },
                       1 }),
    [](const ::testing::TestParamInfo<LongLineCase>& info) { return std::string(info.param.name); });

// Log on and a byte at a time: the log (about 22 bytes a byte received) keeps
// its newest lines within "Log Size Limit", said once at its head.
TEST_F(ComPortTest, TheLogKeepsItsNewestLinesWithinItsLimit)
{
    const int32_t saved = CAppSettings::Instance().m_deviceLogMaxBytes;
    CAppSettings::Instance().m_deviceLogMaxBytes = 2000;
    Open();
    std::string wire;
    for (int i = 0; i < 600; i++)
        wire += static_cast<char>('a' + i % 26);
    // The other bytes are all lower case, so finding "Z" in the log means that the last byte has
    // been handled. The 601 lines of 23 bytes come to 13823, far above the limit of 2000.
    wire += "Z";
    WriteFar(wire);
    EXPECT_TRUE(DrainUntil([&] { return Log().find("\"Z\"") != std::string::npos; })) << Log().size();
    // Unlike the line limit, this one stays lowered until all bytes are logged, since the log is
    // trimmed as it grows.
    CAppSettings::Instance().m_deviceLogMaxBytes = saved;
    const std::string log = Log();
    EXPECT_LE(log.size(), 2000u);
    EXPECT_EQ(0u, log.find("(Older log lines were dropped"));
    // First and last hit at the same place means the note is there exactly once, however often
    // lines were dropped.
    EXPECT_EQ(log.find("Older log lines"), log.rfind("Older log lines"));
    // The note is followed directly by a complete line, so old text is dropped in whole lines and
    // never from the middle of one.
    EXPECT_NE(std::string::npos, log.find(")\r\nReceived 1 byte : \"")) << log.substr(0, 300);
    // Clear empties it, the note too.
    Trigger(kClear);
    EXPECT_EQ("", Log());
}

TEST_F(ComPortTest, QueuedMessagesGoOutInTheOrderTheyWereSent)
{
    Open();
    // Without this each text would bring its zero byte along and the far end would not read a
    // plain "1234".
    In(kNoNull)->m_bool = true;
    Trigger(kNoNull);
    for (const char* text : { "1", "2", "3", "4" })
    {
        In(kData)->m_text = text;
        Trigger(kSend);
    }
    EXPECT_EQ("1234", ReadFar(4));
}

TEST_F(ComPortTest, AFullQueueRefusesTheSendAndLogsIt)
{
    const int saved = CAppSettings::Instance().m_comSendQueueLimit;
    CAppSettings::Instance().m_comSendQueueLimit = 2;
    // A line nobody reads fills up; then the queue does.
    Open();
    In(kData)->m_text = CString(std::string(4000, 'x'));
    // Nobody reads the master end, so the system's buffer fills first, then the queue of two. The
    // loop stops at the first refusal; 200 rounds is only a bound in case none comes.
    for (int i = 0; i < 200 && Log().find("Send queue full") == std::string::npos; ++i)
        Trigger(kSend);
    CAppSettings::Instance().m_comSendQueueLimit = saved;
    EXPECT_NE(std::string::npos, Log().find("Send queue full: data not sent\r\n"));
    // The refused text was not added, so the queue never grows past its limit.
    EXPECT_LE(m_pCom->QueuedCount(), 2u);
    // Close does not wait for the full line.
    Trigger(kClose);
    EXPECT_FALSE(m_pCom->IsOpen());
}

// One set of port settings that must not open, with the log line that tells at which stage it
// failed.
struct OpenFailureCase
{
    const char* name;
    int port;
    int baud;
    int stopBits;
    int parity;
    int byteSize;
    const char* logLine;
};
void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.name; }

class ComPortOpenFailureTest : public ComPortTest, public ::testing::WithParamInterface<OpenFailureCase>
{
};

TEST_P(ComPortOpenFailureTest, LogsItLeavesThePortClosedAndFree)
{
    const OpenFailureCase& c = GetParam();
    CTestSink* pSink = Sink(1);
    Link(m_pPort, 0, pSink, 0);
    In(kPort)->m_int = c.port;
    In(kBaud)->m_int = c.baud;
    In(kStopBit)->m_int = c.stopBits;
    In(kParity)->m_int = c.parity;
    In(kByteSize)->m_int = c.byteSize;
    Trigger(kOpen);
    EXPECT_FALSE(m_pCom->IsOpen());
    EXPECT_FALSE(PullBool(m_pPort, 0));
    // A failed open is reported in the log alone; the open output stays false and doesn't fire.
    EXPECT_EQ(0, pSink->Count());
    EXPECT_NE(std::string::npos, Log().find(c.logLine)) << Log();
    // Nothing holds the device: the right settings open it.
    In(kPort)->m_int = kCom;
    In(kBaud)->m_int = 9600;
    In(kStopBit)->m_int = 0;
    In(kParity)->m_int = 0;
    In(kByteSize)->m_int = 8;
    Open();
}

// The first two fail to reach a device and log the COM number. The other four name the working
// port and differ from good settings in one value each, so the configuration message can only come
// from that value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComPortOpenFailureTest,
    ::testing::Values(OpenFailureCase { "UnmappedNumber", 3, 9600, 0, 0, 8, "COM3:Failed\r\n" },
                      OpenFailureCase { "MissingDevice", 9, 9600, 0, 0, 8, "COM9:Failed\r\n" },
                      OpenFailureCase { "UnknownBaud", kCom, 12345, 0, 0, 8, "Failed to set configuration for port\r\n" },
                      OpenFailureCase { "BadParity", kCom, 9600, 0, 5, 8, "Failed to set configuration for port\r\n" },
                      OpenFailureCase { "BadStopBits", kCom, 9600, 3, 0, 8, "Failed to set configuration for port\r\n" },
                      OpenFailureCase { "BadByteSize", kCom, 9600, 0, 0, 9, "Failed to set configuration for port\r\n" }),
    [](const ::testing::TestParamInfo<OpenFailureCase>& info) { return std::string(info.param.name); });

TEST_F(ComPortTest, OpenFiresOpenAndCloseLogsTheRoundTrip)
{
    CTestSink* pSink = Sink(1);
    Link(m_pPort, 0, pSink, 0);
    Open();
    EXPECT_TRUE(PullBool(m_pPort, 0));
    Trigger(kOpen);     // already open: nothing
    Trigger(kClose);
    EXPECT_FALSE(PullBool(m_pPort, 0));
    // One event for opening and one for closing; the second open trigger adds none.
    EXPECT_EQ(2, pSink->Count());
    Trigger(kClose);
    Trigger(kSend);
    // The last two lines come from closing and sending on a port that is already closed: both are
    // logged and otherwise have no effect.
    EXPECT_EQ("COM7:Open\r\nCOM7:Closed\r\nNo COM port open\r\nCannot send data as port is not open\r\n", Log());
    Trigger(kClear);
    EXPECT_EQ("", Log());
}

TEST_F(ComPortTest, APortInUseIsRefused)
{
    Open();
    // This list ends at kLog, so the second component has no source for kClear or kNoNull.
    CInst* pOther = Fed(586, { ConnInt, ConnInt, ConnInt, ConnInt, ConnInt, ConnTrigger, ConnTrigger, ConnString,
                               ConnInt, ConnTrigger, ConnBoolean, ConnBoolean });
    // In now refers to the second component's sources, so the port number has to be set again. The
    // log is switched on before the open, or the failure would leave no line to check.
    In(kPort)->m_int = kCom;
    In(kLog)->m_bool = true;
    pOther->L2R_TriggerId(Id(), kLog);
    pOther->L2R_TriggerId(Id(), kOpen);
    EXPECT_FALSE(dynamic_cast<CInstComPortString*>(pOther)->IsOpen());
    EXPECT_EQ("COM7:Failed\r\n", PullText(pOther, 3).Std());
}

TEST_F(ComPortTest, DisableClosesAndEnableLeavesItClosed)
{
    Open();
    m_pPort->Disable();
    EXPECT_FALSE(m_pCom->IsOpen());
    m_pPort->Enable();
    EXPECT_FALSE(m_pCom->IsOpen());
    // Opening again works, which shows that Disable released the device and that Enable left the
    // component usable.
    Open();
}

TEST_F(ComPortTest, PortsListsTheMappedNumbersWhoseDeviceExists)
{
    // Entries may be separated by a line break or a semicolon, and "com" may be lower case. COM9
    // is left out because its device doesn't exist, and COMx because it has no number, though its
    // device does exist. Two numbers may share one device.
    CAppSettings::Instance().m_serialPorts = CString("com2=" + m_path + "\nCOM9=/nonexistent\nCOMx=/dev/null;COM7="
                                                     + m_path);
    // Output 4 is read without opening the port, so the list doesn't depend on an open one.
    IntVector* pPorts = m_pPort->GetOutputAt(4)->R2L_GetIntArray(Id());
    ASSERT_NE(nullptr, pPorts);
    EXPECT_EQ((IntVector { 2, 7 }), *pPorts);
}
}
