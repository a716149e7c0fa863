// The host side of the Quorlap board's HID link: finds and opens the board,
// runs one reader thread that decodes the board's replies into plain
// fields, writes the command reports and keeps one request outstanding at a
// time through the request gate. No user interface; everything but the
// reader runs on the main thread.
//
// Hand-over without a lock: flags, phases and numbers are atomic; the
// reader writes the received text (number) before it moves the receive
// phase to 3 (1111) with release order, and the main thread reads them
// only after seeing that phase.
#pragma once
#include "platform/hid/HidTransport.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class CVelmoraDevice
{
public:
    static constexpr size_t kReportSize = 65;
    // The longest destination number a report holds (with its zero byte).
    static constexpr size_t kMaxNumberLength = 61;
    static constexpr int kPieceIn = 40;
    static constexpr int kPieceOut = 50;
    static constexpr size_t kMaxMessage = 160;

    // Request gate types.
    enum ELine
    {
        kLineIO = 1,
        kLineStatus = 2,
        kLineSignal = 3,
        kLineSending = 4,
        kLineReceiving = 5,
    };
    // Send phases besides 0..6.
    static constexpr int kSendReportWritten = 9999;
    static constexpr int kSendAnswered = 1111;
    static constexpr int kSendWaitingStatus = 2222;
    // Receive phases besides 0..4.
    static constexpr int kReceiveNumberDone = 1111;
    static constexpr int kReceiveDeleting = 9999;

    // Opens the board's transport (the simulated board while the settings
    // simulate the devices, else the HID device of the board's ids); tests
    // replace it.
    using Opener = std::unique_ptr<CHidTransport> (*)(std::string* pError);

    CVelmoraDevice();
    ~CVelmoraDevice();
    CVelmoraDevice(const CVelmoraDevice&) = delete;
    CVelmoraDevice& operator=(const CVelmoraDevice&) = delete;

    // Only on a closed object: false, starting nothing, when the board is
    // not there; else the reader runs and the start report is written.
    bool Open();
    // Stops the reader (joined before the transport closes) and clears the
    // link state; inputs, strings and the last request type stay.
    void Close();
    bool AcquireLine(int type);
    // Closes a link whose read failed first; then, when the gate is free
    // for IO, writes the outputs report (which asks for an IO reply).
    void WriteOutputs(uint16_t mask);

    bool RequestSignal();
    bool RequestStatus();
    bool DeleteMessage(bool remove = true);
    bool PrepareSend();
    bool RequestChunk();
    bool RequestNumber();
    bool SendMessage();
    // Refused (send phase -1, logged) when empty or longer than 61
    // characters: a longer number does not fit in one report.
    bool SetNumber(const std::string& number);
    bool SendChunk();
    bool StartReceive();
    void StartSend(const std::string& message, const std::string& number);
    bool SendNextChunk() { return SendChunk(); }

    // One input report (id byte first) as the reader decodes it. Any size;
    // a short report reads as zero-filled.
    void Decode(const uint8_t* pReport, size_t size);

    static void SetOpener(Opener opener);
    static std::unique_ptr<CHidTransport> OpenBoard(std::string* pError);

    bool IsConnected() const { return m_connected; }
    bool ReadFailed() const { return m_readFailed; }
    int Signal() const { return m_signal; }
    bool GsmReady() const { return m_gsmReady; }
    int SendStatus() const { return m_sendStatus; }
    bool MessageWaiting() const { return m_messageWaiting; }
    int ReceiveChunk() const { return m_receiveChunk; }
    int SendChunkCount() const { return m_sendChunk; }
    int SendPhase() const { return m_sendPhase.load(std::memory_order_acquire); }
    int ReceivePhase() const { return m_receivePhase.load(std::memory_order_acquire); }
    void SetSendPhase(int phase) { m_sendPhase.store(phase, std::memory_order_release); }
    void SetReceivePhase(int phase) { m_receivePhase.store(phase, std::memory_order_release); }
    bool StatusPending() const { return m_statusPending; }
    bool SignalPending() const { return m_signalPending; }
    bool IOPending() const { return m_ioPending; }
    int GateCounter() const { return m_gateCounter; }
    int LastRequestType() const { return m_lastRequestType; }
    // Index 0 is digital (analog) input 1.
    bool DigitalInput(int index) const { return m_digital[index]; }
    uint16_t AnalogInput(int index) const { return m_analog[index]; }
    // Read after the receive phase says they are complete.
    const std::string& ReceivedText() const { return m_receivedText; }
    const std::string& ReceivedNumber() const { return m_receivedNumber; }
    const std::string& TextToSend() const { return m_textToSend; }

    // For tests: a gate state as a lost reply leaves it.
    void SetPendingForTest(bool io, bool status, bool signal);
    void SetGsmReadyForTest(bool ready) { m_gsmReady = ready; }
    void SetConnectedForTest(bool connected) { m_connected = connected; }

private:
    bool WriteCommand(const std::string& bytes);
    void ReaderLoop();
    void DecodeReply(const uint8_t* r);
    void DecodeError(const uint8_t* r);
    void TakePiece(const std::string& data);

    std::thread m_reader;
    std::atomic<bool> m_stopReader { false };
    std::unique_ptr<CHidTransport> m_pTransport;
    std::atomic<bool> m_connected { false };
    std::atomic<bool> m_readFailed { false };
    std::atomic<int> m_signal { 99 };
    std::atomic<bool> m_gsmReady { false };
    std::atomic<int> m_sendStatus { 0 };
    std::atomic<bool> m_messageWaiting { false };
    std::atomic<int> m_receiveChunk { 0 };
    std::atomic<int> m_sendChunk { 0 };
    std::string m_receivedText;
    std::string m_receivedNumber;
    std::string m_textToSend;
    std::atomic<int> m_sendPhase { 0 };
    std::atomic<int> m_receivePhase { 0 };
    std::atomic<bool> m_statusPending { false };
    std::atomic<bool> m_signalPending { false };
    std::atomic<bool> m_ioPending { false };
    int m_gateCounter = 0;
    std::atomic<bool> m_digital[16] = {};
    std::atomic<uint16_t> m_analog[8] = {};
    int m_lastRequestType = 0;
};
