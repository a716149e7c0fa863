// The small module components.
#include "core/ModuleSmallComponents.h"

#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "core/VQCustomDlg.h"
#include "audio/Synth.h"
#include "core/InstCustom.h"
#include "platform/file/Archive.h"
#include "platform/graphics/Graphics.h"

#include <cmath>

namespace
{
// Pixels per grid unit. The opening size, the window area and the drawing all use it, so the view
// fits the dialog only while they share one value.
constexpr float kDialogScale = 8.0f;
}

CString CInstMHelp::GetDescription()
{
    return "Allows you to add help text for your module. This appears as a tooltip when you hover over a component\n"
           "Start with the title then add \\n before writing the text. Use \\n subsequently to start a new paragraph";
}

CInstCustomDlg::~CInstCustomDlg()
{
    // Deleted while its dialog runs (from a handler inside the modal loop):
    // the dialog closes and shows nothing more.
    if (m_pDialog)
    {
        // The component is detached before the dialog is told to end, so the closing dialog no
        // longer points at an object being destroyed.
        m_pDialog->SetComponent(nullptr);
        m_pDialog->EndDialog(IDCANCEL);
    }
    // Points to a local of the L2R_TriggerId call still waiting in DoModal, which reads it to
    // learn that this object is gone.
    if (m_pAlive)
        *m_pAlive = false;
}

void CInstCustomDlg::DialogSize(uint32_t triggerId, int* pWidth, int* pHeight)
{
    *pWidth = CVQCustomDlg::kDefaultSize;
    *pHeight = CVQCustomDlg::kDefaultSize;
    if (GetInputCount() < 2)
        return;
    const float w = GetInputAt(0)->R2L_GetFloat(triggerId) * kDialogScale;
    const float h = GetInputAt(1)->R2L_GetFloat(triggerId) * kDialogScale;
    // Unset, zero, negative or absurd sizes keep the default.
    constexpr float kMaxPixels = 4096.0f;
    // Checked before the casts, since converting a NaN or out-of-range float to int is undefined.
    // Width 40 and height 30 give 320 by 240 pixels; one bad value drops both, and 512 grid units
    // is the most accepted.
    if (std::isfinite(w) && std::isfinite(h) && w >= 1.0f && h >= 1.0f && w <= kMaxPixels && h <= kMaxPixels)
    {
        *pWidth = static_cast<int>(w);
        *pHeight = static_cast<int>(h);
    }
}

void CInstCustomDlg::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // The modal loop keeps handling events, so a second Show can arrive while the first is still
    // up; the pointer test turns it away.
    if (inIndex != 3 || m_pDialog)
        return;
    // Kept in a local because this object may be deleted while the dialog runs, and the engine
    // must still be told afterwards that the dialog is gone.
    CSynth* pSynth = GetSynth();
    int width = 0, height = 0;
    DialogSize(triggerId, &width, &height);
    // The window with the keyboard focus owns the dialog (the schematic or
    // panel window the trigger came from).
    CWnd* pFocus = CWnd::GetFocus();
    CVQCustomDlg dialog(pFocus ? pFocus->GetTopLevel() : nullptr);
    dialog.SetClientSize(width, height);
    if (GetParent() && !GetParent()->GetCaption().IsEmpty())
        dialog.SetTitle(GetParent()->GetCaption());
    dialog.SetComponent(this);
    bool alive = true;
    m_pAlive = &alive;
    m_pDialog = &dialog;
    if (pSynth)
        pSynth->SetCustomDialog(&dialog);
    dialog.DoModal();
    if (pSynth)
        pSynth->SetCustomDialog(nullptr);
    // After a deletion no member may be touched, not even to clear the pointers, so the flag is
    // read from the stack.
    if (!alive)
        return;
    m_pAlive = nullptr;
    m_pDialog = nullptr;
}

void CInstCustomDlg::R2L_Invalidate(uint32_t, int)
{
    if (m_pDialog)
        m_pDialog->InvalidateAll();
}

void CInstCustomDlg::R2L_InvalidateArea(uint32_t, const Area*, int)
{
    if (m_pDialog)
        m_pDialog->InvalidateAll();
}

void CInstCustomDlg::OnEditMouse(MouseEvent* pEvent)
{
    if (!pEvent || GetOutputCount() < 1)
        return;
    pEvent->m_source = this;
    GetOutputAt(0)->L2R_Mouse(NewTriggerId(), pEvent);
}

bool CInstCustomDlg::HitTestControl(float x, float y)
{
    return GetOutputCount() > 0 && GetOutputAt(0)->L2R_HitTest(0, NewTriggerId(), x, y);
}

// Converts the caller's rectangle from grid units to pixels in place, so a width of 10 becomes 80.
// The four pointers must be valid.
bool CInstCustomDlg::R2L_GetWndArea(uint32_t, float* pX, float* pY, float* pW, float* pH, int)
{
    *pX *= kDialogScale;
    *pY *= kDialogScale;
    *pW *= kDialogScale;
    *pH *= kDialogScale;
    return true;
}

void CInstCustomDlg::DrawForDialog(gfx::Graphics& graphics)
{
    if (GetOutputCount() > 0)
        GetOutputAt(0)->L2R_Draw(NewTriggerId(), &graphics, 0.0f, 0.0f, kDialogScale, nullptr, nullptr);
}

void CInstAfterDuplicate::AfterDuplicate()
{
    if (GetOutputCount() > 0)
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

void CInstVQHX::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Only a trigger on input 0 updates the stored value; it is pulled with the same trigger id,
    // and between triggers the last value stands.
    if (inIndex == 0 && GetInputCount() > 0)
        m_hide = GetInputAt(0)->R2L_GetBoolean(triggerId);
}

void CInstVQHX::SaveData(CArchive& ar)
{
    ar << static_cast<uint8_t>(m_hide ? 1 : 0);
}

void CInstVQHX::LoadData(CArchive& ar, int version)
{
    // Files up to 114 hold no byte here; reading one would take it from whatever follows. The flag
    // then keeps its value, false for a new component.
    if (version <= 114)
        return;
    uint8_t hide;
    ar >> hide;
    m_hide = hide != 0;
}

CString CInstVQHX::GetDisplayName()
{
    return "Mireval Studio";
}

CString CInstVQHX::GetDescription()
{
    return "Place inside a module to make it show in Mireval Tavolin but not in Tavolin. Set the Hide input to true "
           "to make the module show in Tavolin but not in Mireval Tavolin";
}
