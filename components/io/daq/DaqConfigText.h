// The configuration texts of the data-acquisition components, read into
// plain settings: comma- or line-separated pieces, each trimmed. A piece
// that names no pin or channel of the board (no number, a number out of
// range) is ignored. Pure functions; any thread.
#pragma once
#include "platform/base/String.h"

#include <cstdint>

// The 1608FS: a direction per digital line (1 = input) and a range code per
// analog channel. Pieces "DI<n>", "DO<n>" and "R<c>?<range name>".
struct CMc1608Setup
{
    uint8_t directions[8];
    int ranges[8];
};
CMc1608Setup ParseMc1608Setup(const CString& text, const CMc1608Setup& current);

// The 1208FS: a direction per port, the analog mode and range codes.
// Pieces "AI", "AO", "BI", "BO", "D" (differential), "S" (single-ended) and
// "R<c>?<range name>"; in single-ended mode every range code is 1.
struct CMc1208Setup
{
    bool portAInput;
    bool portBInput;
    bool singleEnded;
    int ranges[8];
};
CMc1208Setup ParseMc1208Setup(const CString& text, const CMc1208Setup& current);

// The U3's pins: bit p of the input mask set = pin p is an input; of the
// analog mask (pins 0..15) = an analog input; the negative channel of each
// analog pin (31 single-ended, 30 VR, 32 SP). Pieces "D<x><pin>" (x 'I'
// input, else output) and "<xx><channel>[-<negative>]". The high-voltage
// model's pins 0..3 stay analog inputs.
struct CLabJackPinSetup
{
    int inputMask;
    int analogMask;
    int16_t negative[16];
};
CLabJackPinSetup ParseLabJackPinSetup(const CString& text, const CLabJackPinSetup& current, bool highVoltage);

// The U3's timers and counters: "<timers>,<clock>[,<mode>,<value>]..." with
// the counter count and the first pin given apart.
struct CLabJackTimerSetup
{
    int timers = 0;
    int counters = 0;
    int startPin = 4;
    int clockBase = 20;
    int divisor = 0;
    bool divisorGiven = false;
    int modes[2] = { 0, 0 };
    double values[2] = { 0, 0 };
};
CLabJackTimerSetup ParseLabJackTimerSetup(const CString& text, int counters, int startPin);
// The mode of a mode name ("PWM8" 1, "FIRMCOUNTERDEBOUNCE" 6, ...); 0 for
// any other text.
int LabJackTimerMode(const CString& piece);
