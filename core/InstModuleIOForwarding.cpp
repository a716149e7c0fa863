// CInstAllIn and CInstAllOut: the traffic they carry across the module
// boundary. A pull asked of a module input's output goes to the module's
// outer input at its index; a push arriving at a module output's input
// goes to the module's outer output at its index. An unset index is
// reported and answered with the empty value.
#include "core/InstModuleIO.h"

#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"

#include <utility>

namespace
{

// The named compile collection through every link of an input.
void BusAllocateOffsets2Through(CInstInput* pInput, const CString& name, uint32_t passId, CObArray* pList)
{
    // Asks the links one after another in index order, all adding to the same list under the same
    // pass id. An input with no links leaves the list as it was. pInput is used unchecked, so the
    // caller must have ruled out null.
    for (int i = 0; i < pInput->GetLinkCount(); i++)
        pInput->GetLink(i)->R2L_BusAllocateOffsets2(name, passId, pList);
}

}

// R and P come from the member pointer, while A is deduced separately from the arguments. The two
// packs may therefore differ, and the ordinary conversions happen at the call itself. Default
// arguments don't apply through a member pointer, so a caller must list each parameter the outer
// method declares. The body lives in this source file, so a call from another source file would
// have no definition to instantiate.
template <class R, class... P, class... A>
R CInstAllIn::PullFromOuter(const char* operation, R (CInstInput::*pull)(P...), A&&... args)
{
    // OuterInput does the reporting and the lookup, so operation serves only to name the pull in
    // the message. The callers' outIndex is not handed on: the component stands for a single outer
    // connector, and m_inIndex alone picks it.
    if (CInstInput* pInput = OuterInput(operation))
        return (pInput->*pull)(std::forward<A>(args)...);
    // Value-initialises the answer: 0, 0.0f, false, a null pointer or an empty CString. For a void
    // pull this is a return of void(), which C++ allows, so one template serves both sorts of
    // method.
    return R();
}

// The counterpart of PullFromOuter for the other direction: R and P are taken from the CInstOutput
// method, and the arguments are forwarded with their reference kind intact. The connector comes
// from OuterOutput, and so from m_outIndex.
template <class R, class... P, class... A>
R CInstAllOut::PushToOuter(const char* operation, R (CInstOutput::*push)(P...), A&&... args)
{
    if (CInstOutput* pOutput = OuterOutput(operation))
        return (pOutput->*push)(std::forward<A>(args)...);
    // Callers of pushes that give a result can't tell this empty value from a real 0, false or
    // null given by the outer output.
    return R();
}

// ---- CInstAllIn: pulls

float CInstAllIn::R2L_GetFloat(uint32_t triggerId, int outIndex)
{
    // With m_inIndex at 2, the module's outer input 2 is asked and its answer returned as it is.
    // With m_inIndex at -1 the message is issued and the answer is 0.0f. The other plain pulls
    // below follow the same path.
    return PullFromOuter("R2L_GetFloat", &CInstInput::R2L_GetFloat, triggerId);
}

int CInstAllIn::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_GetInt", &CInstInput::R2L_GetInt, triggerId);
}

CString CInstAllIn::R2L_GetString(uint32_t triggerId, int outIndex, void* pContext)
{
    // pContext stops here; the outer input is asked with the trigger id alone. Without an outer
    // input the result is an empty string.
    return PullFromOuter("R2L_GetString", &CInstInput::R2L_GetString, triggerId);
}

Area* CInstAllIn::R2L_GetArea(uint32_t triggerId, int outIndex)
{
    // The pointer is handed through unchanged: the component neither keeps, copies nor frees what
    // it refers to. Callers must be ready for null, which is the answer when there is no outer
    // input. The same holds for the other pulls that return pointers.
    return PullFromOuter("R2L_GetArea", &CInstInput::R2L_GetArea, triggerId);
}

ArgbColour* CInstAllIn::R2L_GetColor(uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_GetColor", &CInstInput::R2L_GetColor, triggerId);
}

gfx::Pen* CInstAllIn::R2L_GetPen(uint32_t triggerId, float scale, int outIndex)
{
    // scale goes along with the id, so the pen is requested for the scale the caller asked for,
    // not for one held by this component.
    return PullFromOuter("R2L_GetPen", &CInstInput::R2L_GetPen, triggerId, scale);
}

bool CInstAllIn::R2L_GetBoolean(uint32_t triggerId, int outIndex)
{
    // False can mean either a real false from outside or that there is no outer input.
    return PullFromOuter("R2L_GetBoolean", &CInstInput::R2L_GetBoolean, triggerId);
}

gfx::Font* CInstAllIn::R2L_GetFont(uint32_t triggerId, float scale, int outIndex)
{
    return PullFromOuter("R2L_GetFont", &CInstInput::R2L_GetFont, triggerId, scale);
}

CVQBitmap* CInstAllIn::R2L_GetVQBitmap(uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_GetVQBitmap", &CInstInput::R2L_GetVQBitmap, triggerId);
}

gfx::StringFormat* CInstAllIn::R2L_GetStringFormat(uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_GetStringFormat", &CInstInput::R2L_GetStringFormat, triggerId);
}

Graph* CInstAllIn::R2L_GetGraph(uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_GetGraph", &CInstInput::R2L_GetGraph, triggerId);
}

CInstCustom* CInstAllIn::R2L_GetInstCustom(uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_GetInstCustom", &CInstInput::R2L_GetInstCustom, triggerId);
}

CBitmapArray* CInstAllIn::R2L_GetBitmapArray(uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_GetBitmapArray", &CInstInput::R2L_GetBitmapArray, triggerId);
}

gfx::Bitmap* CInstAllIn::R2L_GetBitmap(uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_GetBitmap", &CInstInput::R2L_GetBitmap, triggerId);
}

StringVector* CInstAllIn::R2L_GetStringArray(uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_GetStringArray", &CInstInput::R2L_GetStringArray, triggerId);
}

IntVector* CInstAllIn::R2L_GetIntArray(uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_GetIntArray", &CInstInput::R2L_GetIntArray, triggerId);
}

MemBuffer* CInstAllIn::R2L_GetMem(uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_GetMem", &CInstInput::R2L_GetMem, triggerId);
}

MemBufferArray* CInstAllIn::R2L_GetMemArray(uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_GetMemArray", &CInstInput::R2L_GetMemArray, triggerId);
}

FloatVector* CInstAllIn::R2L_GetFloatArray(uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_GetFloatArray", &CInstInput::R2L_GetFloatArray, triggerId);
}

CDatabase* CInstAllIn::R2L_GetDataBase(uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_GetDataBase", &CInstInput::R2L_GetDataBase, triggerId);
}

ColourMatrix* CInstAllIn::R2L_GetColourMatrix(uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_GetColourMatrix", &CInstInput::R2L_GetColourMatrix, triggerId);
}

void CInstAllIn::R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex)
{
    // offset is passed as an lvalue and std::forward keeps it one, so an outer input taking it by
    // reference works on the caller's own counter. Without an outer input the counter keeps its
    // value.
    PullFromOuter("R2L_AllocateOffsets", &CInstInput::R2L_AllocateOffsets, passId, offset);
}

void CInstAllIn::R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int outIndex)
{
    // writePos keeps its reference in the same way as offset above. When there is no outer input,
    // nothing is written to pCode and writePos does not move.
    PullFromOuter("R2L_Compile", &CInstInput::R2L_Compile, passId, value, section, pCode, writePos);
}

int CInstAllIn::R2L_GetCodeSize(uint32_t passId, int section, int outIndex)
{
    // Without an outer input the size is 0, which agrees with R2L_Compile writing no code in that
    // case. The two must go on using the same connector, or the size asked for and the code
    // written would drift apart.
    return PullFromOuter("R2L_GetCodeSize", &CInstInput::R2L_GetCodeSize, passId, section);
}

void CInstAllIn::R2L_MarkStream(uint32_t passId, int value, int outIndex)
{
    PullFromOuter("R2L_MarkStream", &CInstInput::R2L_MarkStream, passId, value);
}

void CInstAllIn::R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex)
{
    PullFromOuter("R2L_InitData", &CInstInput::R2L_InitData, passId, pContext);
}

void* CInstAllIn::R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int outIndex)
{
    // The outer input answers nothing; neither does the component.
    PullFromOuter("R2L_InitSound", &CInstInput::R2L_InitSound, passId, pProcess, value);
    return nullptr;
}

int CInstAllIn::R2L_GetOffset(int outIndex)
{
    // The argument pack is empty here, as no id is involved. A result of 0 may be a real offset or
    // the empty value.
    return PullFromOuter("R2L_GetOffset", &CInstInput::R2L_GetOffset);
}

void CInstAllIn::R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int outIndex)
{
    // CollectCompileInsts takes the id first and the list second, the reverse of this method's own
    // order. The message still carries the name of this method, not of the one called.
    PullFromOuter("R2L_GetCompileInsts", &CInstInput::CollectCompileInsts, passId, pList);
}

void CInstAllIn::R2L_SetCapture(uint32_t triggerId, CLink* pRequester, int outIndex)
{
    // pRequester is not passed on; the outer input receives just the trigger id.
    PullFromOuter("R2L_SetCapture", &CInstInput::R2L_SetCapture, triggerId);
}

void CInstAllIn::R2L_ReleaseCapture(uint32_t triggerId, int outIndex)
{
    PullFromOuter("R2L_ReleaseCapture", &CInstInput::R2L_ReleaseCapture, triggerId);
}

void CInstAllIn::R2L_Invalidate(uint32_t triggerId, int outIndex)
{
    PullFromOuter("R2L_Invalidate", &CInstInput::R2L_Invalidate, triggerId);
}

void CInstAllIn::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex)
{
    PullFromOuter("R2L_InvalidateArea", &CInstInput::R2L_InvalidateArea, triggerId, pArea);
}

int CInstAllIn::R2L_PresetChange(float value, CInst* pSource, int outIndex)
{
    return PullFromOuter("R2L_PresetChange", &CInstInput::R2L_PresetChange, value, pSource);
}

bool CInstAllIn::R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex)
{
    // The outer method has another name, QueryWndArea, but the same four result pointers go to it.
    // On false from a missing outer input none of them has been written, so the caller must test
    // the result before reading the values.
    return PullFromOuter("R2L_GetWndArea", &CInstInput::QueryWndArea, triggerId, pX, pY, pW, pH);
}

Area* CInstAllIn::R2L_GetViewArea(uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_GetViewArea", &CInstInput::R2L_GetViewArea, triggerId);
}

void CInstAllIn::R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset, int outIndex)
{
    // The bus pulls put the name ahead of the id and pass it on unaltered, so the component needs
    // no knowledge of which names exist. offset again stays a reference to the caller's variable.
    PullFromOuter("R2L_BusAllocateOffsets", &CInstInput::R2L_BusAllocateOffsets, name, passId, offset);
}

void CInstAllIn::R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int outIndex)
{
    PullFromOuter("R2L_BusCompile", &CInstInput::R2L_BusCompile, name, passId, value, section, pCode, writePos);
}

void CInstAllIn::R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext, int outIndex)
{
    PullFromOuter("R2L_BusInitData", &CInstInput::R2L_BusInitData, name, passId, pContext);
}

void* CInstAllIn::R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value, int outIndex)
{
    // The outer input answers nothing; neither does the component.
    PullFromOuter("R2L_BusInitSound", &CInstInput::R2L_BusInitSound, name, passId, pProcess, value);
    return nullptr;
}

int CInstAllIn::R2L_BusGetOffset(CString name, int outIndex)
{
    return PullFromOuter("R2L_BusGetOffset", &CInstInput::R2L_BusGetOffset, name);
}

float CInstAllIn::R2L_BusGetFloat(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_BusGetFloat", &CInstInput::R2L_BusGetFloat, name, triggerId);
}

int CInstAllIn::R2L_BusGetInt(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_BusGetInt", &CInstInput::R2L_BusGetInt, name, triggerId);
}

CString CInstAllIn::R2L_BusGetString(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_BusGetString", &CInstInput::R2L_BusGetString, name, triggerId);
}

Area* CInstAllIn::R2L_BusGetArea(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_BusGetArea", &CInstInput::R2L_BusGetArea, name, triggerId);
}

ArgbColour* CInstAllIn::R2L_BusGetColor(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_BusGetColor", &CInstInput::R2L_BusGetColor, name, triggerId);
}

Graph* CInstAllIn::R2L_BusGetGraph(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_BusGetGraph", &CInstInput::R2L_BusGetGraph, name, triggerId);
}

gfx::Pen* CInstAllIn::R2L_BusGetPen(CString name, uint32_t triggerId, float scale, int outIndex)
{
    return PullFromOuter("R2L_BusGetPen", &CInstInput::R2L_BusGetPen, name, triggerId, scale);
}

FloatVector* CInstAllIn::R2L_BusGetFloatArray(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_BusGetFloatArray", &CInstInput::R2L_BusGetFloatArray, name, triggerId);
}

IntVector* CInstAllIn::R2L_BusGetIntArray(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_BusGetIntArray", &CInstInput::R2L_BusGetIntArray, name, triggerId);
}

StringVector* CInstAllIn::R2L_BusGetStringArray(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_BusGetStringArray", &CInstInput::R2L_BusGetStringArray, name, triggerId);
}

void CInstAllIn::R2L_BusSetInOutType(CString name, uint32_t passId, int type, int outIndex)
{
    // Forwards the named type change without touching m_typeFlags or comparing the pass id here.
    PullFromOuter("R2L_BusSetInOutType", &CInstInput::R2L_BusSetInOutType, name, passId, type);
}

ColourMatrix* CInstAllIn::R2L_BusGetColourMatrix(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromOuter("R2L_BusGetColourMatrix", &CInstInput::R2L_BusGetColourMatrix, name, triggerId);
}

void CInstAllIn::R2L_BusAllocateOffsets2(CString name, uint32_t passId, CObArray* pList, int outIndex)
{
    // Written out because the work is done by a free function over the links, and PullFromOuter
    // accepts only a CInstInput member. The check and the message for an unset index are the same
    // as elsewhere.
    if (CInstInput* pInput = OuterInput("R2L_BusAllocateOffsets2"))
        BusAllocateOffsets2Through(pInput, name, passId, pList);
}

void CInstAllIn::R2L_BusGetNames(uint32_t passId, CStringArray* pNames, int outIndex)
{
    // Names go into the caller's array; without an outer input the array is left as it was rather
    // than emptied.
    PullFromOuter("R2L_BusGetNames", &CInstInput::R2L_BusGetNames, passId, pNames);
}

bool CInstAllIn::R2L_GetVstCanDo(uint32_t triggerId, CString capability, int outIndex)
{
    return PullFromOuter("R2L_GetVstCanDo", &CInstInput::R2L_GetVstCanDo, triggerId, capability);
}

// ---- CInstAllOut: pushes

void CInstAllOut::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // No id is remembered here, so a second arrival with the same trigger id is pushed out again.
    // L2R_RelinkInLinksChanged and L2R_AmIRunning below behave differently.
    PushToOuter("L2R_TriggerId", &CInstOutput::L2R_TriggerId, triggerId);
}

void CInstAllOut::L2R_BusTriggerId(CString name, uint32_t triggerId, int inIndex)
{
    PushToOuter("L2R_BusTriggerId", &CInstOutput::L2R_BusTriggerId, name, triggerId);
}

void CInstAllOut::L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex)
{
    PushToOuter("L2R_MidiEvent", &CInstOutput::L2R_MidiEvent, triggerId, pMessage);
}

void CInstAllOut::L2R_MidiAllNotesOff(uint32_t triggerId, int inIndex)
{
    PushToOuter("L2R_MidiAllNotesOff", &CInstOutput::L2R_MidiAllNotesOff, triggerId);
}

void CInstAllOut::L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex)
{
    // The list and the id change places for the outer output, as they do in the bus variant below.
    // L2R_GetGuiInsts and L2R_GetWirelessOuts keep the list first, so check the order when adding
    // a similar push.
    PushToOuter("L2R_GetCompileInsts", &CInstOutput::L2R_GetCompileInsts, passId, pList);
}

void CInstAllOut::L2R_BusGetCompileInsts(CString name, CObArray* pList, uint32_t passId, int inIndex)
{
    PushToOuter("L2R_BusGetCompileInsts", &CInstOutput::L2R_BusGetCompileInsts, name, passId, pList);
}

void CInstAllOut::L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int inIndex)
{
    PushToOuter("L2R_GetGuiInsts", &CInstOutput::L2R_GetGuiInsts, pList, passId);
}

void CInstAllOut::L2R_GetPresetInsts(CObArray* pList, int inIndex)
{
    PushToOuter("L2R_GetPresetInsts", &CInstOutput::L2R_GetPresetInsts, pList);
}

void CInstAllOut::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex)
{
    PushToOuter("L2R_Mouse", &CInstOutput::L2R_Mouse, passId, pEvent);
}

void CInstAllOut::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip)
{
    // inIndex sits in the middle of this signature, so leaving it out moves pContext and pClip up
    // directly behind scale. Origin and scale pass through without any adjustment for the module
    // boundary.
    PushToOuter("L2R_Draw", &CInstOutput::L2R_Draw, passId, pGraphics, originX, originY, scale, pContext, pClip);
}

bool CInstAllOut::L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex)
{
    return PushToOuter("L2R_HitTest", &CInstOutput::L2R_HitTest, flag, passId, x, y);
}

void CInstAllOut::L2R_SetVstParameter(uint32_t triggerId, int index, float value, int inIndex)
{
    PushToOuter("L2R_SetVstParameter", &CInstOutput::L2R_SetVstParameter, triggerId, index, value);
}

int CInstAllOut::L2R_SetNProgs(int count, int inIndex)
{
    return PushToOuter("L2R_SetNProgs", &CInstOutput::L2R_SetNProgs, count);
}

void CInstAllOut::L2R_SetCurrentProg(int program, bool force, int inIndex)
{
    PushToOuter("L2R_SetCurrentProg", &CInstOutput::L2R_SetCurrentProg, program, force);
}

void CInstAllOut::L2R_PresetUpdate(int value, int inIndex)
{
    PushToOuter("L2R_PresetUpdate", &CInstOutput::L2R_PresetUpdate, value);
}

int CInstAllOut::L2R_SaveCurrentProg(int inIndex)
{
    return PushToOuter("L2R_SaveCurrentProg", &CInstOutput::L2R_SaveCurrentProg);
}

void CInstAllOut::L2R_SetLock(bool lock, int inIndex)
{
    PushToOuter("L2R_SetLock", &CInstOutput::L2R_SetLock, lock);
}

CObject* CInstAllOut::L2R_GetRule(uint32_t triggerId, int inIndex)
{
    return PushToOuter("L2R_GetRule", &CInstOutput::L2R_GetRule, triggerId);
}

int CInstAllOut::L2R_ReLink(uint32_t passId, int inIndex)
{
    return PushToOuter("L2R_ReLink", &CInstOutput::L2R_ReLink, passId);
}

int CInstAllOut::L2R_StreamInputChanged(uint32_t triggerId, short inIndex)
{
    return PushToOuter("L2R_StreamInputChanged", &CInstOutput::L2R_StreamInputChanged, triggerId);
}

void CInstAllOut::L2R_BusReLink(CString name, uint32_t passId, int inIndex)
{
    PushToOuter("L2R_BusReLink", &CInstOutput::L2R_BusReLink, name, passId);
}

void CInstAllOut::L2R_BusOffsetChange(int value, CString name, int inIndex)
{
    PushToOuter("L2R_BusOffsetChange", &CInstOutput::L2R_BusOffsetChange, value, name);
}

void CInstAllOut::L2R_GetWirelessOuts(CObArray* pList, uint32_t passId, int inIndex)
{
    PushToOuter("L2R_GetWirelessOuts", &CInstOutput::L2R_GetWirelessOuts, pList, passId);
}

int CInstAllOut::L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y)
{
    CInstOutput* pOutput = OuterOutput("L2R_GetMouseCursor");
    // Done without PushToOuter because the empty answer must be -1: R() would give 0, which could
    // then not be told from a cursor value of 0.
    return pOutput ? pOutput->L2R_GetMouseCursor(passId, x, y) : -1;
}

void CInstAllOut::L2R_ViewAreaChanged(uint32_t triggerId, int inIndex)
{
    PushToOuter("L2R_ViewAreaChanged", &CInstOutput::L2R_ViewAreaChanged, triggerId);
}

void CInstAllOut::L2R_VoiceNew(int a, int b, int c, int d, int e, CInst* f, int inIndex)
{
    PushToOuter("L2R_VoiceNew", &CInstOutput::L2R_VoiceNew, a, b, c, d, e, f);
}

void CInstAllOut::L2R_VoiceAttack(int a, int b, int c, int d, int e, int inIndex)
{
    PushToOuter("L2R_VoiceAttack", &CInstOutput::L2R_VoiceAttack, a, b, c, d, e);
}

void CInstAllOut::L2R_VoiceUpdate(int a, int b, int c, int d, int e, int inIndex)
{
    PushToOuter("L2R_VoiceUpdate", &CInstOutput::L2R_VoiceUpdate, a, b, c, d, e);
}

void CInstAllOut::L2R_VoiceRelease(int a, int b, int c, int d, int e, int inIndex)
{
    PushToOuter("L2R_VoiceRelease", &CInstOutput::L2R_VoiceRelease, a, b, c, d, e);
}

void CInstAllOut::T_Event(CTimedEventBase* pEvent, int inIndex)
{
    PushToOuter("T_Event", &CInstOutput::T_Event, pEvent);
}

// Once per pass: an id seen before is not passed on again.
int CInstAllOut::L2R_RelinkInLinksChanged(uint32_t passId, int /*inIndex*/)
{
    // If pass 7 arrives over two paths, the first call stores 7 and pushes on, and the second
    // returns 0 here. Just the latest id is kept, so the sequence 7, 8, 7 pushes three times.
    if (passId == m_passId)
        return 0;
    // Stored before the push, so that a path leading back to this component within the same pass
    // ends at the test above instead of recursing. The id counts as seen even if no outer output
    // is found.
    m_passId = passId;
    return PushToOuter("L2R_RelinkInLinksChanged", &CInstOutput::L2R_RelinkInLinksChanged, passId);
}

bool CInstAllOut::L2R_AmIRunning(uint32_t triggerId, int /*inIndex*/)
{
    // Compares with the same m_passId that L2R_RelinkInLinksChanged uses, so an id recorded by one
    // method also stops the other. A false from here means already asked, and looks the same as a
    // false from outside.
    if (triggerId == m_passId)
        return false;
    // As above, the id must be recorded before pushing on, or a loop of links would ask without
    // end.
    m_passId = triggerId;
    return PushToOuter("L2R_AmIRunning", &CInstOutput::L2R_AmIRunning, triggerId);
}

// The outer output has nothing to do with it; only the guard applies.
void CInstAllOut::L2R_Notify(int /*a*/, int /*b*/, int /*c*/, int /*d*/)
{
    // Called for its message when the index is unset; the connector it returns is deliberately not
    // used.
    OuterOutput("L2R_Notify");
}
