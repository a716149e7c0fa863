// The library checks: one table row per family, one check behind them all.
#include "core/LibraryChecks.h"

#include "platform/ui/MessageService.h"
#include "settings/AppSettings.h"

#include <dlfcn.h>

#include <iterator>
#include <utility>

namespace
{
struct CFamilyRow
{
    LibraryFamily family;
    bool board;                             // a vendor's board or device the settings may simulate
    std::vector<const char*> libraries;     // loaded in order, all needed
    const char* message;
};

// Debian's sonames where the family has a packaged library (OpenCV 4.6 in
// the order of its old three: processing, core, windows; libvlc 5; SDL2's
// game controllers); the vendor's own Linux library where it ships one; for
// the X10, Netvox and OWL devices the shared object with the calls of their
// links (platform/devices), which the device components load in its place.
const CFamilyRow s_rows[] =
{
    { LibraryFamily::ImageProcessing, false,
      { "libopencv_imgproc.so.406", "libopencv_core.so.406", "libopencv_highgui.so.406" },
      "To use the Image Processing functions you need libopencv_imgproc.so.406, libopencv_core.so.406 and "
      "libopencv_highgui.so.406 installed on your system" },
    { LibraryFamily::Phidgets, true, { "libphidget21.so.0" },
      "To interface to the Phidgets boards you need phidgets21.dll installed on your system" },
    { LibraryFamily::GameController, false, { "libSDL2-2.0.so.0" },
      "To use an XBox 360 controller you need libSDL2-2.0.so.0 installed on your system" },
    { LibraryFamily::X10, true, { "libactivehome.so" },
      "To use the X10 interface you need ActiveHome scripting installed on your system" },
    { LibraryFamily::VideoStream, false, { "libvlc.so.5", "libvlccore.so.9" },
      "To use the video functions you need libvlc.so.5 and libvlccore.so.9 installed on your system" },
    { LibraryFamily::LabJack, true, { "liblabjackusb.so" },
      "To interface to a Labjack board you need labjackud.dll and LabJackWUSB.dll installed on your system. "
      "Download and install the Labjack drivers to resolve this" },
    { LibraryFamily::Ximea, true, { "libm3api.so.2" },
      "To interface to a Ximea camera you need m3api.dll installed on your system. Download and install the "
      "Ximea drivers to resolve this" },
    { LibraryFamily::Netvox, true, { "libzbdevice.so" },
      "To interface to a Netvox device you need the netvox dlls installed on your system." },
    { LibraryFamily::OwlMonitor, true, { "libtheowl.so" },
      "To interface to an OWL energy monitor you need theowl.dll, theowl_api.dll and tenxhid.dll installed on your "
      "system. " },
};
static_assert(std::size(s_rows) == kLibraryFamilyCount);

const CFamilyRow& RowOf(LibraryFamily family)
{
    return s_rows[static_cast<int>(family)];
}

bool s_warned[kLibraryFamilyCount] = {};

bool LoadWithSystem(const char* soname)
{
    // Kept loaded: the device layer uses it next.
    return dlopen(soname, RTLD_NOW | RTLD_GLOBAL) != nullptr;
}

LibraryLoader& Loader()
{
    static LibraryLoader s_loader = &LoadWithSystem;
    return s_loader;
}

bool LibrariesLoad(const CFamilyRow& row)
{
    // A family without a library for this system has nothing to load.
    if (row.libraries.empty())
        return false;
    for (const char* soname : row.libraries)
        if (!Loader()(soname))
            return false;
    return true;
}

bool CheckFamily(LibraryFamily family, bool warn, bool onlyOnce)
{
    const CFamilyRow& row = RowOf(family);
    if (LibrariesLoad(row) || (row.board && AreBoardsSimulated()))
        return true;
    bool& warned = s_warned[static_cast<int>(family)];
    if (warn && (!onlyOnce || !warned))
    {
        warned = true;
        ShowMessage(row.message);
    }
    return false;
}
}

bool CheckOpenCvDlls(bool warn, bool onlyOnce)
{
    return CheckFamily(LibraryFamily::ImageProcessing, warn, onlyOnce);
}

bool CheckPhidgetsDll(bool warn, bool onlyOnce)
{
    return CheckFamily(LibraryFamily::Phidgets, warn, onlyOnce);
}

bool CheckXInputDll(bool warn, bool onlyOnce)
{
    return CheckFamily(LibraryFamily::GameController, warn, onlyOnce);
}

bool CheckX10Com(bool warn, bool onlyOnce)
{
    return CheckFamily(LibraryFamily::X10, warn, onlyOnce);
}

bool CheckVlcDlls(bool warn, bool onlyOnce)
{
    return CheckFamily(LibraryFamily::VideoStream, warn, onlyOnce);
}

bool CheckLabJackDlls(bool warn, bool onlyOnce)
{
    return CheckFamily(LibraryFamily::LabJack, warn, onlyOnce);
}

bool CheckXimeaDll(bool warn, bool onlyOnce)
{
    return CheckFamily(LibraryFamily::Ximea, warn, onlyOnce);
}

bool CheckNetvoxDll(bool warn, bool onlyOnce)
{
    return CheckFamily(LibraryFamily::Netvox, warn, onlyOnce);
}

bool CheckOwlDlls(bool warn, bool onlyOnce)
{
    return CheckFamily(LibraryFamily::OwlMonitor, warn, onlyOnce);
}

const std::vector<const char*>& LibrariesOfFamily(LibraryFamily family)
{
    return RowOf(family).libraries;
}

CString MissingLibraryMessage(LibraryFamily family)
{
    return RowOf(family).message;
}

bool IsBoardFamily(LibraryFamily family)
{
    return RowOf(family).board;
}

bool AreBoardsSimulated()
{
    return CAppSettings::Instance().m_simulatedDevices;
}

std::string DeviceLinkLibrary(LibraryFamily family)
{
    const auto& libraries = LibrariesOfFamily(family);
    return AreBoardsSimulated() || libraries.empty() ? std::string() : std::string(libraries.front());
}

void SetLibraryLoader(LibraryLoader loader)
{
    Loader() = loader ? std::move(loader) : LibraryLoader(&LoadWithSystem);
}

void ResetLibraryCheckWarnings()
{
    for (bool& warned : s_warned)
        warned = false;
}
