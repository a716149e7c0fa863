// The HTML dialog without a page view (headless): the page as plain text,
// kept from before the window exists; a page-view maker brought in is not
// asked for a window off the display; OK, Cancel and closing end the
// dialog (hidden, with their end code) until the next page.
#include "platform/window/DHtmlDialog.h"
#include "platform/window/HtmlPageView.h"
#include "platform/window/UserInterface.h"

#include <gtest/gtest.h>

namespace
{
// Stand-in for the WebKit view's maker: counts the windows it is asked for
// and makes none.
int s_viewsAsked = 0;
std::unique_ptr<CHtmlPageView> CountingFactory(CWnd&, HtmlPageButtonHandler)
{
    s_viewsAsked++;
    return nullptr;
}

class DHtmlDialogHeadlessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitUserInterface(false);
        s_viewsAsked = 0;
        SetHtmlPageViewFactory(&CountingFactory);
    }
    void TearDown() override { SetHtmlPageViewFactory(nullptr); }
};

TEST_F(DHtmlDialogHeadlessTest, ThePageGivenBeforeTheWindowIsShownAsPlainTextOnceItExists)
{
    CVQDHtmlDialog dialog;
    dialog.SetText("<b>early</b>");
    ASSERT_TRUE(dialog.CreateDialog());
    EXPECT_EQ(0, s_viewsAsked) << "no page view off the display";
    EXPECT_FALSE(dialog.HasPageView());
    EXPECT_FALSE(dialog.IsWindowVisible()) << "made hidden";
    EXPECT_STREQ("<b>early</b>", dialog.GetText().GetString());
    EXPECT_TRUE(dialog.CreateDialog()) << "a second time: the same window";
}

TEST_F(DHtmlDialogHeadlessTest, OkCancelAndClosingEndTheDialogUntilTheNextPage)
{
    struct Case
    {
        const char* name;
        void (*end)(CVQDHtmlDialog&);
        int code;
    };
    for (const Case& c : { Case { "OK", [](CVQDHtmlDialog& d) { d.OnOK(); }, CVQDHtmlDialog::kEndedOK },
                           Case { "Cancel", [](CVQDHtmlDialog& d) { d.OnCancel(); }, CVQDHtmlDialog::kEndedCancel },
                           Case { "Close", [](CVQDHtmlDialog& d) { d.OnClose(); }, CVQDHtmlDialog::kEndedCancel } })
    {
        CVQDHtmlDialog dialog;
        ASSERT_TRUE(dialog.CreateDialog());
        dialog.SetText("page");
        dialog.ShowWindow(true);
        c.end(dialog);
        EXPECT_EQ(c.code, dialog.GetEndCode()) << c.name;
        EXPECT_FALSE(dialog.IsWindowVisible()) << c.name;
        EXPECT_TRUE(dialog.IsCreated()) << c.name << ": kept for the next page";
        dialog.SetText("next");
        EXPECT_EQ(0, dialog.GetEndCode()) << c.name;
    }
}
}
