// The routing matrix: parsing the routes, the growing sides, the stream
// passes with their raw code, the saved form and the box.
#include "components/data/InstModMatrix.h"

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
#include "platform/base/TextSplit.h"
#include "platform/crt/CrtNumber.h"
#include "platform/file/Archive.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Pen.h"

#include <algorithm>
#include <cmath>

namespace
{

// Alpha comes first: 0xC8 is 200 of 255, so the route lines are a dark grey that lets a little of
// the body show through.
constexpr gfx::ARGB kRouteColour = 0xC8404040;

}

CInstModMatrix::CInstModMatrix(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y), m_streamType(ConnTemplate)
{
}

CInstModMatrix::~CInstModMatrix() = default;

CString CInstModMatrix::GetDescription()
{
    return "Routes signals from one or more inputs to one or more outputs, ideal for creating a modulation matrix.\n"
           "Connections should be pairs of input and output indexes, comma separated eg. 1,1,2,0,0,1";
}

// The stream passes below do nothing unless this holds, so a matrix of another type adds no
// offsets, code or sound setup.
bool CInstModMatrix::Streams() const
{
    return IsRoutedStreamType(m_streamType);
}

// ---- Routes

void CInstModMatrix::ClearRoutes()
{
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // size.
    m_inputRoutes.assign(size_t(std::max(0, DataInputs())), {});
    m_outputRoutes.assign(size_t(std::max(0, DataOutputs())), {});
    // Makes the next DrawZoomed read the route text again. ParseConnections clears the mark once
    // the lists match the text.
    m_routesInvalid = 1;
}

// Keeps each route twice, by input and by output. With three inputs and two outputs, "1,1,2,0,0,1"
// gives input lists {1}, {1}, {0} and output lists {2}, {1, 0}. A pair written twice is stored
// twice, and the compiled code then adds that input twice.
void CInstModMatrix::ParseConnections(const CString& text)
{
    ClearRoutes();
    if (!text.IsEmpty())
    {
        std::vector<CString> pieces;
        SplitString(text, pieces, ",", true, true);
        // Steps by whole pairs, so a last index without a partner is ignored.
        for (size_t p = 0; p + 1 < pieces.size(); p += 2)
        {
            const int32_t a = CrtAtoi(pieces[p].GetString());
            const int32_t b = CrtAtoi(pieces[p + 1].GetString());
            // Pairs outside the present connectors are dropped, so R2L_Compile can turn a stored
            // index into a connector without a check. That holds only for the counts at parse
            // time, which is why a link change ends by parsing again.
            if (a < 0 || b < 0 || a >= DataInputs() || b >= DataOutputs())
                continue;
            m_inputRoutes[size_t(a)].push_back(b);
            m_outputRoutes[size_t(b)].push_back(a);
        }
    }
    m_routesInvalid = 0;
}

void CInstModMatrix::RedrawIfShown()
{
    CSynth* pSynth = GetSynth();
    // Nothing is redrawn unless the module on display is the one that holds this matrix.
    if (!pSynth || !GetParent() || pSynth->GetCurrentModule() != GetParent())
        return;
    RedrawRequest request;
    request.item = this;
    request.navigator = true;
    pSynth->RedrawNow(request);
}

void CInstModMatrix::ReadConnections(uint32_t triggerId)
{
    const CString text = GetInputConnector(0)->R2L_GetString(triggerId);
    // Parsed even when the text is the same, because the connector counts may have changed and a
    // pair dropped before may now be in range. The text comparison below only decides about the
    // redraw.
    ParseConnections(text);
    if (text == m_connections)
        return;
    m_connections = text;
    RedrawIfShown();
}

bool CInstModMatrix::OutputHasInput(int outIndex, int dataInput) const
{
    if (outIndex < 0 || size_t(outIndex) >= m_outputRoutes.size())
        return false;
    const std::vector<int32_t>& routes = m_outputRoutes[size_t(outIndex)];
    return std::find(routes.begin(), routes.end(), dataInput) != routes.end();
}

// ---- Connectors

CInstInput* CInstModMatrix::MakeInput(int index)
{
    // The index counts the route text input as 0, and the row is 2 * index + 3, so the first data
    // input (index 1) sits at row 5. DrawZoomed relies on the same spacing for its route lines.
    auto* pInput = new CInstInput(this, 0, 2 * index + 3, ConnTemplate);
    pInput->SetType(ConnTemplate);
    return pInput;
}

CInstOutput* CInstModMatrix::MakeOutput(int index)
{
    auto* pOutput = new CInstOutput(this, 6, 2 * index + 3, ConnTemplate);
    pOutput->SetType(ConnTemplate);
    return pOutput;
}

void CInstModMatrix::GrowSpares(bool force)
{
    m_inputSide.AppendFree(m_inputs, force, m_streamType, [this](int index) { return MakeInput(index); });
    m_outputSide.AppendFree(m_outputs, force, m_streamType, [this](int index) { return MakeOutput(index); });
}

void CInstModMatrix::TrimSpares()
{
    // The limits 2 and 1 are the counts ResetIfEmpty looks for in an unused matrix: the route text
    // input with one more input, and a single output.
    m_inputSide.TrimFree(m_inputs, m_streamType, 2);
    m_outputSide.TrimFree(m_outputs, m_streamType, 1);
}

void CInstModMatrix::ForceStreamType()
{
    m_streamType = ConnStream;
    // Starts at 1 because input 0 carries the route text and must keep its own type. The CInst
    // lookups are used throughout this class since the overrides of GetInputAt and GetOutputAt can
    // grow a side.
    for (int i = 1; i < GetInputCount(); i++)
        RetypeIfDifferent(CInst::GetInputConnector(i), int(ConnStream));
    for (int j = 0; j < GetOutputCount(); j++)
        RetypeIfDifferent(CInst::GetOutputAt(short(j)), int(ConnStream));
}

void CInstModMatrix::ResetIfEmpty()
{
    if (GetInputCount() == 2 && GetOutputCount() == 1 && CInst::GetInputConnector(1)->GetLinkCount() == 0 &&
        CInst::GetOutputAt(0)->GetLinkCount() == 0)
    {
        ForceStreamType();
    }
}

CInstInput* CInstModMatrix::GetInputAt(short index)
{
    m_inputSide.GrowPast(m_inputs, index, m_streamType, [this](int i) { return MakeInput(i); });
    return CInst::GetInputConnector(index);
}

CInstOutput* CInstModMatrix::GetOutputAt(short index)
{
    m_outputSide.GrowPast(m_outputs, index, m_streamType, [this](int i) { return MakeOutput(i); });
    return CInst::GetOutputAt(index);
}

// The routes are read last, because ParseConnections sizes its lists and checks its pairs against
// the connector counts left after trimming.
void CInstModMatrix::AfterLinkChange()
{
    ForceStreamType();
    TrimSpares();
    ResetIfEmpty();
    ReadConnections(NewTriggerId());
}

void CInstModMatrix::OnInputLinkChanged(int inIndex)
{
    GrowSpares(false);
    if (inIndex == 0 && CInst::GetInputConnector(0)->GetLinkCount() == 0)
        ClearRoutes();
    AfterLinkChange();
}

void CInstModMatrix::OnOutputLinkChanged(int)
{
    GrowSpares(false);
    AfterLinkChange();
}

void CInstModMatrix::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 0)
        return;
    // ReadConnections replaces m_connections only when the text differs, so comparing it with the
    // earlier value tells whether the routes need passing on.
    const CString before = m_connections;
    ReadConnections(triggerId);
    if (m_connections == before)
        return;
    CSynth* pSynth = GetSynth();
    // Relinking matters only once offsets have been handed out. Before that, or while loading,
    // downstream code has no block of this matrix to rebind to.
    if (pSynth && m_offsetsAllocated && !pSynth->IsLoading() && Streams())
    {
        // Every output is told, not just the routed ones, since the new text may have taken away
        // an output's last route.
        for (int j = 0; j < GetOutputCount(); j++)
        {
            // Code downstream rebinds its input to the new block before
            // the engine recompiles.
            CInst::GetOutputAt(short(j))->L2R_StreamInputChanged(triggerId);
            CGlobalAudioLock lock;
            CInst::GetOutputAt(short(j))->L2R_ReLink(triggerId);
        }
    }
    RedrawIfShown();
}

// ---- Stream passes

void CInstModMatrix::R2L_AllocateOffsets(uint32_t passId, int& offset, int)
{
    // Several outputs can lead the same pass here more than once. StoreIfChanged lets a pass id
    // through once, so the blocks are not allocated again.
    if (!Streams() || !StoreIfChanged(passId, m_allocPass))
        return;
    m_outputOffsets.clear();
    for (int j = 0; j < GetOutputCount(); j++)
    {
        // Each output gets its own 16-byte block. Starting at offset 64, three outputs take 64, 80
        // and 96, and the inputs continue from 112.
        m_outputOffsets.push_back(offset);
        offset += 16;
    }
    // Unrouted inputs are included too, so every input has been through the offset pass whichever
    // routes are in force.
    for (int i = 1; i < GetInputCount(); i++)
        CInst::GetInputConnector(i)->R2L_AllocateOffsets(passId, offset);
    m_offsetsAllocated = 1;
}

int CInstModMatrix::R2L_GetOffset(int outIndex)
{
    return outIndex >= 0 && size_t(outIndex) < m_outputOffsets.size() ? m_outputOffsets[size_t(outIndex)] : 0;
}

// Must report exactly what R2L_Compile writes for the same section, so the conditions on routes,
// outputs and sections in the two methods have to change together.
int CInstModMatrix::R2L_GetCodeSize(uint32_t passId, int section, int)
{
    if (!Streams() || section < 0 || section > 3 || !StoreIfChanged(passId, m_sizePass[section]))
        return 0;
    int size = 0;
    for (size_t k = 0; k < m_inputRoutes.size() && int(k) < DataInputs(); k++)
    {
        if (!m_inputRoutes[k].empty())
            size += CInst::GetInputConnector(int(k) + 1)->R2L_GetCodeSize(passId, section);
    }
    int unrouted = 0;
    for (size_t j = 0; j < m_outputRoutes.size() && int(j) < DataOutputs(); j++)
    {
        const size_t routes = m_outputRoutes[j].size();
        // An output with n routes needs one load, n - 1 adds and one store, n + 1 instructions in
        // all; three routes make four.
        if (routes > 0)
            size += kRawMoveBytes * int(routes + 1);
        else
            unrouted++;
    }
    // Unrouted outputs share a single load and take one store each, so two of them cost three
    // instructions, in section 1 only.
    if (section == 1 && unrouted > 0)
        size += kRawMoveBytes * (unrouted + 1);
    return size;
}

void CInstModMatrix::R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int)
{
    if (!Streams() || section < 0 || section > 3 || !StoreIfChanged(passId, m_compilePass[section]))
        return;
    for (size_t k = 0; k < m_inputRoutes.size() && int(k) < DataInputs(); k++)
    {
        // The inputs write their code first, so their blocks are filled before the sums below read
        // them.
        if (!m_inputRoutes[k].empty())
            CInst::GetInputConnector(int(k) + 1)->R2L_Compile(passId, value, section, pCode, writePos);
    }
    CRawStreamCode code(*this, pCode, writePos);
    const int outputs = std::min(int(m_outputRoutes.size()), DataOutputs());
    for (int j = 0; j < outputs; j++)
    {
        const std::vector<int32_t>& routes = m_outputRoutes[size_t(j)];
        if (routes.empty())
            continue;
        // The + 1 skips the route text input. For routes {1, 0} this loads from connector 2, adds
        // connector 1 and stores the sum in the output's own block.
        code.Load(CInst::GetInputConnector(routes[0] + 1)->R2L_GetOffset());
        for (size_t r = 1; r < routes.size(); r++)
            code.Add(CInst::GetInputConnector(routes[r] + 1)->R2L_GetOffset());
        code.Store(R2L_GetOffset(j));
    }
    if (section != 1)
        return;
    bool loaded = false;
    for (int j = 0; j < outputs; j++)
    {
        if (!m_outputRoutes[size_t(j)].empty())
            continue;
        // Loaded once for all unrouted outputs, because storing leaves the loaded value in place
        // for the next one.
        if (!loaded)
            code.Load(kSilentBlockOffset);
        loaded = true;
        code.Store(R2L_GetOffset(j));
    }
}

void CInstModMatrix::R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex)
{
    if (!Streams() || !pContext)
        return;
    for (int k = 0; k < DataInputs(); k++)
    {
        CInstInput* pInput = CInst::GetInputConnector(k + 1);
        if (OutputHasInput(outIndex, k))
        {
            pInput->R2L_InitData(passId, pContext);
            continue;
        }
        // The unselected pass (first sending clear) reaches every input,
        // without registering their envelopes.
        if (pContext->m_firstSending != 0)
            continue;
        // Saved and restored around each unrouted input, so a routed input later in the loop still
        // sees the caller's setting.
        const uint8_t registerRelease = pContext->m_registerRelease;
        pContext->m_registerRelease = 0;
        pInput->R2L_InitData(passId, pContext);
        pContext->m_registerRelease = registerRelease;
    }
}

void* CInstModMatrix::R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int)
{
    // The pass id and lane are checked together, so one pass can set up several lanes but repeats
    // none when it arrives through a second output.
    if (!Streams() || (passId == m_soundPass && value == m_soundLane))
        return nullptr;
    m_soundPass = passId;
    m_soundLane = value;
    const bool accepting = pProcess ? pProcess->IsAccepting() : false;
    for (int k = 0; k < DataInputs(); k++)
    {
        const bool routed = size_t(k) < m_inputRoutes.size() && !m_inputRoutes[size_t(k)].empty();
        // An unrouted input is still initialised, but with accepting switched off. The flag can
        // only be narrowed here: if the caller was not accepting, a routed input does not turn it
        // on.
        if (pProcess)
            pProcess->SetAccepting(accepting && routed);
        CInst::GetInputConnector(k + 1)->R2L_InitSound(passId, pProcess, value);
    }
    // Puts back the caller's setting, which the last input in the loop may have left switched off.
    if (pProcess)
        pProcess->SetAccepting(accepting);
    return nullptr;
}

void CInstModMatrix::L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int)
{
    // Shares m_collectPass with R2L_GetCompileInsts. Both walk the two sides, so a walk that comes
    // back from the other direction stops here instead of going round again.
    if (!Streams() || !StoreIfChanged(passId, m_collectPass))
        return;
    for (int j = 0; j < GetOutputCount(); j++)
        CInst::GetOutputAt(short(j))->L2R_GetCompileInsts(passId, pList);
    for (int i = 1; i < GetInputCount(); i++)
        CInst::GetInputConnector(i)->CollectCompileInsts(passId, pList);
}

void CInstModMatrix::R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int)
{
    if (!Streams() || !StoreIfChanged(passId, m_collectPass))
        return;
    for (int i = 1; i < GetInputCount(); i++)
        CInst::GetInputConnector(i)->CollectCompileInsts(passId, pList);
    for (int j = 0; j < GetOutputCount(); j++)
        CInst::GetOutputAt(short(j))->L2R_GetCompileInsts(passId, pList);
}

bool CInstModMatrix::L2R_AmIRunning(uint32_t triggerId, int)
{
    if (!Streams() || !StoreIfChanged(triggerId, m_runningPass))
        return false;
    // One running output is enough. A second question with the same trigger id is answered false,
    // which also ends a walk that loops back.
    for (int j = 0; j < GetOutputCount(); j++)
    {
        if (CInst::GetOutputAt(short(j))->L2R_AmIRunning(triggerId))
            return true;
    }
    return false;
}

int CInstModMatrix::L2R_ReLink(uint32_t passId, int)
{
    if (!Streams() || !StoreIfChanged(passId, m_relinkPass))
        return 0;
    for (size_t j = 0; j < m_outputRoutes.size() && int(j) < DataOutputs(); j++)
    {
        // Unrouted outputs are passed over, as their block does not depend on any input of this
        // matrix.
        if (!m_outputRoutes[j].empty())
        {
            CInst::GetOutputAt(short(j))->L2R_StreamInputChanged(passId);
            CInst::GetOutputAt(short(j))->L2R_ReLink(passId);
        }
    }
    return 0;
}

void CInstModMatrix::RetypeData(uint32_t passId, int type)
{
    // The loops cover data connectors only, so the free one at the end of each side keeps its
    // type. Inputs also pass the type on upstream.
    for (int k = 0; k < DataInputs(); k++)
    {
        CInstInput* pInput = CInst::GetInputConnector(k + 1);
        pInput->SetType(type);
        pInput->R2L_SetInOutType(passId, type);
    }
    for (int j = 0; j < DataOutputs(); j++)
        CInst::GetOutputAt(short(j))->SetType(type);
    m_streamType = type;
}

int CInstModMatrix::R2L_SetInOutType(uint32_t passId, int type, int)
{
    if (!StoreIfChanged(passId, m_typePass))
        return 0;
    // A type from another family than output 0's is ignored, and the pass id is used up either
    // way.
    if (SameStreamFamily(CInst::GetOutputAt(0)->GetType(), type))
        RetypeData(passId, type);
    return 0;
}

// ---- Saved form

void CInstModMatrix::SaveData(CArchive& ar)
{
    // LoadData reads these four values in the same order. The counts leave out the route text
    // input and the free connectors, which are not rebuilt from the record.
    ar << m_streamType;
    ar << int32_t(DataInputs());
    ar << int32_t(DataOutputs());
    ar << m_connections;
}

void CInstModMatrix::LoadData(CArchive& ar, int)
{
    int32_t type = ConnTemplate;
    int32_t inputs = 0;
    int32_t outputs = 0;
    ar >> type >> inputs >> outputs;
    // Each connector is addressed by one byte in the link records: a side
    // holds at most that many, the inputs two besides the data ones (the
    // routes and the free one), the outputs one (the free one), as many as
    // linking can grow them to and their save writes.
    const int most = CGrowingSide<CInstInput>::kMaxConnectors;
    CheckCountWithin(ar, inputs, most - 2, 0, "matrix input count", GetParent());
    CheckCountWithin(ar, outputs, most - 1, 0, "matrix output count", GetParent());
    ar >> m_connections;
    m_streamType = type;
    for (int32_t k = 0; k < inputs; k++)
    {
        // The count is taken before the connector is added, so row and index both match its final
        // place. Saved connectors go behind those already present: with 2 inputs there and 3
        // saved, the matrix ends with 5.
        CInstInput* pInput = MakeInput(GetInputCount());
        pInput->SetIndex(GetInputCount());
        m_inputs.Add(pInput);
    }
    for (int32_t j = 0; j < outputs; j++)
    {
        CInstOutput* pOutput = MakeOutput(GetOutputCount());
        pOutput->SetType(IsRoutedStreamType(type) ? type : int(ConnStream));
        pOutput->SetIndex(GetOutputCount());
        m_outputs.Add(pOutput);
    }
    ForceStreamType();
    // ForceStreamType has just typed the whole side, so the last connector on each side is turned
    // back into the free one.
    RetypeIfDifferent(CInst::GetInputConnector(GetInputCount() - 1), int(ConnTemplate));
    RetypeIfDifferent(CInst::GetOutputAt(short(GetOutputCount() - 1)), int(ConnTemplate));
    // Comes after the connectors are in place, since pairs beyond the present counts would be
    // dropped.
    ParseConnections(m_connections);
}

// ---- Box

void CInstModMatrix::GetRect(int* pX, int* pY, int* pW, int* pH, float scale)
{
    // Height follows the longer side, with a minimum of 3 rows. Three inputs and one output make 4
    // rows and a height of 9 units, which leaves room below the last input at row 7.
    const int rows = std::max({ GetInputCount() + 1, GetOutputCount() + 1, 3 });
    *pX = int(float(GetX() - 1) * scale);
    *pY = int(float(GetY()) * scale);
    *pW = int(8.0f * scale);
    *pH = int(float(2 * rows + 1) * scale);
}

void CInstModMatrix::DrawZoomed(gfx::Graphics& graphics, float px, float py, float s)
{
    int x, y, w, h;
    GetRect(&x, &y, &w, &h, s);
    DrawRoutingBody(graphics, px, py, 6.0f * s, float(h), s);
    // Routes marked invalid are read here, before the lines are drawn from them.
    if (m_routesInvalid)
        ReadConnections(NewTriggerId());
    gfx::Pen pen { gfx::Color(kRouteColour), 0.4f * s };
    const float gy = py / s;
    for (size_t k = 0; k < m_inputRoutes.size(); k++)
    {
        for (int32_t j : m_inputRoutes[k])
        {
            // Input list k belongs to connector k + 1, hence row 2k + 5 on the left against 2j + 3
            // for output j on the right. Both ends meet the rows set by MakeInput and MakeOutput.
            graphics.DrawLine(&pen, px, (gy + 2.0f * float(k) + 5.0f) * s, px + 6.0f * s,
                              (gy + 2.0f * float(j) + 3.0f) * s);
        }
    }
    // Rounded rather than cut off, because dividing the scaled position by s can land just under
    // the whole grid unit, and 11.9999 must give 12.
    const int gx = int(std::lround(px / s));
    DrawConnectorGlyphs(*this, graphics, s, gx, int(std::lround(gy)));
    if (GetSymbol())
        GetSymbol()->Draw(&graphics, s, gx, int(std::lround(gy)));
}

void CInstModMatrix::Draw(gfx::Graphics& graphics, float scale, CInst*, const gfx::RectF*)
{
    DrawZoomed(graphics, float(GetX()) * scale, float(GetY()) * scale, scale);
    DrawCaptionAbove(*this, graphics, scale, int(6.0f * scale));
}

// ---- Registration. Type ids live in core/InstFactoryTable.cpp.

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstModMatrix", &CreateInst<CInstModMatrix> },     // 541
};
}

void RegisterModMatrixKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
