// What the Network Client and Network Server share: the activity log that
// is an output, the Data text turned into bytes (hex or plain), the Type
// text, and sends handed to a socket's worker so that the main thread never
// waits on the network.
#pragma once
#include "components/io/devices/IOComponentBases.h"

#include <cstdint>
#include <vector>

class CSyncInstSocket;

class CInstNetworkBase : public TDeviceRunState<CSyncInst>
{
public:
    // logOutput: the index of the Log output.
    CInstNetworkBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, int logOutput);

    // "UDP" in any letter case; any other text is TCP.
    static bool IsUdpType(const CString& type);
    // The bytes of a Data text: pairs of hex digits (a bad pair is 0, an odd
    // last digit is dropped) or the characters themselves.
    static std::vector<uint8_t> PayloadOf(const CString& data, bool hex);

    const CString& GetLogText() const { return m_log; }
    const CString& GetReceivedText() const { return m_received; }
    bool IsLogging() const { return m_logging; }

protected:
    // While logging: the text, CR LF when asked, and the Log output fires.
    // The log keeps its newest lines within "Log Size Limit" (DeviceLog.h).
    void AppendLog(const CString& text, bool lineBreak = true);
    // Keeps received text and logs it; the byte count is halved for hex.
    void NoteReceived(const CString& text);
    // Hands the payload to the socket's worker; a full queue refuses it,
    // logged. False when refused.
    bool QueueSend(CSyncInstSocket& socket, const std::vector<uint8_t>& bytes);
    // The send queue's length from the settings.
    static size_t SendQueueLimit();
    void LogSent(size_t count, const CString& data);
    // After loading: Log and Hex are read, outputs 0 to lastOut fire with one
    // new trigger id.
    void RefreshAfterLoad(int logIn, int hexIn, int lastOut);
    // The kinds pass the flag on to their sockets.
    virtual void SetHex(bool on) { m_hex = on; }

    CString ReadText(int inIndex, uint32_t triggerId);
    int ReadInt(int inIndex, uint32_t triggerId);
    bool ReadBool(int inIndex, uint32_t triggerId);
    void Fire(int outIndex, uint32_t triggerId);

    CString m_received;
    CString m_log;
    bool m_logging = false;
    bool m_hex = false;
    bool m_tcp = true;

private:
    int m_logOutput;
};
