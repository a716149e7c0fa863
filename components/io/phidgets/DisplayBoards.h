// The boards that show things: the LED board (up to 64 LEDs, luminance each,
// common voltage and current) and the text LCD (the 8/8/8 kit's display and
// the LCD adapter's screens). The LCD's sizes and row layout are
// TextLcdLayout.*. Neither board has callbacks of its own.
#pragma once
#include "components/io/phidgets/PhidgetsBase.h"

#include <string>

class CInstPhidgetsLED : public CInstPhidgets
{
public:
    using CInstPhidgets::CInstPhidgets;

    // Inputs 2..5 act on an attached board only.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;

protected:
    void CreateHandle() override;
    bool IsDeviceIdAccepted(int deviceId) override { return deviceId == 74 || deviceId == 76; }
    void OnBoardEvent(SyncEvent* pEvent) override;

private:
    int m_ledCount = 0;
    int m_selected = 0;
    int m_luminance = 0;    // of the selected LED, 0..100
};

class CInstPhidgets8_8_8LCD : public CInstPhidgets
{
public:
    using CInstPhidgets::CInstPhidgets;

    // Without the library every input only warns (once); inputs 2..9 act
    // on an attached board only.
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;

    // The text on the rows, or (position other than -1) its first character
    // at that position counted row after row.
    void WriteText(const std::string& text, int position);
    // Takes the size of a text such as "4x20"; false (size kept) otherwise.
    bool ParseScreenSize(const std::string& text);
    int GetRows() const;
    int GetColumns() const;

protected:
    void CreateHandle() override;
    // Every model: the adapter drives displays of many makes.
    bool IsDeviceIdAccepted(int /*deviceId*/) override { return true; }
    // The screen and its size are chosen before any text is re-sent.
    void OnAcceptedBeforeResend() override;

private:
    int m_screenSize = 7;       // the board's code: 2x20
};
