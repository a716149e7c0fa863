// CInstProperty: property mode, the binding's life and the saved record.
#include "core/InstProperty.h"

#include "catalogue/ConnType.h"
#include "core/InstCustom.h"
#include "core/PropertyBinding.h"
#include "core/WirelessSender.h"
#include "platform/file/Archive.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"

// Lets a component show itself as an editable property of its parent module. The state is a mode
// flag plus a binding, made on demand, that points at an editor module. ShowProperty flips the
// mode: it makes binding and editor when missing, sends the value to the editor, joins or leaves
// the parent's running list and relinks the module's "Properties" View senders. Saving writes flag
// and binding, and loading rebuilds both by file version. The editor outlives a switch out of the
// mode and goes only through DestroyPropertyEditor, unless the binding is marked to keep it.
CInstProperty::CInstProperty(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstProperty::~CInstProperty()
{
    // Unconditional, with or without a binding: the parent must not go on listing a deleted
    // component.
    LeaveRunning();
}

void CInstProperty::CreatePropertyHelper()
{
    m_binding = std::make_unique<CPropertyBinding>(this, nullptr, 0);
}

CInstCustom* CInstProperty::GetPropertyTarget() const
{
    return m_binding ? m_binding->GetTarget() : nullptr;
}

void CInstProperty::JoinRunning()
{
    if (!m_pParentInstCustom)
        return;
    // Once in the list, however often the mode is switched.
    m_pParentInstCustom->RemoveRunning(this);
    m_pParentInstCustom->AddRunning(this);
}

void CInstProperty::LeaveRunning()
{
    if (m_pParentInstCustom)
        m_pParentInstCustom->RemoveRunning(this);
}

// ---- Drawing

void CInstProperty::Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip)
{
    CInst::Draw(graphics, scale, pHost, pClip);
    // After the base drawing, so the badge lies on top. Grid position times scale gives the pixels
    // the badge expects, while DrawZoomed receives pixels already.
    if (m_isProperty != 0)
        DrawPropertyBadge(graphics, GetX() * scale, GetY() * scale, scale);
}

void CInstProperty::DrawZoomed(gfx::Graphics& graphics, float px, float py, float zoom)
{
    CInst::DrawZoomed(graphics, px, py, zoom);
    if (m_isProperty != 0 && zoom > 0.0f)
        DrawPropertyBadge(graphics, px, py, zoom);
}

// All sizes are multiples of s. With s = 8 the disc starts 17.6 right of and 30 below the corner
// and measures 22.4 by 20, and the bar is 5 high.
void CInstProperty::DrawPropertyBadge(gfx::Graphics& graphics, float x0, float y0, float s)
{
    const float left = x0 + 2.2f * s;
    const float top = y0 + 3.75f * s;
    const float width = 2.8f * s, height = 2.5f * s;
    gfx::SolidBrush shadow(gfx::Color(0x80808080));
    graphics.FillEllipse(&shadow, left + 0.4f * s, top + 0.4f * s, width, height);
    gfx::SolidBrush body(gfx::Color(0xFF606060));
    graphics.FillEllipse(&body, left, top, width, height);
    graphics.FillRectangle(&body, left, y0 + 4.375f * s, width, 0.625f * s);
    // The letter in the badge's left half: a stem and a bowl to its right.
    const float stemX = left + 0.8f * width / 2.8f;
    const float letterTop = top + 0.5f * s, letterBottom = top + height - 0.5f * s;
    const float bowl = 0.4f * (letterBottom - letterTop);
    gfx::GraphicsPath letter;
    // Drawn from bottom to top so that the line ends where the arc begins, at the top of the stem;
    // the path stays one unbroken stroke.
    letter.AddLine(stemX, letterBottom, stemX, letterTop);
    // The arc's box is centred on the stem, so the half turn from -90 degrees bulges to the right
    // and ends back on the stem. The letter is 1.5 s high and the bowl 1.2 s.
    letter.AddArc(stemX - bowl, letterTop, 2.0f * bowl, 2.0f * bowl, -90.0f, 180.0f);
    gfx::Pen pen(gfx::Color(0xFFE6E6E6), 0.18f * s);
    graphics.DrawPath(&pen, &letter);
}

// ---- Record

void CInstProperty::SaveData(CArchive& ar)
{
    ar << static_cast<uint8_t>(m_isProperty != 0 ? 1 : 0);
    ar << static_cast<uint8_t>(m_binding ? 1 : 0);
    if (m_binding)
        m_binding->SaveBin(ar);
}

void CInstProperty::LoadData(CArchive& ar, int version)
{
    // Older records have no flag byte; reading one would shift everything that follows.
    if (version >= 53)
    {
        uint8_t flag;
        ar >> flag;
        m_isProperty = flag != 0 ? 1 : 0;
    }
    LoadBindingPart(ar, version);
}

void CInstProperty::LoadBindingPart(CArchive& ar, int version)
{
    if (version >= 54)
    {
        uint8_t hasBinding;
        ar >> hasBinding;
        if (hasBinding != 0)
        {
            CreatePropertyHelper();
            m_binding->LoadBin(ar, version);
            JoinRunning();
        }
    }
    else if (m_isProperty != 0)
    {
        CreatePropertyHelper();
        JoinRunning();
    }
}

// ---- Life

void CInstProperty::Disable()
{
    CInst::Disable();
    StopRunning();
    if (GetPropertyTarget())
        LeaveRunning();
}

void CInstProperty::Enable()
{
    CInst::Enable();
    StartRunning();
    if (GetPropertyTarget())
        JoinRunning();
}

void CInstProperty::SetEditText(CStringArray* pText)
{
    // The text itself is not read; a non-empty list only prompts the binding to send.
    if (pText && pText->GetSize() > 0 && m_isProperty != 0 && m_binding)
        m_binding->TriggerTarget(NewTriggerId(), 0);
}

void CInstProperty::StopRunning()
{
    CInst::StopRunning();
    if (GetSynth())
        RefreshPropertiesChannel();
}

void CInstProperty::StartRunning()
{
    if (GetSynth())
        RefreshPropertiesChannel();
}

void CInstProperty::RefreshPropertiesChannel()
{
    if (GetPropertyTarget())
        RelinkPropertiesChannel(m_pParentInstCustom);
}

void RelinkPropertiesChannel(CInstCustom* pModule)
{
    if (!pModule)
        return;
    CObArray senders;
    pModule->FindWirelessOuts(nullptr, ConnView, "Properties", senders);
    for (CObject* p : senders)
    {
        auto* pSender = static_cast<CWirelessSender*>(p);
        // All receivers go first, so that one whose match has ended is not left linked.
        pSender->RemoveAllReceivers();
        pSender->RelinkReceivers();
    }
}

// ---- Property mode and the editor module

CInstCustom* CInstProperty::GetPropertyPanelModule()
{
    return GetPropertyTarget();
}

CInstCustom* CInstProperty::OpenPropertyPanelModule()
{
    if (!m_binding)
        CreatePropertyHelper();
    // The target can still be null afterwards, when the class has no editor resource or loading it
    // fails.
    if (!m_binding->GetTarget())
    {
        CreatePropertyWindow();
        // Made for a path, not for a window: closing a window must not take
        // it away from whoever resolved the path.
        KeepPropertyPanel();
    }
    return m_binding->GetTarget();
}

void CInstProperty::KeepPropertyPanel()
{
    if (m_binding)
        m_binding->SetKeepTarget(true);
}

void CInstProperty::ShowProperty()
{
    if (m_isProperty != 0)
    {
        LeaveRunning();
    }
    else
    {
        if (!m_binding)
            CreatePropertyHelper();
        if (!m_binding->GetTarget())
            CreatePropertyWindow();
        m_binding->TriggerTarget(NewTriggerId(), 0);
        JoinRunning();
    }
    // Flipped before the refresh, because HasPropertyPanel answers from this flag and relinking
    // must meet the new state.
    m_isProperty = m_isProperty != 0 ? 0 : 1;
    RefreshPropertiesChannel();
}

void CInstProperty::CreatePropertyWindow()
{
    const int resourceId = GetEditorModuleId();
    if (resourceId <= 0)
        return;
    if (!m_binding)
        CreatePropertyHelper();
    if (m_binding->GetTarget())
        return;
    if (CInstCustom* pEditor = LoadModuleResource(resourceId, GetSynth()))
        m_binding->SetTarget(pEditor);
}

void CInstProperty::WritePropertyWindow()
{
    if (m_binding)
        m_binding->TriggerTarget(NewTriggerId(), 0);
}

void CInstProperty::DestroyPropertyWindow()
{
    DestroyPropertyEditor(m_binding.get());
}

void DestroyPropertyEditor(CPropertyBinding* pBinding)
{
    if (!pBinding || pBinding->KeepsTarget())
        return;
    CInstCustom* pEditor = pBinding->GetTarget();
    // Cleared before the delete, so the binding at no time points at a deleted module.
    pBinding->SetTarget(nullptr);
    delete pEditor;
}
