// CExporter: the application shell's exporter of modules (the core's
// CModuleExporter): a module becomes a program, a copy of this run-time
// carrying the module's document, or a plug-in (an LV2 bundle or a VST 2
// shared object). The program
// export is Exporter.cpp, the plug-in export PluginExport.cpp. The dialogs
// answer through CScriptedAnswer (ExportDlg.h) where no user is asked.
#pragma once
#include "app/ProgramPacker.h"
#include "core/ModuleExporter.h"
#include "platform/base/String.h"

#include <cstdint>
#include <functional>

class CInstCustom;
class CInstVSTPluginInfo;

// What lies at an export's target path.
enum class ExportTargetState
{
    absent,
    present,        // a file that may be replaced
    running,        // a program that runs from it (the system refuses writes)
};

class CExporter : public CModuleExporter
{
public:
    // Starts the exported program (the target, system form).
    using Launcher = std::function<void(const CString& target)>;

    CExporter();
    ~CExporter() override;
    CExporter(const CExporter&) = delete;
    CExporter& operator=(const CExporter&) = delete;

    // The program export (Exporter.cpp). Whatever ends it (the dialog
    // cancelled, a name with no usable character, the program running, the
    // progress cancelled, a failure, an exception) is said in a message,
    // the export flag gets its old value back, the progress window goes and
    // the work copy of the program is deleted.
    void ExportExe(CInstCustom* pModule) override;
    // The plug-in export (PluginExport.cpp).
    void ExportVstPlugin(CInstCustom* pModule) override;

    // The program an exported program is a copy of, up to its payload: the
    // running program by default (GetAppPath); a test or a builder that is
    // not the run-time names the run-time here.
    void SetStubPath(const CString& path) { m_stubPath = path; }
    CString GetStubPath() const;
    // Replaces the start of an exported program after a successful export
    // ("Launch Exe on Completion"); the default starts it on its own.
    void SetLauncher(Launcher launcher) { m_launch = std::move(launcher); }

    // The packer run on the program's copy of the run-time before its
    // payload is added (unless Shift or Ctrl is held then); a packer that
    // is missing, fails or runs past its time limit leaves the program
    // unpacked, and a message says why.
    CProgramPacker& GetPacker() { return m_packer; }

    // The file the last program export wrote (system form); empty when it
    // wrote none.
    const CString& GetLastTarget() const { return m_lastTarget; }

    // The name an export dialog starts with: the name pModule was exported
    // under last, when it was the module exported last; else its caption.
    static CString InitialName(CInstCustom* pModule);
    // The module's first VST Plugin Info component, depth first; null when
    // it has none.
    static CInstVSTPluginInfo* FindPluginInfo(CInstCustom* pModule);
    static ExportTargetState GetTargetState(const CString& path);
    // The shell binary every plug-in bundle carries a copy of, and the one a
    // VST 2 plug-in is a copy of: found by FindPluginShell
    // (PluginBundleExport.h) unless named here.
    void SetPluginShellPath(const CString& path) { m_pluginShellPath = path; }
    void SetVstShellPath(const CString& path) { m_vstShellPath = path; }
    // The bundle folder, or the VST 2 binary, the last plug-in export wrote
    // (system form); empty when it wrote none.
    const CString& GetLastPluginBundle() const { return m_lastPluginBundle; }

private:
    void WriteProgram(CInstCustom* pModule, const CString& typedName, const CString& target,
                      const CString& aboutText);
    bool ConfirmOverwrite(const CString& target, const CString& name) const;
    void ReportResult(int result, const CString& target);
    void PackProgram(const CString& program, const CString& target) const;

    CString m_stubPath;
    CString m_lastTarget;
    Launcher m_launch;
    CString m_pluginShellPath;
    CString m_vstShellPath;
    CString m_lastPluginBundle;
    CProgramPacker m_packer;
};

// The process-wide exporter, installed with the core on first use: the
// buttons of the schematic window reach it through CInstCustom. Main thread.
CExporter& InstallExporter();
