// The Quorlap board on a schematic: Quorlap (604) opens the board, drives
// its 16 digital outputs and reports its inputs on the 100 Hz tick; Quorlap
// GSM (1005) sends and receives text messages through the board's GSM
// extension, clocked by the board component's output 25.
#pragma once
#include "components/io/devices/IOComponentBases.h"
#include "components/io/devices/NumberedList.h"
#include "components/io/quorlap/VelmoraDevice.h"
#include "core/ValueTypes.h"

#include <deque>
#include <vector>

// Splits one board between two components: one owns the device and its link, the other works on a
// device it finds by number. Both keep copies of the values last reported, compare the device with
// them and trigger an output when something differs. The GSM component depends on a steady trigger
// at its input 0; without it neither queued nor received messages move.
class CInstFactory;

// The open boards (board numbers on output 25).
using BoardList = CNumberedList<CVelmoraDevice>;

class CInstVelmora : public CInstIOComponentTickerBase
{
public:
    CInstVelmora(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstVelmora() override;

    CString GetDisplayName() override { return "Quorlap"; }
    CString GetDescription() override { return "Allows you to connect to a Brasco Quorlap DAQ device"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void Tick() override;
    void StopRunning() override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    // Input 0 opens the board and is the one input that answers false; the others just set or
    // clear a mask bit.
    bool TriggerOnConnect(int inIndex) override { return inIndex != 0; }
    void AfterDuplicate() override;

    void Start();
    CVelmoraDevice& Device() { return m_device; }
    uint16_t OutputsMask() const { return m_outputsMask; }
    int BoardNumber() const { return m_boardNumber; }

private:
    void SetOutputBit(int inIndex, bool on);

    // Start puts this member's address in BoardList; StopRunning and the destructor take it out.
    CVelmoraDevice m_device;
    int m_boardNumber = 0;
    // The link state last announced on output 0, which can lag behind the device until the next
    // Tick.
    bool m_connected = false;
    bool m_digital[16] = {};
    int m_analog[8] = {};
    // Bit 0 belongs to input 1. Triggers change it even while no board is open.
    uint16_t m_outputsMask = 0;
};

class CInstVelmoraGSM : public CInst
{
public:
    // The status values of output 2.
    static constexpr int kStatusSuccess = 0;
    static constexpr int kStatusSending = 1;
    static constexpr int kStatusFailed = 2;

    CInstVelmoraGSM(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    CString GetDisplayName() override { return "Quorlap GSM"; }
    CString GetDescription() override { return "Allows you to access a GSM Board that is connected to your Quorlap"; }
    void OnInputLinkChanged(int inIndex) override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    bool TriggerOnConnect(int inIndex) override { return inIndex == 0; }
    void AfterDuplicate() override;

private:
    void Resolve(uint32_t triggerId);
    int BoardState() const;
    void Step();
    void ReceiveMachine();
    void SendMachine();
    void Polls();
    void SetStatus(int status, uint32_t triggerId);
    void Fire(int outIndex, uint32_t triggerId);

    // Borrowed from BoardList, not owned; null until a lookup finds a board.
    CVelmoraDevice* m_pDevice = nullptr;
    int m_signal = 0;
    int m_status = kStatusSuccess;
    int m_boardState = 0;
    // Received texts and their numbers, matched by index; change both together. The two queues
    // below pair up the same way for outgoing messages.
    StringVector m_messages;
    StringVector m_numbers;
    std::deque<std::string> m_outMessages;
    std::deque<std::string> m_outNumbers;
    int m_statusCounter = 0;
    int m_signalCounter = 0;
    // Steps since the send began its pause. R2L_GetInt also reads it to tell whether the message
    // may have left the queue.
    int m_waitCounter = 0;
};

void RegisterQuorlapKinds(CInstFactory& factory);
