// The custom dialog window on the headless back end: the modal run of the
// Custom Dialog component's Show, the events the dialog sends, its
// repainting and its picture. The library notice: its controls and data.
#include "tests/support/WindowTestSupport.h"

#include <gtest/gtest.h>

TEST(CustomDialogTest, ShowRunsTheDialogModallyAndPassesItTheMouse)
{
    CWindowHarness h(WindowBackend::Headless);
    ASSERT_TRUE(h.IsCreated());
    RunCustomDialogScenario(h, &MakeHeadlessInput, BuildFolderFile("custom-dialog-headless.png"));
}

TEST(CustomDialogTest, TheLibraryNoticeOpensItsLinkAndReadsBackItsCheckBox)
{
    CWindowHarness h(WindowBackend::Headless);
    ASSERT_TRUE(h.IsCreated());
    RunLibraryNoticeScenario(h.Frame(), &MakeHeadlessInput, BuildFolderFile("library-notice-headless.png"));
}
