// The Quorlap link over the simulated board: the decoder's table, the
// request gate's time-outs, message pieces in both directions, refused
// numbers, the reader's stop and reports a device may send in any shape.
#include "components/io/quorlap/VelmoraDevice.h"
#include "platform/hid/SimulatedQuorlap.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Report = std::vector<uint8_t>;

// A 65-byte report: id 0, then the text's bytes.
Report ReportOf(const std::string& text)
{
    // Text shorter than the report leaves zeros behind it, and text that is too long is cut
    // without notice.
    Report r(CVelmoraDevice::kReportSize, 0);
    for (size_t i = 0; i < text.size() && i + 1 < r.size(); i++)
        r[i + 1] = uint8_t(text[i]);
    return r;
}

// Needed wherever the reader thread changes the device's state. The condition is checked before
// the clock, so it is evaluated at least once, and false is returned after three seconds so that a
// missing reply fails the test instead of hanging it.
bool WaitFor(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs the device against the simulated board. The setting that selects it belongs to a shared
// instance, so it is saved before the change and put back afterwards, or later tests would inherit
// it.
class VelmoraDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedSimulated = CAppSettings::Instance().m_simulatedDevices;
        CAppSettings::Instance().m_simulatedDevices = true;
        SimulatedQuorlap::Reset();
    }
    void TearDown() override
    {
        // The link is closed first, so that its reader has ended before the simulated board is
        // reset.
        m_device.Close();
        CAppSettings::Instance().m_simulatedDevices = m_savedSimulated;
        SimulatedQuorlap::Reset();
    }
    // Hands a report straight to the decoder, so decoding can be tested on a closed link with no
    // reader thread.
    void Decode(const Report& r) { m_device.Decode(r.data(), r.size()); }
    // Written reports after the start report, and forgets them.
    std::vector<std::string> TakeWritten()
    {
        auto written = SimulatedQuorlap::Written();
        // The list is copied before the reset, which forgets it.
        SimulatedQuorlap::Reset();
        if (!written.empty() && written.front() == "S")
            written.erase(written.begin());
        return written;
    }

    bool m_savedSimulated = false;
    CVelmoraDevice m_device;
};

TEST_F(VelmoraDeviceTest, AnIoReplySetsTheInputsItsBitsName)
{
    Report r = ReportOf("RBB");
    // Bytes 4 and 5 form one 16-bit word, high byte first: 0x0180 has bits 7 and 8 set, which are
    // inputs 7 and 8 counted from 0.
    r[4] = 0x01;
    r[5] = 0x80;
    // Analog values take two bytes each from byte 8 on, high byte first: 0x12 * 256 + 0x34 = 4660.
    // Input 7 therefore lies at 8 + 2 * 7 = 22, and 0xFFFE has to come out as a positive number.
    r[8] = 0x12;
    r[9] = 0x34;
    r[22] = 0xFF;
    r[23] = 0xFE;
    Decode(r);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(i == 7 || i == 8, m_device.DigitalInput(i)) << "digital input " << i + 1;
    EXPECT_EQ(4660, m_device.AnalogInput(0));
    EXPECT_EQ(0xFFFE, m_device.AnalogInput(7));
    for (int i = 1; i < 7; i++)
        EXPECT_EQ(0, m_device.AnalogInput(i)) << "analog input " << i + 1;
}

// The bytes are kept raw, so a row can be shorter or longer than a real report, which ReportOf
// can't produce.
struct ShapeCase
{
    const char* name;
    Report bytes;
};
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

// Takes WithParamInterface and not TestWithParam, because the fixture it builds on already derives
// from ::testing::Test.
class VelmoraDeviceShapeTest : public VelmoraDeviceTest, public ::testing::WithParamInterface<ShapeCase>
{
};

// Reports of any length or content decode as zero-filled 65-byte reports
// and change nothing that the report does not name.
TEST_P(VelmoraDeviceShapeTest, ChangesNothingAndNeverReadsPastTheReport)
{
    // Everything a report could clear is set beforehand, and the receive phase is one in which no
    // piece or number is awaited, so a wrongly accepted report becomes visible.
    m_device.SetPendingForTest(true, true, true);
    m_device.SetReceivePhase(2);
    m_device.Decode(GetParam().bytes.data(), GetParam().bytes.size());
    EXPECT_TRUE(m_device.IOPending());
    EXPECT_TRUE(m_device.StatusPending());
    EXPECT_TRUE(m_device.SignalPending());
    EXPECT_EQ(2, m_device.ReceivePhase());
    EXPECT_EQ(0, m_device.SendPhase());
    EXPECT_EQ("", m_device.ReceivedText());
    // 99 is what Signal gives while no strength has been reported, and again after Close.
    EXPECT_EQ(99, m_device.Signal());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VelmoraDeviceShapeTest,
    ::testing::Values(ShapeCase { "Empty", {} }, ShapeCase { "IdOnly", { 0 } },
                      ShapeCase { "ReplyLetterOnly", { 0, 'R' } }, ShapeCase { "UnknownKind", ReportOf("XKA12") },
                      ShapeCase { "UnknownCommand", ReportOf("RKZ") }, ShapeCase { "UnknownGroup", ReportOf("RQA") },
                      ShapeCase { "ErrorOfUnknown", ReportOf("EKZ") },
                      // A piece or a number that was not asked for is not taken.
                      ShapeCase { "UnaskedPiece", ReportOf("RKN0,40,unasked") },
                      ShapeCase { "UnaskedNumber", ReportOf("RKP+4412345") },
                      ShapeCase { "Oversized", Report(4096, 0x41) }),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// One row: a reply and the state expected after it, with the test's common starting state in mind.
// Fields the reply doesn't concern repeat their starting value.
struct ReplyCase
{
    const char* name;
    std::string report;
    int sendPhase;      // expected afterwards
    int receivePhase;
    bool statusPending;
    bool signalPending;
};
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class VelmoraDeviceReplyTest : public VelmoraDeviceTest, public ::testing::WithParamInterface<ReplyCase>
{
};

// From send phase 4, receive phase 4 and both GSM requests pending.
TEST_P(VelmoraDeviceReplyTest, MovesThePhaseOrClearsTheFlagItNames)
{
    const ReplyCase& c = GetParam();
    // The I/O request is left out, so the two GSM flags are the ones these replies can clear.
    m_device.SetPendingForTest(false, true, true);
    m_device.SetSendPhase(4);
    m_device.SetReceivePhase(4);
    Decode(ReportOf(c.report));
    EXPECT_EQ(c.sendPhase, m_device.SendPhase());
    EXPECT_EQ(c.receivePhase, m_device.ReceivePhase());
    EXPECT_EQ(c.statusPending, m_device.StatusPending());
    EXPECT_EQ(c.signalPending, m_device.SignalPending());
}

// A reply beginning with R confirms the command after it and one beginning with E refuses it.
// Either way a row changes a single field: "RKM" moves the send phase from 4 to 5, "EKS" moves it
// to -1, and "EKN" sets the receive phase to -1 but leaves sending alone. A refused signal or
// status request also clears its flag, so that it doesn't block the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, VelmoraDeviceReplyTest,
    ::testing::Values(ReplyCase { "Prepared", "RKD", 3, 4, true, true },
                      ReplyCase { "PieceTaken", "RKM", 5, 4, true, true },
                      ReplyCase { "NumberTaken", "RKT", 5, 4, true, true },
                      ReplyCase { "Sent", "RKS", 1111, 4, true, true },
                      ReplyCase { "Deleted", "RKC", 4, 0, true, true },
                      ReplyCase { "SenderNumber", "RKP+4412345", 4, 1111, true, true },
                      ReplyCase { "Signal", "RKA21", 4, 4, true, false },
                      ReplyCase { "Status", "RKB1", 4, 4, false, true },
                      ReplyCase { "SignalRefused", "EKA", 4, 4, true, false },
                      ReplyCase { "StatusRefused", "EKB", 4, 4, false, true },
                      ReplyCase { "PieceRefused", "EKN", 4, -1, true, true },
                      ReplyCase { "NumberRefused", "EKT", -1, 4, true, true },
                      ReplyCase { "SendRefused", "EKS", -1, 4, true, true }),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST_F(VelmoraDeviceTest, TheGateDropsALostIoReplyOnTheEleventhBusyCall)
{
    m_device.SetConnectedForTest(true);
    ASSERT_TRUE(m_device.AcquireLine(CVelmoraDevice::kLineIO));
    // Being granted the line doesn't make it busy by itself; the pending flag does, so it is set
    // by hand as a request would.
    m_device.SetPendingForTest(true, false, false);
    for (int call = 1; call <= 10; call++)
        EXPECT_FALSE(m_device.AcquireLine(CVelmoraDevice::kLineIO)) << "busy call " << call;
    EXPECT_TRUE(m_device.IOPending());
    // The eleventh busy call gives up the lost reply but is still refused. The line is granted on
    // the call after that, which also finds the counter back at 0.
    EXPECT_FALSE(m_device.AcquireLine(CVelmoraDevice::kLineIO));
    EXPECT_FALSE(m_device.IOPending());
    EXPECT_TRUE(m_device.AcquireLine(CVelmoraDevice::kLineIO));
    EXPECT_EQ(0, m_device.GateCounter());
}

TEST_F(VelmoraDeviceTest, ABusyCallOfAnotherTypeNeitherCountsNorClears)
{
    m_device.SetConnectedForTest(true);
    ASSERT_TRUE(m_device.AcquireLine(CVelmoraDevice::kLineIO));
    m_device.SetPendingForTest(true, false, false);
    // Thirty calls are well beyond the ten that the waiting type would be allowed. Since only the
    // type that holds the line counts, another one asking often can't cut its wait short, nor does
    // a refused call become the last request type.
    for (int call = 0; call < 30; call++)
        EXPECT_FALSE(m_device.AcquireLine(CVelmoraDevice::kLineStatus));
    EXPECT_EQ(0, m_device.GateCounter());
    EXPECT_TRUE(m_device.IOPending());
    EXPECT_EQ(CVelmoraDevice::kLineIO, m_device.LastRequestType());
}

TEST_F(VelmoraDeviceTest, GsmRequestsWaitForTheGsmExtensionEvenOnAnIdleLine)
{
    m_device.SetConnectedForTest(true);
    // Nothing is pending here, so the refusals come from the missing GSM extension and not from a
    // busy line. The status request has to pass without it.
    for (int type : { CVelmoraDevice::kLineSignal, CVelmoraDevice::kLineSending, CVelmoraDevice::kLineReceiving })
        EXPECT_FALSE(m_device.AcquireLine(type)) << "type " << type;
    EXPECT_TRUE(m_device.AcquireLine(CVelmoraDevice::kLineStatus));
    m_device.SetGsmReadyForTest(true);
    EXPECT_TRUE(m_device.AcquireLine(CVelmoraDevice::kLineSending));
}

TEST_F(VelmoraDeviceTest, AnUnansweredExchangeTimesOutAfterAHundredBusyCalls)
{
    m_device.SetConnectedForTest(true);
    m_device.SetGsmReadyForTest(true);
    ASSERT_TRUE(m_device.AcquireLine(CVelmoraDevice::kLineSending));
    // Both phases stand in the middle of an exchange, so the line counts as busy although no
    // pending flag is set.
    m_device.SetSendPhase(6);
    m_device.SetReceivePhase(1);
    for (int call = 1; call <= 100; call++)
        m_device.AcquireLine(CVelmoraDevice::kLineSending);
    EXPECT_EQ(6, m_device.SendPhase());
    // The hundred-and-first call ends both exchanges. Sending gets -2, which tells a time-out from
    // the -1 of a refusal, while receiving gets -1.
    m_device.AcquireLine(CVelmoraDevice::kLineSending);
    EXPECT_EQ(-2, m_device.SendPhase());
    EXPECT_EQ(-1, m_device.ReceivePhase());
}

TEST_F(VelmoraDeviceTest, AFortyCharacterFourthPieceEndsTheMessage)
{
    const std::string forty(40, 'x');
    for (int piece = 0; piece < 4; piece++)
    {
        // A piece is taken only after it was asked for, so the phase is set back to 1 before each
        // one.
        m_device.SetReceivePhase(1);
        // The reply carries the offset, the length and the text: offsets 0, 40, 80 and 120. A full
        // piece normally means that more follows (phase 2), but the fourth completes 160
        // characters and has to end the message (phase 3), or a fifth would be asked for.
        Decode(ReportOf("RKN" + std::to_string(piece * 40) + ",40," + forty));
        EXPECT_EQ(piece < 3 ? 2 : 3, m_device.ReceivePhase()) << "piece " << piece;
    }
    EXPECT_EQ(3, m_device.ReceiveChunk());
    EXPECT_EQ(std::string(160, 'x'), m_device.ReceivedText());
}

// One row: a message length and the reports it should be written as, with the text of the pieces
// left off.
struct SendCase
{
    const char* name;
    size_t length;
    std::vector<std::string> pieces;    // "KM" reports, then "KS"
};
void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class VelmoraDeviceSendTest : public VelmoraDeviceTest, public ::testing::WithParamInterface<SendCase>
{
};

// Each piece is answered by the simulated board before the next goes.
TEST_P(VelmoraDeviceSendTest, CutsTheMessageIntoFiftyCharacterPieces)
{
    const SendCase& c = GetParam();
    ASSERT_TRUE(m_device.Open());
    std::string message;
    for (size_t i = 0; i < c.length; i++)
        message += char('a' + i % 26);
    // Drops what opening the link wrote, so that the list compared at the end begins with the
    // number.
    TakeWritten();
    m_device.StartSend(message, "+441234");
    ASSERT_TRUE(WaitFor([&] { return m_device.SendPhase() == 5; }));
    // Phase 5 means that the last report was confirmed and the next may go. Once no text is left,
    // SendMessage closes the exchange and the loop ends.
    while (!m_device.TextToSend().empty() || m_device.SendPhase() == 5)
    {
        if (m_device.TextToSend().empty())
        {
            m_device.SendMessage();
            break;
        }
        m_device.SendNextChunk();
        ASSERT_TRUE(WaitFor([&] { return m_device.SendPhase() == 5; }));
    }
    ASSERT_TRUE(WaitFor([&] { return m_device.SendPhase() == CVelmoraDevice::kSendAnswered; }));
    std::vector<std::string> headers;
    for (const std::string& report : TakeWritten())
        headers.push_back(report.rfind("KM", 0) == 0 ? report.substr(0, report.find(',', report.find(',') + 1) + 1)
                                                     : report);
    EXPECT_EQ(c.pieces, headers);
}

// The first number is the offset and the second a length. A last piece shorter than 50 is
// announced with one more than its characters: 10 give 11, and the single character left of 51
// gives 2. A full piece stays at 50. Messages are cut to 160 characters, so 200 gives the same
// reports as 160.
INSTANTIATE_TEST_SUITE_P(
    Cases, VelmoraDeviceSendTest,
    ::testing::Values(SendCase { "Short", 10, { "KT+441234", "KM0,11,", "KS" } },
                      SendCase { "OnePiece", 50, { "KT+441234", "KM0,50,", "KS" } },
                      SendCase { "OneOver", 51, { "KT+441234", "KM0,50,", "KM50,2,", "KS" } },
                      SendCase { "Full", 160, { "KT+441234", "KM0,50,", "KM50,50,", "KM100,50,", "KM150,11,", "KS" } },
                      SendCase { "CutTo160", 200,
                                 { "KT+441234", "KM0,50,", "KM50,50,", "KM100,50,", "KM150,11,", "KS" } }),
    [](const ::testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

TEST_F(VelmoraDeviceTest, ANumberOverSixtyOneCharactersIsRefusedUnwritten)
{
    ASSERT_TRUE(m_device.Open());
    TakeWritten();
    // 61 characters is the longest number accepted. One more is refused before anything is
    // written, and the send phase tells the caller.
    EXPECT_FALSE(m_device.SetNumber(std::string(62, '1')));
    EXPECT_EQ(-1, m_device.SendPhase());
    EXPECT_TRUE(TakeWritten().empty());
    // Clears the -1 left by the refusal before the next attempt.
    m_device.SetSendPhase(0);
    EXPECT_TRUE(m_device.SetNumber(std::string(61, '1')));
    EXPECT_EQ((std::vector<std::string> { "KT" + std::string(61, '1') }), TakeWritten());
}

TEST_F(VelmoraDeviceTest, WritersOnAClosedLinkRefuseAndEndTheirExchange)
{
    // The link was never opened in this test. A writer returns false and also ends its exchange
    // with -1, so a caller that polls the phase doesn't wait for an answer that can't come.
    EXPECT_FALSE(m_device.RequestChunk());
    EXPECT_EQ(-1, m_device.ReceivePhase());
    EXPECT_FALSE(m_device.SendMessage());
    EXPECT_EQ(-1, m_device.SendPhase());
    // Set back from the -1 above, so that the next -1 has to come from StartReceive itself.
    m_device.SetReceivePhase(0);
    EXPECT_FALSE(m_device.StartReceive());
    EXPECT_EQ(-1, m_device.ReceivePhase());
    EXPECT_FALSE(m_device.RequestSignal());
    // A request that was not written must not stay pending, as no reply would clear it.
    EXPECT_FALSE(m_device.SignalPending());
}

TEST_F(VelmoraDeviceTest, CloseForgetsTheLinkButKeepsTheLastInputs)
{
    ASSERT_TRUE(m_device.Open());
    // Bits 1 and 8 are set, the two inputs checked after Close.
    SimulatedQuorlap::SetDigitalInputs(0x0102);
    SimulatedQuorlap::SetAnalogInput(2, 777);
    SimulatedQuorlap::SetGsm(true, 17);
    // Writing the outputs also brings the inputs: the reply to it carries them, so no separate
    // request is made.
    m_device.WriteOutputs(0x00FF);
    m_device.RequestSignal();
    // Both replies are decoded on the reader thread, so the values may be checked only after the
    // two flags have cleared.
    ASSERT_TRUE(WaitFor([&] { return !m_device.IOPending() && !m_device.SignalPending(); }));
    EXPECT_EQ(17, m_device.Signal());
    m_device.Close();
    EXPECT_FALSE(m_device.IsConnected());
    // The signal strength belongs to the link and goes back to 99, while the digital and analog
    // inputs keep their last values for whoever still reads them.
    EXPECT_EQ(99, m_device.Signal());
    EXPECT_TRUE(m_device.DigitalInput(1));
    EXPECT_TRUE(m_device.DigitalInput(8));
    EXPECT_EQ(777, m_device.AnalogInput(2));
    EXPECT_EQ(0, SimulatedQuorlap::OpenCount());
}

// The reader waits in a read when Close comes: it is joined before the
// transport closes, and the link opens again.
TEST_F(VelmoraDeviceTest, CloseJoinsTheWaitingReaderBeforeTheTransportCloses)
{
    // Repeated so that a transport left open would show in the count of the next round, and a
    // reader left running would disturb the next Open.
    for (int round = 0; round < 5; round++)
    {
        ASSERT_TRUE(m_device.Open());
        EXPECT_EQ(1, SimulatedQuorlap::OpenCount());
        m_device.Close();
        EXPECT_EQ(0, SimulatedQuorlap::OpenCount());
        EXPECT_FALSE(m_device.IsConnected());
    }
}

TEST_F(VelmoraDeviceTest, AFailedReadClosesTheLinkAtTheNextOutputsWrite)
{
    ASSERT_TRUE(m_device.Open());
    SimulatedQuorlap::FailNextRead();
    ASSERT_TRUE(WaitFor([&] { return m_device.ReadFailed(); }));
    // The failed read is only noted by the reader; the link still counts as connected.
    // WriteOutputs finds the note and closes it, so a caller that never writes outputs doesn't see
    // the link go down this way.
    EXPECT_TRUE(m_device.IsConnected());
    m_device.WriteOutputs(1);
    EXPECT_FALSE(m_device.IsConnected());
    EXPECT_EQ(0, SimulatedQuorlap::OpenCount());
}

TEST_F(VelmoraDeviceTest, AnAbsentBoardDoesNotOpen)
{
    SimulatedQuorlap::SetPresent(false);
    EXPECT_FALSE(m_device.Open());
    EXPECT_FALSE(m_device.IsConnected());
    // A failed Open has to leave no transport open behind it.
    EXPECT_EQ(0, SimulatedQuorlap::OpenCount());
}
}
