// The bases of the device components (hardware, network, serial): how a
// device joins and leaves its module's run state. Disable closes the device
// (StopRunning) and leaves the running list; Enable rejoins it but opens
// nothing, so a device stays closed until its own start or open input.
// Worker threads and driver callbacks reach a component only through
// CSyncInst::PostSyncEvent.
#pragma once
#include "components/data/InstTimers.h"
#include "core/SyncInst.h"

// The Disable and Enable every device component shares, over any component
// base (CSyncInst, the 100 Hz ticker). The network and X10 components use
// it directly over CSyncInst.
template <class TBase>
class TDeviceRunState : public TBase
{
public:
    using TBase::TBase;

    void Disable() override
    {
        TBase::Disable();
        this->StopRunning();
        this->RemoveFromRunningList();
    }
    void Enable() override
    {
        TBase::Enable();
        this->StartRunning();
        // Never listed twice, even after an Enable without a Disable.
        this->RemoveFromRunningList();
        this->AddToRunningList();
    }
};

// Devices fed from worker threads or callbacks (Netvox, OWL, Phidgets).
class CInstIOComponentBase : public TDeviceRunState<CSyncInst>
{
public:
    // Joins the parent module's running list.
    CInstIOComponentBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    // Kinds close their device here and call this one first.
    void StopRunning() override;
    // Opens nothing: the kind's own start input does.
    void StartRunning() override {}
    bool IsIOComponent() override { return true; }
    bool IsComPort() override { return false; }
};

// Devices polled on the shared 100 Hz ticker (Tick). They stay on the
// ticker while disabled, until they are destroyed.
class CInstIOComponentTickerBase : public TDeviceRunState<CInstTicker100>
{
public:
    // The ticker's constructor joins the running list and the ticker.
    using TDeviceRunState::TDeviceRunState;

    // The ticker is not left (nor rejoined): polling goes on.
    void StopRunning() override { CInst::StopRunning(); }
    void StartRunning() override {}
    bool IsIOComponent() override { return true; }
    bool IsComPort() override { return false; }
};

// The serial port component's base.
class CInstComPortBase : public TDeviceRunState<CSyncInst>
{
public:
    // Joins the parent module's running list.
    CInstComPortBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    // The port kind closes its port here and calls this one first.
    void StopRunning() override;
    void StartRunning() override {}
    bool IsIOComponent() override { return false; }
    bool IsComPort() override { return true; }
};
