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
// Runs the steps inside the dialog's modal loop. They are posted first because DoModal does not
// return until the dialog ends; the loop then picks them up. The steps must therefore close the
// dialog themselves, by a command, a double click or Return. Since they run before this function
// returns, they may capture the caller's locals by reference.
intptr_t RunWith(CDialog& dialog, std::function<void()> steps)
{
    PostToMainThread(std::move(steps));
    return dialog.DoModal(WindowBackend::Headless);
}

// The cast gives null when the dialog has no such item or the item is not a list box.
CListBox* ListOf(CDlgVstSelect& dialog)
{
    return dynamic_cast<CListBox*>(dialog.GetDlgItem(CDlgVstSelect::kListId));
}

// Press and release at the same point, in the window's own coordinates. On a list this picks a
// row, on its scroll bar it pages.
void Click(CWnd* pWnd, CPoint p)
{
    HeadlessMouseButton(pWnd, 1, true, p);
    HeadlessMouseButton(pWnd, 1, false, p);
}

// The middle of a row, so that rounding at a row's edge cannot matter. The row counts from the top
// of the window, not from the first entry: it names entry 1 for Row(1) just while the list is not
// scrolled.
CPoint Row(int row)
{
    return CPoint(20, row * CListBox::kRowHeight + CListBox::kRowHeight / 2);
}
}

TEST(DlgVstSelectTest, AClickedEntryAndOKHandTheTextAndItsValueBack)
{
    CDlgVstSelect dialog(nullptr);
    // The second argument is the value handed back with the text; an entry added without one
    // answers with its text instead.
    dialog.AddEntry("MDA Delay", "http://drobilla.net/plugins/mda/Delay");
    dialog.AddEntry("MDA JX10", "http://drobilla.net/plugins/mda/JX10");
    dialog.AddEntry("plain.so");
    const intptr_t result = RunWith(dialog, [&] {
        CListBox* pList = ListOf(dialog);
        ASSERT_NE(nullptr, pList);
        EXPECT_EQ(3, pList->GetCount());
        EXPECT_EQ(CString("MDA JX10"), pList->GetText(1));
        Click(pList, Row(1));
        // The dialog follows the list at the click, before OK is sent.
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
    // No command is sent here: the double click has to end the modal loop by itself.
    const intptr_t result = RunWith(dialog, [&] { HeadlessMouseDoubleClick(ListOf(dialog), 1, Row(1)); });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(CString("b.so"), dialog.GetValue());
}

TEST(DlgVstSelectTest, CancelOrOKWithoutAPickOrAClickBelowTheEntriesGiveNoName)
{
    // A fresh dialog for each button, so that no selection carries over. OK without a pick must
    // look like Cancel to a caller who reads the name.
    for (const intptr_t button : { IDCANCEL, IDOK })
    {
        CDlgVstSelect dialog(nullptr);
        dialog.AddEntry("only");
        RunWith(dialog, [&] {
            // Row(5) lies five and a half row heights down, while the one entry fills the first
            // row height.
            Click(ListOf(dialog), Row(5));     // below the one entry: nothing
            dialog.SendCommand(static_cast<unsigned>(button));
        });
        EXPECT_TRUE(dialog.GetName().IsEmpty()) << button;
        EXPECT_TRUE(dialog.GetValue().IsEmpty()) << button;
        EXPECT_EQ(-1, dialog.GetSelection());
    }
}

namespace
{
// Six hundred entries as a folder of plug-ins lists them, sorted, with a
// few whose first letters repeat.
void FillLong(CDlgVstSelect& dialog)
{
    // The number is padded to three digits so that text order equals number order: "Effect 009"
    // comes before "Effect 010". The ten names added below take the rows 590 to 599.
    for (int i = 0; i < 590; i++)
    {
        char text[32];
        std::snprintf(text, sizeof text, "Effect %03d", i);
        dialog.AddEntry(text);
    }
    for (const char* text : { "IEM AllRA Decoder", "IEM Binaural Decoder", "IEM Dual Delay", "Kars", "MVerb",
                              "Nekobi", "amsynth", "iem lower case", "zam", "ZynReverb" })
        dialog.AddEntry(text);
}

void Key(CWnd* pWnd, unsigned vk)
{
    HeadlessKey(pWnd, vk, true);
    HeadlessKey(pWnd, vk, false);
}

// Sends characters without key presses, the way text input arrives. The cast through unsigned char
// keeps a byte above 0x7F from turning into a huge value where char is signed.
void Type(CWnd* pWnd, const char* text)
{
    for (const char* p = text; *p; p++)
        HeadlessChar(pWnd, unsigned(static_cast<unsigned char>(*p)));
}

// The visible rows are a half-open range: with top index 6 and 8 rows, the entries 6 to 13 are in
// view and 14 is not.
bool InView(CListBox* pList, int index)
{
    return index >= pList->GetTopIndex() && index < pList->GetTopIndex() + pList->VisibleRows();
}
}

TEST(DlgVstSelectTest, HomeEndPageKeysAndTypedLettersMoveTheSelectionAndKeepItInView)
{
    CDlgVstSelect dialog(nullptr);
    FillLong(dialog);
    const intptr_t result = RunWith(dialog, [&] {
        CListBox* pList = ListOf(dialog);
        ASSERT_NE(nullptr, pList);
        // The list has the keys from the start.
        EXPECT_EQ(pList, CWnd::GetFocus());
        const int last = pList->GetCount() - 1;
        // A page is one row less than fits, so one row of the old page remains in view after
        // paging.
        const int page = pList->VisibleRows() - 1;
        ASSERT_GT(page, 3);
        struct Step
        {
            const char* what;
            unsigned vk;             // 0: type the text instead
            const char* text;
            int selection;
        };
        // The steps build on each other: each starts from the selection the one before it left, so
        // their order matters. From row 0, two times Page Down reaches 2 * page, and Page Up goes
        // back to page. The last four check that paging stops at the ends and does not wrap.
        const Step steps[] = {
            { "End", VK_END, "", last },
            { "Home", VK_HOME, "", 0 },
            { "Page Down", VK_NEXT, "", page },
            { "Page Down again", VK_NEXT, "", 2 * page },
            { "Page Up", VK_PRIOR, "", page },
            { "Down", VK_DOWN, "", page + 1 },
            { "End then Page Down stays", VK_END, "", last },
            { "Page Down at the end", VK_NEXT, "", last },
            { "Home then Page Up stays", VK_HOME, "", 0 },
            { "Page Up at the start", VK_PRIOR, "", 0 },
        };
        for (const Step& step : steps)
        {
            Key(pList, step.vk);
            // The list and the dialog each report a selection; a key that moved one without the
            // other would show here.
            EXPECT_EQ(step.selection, pList->GetCurSel()) << step.what;
            EXPECT_EQ(step.selection, dialog.GetSelection()) << step.what;
            EXPECT_TRUE(InView(pList, pList->GetCurSel())) << step.what;
        }
        // Typed letters: a prefix of any case; the same letter again steps on.
        const auto indexOf = [&](const char* text) {
            for (int i = 0; i < pList->GetCount(); i++)
                if (pList->GetText(i) == CString(text))
                    return i;
            return -1;
        };
        // The letters add up to one prefix. "iem " still fits several rows; the "d" leaves "IEM
        // Dual Delay" alone, as the lower case row goes on with an "l".
        Type(pList, "iem d");
        EXPECT_EQ(indexOf("IEM Dual Delay"), pList->GetCurSel());
        EXPECT_TRUE(InView(pList, pList->GetCurSel()));
        // Return, pressed in the list, is the dialog's OK.
        Key(pList, VK_RETURN);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(CString("IEM Dual Delay"), dialog.GetValue());
}

TEST(DlgVstSelectTest, ARepeatedLetterStepsThroughTheRowsBeginningWithIt)
{
    CDlgVstSelect dialog(nullptr);
    FillLong(dialog);
    RunWith(dialog, [&] {
        CListBox* pList = ListOf(dialog);
        std::vector<CString> seen;
        for (int i = 0; i < 5; i++)
        {
            // The same letter typed again does not become the prefix "ii" but steps to the next
            // row beginning with it.
            Type(pList, "i");
            seen.push_back(pList->GetText(pList->GetCurSel()));
        }
        // Four rows begin with the letter in either case, at 590, 591, 592 and 597. The fifth "i"
        // wraps around to the first of them, passing over the rows between.
        EXPECT_EQ((std::vector<CString>{ "IEM AllRA Decoder", "IEM Binaural Decoder", "IEM Dual Delay",
                                         "iem lower case", "IEM AllRA Decoder" }),
                  seen);
        dialog.SendCommand(static_cast<unsigned>(IDCANCEL));
    });
}

TEST(DlgVstSelectTest, TheScrollBarShowsForALongListPagesOnAPressAndFollowsItsThumb)
{
    // The counterpart first: a single entry fits, so the list has no scroll bar.
    CDlgVstSelect shortList(nullptr);
    shortList.AddEntry("one");
    RunWith(shortList, [&] {
        EXPECT_FALSE(ListOf(shortList)->HasScrollBar());
        shortList.SendCommand(static_cast<unsigned>(IDCANCEL));
    });
    CDlgVstSelect dialog(nullptr);
    FillLong(dialog);
    RunWith(dialog, [&] {
        CListBox* pList = ListOf(dialog);
        ASSERT_TRUE(pList->HasScrollBar());
        const CRect client = pList->GetClientRect();
        // The bar stands at the right edge of the client area; this is the middle of its width.
        const int barX = client.right - CVScrollBar::kWidth / 2;
        const int rows = pList->VisibleRows();
        CRect thumb = pList->ScrollBar().ThumbRect();
        EXPECT_EQ(0, thumb.top);
        // Below the thumb: a page down; the selection stays as it was.
        Click(pList, CPoint(barX, client.bottom - 2));
        // A press on the bar pages by the same step as the Page Down key, from top index 0 to rows
        // - 1.
        EXPECT_EQ(rows - 1, pList->GetTopIndex());
        EXPECT_EQ(-1, pList->GetCurSel());
        // The thumb dragged to the bottom shows the last rows.
        thumb = pList->ScrollBar().ThumbRect();
        // Two pixels into the thumb, so the press grabs it and does not page. The thumb has moved
        // with the page down, which is why its rectangle is read again.
        const CPoint grab(barX, thumb.top + 2);
        HeadlessMouseButton(pList, 1, true, grab);
        // The pointer goes 40 pixels past the lower edge. The thumb has to stop at the bottom and
        // the list at its last full page.
        HeadlessMouseMove(pList, CPoint(barX, client.bottom + 40));
        HeadlessMouseButton(pList, 1, false, CPoint(barX, client.bottom + 40));
        // With 600 entries and, say, 10 visible rows the top index is 590, which leaves no blank
        // row below the last entry.
        EXPECT_EQ(pList->GetCount() - rows, pList->GetTopIndex());
        EXPECT_EQ(client.bottom, pList->ScrollBar().ThumbRect().bottom);
        // Above the thumb: a page up.
        Click(pList, CPoint(barX, 1));
        // One page of rows - 1 back from the end: in the same example 590 - 9 = 581.
        EXPECT_EQ(pList->GetCount() - rows - (rows - 1), pList->GetTopIndex());
        dialog.SendCommand(static_cast<unsigned>(IDCANCEL));
    });
}

TEST(DlgVstSelectTest, TheListGrowsWithTheDialogAndTheButtonsKeepToTheCorner)
{
    CDlgVstSelect dialog(nullptr);
    FillLong(dialog);
    RunWith(dialog, [&] {
        CListBox* pList = ListOf(dialog);
        const int rowsBefore = pList->VisibleRows();
        // Taken before the dialog is resized, as the checks below compare growth and not fixed
        // sizes.
        const CRect list = pList->GetPlacement();
        dialog.MoveWindow(CRect(0, 0, CDlgVstSelect::kWidth + 200, CDlgVstSelect::kHeight + 300));
        const CRect client = dialog.GetClientRect();
        // The headless dialog has no frame around it: the height given to MoveWindow is the client
        // height.
        ASSERT_EQ(CDlgVstSelect::kHeight + 300, client.Height());
        EXPECT_EQ(list.Width() + 200, pList->GetPlacement().Width());
        EXPECT_EQ(list.Height() + 300, pList->GetPlacement().Height());
        // The 300 added pixels count in whole rows; the division drops the rest.
        EXPECT_EQ(rowsBefore + 300 / CListBox::kRowHeight, pList->VisibleRows());
        const CRect cancel = dialog.GetDlgItem(IDCANCEL)->GetPlacement();
        // Cancel keeps 10 pixels to the right and lower edges, so it moves with the corner and
        // does not stretch.
        EXPECT_EQ(client.right - 10, cancel.right);
        EXPECT_EQ(client.bottom - 10, cancel.bottom);
        // At the end of the list, a taller list shows more rows above it.
        Key(pList, VK_END);
        // Another 100 pixels. Had the top index stayed, blank rows would follow the last entry; it
        // has to move back as the list grows.
        dialog.MoveWindow(CRect(0, 0, CDlgVstSelect::kWidth + 200, CDlgVstSelect::kHeight + 400));
        EXPECT_EQ(pList->GetCount() - pList->VisibleRows(), pList->GetTopIndex());
        dialog.SendCommand(static_cast<unsigned>(IDCANCEL));
    });
}

// A tried plug-in's row shows its own name, no longer its file's: typing
// the file's name still finds it, and a row's shown text keeps first place.
TEST(DlgVstSelectTest, TypedLettersFindARowByItsFileNameToo)
{
    struct TypeCase
    {
        const char* typed;
        int row;
    };
    // "LIBFDN." shows the order of the search: up to the "N" the shown text of row 2 fits, but its
    // next character is a blank, so the dot leads to the file name of row 1. "mverb-" leaves the
    // shown text of row 3 in the same way. "dragonfly" fits two rows, and the first wins.
    for (const TypeCase& c : { TypeCase{ "myroom", 0 }, TypeCase{ "LIBFDN.", 1 }, TypeCase{ "tool.l", 2 },
                               TypeCase{ "mverb-", 3 }, TypeCase{ "dragonfly", 0 } })
    {
        CDlgVstSelect dialog(nullptr);
        dialog.AddEntry("Dragonfly Room Reverb (Michael Willis, VST 2) [myroom.so]", "myroom.so", "myroom.so");
        dialog.AddEntry("Dragonfly Room Reverb (Michael Willis, VST 2) [libfdn.so]", "libfdn.so", "libfdn.so");
        // Text, value and file name all differ here, so finding this row by "tool.l" proves that
        // the third argument is searched.
        dialog.AddEntry("libfdn Tool (LV2)", "urn:tool", "tool.lv2");
        dialog.AddEntry("MVerb (VST 2)", "MVerb-vst.so", "MVerb-vst.so");
        RunWith(dialog, [&] {
            Type(ListOf(dialog), c.typed);
            dialog.SendCommand(static_cast<unsigned>(IDOK));
        });
        EXPECT_EQ(c.row, dialog.GetSelection()) << c.typed;
    }
}
