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
#include "editor/modifier/LinkSets.h"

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

bool Holds(const std::vector<CInstRef>& items, CInst* pInst)
{
    return IndexOfComponent(pInst, items) != -1;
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
    const CInstRef module = InsertTypeAt(CInstRef(pParent), std::max(0.0f, b.X + b.Width / 2 - 4 * z), b.Y, kModuleKind);
    if (module.IsEmpty())
        return module;
    // Read before the copies' links join the items' connectors.
    std::vector<Crossing> crossings;
    for (const CLinkRef& link : GetBorderLinks(items))
        crossings.push_back(CrossingOf(link.Get()));
    const std::vector<CInstRef> copies = DuplicateItems(items, module);
    // The crossings are rerouted by the items' places: a component that
    // could not be copied leaves no module at all.
    if (copies.size() != items.size())
    {
        CInstRef(module).DeleteInst();
        return CInstRef();
    }
    OffsetItems(copies, kCopiesX * z - b.X, kCopiesY * z - b.Y);
    CBorderRouter(items, copies, module, GetItemsBounds(copies, false, false, false), z).Route(crossings);
    CInst* pModule = module.Get();
    // Keeps its panel width and takes the height its connectors need.
    pModule->Resize(static_cast<float>(static_cast<CInstCustom*>(pModule)->GetPanelWidth() + 2), 0);
    return module;
}
