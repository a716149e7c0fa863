// CExportDlg: what the two export dialogs share: the name and target-folder
// fields (the folder checked when the focus leaves it and on OK), the
// folder browser, the SSE and table-file boxes, the two section headers and
// the created flag. CScriptedAnswer lets tests and batch runs answer a
// dialog in place of the user. Main thread.
#pragma once
#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"
#include "platform/window/EditChild.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// An answer given in place of a modal run of dialog class T: it gets the
// dialog with its defaults filled and answers the command the user would
// give (IDOK, IDCANCEL or a dialog's own command), having changed the
// members it likes. Null: the dialog runs for the user.
template <class T>
class CScriptedAnswer
{
public:
    using Answer = std::function<intptr_t(T& dialog)>;
    static void Set(Answer answer) { Slot() = std::move(answer); }
    static const Answer& Get() { return Slot(); }

private:
    static Answer& Slot()
    {
        static Answer s_answer;
        return s_answer;
    }
};

// The folder field: tells its dialog when the focus leaves it (the
// system's EN_KILLFOCUS notification, as a command with code kKillFocus).
class CFolderEdit : public CEditChild
{
public:
    static constexpr unsigned kKillFocus = 0x0200;
    void OnKillFocus(CWnd* pNewWnd) override;
};

class CExportDlg : public CDialog
{
public:
    // Control ids both dialogs bind.
    static constexpr int kNameId = 1000;
    static constexpr int kFolderId = 1037;
    static constexpr int kBrowseFolderId = 1038;
    static constexpr int kSseId = 1005;
    static constexpr int kTableFilesId = 1083;
    static constexpr int kHeaderId1 = 1091;
    static constexpr int kHeaderId2 = 1092;

    CExportDlg(const CString& title, int width, int height, CWnd* pParent);
    ~CExportDlg() override { DestroyWindow(); }

    // Command 1038: the folder browser; a chosen folder fills the field.
    void OnBrowseFolder();
    // Focus leaving 1037 (and OK): the controls are read (the field shows
    // and takes the folder as a POSIX path, m_folder keeps the system's
    // form); a folder ending in a separator loses it; a folder that does not exist (or is a file)
    // reverts to the field's text before the edit. The controls are refreshed.
    void OnFolderKillFocus();
    // The folder rule on the members alone (no controls).
    void CheckFolder();

    bool OnCommand(unsigned id, unsigned code, CWnd* pFrom) override;

    CString m_name;
    CString m_folder;
    int m_sse = 0;              // check box: 1 ticked
    int m_tableFiles = 0;
    bool m_created = false;

protected:
    // Layout: a label column, then the fields; rows kRowHeight apart.
    static constexpr int kMargin = 12;
    static constexpr int kLabelWidth = 96;
    static constexpr int kFieldHeight = 22;
    static constexpr int kRowHeight = 30;
    static constexpr int kButtonWidth = 84;
    static constexpr int kButtonHeight = 26;

    // A label left of a field at top; a one-line edit of width beside it.
    void AddLabel(const CString& text, int top);
    void CreateEdit(CEditChild& edit, int id, int top, int width);
    void CreateBox(CButton& box, int id, const CString& text, int left, int top, int width);
    void CreateHeader(CSectionHeader& header, int id, const CString& text, int top);
    // The name and folder rows (folder with its browse button), the two
    // option boxes (their top-left corners, boxWidth wide), and OK
    // (captioned okText) and Cancel at buttonsTop.
    void CreateSharedControls(int nameTop, int folderTop, CPoint sse, CPoint tableFiles, int boxWidth,
                              int buttonsTop, const CString& okText);
    void ExchangeShared(bool saveAndValidate);
    // Remembers the folder as the text a bad edit reverts to.
    void KeepFolder() { m_previousFolder = m_folder; }
    // OnOK's and the scripted answer's end: folder check, the members'
    // settings stored into the settings object, created.
    virtual void StoreChoices() = 0;
    void FinishCreate();
    // The modal run for the user: IDOK when the dialog was created, else
    // IDCANCEL (also without a display: nobody could answer).
    intptr_t RunForUser();
    // The face, and a frame around every edit and picture.
    void OnPaint() override;

    CEditChild m_nameEdit;
    CFolderEdit m_folderEdit;
    CButton m_browse;
    CButton m_sseBox { CButton::Style::CheckBox };
    CButton m_tableFilesBox { CButton::Style::CheckBox };
    CSectionHeader m_header1;
    CSectionHeader m_header2;
    CButton m_ok;
    CButton m_cancel;

private:
    CString m_previousFolder;
    std::vector<std::unique_ptr<CStaticText>> m_labels;
};
