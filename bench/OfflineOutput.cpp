/*
 * Makes a schematic play into a file through the ASIO driver host. The settings go into one shared
 * record and the driver table is replaced first; selecting an option on the output component then
 * starts a driver made from that record, and it stays held until the final call releases it. The
 * schematic must therefore be complete before that release.
 */
#include "bench/OfflineOutput.h"

#include "audio/AsioDriverHost.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "core/InstOptionSelector.h"
#include "platform/audio/AudioDriverOffline.h"
#include "platform/base/Exception.h"
#include "platform/thread/MainLoop.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The drivers the table makes read it when they are created.
OfflineDriverSetup s_offline;
}

void InstallOfflineDriver(const std::string& path, double seconds, int blockSize, int outputs)
{
    s_offline.filePath = path;
    s_offline.seconds = seconds;
    s_offline.sampleRate = kBenchSampleRate;
    s_offline.outputs = outputs;
    s_offline.blockSize = blockSize;
    s_offline.hold = true;              // until the schematic is built
    InstallAsioDriverHost();
    std::vector<AudioDriverEntry> table = DefaultAudioDrivers();
    // Every entry is redirected, so option 0 leads to the offline driver whatever the default
    // table lists first.
    for (AudioDriverEntry& entry : table)
    {
        entry.create = [] { return std::unique_ptr<CAudioDriver>(std::make_unique<CAudioDriverOffline>(s_offline)); };
    }
    CAsioDriverHost::Instance().SetDriverTable(std::move(table));
}

void SelectOfflineDriver(CInst* pOut)
{
    auto* pSelector = dynamic_cast<CInstOptionSelector*>(pOut);
    if (!pSelector || pSelector->GetOptionCount() < 1)
        throw CInvalidArgException("The ASIO Out component offers no driver");
    pSelector->SelectOption(0, true);
    if (pOut->GetInputCount() < 1)
        throw CInvalidArgException("The ASIO Out component has no input");
}

bool RenderOfflineToEnd()
{
    // The cast gives null both when no driver is running and when it is of another type.
    auto* pDriver = dynamic_cast<CAudioDriverOffline*>(CAsioDriverHost::Instance().GetDriver());
    if (!pDriver)
    {
        std::fprintf(stderr, "the offline driver did not start\n");
        return false;
    }
    pDriver->Release();
    // Runs the main loop in short slices between checks, so its work continues while the file is
    // rendered.
    while (!pDriver->IsFinished())
        RunMainLoopFor(5);
    return true;
}

CInst* PlaceComponent(CSynth& synth, CInstCustom* pModule, int kind, int x, int y)
{
    CInst* pInst = pModule->NewInst(&synth, pModule, kind, x, y);
    if (!pInst)
        throw CInvalidArgException("The component of type id " + std::to_string(kind) + " is not available");
    pModule->GetContents()->AddInstance(pInst);
    return pInst;
}
