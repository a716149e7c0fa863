// The small module components.
#include "core/ModuleSmallComponents.h"

#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "platform/file/Archive.h"
#include "platform/graphics/Graphics.h"

namespace
{
constexpr float kDialogScale = 8.0f;
}

CString CInstMHelp::GetDescription()
{
    return "Allows you to add help text for your module. This appears as a tooltip when you hover over a component\n"
           "Start with the title then add \\n before writing the text. Use \\n subsequently to start a new paragraph";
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
    if (inIndex == 0 && GetInputCount() > 0)
        m_hide = GetInputAt(0)->R2L_GetBoolean(triggerId);
}

void CInstVQHX::SaveData(CArchive& ar)
{
    ar << static_cast<uint8_t>(m_hide ? 1 : 0);
}

void CInstVQHX::LoadData(CArchive& ar, int version)
{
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
