// CToolboxPanel: what the schematic window asks of the toolbox panel it is
// linked to (the panel itself, its item lists and their file come with the
// editor's toolbox work). The window routes its empty-space menu's toolbox
// commands here and repaints the panel after drops.
#pragma once
#include "platform/window/WindowTypes.h"

class CSchematicWnd;
class CWnd;

class CToolboxPanel
{
public:
    virtual ~CToolboxPanel() = default;
    // Detaches from the window it served (that window's link becomes
    // null), stores the new one and links itself to it.
    virtual void SetSchematicWnd(CSchematicWnd* pWnd) = 0;
    // Commands 64000 + index and 64100 + index of the window's menu: the
    // entry at the index (nothing outside the list) dropped at the point.
    virtual void UseRecentItem(int index, CPoint point) = 0;
    virtual void UseMarkedItem(int index, CPoint point) = 0;
    // Repaints at once.
    virtual void RedrawNow() = 0;
    // True when pWnd is the panel's item window.
    virtual bool IsItemWindow(const CWnd* pWnd) const = 0;
};
