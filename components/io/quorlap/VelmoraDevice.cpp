// CVelmoraDevice: the board's commands, the reader and its decoder, and the
// request gate.
#include "components/io/quorlap/VelmoraDevice.h"

#include "core/LibraryChecks.h"
#include "platform/hid/SimulatedQuorlap.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{
// Talks to the board in 65-byte reports: the main thread writes commands, a reader thread decodes
// replies, and the two meet in atomic flags and phase numbers. A request's flag or phase is set
// before its command is written, and the matching reply or error moves it on. Sending goes through
// prepare, number, text pieces, send and status; receiving through text pieces, number and delete.
// The gate grants a request when nothing is pending and both phases are 0, and counts its busy
// calls so that a lost reply can be given up.
constexpr HidDeviceId kBoardIds { 0x04D8, 0xFD37, 0x1000 };
// How long one read waits before the reader looks at its stop flag again.
constexpr int kReadPollMs = 20;

CVelmoraDevice::Opener s_opener = &CVelmoraDevice::OpenBoard;

// A decimal number of at most `digits` digits from p (0 without a digit).
int DecimalAt(const uint8_t* p, int digits)
{
    // Stops at the first byte that is not a digit: '1', '7', 0 with three digits allowed gives 17.
    int value = 0;
    for (int i = 0; i < digits && p[i] >= '0' && p[i] <= '9'; i++)
        value = value * 10 + (p[i] - '0');
    return value;
}

// The zero-terminated text from p within the report's end.
std::string TextAt(const uint8_t* p, size_t room)
{
    // strnlen keeps the read inside the report when the text fills it without a zero.
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), room));
}
}

std::unique_ptr<CHidTransport> CVelmoraDevice::OpenBoard(std::string* pError)
{
    if (AreBoardsSimulated())
        return SimulatedQuorlap::Open(pError);
    return OpenHidDevice(kBoardIds, pError);
}

void CVelmoraDevice::SetOpener(Opener opener)
{
    // Null puts the default opener back, so a test can undo its replacement.
    s_opener = opener ? opener : &CVelmoraDevice::OpenBoard;
}

CVelmoraDevice::CVelmoraDevice() = default;

CVelmoraDevice::~CVelmoraDevice()
{
    Close();
}

bool CVelmoraDevice::Open()
{
    if (m_pTransport)
        return false;
    std::string reason;
    m_pTransport = s_opener(&reason);
    if (!m_pTransport)
        return false;
    // These are set before the thread starts and the first command goes out: WriteCommand refuses
    // while m_connected is false, and a stop flag left true by Close would end the new reader at
    // once.
    m_connected = true;
    m_readFailed = false;
    m_stopReader = false;
    m_reader = std::thread([this] { ReaderLoop(); });
    WriteCommand("S");
    return true;
}

void CVelmoraDevice::Close()
{
    // The reader waits in short reads: it sees the flag within one of them
    // and is gone before the transport (and its handle) closes.
    m_stopReader = true;
    // Not joinable when no reader was started, so Close may be called on a closed object, as Start
    // and the destructor do.
    if (m_reader.joinable())
        m_reader.join();
    m_pTransport.reset();
    // Cleared after the join, so a reply still being decoded cannot set any of it again.
    m_connected = false;
    m_readFailed = false;
    m_gsmReady = false;
    m_sendStatus = 0;
    m_messageWaiting = false;
    m_receiveChunk = 0;
    m_sendChunk = 0;
    SetSendPhase(0);
    SetReceivePhase(0);
    m_statusPending = false;
    m_signalPending = false;
    m_ioPending = false;
    m_gateCounter = 0;
    m_signal = 99;
}

void CVelmoraDevice::ReaderLoop()
{
    uint8_t report[kReportSize];
    while (!m_stopReader)
    {
        if (m_readFailed)
        {
            // A failed link stays quiet until the main thread closes it.
            std::this_thread::sleep_for(std::chrono::milliseconds(kReadPollMs));
            continue;
        }
        const int count = m_pTransport->Read(report, sizeof report, kReadPollMs);
        // The reader just marks the failure. Close joins this very thread, so it has to run on
        // another one; WriteOutputs calls it on the main thread.
        if (count < 0)
            m_readFailed = true;
        else if (count > 0)
            Decode(report, size_t(count));
    }
}

// ---- Decoding

void CVelmoraDevice::Decode(const uint8_t* pReport, size_t size)
{
    // Zero-filled and one byte longer than a report, so a full-length text still ends in a zero.
    uint8_t r[kReportSize + 1] = {};
    if (pReport && size > 0)    // an empty report may come without bytes
        std::memcpy(r, pReport, std::min(size, kReportSize));
    // Byte 0 is the report id; the kind of reply stands in byte 1 and the command it answers in
    // bytes 2 and 3.
    if (r[1] == 'R')
        DecodeReply(r);
    else if (r[1] == 'E')
        DecodeError(r);
}

void CVelmoraDevice::DecodeReply(const uint8_t* r)
{
    const char a = char(r[2]), b = char(r[3]);
    if (a == 'B' && b == 'B')
    {
        for (int i = 0; i < 8; i++)
        {
            // Byte 4 carries inputs 9 to 16 and byte 5 inputs 1 to 8. Analog values come high byte
            // first: 0x02, 0x10 is 528.
            m_digital[8 + i] = (r[4] >> i & 1) != 0;
            m_digital[i] = (r[5] >> i & 1) != 0;
            m_analog[i] = uint16_t(r[8 + 2 * i] << 8 | r[9 + 2 * i]);
        }
        m_ioPending = false;
        return;
    }
    if (a == 0 && b == 'D')
    {
        SetSendPhase(3);
        return;
    }
    if (a != 'K')
        return;
    switch (b)
    {
    case 'A':
        m_signal = DecimalAt(r + 4, 3);
        m_signalPending = false;
        break;
    case 'B':
        m_gsmReady = r[4] == '1';
        m_sendStatus = DecimalAt(r + 10, 2);
        m_messageWaiting = r[12] == '1';
        // Cleared after the three values are stored, so a main thread that sees the flag fall
        // finds the new ones.
        m_statusPending = false;
        break;
    case 'C':
        // Cleared before phase 0 opens the gate; the other way round, the deleted message could be
        // fetched a second time.
        m_messageWaiting = false;
        SetReceivePhase(0);
        break;
    case 'D':
        SetSendPhase(3);
        break;
    case 'M':
        // Counted before the phase moves, because phase 5 lets the main thread write the next
        // piece at an offset taken from this count.
        m_sendChunk++;
        SetSendPhase(5);
        break;
    case 'T':
        SetSendPhase(5);
        break;
    case 'N':
        // Only a requested piece is taken: the main thread owns the text
        // at every other phase.
        if (ReceivePhase() == 1)
            TakePiece(TextAt(r + 4, kReportSize - 4));
        break;
    case 'P':
        if (ReceivePhase() == 4)
        {
            m_receivedNumber = TextAt(r + 4, kReportSize - 4);
            SetReceivePhase(kReceiveNumberDone);
        }
        break;
    case 'S':
        SetSendPhase(kSendAnswered);
        break;
    default:
        break;
    }
}

// An error ends the same wait as a proper reply. For inputs, signal and status the old values stay
// and only the flag falls; receiving and sending go to -1, which the GSM component reports and
// resets.
void CVelmoraDevice::DecodeError(const uint8_t* r)
{
    const char a = char(r[2]), b = char(r[3]);
    if (a == 'B' && b == 'B')
        m_ioPending = false;
    else if (a != 'K')
        return;
    else if (b == 'A')
        m_signalPending = false;
    else if (b == 'B')
        m_statusPending = false;
    else if (b == 'C' || b == 'N' || b == 'P')
        SetReceivePhase(-1);
    else if (b == 'D' || b == 'M' || b == 'S' || b == 'T')
        SetSendPhase(-1);
}

void CVelmoraDevice::TakePiece(const std::string& data)
{
    std::string piece = data;
    // Two comma-ended fields come before the text: "0,5,Hello" gives "Hello". Later commas belong
    // to the message; without two commas the data is taken whole.
    const size_t first = data.find(',');
    const size_t second = first == std::string::npos ? first : data.find(',', first + 1);
    if (second != std::string::npos)
        piece = data.substr(second + 1);
    piece.resize(std::min(piece.size(), size_t(kPieceIn)));
    m_receivedText += piece;
    // A full piece means more may follow, up to index 3, so at most 4 * 40 = 160 characters. A
    // text of 90 arrives as 40, 40 and 10.
    if (int(piece.size()) == kPieceIn && m_receiveChunk != 3)
    {
        m_receiveChunk++;
        SetReceivePhase(2);
    }
    else
        SetReceivePhase(3);
}

// ---- Commands

bool CVelmoraDevice::WriteCommand(const std::string& bytes)
{
    if (!m_connected || !m_pTransport)
        return false;
    uint8_t report[kReportSize] = {};
    // Byte 0 stays 0 as the report id. At most 64 command bytes fit; the rest of the report is
    // zero and ends a shorter text.
    std::memcpy(report + 1, bytes.data(), std::min(bytes.size(), kReportSize - 1));
    return m_pTransport->Write(report, sizeof report);
}

bool CVelmoraDevice::RequestSignal()
{
    // Marked before the write: the answer may come before it returns.
    m_signalPending = true;
    if (WriteCommand("KA"))
        return true;
    m_signalPending = false;
    return false;
}

bool CVelmoraDevice::RequestStatus()
{
    m_statusPending = true;
    if (WriteCommand("KB"))
        return true;
    m_statusPending = false;
    return false;
}

bool CVelmoraDevice::DeleteMessage(bool remove)
{
    return WriteCommand(remove ? "KC1" : "KC0");
}

bool CVelmoraDevice::PrepareSend()
{
    // Set before the write: set afterwards, it could overwrite the 3 a quick reply has already
    // stored.
    SetSendPhase(2);
    if (WriteCommand("KD"))
        return true;
    SetSendPhase(-1);
    return false;
}

bool CVelmoraDevice::RequestChunk()
{
    SetReceivePhase(1);
    // The offset counts characters: piece 2 is asked for with "KN80,40,".
    if (WriteCommand("KN" + std::to_string(kPieceIn * m_receiveChunk) + ",40,"))
        return true;
    SetReceivePhase(-1);
    return false;
}

bool CVelmoraDevice::RequestNumber()
{
    SetReceivePhase(4);
    if (WriteCommand("KP"))
        return true;
    SetReceivePhase(-1);
    return false;
}

bool CVelmoraDevice::SendMessage()
{
    SetSendPhase(kSendReportWritten);
    if (WriteCommand("KS"))
        return true;
    SetSendPhase(-1);
    return false;
}

bool CVelmoraDevice::SetNumber(const std::string& number)
{
    // One id byte, the two letters "KT", 61 characters and the closing zero make exactly 65.
    if (number.size() > kMaxNumberLength)
    {
        std::fprintf(stderr, "Quorlap GSM: the number \"%s\" has more than %zu characters; the message is not sent\n",
                     number.c_str(), kMaxNumberLength);
        SetSendPhase(-1);
        return false;
    }
    if (number.empty() || !m_connected)
    {
        SetSendPhase(-1);
        return false;
    }
    SetSendPhase(4);
    if (WriteCommand("KT" + number))
        return true;
    SetSendPhase(-1);
    return false;
}

bool CVelmoraDevice::SendChunk()
{
    if (!m_connected)
    {
        SetSendPhase(-1);
        return false;
    }
    if (m_textToSend.size() > kMaxMessage)
        m_textToSend.resize(kMaxMessage);
    const std::string piece = m_textToSend.substr(0, std::min(m_textToSend.size(), size_t(kPieceOut)));
    size_t declared = piece.size();
    // A text of 120 characters goes out as pieces of 50, 50 and 20 with declared lengths 50, 50
    // and 21, at offsets 0, 50 and 100.
    if (piece.size() == size_t(kPieceOut))
        m_textToSend.erase(0, piece.size());
    else
    {
        // The last piece goes with its terminating zero, which the length counts.
        m_textToSend.clear();
        declared = piece.size() + 1;
    }
    SetSendPhase(6);
    if (WriteCommand("KM" + std::to_string(kPieceOut * m_sendChunk) + "," + std::to_string(declared) + "," + piece))
        return true;
    SetSendPhase(-1);
    return false;
}

bool CVelmoraDevice::StartReceive()
{
    // Phase -1 does not refuse, so a new receive can follow a failed one.
    if (ReceivePhase() >= 1)
        return false;
    if (!m_connected)
    {
        SetReceivePhase(-1);
        return false;
    }
    // Emptied before the request goes out, because the reader appends to it as soon as a piece
    // arrives.
    m_receivedText.clear();
    m_receiveChunk = 0;
    return RequestChunk();
}

// Only the number goes out here. The text waits in m_textToSend until the number's reply sets
// phase 5 and the GSM component asks for the pieces.
void CVelmoraDevice::StartSend(const std::string& message, const std::string& number)
{
    m_sendChunk = 0;
    m_textToSend = message;
    SetNumber(number);
}

void CVelmoraDevice::WriteOutputs(uint16_t mask)
{
    if (m_readFailed)
        Close();
    if (!AcquireLine(kLineIO))
        return;
    m_ioPending = true;
    // Low byte first: 0x0103 goes out as 0x03, 0x01. The string is built with an explicit size
    // because either byte may be zero.
    const char bytes[] = { 'B', 'B', char(mask & 0xFF), char(mask >> 8) };
    if (!WriteCommand(std::string(bytes, sizeof bytes)))
        m_ioPending = false;
}

// ---- The request gate

bool CVelmoraDevice::AcquireLine(int type)
{
    // IO and status pass without a ready GSM extension; it is the status reply that reports it
    // ready. A grant reserves nothing by itself, so the caller must set its flag or phase right
    // after.
    const bool free = m_connected && SendPhase() == 0 && ReceivePhase() == 0 && !m_ioPending && !m_statusPending &&
                      !m_signalPending && (type == kLineIO || type == kLineStatus || m_gsmReady);
    if (free)
    {
        m_gateCounter = 0;
        m_lastRequestType = type;
        return true;
    }
    // Only calls of the type granted last count towards the time-out.
    if (!m_connected || type != m_lastRequestType)
        return false;
    m_gateCounter++;
    if (SendPhase() == 0 && ReceivePhase() == 0)
    {
        if (m_ioPending)
        {
            // A lost IO or signal reply is given up on the 11th busy call, a status reply on the
            // 6th. This call still returns false; the next one can get the line.
            if (m_gateCounter >= 11)
                m_ioPending = false;
        }
        else if (m_statusPending)
        {
            if (m_gateCounter >= 6)
                m_statusPending = false;
        }
        else if (m_signalPending && m_gateCounter >= 11)
            m_signalPending = false;
    }
    else if (m_gateCounter > 100)
    {
        // The counter restarts only on a grant, so the 100 calls cover the whole exchange and not
        // one reply. The negative phase keeps the gate closed until the GSM component has reported
        // it and set 0.
        if (SendPhase() > 0)
            SetSendPhase(-2);
        if (ReceivePhase() > 0)
            SetReceivePhase(-1);
    }
    return false;
}

void CVelmoraDevice::SetPendingForTest(bool io, bool status, bool signal)
{
    m_ioPending = io;
    m_statusPending = status;
    m_signalPending = signal;
}
