// The trigger-limit dialog run modally on a headless editing window by its
// chord (Ctrl+Shift+Alt+T): the box opens from the "Trigger Limit" setting,
// OK hands the box's mode to the settings, the core's default and the
// document's engine (with the link thresholds it implies), Cancel changes
// nothing.
#include "tests/editor/support/EditorWindowFixture.h"

#include "audio/SynthLists.h"
#include "core/Link.h"
#include "editor/commands/TriggerLimitDlg.h"
#include "settings/AppSettings.h"
#include "settings/ProcessFlags.h"

#include <ostream>
#include <string>

namespace
{
// One run of the dialog: the setting it starts from, what is clicked, and what must hold
// afterwards. The two thresholds are read only for OK; the Cancel rows hold 0 there and compare
// with the values from before.
struct LimitCase
{
    const char* name;
    int settingBefore;
    bool toggle;            // the box clicked once
    intptr_t button;        // IDOK or IDCANCEL
    bool openedTicked;
    int settingAfter;
    int passLimit;          // the link thresholds afterwards
    int secondLimit;
};

// GoogleTest finds this by argument type, so it has to stay in the struct's namespace; failures
// then show the case's name and not its raw bytes.
void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.name;
}

// The limit lives in three places: the settings, the core's default and the engine's lists. All
// three are saved once the base class has made the engine, and restored before it is taken down,
// so no case affects the next.
class TriggerLimitDlgTest : public EditorWindowTest, public ::testing::WithParamInterface<LimitCase>
{
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        m_savedSetting = CAppSettings::Instance().m_triggerLimit;
        m_savedCore = GetTriggerLimitSetting();
        m_savedMode = Synth().GetLists().GetTriggerMode();
    }
    void TearDown() override
    {
        CAppSettings::Instance().m_triggerLimit = m_savedSetting;
        SetTriggerLimitSetting(m_savedCore);
        Synth().GetLists().SetTriggerMode(m_savedMode);
        EditorWindowTest::TearDown();
    }
    // Clicks a child control of the dialog (press and release at its middle).
    static void ClickControl(CDialog& dialog, int id)
    {
        CWnd* pControl = dialog.GetDlgItem(id);
        // ASSERT leaves only this helper, so the caller carries on after a missing control.
        ASSERT_NE(nullptr, pControl) << id;
        // The point is in the control's own client coordinates.
        const CPoint middle(pControl->GetClientRect().Width() / 2, pControl->GetClientRect().Height() / 2);
        HeadlessMouseButton(pControl, 1, true, middle);
        HeadlessMouseButton(pControl, 1, false, middle);
    }

    int m_savedSetting = 1000;
    int m_savedCore = 1000;
    int m_savedMode = 1000;
};

TEST_P(TriggerLimitDlgTest, ChordRunsTheDialogOnTheDocumentsEngine)
{
    const LimitCase& c = GetParam();
    CAppSettings::Instance().m_triggerLimit = c.settingBefore;
    SetTriggerLimitSetting(c.settingBefore);
    // All three places start from the same value, so the outcome does not depend on which one is
    // read. The thresholds are noted after this call because they follow from the mode.
    Synth().GetLists().SetTriggerMode(c.settingBefore);
    const int passBefore = LinkPassLimits::GetPassLimit();
    const int secondBefore = LinkPassLimits::GetSecondLimit();
    bool ran = false;
    // The dialog is modal, so Key('T') does not return until it ends. The clicks are therefore
    // queued beforehand and run inside the dialog's own loop. If no dialog is up by then, ran
    // stays false and the check after the key fails.
    PostToMainThread([&] {
        auto* pDialog = dynamic_cast<CTriggerLimitDlg*>(CWnd::GetModalWindow());
        if (!pDialog)
            return;
        ran = true;
        auto* pBox = dynamic_cast<CButton*>(pDialog->GetDlgItem(CTriggerLimitDlg::kLimitOnId));
        ASSERT_NE(nullptr, pBox);
        EXPECT_EQ(c.openedTicked ? 1 : 0, pBox->GetCheck());
        EXPECT_EQ(&Synth(), pDialog->engine);
        if (c.toggle)
            ClickControl(*pDialog, CTriggerLimitDlg::kLimitOnId);
        ClickControl(*pDialog, static_cast<int>(c.button));
        // A dialog left open would keep the modal loop, and the test, running forever, so it is
        // ended by force after the failure is noted.
        if (!pDialog->IsEnded())
        {
            ADD_FAILURE() << "the button ends the dialog";
            pDialog->EndDialog(IDCANCEL);
        }
    });
    HeadlessSetModifiers(true, true, true);
    Key('T');
    HeadlessSetModifiers(false, false, false);
    ASSERT_TRUE(ran) << "the dialog ran";
    EXPECT_EQ(nullptr, CWnd::GetModalWindow());
    EXPECT_EQ(c.settingAfter, CAppSettings::Instance().m_triggerLimit);
    EXPECT_EQ(c.settingAfter, GetTriggerLimitSetting()) << "new engines start from it";
    EXPECT_EQ(c.settingAfter, Synth().GetLists().GetTriggerMode());
    if (c.button == IDCANCEL)
    {
        EXPECT_EQ(passBefore, LinkPassLimits::GetPassLimit());
        EXPECT_EQ(secondBefore, LinkPassLimits::GetSecondLimit());
        return;
    }
    EXPECT_EQ(c.passLimit, LinkPassLimits::GetPassLimit());
    EXPECT_EQ(c.secondLimit, LinkPassLimits::GetSecondLimit());
}

// Mode 1000 goes with thresholds 20 and 1, and mode 1 with 1000 and 10. In "Cleared" the box opens
// ticked, one click clears it, and OK stores 1. A value such as 7 also opens ticked, and OK turns
// it into 1000 without a click. Case names become part of the test names, so they must be unique
// and contain only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Modes, TriggerLimitDlgTest,
    ::testing::Values(LimitCase { "DefaultKept", 1000, false, IDOK, true, 1000, 20, 1 },
                      LimitCase { "Cleared", 1000, true, IDOK, true, 1, 1000, 10 },
                      LimitCase { "OffOpensClearedAndIsTicked", 1, true, IDOK, false, 1000, 20, 1 },
                      LimitCase { "OtherValueOpensTickedAndBecomes1000", 7, false, IDOK, true, 1000, 20, 1 },
                      LimitCase { "CancelChangesNothing", 1000, true, IDCANCEL, true, 1000, 0, 0 },
                      LimitCase { "CancelKeepsOff", 1, true, IDCANCEL, false, 1, 0, 0 }),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });
}
