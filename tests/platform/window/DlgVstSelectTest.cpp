// The plug-in selection dialog on the headless back end: the caller's
// entries in its list, a click picks one, a double click picks and ends
// with OK, Cancel or OK without a pick hand back no name.
#include "platform/thread/MainLoop.h"
#include "platform/window/DlgVstSelect.h"
#include "platform/window/WindowHeadless.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
intptr_t RunWith(CDialog& dialog, std::function<void()> steps)
{
    PostToMainThread(std::move(steps));
    return dialog.DoModal(WindowBackend::Headless);
}

CListBox* ListOf(CDlgVstSelect& dialog)
{
    return dynamic_cast<CListBox*>(dialog.GetDlgItem(CDlgVstSelect::kListId));
}

void Click(CWnd* pWnd, CPoint p)
{
    HeadlessMouseButton(pWnd, 1, true, p);
    HeadlessMouseButton(pWnd, 1, false, p);
}

CPoint Row(int row)
{
    return CPoint(20, row * CListBox::kRowHeight + CListBox::kRowHeight / 2);
}
}

TEST(DlgVstSelectTest, AClickedEntryAndOKHandTheTextAndItsValueBack)
{
    CDlgVstSelect dialog(nullptr);
    dialog.AddEntry("MDA Delay", "http://drobilla.net/plugins/mda/Delay");
    dialog.AddEntry("MDA JX10", "http://drobilla.net/plugins/mda/JX10");
    dialog.AddEntry("plain.so");
    const intptr_t result = RunWith(dialog, [&] {
        CListBox* pList = ListOf(dialog);
        ASSERT_NE(nullptr, pList);
        EXPECT_EQ(3, pList->GetCount());
        EXPECT_EQ(CString("MDA JX10"), pList->GetText(1));
        Click(pList, Row(1));
        EXPECT_EQ(1, dialog.GetSelection());
        dialog.SendCommand(static_cast<unsigned>(IDOK));
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(CString("MDA JX10"), dialog.GetName());
    EXPECT_EQ(CString("http://drobilla.net/plugins/mda/JX10"), dialog.GetValue());
}

TEST(DlgVstSelectTest, ADoubleClickPicksAndEndsAndAnEntryWithoutValueStandsForItsText)
{
    CDlgVstSelect dialog(nullptr);
    dialog.AddEntry("a.so");
    dialog.AddEntry("b.so");
    const intptr_t result = RunWith(dialog, [&] { HeadlessMouseDoubleClick(ListOf(dialog), 1, Row(1)); });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(CString("b.so"), dialog.GetValue());
}

TEST(DlgVstSelectTest, CancelOrOKWithoutAPickOrAClickBelowTheEntriesGiveNoName)
{
    for (const intptr_t button : { IDCANCEL, IDOK })
    {
        CDlgVstSelect dialog(nullptr);
        dialog.AddEntry("only");
        RunWith(dialog, [&] {
            Click(ListOf(dialog), Row(5));     // below the one entry: nothing
            dialog.SendCommand(static_cast<unsigned>(button));
        });
        EXPECT_TRUE(dialog.GetName().IsEmpty()) << button;
        EXPECT_TRUE(dialog.GetValue().IsEmpty()) << button;
        EXPECT_EQ(-1, dialog.GetSelection());
    }
}
