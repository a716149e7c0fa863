// CInstCustom: construction and destruction, the error flag, link and
// component creation, the running list, the outer connectors with their
// module inputs and outputs, geometry and the overrides that are not
// traffic. Traffic across the boundary is InstCustomForwarding.cpp, type
// adoption InstCustomTypes.cpp, the record ModuleRecord.cpp.
#include "core/InstCustom.h"

#include "core/Area.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbolLibrary.h"
#include "core/InstFactory.h"
#include "core/InstGuiObject.h"
#include "core/InstInput.h"
#include "core/InstModuleIO.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "core/ScriptHost.h"
#include "settings/ProcessFlags.h"
#include "platform/ui/MessageService.h"

#include <algorithm>
#include <cmath>

namespace
{

float s_defaultZoom = 8.0f;

// One direct component of this kind is enough to make IsHighLevel answer false.
constexpr int kLowLevelMarkerKind = 405;

// The top-left corner of a component's box at scale 1.
void BoxOrigin(CInst* pInst, int* pLeft, int* pTop)
{
    // A component without a symbol is treated as a box that starts exactly at its own position.
    const CSymbol* pSymbol = pInst->GetSymbol();
    const double left = pSymbol ? pSymbol->m_bounds[0] : 0.0;
    const double top = pSymbol ? pSymbol->m_bounds[1] : 0.0;
    *pLeft = static_cast<int>(pInst->GetX() + left);
    *pTop = static_cast<int>(pInst->GetY() + top);
}

// Stable order by top, then left: each is inserted before the first placed
// entry that lies lower, or level and further right.
template <class TComp, class TConnector>
void SortByBox(std::vector<TComp*>& comps, std::vector<TConnector*>& connectors)
{
    // Both lists must have the same length, because entry i of one is moved together with entry i
    // of the other. Boxes at (left, top) = (10, 20), (5, 20) and (0, 5) come out as (0, 5), (5,
    // 20), (10, 20). Two boxes at the same point keep their incoming order.
    std::vector<TComp*> sortedComps;
    std::vector<TConnector*> sortedConnectors;
    std::vector<std::pair<int, int>> boxes;
    for (size_t i = 0; i < comps.size(); i++)
    {
        int left, top;
        BoxOrigin(comps[i], &left, &top);
        size_t at = 0;
        while (at < boxes.size()
               && !(boxes[at].second > top || (boxes[at].second == top && boxes[at].first > left)))
        {
            at++;
        }
        boxes.insert(boxes.begin() + static_cast<long>(at), { left, top });
        sortedComps.insert(sortedComps.begin() + static_cast<long>(at), comps[i]);
        sortedConnectors.insert(sortedConnectors.begin() + static_cast<long>(at), connectors[i]);
    }
    comps.swap(sortedComps);
    connectors.swap(sortedConnectors);
}

// The non-null entries of an object array as connectors.
template <class TConnector>
std::vector<TConnector*> TakeConnectors(CObArray& array)
{
    std::vector<TConnector*> connectors;
    for (CObject* p : array)
    {
        if (p)
            connectors.push_back(static_cast<TConnector*>(p));
    }
    // This only empties the array. The connectors live on and the caller must add them back, or
    // they are lost to the module.
    array.RemoveAll();
    return connectors;
}

}

float GetDefaultModuleZoom()
{
    return s_defaultZoom;
}

void SetDefaultModuleZoom(float zoom)
{
    // The constructor copies this value into m_zoom, so a change reaches modules made afterwards
    // and leaves existing ones as they are.
    s_defaultZoom = zoom;
}

CInstCustom::CInstCustom(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y), m_pSynth(pSynth), m_contents(new CModuleContents(this)),
      m_zoom(GetDefaultModuleZoom()), m_fileVersion(static_cast<int16_t>(CurrentFileVersion()))
{
    // Joining comes last, when the contents and the other members are already set up.
    AddToRunningList();
}

CInstCustom::~CInstCustom()
{
    // The engine would otherwise keep a pointer to a destroyed module.
    if (m_pSynth && m_pSynth->GetExportedModule() == this)
        m_pSynth->SetExportedModule(nullptr);
    if (!IsDocumentClosing())
    {
        // Stopping must come before the contents are deleted, because the running list points to
        // components that the contents own. In a destructor this call resolves to this class's own
        // StopRunning.
        StopRunning();
        RemoveFromRunningList();
    }
    // The inner components go with the contents; the outer connectors stay
    // ours until the base destructor deletes them.
    m_inputComps.clear();
    m_outputComps.clear();
    DeletePanelParts();
    // The contents go while the module's other members still exist, since a sub-module destroyed
    // here takes itself off this module's running list.
    delete m_contents;
    m_contents = nullptr;
}

void CInstCustom::SetZoom(float zoom)
{
    // Written this way round, a NaN also fails the comparison and becomes 1.0.
    m_zoom = zoom > 1.0f ? zoom : 1.0f;
}

void CInstCustom::GetViewOrigin(float* pX, float* pY) const
{
    *pX = m_viewOriginX;
    *pY = m_viewOriginY;
}

void CInstCustom::SetViewOrigin(float x, float y)
{
    m_viewOriginX = x;
    m_viewOriginY = y;
}

// Raising always succeeds and climbs to the top module. Clearing climbs only as far as each level
// has no error left: every module on the way scans its own contents first, and the first one that
// still finds an error ends the walk with its flag and those above it untouched.
void CInstCustom::SetErrorFlag(bool on)
{
    if (!on)
    {
        for (int i = 0; i < m_contents->GetLinkCount(); i++)
        {
            const CLink* pLink = m_contents->GetLinkAt(i);
            if (pLink && pLink->HasError())     // null: taken out during teardown
                return;
        }
        for (int i = 0; i < m_contents->GetInstCount(); i++)
        {
            CInst* pInst = m_contents->GetInstAt(i);
            // Looking at direct sub-modules is enough, because a sub-module's flag already stands
            // for errors deeper down.
            if (pInst && pInst->IsModule() && static_cast<CInstCustom*>(pInst)->GetErrorFlag())
                return;
            if (pInst && ScriptComponentHasError(pInst))
                return;
        }
    }
    const uint8_t before = m_flags;
    if (on)
        m_flags |= kFlagError;
    else
        m_flags &= ~kFlagError;
    // The own flag must be changed before the parent is asked: the parent's scan reads it, and a
    // flag still set here would make the parent ignore the clear.
    if (m_pParentInstCustom)
        m_pParentInstCustom->SetErrorFlag(on);
    // The shown module redraws its border when the flag changed.
    if (m_flags != before && m_pSynth && m_pSynth->GetCurrentModule() == this)
        m_pSynth->QueueRedrawArea(this, Area());
}

CLink* CInstCustom::AddLink(CInst* pFrom, CInst* pTo, int outIndex, int inIndex)
{
    CInstOutput* pOutput = pFrom ? pFrom->GetOutputAt(static_cast<short>(outIndex)) : nullptr;
    CInstInput* pInput = pTo ? pTo->GetInputAt(static_cast<short>(inIndex)) : nullptr;
    if (!pOutput || !pInput)
        return nullptr;
    // Both ends are tested before the link is made, so a full input cannot leave a link hanging on
    // the output alone.
    if (!pOutput->CanTakeLink() || !pInput->CanTakeLink())
    {
        CString text;
        text.Format("CInstCustom::AddLink> a connector takes at most %d links; the link was not made",
                    CInstConnector::kMaxLinks);
        ShowMessage(text);
        return nullptr;
    }
    CLink* pLink = new CLink(this);
    pLink->SetOutput(pOutput);
    pLink->SetInput(pInput);
    m_contents->AddLink(pLink);
    return pLink;
}

void CInstCustom::AddRunning(CInst* pInst)
{
    // Duplicates are not filtered: a component added twice is started and stopped twice.
    m_runningList.push_back(pInst);
}

void CInstCustom::RemoveRunning(CInst* pInst)
{
    // This takes out every entry for the component and does nothing when there is none.
    m_runningList.erase(std::remove(m_runningList.begin(), m_runningList.end(), pInst), m_runningList.end());
}

// ---- Components

CInst* CInstCustom::NewInst(CSynth* pSynth, CInstCustom* pParent, int typeId, int x, int y)
{
    return CreateInstByType(this, pSynth, pParent, static_cast<int16_t>(typeId), x, y);
}

CInst* CInstCustom::AddNewInstAt(int px, int py, int typeId, float zoom)
{
    // Negative points are refused because adding a half and truncating rounds to the nearest grid
    // point only from zero upwards. The zoom is a divisor and must be positive.
    if (px < 0 || py < 0 || zoom <= 0.0f)
        return nullptr;
    // At zoom 8, pixel 19 gives 2.875 and so grid 2, while pixel 20 gives 3.0 and so grid 3.
    const int x = static_cast<int>(px / zoom + 0.5f);
    const int y = static_cast<int>(py / zoom + 0.5f);
    CInst* pInst = NewInst(m_pSynth, this, typeId, x, y);
    if (pInst)
        m_contents->AddInstance(pInst);
    return pInst;
}

CInst* CInstCustom::AddInstOfSymbolAt(int px, int py, CSymbol* pSymbol, float zoom, int a, int b)
{
    if (!pSymbol)
        return nullptr;
    // Only the symbol's type id is passed on; the factory makes the component from that id.
    CInst* pInst = AddNewInstAt(px, py, pSymbol->m_kindId, zoom);
    // The control window is created after the component has joined the contents.
    if (pInst)
        pInst->CreateControlWindow(nullptr, zoom, a, b);
    return pInst;
}

// ---- Outer connectors

CInstAllIn* CInstCustom::NewModuleInput(int type, CSymbol* pSymbol, int x, int y)
{
    CInstAllIn* pComp = new CInstAllIn(m_pSynth, this, pSymbol, x, y);
    // In the early returns the component comes back without an outer connector and without an
    // entry in m_inputComps, so its input index is not set here.
    if (!GetInputTemplate(type))
        return pComp;
    if (!CanAddInput())
    {
        ReportConnectorLimit("CInstCustom::NewModuleInput", true);
        return pComp;
    }
    const int n = static_cast<int>(m_inputComps.size());
    // Rows start at 2 and are two apart: the third input, n = 2, sits on row 6.
    CInstInput* pInput = new CInstInput(this, -1, 2 * n + 2, type);
    pInput->SetType(type);
    pInput->SetIndex(n);
    pComp->SetInIndex(n);
    // Connector and component are appended together, which keeps entry n of m_inputs and entry n
    // of m_inputComps a pair. Code that adds to one list must add to the other.
    m_inputs.Add(pInput);
    m_inputComps.push_back(pComp);
    return pComp;
}

CInstAllOut* CInstCustom::NewModuleOutput(int type, CSymbol* pSymbol, int x, int y)
{
    CInstAllOut* pComp = new CInstAllOut(m_pSynth, this, pSymbol, x, y);
    if (!GetOutputTemplate(type))
        return pComp;
    if (!CanAddOutput())
    {
        ReportConnectorLimit("CInstCustom::NewModuleOutput", false);
        return pComp;
    }
    const int n = static_cast<int>(m_outputComps.size());
    // Column 5 is what UpdateConnectors computes for a module of the default size: panel width 6
    // plus box offset -1.
    CInstOutput* pOutput = new CInstOutput(this, 5, 2 * n + 2, type);
    pOutput->SetType(type);
    pOutput->SetIndex(n);
    pComp->SetOutIndex(n);
    m_outputs.Add(pOutput);
    m_outputComps.push_back(pComp);
    return pComp;
}

// The outer order follows where the inner components lie, so moving one of them can swap
// connectors on the box. The connectors are lifted out, sorted along with their components, then
// put back with new indices and rows. They stay the same objects throughout, so links that point
// to them remain attached.
void CInstCustom::UpdateConnectors()
{
    // Inputs
    std::vector<CInstInput*> inputs = TakeConnectors<CInstInput>(m_inputs);
    // Null components are dropped here just as TakeConnectors drops null connectors, before the
    // two lists are paired by position.
    m_inputComps.erase(std::remove(m_inputComps.begin(), m_inputComps.end(), nullptr), m_inputComps.end());
    // A connector and its component travel together; an unmatched tail (a
    // damaged state) keeps its order behind the sorted pairs.
    const size_t inPairs = std::min(inputs.size(), m_inputComps.size());
    // Only the part that both lists cover is sorted, since SortByBox indexes the two in step. With
    // 3 connectors and 2 components, 2 pairs are sorted and the third connector follows behind
    // them.
    std::vector<CInstCustomIn*> inComps(m_inputComps.begin(), m_inputComps.begin() + static_cast<long>(inPairs));
    std::vector<CInstInput*> inConnectors(inputs.begin(), inputs.begin() + static_cast<long>(inPairs));
    SortByBox(inComps, inConnectors);
    inComps.insert(inComps.end(), m_inputComps.begin() + static_cast<long>(inPairs), m_inputComps.end());
    inConnectors.insert(inConnectors.end(), inputs.begin() + static_cast<long>(inPairs), inputs.end());
    m_inputComps = inComps;
    for (size_t k = 0; k < inConnectors.size(); k++)
    {
        CInstInput* pInput = inConnectors[k];
        pInput->SetIndex(static_cast<int>(k));
        // The first input sits on row 2 and the second on row 4, in the same spacing that
        // NewModuleInput uses.
        pInput->SetOffset(m_boxOffsetX, 2 * static_cast<int>(k) + 2);
        m_inputs.Add(pInput);
        // A connector from the unmatched tail may have no component at its position.
        if (k < m_inputComps.size())
            m_inputComps[k]->SetInIndex(static_cast<int>(k));
    }

    // Outputs
    std::vector<CInstOutput*> outputs = TakeConnectors<CInstOutput>(m_outputs);
    m_outputComps.erase(std::remove(m_outputComps.begin(), m_outputComps.end(), nullptr), m_outputComps.end());
    const size_t outPairs = std::min(outputs.size(), m_outputComps.size());
    std::vector<CInstCustomOut*> outComps(m_outputComps.begin(),
                                          m_outputComps.begin() + static_cast<long>(outPairs));
    std::vector<CInstOutput*> outConnectors(outputs.begin(), outputs.begin() + static_cast<long>(outPairs));
    SortByBox(outComps, outConnectors);
    outComps.insert(outComps.end(), m_outputComps.begin() + static_cast<long>(outPairs), m_outputComps.end());
    outConnectors.insert(outConnectors.end(), outputs.begin() + static_cast<long>(outPairs), outputs.end());
    m_outputComps = outComps;
    for (size_t k = 0; k < outConnectors.size(); k++)
    {
        CInstOutput* pOutput = outConnectors[k];
        pOutput->SetIndex(static_cast<int>(k));
        // Outputs stand at the right edge, so their column depends on the panel width. This is why
        // Resize calls this method after changing the width.
        pOutput->SetOffset(GetPanelWidth() + m_boxOffsetX, 2 * static_cast<int>(k) + 2);
        m_outputs.Add(pOutput);
        if (k < m_outputComps.size())
            m_outputComps[k]->SetOutIndex(static_cast<int>(k));
    }

    // The box grows to hold its connectors; it never shrinks here.
    const int needed = 2 * std::max(GetInputCount(), GetOutputCount()) + 2;
    // With 4 inputs and 2 outputs the height needed is 10, which leaves the last input on row 8
    // inside the box. The height belongs to the shown panel if there is one, otherwise to the
    // module itself.
    if (m_shownPanel)
        m_shownPanel->SetPanelSize(m_shownPanel->GetPanelWidth(), std::max(m_shownPanel->GetPanelHeight(), needed));
    else
        m_panelHeight = std::max(m_panelHeight, needed);
}

CInstCustomIn* CInstCustom::GetInputComp(int index) const
{
    return index >= 0 && index < GetInputCompCount() ? m_inputComps[static_cast<size_t>(index)] : nullptr;
}

CInstCustomOut* CInstCustom::GetOutputComp(int index) const
{
    return index >= 0 && index < GetOutputCompCount() ? m_outputComps[static_cast<size_t>(index)] : nullptr;
}

// The connectors left behind keep their old indices and rows; UpdateConnectors has to run before
// those agree with the list positions again. The caller takes over the returned connector.
CInstInput* CInstCustom::TakeOuterInput(int index)
{
    // The index must be valid in both lists, as an entry is removed from each.
    if (index < 0 || index >= GetInputCompCount() || index >= m_inputs.GetSize())
        return nullptr;
    CInstInput* pInput = static_cast<CInstInput*>(m_inputs[index]);
    m_inputs.RemoveAt(index);
    m_inputComps.erase(m_inputComps.begin() + index);
    return pInput;
}

bool CInstCustom::PutOuterInput(int index, CInstInput* pInput, CInstCustomIn* pComp)
{
    if (!CanAddInput())
    {
        ReportConnectorLimit("CInstCustom::PutOuterInput", true);
        return false;
    }
    // The position is limited by the shorter list, so the same place exists in both and the new
    // pair stays aligned. As in TakeOuterInput, nothing is renumbered here.
    const int at = std::clamp(index, 0, std::min(GetInputCompCount(), m_inputs.GetSize()));
    m_inputs.InsertAt(at, pInput);
    m_inputComps.insert(m_inputComps.begin() + at, pComp);
    return true;
}

CInstOutput* CInstCustom::TakeOuterOutput(int index)
{
    // As for inputs, one index has to fit both lists, and the pair leaves them together.
    if (index < 0 || index >= GetOutputCompCount() || index >= m_outputs.GetSize())
        return nullptr;
    CInstOutput* pOutput = static_cast<CInstOutput*>(m_outputs[index]);
    m_outputs.RemoveAt(index);
    m_outputComps.erase(m_outputComps.begin() + index);
    return pOutput;
}

bool CInstCustom::PutOuterOutput(int index, CInstOutput* pOutput, CInstCustomOut* pComp)
{
    if (!CanAddOutput())
    {
        ReportConnectorLimit("CInstCustom::PutOuterOutput", false);
        return false;
    }
    // The shorter of the two lists sets the last possible position, which keeps connector and
    // component at the same index.
    const int at = std::clamp(index, 0, std::min(GetOutputCompCount(), m_outputs.GetSize()));
    m_outputs.InsertAt(at, pOutput);
    m_outputComps.insert(m_outputComps.begin() + at, pComp);
    return true;
}

bool CInstCustom::HasOnlyAudioMidiConnectors()
{
    // Without this test a module with an empty side would pass, because the loops below would find
    // nothing to object to.
    if (GetInputCount() == 0 || GetOutputCount() == 0)
        return false;
    auto audioOrMidi = [](int type) { return type == ConnMono || type == ConnStream || type == ConnMidi; };
    for (int i = 0; i < GetInputCount(); i++)
    {
        if (!audioOrMidi(GetInputAt(static_cast<short>(i))->GetType()))
            return false;
    }
    for (int i = 0; i < GetOutputCount(); i++)
    {
        if (!audioOrMidi(GetOutputAt(static_cast<short>(i))->GetType()))
            return false;
    }
    return true;
}

bool CInstCustom::IsInstrumentLayout()
{
    // The counts are compared first, so that input 0 and outputs 0 and 1 are known to exist when
    // their types are read.
    if (GetInputCount() != 1 || GetOutputCount() != 2 || GetInputAt(0)->GetType() != ConnMidi)
        return false;
    for (short i = 0; i < 2; i++)
    {
        const int type = GetOutputAt(i)->GetType();
        if (type != ConnMono && type != ConnStream)
            return false;
    }
    return true;
}

// ---- Overrides

int CInstCustom::GetModeValue(unsigned mode)
{
    static const int kValues[] = { 1, 2, 3, 3, 6 };
    // The parameter is unsigned, so a negative argument turns into a large number and answers 0.
    return mode < 5 ? kValues[mode] : 0;
}

void CInstCustom::Resize(float w, float h)
{
    // Without a shown panel the height request is the minimum box.
    if (!m_shownPanel)
        h = 3.0f;
    // The box is two units wider than its panel, so a requested width of 10 gives a panel width of
    // 8. The panel never gets narrower than 2.
    const int width = std::max(static_cast<int>(w - 2.0f), 2);
    // The connectors set the lower limit: with 3 inputs and a requested height of 3, the result is
    // 8. Unlike UpdateConnectors, this can also make the box lower than before.
    const int height = std::max(static_cast<int>(h), 2 * std::max(GetInputCount(), GetOutputCount()) + 2);
    if (m_shownPanel)
    {
        m_shownPanel->SetPanelSize(width, height);
        m_shownPanel->RefreshArea();
    }
    else
    {
        m_panelWidth = width;
        m_panelHeight = height;
    }
    // The output column depends on the new width, so the connectors are placed again after the
    // size is stored.
    UpdateConnectors();
}

CString CInstCustom::GetDisplayName()
{
    return "Module";
}

CString CInstCustom::GetDescription()
{
    return "Empty module component. Use this to section off parts of your schematic into reusable blocks or to "
           "create a single unit to export";
}

bool CInstCustom::HasConnectorType(int glyphIndex)
{
    // Glyph indices above 5 are one ahead of the connector types: 7 asks for type 6, while 5 and 6
    // both ask for type 5.
    const int type = glyphIndex > 5 ? glyphIndex - 1 : glyphIndex;
    for (int i = 0; i < GetInputCount(); i++)
    {
        if (GetInputAt(static_cast<short>(i))->GetType() == type)
            return true;
    }
    // Outputs have no Poly glyph of their own: Poly is looked for as Mono.
    const int outputType = type == ConnPoly ? ConnMono : type;
    for (int i = 0; i < GetOutputCount(); i++)
    {
        if (GetOutputAt(static_cast<short>(i))->GetType() == outputType)
            return true;
    }
    return false;
}

bool CInstCustom::IsHighLevel()
{
    // Only direct components are looked at. Without a marker among them the base class decides.
    for (int i = 0; i < m_contents->GetInstCount(); i++)
    {
        CInst* pInst = m_contents->GetInstAt(i);
        if (pInst && pInst->GetSymbol() && pInst->GetSymbol()->m_kindId == kLowLevelMarkerKind)
            return false;
    }
    return CInst::IsHighLevel();
}

// The module it is called on is not tested itself, only what lies inside it. The result still
// belongs to the contents that hold it.
CInst* CInstCustom::FindInstByType(int typeId)
{
    for (int i = 0; i < m_contents->GetInstCount(); i++)
    {
        CInst* pInst = m_contents->GetInstAt(i);
        if (!pInst)
            continue;
        if (pInst->GetSymbol() && pInst->GetSymbol()->m_kindId == typeId)
            return pInst;
        if (pInst->IsModule())
        {
            if (CInst* pFound = static_cast<CInstCustom*>(pInst)->FindInstByType(typeId))
                return pFound;
        }
    }
    return nullptr;
}

// Gives each component the start of its own range within this module, counted from 0. Components
// with 2, 0 and 5 variables get the bases 0, 2 and 2, and the total is 7. For a sub-module the
// call recurses, and the sum it returns moves the next base on.
int CInstCustom::CountVariables()
{
    int total = 0;
    for (int i = 0; i < m_contents->GetInstCount(); i++)
    {
        CInst* pInst = m_contents->GetInstAt(i);
        if (!pInst)
            continue;
        // The base is the total before the component's own variables are added, so it has to be
        // set first.
        pInst->SetVariableBase(total);
        total += pInst->CountVariables();
    }
    m_varCount = total;
    return total;
}

void CInstCustom::CollectRefVars(CObArray& vars)
{
    // Sub-modules are covered through the virtual call, which appends their variables to the same
    // array.
    for (int i = 0; i < m_contents->GetInstCount(); i++)
    {
        if (CInst* pInst = m_contents->GetInstAt(i))
            pInst->CollectRefVars(vars);
    }
}

void CInstCustom::Reset()
{
    // An edit can change which sub-module panels join the To Child MGUIs:
    // it collects them again on its next call.
    if (m_viewChildren)
        m_viewChildren->Reset();
    for (int i = 0; i < m_contents->GetInstCount(); i++)
    {
        CInst* pInst = m_contents->GetInstAt(i);
        // Only sub-modules are passed the reset, which carries it down the tree; ResetState below
        // reaches the other components too.
        if (pInst && pInst->IsModule())
            pInst->Reset();
    }
}

void CInstCustom::ResetState()
{
    for (int i = 0; i < m_contents->GetInstCount(); i++)
    {
        if (CInst* pInst = m_contents->GetInstAt(i))
            pInst->ResetState();
    }
}

void CInstCustom::Disable()
{
    // The inner components are stopped before the module is switched off, and it then leaves the
    // running list, so that a later start of the parent does not wake it. Enable does the
    // opposite, starting the contents only after the base class is enabled.
    StopRunning();
    CInst::Disable();
    RemoveFromRunningList();
}

void CInstCustom::Enable()
{
    CInst::Enable();
    StartRunning();
    AddToRunningList();
}

void CInstCustom::StopRunning()
{
    if (!IsApplicationMode())
    {
        // The loop works on a copy, because a component that joins or leaves the list while it is
        // being stopped would invalidate the iterators of the original.
        const std::vector<CInst*> running = m_runningList;
        for (CInst* pInst : running)
            pInst->StopRunning();
    }
    if (GetErrorFlag() && m_pParentInstCustom)
        m_pParentInstCustom->SetErrorFlag(false);
}

void CInstCustom::StartRunning()
{
    // In application mode the components are not started from here, but the error flag is still
    // passed on below.
    if (!IsApplicationMode())
    {
        const std::vector<CInst*> running = m_runningList;
        for (CInst* pInst : running)
            pInst->StartRunning();
    }
    // The module keeps its flag while stopped, so a start raises it in the parents again.
    if (GetErrorFlag() && m_pParentInstCustom)
        m_pParentInstCustom->SetErrorFlag(true);
}

void CInstCustom::AfterDuplicate()
{
    // While the engine is loading, the inner components are skipped, but the fixed stream types
    // are still announced. A module without an engine visits its components and announces nothing.
    if (!m_pSynth || !m_pSynth->IsLoading())
    {
        for (int i = 0; i < m_contents->GetInstCount(); i++)
        {
            if (CInst* pInst = m_contents->GetInstAt(i))
                pInst->AfterDuplicate();
        }
    }
    if (m_pSynth)
        ReannounceFixedStreamInputs();
}

void CInstCustom::AfterDuplicateCounted()
{
    // The count is raised before the first component is visited and lowered only after the last
    // announcement, so all of this work runs inside it. Each raise needs its matching lower, so an
    // early return must not be added in between.
    if (m_pSynth)
        m_pSynth->RaiseDuplicationCount();
    for (int i = 0; i < m_contents->GetInstCount(); i++)
    {
        if (CInst* pInst = m_contents->GetInstAt(i))
            pInst->AfterDuplicateCounted();
    }
    if (m_pSynth)
    {
        ReannounceFixedStreamInputs();
        m_pSynth->LowerDuplicationCount();
    }
}

void CInstCustom::ReannounceFixedStreamInputs()
{
    for (int i = 0; i < GetInputCompCount(); i++)
    {
        // Each input gets an id of its own. The module remembers the last pass it forwarded in
        // m_forwardPassId, and with a shared id the walk for a second input would look like one
        // already forwarded.
        if (m_inputComps[static_cast<size_t>(i)]->HasFixedStreamType())
            L2R_LinkChanged(NewTriggerId(), i);
    }
}

bool CInstCustom::AnyFixedStreamInput() const
{
    // The search ends at the first match; a module without inputs answers false.
    for (CInstCustomIn* pComp : m_inputComps)
    {
        if (pComp->HasFixedStreamType())
            return true;
    }
    return false;
}
