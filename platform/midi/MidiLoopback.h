// The loopback back end's far side, for tests: two input and two output
// ports named "Loopback In 1/2" and "Loopback Out 1/2". Bytes written to
// output port k are logged and also arrive at input port k when it is open.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace midi
{

struct LoopbackSent
{
    int port;
    std::vector<uint8_t> bytes;
};

// As a device on input port index sending bytes (any thread), offset
// seconds into a period of the device's (as a JACK client's would be).
void LoopbackInject(int index, const uint8_t* pData, size_t n, double offset = 0.0);
// Everything written to the output ports since the last call, in order.
std::vector<LoopbackSent> LoopbackTakeSent();
// A busy port refuses to open, as one held by another application.
void LoopbackSetInBusy(int index, bool busy);
void LoopbackSetOutBusy(int index, bool busy);
// The name of input port index cannot be read while set.
void LoopbackSetInNameBroken(int index, bool broken);

}
