// Folders and file names: the program's own path, the install, application-
// data and documents folders, path splitting, folder creation, file-name
// cleaning, unique names and free disk space. Opening files is CFile's.
#pragma once
#include "platform/base/String.h"

#include <cstdint>
#include <string>

// Paths are CStrings in the system's Windows form: backslash separators,
// Windows-1252 text. A POSIX path from the system (the program's own file,
// a home folder) enters through SystemPathFromPosix, and MapToPosixPath
// turns it back where a file is opened. No function here throws on a
// missing folder. Main thread, except where a function says otherwise.

// The application key path (under which the settings and "Install Folder"
// are read) and the product name (the default vendor name and the last part
// of the application-data folder): both empty in this program.
const CString& GetAppKeyPath();
const CString& GetProductName();

// A POSIX path in the system's form: every '/' becomes '\'. MapToPosixPath
// gives back the same file.
CString SystemPathFromPosix(const std::string& posixPath);
// A path as a person reads it, wherever one is shown (dialog fields,
// messages, the log): the POSIX spelling of the system form
// (PathForDisplay), same text. SystemPathFromPosix takes what a person
// types back in.
CString DisplayPath(const CString& path);

// The module path: the full path of the running program, set once at start-
// up (and again by the document load) with SetAppPath.
void SetAppPath(const CString& path);
const CString& GetAppPath();
// GetFolderOfPath of the module path.
CString GetAppFolder();

// The "Install Folder" string of HKEY_LOCAL_MACHINE under the application
// key path; empty when missing. When that key cannot be opened: the message
// "The install folder could not be found. Try re-installing the software"
// and an empty text.
CString GetInstallFolder();

// The per-user application-data folder: $XDG_DATA_HOME (when absolute),
// else $HOME/.local/share, followed by "schematic" and, when the product
// name is not empty, by it. Created when missing. GetInstallFolder when
// there is no home folder to start from.
CString GetAppDataFolder();

// The user's documents folder: $XDG_DOCUMENTS_DIR (when absolute), else
// $HOME/Documents; created when missing. GetInstallFolder when there is no
// home folder.
CString GetDocumentsFolder();

// Shell special-folder ids that GetShellFolder knows; others answer empty.
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_PROFILE = 0x0028;
// The folder of a special-folder id (created when missing); empty when the
// id is unknown or the folder cannot be had.
CString GetShellFolder(int folderId);

// True when a file-system entry of that path exists.
bool PathExists(const CString& path);

// True when the path already existed. Otherwise creates each missing folder
// along it, then the path itself, ignoring folders it cannot create, and
// answers false.
bool CreateFolderPath(const CString& path);

// Cuts the extension (from the last '.' anywhere in the path, dot included)
// off the path and answers it; with no '.' answers empty and leaves path.
CString SplitFileExtension(CString& path);
// The part before the last backslash; empty when there is none.
CString GetFolderOfPath(const CString& path);
// The part after the last backslash; the whole path when there is none.
CString GetFileNameOfPath(const CString& path);

// A name that can only name a file inside its folder: removes, every
// occurrence, the eight characters / : * ? " < > |, the backslash, control
// characters (below 0x20, and 0x7F) and "..", repeating until none is left;
// a name of a single "." becomes empty. The caller checks for an empty
// result afterwards: a name made only of such characters cleans to empty.
CString CleanFileName(const CString& name);

// Cleans name (CleanFileName), then numbers it "%s-%d" from 1 on until
// folder + "\" + name + extension names no existing file; name receives the
// result without the extension.
void MakeUniqueFileName(const CString& folder, CString& name, const CString& extension);

// The total free space of the disk holding folder (not only what this user
// may use): kilobytes capped at 2147483647, megabytes = kilobytes / 1024,
// gigabytes = kilobytes / 2^20. False when the system cannot tell.
bool GetFreeDiskSpace(const CString& folder, int* pKilobytes, int* pMegabytes, float* pGigabytes);
// The arithmetic of GetFreeDiskSpace from a byte count.
void FreeDiskSpaceFromBytes(uint64_t freeBytes, int* pKilobytes, int* pMegabytes, float* pGigabytes);

// Copies the file at from to to, replacing it, with the source's permission
// bits (an exported program stays executable): written beside the target
// and renamed over it, so that a program running from the old file or a
// host that maps it keeps the old bytes. With a length, only the first
// length bytes (a source shorter than that fails). False when either file
// cannot be opened or the copy fails; the old target is then untouched and
// no partial copy is left.
constexpr uint64_t kWholeFile = UINT64_MAX;
bool CopyFileReplacing(const CString& from, const CString& to, uint64_t length = kWholeFile);
// Deletes a file; false when it cannot.
bool DeleteFilePath(const CString& path);
