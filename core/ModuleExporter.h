// CModuleExporter: what a module's exports ask of the application shell.
// The exporters (dialogs, document writers, the program and plug-in files)
// live above the core; the shell installs one at start-up and the core's
// CInstCustom::ExportExe / ExportVstPlugin hand the module to it.
#pragma once

class CInstCustom;

// One process-wide exporter, used on the main thread only.
class CModuleExporter
{
public:
    virtual ~CModuleExporter() = default;

    // The program export of pModule: dialog, document, the program file.
    // Everything it has to say (cancelled, refused, failed) it shows itself.
    virtual void ExportExe(CInstCustom* pModule) = 0;
    // The plug-in export of pModule, the same way.
    virtual void ExportVstPlugin(CInstCustom* pModule) = 0;
};

// Null removes the exporter; the caller keeps ownership. Main thread.
void SetModuleExporter(CModuleExporter* pExporter);
CModuleExporter* GetModuleExporter();
