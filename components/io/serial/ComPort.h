// COM Port (586): a serial line opened by its COM number (the settings map
// numbers to devices), text or hex bytes sent through a first-in first-out
// queue and what comes in delivered as text, byte by byte or in lines ended
// by a terminator byte (a line keeps at most "COM Line Limit" bytes, the rest
// dropped and said once while the port is open). A port thread does all reading and writing and
// reports through sync events; outputs change on the main thread only.
#pragma once
#include "components/io/devices/IOComponentBases.h"
#include "core/ValueTypes.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class CInstFactory;
class CSerialPort;

class CInstComPortString : public CInstComPortBase
{
public:
    CInstComPortString(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    // Closes the port as Close does.
    ~CInstComPortString() override;

    CString GetDisplayName() override { return "COM Port"; }
    CString GetDescription() override { return "Allows you to open a COM port to send or receive data"; }
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override { return outIndex == 0 && m_open; }
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    IntVector* R2L_GetIntArray(uint32_t triggerId, int outIndex) override;
    bool TriggerOnConnect(int inIndex) override { return inIndex == 8 || inIndex == 10 || inIndex == 11; }
    void AfterDuplicate() override;
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    void StopRunning() override;
    void OnSyncEvent(SyncEvent* pEvent) override;

    // Port thread: one queued message written (hex pairs, or the text with
    // its zero byte unless NoNull), then one byte read and reported.
    virtual void WriteQueued(const CString& text);
    virtual void ReadOneByte();

    bool IsOpen() const { return m_open; }
    size_t QueuedCount();

    // The COM numbers the settings map to a device that exists.
    static IntVector ListPorts();

private:
    void OpenPort(int number);
    void ClosePort();
    void QueueSend(const CString& text);
    void ReadTerminator();
    void SetOpen(bool open);
    void AppendLog(const CString& text);
    void PostLog(const CString& text);
    void LogReceipt(const CString& text);
    void PortThread();
    bool TakeQueued(CString* pText);
    bool NoNullFromInput(uint32_t triggerId);

    std::unique_ptr<CSerialPort> m_pPort;
    int m_portNumber = 0;
    bool m_open = false;
    // Read by the port thread, set on the main thread.
    std::atomic<bool> m_logging { false };
    std::atomic<bool> m_hex { false };
    std::atomic<bool> m_noNull { false };
    std::atomic<int> m_terminator { 0 };
    std::atomic<bool> m_terminatorEnabled { false };

    CString m_accumulated;      // port thread: the line being assembled
    size_t m_lineBytes = 0;     // port thread: bytes in it
    size_t m_lineLimit = 0;     // "COM Line Limit", read when the port opens
    bool m_lineCutSaid = false; // port thread: a cut line was said (once a port opening)
    CString m_received;         // output In
    CString m_log;              // output Log
    IntVector m_ports;          // output Ports

    std::mutex m_queueLock;
    std::deque<CString> m_sendQueue;    // oldest first

    std::thread m_thread;
    std::atomic<bool> m_stop { false };
};

void RegisterComPortKinds(CInstFactory& factory);
