// The export's progress window.
#include "app/ProgressDlg.h"

#include "platform/graphics/Graphics.h"

namespace
{
// The child controls are placed from these sizes: text from y 12 to 34, bar from 40 to 58, button
// from 72 to 98.
constexpr int kWidth = 360;
constexpr int kHeight = 110;
constexpr int kMargin = 12;
constexpr gfx::ARGB kFace = 0xFFF0F0F0;
}

CProgressDlg::CProgressDlg(CSynth* pSynth, CWnd* pParent)
    : CDialog("Export", kWidth, kHeight, pParent), m_pSynth(pSynth)
{
}

bool CProgressDlg::Create(WindowBackend backend)
{
    // A repeated call keeps the existing window and counts as success.
    if (IsCreated())
        return true;
    // Where nobody sees it (no display) the export runs without it.
    if (backend == WindowBackend::Automatic && !HasDisplay())
        return false;
    CWnd* pOwnerTop = GetDialogParent() ? GetDialogParent()->GetTopLevel() : nullptr;
    CPoint origin(120, 120);
    if (pOwnerTop && pOwnerTop->IsCreated())
    {
        const CRect owner = pOwnerTop->GetPlacement();
        // Centres on the owner: one with left 100 and width 800 gives x = 100 + (800 - 360) / 2 =
        // 320. Without a created owner window the origin stays at 120, 120.
        origin = CPoint(owner.left + (owner.Width() - kWidth) / 2, owner.top + (owner.Height() - kHeight) / 2);
    }
    if (!CreateTopLevel("Export", CRect(origin.x, origin.y, origin.x + kWidth, origin.y + kHeight), backend))
        return false;
    m_textCtrl.CreateChild(this, kTextId, CRect(kMargin, kMargin, kWidth - kMargin, 34));
    // The text is handed over only here, so m_text must be set before Create.
    m_textCtrl.SetText(m_text);
    m_bar.CreateChild(this, kBarId, CRect(kMargin, 40, kWidth - kMargin, 58));
    m_cancel.CreateChild(this, static_cast<int>(IDCANCEL),
                         CRect(kWidth - kMargin - 84, kHeight - kMargin - 26, kWidth - kMargin, kHeight - kMargin));
    m_cancel.SetText("Cancel");
    ShowWindow(true);
    UpdateWindow();
    return true;
}

void CProgressDlg::SetRange(int low, int high)
{
    m_bar.SetRange(low, high);
}

// The position is stored even when no window was made, so GetPosition still follows the export;
// only the immediate repaint needs a created bar.
void CProgressDlg::SetPosition(int position)
{
    m_bar.SetPos(position);
    if (m_bar.IsCreated())
        m_bar.UpdateWindow();
}

void CProgressDlg::Close()
{
    DestroyWindow();
}

void CProgressDlg::OnPaint()
{
    CPaintGraphics paint(this);
    if (gfx::Graphics* g = paint.Get())
        g->Clear(gfx::Color(kFace));
}

void CProgressDlg::OnCancel()
{
    // Without an engine or a current tracker there is nothing to abort, and Cancel just closes the
    // window.
    if (CSaveProgress* pProgress = m_pSynth ? SaveProgressOf(m_pSynth) : nullptr)
        pProgress->Abort();
    Close();
}
