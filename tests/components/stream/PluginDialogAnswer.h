// Answers the plug-in selection dialog that a component's click opens: the
// answer is posted to the main thread before the click and runs inside the
// dialog's modal loop, on either window back end.
#pragma once
#include "platform/thread/MainLoop.h"
#include "platform/window/Controls.h"
#include "platform/window/DlgVstSelect.h"
#include "platform/window/UserInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Keeps the dialog's list in *pListed and picks the entry whose text is
// pick, then OK; Cancel when there is no such entry. Starts the user
// interface without a display when none was started: the dialog then opens
// on the headless back end.
inline void AnswerPluginDialog(std::vector<std::string>* pListed, const std::string& pick)
{
    InitUserInterface(false);
    PostToMainThread([pListed, pick] {
        auto* pDialog = dynamic_cast<CDlgVstSelect*>(CWnd::GetModalWindow());
        if (!pDialog)
        {
            ADD_FAILURE() << "no plug-in selection dialog is open";
            return;
        }
        auto* pList = dynamic_cast<CListBox*>(pDialog->GetDlgItem(CDlgVstSelect::kListId));
        int row = -1;
        for (int i = 0; pList && i < pList->GetCount(); i++)
        {
            pListed->push_back(pList->GetText(i).Std());
            if (pListed->back() == pick)
                row = i;
        }
        if (row < 0)
        {
            pDialog->SendCommand(static_cast<unsigned>(IDCANCEL));
            return;
        }
        pList->SetCurSel(row);
        pDialog->SendCommand(unsigned(CDlgVstSelect::kListId), CListBox::kSelChange, pList);
        pDialog->SendCommand(static_cast<unsigned>(IDOK));
    });
}
