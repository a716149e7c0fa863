// The trigger-limit dialog: its layout, and the mode it hands on.
#include "editor/commands/TriggerLimitDlg.h"

#include "audio/Synth.h"
#include "audio/SynthLists.h"
#include "settings/AppSettings.h"
#include "settings/ProcessFlags.h"
#include "window/SchematicWnd.h"

namespace
{
constexpr int kWidth = 320;
constexpr int kHeight = 128;
constexpr int kMargin = 12;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
}

CTriggerLimitDlg::CTriggerLimitDlg(CAppSettings& settings, CWnd* pParent)
    : CDialog("Trigger Limit", kWidth, kHeight, pParent), m_settings(settings)
{
}

bool CTriggerLimitDlg::OnInitDialog()
{
    // The text and the check box share one column: 320 - 2 * 12 = 296 wide. The buttons start at
    // 128 - 12 - 24 = 92, clear of the box's bottom at 74.
    const int inner = kWidth - 2 * kMargin;
    m_text.CreateChild(this, 0, CRect(kMargin, kMargin, kMargin + inner, 50));
    m_text.SetText("Links that pass many triggers or values at once are marked as part of a runaway loop.");
    m_check.CreateChild(this, kLimitOnId, CRect(kMargin, 56, kMargin + inner, 74));
    m_check.SetText("Limit triggers (mark loops early)");
    const int buttonTop = kHeight - kMargin - kButtonHeight;
    CreateOkCancelButtons(this, m_ok, m_cancel, kWidth, buttonTop, kButtonWidth, kButtonHeight, kMargin);
    limit = m_settings.m_triggerLimit;
    // Any stored value but 1 ticks the box, so a setting of 500 opens as ticked and OK replaces it
    // with 1000.
    limitOn = limit != kLimitOffMode;
    return CDialog::OnInitDialog();
}

void CTriggerLimitDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate)
        limitOn = m_check.GetCheck() != 0;
    else
        m_check.SetCheck(limitOn ? 1 : 0);
}

void CTriggerLimitDlg::OnOK()
{
    // Brings the box's state into limitOn through DoDataExchange; without it the next line would
    // use the state from the opening.
    UpdateData(true);
    limit = limitOn ? kLimitOnMode : kLimitOffMode;
    m_settings.m_triggerLimit = limit;
    // Engines made from now on start from the setting.
    SetTriggerLimitSetting(limit);
    // Without an engine the choice still reaches the settings.
    if (engine)
        m_settings.SetTriggerLimit(engine->GetLists(), limit);
    EndDialog(IDOK);
}

void CSchematicWnd::OpenTriggerLimitDialog()
{
    CTriggerLimitDlg dialog(CAppSettings::Instance(), this);
    // Must be set before DoModal, since OnOK reads it while the dialog runs.
    dialog.engine = GetSynth();
    dialog.DoModal();
}
