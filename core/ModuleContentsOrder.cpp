// CModuleContents: the geometry of the contents: the reading order (tab
// order), used to step the keyboard focus through a panel's edit controls;
// the neighbours to the left and right of a component.
#include "core/ModuleContents.h"

#include "core/Inst.h"

#include <algorithm>
#include <vector>

namespace
{

struct CBox
{
    CInst* pInst;
    int left, top, width;
};

CBox BoxOf(CInst* p)
{
    int x = 0, y = 0, w = 0, h = 0;
    p->GetRect(&x, &y, &w, &h, 1.0f);
    return { p, x, y, w };
}

// Components of one column: the horizontal overlap exceeds three quarters
// of half their mean width (two boxes 4 wide share a column from an
// overlap of 2: more than 0.75 x 4 x 0.5 = 1.5).
bool ShareColumn(const CBox& a, const CBox& b)
{
    const int overlap = std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
    const double meanWidth = (a.width + b.width) * 0.5;
    return overlap > 0.75 * meanWidth * 0.5;
}

std::vector<CInst*> ReadingOrder(const CModuleContents& contents, bool editableOnly)
{
    std::vector<CBox> byLeft;
    for (int i = 0; i < contents.GetInstCount(); i++)
    {
        CInst* p = contents.GetInstAt(i);
        if (p && (!editableOnly || p->HasEditControl()))
            byLeft.push_back(BoxOf(p));
    }
    std::stable_sort(byLeft.begin(), byLeft.end(), [](const CBox& a, const CBox& b) { return a.left < b.left; });
    std::vector<CBox> order;
    for (const CBox& c : byLeft)
    {
        auto below = std::find_if(order.begin(), order.end(),
                                  [&](const CBox& s) { return ShareColumn(c, s) && s.top > c.top; });
        order.insert(below, c);
    }
    std::vector<CInst*> insts;
    for (const CBox& b : order)
        insts.push_back(b.pInst);
    return insts;
}

}

namespace
{

// The neighbour of the key in the reading order, step +1 or -1 with wrap;
// the first for a null key; null for a key outside the order.
CInst* Neighbour(const CModuleContents& contents, CInst* pKey, bool editableOnly, int step)
{
    const std::vector<CInst*> order = ReadingOrder(contents, editableOnly);
    if (order.empty())
        return nullptr;
    if (!pKey)
        return order.front();
    auto it = std::find(order.begin(), order.end(), pKey);
    if (it == order.end())
        return nullptr;
    const long n = static_cast<long>(order.size());
    const long index = ((it - order.begin()) + step + n) % n;
    return order[static_cast<size_t>(index)];
}

}

CInst* CModuleContents::GetNextInst(CInst* pKey, bool editableOnly) const
{
    return Neighbour(*this, pKey, editableOnly, 1);
}

CInst* CModuleContents::GetPrevInst(CInst* pKey, bool editableOnly) const
{
    return Neighbour(*this, pKey, editableOnly, -1);
}

// ---- Neighbours

namespace
{

struct CRect
{
    int left, top, right, bottom;
};

CRect RectOf(CInst* p)
{
    int x = 0, y = 0, w = 0, h = 0;
    p->GetRect(&x, &y, &w, &h, 1.0f);
    return { x, y, x + w, y + h };
}

bool SharesRows(const CRect& a, const CRect& c)
{
    return a.bottom >= c.top && a.top <= c.bottom;
}

// Each candidate goes before the first placed one that comes after it.
template <class After>
bool Neighbours(const CModuleContents& contents, CInst* pInst, CObArray& out, bool (*accept)(const CRect&, const CRect&, int),
                int distance, After after)
{
    if (!pInst)
        return false;
    const CRect c = RectOf(pInst);
    std::vector<std::pair<CInst*, CRect>> placed;
    for (int i = 0; i < contents.GetInstCount(); i++)
    {
        CInst* p = contents.GetInstAt(i);
        if (!p || p == pInst)
            continue;
        const CRect r = RectOf(p);
        if (!SharesRows(r, c) || !accept(r, c, distance))
            continue;
        auto at = std::find_if(placed.begin(), placed.end(), [&](const auto& q) { return after(q.second, r); });
        placed.insert(at, { p, r });
    }
    for (const auto& q : placed)
        out.Add(q.first);
    return !placed.empty();
}

}

bool CModuleContents::FindInstsToRight(CInst* pInst, int distance, CObArray& out) const
{
    auto accept = [](const CRect& r, const CRect& c, int d) { return r.left >= c.right && r.left - c.right < d; };
    return Neighbours(*this, pInst, out, accept, distance, [](const CRect& placed, const CRect& r)
                      { return placed.left > r.left || (placed.left == r.left && placed.top > r.top); });
}

bool CModuleContents::FindInstsToLeft(CInst* pInst, CObArray& out, int distance) const
{
    auto accept = [](const CRect& r, const CRect& c, int d) { return r.right <= c.left && c.left - r.right < d; };
    return Neighbours(*this, pInst, out, accept, distance, [](const CRect& placed, const CRect& r)
                      { return placed.left < r.left || (placed.left == r.left && placed.top > r.top); });
}
