// The part the two export dialogs share.
#include "app/ExportDlg.h"

#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/file/PosixPath.h"
#include "platform/graphics/Pen.h"
#include "platform/window/FolderBrowser.h"
#include "platform/window/Indicators.h"
#include "settings/AppFolders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace
{
constexpr gfx::ARGB kFace = 0xFFF0F0F0;
constexpr gfx::ARGB kEditFrame = 0xFF7A7A7A;
constexpr int kEditFontHeight = 15;
constexpr int kBrowseWidth = 30;

// An empty path is refused before the file system is asked. The error_code overload makes a
// missing or unreadable path answer false instead of throwing.
bool IsFolder(const CString& path)
{
    std::error_code failed;
    return !path.IsEmpty() && std::filesystem::is_directory(MapToPosixPath(path.GetString()), failed);
}
}

void CFolderEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEditChild::OnKillFocus(pNewWnd);
    // The command reaches the parent's OnCommand, where CExportDlg answers by reading and checking
    // the folder. A field without a parent has nobody to tell.
    if (GetParent())
        GetParent()->SendCommand(static_cast<unsigned>(GetDlgCtrlID()), kKillFocus, this);
}

CExportDlg::CExportDlg(const CString& title, int width, int height, CWnd* pParent)
    : CDialog(title, width, height, pParent)
{
}

void CExportDlg::AddLabel(const CString& text, int top)
{
    auto pLabel = std::make_unique<CStaticText>();
    pLabel->CreateChild(this, 0, CRect(kMargin, top + 3, kMargin + kLabelWidth, top + kFieldHeight));
    pLabel->SetText(text);
    m_labels.push_back(std::move(pLabel));
}

void CExportDlg::CreateEdit(CEditChild& edit, int id, int top, int width)
{
    const int left = kMargin + kLabelWidth;
    edit.CreateChild(this, id, CRect(left, top, left + width, top + kFieldHeight));
    edit.SetFont("Arial", kEditFontHeight, false, false);
}

void CExportDlg::CreateBox(CButton& box, int id, const CString& text, int left, int top, int width)
{
    box.CreateChild(this, id, CRect(left, top, left + width, top + kFieldHeight));
    box.SetText(text);
}

void CExportDlg::CreateHeader(CSectionHeader& header, int id, const CString& text, int top)
{
    header.CreateChild(this, id, CRect(kMargin, top, GetClientRect().Width() - kMargin, top + 18));
    header.SetText(text);
}

void CExportDlg::CreateSharedControls(int nameTop, int folderTop, CPoint sse, CPoint tableFiles, int boxWidth,
                                      int buttonsTop, const CString& okText)
{
    const int width = GetClientRect().Width();
    // In a client area 400 wide the fields get 400 - 24 - 96 = 280: the name runs from 108 to 388,
    // the folder is 244 wide and ends at 352, and the browse button takes 358 to 388.
    const int fieldWidth = width - 2 * kMargin - kLabelWidth;
    AddLabel("Name", nameTop);
    CreateEdit(m_nameEdit, kNameId, nameTop, fieldWidth);
    AddLabel("Folder", folderTop);
    CreateEdit(m_folderEdit, kFolderId, folderTop, fieldWidth - kBrowseWidth - 6);
    m_browse.CreateChild(this, kBrowseFolderId,
                         CRect(width - kMargin - kBrowseWidth, folderTop, width - kMargin, folderTop + kFieldHeight));
    m_browse.SetText("...");
    CreateBox(m_sseBox, kSseId, "Save SSE code with the export", sse.x, sse.y, boxWidth);
    CreateBox(m_tableFilesBox, kTableFilesId, "Create wavetable files", tableFiles.x, tableFiles.y, boxWidth);
    CreateOkCancelButtons(this, m_ok, m_cancel, width, buttonsTop, kButtonWidth, kButtonHeight, kMargin / 2);
    m_ok.SetText(okText);
}

void CExportDlg::ExchangeShared(bool saveAndValidate)
{
    if (saveAndValidate)
    {
        m_name = m_nameEdit.GetText();
        // Shown and typed as a POSIX path; kept in the system's form.
        m_folder = SystemPathFromPosix(m_folderEdit.GetText().Std());
        m_sse = m_sseBox.GetCheck();
        m_tableFiles = m_tableFilesBox.GetCheck();
        return;
    }
    m_nameEdit.SetText(m_name);
    m_folderEdit.SetText(DisplayPath(m_folder));
    m_sseBox.SetCheck(m_sse);
    m_tableFilesBox.SetCheck(m_tableFiles);
}

void CExportDlg::OnBrowseFolder()
{
    CString chosen;
    if (!BrowseForFolder(this, &chosen))
        return;
    // Reading the controls first saves what was typed in the other fields, which the refresh below
    // would otherwise overwrite with old members. The chosen folder is set after the read, or the
    // field's old text would replace it.
    UpdateData(true);
    m_folder = chosen;
    KeepFolder();
    UpdateData(false);
}

void CExportDlg::CheckFolder()
{
    // One trailing backslash goes: "C:\Out\" becomes "C:\Out". The length test keeps an empty
    // folder from being indexed at -1.
    if (m_folder.GetLength() > 0 && m_folder[m_folder.GetLength() - 1] == '\\')
        m_folder = m_folder.Left(m_folder.GetLength() - 1);
    // A folder that is not there (or a file) would only fail the export
    // later: the field goes back to what it held before the edit.
    if (!IsFolder(m_folder))
        m_folder = m_previousFolder;
    // Whichever text survived becomes the next fallback. The fallback itself is not tested, so
    // m_folder can end up empty when nothing was kept before.
    KeepFolder();
}

void CExportDlg::OnFolderKillFocus()
{
    // The focus also leaves while the dialog ends and its controls go.
    if (IsEnded() || !m_folderEdit.IsCreated())
        return;
    // The order matters: the field's text has to be in m_folder before the check, and the refresh
    // then shows the shortened or reverted folder.
    UpdateData(true);
    CheckFolder();
    UpdateData(false);
}

bool CExportDlg::OnCommand(unsigned id, unsigned code, CWnd* pFrom)
{
    if (id == static_cast<unsigned>(kFolderId) && code == CFolderEdit::kKillFocus)
    {
        OnFolderKillFocus();
        return true;
    }
    if (id == static_cast<unsigned>(kBrowseFolderId))
    {
        OnBrowseFolder();
        return true;
    }
    return CDialog::OnCommand(id, code, pFrom);
}

void CExportDlg::FinishCreate()
{
    // The check comes first so that the settings receive the corrected folder. The flag is set
    // last: if storing throws, the dialog does not count as created.
    CheckFolder();
    StoreChoices();
    m_created = true;
}

intptr_t CExportDlg::RunForUser()
{
    if (!HasDisplay())
        return IDCANCEL;
    // IDOK alone is not enough: a run that ended without FinishCreate counts as cancelled, so the
    // caller sees just two outcomes.
    return DoModal() == IDOK && m_created ? IDOK : IDCANCEL;
}

void CExportDlg::OnPaint()
{
    CPaintGraphics paint(this);
    gfx::Graphics* g = paint.Get();
    if (!g)
        return;
    g->Clear(gfx::Color(kFace));
    gfx::Pen frame{gfx::Color(kEditFrame)};
    for (CWnd* pChild : GetChildren())
        if (dynamic_cast<CEditChild*>(pChild) || dynamic_cast<CStaticPicture*>(pChild))
        {
            // The frame lies half a unit outside the control on each side: a control from 108 to
            // 352 gets a rectangle from 107.5 to 352.5. The folder field is framed too, being a
            // CEditChild.
            const CRect r = pChild->GetPlacement();
            g->DrawRectangle(&frame, gfx::RectF(r.left - 0.5f, r.top - 0.5f, r.Width() + 1.0f, r.Height() + 1.0f));
        }
}
