// CSchematicWnd's editor menus, double clicks and toolbox drops: each edit is an action through the window's edit entry.
#include "editor/actions/ComponentActions.h"
#include "editor/geometry/LinkRef.h"
#include "editor/modifier/SchematicModifier.h"
#include "window/SchematicWnd.h"
#include "window/ToolboxPanel.h"

#include "platform/window/KeyState.h"
#include "platform/window/Menu.h"

namespace
{
// Sub-menus of the editor's menu 172.
constexpr int kEmptySpaceMenu = 0;
constexpr int kTemplateItemMenu = 1;
constexpr int kModuleMenu = 2;
constexpr int kSeveralItemsMenu = 3;
constexpr int kLinkMenu = 4;
constexpr int kWirelessMenu = 9;
// Ten positions, 0 to 9, so kWirelessMenu is the last one. BuildEditorMenu fills each position
// even where no constant above names it, because ShowPopupMenu and GetSubMenuForEdit pick a
// sub-menu by its index.
constexpr int kMenuCount = 10;
// At most this many marked entries fit the range 64100-64299.
constexpr size_t kMaxMarkedEntries = 200;

// A pop-up of toolbox entries: its placeholder goes when the list has any.
CMenu EntryPopup(const char* placeholder, const std::vector<CString>& names, unsigned firstId, size_t limit)
{
    CMenu popup;
    // The greyed entry keeps an empty list from opening as a blank pop-up; its id 0 belongs to no
    // entry of the list.
    popup.AppendItem(0, placeholder, MF_STRING | MF_GRAYED);
    if (names.empty())
        return popup;
    popup.RemoveItemAt(0);
    // An entry's id is firstId plus its index in names, so whoever handles the command can get
    // back to the name by subtraction. The limit stops the ids from running into the next command
    // range; names past it are left out.
    for (size_t i = 0; i < names.size() && i < limit; i++)
        popup.AppendItem(firstId + static_cast<unsigned>(i), names[i]);
    return popup;
}

// Builds the menu for a press on items. Only the module variant has Open Module; the single item,
// several items and wireless positions share the plain one.
CMenu ItemMenu(bool module)
{
    CMenu menu;
    menu.AppendItem(CSchematicWnd::kCmdEditCaption, "Edit Caption");
    if (module)
        menu.AppendItem(CSchematicWnd::kCmdOpenModule, "Open Module");
    menu.AppendItem(CSchematicWnd::kCmdMakeModule, "Make Module");
    menu.AppendSeparator();
    menu.AppendItem(CSchematicWnd::kCmdDelete, "Delete");
    return menu;
}
}

// Builds the whole menu anew on each call and hands it to the caller, so enabling or greying
// entries for one press never carries over to the next.
std::unique_ptr<CMenu> CSchematicWnd::BuildEditorMenu(const std::vector<CString>& markedNames,
                                                      const std::vector<CString>& recentNames)
{
    CMenu empty;
    empty.AppendSubMenu("Marked Items", EntryPopup("(none marked)", markedNames, kFirstMarkedCommand, kMaxMarkedEntries));
    // Both ends of the recent range are usable ids, hence the + 1 in the limit.
    empty.AppendSubMenu("Recent Items",
                        EntryPopup("(none used yet)", recentNames, kFirstPopupCommand,
                                   kLastRecentCommand - kFirstPopupCommand + 1));
    CMenu link;
    link.AppendItem(kCmdDeleteLink, "Delete Link");
    link.AppendSeparator();
    link.AppendItem(kCmdAddBendPoint, "Add Bend Point");
    link.AppendItem(kCmdRemoveBendPoints, "Remove All Bend Points");
    link.AppendItem(kCmdRemoveBendPoint, "Remove Bend Point");
    CMenu layer;
    layer.AppendItem(kCmdLayerToEnd, "Bring to Front");
    layer.AppendItem(kCmdLayerLater, "Bring Forward");
    layer.AppendItem(kCmdLayerEarlier, "Send Backward");
    layer.AppendItem(kCmdLayerToStart, "Send to Back");
    auto menu = std::make_unique<CMenu>();
    // Sub-menus must be appended in index order, one per pass, or the constants would open the
    // wrong one. For example i = 2 gives the item menu with Open Module, while 1, 3 and 9 give it
    // without.
    for (int i = 0; i < kMenuCount; i++)
    {
        if (i == kEmptySpaceMenu)
            menu->AppendSubMenu("Empty", empty);
        else if (i == kLinkMenu)
            menu->AppendSubMenu("Link", link);
        else if (i == kPanelLayerSubMenu)
            menu->AppendSubMenu("Layer", layer);
        else
            menu->AppendSubMenu("Item", ItemMenu(i == kModuleMenu));
    }
    return menu;
}

void CSchematicWnd::EnableLinkMenu(CMenu& linkMenu, bool onBendPoint, bool hasBendPoints)
{
    // A bend point under the pointer can be removed; anywhere else on the
    // link one can be added.
    linkMenu.EnableItem(kCmdRemoveBendPoint, onBendPoint);
    linkMenu.EnableItem(kCmdAddBendPoint, !onBendPoint);
    linkMenu.EnableItem(kCmdRemoveBendPoints, hasBendPoints);
    linkMenu.EnableItem(kCmdDeleteLink, true);
}

bool CSchematicWnd::ShowLinkMenu(CPoint point)
{
    CLink* pLink = GetHoveredLink();
    if (!pLink || m_syncPainter || !CanEdit() || !IsEditingSchematic())
        return false;
    // The commands act where the menu opened.
    m_mousePos = point;
    // Taken before ClearLinkHover below, so the bend point tests do not depend on the hover state.
    const CLinkRef link(pLink);
    const float z = m_pModel->GetZoom();
    const gfx::PointF v = m_pModel->ClientPointToView(point.x, point.y);
    // Only the link sub-menu is shown from this menu, so the marked and recent lists can stay
    // empty.
    std::unique_ptr<CMenu> menu = BuildEditorMenu({}, {});
    // A hit index of 0 or more means that the pointer is on a bend point, which offers Remove Bend
    // Point and greys Add Bend Point; a negative one does the reverse.
    if (CMenu* pLinkMenu = menu->GetSubMenuForEdit(kLinkMenu))
        EnableLinkMenu(*pLinkMenu, link.HitTestBendPoint(v.X, v.Y, z / 2, z, nullptr) >= 0, link.HasBendPoints());
    // The menu covers the link: its highlight goes, the commands still
    // act on it.
    ClearLinkHover();
    // The flag is up only while ShowPopupMenu runs, here and for the empty-space menu. The item
    // menus are shown without it.
    m_menuPending = true;
    ShowPopupMenu(menu.get(), kLinkMenu, point.x, point.y);
    m_menuPending = false;
    return true;
}

// Chooses the menu from what lies under the point: empty space gets the marked and recent lists,
// an item gets a menu that fits the selection as the press leaves it. Returns false, showing
// nothing, when the schematic is not being edited.
bool CSchematicWnd::ShowEditorMenuAt(CPoint point)
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!pModifier || !IsEditingSchematic())
        return false;
    const gfx::PointF v = pModifier->ClientPointToView(point.x, point.y);
    CInstRef hit;
    // Without a toolbox both lists are empty and the pop-ups show their greyed placeholders.
    std::unique_ptr<CMenu> menu = BuildEditorMenu(m_toolbox ? m_toolbox->GetMarkedItemNames() : std::vector<CString>(),
                                                  m_toolbox ? m_toolbox->GetRecentItemNames() : std::vector<CString>());
    if (!pModifier->HitTest(static_cast<int>(v.X), static_cast<int>(v.Y), hit))
    {
        // Set before the menu opens, so that an entry picked from it can be placed where the press
        // fell.
        pModifier->SetNextPlaceFromClient(point.x, point.y);
        m_menuPending = true;
        ShowPopupMenu(menu.get(), kEmptySpaceMenu, point.x, point.y);
        m_menuPending = false;
        return true;
    }
    // The press selects: Shift adds, an unselected item replaces.
    if (GetKeyState(VK_SHIFT) < 0)
        pModifier->SetItemSelected(hit, true);
    else if (!pModifier->IsSelected(hit))
        ReplaceSelection({ hit });
    RedrawAllNow();
    // Read after the press has changed the selection, since the commands act on all of it. With
    // one item selected, a Shift press on a second gives size 2 and so the several-items menu.
    const std::vector<CInstRef> selection = pModifier->GetSelection();
    int subMenu = kSeveralItemsMenu;
    if (selection.size() == 1)
    {
        // Wireless is tested first, so a wireless item gets its own position whatever
        // SelectionHasModule would say.
        if (selection.front().IsWireless())
            subMenu = kWirelessMenu;
        else
            subMenu = pModifier->SelectionHasModule() ? kModuleMenu : kTemplateItemMenu;
    }
    ShowPopupMenu(menu.get(), subMenu, point.x, point.y);
    return true;
}

// Maps menu ids to the action button codes: 0 deletes, 1 edits the caption, 2 opens the module, 3
// makes a module. Ids that match no case go to RunLinkCommand, whose result is passed on.
bool CSchematicWnd::RunEditorCommand(unsigned id)
{
    switch (id)
    {
    case kCmdDelete:
        return DoActionButtonCode(0);
    case kCmdEditCaption:
        // The result is dropped: the command counts as handled even if no caption editor opened.
        DoActionButtonCode(1);
        return true;
    case kCmdOpenModule:
        return DoActionButtonCode(2);
    case kCmdMakeModule:
        return DoActionButtonCode(3);
    case kCmdLayerToEnd:
    case kCmdLayerToStart:
    case kCmdLayerLater:
    case kCmdLayerEarlier:
        return RunPanelLayerCommand(id);
    default:
        return RunLinkCommand(id);
    }
}

void CSchematicWnd::EditorDoubleClick(unsigned flags, CPoint point)
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    // Unlike the menus, this also runs when the window may only navigate, as a double click moves
    // between levels and edits nothing.
    if (!pModifier || m_pModel->IsApplicationMode() || !(CanEdit() || CanNavigate()))
        return;
    const gfx::PointF v = pModifier->ClientPointToView(point.x, point.y);
    CInstRef hit;
    if (!pModifier->HitTest(static_cast<int>(v.X), static_cast<int>(v.Y), hit))
    {
        // Empty space: out to the parent level.
        if (pModifier->GoToParentModule())
        {
            RedrawAllNow();
            RedrawToolbox();
        }
        return;
    }
    if (!hit.IsModule() || (flags & MK_CONTROL))
        return;
    // The first click of the pair selected the module; open it.
    if (!pModifier->IsSelected(hit))
        ReplaceSelection({ hit });
    // Code 2 takes no item and works on the selection, which is why the hit module has to be
    // selected first.
    DoActionButtonCode(2);
}

void CSchematicWnd::DropToolboxItems(const std::vector<ToolboxItem>& items)
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!pModifier || !IsEditingSchematic() || items.empty())
        return;
    NotifyOwner();
    std::vector<CInstRef> added;
    for (const ToolboxItem& item : items)
    {
        // The items enter the schematic here, before any action exists; the action below is given
        // the finished list.
        const CInstRef inst = pModifier->AddItemAtNextPlace(&item, GetClientRect());
        if (inst.IsEmpty())
            continue;
        // A module with no visible panel starts with an empty caption. This is done before the
        // action is made, so it is no edit of its own.
        if (inst.IsModule() && !inst.IsPanelVisible())
            inst.SetCaption(CString());
        added.push_back(inst);
    }
    // One action covers the whole drop, so several items are recorded as a single edit. If nothing
    // could be added, none is recorded.
    if (!added.empty())
        PerformAction(std::make_unique<ActDropItems>(pModifier, 0, 0, added));
    RedrawAllNow();
    RedrawToolbox();
}

// Starts a drag by inserting the items at the pointer straight away. It refuses while another drop
// is under way or when the point is outside the client area, and returns false if no item could be
// inserted.
bool CSchematicWnd::DragToolboxItems(const std::vector<ToolboxItem>& items, CPoint point)
{
    auto* pModifier = dynamic_cast<CSchematicModifier*>(m_pModel.get());
    if (!pModifier || !IsEditingSchematic() || m_dropping || !GetClientRect().PtInRect(point))
        return false;
    const gfx::PointF v = pModifier->ClientPointToView(point.x, point.y);
    std::vector<CInstRef> added;
    for (const ToolboxItem& item : items)
    {
        const CInstRef inst = pModifier->InsertItemAt(v.X, v.Y, &item);
        if (inst.IsEmpty())
            continue;
        if (inst.IsModule() && !inst.IsPanelVisible())
            inst.SetCaption(CString());
        added.push_back(inst);
    }
    if (added.empty())
        return false;
    // No action is performed here: the inserted items are handed to the drop, which carries on
    // from this point.
    BeginToolboxDrop(added, point);
    RedrawAllNow();
    return true;
}
