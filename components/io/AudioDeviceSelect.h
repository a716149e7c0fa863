// The device list and select components: Audio Devices and Direct Sound In
// Devices list the devices, Audio Select and Direct Sound In Select choose
// one by number on the engine's device components (as a click in their
// option lists would), Open ASIO Settings opens the chosen driver's panel.
#pragma once
#include "core/Inst.h"
#include "core/ValueTypes.h"

#include <cstdint>

// The device components call these, the engine being unable to reach
// components: when one starts or stops, the device lists of that engine
// rebuild and fire both outputs; after a choice of theirs changed (and the
// audio path started or stopped with it), the selectors and the ASIO panel
// fire output 0 so that the choice is pulled again. Main thread.
void UpdateAudioDeviceInsts(CSynth& engine);
void UpdateAudioSelectInsts(CSynth& engine);

// Every one of the five is in its engine's audio-device list while it runs
// (StartRunning appends, StopRunning removes every entry). Main thread.
class CInstAudioDeviceCommon : public CInst
{
public:
    CInstAudioDeviceCommon(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    ~CInstAudioDeviceCommon() override;

    void StartRunning() override;
    void StopRunning() override;
    void Enable() override;
    void Disable() override;

    // Device lists: rebuild and fire. Selectors: fire output 0.
    virtual void OnDevicesChanged() {}
    virtual void OnSelectionChanged() {}

protected:
    // Asks the shown window to redraw (navigator included) unless the
    // document runs as an application.
    void RequestRedraw();
};

// ---- the lists ----

// The process-wide list of the capture devices (Direct Sound In Devices and
// Select): rebuilt only when the engine's Direct Sound In appears or goes.
struct CCaptureDeviceList
{
    bool hadDirectSoundIn = false;
    StringVector names;

    // The number of names after the rebuild, if any.
    int Update(CSynth* pSynth);
    static CCaptureDeviceList& Instance();
};

// The process-wide audio list: D DirectSound playback devices (while the
// engine has a DirectSound Out), then the ASIO drivers (while it has an
// ASIO In or ASIO Out). Rebuilt only when those components appear or go.
struct CAudioDeviceList
{
    bool hadDirectSoundOut = false;
    bool hadAsio = false;
    StringVector names;
    int directSoundCount = 0;

    int Update(CSynth* pSynth);
    static CAudioDeviceList& Instance();
};

// Audio Devices (545) and Direct Sound In Devices (1061): output 0 the
// count, output 1 the names. The engine refreshes them when a device
// component starts or stops (CSynth::UpdateAudioDeviceInsts).
class CInstDeviceListBase : public CInstAudioDeviceCommon
{
public:
    CInstDeviceListBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    StringVector* R2L_GetStringArray(uint32_t triggerId, int outIndex) override;
    // A new trigger on output 0, then on output 1.
    void AfterDuplicate() override;
    void OnDevicesChanged() override;

protected:
    virtual int UpdateList() = 0;
    virtual StringVector& Names() = 0;
};

class CInstAudioDevices : public CInstDeviceListBase
{
public:
    CInstAudioDevices(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Audio Devices"; }
    CString GetDescription() override { return "Returns the number of Audio devices and their names"; }

protected:
    int UpdateList() override { return CAudioDeviceList::Instance().Update(GetSynth()); }
    StringVector& Names() override { return CAudioDeviceList::Instance().names; }
};

class CInstDSInDevices : public CInstDeviceListBase
{
public:
    CInstDSInDevices(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Direct Sound In Devices"; }
    CString GetDescription() override { return "Returns the number of Direct Sound Input devices and their names"; }

protected:
    int UpdateList() override { return CCaptureDeviceList::Instance().Update(GetSynth()); }
    StringVector& Names() override { return CCaptureDeviceList::Instance().names; }
};

// ---- the selectors ----

// Audio Select (546) and Direct Sound In Select (1062): input 0 the device
// number (negative: none), output 0 the chosen number or -1. A number that
// is already chosen clears the choice.
class CInstDeviceSelectBase : public CInstAudioDeviceCommon
{
public:
    CInstDeviceSelectBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    // A linked selector applies its number again after a load or a paste.
    void AfterDuplicate() override;
    void OnSelectionChanged() override;
};

class CInstAudioSelect : public CInstDeviceSelectBase
{
public:
    using CInstDeviceSelectBase::CInstDeviceSelectBase;
    CString GetDisplayName() override { return "Audio Select"; }
    CString GetDescription() override { return "Allows you to select a particular Audio device"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // The DirectSound Out choice, else the ASIO one plus D; -1 for none.
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
};

class CInstDSInSelect : public CInstDeviceSelectBase
{
public:
    using CInstDeviceSelectBase::CInstDeviceSelectBase;
    CString GetDisplayName() override { return "Direct Sound In Select"; }
    CString GetDescription() override { return "Allows you to select a particular Direct Sound In device"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
};

// Open ASIO Settings (1004): a trigger opens the chosen driver's panel;
// output 0 says whether an ASIO driver is chosen.
class CInstASIOPanel : public CInstAudioDeviceCommon
{
public:
    CInstASIOPanel(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);
    CString GetDisplayName() override { return "Open ASIO Settings"; }
    CString GetDescription() override
    {
        return "If ASIO is switched on then this component will allow you to open the ASIO settings panel";
    }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    bool TriggerOnConnect(int /*inIndex*/) override { return false; }
    void OnSelectionChanged() override;
};

class CInstFactory;
// Registers 545, 546, 1004, 1061 and 1062; main thread, at start-up.
void RegisterAudioDeviceSelectKinds(CInstFactory& factory);
