// Multiplexer and Selector: selection, pulls, triggers, stream routing
// with raw moves, growing and typing, saved forms and the box.
#include "components/data/InstRouteSelect.h"

#include "audio/RedrawQueue.h"
#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "catalogue/Symbol.h"
#include "components/data/RawStreamCode.h"
#include "components/data/RoutingBoxDraw.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/RecordChecks.h"
#include "core/StreamInitContext.h"
#include "platform/file/Archive.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"

#include <algorithm>
#include <cmath>

namespace
{

// Alpha 0xC8 is 200 of 255, so whatever lies under the route line still shows through a little.
constexpr gfx::ARGB kRouteColour = 0xC8404040;

// A connector count read from a file; links address connectors by a byte,
// so a side holds at most that many, fixed ones (the selector's index and
// every side's free one) included.
int32_t ReadRouteCount(CArchive& ar, CInst* pOwner, int fixedConnectors, const char* what)
{
    // A negative count becomes 0, so the caller's loop adds nothing. The upper limit leaves room
    // for the connectors that the file does not count: one for the multiplexer, two for the
    // selector.
    int32_t count = 0;
    ar >> count;
    if (count < 0)
        count = 0;
    CheckCountWithin(ar, count, CGrowingSide<CInstInput>::kMaxConnectors - fixedConnectors, 0, what,
                     pOwner->GetParent());
    return count;
}

}

// ---- CInstRouteBase ----

CInstRouteBase::CInstRouteBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y), m_dataType(ConnTemplate)
{
}

// The gate for the stream methods below. For a type that is not routed as a stream they return at
// once, apart from R2L_GetCodeSize, which also lets buses through.
bool CInstRouteBase::Streams() const
{
    return IsRoutedStreamType(m_dataType);
}

// Does nothing unless the module on display is this component's parent, so a selection that
// changes elsewhere costs no drawing.
void CInstRouteBase::RedrawIfShown()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || !GetParent() || pSynth->GetCurrentModule() != GetParent())
        return;
    RedrawRequest request;
    request.item = this;
    request.navigator = true;
    pSynth->RedrawNow(request);
}

// Pulls the index input and clamps it to 0..last. With last = 2, an index of 7 gives 2 and -3
// gives 0. The outer max wins when last is -1 (only the free connector exists), so the result is
// never negative and can be used as a connector position without a further check.
int CInstRouteBase::Select(uint32_t passId, int last)
{
    const int index = std::max(0, std::min(GetInputConnector(0)->R2L_GetInt(passId), last));
    if (StoreIfChanged(int32_t(index), m_selected))
        RedrawIfShown();
    return index;
}

// Relinking needs offsets from an earlier allocation, which is what m_offsetsAllocated records.
// Each output gets an id of its own, because relink methods such as L2R_ReLink below ignore an id
// they have just seen; with a shared id, a component reached from two outputs would answer for the
// first one only.
void CInstRouteBase::RelinkAfterSelection(int outputs)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || !m_offsetsAllocated || pSynth->IsLoading() || !Streams())
        return;
    for (int j = 0; j < outputs; j++)
    {
        // Code downstream rebinds its input to the new block before the
        // engine recompiles.
        const uint32_t id = NewTriggerId();
        CInst::GetOutputAt(short(j))->L2R_StreamInputChanged(id);
        // The lock covers the relink alone and is released at the end of each turn, so the
        // notification above runs outside it and audio is not held up for the whole loop.
        CGlobalAudioLock lock;
        CInst::GetOutputAt(short(j))->L2R_ReLink(id);
    }
}

// The pass id is stored before the type is looked at, so a type request that travels round a loop
// of links ends here on its second arrival. A type from another stream family is ignored, and the
// answer is 0 either way.
int CInstRouteBase::R2L_SetInOutType(uint32_t passId, int type, int)
{
    if (!StoreIfChanged(passId, m_typePass))
        return 0;
    if (SameStreamFamily(CInst::GetOutputAt(0)->GetType(), type))
        ApplyStreamType(passId, type);
    return 0;
}

// Connector i sits on row 2 * i + 3, and the height leaves two rows below the last one. Four
// outputs put the last on row 9, and with no more inputs than outputs rows is 5 and the height 11.
// The width of 8, starting one unit left of X, covers the 6 unit body plus one unit on either
// side.
void CInstRouteBase::GetRect(int* pX, int* pY, int* pW, int* pH, float scale)
{
    const int rows = std::max({ GetInputCount() + 1, GetOutputCount() + 1, 3 });
    *pX = int(float(GetX() - 1) * scale);
    *pY = int(float(GetY()) * scale);
    *pW = int(8.0f * scale);
    *pH = int(float(2 * rows + 1) * scale);
}

void CInstRouteBase::DrawZoomed(gfx::Graphics& graphics, float px, float py, float s)
{
    DrawRoutingBody(graphics, px, py, 6.0f * s, float(BodyRows()) * s, s);
    gfx::Pen pen { gfx::Color(kRouteColour), 0.4f * s };
    const float from = RouteFromRow();
    const float to = RouteToRow();
    graphics.DrawLine(&pen, int(px), int(py + from * s), int(px + 6.0f * s), int(py + to * s));
    // Glyphs and symbol take grid units, so the pixel position is divided back. It is rounded, not
    // truncated, because a float quotient just under a whole number would otherwise shift them by
    // one unit.
    const int gx = int(std::lround(px / s));
    const int gy = int(std::lround(py / s));
    DrawConnectorGlyphs(*this, graphics, s, gx, gy);
    if (GetSymbol())
        GetSymbol()->Draw(&graphics, s, gx, gy);
}

void CInstRouteBase::Draw(gfx::Graphics& graphics, float scale, CInst*, const gfx::RectF*)
{
    DrawZoomed(graphics, float(GetX()) * scale, float(GetY()) * scale, scale);
    DrawCaptionAbove(*this, graphics, scale, int(6.0f * scale));
}

// ---- CInstMultiplexer ----

CInstMultiplexer::CInstMultiplexer(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstRouteBase(pSynth, pParent, pSymbol, x, y)
{
}

CString CInstMultiplexer::GetDescription()
{
    return "Connects the input to a selected output. To add another output, simply link to the bottom connector. "
           "You can add as many outputs as you like.";
}

// The last output is the free one and cannot be chosen, hence the - 2: four outputs allow indices
// 0 to 2. With the free output alone the limit is -1, and Select then answers 0, which is that
// free output.
int CInstMultiplexer::SelectOutput(uint32_t passId)
{
    return Select(passId, GetOutputCount() - 2);
}

// -2 means that nothing has been selected yet, so drawing has to pull the index first. The row
// must match the one MakeOutput uses: selection 2 gives row 7, where output 2 sits.
float CInstMultiplexer::RouteToRow()
{
    if (m_selected == -2)
        SelectOutput(NewTriggerId());
    return 2.0f * float(m_selected) + 3.0f;
}

// New outputs start as ConnTemplate whatever the component's type is. The caller adds the result
// to m_outputs and passes the current count as index, so that row and position agree.
CInstOutput* CInstMultiplexer::MakeOutput(int index)
{
    auto* pOutput = new CInstOutput(this, 6, 2 * index + 3, ConnTemplate);
    pOutput->SetType(ConnTemplate);
    return pOutput;
}

// Asking through this override can lengthen m_outputs. The code here that only inspects outputs
// therefore calls CInst::GetOutputAt explicitly; a plain call inside a loop over GetOutputCount
// could move the loop's own end.
CInstOutput* CInstMultiplexer::GetOutputAt(short index)
{
    m_side.GrowPast(m_outputs, index, m_dataType, [this](int i) { return MakeOutput(i); });
    return CInst::GetOutputAt(index);
}

// Retypes the free output along with the rest, so the link handlers and LoadData set the last
// output back to ConnTemplate afterwards.
void CInstMultiplexer::ApplyDataType()
{
    for (int j = 0; j < GetOutputCount(); j++)
        RetypeIfDifferent(CInst::GetOutputAt(short(j)), int(m_dataType));
    RetypeIfDifferent(Data(), int(m_dataType));
}

// Forgets the type once the data input and the sole remaining output are unlinked, so the next
// link may bring a different one. The index input's link does not count. It relies on the free
// outputs having been trimmed first, or the count would not be 1.
void CInstMultiplexer::ResetIfEmpty()
{
    if (GetOutputCount() == 1 && Data()->GetLinkCount() == 0 && CInst::GetOutputAt(0)->GetLinkCount() == 0)
    {
        m_dataType = ConnTemplate;
        ApplyDataType();
    }
}

void CInstMultiplexer::OnInputLinkChanged(int inIndex)
{
    const int source = Data()->GetSourceType();
    // Losing the index link clears the selection, so the next Select sees a change and redraws,
    // and an index trigger is not dropped as a repeat.
    if (inIndex == 0 && GetInputConnector(0)->GetLinkCount() == 0)
        m_selected = -2;
    // The first typed link decides the type. Once m_dataType is something other than ConnTemplate,
    // a new source no longer alters it here; sources of type 0 or ConnTemplate carry no type to
    // adopt.
    if (m_dataType == ConnTemplate && source != 0 && source != ConnTemplate)
    {
        m_dataType = source;
        ApplyDataType();
    }
    m_side.AppendFree(m_outputs, false, m_dataType, [this](int i) { return MakeOutput(i); });
    m_side.TrimFree(m_outputs, m_dataType, 1);
    ResetIfEmpty();
    RetypeIfDifferent(CInst::GetOutputAt(short(GetOutputCount() - 1)), int(ConnTemplate));
}

void CInstMultiplexer::OnOutputLinkChanged(int outIndex)
{
    // A link to the bottom output uses up the free one, so a new free one is appended before the
    // types are worked out. The range check that follows covers an outIndex that no longer exists.
    m_side.AppendFree(m_outputs, false, m_dataType, [this](int i) { return MakeOutput(i); });
    const int wanted = outIndex < GetOutputCount()
                           ? CInst::GetOutputAt(short(outIndex))->GetLinkedInputType(int(NewTriggerId()))
                           : int(ConnTemplate);
    if (m_dataType == ConnTemplate && wanted != 0 && wanted != ConnTemplate)
        m_dataType = wanted;
    // Runs even when m_dataType stayed the same, because an output that was free until now is
    // still ConnTemplate and has to take the component's type.
    ApplyDataType();
    m_side.TrimFree(m_outputs, m_dataType, 1);
    ResetIfEmpty();
    RetypeIfDifferent(CInst::GetOutputAt(short(GetOutputCount() - 1)), int(ConnTemplate));
}

// The loop stops before the last output, so the free one keeps its type. The data input is changed
// as well and passes the request on upstream under the same pass id, which lets guards there
// recognise it.
void CInstMultiplexer::ApplyStreamType(uint32_t passId, int type)
{
    for (int j = 0; j + 1 < GetOutputCount(); j++)
        CInst::GetOutputAt(short(j))->SetType(type);
    Data()->SetType(type);
    Data()->R2L_SetInOutType(passId, type);
    m_dataType = type;
}

void CInstMultiplexer::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // Read before SelectOutput, which overwrites m_selected. With three routes and selection 2, an
    // index of 9 clamps to 2 again, so its trigger ends here. A trigger on the data input goes on
    // to the selected output whether or not the selection moved.
    const int before = m_selected;
    const int selected = SelectOutput(triggerId);
    if (inIndex == 0 && selected == before)
        return;
    CInst::GetOutputAt(short(selected))->L2R_TriggerId(triggerId);
    if (inIndex != 0)
        return;
    RelinkAfterSelection(GetOutputCount());
    RedrawIfShown();
}

void CInstMultiplexer::L2R_BusTriggerId(CString name, uint32_t triggerId, int)
{
    Route(triggerId)->L2R_BusTriggerId(name, triggerId);
}

// The free output is not counted: four outputs are written as 3. LoadData must read count and type
// in this same order.
void CInstMultiplexer::SaveData(CArchive& ar)
{
    ar << int32_t(GetOutputCount() - 1);
    ar << m_dataType;
}

void CInstMultiplexer::LoadData(CArchive& ar, int)
{
    const int32_t count = ReadRouteCount(ar, this, 1, "multiplexer output count");
    ar >> m_dataType;
    // A stored type of 0 is taken as untyped, so the component can still adopt a type from its
    // first link.
    if (m_dataType == 0)
        m_dataType = ConnTemplate;
    for (int32_t j = 0; j < count; j++)
    {
        // Both calls read the count before Add raises it, so the row and the index match the
        // position the output is about to take.
        CInstOutput* pOutput = MakeOutput(GetOutputCount());
        pOutput->SetIndex(GetOutputCount());
        m_outputs.Add(pOutput);
    }
    ApplyDataType();
    RetypeIfDifferent(CInst::GetOutputAt(short(GetOutputCount() - 1)), int(ConnTemplate));
}

// Pulls: the selected output asks the data input, the others answer empty.
#define MUX_PULL(Empty, Call)                       \
    if (!IsSelected(triggerId, outIndex))           \
        return Empty;                               \
    return Data()->Call

float CInstMultiplexer::R2L_GetFloat(uint32_t triggerId, int outIndex) { MUX_PULL(0.0f, R2L_GetFloat(triggerId)); }
int CInstMultiplexer::R2L_GetInt(uint32_t triggerId, int outIndex) { MUX_PULL(0, R2L_GetInt(triggerId)); }
bool CInstMultiplexer::R2L_GetBoolean(uint32_t triggerId, int outIndex)
{
    MUX_PULL(false, R2L_GetBoolean(triggerId));
}
// The context pointer is not handed on; the data input is asked with the trigger id alone.
CString CInstMultiplexer::R2L_GetString(uint32_t triggerId, int outIndex, void*)
{
    MUX_PULL(CString(), R2L_GetString(triggerId));
}
Area* CInstMultiplexer::R2L_GetArea(uint32_t triggerId, int outIndex) { MUX_PULL(nullptr, R2L_GetArea(triggerId)); }
ArgbColour* CInstMultiplexer::R2L_GetColor(uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_GetColor(triggerId));
}
Graph* CInstMultiplexer::R2L_GetGraph(uint32_t triggerId, int outIndex) { MUX_PULL(nullptr, R2L_GetGraph(triggerId)); }
StringVector* CInstMultiplexer::R2L_GetStringArray(uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_GetStringArray(triggerId));
}
IntVector* CInstMultiplexer::R2L_GetIntArray(uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_GetIntArray(triggerId));
}
FloatVector* CInstMultiplexer::R2L_GetFloatArray(uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_GetFloatArray(triggerId));
}
float CInstMultiplexer::R2L_BusGetFloat(CString name, uint32_t triggerId, int outIndex)
{
    MUX_PULL(0.0f, R2L_BusGetFloat(name, triggerId));
}
int CInstMultiplexer::R2L_BusGetInt(CString name, uint32_t triggerId, int outIndex)
{
    MUX_PULL(0, R2L_BusGetInt(name, triggerId));
}
CString CInstMultiplexer::R2L_BusGetString(CString name, uint32_t triggerId, int outIndex)
{
    MUX_PULL(CString(), R2L_BusGetString(name, triggerId));
}
FloatVector* CInstMultiplexer::R2L_BusGetFloatArray(CString name, uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_BusGetFloatArray(name, triggerId));
}

#undef MUX_PULL

// Names are answered for any output, selected or not, unlike the bus values above. Code downstream
// can thus learn a bus's members while its route is switched off.
void CInstMultiplexer::R2L_BusGetNames(uint32_t passId, CStringArray* pNames, int)
{
    Data()->R2L_BusGetNames(passId, pNames);
}

// Gives each output, the free one included, its own block 16 further on, then lets the data input
// continue from there. Starting at 64 with three outputs, the blocks are 64, 80 and 96 and the
// data input receives 112. The pass guard keeps several linked outputs from allocating again in
// the same pass.
void CInstMultiplexer::R2L_AllocateOffsets(uint32_t passId, int& offset, int)
{
    if (!Streams() || !StoreIfChanged(passId, m_allocPass))
        return;
    m_outputOffsets.clear();
    for (int j = 0; j < GetOutputCount(); j++)
    {
        m_outputOffsets.push_back(offset);
        offset += 16;
    }
    Data()->R2L_AllocateOffsets(passId, offset);
    m_offsetsAllocated = 1;
}

// An output added since the last allocation has no entry yet and answers 0.
int CInstMultiplexer::R2L_GetOffset(int outIndex)
{
    return outIndex >= 0 && size_t(outIndex) < m_outputOffsets.size() ? m_outputOffsets[size_t(outIndex)] : 0;
}

// Must count the same moves that R2L_Compile writes, or the buffer and the code disagree. The
// section range is tested before the guard because section indexes m_sizePass.
int CInstMultiplexer::R2L_GetCodeSize(uint32_t passId, int section, int)
{
    const bool bus = m_dataType == ConnBus;
    if (!(Streams() || bus) || section < 0 || section > 3 || !StoreIfChanged(passId, m_sizePass[section]))
        return 0;
    // A bus passes its members' compile on to the data input unchanged.
    if (bus)
        return Data()->R2L_GetCodeSize(passId, section);
    int size = Data()->R2L_GetCodeSize(passId, section) + 2 * kRawMoveBytes;
    const int others = GetOutputCount() - 2;    // the routes but the selected one
    // One load of silence plus one store for each unselected route. With five outputs there are
    // four routes and others is 3, so section 1 needs 2 + 4 = 6 moves.
    if (section == 1 && others > 0)
        size += kRawMoveBytes * (others + 1);
    return size;
}

void CInstMultiplexer::R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos,
                                   int outIndex)
{
    if (!Streams() || section < 0 || section > 3)
        return;
    const int selected = SelectOutput(passId);
    // The output is compared before the guard is touched. In the other order, a request from an
    // unselected output would use up the pass and the selected one would then emit nothing.
    if (outIndex != selected || !StoreIfChanged(passId, m_compilePass[section]))
        return;
    Data()->R2L_Compile(passId, value, section, pCode, writePos);
    // Created after the data input has compiled, so writePos already lies past that code and the
    // copy reads a block that has just been filled.
    CRawStreamCode code(*this, pCode, writePos);
    code.Load(Data()->R2L_GetOffset());
    code.Store(R2L_GetOffset(selected));
    if (section != 1)
        return;
    // In section 1 the unselected routes get silence, so their blocks do not keep what an earlier
    // selection left there. One load serves all the stores, and the free output is left out.
    bool loaded = false;
    for (int j = 0; j + 1 < GetOutputCount(); j++)
    {
        if (j == selected)
            continue;
        if (!loaded)
            code.Load(kSilentBlockOffset);
        loaded = true;
        code.Store(R2L_GetOffset(j));
    }
}

void CInstMultiplexer::R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex)
{
    if (!Streams() || !pContext)
        return;
    if (outIndex == SelectOutput(passId))
    {
        Data()->R2L_InitData(passId, pContext);
        return;
    }
    // An unselected output still initialises the data input, but only while m_firstSending is 0.
    // m_registerRelease is zeroed for that call and put back afterwards, so the caller finds its
    // context unchanged in that field.
    if (pContext->m_firstSending != 0)
        return;
    m_initPass = passId;
    const uint8_t registerRelease = pContext->m_registerRelease;
    pContext->m_registerRelease = 0;
    Data()->R2L_InitData(passId, pContext);
    pContext->m_registerRelease = registerRelease;
}

void* CInstMultiplexer::R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int)
{
    if (!Streams())
        return nullptr;
    SelectOutput(passId);
    // The pair of pass and lane is the guard: one pass may come through once for each new lane
    // value, while a repeat of the latest pair stops here. R2L_InitData writes the same
    // m_initPass.
    if (passId == m_initPass && value == m_initLane)
        return nullptr;
    m_initPass = passId;
    m_initLane = value;
    Data()->R2L_InitSound(passId, pProcess, value);
    return nullptr;
}

// Collects downstream first, then upstream; R2L_GetCompileInsts does the reverse. Both use
// m_collectPass, so whichever is reached first covers both directions and the walk cannot bounce
// back through the other.
void CInstMultiplexer::L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int)
{
    if (!Streams() || !StoreIfChanged(passId, m_collectPass))
        return;
    for (int j = 0; j < GetOutputCount(); j++)
        CInst::GetOutputAt(short(j))->L2R_GetCompileInsts(passId, pList);
    Data()->CollectCompileInsts(passId, pList);
}

void CInstMultiplexer::R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int)
{
    if (!Streams() || !StoreIfChanged(passId, m_collectPass))
        return;
    Data()->CollectCompileInsts(passId, pList);
    for (int j = 0; j < GetOutputCount(); j++)
        CInst::GetOutputAt(short(j))->L2R_GetCompileInsts(passId, pList);
}

// Only the selected route is relinked here, while a change of selection relinks all outputs, since
// the route being left must be rebound too.
int CInstMultiplexer::L2R_ReLink(uint32_t passId, int)
{
    if (StoreIfChanged(passId, m_relinkPass))
        CInst::GetOutputAt(short(SelectOutput(passId)))->L2R_ReLink(passId);
    return 0;
}

// A repeated id answers false, which ends the search when the links form a loop. The unselected
// outputs are asked as well.
bool CInstMultiplexer::L2R_AmIRunning(uint32_t triggerId, int)
{
    if (!StoreIfChanged(triggerId, m_runningPass))
        return false;
    for (int j = 0; j < GetOutputCount(); j++)
    {
        if (CInst::GetOutputAt(short(j))->L2R_AmIRunning(triggerId))
            return true;
    }
    return false;
}

// ---- CInstNSelIn ----

CInstNSelIn::CInstNSelIn(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstRouteBase(pSynth, pParent, pSymbol, x, y), m_loadedType(ConnTemplate)
{
}

CString CInstNSelIn::GetDescription()
{
    return "Selects the value at a particular input. To add another input, simply link to the bottom connector. "
           "You can add as many inputs as you like.";
}

// Input 0 is the index and the last input is the free one, hence the - 3: five inputs allow 0 to
// 2. A selection k stands for input k + 1, an offset the rest of the class has to respect.
int CInstNSelIn::SelectInput(uint32_t passId)
{
    return Select(passId, GetInputCount() - 3);
}

float CInstNSelIn::RouteFromRow()
{
    if (m_selected == -2)
        SelectInput(NewTriggerId());
    // Selection k is input k + 1, which MakeInput puts on row 2 * (k + 1) + 3. Selection 1
    // therefore starts the line at row 7.
    return 5.0f + 2.0f * float(m_selected);
}

CInstInput* CInstNSelIn::MakeInput(int index)
{
    auto* pInput = new CInstInput(this, 0, 2 * index + 3, ConnTemplate);
    pInput->SetType(ConnTemplate);
    return pInput;
}

CInstInput* CInstNSelIn::GetInputAt(short index)
{
    m_side.GrowPast(m_inputs, index, m_dataType, [this](int i) { return MakeInput(i); });
    return CInst::GetInputConnector(index);
}

// Starts at 1 because the index input keeps its own type whatever is being routed.
void CInstNSelIn::ApplyTypes()
{
    for (int i = 1; i < GetInputCount(); i++)
        RetypeIfDifferent(CInst::GetInputConnector(i), int(m_dataType));
    RetypeIfDifferent(CInst::GetOutputAt(0), int(m_dataType));
}

// Sends the type up every value input, not just the selected one, so that a later change of
// selection finds the same stream type on each route. The index and the free input are skipped.
void CInstNSelIn::ApplyStreamType(uint32_t passId, int type)
{
    for (int i = 1; i + 1 < GetInputCount(); i++)
    {
        CInst::GetInputConnector(i)->SetType(type);
        CInst::GetInputConnector(i)->R2L_SetInOutType(passId, type);
    }
    CInst::GetOutputAt(0)->SetType(type);
    m_dataType = type;
}

void CInstNSelIn::OnInputLinkChanged(int inIndex)
{
    m_side.AppendFree(m_inputs, false, m_dataType, [this](int i) { return MakeInput(i); });
    if (inIndex == 0 && GetInputConnector(0)->GetLinkCount() == 0)
        m_selected = -2;
    if (inIndex > 0)
    {
        int source = ConnTemplate;
        if (inIndex < GetInputCount())
        {
            source = CInst::GetInputConnector(inIndex)->GetSourceType();
        }
        if (m_dataType == ConnTemplate && source != 0 && source != ConnTemplate)
            m_dataType = source;
        // With a source that reports ConnTemplate, the type returns to m_loadedType: the one
        // LoadData read, or ConnTemplate if nothing was loaded.
        if (source == ConnTemplate && GetInputCount() > 2)
            m_dataType = m_loadedType;
    }
    ApplyTypes();
    m_side.TrimFree(m_inputs, m_dataType, 2);
    if (GetInputCount() == 2 && CInst::GetInputConnector(1)->GetLinkCount() == 0 &&
        CInst::GetOutputAt(0)->GetLinkCount() == 0)
    {
        m_dataType = ConnTemplate;
        ApplyTypes();
    }
    // Trimming may have removed the selected input, so the selection is pulled back into range.
    // Going from six inputs to four with selection 3 leaves 1, and with no value inputs left it
    // returns to -2, not selected.
    if (m_selected != -2)
        m_selected = GetInputCount() < 3 ? -2 : std::min(int(m_selected), GetInputCount() - 3);
}

void CInstNSelIn::OnOutputLinkChanged(int)
{
    const int wanted = CInst::GetOutputAt(0)->GetLinkedInputType(int(NewTriggerId()));
    if (m_dataType == ConnTemplate && wanted != 0 && wanted != ConnTemplate)
    {
        m_dataType = wanted;
        ApplyTypes();
    }
    // With the last value link and the output link both gone, the type is dropped so that the box
    // can be reused for another kind of data.
    if (GetInputCount() == 2 && CInst::GetInputConnector(1)->GetLinkCount() == 0 &&
        CInst::GetOutputAt(0)->GetLinkCount() == 0)
    {
        m_dataType = ConnTemplate;
        ApplyTypes();
    }
    RetypeIfDifferent(CInst::GetInputConnector(GetInputCount() - 1), int(ConnTemplate));
}

void CInstNSelIn::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    const int before = m_selected;
    const int selected = SelectInput(triggerId);
    if (inIndex != 0)
    {
        // A value trigger passes only from the selected input; with selection 1 that is input 2.
        // Changes on the other inputs cause no work downstream.
        if (inIndex == selected + 1)
            CInst::GetOutputAt(0)->L2R_TriggerId(triggerId);
        return;
    }
    if (selected == before)
        return;
    // The relink comes before the output's trigger, so stream code downstream is already bound to
    // the new selection when the trigger arrives.
    RelinkAfterSelection(1);
    RedrawIfShown();
    // A new id: the index's own trigger must not meet guards that already
    // saw it on the way here.
    if (GetSynth())
        CInst::GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

// PassedOn decides whether the trigger may continue; a null result ends it here.
void CInstNSelIn::L2R_BusTriggerId(CString name, uint32_t triggerId, int inIndex)
{
    if (CInstOutput* pOutput = PassedOn(triggerId, inIndex))
        pOutput->L2R_BusTriggerId(name, triggerId);
}

void CInstNSelIn::SaveData(CArchive& ar)
{
    // Neither the index nor the free input is counted, so five inputs are written as 3. That is
    // also why LoadData reserves two connectors in its limit.
    ar << int32_t(GetInputCount() - 2);
    ar << m_dataType;
}

void CInstNSelIn::LoadData(CArchive& ar, int)
{
    const int32_t count = ReadRouteCount(ar, this, 2, "selector input count");
    ar >> m_dataType;
    // Kept apart from m_dataType, which link changes may overwrite, so that OnInputLinkChanged can
    // return to the type from the file.
    m_loadedType = m_dataType;
    for (int32_t k = 0; k < count; k++)
    {
        CInstInput* pInput = MakeInput(GetInputCount());
        pInput->SetIndex(GetInputCount());
        m_inputs.Add(pInput);
    }
    ApplyTypes();
    RetypeIfDifferent(CInst::GetInputConnector(GetInputCount() - 1), int(ConnTemplate));
}

// Pulls: always the selected input (the unlinked spare answers empty).
#define SEL_PULL(Call) return Selected(triggerId)->Call

float CInstNSelIn::R2L_GetFloat(uint32_t triggerId, int) { SEL_PULL(R2L_GetFloat(triggerId)); }
int CInstNSelIn::R2L_GetInt(uint32_t triggerId, int) { SEL_PULL(R2L_GetInt(triggerId)); }
bool CInstNSelIn::R2L_GetBoolean(uint32_t triggerId, int) { SEL_PULL(R2L_GetBoolean(triggerId)); }
CString CInstNSelIn::R2L_GetString(uint32_t triggerId, int, void*) { SEL_PULL(R2L_GetString(triggerId)); }
Area* CInstNSelIn::R2L_GetArea(uint32_t triggerId, int) { SEL_PULL(R2L_GetArea(triggerId)); }
ArgbColour* CInstNSelIn::R2L_GetColor(uint32_t triggerId, int) { SEL_PULL(R2L_GetColor(triggerId)); }
Graph* CInstNSelIn::R2L_GetGraph(uint32_t triggerId, int) { SEL_PULL(R2L_GetGraph(triggerId)); }
StringVector* CInstNSelIn::R2L_GetStringArray(uint32_t triggerId, int) { SEL_PULL(R2L_GetStringArray(triggerId)); }
IntVector* CInstNSelIn::R2L_GetIntArray(uint32_t triggerId, int) { SEL_PULL(R2L_GetIntArray(triggerId)); }
FloatVector* CInstNSelIn::R2L_GetFloatArray(uint32_t triggerId, int) { SEL_PULL(R2L_GetFloatArray(triggerId)); }
float CInstNSelIn::R2L_BusGetFloat(CString name, uint32_t triggerId, int)
{
    SEL_PULL(R2L_BusGetFloat(name, triggerId));
}
int CInstNSelIn::R2L_BusGetInt(CString name, uint32_t triggerId, int) { SEL_PULL(R2L_BusGetInt(name, triggerId)); }
CString CInstNSelIn::R2L_BusGetString(CString name, uint32_t triggerId, int)
{
    SEL_PULL(R2L_BusGetString(name, triggerId));
}
FloatVector* CInstNSelIn::R2L_BusGetFloatArray(CString name, uint32_t triggerId, int)
{
    SEL_PULL(R2L_BusGetFloatArray(name, triggerId));
}

#undef SEL_PULL

// The selector needs a single block of its own, because its one output carries whatever is
// selected. All value inputs get offsets, not just the selected one, so a new selection has its
// blocks in place. Starting at 32, the own block is 32 and the inputs continue from 48.
void CInstNSelIn::R2L_AllocateOffsets(uint32_t passId, int& offset, int)
{
    if (!Streams() || !StoreIfChanged(passId, m_allocPass))
        return;
    m_ownOffset = offset;
    offset += 16;
    for (int i = 1; i < GetInputCount(); i++)
        CInst::GetInputConnector(i)->R2L_AllocateOffsets(passId, offset);
    m_offsetsAllocated = 1;
}

int CInstNSelIn::R2L_GetCodeSize(uint32_t passId, int section, int)
{
    const bool bus = m_dataType == ConnBus;
    if (!(Streams() || bus) || section < 0 || section > 3 || !StoreIfChanged(passId, m_sizePass[section]))
        return 0;
    // A bus passes its members' compile on to the selected input unchanged.
    if (bus)
        return Selected(passId)->R2L_GetCodeSize(passId, section);
    // Two moves, the load and the store in R2L_Compile. The unselected inputs add nothing because
    // they are not compiled.
    return Selected(passId)->R2L_GetCodeSize(passId, section) + 2 * kRawMoveBytes;
}

void CInstNSelIn::R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int)
{
    if (!Streams() || section < 0 || section > 3 || !StoreIfChanged(passId, m_compilePass[section]))
        return;
    CInstInput* pInput = Selected(passId);
    // The selected input writes its code first, so its block is filled before the copy into
    // m_ownOffset reads it.
    pInput->R2L_Compile(passId, value, section, pCode, writePos);
    CRawStreamCode code(*this, pCode, writePos);
    code.Load(pInput->R2L_GetOffset());
    code.Store(m_ownOffset);
}

void CInstNSelIn::R2L_InitData(uint32_t passId, StreamInitContext* pContext, int)
{
    if (!Streams() || !pContext || !StoreIfChanged(passId, m_initPass))
        return;
    // The selected input is initialised first and with the context as it came. The others follow
    // only while m_firstSending is 0, and with m_registerRelease held at 0 until the loop is done.
    CInstInput* pSelected = Selected(passId);
    pSelected->R2L_InitData(passId, pContext);
    if (pContext->m_firstSending != 0)
        return;
    const uint8_t registerRelease = pContext->m_registerRelease;
    pContext->m_registerRelease = 0;
    for (int i = 1; i < GetInputCount(); i++)
    {
        if (CInst::GetInputConnector(i) != pSelected)
            CInst::GetInputConnector(i)->R2L_InitData(passId, pContext);
    }
    pContext->m_registerRelease = registerRelease;
}

void* CInstNSelIn::R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int)
{
    if (!Streams() || (passId == m_initPass && value == m_initLane))
        return nullptr;
    m_initPass = passId;
    m_initLane = value;
    const int selected = SelectInput(passId) + 1;
    // The accepting flag is narrowed for each input and restored at the end. Because it is
    // combined with the value found on entry, a selector inside an unselected branch of another
    // one cannot switch it back on. Without a process the inputs are still initialised.
    const bool accepting = pProcess ? pProcess->IsAccepting() : false;
    for (int i = 1; i < GetInputCount(); i++)
    {
        if (pProcess)
            pProcess->SetAccepting(accepting && i == selected);
        CInst::GetInputConnector(i)->R2L_InitSound(passId, pProcess, value);
    }
    if (pProcess)
        pProcess->SetAccepting(accepting);
    return nullptr;
}

// Output first, then the value inputs; R2L_GetCompileInsts below goes the other way and shares the
// guard. Unselected inputs are collected too.
void CInstNSelIn::L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int)
{
    if (!Streams() || !StoreIfChanged(passId, m_collectPass))
        return;
    CInst::GetOutputAt(0)->L2R_GetCompileInsts(passId, pList);
    for (int i = 1; i < GetInputCount(); i++)
        CInst::GetInputConnector(i)->CollectCompileInsts(passId, pList);
}

void CInstNSelIn::R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int)
{
    if (!Streams() || !StoreIfChanged(passId, m_collectPass))
        return;
    for (int i = 1; i < GetInputCount(); i++)
        CInst::GetInputConnector(i)->CollectCompileInsts(passId, pList);
    CInst::GetOutputAt(0)->L2R_GetCompileInsts(passId, pList);
}

int CInstNSelIn::L2R_ReLink(uint32_t passId, int)
{
    if (!StoreIfChanged(passId, m_relinkPass))
        return 0;
    // Downstream is told of the changed stream input before it relinks, the same order
    // RelinkAfterSelection uses.
    CInst::GetOutputAt(0)->L2R_StreamInputChanged(passId);
    CInst::GetOutputAt(0)->L2R_ReLink(passId);
    return 0;
}

bool CInstNSelIn::L2R_AmIRunning(uint32_t triggerId, int)
{
    // An id seen a moment ago answers false, so a loop of links ends here and the search does not
    // run on.
    if (!StoreIfChanged(triggerId, m_runningPass))
        return false;
    return CInst::GetOutputAt(0)->L2R_AmIRunning(triggerId);
}

// ---- Registration. Type ids live in core/InstFactoryTable.cpp.

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstMultiplexer", &CreateInst<CInstMultiplexer> },     // 149
    { "CInstNSelIn", &CreateInst<CInstNSelIn> },               // 137, 444
};
}

void RegisterRouteSelectKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
