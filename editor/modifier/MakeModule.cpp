// CSchematicModifier::MakeModule: a new module holding copies of a group of
// components, every link that crossed the group's border rerouted through a
// module input or output so the schematic computes as before. Taking the
// group out and putting it back is ActmakeModule's.
#include "editor/modifier/SchematicModifier.h"

#include "catalogue/SymbolLibrary.h"
#include "core/Inst.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/LinkPoints.h"
#include "core/ModuleContents.h"

#include <algorithm>

namespace
{
constexpr int kModuleKind = 1;
constexpr int kTemplateNameIndex = 21;      // module connectors that take any type
constexpr float kCopiesX = 20;              // grid position of the copies' box
constexpr float kCopiesY = 3;
constexpr float kInputsGap = 16;            // module inputs this far left of the copies
constexpr float kOutputsGap = 10;           // module outputs this far right of them
constexpr float kOutputsLimit = 1000;       // ... never beyond this grid x
constexpr float kFirstRow = 4;
constexpr float kRowStep = 4;

// A crossing link with the list positions it had at both of its ends.
struct Crossing
{
    LinkEnds ends;
    int outPos = -1;
    int inPos = -1;
};

Crossing CrossingOf(CLink* pLink)
{
    CInstOutput* pOutput = pLink->GetOutput();
    CInstInput* pInput = pLink->GetInput();
    const CInstRef from(pOutput->GetOwner());
    Crossing c;
    c.ends = LinkEnds(from, from.GetInputCount() + pOutput->GetIndex(), CInstRef(pInput->GetOwner()),
                      pInput->GetIndex());
    c.outPos = pLink->GetOutputPosition();
    c.inPos = pLink->GetInputPosition();
    return c;
}

template <class F>
void EachLink(CInstConnector* pConnector, F&& f)
{
    for (int i = 0; i < pConnector->GetLinkCount(); i++)
        f(pConnector->GetLink(i));
}

bool Holds(const std::vector<CInstRef>& items, CInst* pInst)
{
    return IndexOfComponent(pInst, items) != -1;
}

// Stand-in for GetInnerLinks / GetBorderLinks of the selection link sets
// (fold into them): the links with both ends among the items, by item and
// input; or with exactly one end among them: first those entering (by item,
// input, list position), then those leaving, grouped by the component they
// lead to in first-seen order, by its inputs and list positions.
std::vector<CLink*> InnerLinksStandIn(const std::vector<CInstRef>& items)
{
    std::vector<CLink*> inner;
    for (const CInstRef& item : items)
    {
        for (int n = 0; n < item.GetInputCount(); n++)
        {
            EachLink(item.Get()->GetInputAt(static_cast<short>(n)), [&](CLink* pLink) {
                if (Holds(items, pLink->GetOutput()->GetOwner()) &&
                    std::find(inner.begin(), inner.end(), pLink) == inner.end())
                    inner.push_back(pLink);
            });
        }
    }
    return inner;
}

std::vector<CLink*> BorderLinksStandIn(const std::vector<CInstRef>& items)
{
    std::vector<CLink*> border;
    std::vector<CLink*> leaving;
    std::vector<CInst*> targets;
    for (const CInstRef& item : items)
    {
        CInst* pInst = item.Get();
        for (int n = 0; n < item.GetInputCount(); n++)
        {
            EachLink(pInst->GetInputAt(static_cast<short>(n)), [&](CLink* pLink) {
                if (!Holds(items, pLink->GetOutput()->GetOwner()))
                    border.push_back(pLink);
            });
        }
        for (int n = 0; n < item.GetOutputCount(); n++)
        {
            EachLink(pInst->GetOutputAt(static_cast<short>(n)), [&](CLink* pLink) {
                CInst* pTarget = pLink->GetInput()->GetOwner();
                if (Holds(items, pTarget))
                    return;
                leaving.push_back(pLink);
                if (std::find(targets.begin(), targets.end(), pTarget) == targets.end())
                    targets.push_back(pTarget);
            });
        }
    }
    for (CInst* pTarget : targets)
    {
        for (int n = 0; n < pTarget->GetInputCount(); n++)
        {
            EachLink(pTarget->GetInputAt(static_cast<short>(n)), [&](CLink* pLink) {
                if (std::find(leaving.begin(), leaving.end(), pLink) != leaving.end())
                    border.push_back(pLink);
            });
        }
    }
    return border;
}

// Stand-in for DuplicateItems of the selection link sets (fold into it):
// the items copied into the module, in order, with the links among them
// recreated between the copies at the same list positions and bend points.
std::vector<CInstRef> DuplicateItemsStandIn(const std::vector<CInstRef>& items, const CInstRef& module)
{
    std::vector<CInstRef> copies;
    for (const CInstRef& item : items)
        copies.push_back(item.DuplicateInto(module));
    for (CLink* pLink : InnerLinksStandIn(items))
    {
        const Crossing c = CrossingOf(pLink);
        const CInstRef& from = copies[size_t(IndexOfComponent(c.ends.from.Get(), items))];
        const CInstRef& to = copies[size_t(IndexOfComponent(c.ends.to.Get(), items))];
        CLink* pCopy = from.LinkTo(c.ends.fromIndex, to, c.ends.toIndex, true, c.outPos, c.inPos);
        const CLinkPoints* pPoints = pLink->GetPoints();
        if (!pCopy || !pPoints)
            continue;
        CLinkPoints& points = pCopy->GetOrCreatePoints();
        for (int i = 0; i < pPoints->GetCount(); i++)
            points.AddPoint(pPoints->GetX(i), pPoints->GetY(i));
    }
    return copies;
}

// Stand-in for CSchematicModifier::InsertItemIntoModule with a toolbox
// item of the module kind (fold into it): a new module at the view point,
// the parent's outer connectors rebuilt.
CInstRef InsertModuleStandIn(CInstCustom* pParent, float x, float y)
{
    const float z = CInstRef(pParent).GetZoom();
    CInst* pModule = pParent->AddNewInstAt(static_cast<int>(x), static_cast<int>(y), kModuleKind, z);
    if (pModule)
        pParent->UpdateConnectors();
    return CInstRef(pModule);
}

// Builds the module's connectors for the crossing links, joining the
// links that share an outside end onto one module connector.
class CBorderRouter
{
public:
    CBorderRouter(const std::vector<CInstRef>& items, const std::vector<CInstRef>& copies, const CInstRef& module,
                  const gfx::RectF& copiesBox, float z)
        : m_items(items), m_copies(copies), m_module(module), m_z(z),
          m_inX(static_cast<int>(std::max(copiesBox.X - kInputsGap * z, z))),
          m_outX(static_cast<int>(std::min(copiesBox.X + copiesBox.Width + kOutputsGap * z, kOutputsLimit * z))),
          m_inputs(module.GetInputCount()), m_outputs(module.GetOutputCount())
    {
    }

    void Route(const std::vector<Crossing>& crossings)
    {
        for (size_t k = 0; k < crossings.size();)
        {
            const Crossing& e = crossings[k];
            if (!Holds(m_items, e.ends.from.Get()))
                k = RouteInto(crossings, k);
            else if (!Holds(m_items, e.ends.to.Get()))
                k = RouteOutOf(crossings, k);
            else
                k++;
        }
    }

private:
    CInstRef CopyOf(const CInstRef& item) const
    {
        return m_copies[size_t(IndexOfComponent(item.Get(), m_items))];
    }

    int RowY(int n) const
    {
        return static_cast<int>(m_z * kRowStep * n + static_cast<int>(kFirstRow * m_z));
    }

    CInstRef AddConnectorComponent(bool input, int x, int n) const
    {
        CSymbol* pKind = input ? ModuleInputSymbolForType(kTemplateNameIndex)
                               : ModuleOutputSymbolForType(kTemplateNameIndex);
        auto* pModule = static_cast<CInstCustom*>(m_module.Get());
        return CInstRef(pModule->AddInstOfSymbolAt(x, RowY(n), pKind, m_z, 0, 0));
    }

    // One module input fed from the outside connector, feeding every copy
    // that the following crossing links from that connector reached.
    size_t RouteInto(const std::vector<Crossing>& crossings, size_t k)
    {
        const LinkEnds& first = crossings[k].ends;
        const CInstRef in = AddConnectorComponent(true, m_inX, m_inputs);
        const int inOutput = in.GetInputCount();
        first.from.LinkTo(first.fromIndex, m_module, m_inputs, true, -1, -1);
        for (; k < crossings.size(); k++)
        {
            const Crossing& e = crossings[k];
            if (e.ends.from != first.from || e.ends.fromIndex != first.fromIndex || Holds(m_items, e.ends.from.Get()))
                break;
            // At the same place in the copy's input list, so several links
            // into one input keep their order.
            in.LinkTo(inOutput, CopyOf(e.ends.to), e.ends.toIndex, true, -1, e.inPos);
        }
        m_inputs++;
        return k;
    }

    // One module output feeding the outside input, fed by every copy whose
    // following crossing links led to that input.
    size_t RouteOutOf(const std::vector<Crossing>& crossings, size_t k)
    {
        const LinkEnds& first = crossings[k].ends;
        const CInstRef out = AddConnectorComponent(false, m_outX, m_outputs);
        m_module.LinkTo(m_module.GetInputCount() + m_outputs, first.to, first.toIndex, true, -1, -1);
        for (; k < crossings.size(); k++)
        {
            const Crossing& e = crossings[k];
            if (e.ends.to != first.to || e.ends.toIndex != first.toIndex || !Holds(m_items, e.ends.from.Get()))
                break;
            // At the same place in the copy's output list: the fan-out
            // order stays.
            CopyOf(e.ends.from).LinkTo(e.ends.fromIndex, out, 0, true, e.outPos, -1);
        }
        m_outputs++;
        return k;
    }

    const std::vector<CInstRef>& m_items;
    const std::vector<CInstRef>& m_copies;
    CInstRef m_module;
    float m_z;
    int m_inX;
    int m_outX;
    int m_inputs;
    int m_outputs;
};

// All items are components of one module; that module, else null.
CInstCustom* CommonParent(const std::vector<CInstRef>& items)
{
    CInstCustom* pParent = items.empty() || items.front().IsEmpty() ? nullptr : items.front().Get()->GetParent();
    for (const CInstRef& item : items)
    {
        if (item.IsEmpty() || item.Get()->GetParent() != pParent)
            return nullptr;
    }
    return pParent;
}
}

CInstRef CSchematicModifier::MakeModule(const std::vector<CInstRef>& items)
{
    CInstCustom* pParent = CommonParent(items);
    if (!pParent)
        return CInstRef();
    const float z = CInstRef(pParent).GetZoom();
    const gfx::RectF b = GetItemsBounds(items, false, false, false);
    // 4 units left of the group's centre, but on the board: a group at its
    // left edge still gets its module.
    const CInstRef module = InsertModuleStandIn(pParent, std::max(0.0f, b.X + b.Width / 2 - 4 * z), b.Y);
    if (module.IsEmpty())
        return module;
    // Read before the copies' links join the items' connectors.
    std::vector<Crossing> crossings;
    for (CLink* pLink : BorderLinksStandIn(items))
        crossings.push_back(CrossingOf(pLink));
    const std::vector<CInstRef> copies = DuplicateItemsStandIn(items, module);
    OffsetItems(copies, kCopiesX * z - b.X, kCopiesY * z - b.Y);
    CBorderRouter(items, copies, module, GetItemsBounds(copies, false, false, false), z).Route(crossings);
    CInst* pModule = module.Get();
    // Keeps its panel width and takes the height its connectors need.
    pModule->Resize(static_cast<float>(static_cast<CInstCustom*>(pModule)->GetPanelWidth() + 2), 0);
    return module;
}
