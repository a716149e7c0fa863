// The boards that exchange codes with the outside world: the RFID reader
// (the tag in its field; antenna, LED and two digital outputs) and the IR
// transceiver (codes received and learned, as text; a code text sent).
// The code texts themselves are IRCodeText.*.
#pragma once
#include "components/io/phidgets/PhidgetsBase.h"
#include "platform/base/String.h"

#include <string>

class CInstPhidgetsRFID : public CInstPhidgets
{
public:
    static constexpr int kTagFound = 2;
    static constexpr int kTagId = 3;

    using CInstPhidgets::CInstPhidgets;

    // Inputs 2..5 reach the board even before it attaches.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;

protected:
    void CreateHandle() override;
    void SetHandlers() override;
    bool IsDeviceIdAccepted(int deviceId) override { return deviceId == 48 || deviceId == 49; }
    void OnBoardEvent(SyncEvent* pEvent) override;

private:
    // Library thread.
    void OnTag(const PhidgetsEvent& event);
    void OnTagLost(const PhidgetsEvent& event);
    void ReadAntenna();

    CString m_tagId;
    bool m_antenna = false;
    bool m_found = false;
};

class CInstPhidgetsIR : public CInstPhidgets
{
public:
    static constexpr int kTagHex = 1;
    static constexpr int kTagCode = 2;
    static constexpr int kTagRepeat = 3;

    using CInstPhidgets::CInstPhidgets;

    // The description part of a code text and back (IRCodeText.h).
    static std::string FormatCodeInfo(const PhidgetsIRCodeInfo& info);
    static bool ParseCodeInfo(const std::string& text, PhidgetsIRCodeInfo& info);

    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;

    // Any thread: a received code (no record: its repeat flag is reported)
    // or a learned one (with its description: its full text is reported).
    void OnCodeData(const uint8_t* pData, int length, int repeat, const PhidgetsIRCodeInfo* pInfo);
    // Main thread: sends the code text of input "Code" when the board is
    // attached and the text holds a code the board can send.
    void Transmit();

protected:
    void CreateHandle() override;
    void SetHandlers() override;
    bool IsDeviceIdAccepted(int deviceId) override { return deviceId == 77; }
    void OnBoardEvent(SyncEvent* pEvent) override;

private:
    void OnCode(const PhidgetsEvent& event);
    void OnLearn(const PhidgetsEvent& event);

    CString m_hex;
    CString m_code;
    int m_repeat = 0;       // repeats of the key held, since its first code
};
