// CVSTDlg: the plug-in export dialog: name, folder, four-character id, kind
// (effect or instrument), vendor, version, SSE and table-file boxes. Its
// defaults come from the settings object and OK stores the choices back.
// Main thread.
#pragma once
#include "app/ExportDlg.h"

class CVSTDlg : public CExportDlg
{
public:
    static constexpr int kTemplateId = 109;
    static constexpr int kPluginIdId = 1047;
    static constexpr int kKindId = 1049;        // the radio group; 1050 is its second button
    static constexpr int kVendorId = 1001;
    static constexpr int kVersionId = 1002;
    static constexpr int kNewPluginIdId = 1039;
    static constexpr int kCreateAlternateId = 3;
    // The format radio group: the LV2 bundle, or one VST 2 shared object.
    static constexpr int kFormatId = 1093;      // 1094 is its second button
    static constexpr int kFormatLv2 = 0;
    static constexpr int kFormatVst2 = 1;
    // What the second create command adds to the kind.
    static constexpr int kAlternateKindOffset = 100;

    // Folder "Plugins Folder", kind 0, SSE, table files and format from the
    // settings; the exporter pre-fills fields afterwards. A VST 2 export
    // whose folder would be the LV2 default goes to ~/.vst instead.
    explicit CVSTDlg(CWnd* pParent = nullptr);
    ~CVSTDlg() override { DestroyWindow(); }

    // The modal run (or the scripted answer, CScriptedAnswer<CVSTDlg>):
    // IDOK when the user created the plug-in (m_created; the kind carries
    // 100 more after the alternate create), else IDCANCEL.
    intptr_t RunModal();

    // Empty fields get their defaults from the settings: name "Last Plugin
    // Name" (else "VST"), id "Last Plugins ID" (else a new random one),
    // vendor "Last Vendor Name", version "Last Plugin Version" as "%d".
    void ApplyDefaults();
    bool OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate) override;
    bool OnCommand(unsigned id, unsigned code, CWnd* pFrom) override;
    // Command 1039: a new random id into the field (the other fields read
    // first, so nothing typed is lost).
    void OnNewPluginId();
    void OnOK() override;
    // Command 3: as OK, then the kind gets 100 more.
    void OnCreateAlternate();

    // Four characters from 32 to 125, never a space, "!", a double quote,
    // "%", "&", "<" or ">", drawn by rand() seeded from the UTC clock's
    // minute, second and millisecond.
    static CString MakeRandomPluginId();
    // The same from a given seed (tests).
    static CString MakeRandomPluginId(unsigned seed);
    // True for the characters an id never holds.
    static bool IsReservedIdCharacter(char c);
    // Where a format's export goes when nobody chose a folder: the
    // "Plugins Folder" default (~/.lv2) for LV2 bundles, ~/.vst for VST 2.
    static CString DefaultFolder(int format);

    CString m_pluginId;
    int m_kind = 0;             // 0 effect, 1 instrument; +100 after the alternate create
    int m_format = kFormatLv2;  // kFormatLv2 or kFormatVst2; starts as "Last Plugin Format", which OK stores
    CString m_vendor;
    CString m_version;

private:
    void StoreChoices() override;
    // The folder field showing the other format's default takes this
    // format's (made when missing).
    void FolderForFormat();

    CEditChild m_idEdit;
    CButton m_newId;
    CButton m_effect { CButton::Style::Radio };
    CButton m_instrument { CButton::Style::Radio };
    CButton m_lv2 { CButton::Style::Radio };
    CButton m_vst2 { CButton::Style::Radio };
    CEditChild m_vendorEdit;
    CEditChild m_versionEdit;
    CButton m_createAlternate;
};
