// CTriggerLimitDlg: the modal dialog (Ctrl+Shift+Alt+T in the editor) that
// switches the trigger-limit mode with one check box: ticked, links flag a
// runaway loop early (mode 1000); cleared, late (mode 1). The choice goes
// to the settings object (not written to the store here) and the engine.
#pragma once
#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"

class CAppSettings;
class CSynth;

class CTriggerLimitDlg : public CDialog
{
public:
    static constexpr int kLimitOnId = 1013;
    static constexpr int kLimitOnMode = 1000;
    static constexpr int kLimitOffMode = 1;

    // The settings whose "Trigger Limit" value the dialog shows and sets.
    explicit CTriggerLimitDlg(CAppSettings& settings, CWnd* pParent = nullptr);
    ~CTriggerLimitDlg() override { DestroyWindow(); }

    // The controls; limitOn from the settings' value (ticked unless 1).
    bool OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate) override;
    // The box's mode into the settings and, when set, the engine's lists.
    void OnOK() override;

    CSynth* engine = nullptr;       // set by the opener; may stay null
    int limit = kLimitOffMode;      // the mode chosen
    bool limitOn = false;           // the check box

private:
    CAppSettings& m_settings;
    CStaticText m_text;
    CButton m_check { CButton::Style::CheckBox };
    CButton m_ok;
    CButton m_cancel;
};
