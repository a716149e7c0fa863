// The application export dialog.
#include "app/EXEDlg.h"
#include "app/PluginDocument.h"

#include "platform/window/FileChooser.h"
#include "settings/AppFolders.h"
#include "settings/AppSettings.h"


namespace
{
constexpr int kWidth = 460;
constexpr int kHeight = 384;
constexpr int kColumnWidth = 210;
// The right column ends at 240 + 210 = 450, ten short of the dialog's width; widening a column
// means changing kWidth too.
constexpr int kRightColumn = 240;
constexpr int kOptionsTop = 130;
// Option rows fall at 130, 156, 182, 208 and 234, which leaves room above the icon row at 270.
constexpr int kBoxStep = 26;
constexpr int kIconTop = 270;
constexpr int kIconSize = 48;

}

// Only the folder and these four choices are read at construction, so a caller can change them
// before the dialog runs. The other fields are filled by ApplyDefaults when it opens.
CEXEDlg::CEXEDlg(CWnd* pParent) : CExportDlg("Export Application", kWidth, kHeight, pParent)
{
    const CAppSettings& settings = CAppSettings::Instance();
    m_folder = settings.m_exeFolder;
    m_sse = settings.m_saveSseWithPlugin ? 1 : 0;
    m_loadingScreen = settings.m_exeLoadingScreen ? 1 : 0;
    m_fullScreen = settings.m_startExeFullScreen ? 1 : 0;
    m_tableFiles = settings.m_createWavetableDatFiles ? 1 : 0;
}

CString CEXEDlg::DefaultIconPath()
{
    return GetInstallFolder() + "\\icon.ico";
}

// Texts are filled only where still empty, so a name or version set beforehand survives. The five
// check states at the end are always taken from the settings and overwrite earlier values.
void CEXEDlg::ApplyDefaults()
{
    const CAppSettings& settings = CAppSettings::Instance();
    // The last used name comes first; the product name with " Application" is used only when none
    // is stored.
    if (m_name.IsEmpty())
        m_name = settings.m_lastExeName.IsEmpty() ? GetProductName() + " Application" : settings.m_lastExeName;
    if (m_vendor.IsEmpty())
        m_vendor = settings.m_lastVendorName;
    if (m_version.IsEmpty())
        m_version.Format("%d", settings.m_lastExeVersion);
    if (m_aboutText.IsEmpty())
        m_aboutText = settings.m_aboutText;
    if (m_iconPath.IsEmpty())
        m_iconPath = settings.m_iconPath;
    m_launch = settings.m_launchExeOnCompletion ? 1 : 0;
    m_devicesMenu = settings.m_showDevicesMenu ? 1 : 0;
    m_rightClickMenu = settings.m_showRightClickMenu ? 1 : 0;
    m_startDefaultAudio = settings.m_startDefaultAudioOnLaunch ? 1 : 0;
    m_allowEscQuit = settings.m_allowEscToQuit ? 1 : 0;
}

bool CEXEDlg::OnInitDialog()
{
    // The members must be filled before the controls are made, because the icon preview below
    // already reads m_iconPath.
    ApplyDefaults();
    KeepFolder();
    CreateHeader(m_header1, kHeaderId1, "Application", 10);
    CreateHeader(m_header2, kHeaderId2, "Options", kOptionsTop - 26);
    const int left = kMargin;
    const int right = kRightColumn;
    // The two points put shared controls in the fourth and fifth rows of the left column, at 208
    // and 234, under the three boxes created next.
    CreateSharedControls(36, 36 + kRowHeight, CPoint(left, kOptionsTop + 3 * kBoxStep),
                         CPoint(left, kOptionsTop + 4 * kBoxStep), kColumnWidth, kHeight - kMargin - kButtonHeight,
                         "Create");
    CreateBox(m_launchBox, kLaunchId, "Launch when created", left, kOptionsTop, kColumnWidth);
    CreateBox(m_fullScreenBox, kFullScreenId, "Start full screen", left, kOptionsTop + kBoxStep, kColumnWidth);
    CreateBox(m_loadingScreenBox, kLoadingScreenId, "Show a loading screen", left, kOptionsTop + 2 * kBoxStep,
              kColumnWidth);
    CreateBox(m_devicesMenuBox, kDevicesMenuId, "MIDI and audio devices menu", right, kOptionsTop, kColumnWidth);
    CreateBox(m_rightClickMenuBox, kRightClickMenuId, "Right-click menu", right, kOptionsTop + kBoxStep,
              kColumnWidth);
    CreateBox(m_startDefaultAudioBox, kStartDefaultAudioId, "Start the default audio", right,
              kOptionsTop + 2 * kBoxStep, kColumnWidth);
    CreateBox(m_allowEscQuitBox, kAllowEscQuitId, "Escape quits", right, kOptionsTop + 3 * kBoxStep, kColumnWidth);
    AddLabel("Icon", kIconTop);
    const int iconLeft = kMargin + kLabelWidth;
    m_preview.CreateChild(this, kIconPreviewId, CRect(iconLeft, kIconTop, iconLeft + kIconSize, kIconTop + kIconSize));
    // The two icon buttons are stacked to the right of the preview. Each is 4 shorter than the
    // step between them, which leaves a gap.
    const int buttonLeft = iconLeft + kIconSize + kMargin;
    m_chooseIcon.CreateChild(this, kChooseIconId,
                             CRect(buttonLeft, kIconTop, buttonLeft + kButtonWidth + 16, kIconTop + kButtonHeight - 4));
    m_chooseIcon.SetText("Choose Icon...");
    m_defaultIcon.CreateChild(this, kDefaultIconId,
                              CRect(buttonLeft, kIconTop + kButtonHeight, buttonLeft + kButtonWidth + 16,
                                    kIconTop + 2 * kButtonHeight - 4));
    m_defaultIcon.SetText("Default Icon");
    // Without an icon of its own the program gets the default one, and the
    // path stays empty.
    ShowIcon(m_iconPath.IsEmpty() ? DefaultIconPath() : m_iconPath);
    // The base class runs last, when the controls exist and the members hold the values to show.
    return CDialog::OnInitDialog();
}

void CEXEDlg::DoDataExchange(bool saveAndValidate)
{
    ExchangeShared(saveAndValidate);
    struct CBoxMember
    {
        CButton* pBox;
        int* pMember;
    };
    // Pairs each box this class creates with its member, so both directions share one list. A new
    // option needs a row here, a CreateBox call, a default and a line in StoreChoices.
    const CBoxMember boxes[] = {
        { &m_launchBox, &m_launch }, { &m_fullScreenBox, &m_fullScreen },
        { &m_loadingScreenBox, &m_loadingScreen }, { &m_devicesMenuBox, &m_devicesMenu },
        { &m_rightClickMenuBox, &m_rightClickMenu }, { &m_startDefaultAudioBox, &m_startDefaultAudio },
        { &m_allowEscQuitBox, &m_allowEscQuit },
    };
    for (const CBoxMember& b : boxes)
    {
        // True copies the boxes into the members, false sets the boxes from them.
        if (saveAndValidate)
            *b.pMember = b.pBox->GetCheck();
        else
            b.pBox->SetCheck(*b.pMember);
    }
}

bool CEXEDlg::OnCommand(unsigned id, unsigned code, CWnd* pFrom)
{
    if (id == static_cast<unsigned>(kChooseIconId))
    {
        OnChooseIcon();
        return true;
    }
    if (id == static_cast<unsigned>(kDefaultIconId))
    {
        OnDefaultIcon();
        return true;
    }
    // The base class handles the other commands; returning true above marks a command as done.
    return CExportDlg::OnCommand(id, code, pFrom);
}

void CEXEDlg::ShowIcon(const CString& path)
{
    std::unique_ptr<gfx::Bitmap> picture(gfx::Bitmap::FromFile(path.GetString()));
    // A file that cannot be read may give null or a bitmap with an error status. Both reach the
    // preview as null, so it does not go on showing the previous icon.
    if (picture && picture->GetLastStatus() != gfx::Ok)
        picture.reset();
    m_preview.SetPicture(std::move(picture));
}

void CEXEDlg::OnChooseIcon()
{
    CFileChooserRequest request;
    request.open = true;
    request.title = "Select an icon for your application";
    request.defaultExt = "ico";
    request.name = "myicon.ico";
    request.filter = "Icon Files (*.ico)|*.ico||";
    CString chosen;
    // Cancelling leaves the path and the preview as they were, and so does a chosen file that does
    // not exist.
    if (!ChooseFile(this, request, &chosen))
        return;
    // The chooser answers with a POSIX path, while m_iconPath holds the system form like the other
    // paths here.
    const CString path = SystemPathFromPosix(chosen.GetString());
    if (!PathExists(path))
        return;
    m_iconPath = path;
    ShowIcon(m_iconPath);
}

void CEXEDlg::OnDefaultIcon()
{
    // An empty path means the default icon. The default's own path is only shown, never stored, so
    // the choice does not depend on the install folder.
    m_iconPath.Empty();
    ShowIcon(DefaultIconPath());
}

void CEXEDlg::OnOK()
{
    // The controls are read into the members first, because FinishCreate would otherwise work with
    // the values from before the user's edits.
    UpdateData(true);
    FinishCreate();
    EndDialog(IDOK);
}

// The document writer takes full screen, the menus, default audio and Escape from the settings,
// not from this dialog, so these choices reach an export only once they are stored here.
void CEXEDlg::StoreChoices()
{
    CAppSettings& settings = CAppSettings::Instance();
    settings.m_lastExeName = m_name;
    settings.m_exeFolder = m_folder;
    settings.m_lastVendorName = m_vendor;
    // The version is edited as text but kept as a number; ApplyDefaults formats it back with "%d".
    settings.m_lastExeVersion = ParseExportVersion(m_version);
    // Comparing with 1 counts only a checked box as on; any other state is stored as off.
    settings.m_launchExeOnCompletion = m_launch == 1;
    settings.m_saveSseWithPlugin = m_sse == 1;
    settings.m_startExeFullScreen = m_fullScreen == 1;
    settings.m_exeLoadingScreen = m_loadingScreen == 1;
    settings.m_iconPath = m_iconPath;
    settings.m_aboutText = m_aboutText;
    settings.m_createWavetableDatFiles = m_tableFiles == 1;
    settings.m_showDevicesMenu = m_devicesMenu == 1;
    settings.m_showRightClickMenu = m_rightClickMenu == 1;
    settings.m_startDefaultAudioOnLaunch = m_startDefaultAudio == 1;
    settings.m_allowEscToQuit = m_allowEscQuit == 1;
}

intptr_t CEXEDlg::RunModal()
{
    const CScriptedAnswer<CEXEDlg>::Answer& answer = CScriptedAnswer<CEXEDlg>::Get();
    // Without a scripted answer the dialog is shown to the user.
    if (!answer)
        return RunForUser();
    // No controls are created on this path, so the preparation OnInitDialog does is repeated here
    // to give the script the same starting values.
    ApplyDefaults();
    KeepFolder();
    // The script changes the members directly, so no UpdateData is needed. Any result but IDOK is
    // reported as IDCANCEL, and nothing is created.
    if (answer(*this) != IDOK)
        return IDCANCEL;
    FinishCreate();
    return IDOK;
}
