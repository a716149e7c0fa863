// CEXEApp: the run-time's application object: the payload step at start-up
// (payload, interpreter library, start-up header) and the shutdown order,
// with the process-wide values they leave for the document, the frame and
// the view. The document load is ExeDocument.h's; windows are not here.
#pragma once
#include "app/DocumentStream.h"
#include "platform/audio/AudioDriverOffline.h"  // the run-time names the offline file from its setup
#include "platform/base/String.h"

#include <memory>
#include <string>
#include <vector>

class CMemFile;

// The interpreter library that scripting components need. On this platform
// it is the system's libruby; the payload's library entry (the other
// platform's build) is still extracted, as exports carry it, but never
// loaded.
extern const char* const kInterpreterLibraryEntry;      // "msvcr90-ruby191.dll"
extern const char* const kInterpreterLibrarySystemName; // the soname of libruby

// One object per process, on the main thread.
class CEXEApp
{
public:
    CEXEApp();
    ~CEXEApp();
    CEXEApp(const CEXEApp&) = delete;
    CEXEApp& operator=(const CEXEApp&) = delete;

    // Start-up so far as it is not the window layer's: the symbol library,
    // the application-mode and run-time flags (left clear when editing:
    // `runtime -edit <file>`), the settings object and the process-wide
    // switches it feeds, then LoadPayload. The caller has started the main
    // thread's services (event queue, audio drivers); the document, frame
    // and view are created by the caller afterwards.
    bool InitInstance(const CString& modulePath, bool editing = false);

    // The payload step: records the module path, extracts the payload of
    // the file at modulePath (a POSIX or system-form path), loads the
    // interpreter library and reads the start-up header of the schematic,
    // with the document fields after it: their no-table-file byte sets
    // SetTablesInMemory before any component can build a table.
    // False when the interpreter library cannot be loaded: the two messages
    // have been shown and the application must end without a window.
    bool LoadPayload(const CString& modulePath);

    // The shutdown order: the cross-thread event queue stopped (records
    // still queued are dropped), the process-wide bitmap store emptied, the
    // engine's lookup tables freed, the schematic file freed (when no
    // document read it). The document has been destroyed before
    // (StopDocumentAudio first).
    void ExitInstance();

    // For tests: the library names tried by the interpreter library check,
    // in order (the system name by default).
    void SetInterpreterLibraryNames(std::vector<std::string> names) { m_libraryNames = std::move(names); }

private:
    bool LoadInterpreterLibrary();
    void ReadStartupHeader();
    void ApplyDisplaySettings();

    std::vector<std::string> m_libraryNames;
    void* m_pInterpreterLibrary = nullptr;      // stays loaded for the process
};

// ---- Process-wide values of the start-up step (main thread)

// The header of the payload's schematic; every field 0 when there is none.
const CDocumentStreamHeader& GetStartupHeader();
// Window width and height from the header, 0 replaced by 200 and 100.
void GetWindowSize(int* pWidth, int* pHeight);
bool IsFullScreenStart();
int  GetOptionBits();

// The schematic file of the payload, null when there is none or once the
// document has read it.
CMemFile* GetSchematicFile();
// Closes and deletes the schematic file and forgets it.
void FreeSchematicFile();
// The payload's icon entry (ExeIcon.h); empty when the program carries none.
const std::vector<uint8_t>& GetProgramIconEntry();
// True when the payload's schematic could not be had and that has been
// reported: a damaged trailer, a schematic entry that could not be read
// whole, or a start-up header that could not be read. There is no schematic
// file then. False when the program simply carries none.
bool IsSchematicRefused();

// The About box: text (empty by default) and title ("About This
// Application" by default).
const CString& GetAboutText();
void SetAboutText(const CString& text);
const CString& GetAboutTitle();
void SetAboutTitle(const CString& title);

// The run-time flag: set at start-up and by the document load, never
// cleared (the application-mode flag is the core's, ProcessFlags.h).
bool IsRunTime();
void SetRunTime(bool on);

// Shows "%s failed with error %d: %s" under the caption "Error": the
// operation, the error code (errno by default) and its text (the system's
// text for the code when none is given).
void ReportLastError(const char* operation, int errorCode = -1, const char* errorText = nullptr);

// ---- Audio drivers of the run-time (main thread)

// Makes the driver host and the DirectSound path the engines' driver layer
// with the run-time's driver table: DefaultAudioDrivers() in its order (a
// driver's number is what a stored ASIO Out chose), the "Offline" entry
// built from its settings (ReadOfflineDriverSetup) and, until
// StartHeldAudio, held: it renders nothing until then, so that the length
// it writes is the schematic's sound and not the silence of the load.
void InstallRunTimeAudio();

// Lets a held offline render begin (the document has loaded and compiled);
// an offline driver chosen later (the Audio menu) renders at once.
void StartHeldAudio();

// What the audio of the process is doing.
enum class EPlayback
{
    stopped,            // no driver runs (none chosen, it failed to open, or it stopped by itself)
    playing,            // ASIO or DirectSound runs
    offlineFinished,    // the offline driver has written its whole length
};
EPlayback GetPlayback();
// The name of the loaded ASIO driver; empty when none is loaded.
CString GetPlayingDriverName();
// True while the loaded driver is the offline one (it ends by itself).
bool IsOfflineDriverLoaded();

// The audio side of the document's destruction: stops the DirectSound
// stream and unloads the ASIO driver, so that no block runs while the
// engine and its components go.
void StopDocumentAudio();
