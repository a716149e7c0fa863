// CExporter::ExportVstPlugin: the plug-in export of a module: the dialog
// (its defaults, then what the module's VST Plugin Info says, the format:
// LV2 bundle or VST 2), the library notices, the folder, and the plug-in's
// files with the overwrite question
// and the progress window around them (PluginBundleExport.h).
#include "app/Exporter.h"

#include "app/OverwriteFileDlg.h"
#include "app/PluginBundleExport.h"
#include "app/ProgressDlg.h"
#include "app/VSTDlg.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "components/data/InstVstCompanions.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryWarnings.h"
#include "core/SaveProgress.h"
#include "platform/ui/MessageService.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"
#include "settings/ProcessFlags.h"

#include <memory>

namespace
{
constexpr int kPluginInfoKind = 427;
const char* const kProgressText = "Creating VST plugin...";
const char* const kWrittenVst2Text = "The VST 2 plug-in was written to\n%s";
const char* const kWrittenLv2Text = "The LV2 plug-in bundle was written to\n%s";

bool IsAudioOutput(CInstOutput* pOutput)
{
    return pOutput && (pOutput->GetType() == ConnMono || pOutput->GetType() == ConnStream);
}

// An instrument: exactly one input, a Midi one, and exactly two audio
// outputs.
int DefaultKind(CInstCustom* pModule)
{
    if (pModule->GetInputCount() != 1 || pModule->GetOutputCount() != 2)
        return kPluginKindEffect;
    CInstInput* pInput = pModule->GetInputConnector(0);
    if (!pInput || pInput->GetType() != ConnMidi)
        return kPluginKindEffect;
    return IsAudioOutput(pModule->GetOutputAt(0)) && IsAudioOutput(pModule->GetOutputAt(1)) ? kPluginKindInstrument
                                                                                          : kPluginKindEffect;
}

void PrefillFromInfo(CInstVSTPluginInfo& info, CVSTDlg& dlg)
{
    if (info.IsTypeConnected())
    {
        CInstInput* pType = info.GetInputConnector(0);
        dlg.m_kind = pType && pType->R2L_GetInt(info.NewTriggerId()) == 1 ? kPluginKindInstrument : kPluginKindEffect;
    }
    const auto fill = [](CString& field, const CString& value) {
        if (!value.IsEmpty())
            field = value;
    };
    fill(dlg.m_name, info.GetString1());
    fill(dlg.m_vendor, info.GetString2());
    fill(dlg.m_version, info.GetInt3AsString());
    fill(dlg.m_folder, info.GetString4());
    fill(dlg.m_pluginId, info.GetString5());
    if (info.IsFlagInputConnected())
        dlg.m_sse = info.GetFlagInput() ? 1 : 0;
}

// The progress window over the module's save; Cancel aborts the tracker.
class CSaveProgressWindow
{
public:
    explicit CSaveProgressWindow(CSynth* pSynth) : m_dialog(pSynth) { m_dialog.m_text = kProgressText; }

    void Begin(CSaveProgress& progress)
    {
        if (m_dialog.Create())
            progress.AttachBar(&m_dialog);
    }
    void End(CSaveProgress& progress)
    {
        if (!progress.IsAborted())
            m_dialog.SetPosition(progress.GetTotal());
        progress.AttachBar(nullptr);
        m_dialog.Close();
    }

private:
    CProgressDlg m_dialog;
};
}

void CExporter::ExportVstPlugin(CInstCustom* pModule)
{
    CExportInProgressScope exporting;
    CAppSettings& settings = CAppSettings::Instance();
    const CString folderBefore = settings.m_pluginsFolder;
    CSynth* pSynth = pModule->GetSynth();

    CVSTDlg dlg;
    dlg.m_name = pSynth && pSynth->GetExportedModule() == pModule ? pSynth->GetExportedName() : pModule->GetCaption();
    dlg.m_kind = DefaultKind(pModule);
    auto* pInfo = dynamic_cast<CInstVSTPluginInfo*>(FindFirstOfKind(pModule, kPluginInfoKind));
    if (pInfo)
        PrefillFromInfo(*pInfo, dlg);
    if (dlg.RunModal() != IDOK)
        return;
    GetDllWarningMask(pModule);

    // The export goes to the folder the dialog chose (the setting, or the
    // VST 2 default, which does not become the setting); a folder that came
    // from the info component does not become the setting either.
    const CString folder = dlg.m_folder;
    if (pInfo && !pInfo->GetString4().IsEmpty() && settings.m_pluginsFolder == pInfo->GetString4())
        settings.m_pluginsFolder = folderBefore;
    CreateFolderPath(folder);

    CPluginExportChoices choices;
    choices.document.name = dlg.m_name;
    choices.document.vendor = dlg.m_vendor;
    choices.document.pluginId = dlg.m_pluginId;
    choices.document.kind = dlg.m_kind;
    choices.document.versionText = dlg.m_version;
    choices.document.noTableFiles = dlg.m_tableFiles == 0;
    choices.folder = folder;
    choices.compress = settings.m_fileCompression;
    choices.format = dlg.m_format == CVSTDlg::kFormatVst2 ? PluginFormat::vst2 : PluginFormat::lv2;
    choices.shellPath = choices.format == PluginFormat::vst2 ? m_vstShellPath : m_pluginShellPath;

    CSaveProgressWindow window(pSynth);
    CPluginExportHooks hooks;
    hooks.confirmOverwrite = [&settings](const CString& path) {
        if (!settings.m_warnOverwrites)
            return true;
        COverwriteFileDlg question(path);
        const bool overwrite = question.RunModal() == IDOK;
        if (question.m_dontAsk != 0)
            settings.m_warnOverwrites = false;
        return overwrite;
    };
    hooks.beginSave = [&window](CSaveProgress& progress) { window.Begin(progress); };
    hooks.endSave = [&window](CSaveProgress& progress) { window.End(progress); };
    std::string bundle;
    m_lastPluginBundle.Empty();
    if (ExportPluginBundle(pModule, choices, hooks, &bundle) != PluginExportResult::written)
        return;
    m_lastPluginBundle = SystemPathFromPosix(bundle);
    // The dialog is gone at once: the user is told where the plug-in is.
    CString text;
    text.Format(choices.format == PluginFormat::vst2 ? kWrittenVst2Text : kWrittenLv2Text, bundle.c_str());
    ShowMessage(text, MB_OK | MB_ICONINFORMATION);
}
