// The plug-in export dialog.
#include "app/VSTDlg.h"
#include "app/PluginDocument.h"

#include "platform/crt/CrtRand.h"
#include "platform/vst/Vst2Folders.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"

#include <chrono>

namespace
{
// Collects the choices for a plug-in export, from the user or from a scripted answer. The
// constructor takes folder, boxes and format from the settings, ApplyDefaults fills the text
// fields that are still empty, and DoDataExchange moves values between members and controls.
// Handlers that change a member read the controls first and write them back afterwards. Both ways
// of creating call FinishCreate, and an alternate create adds its offset to the kind only after
// that.
constexpr int kWidth = 440;
constexpr int kHeight = 374;
constexpr int kNewIdWidth = 70;
constexpr int kRadioWidth = 110;
// The reserved characters: they would break the host's and the plug-in's
// texts where the id is written (quotes, markup, format and shell marks).
const char kReservedIdCharacters[] = " !\"%&<>";

// The UTC clock's minute, second and millisecond as one seed.
unsigned ClockSeed()
{
    using namespace std::chrono;
    const long long ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // The parts do not overlap, since second and milli together stay below 60000: 12 min 34 s 567
    // ms gives 1234567. Each millisecond of an hour has its own seed, and the seeds repeat every
    // hour.
    const long long minute = (ms / 60000) % 60, second = (ms / 1000) % 60, milli = ms % 1000;
    return static_cast<unsigned>(minute * 100000 + second * 1000 + milli);
}

}

CVSTDlg::CVSTDlg(CWnd* pParent) : CExportDlg("Export Plug-in", kWidth, kHeight, pParent)
{
    const CAppSettings& settings = CAppSettings::Instance();
    m_folder = settings.m_pluginsFolder;
    m_sse = settings.m_saveSseWithPlugin ? 1 : 0;
    m_tableFiles = settings.m_createWavetableDatFiles ? 1 : 0;
    // Any stored value other than the VST 2 one counts as LV2.
    m_format = settings.m_lastPluginFormat == kFormatVst2 ? kFormatVst2 : kFormatLv2;
    // Comes last because it compares m_folder with the defaults for the m_format just set.
    FolderForFormat();
}

CString CVSTDlg::DefaultFolder(int format)
{
    return format == kFormatVst2 ? SystemPathFromPosix(Vst2UserFolder()) : DefaultPluginsFolder();
}

void CVSTDlg::FolderForFormat()
{
    // Only a default nobody chose follows the format; a folder the user
    // chose stays.
    const CString other = DefaultFolder(m_format == kFormatVst2 ? kFormatLv2 : kFormatVst2);
    // With VST 2 chosen, for example, only a folder equal to the LV2 default is replaced.
    if (m_folder != other)
        return;
    m_folder = DefaultFolder(m_format);
    // The folder check takes only a folder that exists.
    CreateFolderPath(m_folder);
    KeepFolder();
}

bool CVSTDlg::IsReservedIdCharacter(char c)
{
    // The loop ends at the terminator, so a zero character is not reported as reserved.
    for (const char* p = kReservedIdCharacters; *p; p++)
        if (*p == c)
            return true;
    return false;
}

CString CVSTDlg::MakeRandomPluginId(unsigned seed)
{
    // Seeding here makes the id depend on the seed alone: the same seed gives the same four
    // characters.
    CrtSrand(seed);
    // The marks are all overwritten below; what stays of the initial text is the terminator in
    // id[4].
    char id[5] = "????";
    for (int i = 0; i < 4; i++)
    {
        // The cast cuts off the fraction: a draw of 0 gives 32, a space, which is drawn again;
        // 16384 gives 78, "N"; only 32767 reaches 125. A rejected draw uses up a random number, so
        // it also shifts the characters after it.
        char c;
        // The float computation of the original draw: 0..32767 onto 32..125.
        do
            c = static_cast<char>(static_cast<int>(static_cast<float>(CrtRand()) / 32767.0f * 93.0f + 32.0f));
        while (IsReservedIdCharacter(c));
        id[i] = c;
    }
    return CString(id);
}

CString CVSTDlg::MakeRandomPluginId()
{
    return MakeRandomPluginId(ClockSeed());
}

void CVSTDlg::ApplyDefaults()
{
    const CAppSettings& settings = CAppSettings::Instance();
    // Only empty members are filled, so values set by the exporter beforehand survive.
    if (m_name.IsEmpty())
        m_name = settings.m_lastPluginName.IsEmpty() ? CString("VST") : settings.m_lastPluginName;
    if (m_pluginId.IsEmpty())
        m_pluginId = settings.m_lastPluginsId.IsEmpty() ? MakeRandomPluginId() : settings.m_lastPluginsId;
    if (m_vendor.IsEmpty())
        m_vendor = settings.m_lastVendorName;
    if (m_version.IsEmpty())
        m_version.Format("%d", settings.m_lastPluginVersion);
}

bool CVSTDlg::OnInitDialog()
{
    ApplyDefaults();
    KeepFolder();
    const int width = GetClientRect().Width();
    const int fieldWidth = width - 2 * kMargin - kLabelWidth;
    CreateHeader(m_header1, kHeaderId1, "Plug-in", 10);
    const int boxLeft = kMargin + kLabelWidth;
    CreateSharedControls(36, 36 + kRowHeight, CPoint(boxLeft, 274), CPoint(boxLeft, 300), fieldWidth,
                         kHeight - kMargin - kButtonHeight, "Create");
    // The shared rows take 36 and 36 + kRowHeight, so the id is in the third row and the rows
    // below count from idTop. A change of the 36 must be made in both places.
    const int idTop = 36 + 2 * kRowHeight;
    AddLabel("Plug-in ID", idTop);
    // The field gives up the button's width and a gap of 6, so that both fit into one field's
    // width.
    CreateEdit(m_idEdit, kPluginIdId, idTop, fieldWidth - kNewIdWidth - 6);
    m_newId.CreateChild(this, kNewPluginIdId,
                        CRect(width - kMargin - kNewIdWidth, idTop, width - kMargin, idTop + kFieldHeight));
    m_newId.SetText("New ID");
    AddLabel("Vendor", idTop + kRowHeight);
    CreateEdit(m_vendorEdit, kVendorId, idTop + kRowHeight, fieldWidth);
    AddLabel("Version", idTop + 2 * kRowHeight);
    CreateEdit(m_versionEdit, kVersionId, idTop + 2 * kRowHeight, 80);
    const int kindTop = idTop + 3 * kRowHeight;
    AddLabel("Kind", kindTop);
    const int radioLeft = kMargin + kLabelWidth;
    CreateBox(m_effect, kKindId, "Effect", radioLeft, kindTop, kRadioWidth);
    CreateBox(m_instrument, kKindId + 1, "Instrument", radioLeft + kRadioWidth, kindTop, kRadioWidth);
    const int formatTop = kindTop + kRowHeight;
    AddLabel("Format", formatTop);
    CreateBox(m_lv2, kFormatId, "LV2 bundle", radioLeft, formatTop, kRadioWidth);
    CreateBox(m_vst2, kFormatId + 1, "VST 2 (.so)", radioLeft + kRadioWidth, formatTop, kRadioWidth);
    // The format pair gets a group number of its own, apart from the kind pair in the same dialog.
    m_lv2.SetRadioGroup(1);
    m_vst2.SetRadioGroup(1);
    CreateHeader(m_header2, kHeaderId2, "Options", 250);
    m_createAlternate.CreateChild(this, kCreateAlternateId,
                                  CRect(kMargin, kHeight - kMargin - kButtonHeight, kMargin + 2 * kButtonWidth,
                                        kHeight - kMargin));
    m_createAlternate.SetText("Create (alternate)");
    return CDialog::OnInitDialog();
}

void CVSTDlg::DoDataExchange(bool saveAndValidate)
{
    ExchangeShared(saveAndValidate);
    if (saveAndValidate)
    {
        m_pluginId = m_idEdit.GetText();
        m_vendor = m_vendorEdit.GetText();
        m_version = m_versionEdit.GetText();
        // The radio group's value: the index of its checked button; the
        // hundreds of an alternate create stay with the member.
        m_kind = m_instrument.GetCheck() ? 1 : 0;
        m_format = m_vst2.GetCheck() ? kFormatVst2 : kFormatLv2;
        return;
    }
    // From here members go to the controls. The kind is taken modulo 100, so 101 checks Instrument
    // just as 1 does, and a format other than VST 2 checks LV2.
    m_idEdit.SetText(m_pluginId);
    m_vendorEdit.SetText(m_vendor);
    m_versionEdit.SetText(m_version);
    (m_kind % kAlternateKindOffset != 0 ? m_instrument : m_effect).CheckRadio();
    (m_format == kFormatVst2 ? m_vst2 : m_lv2).CheckRadio();
}

bool CVSTDlg::OnCommand(unsigned id, unsigned code, CWnd* pFrom)
{
    if (id == static_cast<unsigned>(kNewPluginIdId))
    {
        OnNewPluginId();
        return true;
    }
    if (id == static_cast<unsigned>(kCreateAlternateId))
    {
        OnCreateAlternate();
        return true;
    }
    if (id == static_cast<unsigned>(kFormatId) || id == static_cast<unsigned>(kFormatId + 1))
    {
        // The order matters: the first call brings the newly checked format and typed text into
        // the members, FolderForFormat works on them, and the last call shows the folder. Without
        // the first, the old format would be used and typed text lost.
        UpdateData(true);
        FolderForFormat();
        UpdateData(false);
        return true;
    }
    return CExportDlg::OnCommand(id, code, pFrom);
}

void CVSTDlg::OnNewPluginId()
{
    UpdateData(true);
    m_pluginId = MakeRandomPluginId();
    UpdateData(false);
}

void CVSTDlg::OnOK()
{
    // Must come first, so that FinishCreate works on what the controls hold now.
    UpdateData(true);
    FinishCreate();
    EndDialog(IDOK);
}

void CVSTDlg::OnCreateAlternate()
{
    // The offset has to follow OnOK, whose UpdateData sets m_kind to 0 or 1 and would overwrite
    // it. An instrument thus ends as 101.
    OnOK();
    m_kind += kAlternateKindOffset;
}

void CVSTDlg::StoreChoices()
{
    CAppSettings& settings = CAppSettings::Instance();
    settings.m_lastPluginName = m_name;
    // The VST 2 default folder is no place to look for LV2 bundles: the
    // setting keeps what it held.
    if (m_format != kFormatVst2 || m_folder != DefaultFolder(kFormatVst2))
        settings.m_pluginsFolder = m_folder;
    settings.m_lastPluginsId = m_pluginId;
    settings.m_lastVendorName = m_vendor;
    // The field is text but the setting a number, which ApplyDefaults later formats with "%d".
    settings.m_lastPluginVersion = ParseExportVersion(m_version);
    settings.m_saveSseWithPlugin = m_sse == 1;
    settings.m_createWavetableDatFiles = m_tableFiles == 1;
    settings.m_lastPluginFormat = m_format == kFormatVst2 ? kFormatVst2 : kFormatLv2;
}

intptr_t CVSTDlg::RunModal()
{
    const CScriptedAnswer<CVSTDlg>::Answer& answer = CScriptedAnswer<CVSTDlg>::Get();
    if (!answer)
        return RunForUser();
    // The scripted way does not run OnInitDialog, so the members are prepared here with the same
    // two calls.
    ApplyDefaults();
    KeepFolder();
    // The answer receives the dialog itself and can change its public members before it returns a
    // command.
    const intptr_t command = answer(*this);
    if (command != IDOK && command != kCreateAlternateId)
        return IDCANCEL;
    // As in OnCreateAlternate, the offset is added after FinishCreate. Both creates return IDOK;
    // the kind tells them apart.
    FinishCreate();
    if (command == kCreateAlternateId)
        m_kind += kAlternateKindOffset;
    return IDOK;
}
