// CToolboxPanel: what the schematic window asks of the toolbox panel it is
// linked to (the editor's panel, its lists and their file live in app/).
// The window routes its empty-space menu's toolbox commands here and
// repaints the panel after drops.
#pragma once
#include "platform/base/String.h"
#include "platform/window/WindowTypes.h"
#include "window/InstRef.h"

#include <vector>

class CInst;
class CInstCustom;
class CSchematicWnd;
class CSymbol;
class CWnd;

// A stored module file the toolbox offers (the application's module file
// entry): it makes its copy in a module.
class CStoredModule
{
public:
    virtual ~CStoredModule() = default;
    // A copy in pTarget at the view point (x, y) at the zoom (grid position
    // x / zoom + 0.5, y / zoom + 0.5, truncated), its wireless outputs
    // resolved there; null, the target unchanged, when the file cannot be
    // read. The caller rebuilds the target's connectors.
    virtual CInstCustom* CreateInstance(CInstCustom* pTarget, int x, int y, float zoom) = 0;
    // The module's name as the toolbox lists it (the recent list's file
    // finds it again by this text).
    virtual CString GetName() const { return CString(); }
};

// An item chosen in the toolbox: a kind, a stored module or a component
// whose kind is meant (each may be null; none owned).
struct ToolboxItem
{
    CSymbol* pSymbol = nullptr;
    CStoredModule* pModule = nullptr;
    CInst* pInst = nullptr;
    // Listed in the toolbox's marked-items pop-up.
    bool marked = false;

    // The kind's type id, else the component's kind's, else -1.
    int GetTypeId() const;
    // The kind's title, else the stored module's name, else the
    // component's display name, else empty.
    CString GetName() const;
    // The same thing named (the marked flag aside).
    bool operator==(const ToolboxItem& other) const
    {
        return pSymbol == other.pSymbol && pModule == other.pModule && pInst == other.pInst;
    }
};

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
    // A quick insert placed a component of the kind: the toolbox's entry
    // of that kind goes to the front of its recently used list.
    virtual void UseItemOfType(int /*typeId*/) {}
    // The display names of the marked and the recently used entries, for
    // the window's empty-space menu.
    virtual std::vector<CString> GetMarkedItemNames() const { return {}; }
    virtual std::vector<CString> GetRecentItemNames() const { return {}; }
    // True when pWnd is the panel's item window.
    virtual bool IsItemWindow(const CWnd* pWnd) const = 0;
    // Selected components handed to the toolbox (modules dragged onto the
    // panel, or the "Add to Toolbox" action button with the point (0, 0)):
    // the modules among them become entries. A panel that keeps no stored
    // modules ignores them.
    virtual void ReceiveModules(CPoint /*screen*/, const std::vector<CInstRef>& /*items*/) {}
    // True when the screen point lies on the panel: modules let go there
    // are handed to it.
    virtual bool ContainsScreenPoint(CPoint /*screen*/) const { return false; }
};
