// Process-wide switches that the application shell sets at start-up and the
// schematic core reads: the application-mode flag and the "Trigger Limit"
// setting as read from the settings. Per-engine state lives in CSynth.
#pragma once

// Set when the run-time starts (and again when a document loads), never
// cleared. While set, links keep no bend points and modules keep no running
// list. Any thread may read it.
bool IsApplicationMode();
void SetApplicationMode(bool on);

// Set by the run-time at start-up, never cleared: the schematic window
// passes right presses it does not use to its parent and counts right
// presses on components as handled. Any thread may read it.
bool IsStandAlone();
void SetStandAlone(bool on);

// Non-zero while the process runs as a plug-in inside the HX host; this
// run-time never sets it.
int GetHXHostFlag();
void SetHXHostFlag(int flag);

// The "Trigger Limit" setting (default 1000). Only the value 1 selects the
// high loop limits and keeps trigger ids unchanged from hop to hop. An
// engine's own trigger mode takes precedence; this value serves components
// without an engine and every new engine's reset.
int GetTriggerLimitSetting();
void SetTriggerLimitSetting(int mode);

// The "Display exact floats" setting (default off): a Float output read as
// text shows "%.8g" when on, "%g" when off. Any thread may read it.
bool IsDisplayExactFloats();
void SetDisplayExactFloats(bool on);

// Raised while an export writes a program or plug-in and restored after it:
// component timers ignore their ticks meanwhile (they stay alive). Any thread.
bool IsExportInProgress();
void SetExportInProgress(bool on);

// Raises the export flag for its lifetime and gives it back its previous
// value when it ends, however the export ends (a return, an exception).
class CExportInProgressScope
{
public:
    CExportInProgressScope() : m_previous(IsExportInProgress()) { SetExportInProgress(true); }
    ~CExportInProgressScope() { SetExportInProgress(m_previous); }
    CExportInProgressScope(const CExportInProgressScope&) = delete;
    CExportInProgressScope& operator=(const CExportInProgressScope&) = delete;

private:
    bool m_previous;
};

// Raised while the engine applies a burst of changes (MIDI, presets,
// controllers): redraw components then postpone their redraws to the next
// 100 Hz tick. Any thread.
bool IsDeferRedraws();
void SetDeferRedraws(bool on);
