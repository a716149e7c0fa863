// The Index Selector and the Trigger Button.
#include "components/gui/InstIndexSelector.h"

#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "components/gui/DrawSupport.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "core/PropertyBinding.h"
#include "platform/base/TextSplit.h"
#include "platform/file/Archive.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"

#include <algorithm>
#include <cstring>
#include <vector>

// ---- CInstIndexSelector ----

CInstIndexSelector::CInstIndexSelector(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstOptionSelector(pSynth, pParent, pSymbol, x, y)
{
    // These fields belong to the base class, so they are set in the body after its constructor has
    // run, and before the options are first built.
    m_highlightColour = 0xFF80C080;
    m_selectedColour = 0xFF004000;
    m_showChoiceLine = 0;
    m_indent = 0.5f;
    RebuildOptions();
    // The options come from the list input once the links are read.
    RegisterAfterLoad();
}

CInstIndexSelector::~CInstIndexSelector()
{
    // The parent must not keep a pointer to a component that is gone.
    if (m_pParentInstCustom)
        m_pParentInstCustom->RemoveRunning(this);
}

CString CInstIndexSelector::GetDescription()
{
    return "Allows you to create a list of options for selecting an index. The index can then be used to drive "
           "switching elements or other parts of your schematic\nThis component is property enabled and, when "
           "enabled, will appear on a property panel as a drop-list";
}

int CInstIndexSelector::GetBoxHeight()
{
    // The box is at least tall enough for its connectors: three inputs ask for 2 * 3 + 3 = 9 grid
    // units, even when the option list needs less.
    return std::max(2 * GetInputCount() + 3, CInstOptionSelector::GetBoxHeight());
}

void CInstIndexSelector::RebuildOptions()
{
    // A missing list connector reads as an empty text. The option names are rebuilt only when the
    // text differs from the remembered one; the choice below is checked on each call.
    const CString text = GetInputConnector(0) ? GetInputConnector(0)->R2L_GetString(NewTriggerId()) : CString();
    m_changed = text != m_cachedText ? 1 : 0;
    if (m_changed)
    {
        std::vector<CString> pieces;
        SplitString(text, pieces, ",", true, true);
        // Only a sorted list remembers its text: an unsorted one counts as
        // changed whenever its text differs from the last sorted one.
        if (GetInputConnector(1) && GetInputConnector(1)->R2L_GetBoolean(NewTriggerId()))
        {
            // The order is by byte value, so capitals come before small letters and "10" comes
            // before "9".
            std::sort(pieces.begin(), pieces.end(),
                      [](const CString& a, const CString& b) { return std::strcmp(a.GetString(), b.GetString()) < 0; });
            m_cachedText = text;
        }
        ClearOptionNames();
        for (const CString& piece : pieces)
            AddOptionName(piece);
    }
    // The choice is brought into range after the options have changed. No options give -1, a
    // choice of 4 among three options goes back to 0, and -1 becomes 0 as soon as there is an
    // option.
    const int before = m_choice;
    if (GetOptionCount() == 0)
        m_choice = -1;
    else if (m_choice >= GetOptionCount())
        SetOption(0);
    else if (m_choice == -1)
        m_choice = 0;
    if (IsInputLinked(this, 2))
    {
        const CString set = GetInputConnector(2)->R2L_GetString(NewTriggerId());
        // An empty Set text or one that matches no option leaves the choice alone. Among equal
        // names the first is taken, but if the current choice already has the name it stays, even
        // when it is a later duplicate.
        if (!set.IsEmpty() && GetOptionName(m_choice) != set)
        {
            for (int i = 0; i < GetOptionCount(); i++)
            {
                if (GetOptionName(i) == set)
                {
                    m_choice = i;
                    break;
                }
            }
        }
    }
    // A moved choice counts as a change even when the list text is the same, so that L2R_TriggerId
    // passes the trigger on.
    if (m_choice != before)
        m_changed = 1;
}

void CInstIndexSelector::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Every input leads to the same rebuild. A trigger that changes neither options nor choice
    // ends here, so nothing downstream runs for it.
    RebuildOptions();
    if (!m_changed)
        return;
    m_changed = 0;
    CSynth* pSynth = GetSynth();
    // The redraw is for a new sort or Set input, and only while the module that holds this
    // component is the one on show.
    if (pSynth && (inIndex == 1 || inIndex == 2) && m_pParentInstCustom == pSynth->GetCurrentModule())
    {
        RedrawRequest request;
        request.item = this;
        request.navigator = true;
        pSynth->RedrawNow(request);
    }
    // The stored id stops a trigger that returns through a loop. Both outputs send the same id, so
    // a receiver linked to both can tell that it is one event.
    if (StoreIfChanged(triggerId, m_lastTrigger))
    {
        GetOutputAt(0)->L2R_TriggerId(triggerId);
        GetOutputAt(1)->L2R_TriggerId(triggerId);
    }
    if (m_propertyEnabled && m_binding)
    {
        // Index 3 goes before 0: R2L_GetString answers 3 with the joined options and R2L_GetInt
        // answers 0 with the choice, so the panel has the new list before it is told which entry
        // is chosen.
        m_binding->TriggerTarget(triggerId, 3);
        m_binding->TriggerTarget(triggerId, 0);
    }
}

void CInstIndexSelector::SelectOption(int index, bool byUser)
{
    // The base class acts first, so that pulls caused by the triggers below meet the new state.
    // The outputs fire for a choice by the user; the panel is told in either case.
    CInstOptionSelector::SelectOption(index, byUser);
    const uint32_t id = NewTriggerId();
    if (byUser)
    {
        GetOutputAt(0)->L2R_TriggerId(id);
        GetOutputAt(1)->L2R_TriggerId(id);
    }
    if (m_propertyEnabled && m_binding)
        m_binding->TriggerTarget(id, 0);
}

int CInstIndexSelector::R2L_GetInt(uint32_t, int outIndex)
{
    // A choice of -1, which stands for an empty list, is given out as 0.
    return outIndex == 0 && m_choice >= 0 ? m_choice : 0;
}

CString CInstIndexSelector::R2L_GetString(uint32_t, int outIndex, void*)
{
    if (outIndex == 1)
        return GetOptionName(m_choice);
    if (outIndex == 3 && m_propertyEnabled)
    {
        CString all;
        for (int i = 0; i < GetOptionCount(); i++)
        {
            if (i > 0)
                all += ",";
            all += GetOptionName(i);
        }
        // For options a, b and c this is "a,b,c", the same form in which the list input is split.
        return all;
    }
    return CString();
}

// ---- Record

void CInstIndexSelector::SaveData(CArchive& ar)
{
    CInstOptionSelector::SaveData(ar);
    // Two flags are written because they can differ: ShowProperty turns the property off but keeps
    // the binding. The second flag tells LoadData whether binding data follows, so order and sizes
    // here must match the reading there.
    ar << static_cast<uint8_t>(m_propertyEnabled ? 1 : 0);
    ar << static_cast<uint8_t>(m_binding ? 1 : 0);
    if (m_binding)
        m_binding->SaveBin(ar);
}

void CInstIndexSelector::LoadData(CArchive& ar, int version)
{
    CInstOptionSelector::LoadData(ar, version);
    uint8_t enabled = 0, hasBinding = 0;
    ar >> enabled >> hasBinding;
    m_propertyEnabled = enabled ? 1 : 0;
    if (hasBinding)
    {
        // The binding must exist before it can read its own part of the record. Any earlier
        // binding is replaced by the new one.
        CreatePropertyBinding();
        m_binding->LoadBin(ar, version);
        AddToRunningList();
    }
}

// ---- Property panel

bool CInstIndexSelector::IsBound() const
{
    return m_binding && m_binding->GetTarget();
}

void CInstIndexSelector::CreatePropertyBinding()
{
    m_binding = std::make_unique<CPropertyBinding>(this, nullptr, 0);
}

CInstCustom* CInstIndexSelector::GetPropertyPanelModule()
{
    return m_binding ? m_binding->GetTarget() : nullptr;
}

void CInstIndexSelector::TriggerPanel(int firstInput, bool thenZero)
{
    if (!m_binding)
        return;
    // Each trigger takes its own id, so a receiver that ignores repeated ids still accepts the
    // second.
    m_binding->TriggerTarget(NewTriggerId(), firstInput);
    if (thenZero)
        m_binding->TriggerTarget(NewTriggerId(), 0);
}

void CInstIndexSelector::ShowProperty()
{
    if (m_propertyEnabled)
    {
        // Turning the property off leaves the binding and its editor module in place, so turning
        // it on again finds them and loads nothing.
        RemoveFromRunningList();
        m_propertyEnabled = 0;
    }
    else
    {
        if (!m_binding)
            CreatePropertyBinding();
        if (!m_binding->GetTarget())
            CreatePropertyWindow();
        AddToRunningList();
        // The flag is set before the panel is triggered, because R2L_GetString answers index 3
        // only in property mode. The other way round the editor would read an empty list.
        m_propertyEnabled = 1;
        TriggerPanel(3, true);
    }
    RefreshPanelLinks();
}

void CInstIndexSelector::CreatePropertyWindow()
{
    if (!m_binding)
        CreatePropertyBinding();
    if (m_binding->GetTarget())
        return;
    // When the editor module cannot be loaded the binding stays without a target, IsBound is
    // false, and the panel links are not rebuilt.
    if (CInstCustom* pEditor = LoadModuleResource(kEditorModule, GetSynth()))
        m_binding->SetTarget(pEditor);
}

void CInstIndexSelector::WritePropertyWindow()
{
    if (m_propertyEnabled && GetSynth())
        TriggerPanel(3, true);
}

void CInstIndexSelector::DestroyPropertyWindow()
{
    DestroyPropertyEditor(m_binding.get());
}

void CInstIndexSelector::SetPropertyValue(uint32_t triggerId, int)
{
    if (!m_binding)
        return;
    // The value comes from the panel, so it goes to the outputs under the caller's id.
    // SelectOption is not used here: it would also trigger the panel that the value came from.
    SetOption(m_binding->GetTargetInt(triggerId));
    GetOutputAt(0)->L2R_TriggerId(triggerId);
    GetOutputAt(1)->L2R_TriggerId(triggerId);
    CSynth* pSynth = GetSynth();
    if (pSynth && m_pParentInstCustom == pSynth->GetCurrentModule())
        LayoutOptions();
}

void CInstIndexSelector::SetEditText(CStringArray* pText)
{
    // The text itself is not read. A non-empty array merely makes the panel fetch its list and
    // choice again.
    if (pText && pText->GetSize() > 0 && m_propertyEnabled && m_binding)
        TriggerPanel(3, true);
}

void CInstIndexSelector::Disable()
{
    CInstOptionSelector::Disable();
    StopRunning();
    // Enable undoes these steps in the same order: base class, running state, then the running
    // list. Only a component with an editor module is put on or taken off that list.
    if (IsBound())
        RemoveFromRunningList();
}

void CInstIndexSelector::Enable()
{
    CInstOptionSelector::Enable();
    StartRunning();
    if (IsBound())
        AddToRunningList();
}

void CInstIndexSelector::StopRunning()
{
    CInstOptionSelector::StopRunning();
    if (GetSynth())
        RefreshPanelLinks();
}

void CInstIndexSelector::StartRunning()
{
    if (GetSynth())
        RefreshPanelLinks();
}

void CInstIndexSelector::RefreshPanelLinks()
{
    // Without an editor module there is nothing on a panel to relink.
    if (IsBound())
        RelinkPropertiesChannel(m_pParentInstCustom);
}

// ---- Drawing

void CInstIndexSelector::DrawZoomed(gfx::Graphics& graphics, float px, float py, float s)
{
    CInstOptionSelector::DrawZoomed(graphics, px, py, s);
    if (m_propertyEnabled && s > 0.0f)
        DrawPropertyMark(graphics, px, py, s);
}

void CInstIndexSelector::DrawPropertyMark(gfx::Graphics& graphics, float px, float py, float s)
{
    // Sizes are in grid units times s. The disc ends at the right edge of the box and hangs half
    // below it: in a box 20 wide and 9 high at s = 10 it starts at 172, 77.5 from the corner and
    // is 28 by 25, so its middle lies on the lower edge at 90.
    const float w = 2.8f * s, h = 2.5f * s;
    const float left = (GetBoxWidth() - 2.8f) * s + px;
    const float top = (static_cast<float>(GetBoxHeight()) - 1.25f) * s + py;
    gfx::SolidBrush shadow(gfx::Color(0x80808080));
    graphics.FillEllipse(&shadow, left + 0.4f * s, top + 0.4f * s, w, h);
    gfx::SolidBrush disc(gfx::Color(0xFF606060));
    graphics.FillEllipse(&disc, left, top, w, h);
    graphics.FillRectangle(&disc, left, top + h / 4, w, h / 4);
    // The "P": a stem, a short stroke and a half circle.
    const float lx = left + 0.45f * w, ly = top + 0.55f * h - 0.15f * h;
    const float lw = 0.15f * w, lh = 0.3f * h;
    gfx::GraphicsPath letter;
    letter.AddLine(lx, ly + lh, lx, ly);
    letter.AddLine(lx, ly, lx + lw / 2, ly);
    // The arc starts at the top centre of its box, exactly where the short stroke ends, and sweeps
    // half a turn clockwise back to the stem's side. Changing one of the two without the other
    // breaks the letter.
    letter.AddArc(lx, ly, lw, lh / 2, -90.0f, 180.0f);
    gfx::Pen pen(gfx::Color(0xFFE6E6E6), 0.18f * s);
    graphics.DrawPath(&pen, &letter);
}

// ---- CInstButtonTrigger ----

void CInstButtonTrigger::OnEditMouse(MouseEvent* pEvent)
{
    if (pEvent && pEvent->m_kind == MouseLDown)
    {
        // The event is marked before the trigger goes out, so it already counts as taken while the
        // receivers run.
        pEvent->m_handled = 1;
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    }
}

bool CInstButtonTrigger::HitTestControl(float x, float y)
{
    return x >= 1.0f && x <= 3.0f && y >= 2.0f && y <= 4.0f;
}

void CInstButtonTrigger::LoadData(CArchive& ar, int version)
{
    // Older records hold no property part. Reading one from version 58 would use up bytes that
    // belong to what follows in the archive.
    if (version > 58)
        CInstProperty::LoadData(ar, version);
}

void CInstButtonTrigger::SetPropertyValue(uint32_t triggerId, int)
{
    // A value from the panel is itself the press; the number is not used. Without a binding
    // nothing fires.
    if (GetBinding())
        GetOutputAt(0)->L2R_TriggerId(triggerId);
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstIndexSelector", &CreateInst<CInstIndexSelector> },      // 408
    { "CInstButtonTrigger", &CreateInst<CInstButtonTrigger> },      // 17
};
}

void RegisterIndexSelectorKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
