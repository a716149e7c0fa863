// Components that steer the window of an exported program: Exe Quit, Exe
// Full Screen, Exe Zoom (each one request to the window holding the
// schematic window, only in the run-time) and Exe Background Colour (a
// colour the exporter and the exported program read).
#pragma once
#include "core/Inst.h"

// Request codes of ExeWindowNotify.
constexpr int32_t kExeNotifyFullScreen = 5;
constexpr int32_t kExeNotifyFirstZoom = 6;
constexpr int32_t kExeNotifyQuit = 999;

// Sends the request to the owner of the engine's schematic window (its
// parent when it has none), synchronously. Nothing outside the run-time
// (an editor), without a window or without a receiver.
void ExeWindowNotify(CSynth* pSynth, int32_t code);

// ---- CInstQuitExe ----
class CInstQuitExe : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Exe Quit"; }
    CString GetDescription() override { return "Allows you to quit an exported exe"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override { ExeWindowNotify(GetSynth(), kExeNotifyQuit); }
};

// ---- CInstFullScreen ----
class CInstFullScreen : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Exe Full Screen"; }
    CString GetDescription() override
    {
        return "Allows you to toggle full screen mode on and off in an exported exe";
    }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override
    {
        ExeWindowNotify(GetSynth(), kExeNotifyFullScreen);
    }
};

// ---- CInstExeZoom ----
// Input 0: zoom option (0 = 25% .. 6 = 200%, 7 = fit to screen); input 1 sends.
class CInstExeZoom : public CInst
{
public:
    using CInst::CInst;
    CString GetDisplayName() override { return "Exe Zoom"; }
    CString GetDescription() override { return "Allows you to set the zoom in an exported exe"; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // min(option, 8) + 6: 0..7 give the zoom requests 6..13.
    static int32_t ZoomCode(int option);
};

// ---- CInstExeBackCol ----
class CInstExeBackCol : public CInst
{
public:
    static constexpr int kTypeId = 1055;

    using CInst::CInst;
    CString GetDisplayName() override { return "Exe Background Colour"; }
    CString GetDescription() override
    {
        return "Allows you to set the background colour for an exported exe. This colour also determines the "
               "background when running in full screen mode";
    }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    // Red, green, blue; loading makes the colour opaque.
    void LoadData(CArchive& ar, int version) override;
    void SaveData(CArchive& ar) override;

    ArgbColour GetColour() const { return m_colour; }
    // The held colour, whatever the index: the component has no outputs,
    // and the exported program's window reads its background this way
    // without knowing the class.
    ArgbColour* R2L_GetColor(uint32_t triggerId, int outIndex) override { return &m_colour; }

private:
    ArgbColour m_colour = 0xFFFFFFFF;
};

class CInstFactory;
void RegisterExeWindowKinds(CInstFactory& factory);
