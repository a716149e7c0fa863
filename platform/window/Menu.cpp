// CMenu's items and the shared part of showing a menu: the back end of the
// owner shows it, the chosen command goes to the owner.
#include "platform/window/Menu.h"

#include "platform/graphics/Image.h"
#include "platform/window/Window.h"
#include "platform/window/WindowBackend.h"

// Builds menus as lists of items, edits and searches them through their sub-menus, and runs the
// shared part of a popup. The append methods fill m_items; checking, enabling and finding walk it
// recursively. TrackPopupMenu gets an id from the back end, verifies it with FindItem and only
// then sends the command to the owner. AppendItem strips the separator and sub-menu flags, because
// the other methods rely on them to tell the kinds of item apart.
void CMenu::AppendItem(unsigned id, const CString& text, unsigned flags)
{
    CItem item;
    item.id = id;
    item.text = text;
    item.flags = flags & ~(MF_POPUP | MF_SEPARATOR);
    m_items.push_back(std::move(item));
}

void CMenu::AppendSeparator()
{
    CItem item;
    item.flags = MF_SEPARATOR;
    m_items.push_back(std::move(item));
}

void CMenu::AppendSubMenu(const CString& text, const CMenu& subMenu)
{
    CItem item;
    item.flags = MF_POPUP;
    item.text = text;
    // The item list is copied, so later appends to the caller's menu do not show here. Deeper
    // sub-menus are held by shared pointer and stay common to both copies.
    item.pSubMenu = std::make_shared<CMenu>(subMenu);
    m_items.push_back(std::move(item));
}

const CMenu* CMenu::GetSubMenu(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    // An ordinary item or separator has no sub-menu and answers null, just as an index out of
    // range does.
    return m_items[index].pSubMenu.get();
}

CMenu* CMenu::GetSubMenuForEdit(int index)
{
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_items[index].pSubMenu.get();
}

void CMenu::RemoveItemAt(int index)
{
    if (index >= 0 && index < GetItemCount())
        m_items.erase(m_items.begin() + index);
}

void CMenu::CheckItem(unsigned id, bool checked)
{
    for (CItem& item : m_items)
    {
        if (item.pSubMenu)
            item.pSubMenu->CheckItem(id, checked);
        else if (item.id == id && !(item.flags & MF_SEPARATOR))
            item.flags = checked ? (item.flags | MF_CHECKED) : (item.flags & ~MF_CHECKED);
    }
}

void CMenu::EnableItem(unsigned id, bool enabled)
{
    for (CItem& item : m_items)
    {
        if (item.pSubMenu)
            item.pSubMenu->EnableItem(id, enabled);
        else if (item.id == id && !(item.flags & MF_SEPARATOR))
            item.flags = enabled ? (item.flags & ~MF_GRAYED) : (item.flags | MF_GRAYED);
    }
}

// The id 0 finds nothing, because sub-menus and separators carry it and TrackPopupMenu uses it for
// "no choice".
const CMenu::CItem* CMenu::FindItem(unsigned id) const
{
    for (const CItem& item : m_items)
    {
        if (item.pSubMenu)
        {
            if (const CItem* pFound = item.pSubMenu->FindItem(id))
                return pFound;
        }
        else if (item.id == id && id != 0 && !(item.flags & MF_SEPARATOR))
        {
            return &item;
        }
    }
    return nullptr;
}

unsigned CMenu::TrackPopupMenu(CPoint screen, CWnd* pOwner) const
{
    if (!pOwner || !pOwner->IsCreated())
        return 0;
    unsigned chosen = pOwner->IsHeadless() ? TrackMenuHeadless(*this, screen) : TrackMenuGtk(*this, screen, pOwner);
    // A script or a stale event may name what cannot be chosen.
    const CItem* pItem = FindItem(chosen);
    // A menu closed without a choice reports 0, finds no item and ends here, so the owner gets no
    // command.
    if (!pItem || (pItem->flags & MF_GRAYED))
        return 0;
    // The menu is not read again after the command; the answer comes from the local id.
    pOwner->SendCommand(chosen, 0, nullptr);
    return chosen;
}
