// Link sets of component lists and duplication with inner links.
#include "editor/modifier/LinkSets.h"

#include "core/Inst.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "editor/modifier/SchematicModifier.h"

#include <algorithm>
#include <map>
#include <utility>

namespace
{
bool Contains(const std::vector<CLinkRef>& links, const CLinkRef& link)
{
    return std::find(links.begin(), links.end(), link) != links.end();
}

// Null when the link ref is empty or the link has no output. InList answers false for null, so
// callers can pass the result straight on.
CInst* UpstreamOf(const CLinkRef& link)
{
    CInstOutput* pOutput = link.Get() ? link.Get()->GetOutput() : nullptr;
    return pOutput ? pOutput->GetOwner() : nullptr;
}

CInst* DownstreamOf(const CLinkRef& link)
{
    CInstInput* pInput = link.Get() ? link.Get()->GetInput() : nullptr;
    return pInput ? pInput->GetOwner() : nullptr;
}

bool InList(const CInst* pInst, const std::vector<CInstRef>& items)
{
    return pInst && IndexOfComponent(pInst, items) != -1;
}

// Where a copied link goes in a connector's list: among the copies already
// made on that connector, after those whose originals came earlier, so the
// copies keep their originals' order whatever order they are made in.
class CListPlaces
{
public:
    // A connector is named by its component's place in the list and its
    // combined index.
    int PlaceFor(int component, int connector, int originalPosition)
    {
        // The first request for a connector creates an empty list, so its copy gets place 0.
        // Originals at positions 2, 0 and 5, handled in that order, get places 0, 0 and 2: the
        // second copy pushes the first one back, and the copies end up ordered 0, 2, 5.
        std::vector<int>& made = m_made[{ component, connector }];
        const int place = static_cast<int>(std::count_if(made.begin(), made.end(),
                                                         [&](int p) { return p < originalPosition; }));
        made.push_back(originalPosition);
        return place;
    }

private:
    std::map<std::pair<int, int>, std::vector<int>> m_made;
};
}

// A link from the item to itself is listed twice when both flags are set, once per end, so callers
// asking for both sides must drop repeats themselves.
std::vector<CLinkRef> GetLinks(const CInstRef& item, bool withInputs, bool withOutputs)
{
    std::vector<CLinkRef> links;
    CInst* pInst = item.Get();
    if (!pInst)
        return links;
    for (int i = 0; withInputs && i < pInst->GetInputCount(); i++)
    {
        CInstInput* pInput = pInst->GetInputAt(static_cast<short>(i));
        for (int k = 0; k < pInput->GetLinkCount(); k++)
            links.emplace_back(pInput->GetLink(k));
    }
    for (int i = 0; withOutputs && i < pInst->GetOutputCount(); i++)
    {
        CInstOutput* pOutput = pInst->GetOutputAt(static_cast<short>(i));
        for (int k = 0; k < pOutput->GetLinkCount(); k++)
            links.emplace_back(pOutput->GetLink(k));
    }
    return links;
}

// Walks inputs only: an inner link ends at an input of some member, so this meets it without
// looking at outputs too. The Contains test matters when the list names a component twice.
std::vector<CLinkRef> GetInnerLinks(const std::vector<CInstRef>& items)
{
    std::vector<CLinkRef> inner;
    for (const CInstRef& item : items)
    {
        for (const CLinkRef& link : GetLinks(item, true, false))
        {
            if (!Contains(inner, link) && InList(UpstreamOf(link), items) && InList(DownstreamOf(link), items))
                inner.push_back(link);
        }
    }
    return inner;
}

std::vector<CLinkRef> GetBorderLinks(const std::vector<CInstRef>& items)
{
    std::vector<CLinkRef> border;
    // Gathered in output order, which is only good for membership tests; the final order is made
    // below from the receiving side.
    std::vector<CLinkRef> leaving;
    for (const CInstRef& item : items)
    {
        for (const CLinkRef& link : GetLinks(item, true, false))
        {
            if (!Contains(border, link) && !InList(UpstreamOf(link), items))
                border.push_back(link);
        }
        for (const CLinkRef& link : GetLinks(item, false, true))
        {
            if (!Contains(leaving, link) && !InList(DownstreamOf(link), items))
                leaving.push_back(link);
        }
    }
    // Links leaving the set, in the order the components they lead to see
    // them: by that component (first seen first), its inputs, its lists.
    std::vector<CInstRef> targets;
    // Links leading to X, Y and X again give the targets X, Y.
    for (const CLinkRef& link : leaving)
    {
        const CInstRef target(DownstreamOf(link));
        if (!target.IsEmpty() && IndexOfComponent(target.Get(), targets) == -1)
            targets.push_back(target);
    }
    for (const CInstRef& target : targets)
    {
        // A target's inputs may also be fed by components outside the list, so only links found in
        // leaving are taken. Walking by input puts links into the same input next to each other,
        // and CBorderRouter needs that run to join them onto one module output.
        for (const CLinkRef& link : GetLinks(target, true, false))
        {
            if (Contains(leaving, link))
                border.push_back(link);
        }
    }
    return border;
}

void CopyInnerLinks(const std::vector<CInstRef>& items, const std::vector<CInstRef>& copies)
{
    // One table per link end, because a link has a place in its output's list and another in its
    // input's list. The inner links come in downstream order, so an output's copies may be made
    // out of turn.
    CListPlaces outputPlaces;
    CListPlaces inputPlaces;
    for (const CLinkRef& link : GetInnerLinks(items))
    {
        const int i = IndexOfComponent(UpstreamOf(link), items);
        const int j = IndexOfComponent(DownstreamOf(link), items);
        // Skips a link whose end has no counterpart in copies, which keeps the indexing below in
        // range.
        if (i < 0 || j < 0 || i >= static_cast<int>(copies.size()) || j >= static_cast<int>(copies.size()))
            continue;
        const LinkEnds ends = link.GetLinkEnds();
        // Places count inner links only. If an output holds four links and just those at positions
        // 1 and 3 are inner, their copies take places 0 and 1.
        const int outPlace = outputPlaces.PlaceFor(i, ends.fromIndex, link.GetOutputPosition());
        const int inPlace = inputPlaces.PlaceFor(j, ends.toIndex, link.GetInputPosition());
        CLink* pCopy = copies[i].LinkTo(ends.fromIndex, copies[j], ends.toIndex, true, outPlace, inPlace);
        CLinkRef(pCopy).CopyBendPointsFrom(link);
    }
}

std::vector<CInstRef> DuplicateItems(const std::vector<CInstRef>& items, const CInstRef& target)
{
    std::vector<CInstRef> copies;
    std::vector<CInstRef> copied;       // the items whose copy was made, in step with copies
    for (const CInstRef& item : items)
    {
        const CInstRef copy = item.DuplicateInto(target);
        if (copy.IsEmpty())
            continue;
        copies.push_back(copy);
        copied.push_back(item);
    }
    // Linking waits until every copy exists, since a link needs both ends. It goes by copied, not
    // items: if B of A, B, C fails, index 1 means C in both lists.
    if (!copied.empty())
        CopyInnerLinks(copied, copies);
    return copies;
}
