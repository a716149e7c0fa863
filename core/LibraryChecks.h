// The library checks: before a device component or the game controller
// starts, its family's shared libraries are loaded; when one is missing the
// user is told once per run. Linux forms: the families Debian packages
// (image processing: OpenCV 4.6; video: libvlc 5; game controller: SDL2)
// load their sonames; the vendor families (Phidgets, X10, LabJack, Ximea,
// Netvox, the OWL energy monitor) load the vendor's optional library (for
// X10, Netvox and OWL a shared object with the calls of their device links),
// and count as present while the settings choose
// the simulated boards. Main thread.
#pragma once
#include "platform/base/String.h"

#include <functional>
#include <string>
#include <vector>

// The families, in the order of their bits in the export-time mask
// (LibraryWarnings.h).
enum class LibraryFamily
{
    ImageProcessing,
    Phidgets,
    GameController,
    X10,
    VideoStream,
    LabJack,
    Ximea,
    Netvox,
    OwlMonitor,
    Count,
};
constexpr int kLibraryFamilyCount = static_cast<int>(LibraryFamily::Count);

// Each check loads its family's libraries (loaded ones stay loaded) and
// answers true when all load. Otherwise, when warn is set and (onlyOnce is
// clear or the family was not warned yet), it marks the family warned and
// shows its message; false. Every caller passes true, true.
bool CheckPhidgetsDll(bool warn, bool onlyOnce);
bool CheckOpenCvDlls(bool warn, bool onlyOnce);
bool CheckXInputDll(bool warn, bool onlyOnce);
bool CheckX10Com(bool warn, bool onlyOnce);
bool CheckVlcDlls(bool warn, bool onlyOnce);
bool CheckLabJackDlls(bool warn, bool onlyOnce);
bool CheckXimeaDll(bool warn, bool onlyOnce);
bool CheckNetvoxDll(bool warn, bool onlyOnce);
bool CheckOwlDlls(bool warn, bool onlyOnce);

// The libraries a family loads, in order (empty: no library exists on this
// system for it), and the message shown when one is missing.
const std::vector<const char*>& LibrariesOfFamily(LibraryFamily family);
CString MissingLibraryMessage(LibraryFamily family);
// The vendor families stand in for boards the settings may simulate.
bool IsBoardFamily(LibraryFamily family);
// True while the settings choose the simulated boards ("Simulated Devices").
bool AreBoardsSimulated();
// The shared object a device family's link loads: empty (the simulated
// device) while the settings simulate the boards or when the family has none.
std::string DeviceLinkLibrary(LibraryFamily family);

// What loads one library (true when it loaded); the default is dlopen.
// Tests choose present and missing libraries with their own; null restores
// the default.
using LibraryLoader = std::function<bool(const char* soname)>;
void SetLibraryLoader(LibraryLoader loader);
// Clears every family's warned flag (tests).
void ResetLibraryCheckWarnings();
