// The simulated Phidgets boards, process-wide: tests (and runs with
// "Simulated Devices" set) plug boards of a class by device id and serial
// number, unplug them, raise the library's callbacks on a library thread of
// their own, flood them, make a board fail its calls and read back every
// call the components made. Control calls from one thread at a time (the
// main thread); the boards' callbacks run on the simulated library's
// threads.
#pragma once
#include "platform/devices/phidgets/PhidgetsLink.h"

#include <string>
#include <vector>

// The simulated back end (OpenPhidgetsLink with an empty soname).
std::unique_ptr<CPhidgetsLink> MakeSimulatedPhidgetsLink();

namespace SimulatedPhidgets
{
// A board of the class ("CPhidgetInterfaceKit": the create function's
// name before "_create") plugged in; it attaches to the first open handle
// of its class that asks for its serial or any board. Plugging a known
// serial again changes its device id.
void Plug(const std::string& boardClass, int deviceId, int serial);
// The board's handle gets its detach callback and waits for the board.
void Unplug(int serial);
// The handler that the setter registered on the handle attached to the
// board, called once with the event on a library thread (joined before
// this returns). Nothing when no handle is attached or none registered.
void Raise(int serial, const char* setter, const PhidgetsEvent& event);
// The same on the caller's thread, which stands for a library thread
// (a program feeding the boards at its own pace).
void RaiseHere(int serial, const char* setter, const PhidgetsEvent& event);
// The same count times in a row on one library thread.
void Flood(int serial, const char* setter, const PhidgetsEvent& event, int count);
// A library thread raising the event without pause until StopStreams.
void StartStream(int serial, const char* setter, const PhidgetsEvent& event);
void StopStreams();
// While set, every setter and getter on the board's handle fails (the
// getters write nothing); opening and attaching still work.
void SetFailing(int serial, bool failing);
// What the board's getter answers for the index (0 for calls without one);
// 0 until set.
void SetValue(int serial, const std::string& getter, int index, double value);
// Every open, close, delete and setter the components called, in order, as
// "name(arguments)" ("CPhidget_openRemote(12345,lab,)").
std::vector<std::string> Calls();
void ClearCalls();
// The IR codes the attached boards sent, oldest first.
struct CTransmission
{
    std::vector<uint8_t> data;
    PhidgetsIRCodeInfo info;
};
std::vector<CTransmission> Transmitted();
// Handles created and not yet deleted.
int LiveHandles();
// Unplugs every board and forgets calls and values (no handle may live).
void Reset();
}
