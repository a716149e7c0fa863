// CRedrawQueue, and the engine's redraw requests: immediate (RedrawNow,
// RequestRedraw, RequestRedrawArea) and deferred (QueueRedrawArea, flushed by
// the window's timer through FlushRedrawQueues).
#include "audio/RedrawQueue.h"

#include "settings/AppSettings.h"
#include "audio/Synth.h"
#include "audio/SynthAudio.h"
#include "core/Inst.h"
#include "core/InstCustom.h"

#include <algorithm>
#include <cmath>

namespace
{
// The comparisons are strict, so areas that only share an edge stay separate: x 0 with width 10
// against x 10 fails at 10 < 10.
bool Overlaps(const Area& q, const Area& a)
{
    return q.x < a.x + a.width && a.x < q.x + q.width && q.y < a.y + a.height && a.y < q.y + q.height;
}

// One extent at or below the minimum is enough. The negated comparisons also make a NaN extent
// count as empty.
bool IsEmptyArea(const Area& a)
{
    return !(a.width > CRedrawQueue::kMinExtent) || !(a.height > CRedrawQueue::kMinExtent);
}

// The navigator follows redraws while "Navigator Updates" is below 2.
int NavigatorMode()
{
    return CAppSettings::Instance().m_navigatorUpdates;
}
}

// ---- CRedrawQueue

void CRedrawQueue::Queue(CInst* pItem, const Area& area)
{
    CSingleLock lock(&m_lock, true);
    // An empty area stands for the whole component: it goes into the item set, which
    // FlushRedrawQueues redraws without a rectangle.
    if (IsEmptyArea(area))
    {
        m_items.insert(pItem);
        return;
    }
    auto it = m_areas.find(pItem);
    if (it == m_areas.end())
    {
        m_areas[pItem].push_back(area);
        return;
    }
    // Every queued area the new one overlaps grows to take it in; queued
    // areas are not merged with one another.
    bool merged = false;
    // The loop goes on after a hit. With x spans 0 to 10 and 20 to 30 queued, a new 5 to 25 turns
    // them into 0 to 25 and 5 to 30, which now overlap and are both painted.
    for (Area& queued : it->second)
    {
        if (Overlaps(queued, area))
        {
            queued = AreaUnion(queued, area);
            merged = true;
        }
    }
    if (!merged)
        it->second.push_back(area);
}

// Drops both forms of request, since the queue holds plain pointers that a later flush would call
// through.
void CRedrawQueue::Unqueue(CInst* pItem)
{
    CSingleLock lock(&m_lock, true);
    m_items.erase(pItem);
    m_areas.erase(pItem);
}

void CRedrawQueue::TakeAll(std::set<CInst*>* pItems, CAreaMap* pAreas)
{
    // Swapping keeps the lock short: the caller paints after it is released, and whatever is
    // queued meanwhile waits for the next flush.
    CSingleLock lock(&m_lock, true);
    pItems->swap(m_items);
    pAreas->swap(m_areas);
    // The swap leaves the caller's former contents here; clearing keeps them from being taken as
    // new requests.
    m_items.clear();
    m_areas.clear();
}

bool CRedrawQueue::AddPending(CInst* pInst)
{
    if (!pInst)
        return false;
    CSingleLock lock(&m_pendingLock, true);
    // Duplicates are kept: a component added twice is restored twice a run, while one
    // RemovePending erases both entries.
    m_pending.push_back(pInst);
    return true;
}

bool CRedrawQueue::RemovePending(CInst* pInst)
{
    if (!pInst)
        return false;
    CSingleLock lock(&m_pendingLock, true);
    const auto oldSize = m_pending.size();
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), pInst), m_pending.end());
    return m_pending.size() != oldSize;
}

// Entries stay listed after a run until RemovePending takes them out. The index is checked against
// the size again after each call because the list may shrink: with A, B, C pending and A removing
// itself, B slides to index 0 and is called next.
void CRedrawQueue::RunPending()
{
    CSingleLock lock(&m_pendingLock, true);
    // A component may remove itself while it restores (the lock is
    // recursive): step on only when the entry is still the one called.
    for (size_t i = 0; i < m_pending.size();)
    {
        CInst* pInst = m_pending[i];
        pInst->RestoreEditState();
        if (i < m_pending.size() && m_pending[i] == pInst)
            i++;
    }
}

// ---- CSynth: immediate requests

namespace
{
// A forced update passes 1 whatever the setting and the navigator flag say. Otherwise mode 0
// passes 1, mode 1 passes 0, and from 2 on no call is made.
void UpdateNavigatorAfterRedraw(CRedrawTarget* pWnd, bool navigator, bool force)
{
    if (force)
    {
        pWnd->UpdateNavigator(1);
        return;
    }
    const int mode = NavigatorMode();
    if (navigator && mode < 2)
        pWnd->UpdateNavigator(mode == 0 ? 1 : 0);
}
}

void CSynth::RedrawConnectors(CInst* pItem, bool wide, bool navigator)
{
    CRedrawTarget* pWnd = GetSchematicWnd();
    if (!pWnd)
        return;
    pWnd->RedrawConnectorsNow(pItem, wide);
    UpdateNavigatorAfterRedraw(pWnd, navigator, false);
}

// Answers 1 only when the window was painted. The dialog is invalidated ahead of the window's
// tests, so it is refreshed even while redraws are suspended.
int CSynth::RedrawNow(const RedrawRequest& request)
{
    CSynthAudio& a = *m_pAudio;
    if (a.m_pDialog)
        a.m_pDialog->InvalidateAll();
    if (!a.m_pWnd || a.m_suspendCount != 0 || IsClosing())
        return 0;
    // Held until after the navigator update. The early return comes before it; a new exit further
    // down has to unlock first.
    LockTriggers();
    int painted = 0;
    if (a.m_pWnd->IsVisible())
    {
        if (request.useArea)
        {
            float originX = 0.0f;
            float originY = 0.0f;
            if (CInstCustom* pShown = GetCurrentModule())
                pShown->GetViewOrigin(&originX, &originY);
            // For an origin of 0 or more this is the origin rounded to nearest, negated: 10.0
            // gives -10, 10.6 gives -11. Both edges move by the same whole number, so the
            // rectangle keeps its size.
            const auto dx = static_cast<int32_t>(-(double(originX) + 0.5));
            const auto dy = static_cast<int32_t>(-(double(originY) + 0.5));
            RedrawRect rect = request.rect;
            rect.left += dx;
            rect.right += dx;
            rect.top += dy;
            rect.bottom += dy;
            a.m_pWnd->RedrawItemAreaNow(request.item, rect);
        }
        else if (request.item)
        {
            a.m_pWnd->RedrawItemNow(request.item);
        }
        else
        {
            a.m_pWnd->RedrawAllNow();
        }
        UpdateNavigatorAfterRedraw(a.m_pWnd, request.navigator, request.forceNavigator);
        painted = 1;
    }
    UnlockTriggers();
    return painted;
}

// Unlike RedrawNow, takes the rectangle as already relative to the view origin and does not lock
// the triggers.
void CSynth::RequestRedraw(CInst* pItem, bool useArea, int left, int top, int right, int bottom, bool navigator)
{
    CSynthAudio& a = *m_pAudio;
    if (a.m_pDialog)
        a.m_pDialog->InvalidateAll();
    if (!a.m_pWnd || a.m_suspendCount != 0 || IsClosing() || !a.m_pWnd->IsVisible())
        return;
    if (useArea)
    {
        RedrawRect rect;
        rect.left = left;
        rect.top = top;
        rect.right = right;
        rect.bottom = bottom;
        a.m_pWnd->RedrawItemAreaNow(pItem, rect);
    }
    else if (pItem)
    {
        a.m_pWnd->RedrawItemNow(pItem);
    }
    else
    {
        a.m_pWnd->RedrawAllNow();
    }
    UpdateNavigatorAfterRedraw(a.m_pWnd, navigator, false);
}

void CSynth::RequestRedrawArea(CInst* pItem, const Area& area)
{
    if (!pItem || IsEmptyArea(area) || !pItem->IsInCurrentModule())
        return;
    CInstCustom* pParent = pItem->GetParent();
    if (!pParent)
        return;
    const double zoom = pParent->GetZoom();
    float originX = 0.0f;
    float originY = 0.0f;
    pParent->GetViewOrigin(&originX, &originY);
    const double x = pItem->GetX();
    const double y = pItem->GetY();
    // The far edges round up, so that a partly covered pixel is painted.
    const float farX = area.width + area.x;
    const float farY = area.height + area.y;
    // Area coordinates are relative to the component: add its position, scale by the zoom, then
    // subtract the origin, which is not scaled.
    const auto left = static_cast<int32_t>(zoom * (x + area.x) - originX);
    const auto top = static_cast<int32_t>(zoom * (y + area.y) - originY);
    // With zoom 2, x 10, area x 1.25, width 3 and origin 5, left is 17.5, cut to 17, and right is
    // 23.5, raised to 24. An exact 23 stays 23.
    const auto right = static_cast<int32_t>(zoom * (x + farX) - originX + 0.9999);
    const auto bottom = static_cast<int32_t>(zoom * (y + farY) - originY + 0.9999);
    RequestRedraw(pItem, true, left, top, right, bottom, true);
}

// ---- CSynth: deferred requests

void CSynth::QueueRedrawArea(CInst* pItem, const Area& area)
{
    // While disabled, requests are dropped, not kept for later.
    if (m_pAudio->m_redraws.IsDisabled())
        return;
    m_pAudio->m_redraws.Queue(pItem, area);
}

void CSynth::UnqueueRedraw(CInst* pInst)
{
    // Components of other modules may stop running while the engine is
    // taken apart, after its audio state is gone.
    if (m_pAudio)
        m_pAudio->m_redraws.Unqueue(pInst);
}

void CSynth::FlushRedrawQueues()
{
    std::set<CInst*> items;
    CRedrawQueue::CAreaMap areas;
    m_pAudio->m_redraws.TakeAll(&items, &areas);
    for (CInst* pItem : items)
    {
        // Tested at flush time because the shown module may have changed since the request was
        // queued.
        if (pItem && pItem->IsInCurrentModule())
            RequestRedraw(pItem, false, 0, 0, 0, 0, true);
    }
    // A component queued both whole and by area is painted for each; RequestRedrawArea makes its
    // own module test.
    for (const auto& entry : areas)
    {
        for (const Area& area : entry.second)
            RequestRedrawArea(entry.first, area);
    }
}

CRedrawTarget* CSynth::GetSchematicWnd() const
{
    return m_pAudio->m_pWnd;
}

// With null, RedrawNow paints nothing and returns 0.
void CSynth::SetSchematicWnd(CRedrawTarget* pWnd)
{
    m_pAudio->m_pWnd = pWnd;
}

// The pointer is used by every later redraw request until replaced; null ends that.
void CSynth::SetCustomDialog(CModalRedrawTarget* pDialog)
{
    m_pAudio->m_pDialog = pDialog;
}

bool CSynth::AddPendingRedraw(CInst* pInst)
{
    return m_pAudio->m_redraws.AddPending(pInst);
}

bool CSynth::RemovePendingRedraw(CInst* pInst)
{
    return m_pAudio->m_redraws.RemovePending(pInst);
}

void CSynth::RunPendingRedraws()
{
    m_pAudio->m_redraws.RunPending();
}
