// CSchematicModifier: which links may be made (the type table, the
// double-precision kinds, Template lists, stream loops) and the links the
// editor proposes itself: automatic links beside a placed component and the
// chains of "Link Selected". Making the links is the link actions' work.
#include "editor/modifier/SchematicModifier.h"

#include "catalogue/ConnType.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/ModuleContents.h"
#include "platform/window/KeyState.h"
#include "platform/window/WindowTypes.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <initializer_list>

namespace
{
// Type ids of the double-precision kinds.
constexpr int kS2D = 520;
constexpr int kD2S = 521;
constexpr int kDynDAdd = 522;
constexpr int kD2I = 523;
constexpr int kDynDSub = 524;
constexpr int kDynDMult = 525;

bool OneOf(int value, std::initializer_list<int> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

// The kinds whose every connector carries doubles.
bool IsDoubleArithmetic(int kind)
{
    return OneOf(kind, { kDynDAdd, kD2I, kDynDSub, kDynDMult });
}

// Audio-rate and memory kinds that an event connector never meets.
bool IsStreamOrMem(int type)
{
    return OneOf(type, { ConnStream, ConnPoly, ConnMono, ConnMono4, ConnPolyBoolean, ConnMonoBoolean, ConnPolyInt,
                         ConnMonoInt, ConnMem, ConnMemArray, ConnMemMono, ConnMemStereo });
}

// The type table for ends of types c (source) and d (target); anyStream:
// the source is an any-stream connector.
bool TypesMatch(int c, int d, bool anyStream)
{
    const auto in = [](int t, std::initializer_list<int> set) { return OneOf(t, set); };
    const std::initializer_list<int> streams = { ConnStream, ConnPoly, ConnMono, ConnMono4 };
    if (c == d || c == ConnTemplate || d == ConnTemplate)
        return true;
    if (in(c, { ConnString, ConnFloat, ConnInt, ConnBoolean, ConnTrigger }) &&
        in(d, { ConnString, ConnFloat, ConnInt, ConnBoolean, ConnTrigger }))
        return true;
    if (in(c, { ConnFloat, ConnInt, ConnBoolean }) &&
        in(d, { ConnStream, ConnPoly, ConnMono, ConnStreamBoolean, ConnPolyBoolean, ConnMonoBoolean, ConnMono4 }))
        return true;
    if ((anyStream || c == ConnStream) && in(d, streams))
        return true;
    if (in(c, { ConnPoly, ConnMono, ConnMono4 }) && d == ConnStream)
        return true;
    if (c == ConnStreamBoolean && in(d, { ConnStreamBoolean, ConnPolyBoolean, ConnMonoBoolean }))
        return true;
    if (in(c, { ConnPolyBoolean, ConnMonoBoolean }) && d == ConnStreamBoolean)
        return true;
    if (in(c, { ConnPreset, ConnMidi, ConnPoly, ConnFloatArray, ConnStringArray, ConnIntArray, ConnGraph }) &&
        d == ConnString)
        return true;
    if (in(c, { ConnFloatArray, ConnStringArray, ConnIntArray }) && in(d, { ConnBoolean, ConnFloat, ConnInt }))
        return true;
    if (c == ConnString && in(d, { ConnArea, ConnPen, ConnColour, ConnFont, ConnStringFormat, ConnGraph,
                                   ConnFloatArray, ConnIntArray, ConnStringArray }))
        return true;
    // A trigger feeds any event input; any event output feeds a trigger.
    if ((c == ConnTrigger && !IsStreamOrMem(d)) || (d == ConnTrigger && !IsStreamOrMem(c)))
        return true;
    if (in(c, { ConnMem, ConnMemMono, ConnMemStereo }) && in(d, { ConnMem, ConnMemMono, ConnMemStereo }))
        return true;
    return (c == ConnCode && d == ConnString) || (c == ConnFloatArray && d == ConnGraph) ||
           (c == ConnGraph && d == ConnFloatArray);
}

// A Template connector's list of allowed type names (commas or line breaks
// between them) names the type; an empty list allows every type.
bool AllowedByList(const CString& list, int type)
{
    const std::string text = list.GetString();
    bool empty = true;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t end = std::min(text.find_first_of(",\r\n", start), text.size());
        std::string name = text.substr(start, end - start);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        if (!name.empty())
        {
            empty = false;
            if (NameIndexToConnType(ConnTypeFromName(CString(name.c_str()))) == type)
                return true;
        }
        start = end + 1;
    }
    return empty;
}

enum class DoubleRule
{
    Allowed,        // a double pair: on to the Template lists
    Refused,
    NotDouble,      // neither end is a double kind: on to the type table
};

// Double-precision values only flow among the double kinds: into them from
// a double source, out of them to a double target.
DoubleRule CheckDoubleKinds(const CInstRef& from, int i, const CInstRef& to)
{
    const int source = from.GetTypeId();
    const int target = to.GetTypeId();
    const bool sourceIsOutput = from.IsOutputIndex(i);
    const bool convertingEnd = (source == kD2S && !sourceIsOutput) || (source == kS2D && sourceIsOutput);
    const bool doubleSource = IsDoubleArithmetic(source) || convertingEnd;
    const bool doubleTarget = target == kD2S || IsDoubleArithmetic(target);
    if (convertingEnd)
        return doubleTarget ? DoubleRule::Allowed : DoubleRule::Refused;
    if (doubleTarget)
        return doubleSource ? DoubleRule::Allowed : DoubleRule::Refused;
    if (IsDoubleArithmetic(source) || source == kS2D)
        return DoubleRule::Refused;
    return DoubleRule::NotDouble;
}

bool ShiftAndCtrlHeld()
{
    return GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) < 0;
}

// The two connectors are on one row: their boxes' top edges are equal.
bool SameRow(const CInstRef& a, int m, const CInstRef& b, int n, float zoom)
{
    return a.GetConnectorRect(m, zoom).Y == b.GetConnectorRect(n, zoom).Y;
}

// The neighbours of item on one side within the auto-link distance,
// nearest first.
std::vector<CInstRef> Neighbours(const CInstRef& item, bool right)
{
    std::vector<CInstRef> found;
    CInst* pInst = item.Get();
    CInstCustom* pParent = pInst ? pInst->GetParent() : nullptr;
    if (!pParent)
        return found;
    const int distance = CAppSettings::Instance().m_autoLinkProximity;
    CObArray list;
    if (right)
        pParent->GetContents()->FindInstsToRight(pInst, distance, list);
    else
        pParent->GetContents()->FindInstsToLeft(pInst, list, distance);
    for (CObject* p : list)
        found.emplace_back(static_cast<CInst*>(p));
    return found;
}
}

bool CSchematicModifier::CanLink(const CInstRef& from, int fromConnector, const CInstRef& to, int toInput) const
{
    // Nothing can be linked to a connector that is not there, whatever keys
    // are held.
    if (fromConnector < 0 || fromConnector >= from.GetConnectorCount() || !to.IsInputIndex(toInput))
        return false;
    if (ShiftAndCtrlHeld())
        return true;
    const int c = from.GetConnectorType(fromConnector);
    const int d = to.GetInputType(toInput);
    switch (CheckDoubleKinds(from, fromConnector, to))
    {
    case DoubleRule::Refused:
        return false;
    case DoubleRule::NotDouble:
        if (!TypesMatch(c, d, from.IsConnectorStreamAny(fromConnector)))
            return false;
        break;
    case DoubleRule::Allowed:
        break;
    }
    if (c == ConnTemplate && d != ConnTemplate && !AllowedByList(from.GetConnectorTypeLabel(fromConnector), d))
        return false;
    if (d == ConnTemplate && c != ConnTemplate && !AllowedByList(to.GetConnectorTypeLabel(toInput), c))
        return false;
    // A stream loop through a Poly to Mono (with a Run Once, for Poly ends)
    // cannot be compiled.
    return !from.IsPolyLinkRefused(fromConnector, to, toInput) && !from.IsMonoLinkRefused(fromConnector, to, toInput);
}

bool CSchematicModifier::CanLinkAtPoints(int x1, int y1, int x2, int y2, bool allowExisting) const
{
    const float z = GetZoom();
    CInstRef item1, item2;
    const int index1 = HitTest(x1, y1, item1) ? item1.HitTestConnector(x1, y1, z) : -1;
    const int index2 = HitTest(x2, y2, item2) ? item2.HitTestConnector(x2, y2, z) : -1;
    if (!allowExisting && item2.FindLinkFrom(index2, item1, index1) != -1)
        return false;
    if (index1 == -1 || index2 == -1)
        return false;
    return CanLink(item1, index1, item2, index2);
}

// ---- Automatic links

std::vector<LinkEnds> CSchematicModifier::FindRightAutoLink(const CInstRef& item) const
{
    if (item.GetOutputCount() == 0)
        return {};
    const float z = GetZoom();
    const int first = item.GetInputCount();
    for (const CInstRef& candidate : Neighbours(item, true))
    {
        for (int j = first; j < first + item.GetOutputCount(); j++)
        {
            for (int k = 0; k < candidate.GetInputCount(); k++)
            {
                if (SameRow(item, j, candidate, k, z) && candidate.FindLinkFrom(k, item, j) == -1 &&
                    CanLink(item, j, candidate, k))
                    return { LinkEnds(item, j, candidate, k) };
            }
        }
    }
    return {};
}

std::vector<LinkEnds> CSchematicModifier::FindLeftAutoLink(const CInstRef& item) const
{
    if (item.GetInputCount() == 0)
        return {};
    const float z = GetZoom();
    for (const CInstRef& candidate : Neighbours(item, false))
    {
        const int first = candidate.GetInputCount();
        for (int j = 0; j < item.GetInputCount(); j++)
        {
            for (int k = first; k < first + candidate.GetOutputCount(); k++)
            {
                if (SameRow(item, j, candidate, k, z) && item.FindLinkFrom(j, candidate, k) == -1 &&
                    CanLink(candidate, k, item, j))
                    return { LinkEnds(candidate, k, item, j) };
            }
        }
    }
    return {};
}

namespace
{
using AutoLinkSearch = std::vector<LinkEnds> (CSchematicModifier::*)(const CInstRef&) const;

// One search's proposals for every item, in item order.
std::vector<LinkEnds> ForEachItem(const CSchematicModifier& modifier, AutoLinkSearch search,
                                  const std::vector<CInstRef>& items)
{
    std::vector<LinkEnds> found;
    for (const CInstRef& item : items)
    {
        const std::vector<LinkEnds> one = (modifier.*search)(item);
        found.insert(found.end(), one.begin(), one.end());
    }
    return found;
}
}

std::vector<LinkEnds> CSchematicModifier::FindRightAutoLinks(const std::vector<CInstRef>& items) const
{
    return ForEachItem(*this, &CSchematicModifier::FindRightAutoLink, items);
}

std::vector<LinkEnds> CSchematicModifier::FindLeftAutoLinks(const std::vector<CInstRef>& items) const
{
    return ForEachItem(*this, &CSchematicModifier::FindLeftAutoLink, items);
}

std::vector<LinkEnds> CSchematicModifier::FindAutoLinks(const std::vector<CInstRef>& items) const
{
    std::vector<LinkEnds> found = FindLeftAutoLinks(items);
    const std::vector<LinkEnds> right = FindRightAutoLinks(items);
    found.insert(found.end(), right.begin(), right.end());
    return found;
}

// ---- Link Selected

std::vector<LinkEnds> CSchematicModifier::GetLinkSelectedLinks() const
{
    std::vector<CInstRef> items = m_selection;
    std::stable_sort(items.begin(), items.end(), [](const CInstRef& a, const CInstRef& b) { return a.LessByPosition(b); });
    std::vector<gfx::Rect> boxes;
    for (const CInstRef& item : items)
        boxes.push_back(item.GetGridRect());
    std::vector<LinkEnds> proposals;
    const auto propose = [&](size_t i, size_t j) {
        LinkEnds pair;
        if (FindFreeConnectorPair(items[i], items[j], proposals, pair))
            proposals.push_back(pair);
    };
    for (size_t i = 0; i < items.size(); i++)
    {
        const int rightEdge = boxes[i].X + boxes[i].Width;
        int column = 0;     // set once above 0
        for (size_t j = i + 1; j < items.size(); j++)
        {
            const int x = boxes[j].X;
            if (column <= 0)
            {
                if (x > rightEdge)
                {
                    propose(i, j);
                    column = x;
                }
                continue;
            }
            if (x != column)
                break;
            // An item stacked under i that ends before the column feeds
            // the rest of it.
            const bool next = i + 1 < items.size();
            if (next && boxes[i + 1].X < rightEdge && boxes[i + 1].X + boxes[i + 1].Width < x)
                break;
            propose(i, j);
        }
    }
    return proposals;
}
