// The modal run of a dialog.
#include "platform/window/Dialog.h"

#include "platform/thread/MainLoop.h"
#include "platform/window/WindowBackend.h"

#include <algorithm>

namespace
{
// Where a dialog without a shown parent opens on the screen.
constexpr int kDefaultLeft = 120;
constexpr int kDefaultTop = 120;
}

CDialog::CDialog(const CString& title, int width, int height, CWnd* pParent)
    : m_title(title), m_width(std::max(width, 1)), m_height(std::max(height, 1)), m_pDialogParent(pParent)
{
}

CDialog::~CDialog()
{
    DestroyWindow();
}

void CDialog::SetClientSize(int width, int height)
{
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
}

intptr_t CDialog::DoModal(WindowBackend backend)
{
    if (m_running || IsCreated() || !IsMainThread())
        return -1;
    CWnd* pOwnerTop = m_pDialogParent ? m_pDialogParent->GetTopLevel() : nullptr;
    const bool ownerShown = pOwnerTop && pOwnerTop->IsCreated();
    if (backend == WindowBackend::Automatic && ownerShown)
        backend = pOwnerTop->IsHeadless() ? WindowBackend::Headless : WindowBackend::Gtk;
    OnBeforeCreate();
    // Centred over the owner's top level when it is shown.
    CPoint origin(kDefaultLeft, kDefaultTop);
    if (ownerShown)
    {
        const CRect owner = pOwnerTop->GetPlacement();
        origin = CPoint(owner.left + (owner.Width() - m_width) / 2, owner.top + (owner.Height() - m_height) / 2);
    }
    // A dialog wider than its owner near the screen's edge stays on it,
    // inside the work area as far as its size lets it.
    const CRect area = GetWorkArea();
    origin = CPoint(std::max(std::min(origin.x, area.right - m_width), area.left),
                    std::max(std::min(origin.y, area.bottom - m_height), area.top));
    if (!CreateTopLevel(m_title, CRect(origin.x, origin.y, origin.x + m_width, origin.y + m_height), backend))
        return -1;
    GetBackend()->SetModal(m_pDialogParent);
    CWnd* pOuterModal = GetModalWindow();
    SetModalWindow(this);
    m_running = true;
    m_ended = false;
    m_result = IDCANCEL;
    // False: the dialog gave one of its controls the focus itself.
    if (OnInitDialog())
        SetFocus();
    // A window destroyed by someone else ends the run as a cancel.
    RunMainLoopUntil([this] { return m_ended || !IsCreated(); }, -1);
    SetModalWindow(pOuterModal);
    m_running = false;
    DestroyWindow();
    return m_result;
}

void CDialog::EndDialog(intptr_t result)
{
    m_result = result;
    m_ended = true;
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    DoDataExchange(saveAndValidate);
    return true;
}

void CDialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

bool CDialog::OnCommand(unsigned id, unsigned, CWnd*)
{
    if (id == IDOK)
    {
        OnOK();
        return true;
    }
    if (id == IDCANCEL)
    {
        OnCancel();
        return true;
    }
    return false;
}

void CDialog::OnKeyDown(unsigned vk, unsigned, unsigned)
{
    if (vk == VK_RETURN)
        OnOK();
    else if (vk == VK_ESCAPE)
        OnCancel();
}
