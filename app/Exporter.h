// CExporter: the application shell's exporter of modules (the core's
// CModuleExporter): a module becomes a program, a copy of this run-time
// carrying the module's document, or an LV2 plug-in bundle. The program
// export is Exporter.cpp, the plug-in export PluginExport.cpp.
#pragma once
#include "core/ModuleExporter.h"
#include "platform/base/String.h"

#include <cstdint>
#include <functional>

class CDialog;

class CExporter : public CModuleExporter
{
public:
    // Runs a dialog of the export (the export dialogs, the overwrite
    // question) and answers its result, IDOK to go on. The default shows
    // it modally; a test answers in place of the user by setting the
    // dialog's members and returning IDOK or IDCANCEL without showing it.
    using DialogRunner = std::function<intptr_t(CDialog& dialog)>;

    CExporter();
    ~CExporter() override;
    CExporter(const CExporter&) = delete;
    CExporter& operator=(const CExporter&) = delete;

    // The program export (Exporter.cpp).
    void ExportExe(CInstCustom* pModule) override;
    // The plug-in export (PluginExport.cpp).
    void ExportVstPlugin(CInstCustom* pModule) override;

    void SetDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    // The dialog's answer through the runner (DoModal without one).
    intptr_t RunDialog(CDialog& dialog) const;

    // The program an exported program is a copy of, up to its payload: the
    // running program by default (GetAppPath); a test or a builder that is
    // not the run-time names the run-time here.
    void SetStubPath(const CString& path) { m_stubPath = path; }
    CString GetStubPath() const;

    // The file the last program export wrote (system form); empty when it
    // wrote none.
    const CString& GetLastTarget() const { return m_lastTarget; }

    // The shell binary every plug-in bundle carries a copy of: found by
    // FindPluginShell (PluginBundleExport.h) unless named here.
    void SetPluginShellPath(const CString& path) { m_pluginShellPath = path; }
    // The bundle folder the last plug-in export wrote (system form); empty
    // when it wrote none.
    const CString& GetLastPluginBundle() const { return m_lastPluginBundle; }

private:
    DialogRunner m_runDialog;
    CString m_stubPath;
    CString m_lastTarget;
    CString m_pluginShellPath;
    CString m_lastPluginBundle;
};

// The process-wide exporter, installed with the core on first use: the
// buttons of the schematic window reach it through CInstCustom. Main thread.
CExporter& InstallExporter();
