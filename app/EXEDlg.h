// CEXEDlg: the application export dialog: name, folder, launch, SSE, full
// screen, icon preview with its two buttons, loading screen, table files and
// the four options the exported program reads (devices menu, right-click
// menu, default audio at launch, Escape quits). Defaults from the settings
// object; OK stores the choices back. Main thread.
#pragma once
#include "app/ExportDlg.h"
#include "platform/window/Indicators.h"

class CEXEDlg : public CExportDlg
{
public:
    static constexpr int kTemplateId = 131;
    static constexpr int kLaunchId = 1080;
    static constexpr int kFullScreenId = 1081;
    static constexpr int kIconPreviewId = 1009;
    static constexpr int kLoadingScreenId = 1082;
    static constexpr int kDevicesMenuId = 1084;
    static constexpr int kRightClickMenuId = 1085;
    static constexpr int kStartDefaultAudioId = 1086;
    static constexpr int kAllowEscQuitId = 1087;
    static constexpr int kChooseIconId = 1040;
    static constexpr int kDefaultIconId = 1042;

    // Folder "Exe Folder"; SSE, loading screen, full screen and table files
    // from the settings; no preview.
    explicit CEXEDlg(CWnd* pParent = nullptr);
    ~CEXEDlg() override { DestroyWindow(); }

    // The modal run (or the scripted answer, CScriptedAnswer<CEXEDlg>): IDOK
    // when the user created the application (m_created), else IDCANCEL.
    intptr_t RunModal();

    // Empty fields get their defaults: name "Last Exe Name" (else the
    // product name + " Application"), vendor "Last Vendor Name", version
    // "Last Exe Version" as "%d", about text "About Text", icon path "Icon
    // Path"; launch and the four options from their settings.
    void ApplyDefaults();
    bool OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate) override;
    bool OnCommand(unsigned id, unsigned code, CWnd* pFrom) override;
    // Command 1040: an icon file picked with the open dialog becomes the
    // icon path and the preview.
    void OnChooseIcon();
    // Command 1042: no icon path; the default icon in the preview.
    void OnDefaultIcon();
    void OnOK() override;

    // The default icon: install folder + "\icon.ico".
    static CString DefaultIconPath();
    // The picture the preview shows now (null: none).
    const gfx::Bitmap* GetPreviewPicture() const { return m_preview.GetPicture(); }

    int m_launch = 0;
    int m_fullScreen = 0;
    int m_loadingScreen = 0;
    int m_devicesMenu = 0;
    int m_rightClickMenu = 0;
    int m_startDefaultAudio = 0;
    int m_allowEscQuit = 0;
    CString m_vendor;
    CString m_version;
    CString m_aboutText;
    CString m_iconPath;

private:
    void StoreChoices() override;
    // The first picture of the icon file into the preview (none when it
    // cannot be read).
    void ShowIcon(const CString& path);

    CButton m_launchBox { CButton::Style::CheckBox };
    CButton m_fullScreenBox { CButton::Style::CheckBox };
    CStaticPicture m_preview;
    CButton m_chooseIcon;
    CButton m_defaultIcon;
    CButton m_loadingScreenBox { CButton::Style::CheckBox };
    CButton m_devicesMenuBox { CButton::Style::CheckBox };
    CButton m_rightClickMenuBox { CButton::Style::CheckBox };
    CButton m_startDefaultAudioBox { CButton::Style::CheckBox };
    CButton m_allowEscQuitBox { CButton::Style::CheckBox };
};
