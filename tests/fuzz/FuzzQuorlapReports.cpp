// libFuzzer target: any bytes as the input reports of a Quorlap board (a
// device may send anything). The bytes are cut into reports, each led by a
// byte that puts the receive exchange where a reply is awaited (a piece, as
// the GSM component asks for them, or the sender number) or leaves it; each report is 1 to 65 bytes or longer. The
// decoder must keep its fields in range: at most four pieces of 40
// characters, the piece index 0..3, the signal and send status the few
// digits the report holds. Built by the clang build folder (SCHEMATIC_FUZZ).
#include "components/io/quorlap/VelmoraDevice.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    CVelmoraDevice device;
    size_t at = 0;
    while (at + 2 <= size)
    {
        const uint8_t control = pData[at++];
        const size_t length = std::min(size - at, size_t(1 + pData[at] % 80));
        // As the GSM component asks: the first piece of a new message, or
        // the next one after a full piece.
        const bool asking = device.ReceivePhase() == 2 || (device.ReceivePhase() == 0 && device.ReceivedText().empty());
        if (control % 4 == 1 && asking)
            device.SetReceivePhase(1);
        else if (control % 4 == 2)
            device.SetReceivePhase(4);
        device.Decode(pData + at, length);
        at += length;
        Check(device.ReceiveChunk() >= 0 && device.ReceiveChunk() <= 3);
        Check(device.ReceivedText().size() <= 4 * CVelmoraDevice::kPieceIn);
        Check(device.ReceivedNumber().size() < CVelmoraDevice::kReportSize);
        Check(device.Signal() >= 0 && device.Signal() <= 999);
        Check(device.SendStatus() >= 0 && device.SendStatus() <= 99);
    }
    return 0;
}
