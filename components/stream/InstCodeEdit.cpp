// CInstCodeEdit: taking and compiling its text, connectors from the
// declarations (with spares), stream-kind adoption, geometry, the offset
// and initialisation walks by declared names, and event traffic in mode 3.
// Saving and loading are in InstCodeEditRecord.cpp.
#include "components/stream/InstCodeEdit.h"

#include "audio/OscTables.h"
#include "audio/SoundProcess.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "codegen/AssEasyCode.h"
#include "codegen/CodeWalk.h"
#include "codegen/EventCode.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MidiMessage.h"
#include "core/MouseEvent.h"
#include "core/StreamInitContext.h"
#include "settings/AppSettings.h"
#include "texteditor/EditChangeNotify.h"

#include <algorithm>
#include <cmath>

namespace
{
// These two declared kinds follow whatever stream type the component adopts. Every other declared
// kind is fixed, and SetStreamType leaves it alone.
bool IsAdaptive(int declared)
{
    return declared == ConnStream || declared == ConnStreamBoolean;
}

// Exact, case-sensitive: declared names are matched as written.
bool ContainsName(const CStringArray& names, const CString& name)
{
    for (int i = 0; i < names.GetSize(); i++)
    {
        if (names[i] == name)
            return true;
    }
    return false;
}

// The boolean stream kind that goes with type (StreamBoolean when none).
int BooleanKind(int type)
{
    // A type that is already boolean comes back unchanged, so passing a result through again is
    // harmless.
    switch (type)
    {
    case ConnPoly:
        return ConnPolyBoolean;
    case ConnMono:
        return ConnMonoBoolean;
    case ConnPolyBoolean:
    case ConnMonoBoolean:
        return type;
    default:
        return ConnStreamBoolean;
    }
}
}

// ---- Life cycle

CInstCodeEdit::CInstCodeEdit(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstDynBase2(pSynth, pParent, pSymbol, x, y)
{
    // sin1 and cos1 read the sine table: its address must be known before
    // any code of this component is assembled.
    if (pSynth)
        RegisterSineTable();
    RegisterAfterLoad();
}

// Spare connectors have been taken out of m_inputs and m_outputs, so the two spare lists own them
// and they are deleted here.
CInstCodeEdit::~CInstCodeEdit()
{
    // An open editor closes without reporting to a component going away.
    m_editWnd.Detach();
    m_displayWnd.Detach();
    for (CInstInput* pInput : m_spareInputs)
        delete pInput;
    for (CInstOutput* pOutput : m_spareOutputs)
        delete pOutput;
}

CString CInstCodeEdit::GetDisplayName()
{
    switch (m_nMode)
    {
    case modeAssembler:
        return "Assembler";
    case modeCode:
        return "DSP Code";
    case modeEvents:
        return "Events";
    default:
        return CString();
    }
}

CString CInstCodeEdit::GetDescription()
{
    switch (m_nMode)
    {
    case modeAssembler:
        return "Allows you to create a component using x86 compatible assembly language.\n"
               "Inputs and outputs can be created and code can be written to process input data and send it to "
               "the outputs\n"
               "WARNING: incorrect assembler code can cause the application to crash";
    case modeCode:
        return "Allows you to create a DSP component using our high-level programming language\n"
               "Inputs and outputs can be created and code can be written to process input data and send it to "
               "the outputs";
    default:
        return CString();
    }
}

// ---- Taking a text

void CInstCodeEdit::SendTextTrigger()
{
    if (!GetSynth())
        return;
    if (CInstOutput* pOutput = GetOutputAt(0))
        pOutput->L2R_TriggerId(NewTriggerId());
}

// Turns the source into the assembler text held in m_codeText. Assembler source is taken word for
// word and DSP code is translated first. In event mode m_codeText is left alone, because
// UpdateCode hands the source straight to the code object.
void CInstCodeEdit::CompileSource()
{
    if (m_nMode == modeAssembler)
    {
        m_codeText = m_sSource;
    }
    else if (m_nMode == modeCode)
    {
        CompileEasyText(m_sSource, &m_codeText.Edit());
        SendTextTrigger();
    }
}

// Replaces the whole text from outside the editor. The order matters: m_codeText must be current
// before UpdateCode rebuilds from it, and SyncConnectors comes last because it reads the declared
// names and types from the rebuilt code object.
void CInstCodeEdit::SetCode(const CString& text)
{
    m_sSource = text;
    CompileSource();
    // Colouring depends on the text and the mode only: the windows are
    // coloured once here, not again after the code is built.
    m_editWnd.SetText(m_sSource, true);
    SyncDisplayText();
    UpdateCode(true);
    SendTextTrigger();
    SyncConnectors(false);
}

// The text last shown is remembered in m_displayedSource, so setting the same source again does
// not colour the display window a second time.
void CInstCodeEdit::SyncDisplayText()
{
    if (m_displayedSource == m_sSource)
        return;
    m_displayedSource = m_sSource;
    m_displayWnd.SetText(m_sSource, true);
}

// Runs on edits in the open editor. With compile-as-you-type off, the source and m_codeText still
// follow the typing, but the code object is not rebuilt. Connectors are not touched here, so a
// half-typed declaration does not add or remove any; SetCode does that.
void CInstCodeEdit::OnCodeEdited()
{
    m_sSource = m_editWnd.GetText();
    CompileSource();
    const bool compile = CAppSettings::Instance().m_compileAsYouType;
    UpdateCode(compile);
    m_editWnd.UpdateColouring();
    if (CSynth* pSynth = GetSynth())
    {
        SendTextTrigger();
        if (compile)
            pSynth->AfterEdit(true, false, true);
    }
}

void CInstCodeEdit::NotifyCodeChange(const CString& oldText, const CString& newText, uint8_t tabbed,
                                     uint8_t clickedOutside)
{
    // The display window takes over the editor's scroll position, just as OpenEditor copies it the
    // other way, so the text does not jump when one replaces the other.
    m_displayWnd.SetTopLine(m_editWnd.GetTopLine());
    SendEditChangeNotify(GetSchematicWindow(GetSynth()), kTextNotifyId, &m_editWnd, this, oldText, newText, tabbed,
                         clickedOutside);
}

// Places the edit window over the code area at the parent's zoom and view origin. It does nothing
// if the editor is already open or the schematic window does not exist yet.
void CInstCodeEdit::OpenEditor(float x, float y)
{
    CWnd* pWindow = GetSchematicWindow(GetSynth());
    if (m_editWnd.IsCreated() || !pWindow || !pWindow->IsCreated())
        return;
    CInstCustom* pParent = GetParent();
    const float s = pParent ? pParent->GetZoom() : 1.0f;
    float ox = 0, oy = 0;
    if (pParent)
        pParent->GetViewOrigin(&ox, &oy);
    int left, top, right, bottom;
    GetCodeAreaRect(&left, &top, &right, &bottom, s, ox, oy);
    if (m_editWnd.GetText() != m_sSource)
        m_editWnd.SetText(m_sSource, true);
    if (!m_editWnd.Create(pWindow, CRect(left, top, right, bottom), 2, s))
        return;
    m_editWnd.SetTopLine(m_displayWnd.GetTopLine());
    m_editWnd.ShowWindow(true);
    m_editWnd.SetFocus();
    // The point arrives in grid units and is turned into pixels inside the view, whose left edge
    // is one unit right of m_x. With zoom 2, m_x 10 and x 15 this gives 30.5 - 22 = 8.5, so pixel
    // 8. A point with a zero or negative coordinate opens the editor without placing the caret.
    if (x > 0 && y > 0)
    {
        const CPoint at(static_cast<int>(x * s + 0.5f - s * (float(m_x) + 1.0f)),
                        static_cast<int>(0.5f + s * y - s * float(m_y)));
        // The press that opened the editor places the caret; its release
        // was the schematic's, so the view gets one too.
        m_editWnd.OnLButtonDown(0, at);
        m_editWnd.OnLButtonUp(0, at);
    }
}

// Brings the code object in line with the text. Modes other than events are finished after the
// optional rebuild. In event mode the source is split again even when rebuild is false, so the
// handlers follow every edit.
void CInstCodeEdit::UpdateCode(bool rebuild)
{
    if (rebuild)
        RebuildCode();
    // Fetched after RebuildCode, so that the split below works on the object that is current once
    // the rebuild is done.
    CCode* pCode = GetCodeObject();
    if (m_nMode != modeEvents || !pCode)
        return;
    // Splits on the same code object keep its event variables.
    pCode->m_eventCode = m_sSource;
    // The source must be stored in m_eventCode before the split, and the global section is
    // compiled only after it.
    SplitCodeText(pCode);
    CompileEventGlobalText(pCode->m_eventGlobalCode, pCode);
    SendTextTrigger();
}

// Only the first string is used. A null or empty array leaves the component as it is.
void CInstCodeEdit::SetEditText(CStringArray* pText)
{
    if (!pText || pText->GetSize() == 0)
        return;
    SetCode((*pText)[0]);
    L2R_RelinkInLinksChanged(NewTriggerId(), 0);
}

void CInstCodeEdit::OnEditMouse(MouseEvent* pEvent)
{
    if (pEvent && pEvent->m_kind == 0)
        OpenEditor(pEvent->m_x, pEvent->m_y);
}

// ---- Declarations

int CInstCodeEdit::DeclaredInputType(int index) const
{
    const CCode* pCode = GetCodeObject();
    // Gives 0 when there is no code object or fewer declarations than index. The index must not be
    // negative, as only the upper end is checked.
    return pCode && index < pCode->m_inTypes.GetSize() ? pCode->m_inTypes[index] : 0;
}

int CInstCodeEdit::DeclaredOutputType(int index) const
{
    const CCode* pCode = GetCodeObject();
    // The index counts declarations, not connectors: declaration 0 belongs to output 1, because
    // output 0 does not come from the code.
    return pCode && index < pCode->m_outTypes.GetSize() ? pCode->m_outTypes[index] : 0;
}

bool CInstCodeEdit::IsInputName(const CString& name) const
{
    const CCode* pCode = GetCodeObject();
    return pCode && ContainsName(pCode->m_inNames, name);
}

bool CInstCodeEdit::IsOutputName(const CString& name) const
{
    const CCode* pCode = GetCodeObject();
    return pCode && ContainsName(pCode->m_outNames, name);
}

// ---- Connectors

int CInstCodeEdit::OutputColumn() const
{
    // At the greatest width, 250, the column is 252, which still fits in one byte.
    return int(m_fCodeWidth + 2.0f);
}

// Spares are reused before a new output is made. RemoveLastOutput puts each removed output at the
// front of the list, so they return in their old order: after removing 3 and then 2 the list holds
// 2, 3, and the next two calls bring back 2 and then 3.
CInstOutput* CInstCodeEdit::NewOutput(int type)
{
    const int index = GetOutputCount();
    CInstOutput* pOutput;
    if (!m_spareOutputs.empty())
    {
        pOutput = m_spareOutputs.front();
        m_spareOutputs.erase(m_spareOutputs.begin());
        // The width may have changed while the output was spare, so its column is set again.
        // Inputs need no such step, since they sit at column 0.
        pOutput->SetOffset(OutputColumn(), pOutput->GetYOffset());
    }
    else
    {
        pOutput = new CInstOutput(this, OutputColumn(), 2 * index + 1, type);
    }
    pOutput->SetType(type);
    pOutput->SetIndex(index);
    m_outputs.Add(pOutput);
    return pOutput;
}

CInstInput* CInstCodeEdit::NewInput(int type)
{
    const int index = GetInputCount();
    CInstInput* pInput;
    if (!m_spareInputs.empty())
    {
        pInput = m_spareInputs.front();
        m_spareInputs.erase(m_spareInputs.begin());
    }
    else
    {
        // Inputs start one row lower than outputs: input 0 is at 3, level with output 1 at 2 * 1 +
        // 1, so the first declared input and the first declared output line up.
        pInput = new CInstInput(this, 0, 2 * index + 3, type);
    }
    pInput->SetType(type);
    pInput->SetIndex(index);
    m_inputs.Add(pInput);
    return pInput;
}

bool CInstCodeEdit::AddOutput(int type, bool /*drawNow*/)
{
    // At the limit nothing is added and false is returned, which is how the loops in
    // SyncConnectors know to stop.
    if (!CanAddOutput())
    {
        ReportConnectorLimit("CInstCodeEdit::AddOutput", false);
        return false;
    }
    // Drawing the new connector at once into the shown module comes with
    // the schematic window; the next repaint shows it until then.
    NewOutput(type);
    return true;
}

bool CInstCodeEdit::AddInput(int type, bool /*drawNow*/)
{
    if (!CanAddInput())
    {
        ReportConnectorLimit("CInstCodeEdit::AddInput", true);
        return false;
    }
    NewInput(type);
    return true;
}

void CInstCodeEdit::RemoveLastOutput()
{
    const int last = GetOutputCount() - 1;
    if (last < 1)
        return;     // output 0 is the catalogue's
    CInstOutput* pOutput = GetOutputAt(short(last));
    // A linked output is not removed, so its link survives; it only becomes a ConnTemplate. An
    // unlinked one is kept as a spare rather than deleted, ready for NewOutput.
    if (pOutput->GetLinkCount() > 0)
    {
        pOutput->SetType(ConnTemplate);
        return;
    }
    m_outputs.RemoveAt(last);
    m_spareOutputs.insert(m_spareOutputs.begin(), pOutput);
}

void CInstCodeEdit::RemoveLastInput()
{
    // Unlike the outputs, inputs all come from the code, so even input 0 may go.
    const int last = GetInputCount() - 1;
    if (last < 0)
        return;
    CInstInput* pInput = GetInputAt(short(last));
    if (pInput->GetLinkCount() > 0)
    {
        pInput->SetType(ConnTemplate);
        return;
    }
    m_inputs.RemoveAt(last);
    m_spareInputs.insert(m_spareInputs.begin(), pInput);
}

// Matches the connectors to the declarations of the current code object: it adds what is missing,
// drops extras from the end unless keepExtra is set, then gives each one its type, index and
// label. Without a code object nothing changes.
void CInstCodeEdit::SyncConnectors(bool keepExtra)
{
    const CCode* pCode = GetCodeObject();
    if (!pCode)
        return;
    const int n = pCode->m_outNames.GetSize();
    const int m = pCode->m_inNames.GetSize();
    const int outputsBefore = GetOutputCount();
    const int inputsBefore = GetInputCount();

    // The count less one is the number of declared outputs present, as output 0 is not declared.
    // With 2 outputs and 3 declarations, i runs over 1 and 2 and two outputs are added.
    for (int i = GetOutputCount() - 1; i < n; i++)
    {
        if (!AddOutput(DeclaredOutputType(i), true))
            break;
    }
    if (!keepExtra)
    {
        for (int k = GetOutputCount() - 1 - n; k > 0; k--)
            RemoveLastOutput();
    }
    // The second bound is needed because adding may have stopped at the connector limit, leaving
    // fewer outputs than names.
    for (int i = 0; i < n && i + 1 < GetOutputCount(); i++)
    {
        int type = DeclaredOutputType(i);
        if (type == ConnStream)
            type = m_nStreamType;
        CInstOutput* pOutput = GetOutputAt(short(i + 1));
        pOutput->SetType(type);
        pOutput->SetIndex(i + 1);
        pOutput->SetLabel(pCode->m_outNames[i]);
    }

    for (int j = GetInputCount(); j < m; j++)
    {
        if (!AddInput(DeclaredInputType(j), true))
            break;
    }
    if (!keepExtra)
    {
        for (int k = GetInputCount() - m; k > 0; k--)
            RemoveLastInput();
    }
    for (int j = 0; j < m && j < GetInputCount(); j++)
    {
        int type = DeclaredInputType(j);
        // Adaptive inputs take the kind already adopted rather than the bare declared one, so that
        // editing the text does not reset the stream type of a connected component.
        if (type == ConnStream)
            type = m_nStreamType;
        else if (type == ConnStreamBoolean && (m_nStreamType == ConnPoly || m_nStreamType == ConnMono))
            type = m_nStreamType == ConnPoly ? ConnPolyBoolean : ConnMonoBoolean;
        CInstInput* pInput = GetInputAt(short(j));
        pInput->SetType(type);
        pInput->SetIndex(j);
        pInput->SetLabel(pCode->m_inNames[j]);
        pInput->R2L_SetInOutType(NewTriggerId(), type);
    }

    // Applies the adopted kind once more to all adaptive connectors. This also settles boolean
    // stream outputs, which the loop above left at their declared kind.
    SetStreamType(m_nStreamType, NewTriggerId());
    // The height only grows here, so a larger size chosen by the user is kept. Each row takes 2
    // units and inputs begin one row down: 3 outputs and 4 inputs need 2 * max(3, 5) = 10.
    if (GetOutputCount() != outputsBefore || GetInputCount() != inputsBefore)
        m_fCodeHeight = std::max(m_fCodeHeight, 2.0f * float(std::max(GetOutputCount(), GetInputCount() + 1)));
}

void CInstCodeEdit::OnInputLinkChanged(int inIndex)
{
    // Indexes past the active inputs refer to spares. With 2 inputs, index 3 is spare 1; adding
    // twice takes spares 0 and 1 from the front, so the newly linked one becomes input 3, the
    // index it was addressed by.
    const int spare = inIndex - GetInputCount();
    if (spare >= 0 && spare < int(m_spareInputs.size()) && m_spareInputs[size_t(spare)]->GetLinkCount() > 0)
    {
        for (int k = 0; k <= spare; k++)
        {
            if (!AddInput(ConnTemplate, true))
                break;
        }
    }
    SyncConnectors(false);
}

// ---- Stream kinds

int CInstCodeEdit::AdoptedType(int declared, int streamType) const
{
    // A plain stream takes the plain kind even when the type passed in is boolean, while a boolean
    // stream takes the matching boolean kind. For ConnPolyBoolean the two become ConnPoly and
    // ConnPolyBoolean.
    if (declared == ConnStream)
    {
        if (streamType == ConnStreamBoolean)
            return ConnStream;
        if (streamType == ConnPolyBoolean)
            return ConnPoly;
        if (streamType == ConnMonoBoolean)
            return ConnMono;
        return streamType;
    }
    if (declared == ConnStreamBoolean)
        return BooleanKind(streamType);
    return declared;
}

// Gives every adaptive connector the kind that goes with type and passes it upstream through the
// inputs. A passId of 0xFFFFFFFF changes the types here without telling the upstream components.
// The type is stored even without a code object, so that SyncConnectors can apply it later.
void CInstCodeEdit::SetStreamType(int type, uint32_t passId)
{
    const CCode* pCode = GetCodeObject();
    if (pCode)
    {
        for (int i = 0; i < pCode->m_outTypes.GetSize() && i + 1 < GetOutputCount(); i++)
        {
            const int declared = pCode->m_outTypes[i];
            if (IsAdaptive(declared))
                GetOutputAt(short(i + 1))->SetType(AdoptedType(declared, type));
        }
        for (int j = 0; j < pCode->m_inTypes.GetSize() && j < GetInputCount(); j++)
        {
            const int declared = pCode->m_inTypes[j];
            if (!IsAdaptive(declared))
                continue;
            CInstInput* pInput = GetInputAt(short(j));
            const int adopted = AdoptedType(declared, type);
            pInput->SetType(adopted);
            if (passId != 0xFFFFFFFFu)
                pInput->R2L_SetInOutType(passId, adopted);
        }
    }
    m_nStreamType = type;
}

bool CInstCodeEdit::IsOutputStreamAny(short outIndex)
{
    return outIndex > 0 && IsAdaptive(DeclaredOutputType(outIndex - 1));
}

int CInstCodeEdit::R2L_SetInOutType(uint32_t passId, int type, int outIndex)
{
    // The pass id ends a walk that reaches this component again, for instance round a feedback
    // loop. L2R_LinkChanged shares m_typePass.
    if (!StoreIfChanged(passId, m_typePass))
        return 0;
    if (IsOutputStreamAny(short(outIndex)))
        SetStreamType(type, passId);
    return 0;
}

void CInstCodeEdit::L2R_LinkChanged(uint32_t passId, int inIndex)
{
    const CCode* pCode = GetCodeObject();
    // Adaptive and undeclared inputs are left to the base class. An input with a fixed kind
    // instead tells its upstream side which kind it needs.
    if (!pCode || inIndex < 0 || inIndex >= pCode->m_inTypes.GetSize() || IsAdaptive(pCode->m_inTypes[inIndex]))
    {
        CInst::L2R_LinkChanged(passId, inIndex);
        return;
    }
    if (!StoreIfChanged(passId, m_typePass))
        return;
    if (CInstInput* pInput = GetInputAt(short(inIndex)))
        pInput->R2L_SetInOutType(NewTriggerId(), pInput->GetType());
}

// When a link on an adaptive output changes, the adopted kind may no longer hold. All adaptive
// connectors go back to their declared kinds, and the components downstream are then asked to
// state theirs.
void CInstCodeEdit::OnOutputLinkChanged(int outIndex)
{
    if (outIndex <= 0 || !IsOutputStreamAny(short(outIndex)))
        return;
    const CCode* pCode = GetCodeObject();
    const uint32_t id = NewTriggerId();
    for (int i = 0; i < pCode->m_outTypes.GetSize() && i + 1 < GetOutputCount(); i++)
    {
        if (IsAdaptive(pCode->m_outTypes[i]))
            GetOutputAt(short(i + 1))->SetType(pCode->m_outTypes[i]);
    }
    for (int j = 0; j < pCode->m_inTypes.GetSize() && j < GetInputCount(); j++)
    {
        const int declared = pCode->m_inTypes[j];
        if (!IsAdaptive(declared))
            continue;
        GetInputAt(short(j))->SetType(declared);
        GetInputAt(short(j))->R2L_SetInOutType(id, declared);
    }
    // Must come before the loop below: a downstream component may answer through R2L_SetInOutType,
    // which stores the new kind here, and a later reset would wipe it out.
    m_nStreamType = ConnStream;
    // Components downstream of the adaptive outputs take the kind again.
    for (int k = 0; k < GetOutputCount(); k++)
    {
        if (IsOutputStreamAny(short(k)))
            GetOutputAt(short(k))->L2R_LinkChanged(id);
    }
}

// ---- Geometry

void CInstCodeEdit::GetRect(int* pX, int* pY, int* pW, int* pH, float scale)
{
    // Without a symbol the four results are left unset, so callers should give them starting
    // values.
    if (!m_pSymbol)
        return;
    *pX = int((float(m_x) - 1.0f) * scale);
    *pY = int((float(m_y) - 1.0f) * scale);
    *pW = int((m_fCodeWidth + 4.0f) * scale);
    *pH = int((m_fCodeHeight + 2.0f) * scale);
}

bool CInstCodeEdit::HitTestControl(float x, float y)
{
    const float left = float(m_x) + 1.0f;
    const float top = float(m_y);
    // The left and top edges belong to the area, the right and bottom edges do not. Coordinates
    // are in grid units.
    return x >= left && x < left + m_fCodeWidth && y >= top && y < top + m_fCodeHeight;
}

void CInstCodeEdit::GetCodeAreaRect(int* pLeft, int* pTop, int* pRight, int* pBottom, float scale, float originX,
                                    float originY)
{
    // The result is rounded and drawn in by one pixel on each side. With m_x 10, scale 2, origin 0
    // and width 20, left is 22 and becomes 23, and the right edge at 62 becomes 61.
    const float left = (float(m_x) + 1.0f) * scale - originX;
    const float top = float(m_y) * scale - originY;
    *pLeft = int(left + 0.5f + 1.0f);
    *pTop = int(top + 0.5f + 1.0f);
    *pRight = int(left + scale * m_fCodeWidth + 0.5f - 1.0f);
    *pBottom = int(top + scale * m_fCodeHeight + 0.5f - 1.0f);
}

// A size comes from the user or from a file: anything not finite or beyond
// kMaxCodeSize grid units is brought back into range, so the output column
// still fits the connector's one-byte offset.
constexpr float kMaxCodeSize = 250.0f;

static float SaneSize(float value, float least)
{
    if (!std::isfinite(value))
        return least;
    // std::clamp needs its lower bound not to exceed the upper one, so the upper bound rises with
    // least. If the connectors need 260 units, a value of 100 gives 260 although kMaxCodeSize is
    // 250.
    return std::clamp(value, least, std::max(least, kMaxCodeSize));
}

void CInstCodeEdit::Resize(float w, float h)
{
    // Takes off the margins that GetRect adds: a width of 30 gives a code width of 26, and GetRect
    // reports 26 + 4 = 30 again at scale 1.
    m_fCodeWidth = SaneSize(w - 4.0f, 1.0f);
    m_fCodeHeight = SaneSize(h - 2.0f, 2.0f * float(std::max(GetOutputCount(), GetInputCount() + 1)));
    for (int k = 0; k < GetOutputCount(); k++)
    {
        CInstOutput* pOutput = GetOutputAt(short(k));
        pOutput->SetIndex(k);
        // The output column depends on the code width, so the outputs are moved only after the new
        // width is stored.
        pOutput->SetOffset(OutputColumn(), pOutput->GetYOffset());
    }
}

// ---- After a load or a duplication

void CInstCodeEdit::AfterDuplicate()
{
    const uint32_t id = NewTriggerId();
    const CCode* pCode = GetCodeObject();
    for (int j = 0; pCode && j < pCode->m_inTypes.GetSize() && j < GetInputCount(); j++)
    {
        if (!IsAdaptive(pCode->m_inTypes[j]))
            L2R_LinkChanged(id, j);
    }
    if (!m_bCodeFromFile)
    {
        UpdateCode(true);
        SendTextTrigger();
    }
}

// ---- Stream walks: blocks bound to the declared names

void CInstCodeEdit::R2L_AllocateOffsets(uint32_t passId, int& offset, int /*outIndex*/)
{
    // Lays out the data area once per pass: a block for each declared output, then whatever the
    // upstream components need, then the code's own variables. Input names get no storage here;
    // they are bound to the upstream blocks at the end.
    if (!StoreIfChanged(passId, m_allocPass))
        return;
    m_outOffsets.clear();
    CCode* pCode = GetCodeObject();
    if (pCode)
    {
        for (int i = 0; i < pCode->m_outNames.GetSize(); i++)
        {
            // Outputs are placed before the inputs are walked, so a component upstream that feeds
            // back from this one already finds its offset. Each takes 16 bytes, one float for each
            // of four lanes: from offset 64, two outputs lie at 64 and 80 and the next block
            // starts at 96.
            pCode->SetVarAddress(pCode->m_outNames[i], offset);
            m_outOffsets.push_back(offset);
            offset += 16;
        }
    }
    for (int j = 0; j < GetInputCount(); j++)
        GetInputAt(short(j))->R2L_AllocateOffsets(passId, offset);
    if (!pCode)
        return;
    for (int v = 0; v < pCode->GetVarCount(); v++)
    {
        CVar* pVar = pCode->GetVar(v);
        if (IsInputName(pVar->m_name) || IsOutputName(pVar->m_name))
            continue;
        pCode->SetVarAddress(pVar, offset);
        offset += pVar->GetDataSize();
    }
    // Has to wait until the input walk is over, since only then are the upstream offsets known.
    for (int j = 0; j < GetInputCount() && j < pCode->m_inNames.GetSize(); j++)
        pCode->SetVarAddress(pCode->m_inNames[j], GetInputAt(short(j))->R2L_GetOffset());
}

int CInstCodeEdit::R2L_GetOffset(int outIndex)
{
    // Output 0 carries no stream and yields 0, as does any output that the last allocation did not
    // cover.
    if (outIndex < 1 || outIndex > int(m_outOffsets.size()))
        return 0;
    return m_outOffsets[size_t(outIndex - 1)];
}

void CInstCodeEdit::R2L_InitData(uint32_t passId, StreamInitContext* pContext, int /*outIndex*/)
{
    if (!StoreIfChanged(passId, m_initDataPass))
        return;
    for (int j = 0; j < GetInputCount(); j++)
        GetInputAt(short(j))->R2L_InitData(passId, pContext);
    CCode* pCode = GetCodeObject();
    if (!pCode || !pContext)
        return;
    for (int v = 0; v < pCode->GetVarCount(); v++)
    {
        CVar* pVar = pCode->GetVar(v);
        // An input's storage belongs to the component upstream, and a negative address means the
        // variable has no place in the data area. Outputs do pass this test and are listed with
        // the variables.
        if (IsInputName(pVar->m_name) || pVar->m_address < 0)
            continue;
        if (pVar->m_kind == CVar::kindDouble)
            pContext->m_doubleVariables.push_back(pVar);
        else
            pContext->m_floatVariables.push_back(pVar);
    }
}

void* CInstCodeEdit::R2L_InitSound(uint32_t passId, CSoundProcess* pVoices, int lane, int extra)
{
    // Each lane is set up once per pass; a repeated visit returns null without writing again.
    if (!FirstLaneVisit(m_initSoundPass, m_initSoundLane, passId, lane))
        return nullptr;
    // Upstream lanes are set up before this component's own variables and before OnCodeBuilt runs.
    InitInputLanes(*this, passId, pVoices, lane);
    const CCode* pCode = GetCodeObject();
    uint8_t* pData = pVoices ? pVoices->GetDataArea() : nullptr;
    if (pCode && pData)
    {
        // Writes each variable's value into its slot for this lane. Outputs are included, so they
        // start from a defined value, while inputs are left to their upstream owner.
        for (int v = 0; v < pCode->GetVarCount(); v++)
        {
            const CVar* pVar = pCode->GetVar(v);
            if (!IsInputName(pVar->m_name) && pVar->m_address >= 0)
                pVar->GetValue(CodeLaneAddress(pData, pVar, lane));
        }
    }
    return OnCodeBuilt(passId, pVoices, lane, extra);
}

// ---- Event traffic (mode 3)

float CInstCodeEdit::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    const CCode* pCode = GetCodeObject();
    CInstOutput* pOutput = GetOutputAt(short(outIndex));
    // Event variables are looked up by the output's name. Without a code object or an output the
    // result is 0.
    return pCode && pOutput ? pCode->GetEventVar(pOutput->GetName()) : 0.0f;
}

CString CInstCodeEdit::R2L_GetString(uint32_t /*triggerId*/, int /*outIndex*/, void* /*pContext*/)
{
    const CCode* pCode = GetCodeObject();
    if (!pCode)
        return CString();
    // In DSP Code mode this is the translated assembler text, not the source the user typed.
    return m_nMode == modeEvents ? pCode->GetEventCodeText() : m_codeText.Get();
}

void CInstCodeEdit::L2R_TriggerId(uint32_t /*triggerId*/, int inIndex)
{
    CCode* pCode = GetCodeObject();
    CInstInput* pInput = GetInputAt(short(inIndex));
    // The input's name picks the handler to run. In the other modes a trigger ends here and is not
    // passed on.
    if (m_nMode == modeEvents && pCode && pInput)
        pCode->RunTrigger(pInput->GetName());
}

void CInstCodeEdit::L2R_MidiEvent(uint32_t /*triggerId*/, MidiMessage* pMessage, int inIndex)
{
    CCode* pCode = GetCodeObject();
    CInstInput* pInput = GetInputAt(short(inIndex));
    if (m_nMode == modeEvents && pCode && pInput && pMessage)
    {
        // Masking keeps each value within 0 to 255, so a status byte of 0x90 reaches the handler
        // as 144 even if it was held as a signed value.
        pCode->RunMidi(pInput->GetName(), pMessage->m_status & 0xFF, pMessage->m_channel & 0xFF,
                       pMessage->m_data1 & 0xFF, pMessage->m_data2 & 0xFF);
    }
}

// ---- Registration. Kinds 22, 69, 154 and 155 make this class; the
// factory's table sets the mode.

namespace
{
// Called on an instance that already exists, so the constructor cannot rely on the mode. An
// instance of another class is left alone.
void SetCodeMode(CInst* pInst, int mode)
{
    if (auto* pCodeEdit = dynamic_cast<CInstCodeEdit*>(pInst))
        pCodeEdit->SetMode(mode);
}

const CInstClassRow s_classes[] =
{
    { "CInstCodeEdit", &CreateInst<CInstCodeEdit>, &SetCodeMode },     // 22, 69, 154, 155
};
}

void RegisterCodeEditKinds(CInstFactory& factory)
{
    // The runner is installed before the factory knows the class, so no event component can be
    // made from this table without it.
    InstallEventCodeRunner();
    factory.AddClasses(s_classes);
}
