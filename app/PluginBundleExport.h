// The plug-in export's files, once the dialog has been answered: the
// module's document into a memory file, the shell binary with the document
// as its payload, and for LV2 the bundle's description files, in the
// "Plugins Folder" as name.lv2/; a VST 2 plug-in is the one file name.so
// there. The dialog, the overwrite question and the progress
// window are the caller's (PluginExport.cpp), so that a test drives this
// with the answers directly.
#pragma once
#include "app/PluginDocument.h"
#include "platform/base/String.h"

#include <functional>
#include <string>

class CInstCustom;

// The shell binary every bundle carries a copy of, "lv2shell.so", and the
// one every VST 2 plug-in is a copy of, "vstshell.so".
constexpr const char* kPluginShellFileName = "lv2shell.so";
constexpr const char* kVstShellFileName = "vstshell.so";

// The plug-in kinds the export writes.
enum class PluginFormat
{
    lv2,            // a bundle name.lv2/ with the binary and its descriptions
    vst2,           // one shared object name.so with the VST 2 entry
};

// The shell binary of the file name: in the install folder, beside this
// program, or where the build puts it next to the run-time's folder; empty
// when none is there.
CString FindPluginShell(const char* fileName = kPluginShellFileName);

struct CPluginExportChoices
{
    CPluginDocumentRequest document;    // name as typed, vendor, id, kind, version, table files
    CString folder;                     // the "Plugins Folder" (system form)
    bool compress = true;               // "File Compression": the document zipped
    PluginFormat format = PluginFormat::lv2;
    CString shellPath;                  // empty: FindPluginShell of the format's shell
};

enum class PluginExportResult
{
    written,        // the bundle holds the new binary and descriptions
    emptyName,      // nothing left of the name once cleaned: nothing written
    inUse,          // the binary cannot be read (shown): nothing written
    declined,       // the overwrite question was answered No: nothing written
    cancelled,      // the progress was cancelled while the module was saved: nothing written
    failed,         // a file could not be written (shown)
};

struct CPluginExportHooks
{
    // Asked when the bundle's binary exists; true overwrites. None: overwrite.
    std::function<bool(const CString& path)> confirmOverwrite;
    // Around the module's save: the tracker is attached to the engine (a
    // progress window attaches its bar and may abort it).
    std::function<void(class CSaveProgress& progress)> beginSave;
    std::function<void(class CSaveProgress& progress)> endSave;
};

// Writes <folder>/<clean name>.lv2/ (the name cleaned first, CleanFileName,
// then refused when empty) for pModule: <name>.so (the shell and
// the payload "mod.vst"), manifest.ttl and <name>.ttl; for VST 2 the one
// file <folder>/<clean name>.so (the VST 2 shell and the same payload).
// Every file is written beside its target and renamed over it, so a host
// that has the old binary mapped goes on with it. *pBundle: the bundle
// folder, or the VST 2 binary (POSIX) when written. Failures are shown
// (ShowMessage) before the answer.
PluginExportResult ExportPluginBundle(CInstCustom* pModule, const CPluginExportChoices& choices,
                                      const CPluginExportHooks& hooks, std::string* pBundle = nullptr);
