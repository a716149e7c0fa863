// CMenu: a popup menu as data (items with command ids, texts, check and
// grey states, separators and sub-menus) and showing it at a point. GTK
// shows a real menu; headless runs answer from a script (WindowHeadless.h).
#pragma once
#include "platform/base/String.h"
#include "platform/window/WindowTypes.h"

#include <memory>
#include <vector>

class CWnd;

constexpr unsigned MF_STRING = 0x0000;
constexpr unsigned MF_GRAYED = 0x0001;
constexpr unsigned MF_CHECKED = 0x0008;
constexpr unsigned MF_POPUP = 0x0010;
// Starts a new column at the top of the menu (GTK lays such a menu out as a
// grid of columns).
constexpr unsigned MF_MENUBARBREAK = 0x0020;
constexpr unsigned MF_SEPARATOR = 0x0800;

class CMenu
{
public:
    struct CItem
    {
        unsigned id = 0;                // 0 for separators and sub-menus
        unsigned flags = MF_STRING;
        CString text;                   // Windows-1252; '&' marks the access key
        std::shared_ptr<CMenu> pSubMenu;
    };

    void AppendItem(unsigned id, const CString& text, unsigned flags = MF_STRING);
    void AppendSeparator();
    void AppendSubMenu(const CString& text, const CMenu& subMenu);
    // The sub-menu at position index, or null.
    const CMenu* GetSubMenu(int index) const;
    CMenu* GetSubMenuForEdit(int index);
    // Takes the item at position index away (nothing out of range).
    void RemoveItemAt(int index);
    // Checks or unchecks every item with the id (sub-menus included).
    void CheckItem(unsigned id, bool checked);
    void EnableItem(unsigned id, bool enabled);
    // The item with the id, searched depth first; null when none.
    const CItem* FindItem(unsigned id) const;
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    const CItem& GetItem(int index) const { return m_items[index]; }

    // Shows the menu with its top-left corner at the screen point and waits
    // until it closes. The chosen command goes to pOwner's OnCommand; the
    // answer is the chosen id, 0 when the menu was closed without a choice.
    // Greyed items, separators and sub-menu titles cannot be chosen.
    unsigned TrackPopupMenu(CPoint screen, CWnd* pOwner) const;

private:
    std::vector<CItem> m_items;
};
