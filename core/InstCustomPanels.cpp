// CInstCustom: the module's panels: registration of start components, the
// shown and remembered panel, the hidden GUI and properties parts, the
// panel switches with their animated resize, the panel queries and the
// mouse on the module's box.
#include "core/InstCustom.h"

#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "core/InstGuiObject.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/InstWirelessIn.h"
#include "core/ModuleContents.h"
#include "core/ModulePanelParts.h"
#include "core/MouseEvent.h"
#include "core/WirelessSender.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace
{

// FindMHelp compares this with the m_kindId of a component's symbol to find the one that holds the
// module's help text.
constexpr int kTooltipHelpKind = 170;

// Accepts null and answers false for it. HasPropertiesPanel relies on this when no panel is shown,
// and so does ShowPropertiesPanel when its target is null.
bool IsProps(CInstModStart* pStart)
{
    return pStart && pStart->IsPropertiesStart();
}

}

// ---- Registration

void CInstCustom::AddModStart(CInstModStart* pStart)
{
    // A null start means that no panel is to be shown or remembered. The list of registered starts
    // is left alone, so FindGuiStart can still find one later.
    if (!pStart)
    {
        m_shownPanel = m_frontPanel = nullptr;
        UpdateConnectors();
        return;
    }
    // A start that is not the hidden part's own takes the place of that part, which is suspended
    // and not deleted, so RemoveModStart can bring it back. The part's own start is exempt, or the
    // part would suspend itself.
    const bool props = pStart->IsPropertiesStart();
    if (!props && m_guiPart && m_guiPart->IsEnabled() && pStart != m_guiPart->GetStart())
        m_guiPart->Suspend();
    if (props && m_propertiesPart && m_propertiesPart->IsEnabled() && pStart != m_propertiesPart->GetStart())
        m_propertiesPart->Suspend();
    // A start is listed once even if it is added again, but the code below still runs, so adding a
    // GUI start a second time brings it back to the front.
    if (std::find(m_startObjects.begin(), m_startObjects.end(), pStart) == m_startObjects.end())
        m_startObjects.push_back(pStart);
    // A properties start does not displace a panel that is already shown; it is just listed. A GUI
    // start takes over at once and also becomes the remembered front panel.
    if (props && m_shownPanel)
        return;
    m_shownPanel = pStart;
    if (!props)
        m_frontPanel = pStart;
    m_shownPanel->RefreshArea();
    UpdateConnectors();
}

void CInstCustom::RemoveModStart(CInstModStart* pStart)
{
    // Undoes the suspension made in AddModStart: when a start other than the hidden part's own
    // goes, the suspended part of the same kind is enabled again. This comes before the shown
    // panel is compared, so a start that registers itself while the part is being enabled is not
    // cleared by mistake.
    const bool props = IsProps(pStart);
    if (m_guiPart && !props && pStart != m_guiPart->GetStart() && m_guiPart->IsSuspended())
        m_guiPart->SetEnabled(true);
    if (m_propertiesPart && props && pStart != m_propertiesPart->GetStart() && m_propertiesPart->IsSuspended())
        m_propertiesPart->SetEnabled(true);
    if (pStart == m_shownPanel)
        m_shownPanel = nullptr;
    // A start that was not registered is passed over; erasing the end iterator would be undefined.
    auto it = std::find(m_startObjects.begin(), m_startObjects.end(), pStart);
    if (it != m_startObjects.end())
        m_startObjects.erase(it);
    // If the properties panel was shown and is removed, the remembered GUI panel takes its place.
    // If the front panel itself goes, it is forgotten and nothing replaces it: a properties panel
    // then stays shown, otherwise the box has no panel.
    if (pStart == m_frontPanel)
        m_frontPanel = nullptr;
    else if (!m_shownPanel)
        m_shownPanel = m_frontPanel;
}

CInstModStart* CInstCustom::FindPropsStart() const
{
    // With several properties starts, the one registered first wins.
    for (CInstModStart* p : m_startObjects)
        if (p->IsPropertiesStart())
            return p;
    return nullptr;
}

CInstModStart* CInstCustom::FindGuiStart() const
{
    for (CInstModStart* p : m_startObjects)
        if (!p->IsPropertiesStart())
            return p;
    return nullptr;
}

int CInstCustom::CountGuiStarts() const
{
    return static_cast<int>(std::count_if(m_startObjects.begin(), m_startObjects.end(),
                                          [](CInstModStart* p) { return !p->IsPropertiesStart(); }));
}

bool CInstCustom::GetPanelStartFlag() const
{
    // False stands both for an invisible start and for no GUI start at all.
    CInstModStart* p = FindGuiStart();
    return p && p->IsVisible();
}

bool CInstCustom::TogglePanelStartFlag()
{
    // Returns the new state, not the old one; false may also mean that there was nothing to
    // toggle.
    CInstModStart* p = FindGuiStart();
    if (!p)
        return false;
    p->SetVisible(!p->IsVisible());
    return p->IsVisible();
}

// ---- The hidden parts

void CInstCustom::EnableGuiPart()
{
    // Any registered GUI start, whether placed in the module or owned by the hidden part, makes
    // this call do nothing.
    if (FindGuiStart())
        return;
    // The part is created on first use and then kept. Switching it off just disables it, so a
    // later call finds it here and enables the same object.
    if (m_guiPart)
        m_guiPart->SetEnabled(true);
    else
        m_guiPart = new ModuleGuiPart(this);
}

void CInstCustom::EnablePropertiesPart()
{
    if (FindPropsStart())
        return;
    if (m_propertiesPart)
        m_propertiesPart->SetEnabled(true);
    else
        m_propertiesPart = new ModulePropertiesPart(this);
}

bool CInstCustom::CanEnableGui() const
{
    // A GUI start found while the part is off belongs to the module's contents, so there is no
    // room for the hidden one. While the part is on, the start may be its own, and the answer must
    // stay true so that it can be switched off again.
    if ((!m_guiPart || !m_guiPart->IsEnabled()) && FindGuiStart())
        return false;
    // A locked module may be changed in advanced mode alone.
    return !((m_flags & kFlagLocked) && !CAppSettings::Instance().m_advancedMode);
}

bool CInstCustom::CanEnableProperties() const
{
    if ((!m_propertiesPart || !m_propertiesPart->IsEnabled()) && FindPropsStart())
        return false;
    return !((m_flags & kFlagLocked) && !CAppSettings::Instance().m_advancedMode);
}

void CInstCustom::ToggleGui()
{
    if (!m_guiPart || !m_guiPart->IsEnabled())
    {
        EnableGuiPart();
        return;
    }
    m_guiPart->SetEnabled(false);
    RefreshPanel();
}

void CInstCustom::ToggleProperties()
{
    if (!m_propertiesPart || !m_propertiesPart->IsEnabled())
    {
        EnablePropertiesPart();
        return;
    }
    m_propertiesPart->SetEnabled(false);
    RefreshPanel();
}

bool CInstCustom::IsGuiEnabled() const
{
    return m_guiPart && m_guiPart->IsEnabled();
}

bool CInstCustom::IsPropertiesEnabled() const
{
    return m_propertiesPart && m_propertiesPart->IsEnabled();
}

CInstModStart* CInstCustom::GetGuiStart() const
{
    // Answers for the hidden part, enabled or not, and null if it was never created. FindGuiStart
    // differs: it searches the registered starts.
    return m_guiPart ? m_guiPart->GetStart() : nullptr;
}

CInstWirelessIn* CInstCustom::GetGuiWirelessIn() const
{
    return m_guiPart ? m_guiPart->GetWirelessIn() : nullptr;
}

CWirelessSender* CInstCustom::GetGuiWirelessOut() const
{
    return m_guiPart ? m_guiPart->GetWirelessOut() : nullptr;
}

CInstModStart* CInstCustom::GetPropertiesStart() const
{
    return m_propertiesPart ? m_propertiesPart->GetStart() : nullptr;
}

CWirelessSender* CInstCustom::GetPropertiesWirelessOut() const
{
    return m_propertiesPart ? m_propertiesPart->GetWirelessOut() : nullptr;
}

bool CInstCustom::IsGuiStart(const CInst* pInst) const
{
    // Without the test of pInst a null argument would equal the null answer of a missing part and
    // count as a match. The tests below have the same guard.
    return pInst && pInst == GetGuiStart();
}

bool CInstCustom::IsGuiWirelessIn(const CInst* pInst) const
{
    return pInst && pInst == GetGuiWirelessIn();
}

bool CInstCustom::IsGuiWirelessOut(const CInst* pInst) const
{
    return pInst && pInst == GetGuiWirelessOut();
}

bool CInstCustom::IsPropertiesStart(const CInst* pInst) const
{
    return pInst && pInst == GetPropertiesStart();
}

bool CInstCustom::IsPropertiesWirelessOut(const CInst* pInst) const
{
    return pInst && pInst == GetPropertiesWirelessOut();
}

void CInstCustom::DeletePanelParts()
{
    // The members are cleared before the parts are deleted, so a call back into the module from a
    // destructor, such as RemoveModStart, finds no part and does not enable one that is going
    // away.
    ModuleGuiPart* pGui = m_guiPart;
    ModulePropertiesPart* pProps = m_propertiesPart;
    m_guiPart = nullptr;
    m_propertiesPart = nullptr;
    delete pGui;
    delete pProps;
}

// ---- Switching panels

void CInstCustom::RefreshPanel()
{
    if (m_shownPanel)
        m_shownPanel->RefreshArea();
    UpdateConnectors();
}

void CInstCustom::RelinkPropertiesWireless()
{
    // Searches the module's direct contents, not its submodules, for senders with this exact
    // caption. Each drops its receivers before it looks for them again, so no old link outlasts
    // the panel switch.
    for (int i = 0; i < m_contents->GetInstCount(); i++)
    {
        CInst* p = m_contents->GetInstAt(i);
        if (p && p->IsWirelessOut() && p->GetCaption() == "Properties")
        {
            auto* pSender = static_cast<CWirelessSender*>(p);
            pSender->RemoveAllReceivers();
            pSender->RelinkReceivers();
        }
    }
    // The hidden part's sender is handled on its own, through the part. An enabled part is
    // expected to have one.
    if (IsPropertiesEnabled())
    {
        GetPropertiesWirelessOut()->RemoveAllReceivers();
        GetPropertiesWirelessOut()->RelinkReceivers();
    }
}

void CInstCustom::ShowPanelNow(CInstModStart* pTarget)
{
    m_shownPanel = pTarget;
}

void CInstCustom::AnimateTo(CInstModStart* pTarget, bool moveForProperties)
{
    CAppSettings& settings = CAppSettings::Instance();
    // Without a synth or with animation turned off, the switch happens in one go. The callers
    // refresh the panel afterwards, so nothing is redrawn here.
    if (!m_pSynth || !settings.m_animateModules)
    {
        ShowPanelNow(pTarget);
        return;
    }
    // A copy, because the steps below set size and area again and again and the panel has to end
    // with the values it had before.
    Area remembered;
    if (pTarget)
        remembered = pTarget->GetArea();
    // The size must be read before m_shownPanel changes, since GetPanelWidth and GetPanelHeight
    // answer for the panel now shown.
    int b = GetPanelWidth(), c = GetPanelHeight();
    m_shownPanel = pTarget;
    // The final size is also taken before the first step, because the steps overwrite the very
    // values it is read from. With no target it is the module's own box size.
    const int f = pTarget ? pTarget->GetPanelWidth() : m_panelWidth;
    const int g = pTarget ? pTarget->GetPanelHeight() : m_panelHeight;
    // A speed below 1 would never reach the target: it counts as 1.
    const int speed = std::max(1, static_cast<int>(settings.m_moduleAnimationSpeed));
    // Bigger panels take bigger steps. From 60 x 40 to 100 x 80 the larger area is 8000, and 8000
    // / 400 gives 20: at speed 1 the width goes 60, 80, 100 and then the height 40, 60, 80. Below
    // an area of 400 the division gives 0, which is raised to 1 so that the loops still advance.
    const int step = std::max(1, std::max(b * c, f * g) / 400) * speed;
    CRedrawTarget* pWnd = m_pSynth->GetSchematicWnd();
    auto apply = [&]()
    {
        if (pTarget)
        {
            pTarget->SetPanelSize(b, c);
            pTarget->SetArea(remembered.x, remembered.y, remembered.width, remembered.height, false);
        }
        else
        {
            // With no target the module's own size members carry the animation. They return to
            // their former values, because the loops end exactly on the size read at the start.
            m_panelWidth = b;
            m_panelHeight = c;
        }
        RefreshPanel();
        // m_shownPanel is already the target, so this holds on the way out of the properties panel
        // and not on the way in. Each step gives back part of the stored shift: with 30 left and a
        // step of 20 the box moves 20, then 10.
        if (moveForProperties && !HasPropertiesPanel() && (m_panelShiftX > 0 || m_panelShiftY > 0))
        {
            const int dx = std::min<int>(step, m_panelShiftX), dy = std::min<int>(step, m_panelShiftY);
            MoveBy(static_cast<short>(dx), static_cast<short>(dy), 1.0f);
            m_panelShiftX = static_cast<uint8_t>(m_panelShiftX - dx);
            m_panelShiftY = static_cast<uint8_t>(m_panelShiftY - dy);
        }
        if (pWnd && pWnd->IsVisible())
            pWnd->RedrawAllNow();
    };
    // Width first, then height. Each step is clamped to the target, so the loop meets it exactly;
    // an overshoot would keep the inequality true and the loop running.
    while (b != f)
    {
        b = b < f ? std::min(b + step, f) : std::max(b - step, f);
        apply();
    }
    while (c != g)
    {
        c = c < g ? std::min(c + step, g) : std::max(c - step, g);
        apply();
    }
    // The panel keeps its exact remembered area once the size is reached.
    if (pTarget)
        pTarget->SetArea(remembered.x, remembered.y, remembered.width, remembered.height, false);
}

void CInstCustom::ShowPropertiesPanel()
{
    m_flags = static_cast<uint8_t>(m_flags & ~kFlagPropertiesToggle);
    // Read before AnimateTo changes the shown panel; the cleanup below depends on what was shown
    // on entry.
    const bool wasProps = HasPropertiesPanel();
    // Acts as a toggle: from properties back to the remembered front panel, otherwise to the first
    // properties start. A null target leaves the box without a panel.
    CInstModStart* pTarget = wasProps ? m_frontPanel : FindPropsStart();
    if (IsProps(pTarget))
    {
        // The windows must exist before they are written, and the wireless links are renewed in
        // between.
        CreatePropertyWindows();
        RelinkPropertiesWireless();
        WritePropertyWindows();
    }
    if (wasProps)
    {
        DestroyPropertyWindows();
        RelinkPropertiesWireless();
    }
    AnimateTo(pTarget, true);
    RefreshPanel();
}

void CInstCustom::ShowGuiPanel()
{
    CInstModStart* pTarget = nullptr;
    const bool wasProps = HasPropertiesPanel();
    // Also a toggle. With no panel or the properties shown, the first GUI start comes up. With a
    // GUI panel shown, the target stays null and the remembered panel is cleared too, so leaving
    // the properties later returns to the plain box.
    if (!m_shownPanel || wasProps)
    {
        pTarget = FindGuiStart();
        m_frontPanel = pTarget;
    }
    else
    {
        m_frontPanel = nullptr;
    }
    if (wasProps)
    {
        DestroyPropertyWindows();
        RelinkPropertiesWireless();
    }
    AnimateTo(pTarget, false);
    RefreshPanel();
}

// ---- Property windows of the tree

void CInstCustom::CreatePropertyWindows()
{
    if (m_pSynth)
        m_pSynth->SetBuildingPropertyWindows(true);
    for (int i = 0; i < m_contents->GetInstCount(); i++)
    {
        CInst* p = m_contents->GetInstAt(i);
        // A component with a property panel makes its own window and is not entered, even if it is
        // a module; other modules are searched in depth.
        if (p && p->HasPropertyPanel())
            p->CreatePropertyWindow();
        else if (p && p->IsModule())
            static_cast<CInstCustom*>(p)->CreatePropertyWindows();
    }
    if (m_pSynth)
        m_pSynth->SetBuildingPropertyWindows(false);
}

void CInstCustom::WritePropertyWindows()
{
    // Takes the same path through the tree as CreatePropertyWindows, so it reaches the components
    // that were given a window there.
    for (int i = 0; i < m_contents->GetInstCount(); i++)
    {
        CInst* p = m_contents->GetInstAt(i);
        if (p && p->HasPropertyPanel())
            p->WritePropertyWindow();
        else if (p && p->IsModule())
            static_cast<CInstCustom*>(p)->WritePropertyWindows();
    }
}

void CInstCustom::DestroyPropertyWindows()
{
    for (int i = 0; i < m_contents->GetInstCount(); i++)
    {
        CInst* p = m_contents->GetInstAt(i);
        if (p && p->HasPropertyPanel())
            p->DestroyPropertyWindow();
        else if (p && p->IsModule() && !static_cast<CInstCustom*>(p)->HasPropsStart())
            static_cast<CInstCustom*>(p)->DestroyPropertyWindows();
    }
}

// ---- Panel queries

int CInstCustom::GetPanelWidth() const
{
    // With no panel shown the module's own size counts, while the area queries below answer 0.
    return m_shownPanel ? m_shownPanel->GetPanelWidth() : m_panelWidth;
}

int CInstCustom::GetPanelHeight() const
{
    return m_shownPanel ? m_shownPanel->GetPanelHeight() : m_panelHeight;
}

float CInstCustom::GetPanelOffsetX() const
{
    return m_shownPanel ? m_shownPanel->GetArea().x : 0.0f;
}

float CInstCustom::GetPanelOffsetY() const
{
    return m_shownPanel ? m_shownPanel->GetArea().y : 0.0f;
}

float CInstCustom::GetPanelAreaWidth() const
{
    return m_shownPanel ? m_shownPanel->GetArea().width : 0.0f;
}

float CInstCustom::GetPanelAreaHeight() const
{
    return m_shownPanel ? m_shownPanel->GetArea().height : 0.0f;
}

void CInstCustom::SetPanelArea(float x, float y, float w, float h)
{
    if (m_shownPanel)
        m_shownPanel->SetArea(x, y, w, h, true);
}

bool CInstCustom::GetPanelOption(int n) const
{
    // The shift binds tighter than the &, so this tests bit n. With snap flags of 5, options 0 and
    // 2 are on and 1 and 3 are off; an n outside 0 to 3 is false.
    return m_shownPanel && n >= 0 && n <= 3 && (m_shownPanel->GetSnapFlags() >> n & 1) != 0;
}

bool CInstCustom::IsPanelVisible() const
{
    // Visible is the default: no shown panel or a start with fewer than four inputs answers true.
    // The fourth input works as a hide switch, so its value is inverted. It is pulled under a new
    // trigger id.
    if (!m_shownPanel)
        return true;
    if (m_shownPanel->GetInputCount() < 4)
        return true;
    return !m_shownPanel->GetInputAt(3)->R2L_GetBoolean(m_shownPanel->NewTriggerId());
}

bool CInstCustom::HasPropertiesPanel() const
{
    return IsProps(m_shownPanel);
}

bool CInstCustom::GetPanelGuiInsts(CObArray& list) const
{
    return m_shownPanel && m_shownPanel->CollectGuiInsts(list);
}

CInst* CInstCustom::FindMHelp() const
{
    for (int i = 0; i < m_contents->GetInstCount(); i++)
    {
        CInst* p = m_contents->GetInstAt(i);
        if (p && p->GetSymbol() && p->GetSymbol()->m_kindId == kTooltipHelpKind)
            return p;
    }
    return nullptr;
}

CString CInstCustom::GetHelpText()
{
    CInst* p = FindMHelp();
    if (!p || p->GetInputCount() < 1)
        return CString();
    // The text is pulled live from the component's first input. A backslash followed by the letter
    // n, typed as two characters, then becomes one line break.
    CString text = p->GetInputAt(0)->R2L_GetString(p->NewTriggerId());
    text.Replace("\\n", "\n");
    return text;
}

bool CInstCustom::HasPanel()
{
    return m_shownPanel != nullptr;
}

bool CInstCustom::IsInsidePanel(float x, float y)
{
    return m_shownPanel && m_shownPanel->IsInsidePanel(x, y);
}

// ---- Mouse on the box

bool CInstCustom::HitTestControl(float gx, float gy)
{
    if (!m_shownPanel)
        return false;
    // The point is in the module's coordinates and the edges count as inside. With the area at x
    // 10 and a width of 50, 60 is still a hit and reaches the panel as 50.
    const Area& a = m_shownPanel->GetArea();
    if (gx < a.x || gy < a.y || gx > a.x + a.width || gy > a.y + a.height)
        return false;
    return m_shownPanel->HitTestPanel(gx - a.x, gy - a.y);
}

int CInstCustom::IsOutsideEditRect(int px, int py)
{
    if (!m_shownPanel || !m_pParentInstCustom)
        return 0;
    // Turns pixels of the parent's view into the module's own units, which is why a parent is
    // needed. At zoom 2 with the module at x 30, pixel 100 gives (100 - 60) / 2 = 20.
    const float z = m_pParentInstCustom->GetZoom();
    const float gx = (px - z * GetX()) / z;
    const float gy = (py - z * GetY()) / z;
    const Area& a = m_shownPanel->GetArea();
    if (gx < a.x || gy < a.y || gx > a.x + a.width || gy > a.y + a.height)
        return 0;
    const int answer = m_shownPanel->GetPanelCursor(gx - a.x, gy - a.y);
    // The panel's -1 for no cursor becomes 0, the same answer as for a point outside the area.
    return answer == -1 ? 0 : answer;
}

void CInstCustom::OnEditMouse(MouseEvent* pEvent)
{
    if (!m_shownPanel || !pEvent)
        return;
    const int kind = pEvent->m_kind;
    // Only presses and double clicks announce this module to the synth; moves and releases reach
    // the panel without it.
    const bool editorMouse = m_pSynth && (kind == MouseLDown || kind == MouseRDown || kind == MouseLDouble
                                          || kind == MouseRDouble);
    if (editorMouse)
        m_pSynth->SetEditorMouseModule(this);
    m_shownPanel->OnEditMouse(pEvent);
    // The synth knows the module just for the length of the call. It is cleared after any kind of
    // event, whether or not it was set.
    if (m_pSynth)
        m_pSynth->SetEditorMouseModule(nullptr);
}

// ---- Views between front panels

void CInstCustom::ClearViewChildren(CInstViewChildren* pViewChildren)
{
    // A view that is no longer the registered one must not clear its successor.
    if (m_viewChildren == pViewChildren)
        m_viewChildren = nullptr;
}

namespace
{

// The first To Parent MGUI linked to the start's input 0; null when none.
CInst* LinkedViewInParent(CInstModStart* pStart)
{
    CInstInput* pInput = pStart->GetInputAt(0);
    if (!pInput)
        return nullptr;
    for (int i = 0; i < pInput->GetLinkCount(); i++)
    {
        CLink* pLink = pInput->GetLink(i);
        CInst* pOwner = pLink && pLink->GetOutput() ? pLink->GetOutput()->GetOwner() : nullptr;
        if (pOwner && pOwner->IsViewInParent())
            return pOwner;
    }
    return nullptr;
}

// A module whose front panel feeds its own To Child MGUIs shows its
// children itself.
bool ShowsOwnChildren(CInstCustom* pModule)
{
    CInstModStart* pStart = pModule->FindGuiStart();
    return pStart && pModule->GetViewChildren() && pStart->FindReachableViewChildren();
}

}

void CInstCustom::CollectViewInParent(CObArray& array)
{
    for (int i = 0; i < m_contents->GetInstCount(); i++)
    {
        CInst* pInst = m_contents->GetInstAt(i);
        if (!pInst)
            continue;
        CInstCustom* pModule = nullptr;
        // The module behind a component's property panel comes before the component itself, so a
        // component that is not a module can still lead to one.
        if (pInst->HasPropertyPanel() && pInst->GetPropertyPanelModule())
            pModule = pInst->GetPropertyPanelModule();
        else if (pInst->IsModule())
            pModule = static_cast<CInstCustom*>(pInst);
        if (!pModule)
            continue;
        if (CInstModStart* pStart = pModule->FindGuiStart())
            if (CInst* pViewInParent = LinkedViewInParent(pStart))
                array.Add(pViewInParent);
        // The module's own view is added before those nested in it. A module that shows its
        // children itself is not entered, so their views are not collected a second time for this
        // one.
        if (!ShowsOwnChildren(pModule))
            pModule->CollectViewInParent(array);
    }
}

CInstCustom* CInstCustom::GetHostModule() const
{
    if (m_pParentInstCustom)
        return m_pParentInstCustom;
    // The root has no host. A module with no parent that is not the root may belong to a
    // component's property panel; its host is then the module that holds that component.
    if (m_pSynth && m_pSynth->GetRootModule() == this)
        return nullptr;
    return m_pPropertyOwner ? m_pPropertyOwner->GetParent() : nullptr;
}

CInstViewChildren* CInstCustom::FindViewInParents()
{
    // Starts with this module and goes outward, so the nearest match wins. A module without a GUI
    // start or registered view is skipped, and the search goes on with its host until there is
    // none.
    for (CInstCustom* pModule = this; pModule; pModule = pModule->GetHostModule())
    {
        CInstModStart* pStart = pModule->FindGuiStart();
        if (!pStart || !pModule->GetViewChildren())
            continue;
        if (CInstViewChildren* pFound = pStart->FindReachableViewChildren())
            return pFound;
    }
    return nullptr;
}
