// The Drop List and Popup List front-panel controls.
#include "components/gui/InstListControls.h"

#include "audio/ComponentWindowHost.h"
#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "components/gui/DrawSupport.h"
#include "core/InstFactory.h"
#include "core/MouseEvent.h"
#include "platform/base/TextSplit.h"
#include "platform/file/Archive.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/StringFormat.h"
#include "platform/window/PopupListWnd.h"
#include "settings/ProcessFlags.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Both controls split their option text the same way: the whole text
// trimmed, line breaks as commas, every piece trimmed.
std::vector<CString> SplitOptions(const CString& text)
{
    std::vector<CString> pieces;
    // An option text of "One, Two" gives "One" and "Two". The popup markers "<<" and ">>" come out
    // as pieces of their own and are told apart later, in the drop list's RebuildItems.
    SplitString(text, pieces, ",", true, true);
    return pieces;
}

// ARGB to COLORREF (0x00BBGGRR).
uint32_t ToColorRef(ArgbColour argb)
{
    // 0xFF102030 becomes 0x00302010; the alpha byte is lost.
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

// A menu entry as the building steps make it; submenus hang below their
// heading and become CMenu sub-menus at the end.
struct CMenuNode
{
    unsigned flags = MF_STRING;
    unsigned id = 0;
    CString text;
    // The children are owned through pointers, so a node keeps its address while the list around
    // it grows. BuildMenu relies on this when it holds on to a submenu's list.
    std::vector<std::unique_ptr<CMenuNode>> children;
};

void ToMenu(const std::vector<std::unique_ptr<CMenuNode>>& nodes, CMenu& menu)
{
    for (const auto& pNode : nodes)
    {
        if (pNode->flags & MF_POPUP)
        {
            CMenu sub;
            // The submenu is filled completely before it is attached to its parent, level by level
            // through recursion. A heading carries no command id, only its text.
            ToMenu(pNode->children, sub);
            menu.AppendSubMenu(pNode->text, sub);
        }
        else
            menu.AppendItem(pNode->id, pNode->text, pNode->flags);
    }
}
}

// ---- CInstGuiDropList ----

CInstGuiDropList::CInstGuiDropList(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
    RegisterAfterLoad();
}

CInstGuiDropList::~CInstGuiDropList() = default;

void CInstGuiDropList::RebuildItems(bool takeCheck)
{
    // Three lists are built in step: the texts, the depth of each text, and for each selectable
    // entry the number of headings before it. "A,<<,B,C,>>,D" gives items A B C D, depths 0 1 1 0
    // and heading counts 1 1 1.
    const CString text = GetInputConnector(3)->R2L_GetString(NewTriggerId());
    m_items.clear();
    m_depths.clear();
    m_popupCounts.clear();
    int depth = 0;
    int headings = 0;
    for (const CString& piece : SplitOptions(text))
    {
        if (piece == "<<")
        {
            depth++;
            continue;
        }
        if (piece == ">>")
        {
            // Surplus ">>" markers are ignored, so the depth stays at 0 or above.
            depth = std::max(0, depth - 1);
            continue;
        }
        m_items.push_back(piece);
        m_depths.push_back(depth);
        const size_t n = m_items.size();
        // Whether an item is a heading shows only when the next one is known. Each pass therefore
        // settles the item before it, and the first has none.
        if (n < 2)
            continue;
        // The item before heads a submenu when this one lies deeper.
        if (m_depths[n - 2] < depth)
            headings++;
        else
            m_popupCounts.push_back(headings);
    }
    // The last item has no successor and so cannot be a heading; its count is added here. For an
    // empty list this leaves a single 0, which is harmless because readers test m_items first.
    m_popupCounts.push_back(headings);
    if (takeCheck)
    {
        m_selection = GetInputConnector(5)->R2L_GetInt(NewTriggerId());
        // The cast turns a negative check into a huge number, so one comparison catches both ends.
        // Out of range falls back to the first entry.
        if (static_cast<unsigned>(m_selection) >= m_items.size())
            m_selection = 0;
    }
}

int CInstGuiDropList::EntriesPerColumn(const CString& style, int screenHeight, int itemCount)
{
    int perColumn = 0;
    // If an entry were 20 pixels high on a screen of 768, 30 entries would need 31 * 20 = 620 and
    // fit, giving 0 for no breaks. 50 entries would need 1020, and a column would take 768 / 20 -
    // 1 = 37.
    if ((itemCount + 1) * kMenuItemHeight > screenHeight)
        perColumn = screenHeight / kMenuItemHeight - 1;
    if (style == "Scroll")
        return 0;
    if (style != "AutoCol" && !style.IsEmpty())
    {
        // A number in the style sets the column length directly, so "12" gives 12. Text that is no
        // positive number makes atoi return 0 or less and falls back to the automatic length.
        const int n = std::atoi(style.GetString());
        if (n > 0)
            return n;
    }
    return perColumn;
}

CMenu CInstGuiDropList::BuildMenu(int perColumn, int check) const
{
    std::vector<std::unique_ptr<CMenuNode>> root;
    // menus and counts are stacks of equal height: the open list at each level and its entries so
    // far. They must be pushed and popped together.
    std::vector<std::vector<std::unique_ptr<CMenuNode>>*> menus { &root };
    std::vector<int> counts { 0 };
    unsigned nextId = kFirstCommand;
    const size_t n = m_items.size();
    for (size_t i = 0; i < n; i++)
    {
        auto pNode = std::make_unique<CMenuNode>();
        pNode->text = m_items[i];
        pNode->id = nextId;
        // The count is taken before this entry is added. With 10 per column in a flat list, the
        // eleventh entry meets a count of 10 and opens the second column.
        if (perColumn > 0 && counts.back() > 0 && counts.back() % perColumn == 0)
            pNode->flags = MF_MENUBARBREAK;
        if (i > 0 && m_depths[i] < m_depths[i - 1])
        {
            // The root list must stay on the stack. The depth can rise by two at one item while
            // only one submenu is opened, so "A,<<,<<,B,>>,>>,C" asks for two steps back and the
            // size test stops after one.
            for (int pop = m_depths[i - 1] - m_depths[i]; pop > 0 && menus.size() > 1; pop--)
            {
                menus.pop_back();
                counts.pop_back();
            }
        }
        std::vector<std::unique_ptr<CMenuNode>>* pCurrent = menus.back();
        const bool heading = i + 1 < n && m_depths[i + 1] > m_depths[i];
        // The plain pointer is taken before the node is moved into the list, since pNode is empty
        // after that.
        CMenuNode* pAdded = pNode.get();
        if (heading)
            pNode->flags = MF_POPUP;
        pCurrent->push_back(std::move(pNode));
        if (heading)
        {
            // A heading counts as the first entry of its own submenu.
            menus.push_back(&pAdded->children);
            counts.push_back(0);
        }
        counts.back()++;
        // Headings use up no command id, so ids count just the entries that can be chosen. In
        // "A,<<,B,C,>>,D" B, C and D get kFirstCommand plus 0, 1 and 2, the numbering that
        // m_selection uses.
        if (!heading)
            nextId++;
    }
    CMenu menu;
    ToMenu(root, menu);
    if (check >= 0 && static_cast<size_t>(check) < n)
        menu.CheckItem(kFirstCommand + static_cast<unsigned>(check), true);
    return menu;
}

void CInstGuiDropList::AfterDuplicate()
{
    // Without a linked check input the check would read 0 and the choice a
    // loaded or copied list was saved with would be lost.
    RebuildItems(IsInputLinked(this, 5));
}

void CInstGuiDropList::ShowMenu()
{
    CSynth* pSynth = GetSynth();
    CComponentWindowHost* pHost = GetComponentWindowHost(pSynth);
    if (!pHost || !pHost->GetHostWnd())
        return;
    // One id serves the position and the window area, so both belong to the same pass. The width
    // and height of 1 are only there because QueryWndArea works on a whole area.
    const uint32_t id = NewTriggerId();
    float x = GetInputConnector(1)->R2L_GetFloat(id);
    float y = GetInputConnector(2)->R2L_GetFloat(id);
    float w = 1.0f, h = 1.0f;
    if (!GetInputConnector(0)->QueryWndArea(id, &x, &y, &w, &h))
        return;
    // -1 leaves the menu without a check mark when input 5 is not linked.
    int check = -1;
    if (IsInputLinked(this, 5))
        check = GetInputConnector(5)->R2L_GetInt(NewTriggerId());
    // The list is read again right before the menu is built, so the command numbers and m_items
    // match when the choice comes back.
    RebuildItems(true);
    const std::vector<CRect> monitors = GetMonitorRects();
    // The first monitor sets the height for the column length; 768 stands in when none is
    // reported.
    const int screenHeight = monitors.empty() ? 768 : monitors.front().Height();
    const CString style = GetInputConnector(6)->R2L_GetString(NewTriggerId());
    const int perColumn = EntriesPerColumn(style, screenHeight, static_cast<int>(m_items.size()));
    const CMenu menu = BuildMenu(perColumn, check);
    CWnd* pWnd = pHost->GetHostWnd();
    // The callback is set before the menu opens, so that it is in place when a choice arrives. The
    // half added to the position below rounds it to the nearest pixel for positive values.
    pHost->SetMenuCallback(&CInstGuiDropList::MenuCommand, this);
    const CPoint screen = pWnd->ClientToScreen(CPoint(static_cast<int>(x + 0.5f), static_cast<int>(y + 0.5f)));
    // The window may go with the choice: look it up again afterwards.
    if (menu.TrackPopupMenu(screen, pWnd) == 0)
    {
        // Closed without a choice: no later command may reach this
        // component through the callback.
        if (CComponentWindowHost* pAfter = GetComponentWindowHost(GetSynth()))
            pAfter->SetMenuCallback(nullptr, nullptr);
    }
}

void CInstGuiDropList::MenuCommand(void* pContext, int index)
{
    // pContext is the pointer that ShowMenu handed over together with this function.
    static_cast<CInstGuiDropList*>(pContext)->OnMenuCommand(index);
}

void CInstGuiDropList::OnMenuCommand(int index)
{
    // The cast also rejects negative numbers. A command that does not fit the present list changes
    // nothing and fires nothing.
    if (static_cast<unsigned>(index) >= m_items.size())
        return;
    // The selection is stored before the triggers, since receivers pull the text and the index
    // while the triggers run.
    m_selection = index;
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
    RefreshDisplay();
}

void CInstGuiDropList::RefreshDisplay()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    CComponentWindowHost* pHost = GetComponentWindowHost(pSynth);
    // The back buffer route needs a window host; without one the redraw goes through the engine.
    if ((IsStandAlone() || !IsApplicationMode()) && pHost)
        pHost->RepaintBackBuffer();
    else
        RedrawWithNavigator(pSynth);
}

void CInstGuiDropList::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 3)
        RebuildItems(true);
    else if (inIndex == 4)
        ShowMenu();
    else if (inIndex == 5 && IsInputLinked(this, 5))
    {
        const int value = GetInputConnector(5)->R2L_GetInt(triggerId);
        // A check value outside the list is ignored and the old selection stays, whereas
        // RebuildItems falls back to 0.
        if (value >= 0 && static_cast<size_t>(value) < m_items.size())
            m_selection = value;
    }
}

CString CInstGuiDropList::R2L_GetString(uint32_t, int outIndex, void*)
{
    // After loading, the list may not have been read yet, so a pull builds it on demand. The check
    // input is left out, which keeps the loaded selection.
    if (m_items.empty())
        RebuildItems(false);
    const size_t selection = static_cast<size_t>(static_cast<unsigned>(m_selection));
    if (outIndex != 0 || selection >= m_items.size())
        return CString();
    // The selection counts entries without headings: skip the headings
    // that come before it.
    if (selection < m_popupCounts.size())
    {
        // For "A,<<,B,C,>>,D" selection 0 has one heading before it, so 0 + 1 finds B, and
        // selection 2 finds D.
        const size_t at = selection + static_cast<size_t>(m_popupCounts[selection]);
        if (at < m_items.size())
            return m_items[at];
    }
    return m_items[selection];
}

int CInstGuiDropList::R2L_GetInt(uint32_t, int outIndex)
{
    if (m_items.empty())
        RebuildItems(false);
    // The index counts entries without headings, while output 2 gives the number of all items,
    // headings included: 4 in the example of RebuildItems, where three can be chosen.
    if (outIndex == 1)
        return m_selection;
    if (outIndex == 2)
        return static_cast<int>(m_items.size());
    return 0;
}

void CInstGuiDropList::LoadData(CArchive& ar, int /*version*/)
{
    // The number is taken as it stands, because the list is not known yet. R2L_GetString checks it
    // against the items and gives an empty text when it does not fit.
    ar >> m_selection;
}

void CInstGuiDropList::SaveData(CArchive& ar)
{
    ar << m_selection;
}

// ---- CInstGuiPopupList ----

CInstGuiPopupList::CInstGuiPopupList(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDrawBase(pSynth, pParent, pSymbol, x, y),
      m_pList(std::make_unique<CVQGuiPopupList>([this] { OnItemChosen(); }, [this] { OnListClosed(); }))
{
    RegisterAfterLoad();
}

CInstGuiPopupList::~CInstGuiPopupList()
{
    // The list window goes without reporting; the engine forgets a capture.
    m_pList.reset();
    if (CSynth* pSynth = GetSynth())
        pSynth->RemoveCaptureInst(this);
}

void CInstGuiPopupList::RebuildItems()
{
    m_items = SplitOptions(GetInputConnector(5)->R2L_GetString(NewTriggerId()));
    m_pList->m_items = m_items;
    // The choice is kept by its text and not by its place, so it survives a reordered list. If the
    // text is gone the first option takes over, or an empty text when there are none.
    if (std::find(m_items.begin(), m_items.end(), m_current) == m_items.end())
        m_current = m_items.empty() ? CString() : m_items.front();
}

void CInstGuiPopupList::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 5)
        RebuildItems();
    else if (inIndex == 7 && IsInputLinked(this, 7))
    {
        const int value = GetInputConnector(7)->R2L_GetInt(triggerId);
        // An index outside the list leaves the choice alone. Otherwise the list window gets the
        // new text as well, so it marks the same entry.
        if (value >= 0 && static_cast<size_t>(value) < m_items.size())
        {
            m_current = m_items[static_cast<size_t>(value)];
            m_pList->SetSelection(m_current);
        }
    }
}

void CInstGuiPopupList::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY,
                                 float scale, int inIndex, void* pContext, const Area* pClip)
{
    if (inIndex != 0)
        return;
    // Without an Area nothing is drawn here, but the chain below still is.
    const Area* pArea = PullArea(this, 1, passId);
    if (pArea && pGraphics)
    {
        const float s = scale;
        // The box loses an eighth of a grid unit at the top. At s = 8 an area 2 units high gives
        // 16 - 1 = 15 pixels, and the font size below comes to 15 - 4 + 1 = 12.
        const gfx::RectF box(pArea->x * s - originX, pArea->y * s - originY + 0.125f * s, pArea->width * s,
                             pArea->height * s - 0.125f * s);
        std::string family = "Arial";
        int style = gfx::FontStyleRegular;
        if (gfx::Font* pFont = GetInputConnector(2)->R2L_GetFont(passId, 1.0f))
        {
            family = pFont->Family().GetName();
            style = pFont->GetStyle();
        }
        const float size = box.Height - 0.5f * s + 0.125f * s;
        // A very low area gives no usable font size; the text is then left out but the chain is
        // still drawn.
        if (size > 0)
        {
            const gfx::Font font(family.c_str(), size, style, gfx::UnitPixel);
            const ArgbColour* pColour = PullColour(this, 3, passId);
            gfx::SolidBrush ink{gfx::Color(pColour ? *pColour : 0xFF000000)};
            gfx::StringFormat format;
            format.SetAlignment(gfx::StringAlignmentNear);
            format.SetLineAlignment(gfx::StringAlignmentCenter);
            pGraphics->DrawString(m_current.GetString(), -1, &font, box, &format, &ink);
        }
    }
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

bool CInstGuiPopupList::L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex)
{
    if (inIndex != 0)
        return false;
    // What lies further down the View chain is asked first. The edges of the area count as inside,
    // and L2R_Mouse uses the same bounds, so a hit and a press agree.
    if (HasViewOutput() && GetOutputAt(0)->L2R_HitTest(flag, passId, x, y))
        return true;
    const Area* pArea = PullArea(this, 1, passId);
    return pArea && x >= pArea->x && x <= pArea->x + pArea->width && y >= pArea->y &&
           y <= pArea->y + pArea->height;
}

void CInstGuiPopupList::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex)
{
    if (inIndex != 0)
        return;
    CSynth* pSynth = GetSynth();
    // A press goes to the list only while no component holds the capture. All other events, and
    // presses outside the area, pass on down the chain.
    if (pEvent->m_kind == MouseLDown && !(pSynth && pSynth->GetCaptureInst()))
    {
        const Area* pArea = PullArea(this, 1, passId);
        if (pArea && pEvent->m_x >= pArea->x && pEvent->m_x <= pArea->x + pArea->width &&
            pEvent->m_y >= pArea->y && pEvent->m_y <= pArea->y + pArea->height)
        {
            pEvent->m_handled = 1;
            // The capture is asked for first so that the list window,
            // opened next, holds the pointer until the release.
            GetInputConnector(0)->R2L_SetCapture(NewTriggerId());
            OpenPopup();
            return;
        }
    }
    if (HasViewOutput())
        GetOutputAt(0)->L2R_Mouse(passId, pEvent);
}

CRect CInstGuiPopupList::ListRect(float x, float y, float w, float h)
{
    // The list window is set in by about a pixel above and below and reaches one pixel further
    // right. x = 10, y = 20, w = 100, h = 24 gives 10, 21, 111, 43, with fractions cut off.
    return CRect(static_cast<int>(x), static_cast<int>(y + 1.5f), static_cast<int>(x + w + 1),
                 static_cast<int>(y + h - 0.5f));
}

void CInstGuiPopupList::OpenPopup()
{
    CSynth* pSynth = GetSynth();
    CComponentWindowHost* pHost = GetComponentWindowHost(pSynth);
    if (!pSynth || m_pList->IsOpen())
        return;
    const uint32_t id = NewTriggerId();
    const Area* pArea = PullArea(this, 1, id);
    if (!pArea)
        return;
    float x = pArea->x, y = pArea->y, w = pArea->width, h = pArea->height;
    // The call rewrites the four values in place, so ListRect below works with the window's
    // coordinates and not with grid units.
    if (!GetInputConnector(0)->QueryWndArea(id, &x, &y, &w, &h))
        return;
    CString face = "Arial";
    int style = 0;
    if (gfx::Font* pFont = GetInputConnector(2)->R2L_GetFont(id, 1.0f))
    {
        face = CString(pFont->Family().GetName().c_str());
        style = pFont->GetStyle();
    }
    const ArgbColour* pText = PullColour(this, 3, id);
    const ArgbColour* pBack = PullColour(this, 4, id);
    m_pList->m_textColour = pText ? ToColorRef(*pText) : 0;
    m_pList->m_bkColour = pBack ? ToColorRef(*pBack) : 0xFFFFFF;
    // A linked input 6 sets the number of rows, raised to 1 when it gives 0 or less, so the list
    // shows at least one row.
    m_pList->m_maxRows = IsInputLinked(this, 6) ? std::max(1, GetInputConnector(6)->R2L_GetInt(id)) : kDefaultRows;
    m_pList->m_items = m_items;
    // Items and selection are handed over before Open, so the window appears with the current list
    // and the right entry marked.
    m_pList->SetSelection(m_current);
    CWnd* pWnd = pHost ? pHost->GetHostWnd() : nullptr;
    // Without a window no closing will be reported, so the closing steps run here. Otherwise the
    // capture that L2R_Mouse asked for would stay.
    if (!pWnd || !m_pList->Open(pWnd, ListRect(x, y, w, h), face, style))
        OnListClosed();
}

void CInstGuiPopupList::OnItemChosen()
{
    // The choice is stored before the triggers, because receivers pull the text from output 1 and
    // the index from output 2 while they run.
    m_current = m_pList->GetHotText();
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
    GetOutputAt(2)->L2R_TriggerId(NewTriggerId());
    if (CSynth* pSynth = GetSynth())
    {
        if (CRedrawTarget* pWnd = pSynth->GetSchematicWnd())
            pWnd->UpdateNavigator(1);
        RedrawWithNavigator(pSynth);
    }
}

void CInstGuiPopupList::OnListClosed()
{
    // The press that opened the list ends here: the release went to the
    // list window, not down the View chain.
    if (CSynth* pSynth = GetSynth())
    {
        // The test against this component keeps a capture that another one has taken in the
        // meantime.
        if (pSynth->GetCaptureInst() == this)
            pSynth->SetCaptureInst(nullptr);
    }
    GetInputConnector(0)->R2L_ReleaseCapture(NewTriggerId());
}

CString CInstGuiPopupList::R2L_GetString(uint32_t, int outIndex, void*)
{
    return outIndex == 1 ? m_current : CString();
}

int CInstGuiPopupList::R2L_GetInt(uint32_t, int outIndex)
{
    if (outIndex != 2)
        return 0;
    const auto it = std::find(m_items.begin(), m_items.end(), m_current);
    // The index is looked up from the text. With equal options the first one is reported, and a
    // text that is not in the list gives 0.
    return it == m_items.end() ? 0 : static_cast<int>(it - m_items.begin());
}

void CInstGuiPopupList::LoadData(CArchive& ar, int /*version*/)
{
    // Only the text is stored. RebuildItems later keeps it if the list still has it.
    ar >> m_current;
}

void CInstGuiPopupList::SaveData(CArchive& ar)
{
    ar << m_current;
}

namespace
{
// Each row pairs a class name with the function that creates the component. A control without a
// row here is not made known to the factory by this registration.
const CInstClassRow s_classes[] =
{
    { "CInstGuiDropList", &CreateInst<CInstGuiDropList> },      // 237
    { "CInstGuiPopupList", &CreateInst<CInstGuiPopupList> },    // 194
};
}

void RegisterListControlKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
