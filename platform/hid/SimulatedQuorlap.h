// The simulated Quorlap board: a HID transport that answers the board's
// 65-byte command reports as the board does (IO, GSM signal and status,
// message pieces in both directions). One board per process; tests set
// its inputs and GSM state, put a message into its inbox, make it fail or
// fall silent, and read what the host wrote. It names itself "simulated".
#pragma once
#include "platform/hid/HidTransport.h"

#include <string>
#include <vector>

namespace SimulatedQuorlap
{
// Null, with the reason, while the board is unplugged (Reset plugs it in).
std::unique_ptr<CHidTransport> Open(std::string* pError);

void SetPresent(bool present);
// Bit n: digital input n+1.
void SetDigitalInputs(uint16_t inputs);
void SetAnalogInput(int index, uint16_t value);
void SetGsm(bool ready, int signal);
// The status the board reports after a send ("0" success, "2" failed, ...).
void SetSendStatus(int status);
// A received message the host may read.
void PutMessage(const std::string& text, const std::string& number);
// Commands with these two letters ("KM", "BB", ...) are answered with an
// error report; empty: none.
void FailCommand(const std::string& letters);
// No answer at all while set.
void SetSilent(bool silent);
// The next read fails (a lost device).
void FailNextRead();
// Raw reports the board sends as they stand (65 bytes, id first).
void Inject(const std::vector<uint8_t>& report);

// Each report written since the last Reset, as the text of bytes 1 on up to
// the first zero byte; the outputs report as "BB" and the mask in hex.
std::vector<std::string> Written();
// What the board received as a sent message (number, then text).
std::vector<std::pair<std::string, std::string>> SentMessages();
uint16_t OutputMask();
// Opened transports still alive.
int OpenCount();
void Reset();
}
