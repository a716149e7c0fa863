// Redraw requests: the request record, the painting side of the schematic
// window as the engine sees it, and the deferred queues (whole items and
// merged areas) that the window's timer flushes. The engine's request
// operations are CSynth's (RedrawQueue.cpp); painting is the window's.
#pragma once
#include "core/Area.h"
#include "platform/base/String.h"
#include "platform/thread/Sync.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class CInst;

// Window pixels.
struct RedrawRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct RedrawRequest
{
    CInst* item = nullptr;          // null: the whole view
    bool useArea = false;           // false: the whole item (or view)
    RedrawRect rect;                // relative to the shown module's view, before scrolling
    bool navigator = false;         // update the navigator when the setting allows
    bool forceNavigator = false;    // update it in any case
};

// The schematic window's painting, called on the main thread.
class CWnd;

class CRedrawTarget
{
public:
    virtual bool IsVisible() = 0;
    virtual void RedrawItemNow(CInst* pItem) = 0;
    // pItem may be null.
    virtual void RedrawItemAreaNow(CInst* pItem, const RedrawRect& rect) = 0;
    virtual void RedrawAllNow() = 0;
    // 1: unconditionally.
    virtual void UpdateNavigator(int flag) = 0;
    // Repaints at once the strips along the item's left and right edges
    // where its connector labels are drawn (wide: 25 grid units or more).
    virtual void RedrawConnectorsNow(CInst* pItem, bool wide) {}
    // A component takes (on) or gives back the mouse: the window keeps
    // getting it while the pointer is outside.
    virtual void CaptureMouse(bool on) {}
    // The window itself, for the edit boxes components lay on it and the
    // notifications they send; null when there is none.
    virtual CWnd* GetWindow() { return nullptr; }
    // Runs a connector command ("*Add", "*Delete", ...) on the item's
    // connector n as an edit of the schematic; false when this target does
    // not run them.
    virtual bool RunConnectorCommand(CInst* pItem, int n, const CString& command) { return false; }

protected:
    ~CRedrawTarget() = default;
};

// A module window dialog shown modally: invalidated before every immediate
// redraw while it is up.
class CModalRedrawTarget
{
public:
    virtual void InvalidateAll() = 0;

protected:
    ~CModalRedrawTarget() = default;
};

// The deferred queues of one engine and the pending-redraw list. Queueing
// and unqueueing may come from any thread; the flush copies and empties the
// queues under the lock and paints outside it.
class CRedrawQueue
{
public:
    using CAreaList = std::vector<Area>;
    using CAreaMap = std::map<CInst*, CAreaList>;

    // A width or height not above this is no area: the item is redrawn whole.
    static constexpr float kMinExtent = 1.1920929e-7f;

    // Whole-item request for an empty area; otherwise the area is merged
    // into every queued area of the item that it overlaps (touching edges
    // do not overlap), or appended when it overlaps none.
    void Queue(CInst* pItem, const Area& area);
    void Unqueue(CInst* pItem);
    // Copies and empties both queues.
    void TakeAll(std::set<CInst*>* pItems, CAreaMap* pAreas);
    bool IsDisabled() const { return m_disabled; }
    void SetDisabled(bool disabled) { m_disabled = disabled; }

    bool AddPending(CInst* pInst);
    bool RemovePending(CInst* pInst);
    // RestoreEditState on every pending component; a component may remove
    // itself (or others) meanwhile.
    void RunPending();

private:
    CMutex m_lock;                  // guards the two queues
    std::set<CInst*> m_items;
    CAreaMap m_areas;
    bool m_disabled = false;
    CMutex m_pendingLock;
    std::vector<CInst*> m_pending;
};
