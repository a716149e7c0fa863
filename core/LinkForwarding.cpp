// CLink: the plain forwarding of every operation that crosses a link without
// a guard: upstream to the output (the owner answers with its output index),
// downstream to the input (the owner receives its input index). Each does
// nothing, or gives the empty answer, while the far end is not attached.
#include "core/Link.h"

#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <utility>

// Two packs keep deduction apart: P comes from the signature of the CInstOutput method, A from the
// arguments as given. With a single pack, a uint32_t variable would deduce uint32_t& against the
// method's uint32_t and the call would not compile. The method passed in must be non-const, not
// overloaded and declared in CInstOutput itself, since an inherited one has the base's member
// pointer type. The definition lies in this source file, so other source files cannot instantiate
// it.
template <class R, class... P, class... A>
R CLink::PullFromOutput(R (CInstOutput::*pull)(P...), A&&... args)
{
    // Forwarding keeps lvalues as lvalues, so a parameter such as int& offset still refers to the
    // caller's own variable at the far end.
    if (m_pOutput)
        return (m_pOutput->*pull)(std::forward<A>(args)...);
    // R() is null for a pointer, 0 for a number, false for a bool and an empty CString. For a void
    // method it is void(), which a template may return, so one body serves both kinds.
    return R();
}

// The mirror of PullFromOutput for m_pInput, with the same deduction rules. Arguments match by
// position only, and arithmetic types convert silently, so two swapped int or float arguments
// still compile.
template <class R, class... P, class... A>
R CLink::PushToInput(R (CInstInput::*push)(P...), A&&... args)
{
    if (m_pInput)
        return (m_pInput->*push)(std::forward<A>(args)...);
    return R();
}

// ---- Upstream

Area* CLink::R2L_GetArea(uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_GetArea, triggerId);
}

ArgbColour* CLink::R2L_GetColor(uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_GetColor, triggerId);
}

// Null while no output is attached, so a caller has to test the pen before drawing with it; no
// default pen is made here.
gfx::Pen* CLink::R2L_GetPen(uint32_t triggerId, float scale)
{
    return PullFromOutput(&CInstOutput::R2L_GetPen, triggerId, scale);
}

gfx::Font* CLink::R2L_GetFont(uint32_t triggerId, float scale)
{
    return PullFromOutput(&CInstOutput::R2L_GetFont, triggerId, scale);
}

PointArray* CLink::R2L_GetPointArray(uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_GetPointArray, triggerId);
}

CVQBitmap* CLink::R2L_GetVQBitmap(uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_GetVQBitmap, triggerId);
}

gfx::StringFormat* CLink::R2L_GetStringFormat(uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_GetStringFormat, triggerId);
}

Graph* CLink::R2L_GetGraph(uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_GetGraph, triggerId);
}

CCode* CLink::R2L_GetCode(uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_GetCode, triggerId);
}

VstParamInfo* CLink::R2L_GetVstParamInfo(uint32_t triggerId, int param)
{
    return PullFromOutput(&CInstOutput::R2L_GetVstParamInfo, triggerId, param);
}

CInstCustom* CLink::R2L_GetInstCustom(uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_GetInstCustom, triggerId);
}

CBitmapArray* CLink::R2L_GetBitmapArray(uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_GetBitmapArray, triggerId);
}

gfx::Bitmap* CLink::R2L_GetBitmap(uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_GetBitmap, triggerId);
}

cv::Mat* CLink::R2L_GetImage(uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_GetImage, triggerId);
}

MemBuffer* CLink::R2L_GetMem(uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_GetMem, triggerId);
}

MemBufferArray* CLink::R2L_GetMemArray(uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_GetMemArray, triggerId);
}

CDatabase* CLink::R2L_GetDataBase(uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_GetDataBase, triggerId);
}

ColourMatrix* CLink::R2L_GetColourMatrix(uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_GetColourMatrix, triggerId);
}

Area* CLink::R2L_GetViewArea(uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_GetViewArea, triggerId);
}

// Goes to QueryWndArea, not to a method of its own name. Without an output it gives false and
// leaves the four floats unwritten, so they may be read only after testing the result.
bool CLink::R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH)
{
    return PullFromOutput(&CInstOutput::QueryWndArea, triggerId, pX, pY, pW, pH);
}

// R is deduced as void here, and the result of PullFromOutput is simply not used.
void CLink::R2L_Invalidate(uint32_t triggerId)
{
    PullFromOutput(&CInstOutput::R2L_Invalidate, triggerId);
}

void CLink::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea)
{
    PullFromOutput(&CInstOutput::R2L_InvalidateArea, triggerId, pArea);
}

int CLink::R2L_PresetChange(float value, CInst* pSource)
{
    return PullFromOutput(&CInstOutput::R2L_PresetChange, value, pSource);
}

void CLink::R2L_MarkStream(uint32_t passId, int value)
{
    PullFromOutput(&CInstOutput::R2L_MarkStream, passId, value);
}

int CLink::R2L_SetInOutType(uint32_t passId, int type)
{
    return PullFromOutput(&CInstOutput::R2L_SetInOutType, passId, type);
}

// Gives 0 without an output, which agrees with R2L_Compile writing no bytes in that case.
int CLink::R2L_GetCodeSize(uint32_t passId, int section)
{
    return PullFromOutput(&CInstOutput::R2L_GetCodeSize, passId, section);
}

// writePos travels by reference through the forwarding, so an advance made by the output reaches
// the caller. Without an output it keeps its value: a caller at 40 stays at 40 and pCode is not
// touched.
void CLink::R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos)
{
    PullFromOutput(&CInstOutput::R2L_Compile, passId, value, section, pCode, writePos);
}

// offset is in and out, like writePos in R2L_Compile: the output works on the caller's running
// value, and an unattached link leaves it as it was.
void CLink::R2L_AllocateOffsets(uint32_t passId, int& offset)
{
    PullFromOutput(&CInstOutput::R2L_AllocateOffsets, passId, offset);
}

void CLink::R2L_InitData(uint32_t passId, StreamInitContext* pContext)
{
    PullFromOutput(&CInstOutput::R2L_InitData, passId, pContext);
}

void* CLink::R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value)
{
    return PullFromOutput(&CInstOutput::R2L_InitSound, passId, pProcess, value);
}

// Both packs are empty here. An unattached link gives 0, which cannot be told from a real offset
// of 0.
int CLink::R2L_GetOffset()
{
    return PullFromOutput(&CInstOutput::R2L_GetOffset);
}

// Despite its name this forwards to BusCollectCompileInsts and passes a list, not an offset. It
// therefore cannot change the running offset that R2L_BusAllocateOffsets carries. Without an
// output the list stays as it was.
void CLink::R2L_BusAllocateOffsets2(CString name, uint32_t passId, CObArray* pList)
{
    PullFromOutput(&CInstOutput::BusCollectCompileInsts, name, passId, pList);
}

void CLink::R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset)
{
    PullFromOutput(&CInstOutput::R2L_BusAllocateOffsets, name, passId, offset);
}

// The bus form of R2L_Compile: name goes first, and the other arguments keep their order. writePos
// is again the caller's own variable.
void CLink::R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode, int& writePos)
{
    PullFromOutput(&CInstOutput::R2L_BusCompile, name, passId, value, section, pCode, writePos);
}

void CLink::R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext)
{
    PullFromOutput(&CInstOutput::R2L_BusInitData, name, passId, pContext);
}

void* CLink::R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value)
{
    return PullFromOutput(&CInstOutput::R2L_BusInitSound, name, passId, pProcess, value);
}

int CLink::R2L_BusGetOffset(CString name)
{
    return PullFromOutput(&CInstOutput::R2L_BusGetOffset, name);
}

// 0.0f stands for both an unattached link and a real zero, so the result alone does not show
// whether an output answered.
float CLink::R2L_BusGetFloat(CString name, uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_BusGetFloat, name, triggerId);
}

int CLink::R2L_BusGetInt(CString name, uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_BusGetInt, name, triggerId);
}

// The fallback is a default-constructed CString, so the caller gets a usable empty string where
// the pointer getters give null.
CString CLink::R2L_BusGetString(CString name, uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_BusGetString, name, triggerId);
}

Area* CLink::R2L_BusGetArea(CString name, uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_BusGetArea, name, triggerId);
}

ArgbColour* CLink::R2L_BusGetColor(CString name, uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_BusGetColor, name, triggerId);
}

Graph* CLink::R2L_BusGetGraph(CString name, uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_BusGetGraph, name, triggerId);
}

gfx::Pen* CLink::R2L_BusGetPen(CString name, uint32_t triggerId, float scale)
{
    return PullFromOutput(&CInstOutput::R2L_BusGetPen, name, triggerId, scale);
}

ColourMatrix* CLink::R2L_BusGetColourMatrix(CString name, uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_BusGetColourMatrix, name, triggerId);
}

// An unattached link gives a null pointer, not an empty array, so the pointer has to be tested
// before its size is asked. The int and string array forms below follow the same rule.
FloatVector* CLink::R2L_BusGetFloatArray(CString name, uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_BusGetFloatArray, name, triggerId);
}

IntVector* CLink::R2L_BusGetIntArray(CString name, uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_BusGetIntArray, name, triggerId);
}

StringVector* CLink::R2L_BusGetStringArray(CString name, uint32_t triggerId)
{
    return PullFromOutput(&CInstOutput::R2L_BusGetStringArray, name, triggerId);
}

// Gives no result, unlike R2L_SetInOutType, which hands back the output's int.
void CLink::R2L_BusSetInOutType(CString name, uint32_t passId, int type)
{
    PullFromOutput(&CInstOutput::R2L_BusSetInOutType, name, passId, type);
}

void CLink::R2L_BusGetNames(uint32_t passId, CStringArray* pNames)
{
    PullFromOutput(&CInstOutput::R2L_BusGetNames, passId, pNames);
}

bool CLink::R2L_GetVstCanDo(uint32_t triggerId, CString capability)
{
    return PullFromOutput(&CInstOutput::R2L_GetVstCanDo, triggerId, capability);
}

CString CLink::GetDebugString()
{
    return PullFromOutput(&CInstOutput::GetDebugString);
}

// ---- Downstream

void CLink::L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage)
{
    PushToInput(&CInstInput::L2R_MidiEvent, triggerId, pMessage);
}

void CLink::L2R_MidiAllNotesOff(uint32_t triggerId)
{
    PushToInput(&CInstInput::L2R_MidiAllNotesOff, triggerId);
}

void CLink::L2R_SetStreamOffset(int offset, int b)
{
    PushToInput(&CInstInput::L2R_SetStreamOffset, offset, b);
}

void CLink::L2R_SetStreamOffset2(int a, int b, int c)
{
    PushToInput(&CInstInput::L2R_SetStreamOffset2, a, b, c);
}

// The list comes before the pass id here, while most of the upstream calls put the id first. pList
// is handed on as the same pointer, so the input works on the caller's list.
void CLink::L2R_GetGuiInsts(CObArray* pList, uint32_t passId)
{
    PushToInput(&CInstInput::L2R_GetGuiInsts, pList, passId);
}

void CLink::L2R_GetPresetInsts(CObArray* pList)
{
    PushToInput(&CInstInput::L2R_GetPresetInsts, pList);
}

CObject* CLink::L2R_GetRule(uint32_t triggerId)
{
    return PushToInput(&CInstInput::L2R_GetRule, triggerId);
}

// originX, originY and scale are all floats, so a changed order here would compile and only show
// in the picture. Without an input nothing is drawn.
void CLink::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                     void* pContext, const Area* pClip)
{
    PushToInput(&CInstInput::L2R_Draw, passId, pGraphics, originX, originY, scale, pContext, pClip);
}

bool CLink::L2R_HitTest(int flag, uint32_t passId, float x, float y)
{
    return PushToInput(&CInstInput::L2R_HitTest, flag, passId, x, y);
}

int CLink::L2R_QueryInputType(int argument)
{
    return PushToInput(&CInstInput::L2R_QueryInputType, argument);
}

// Written out instead of using PushToInput, whose fallback R() would be 0 for an int. An
// unattached link must answer -1 here, so folding this into the helper would change the result.
int CLink::L2R_GetMouseCursor(uint32_t passId, float x, float y)
{
    return m_pInput ? m_pInput->L2R_GetMouseCursor(passId, x, y) : -1;
}

void CLink::L2R_ViewAreaChanged(uint32_t triggerId)
{
    PushToInput(&CInstInput::L2R_ViewAreaChanged, triggerId);
}

void CLink::L2R_SetVstParameter(uint32_t triggerId, int index, float value)
{
    PushToInput(&CInstInput::L2R_SetVstParameter, triggerId, index, value);
}

// 0 without an input, the same fallback as the other int results that go through PushToInput.
int CLink::L2R_SetNProgs(int count)
{
    return PushToInput(&CInstInput::L2R_SetNProgs, count);
}

// int and bool convert into each other, so swapping program and force would still compile; the
// order must match that of CInstInput.
void CLink::L2R_SetCurrentProg(int program, bool force)
{
    PushToInput(&CInstInput::L2R_SetCurrentProg, program, force);
}

void CLink::L2R_PresetUpdate(int value)
{
    PushToInput(&CInstInput::L2R_PresetUpdate, value);
}

int CLink::L2R_SaveCurrentProg()
{
    return PushToInput(&CInstInput::L2R_SaveCurrentProg);
}

void CLink::L2R_SetLock(bool lock)
{
    PushToInput(&CInstInput::L2R_SetLock, lock);
}

int CLink::L2R_ReLink(uint32_t passId)
{
    return PushToInput(&CInstInput::L2R_ReLink, passId);
}

void CLink::L2R_LinkChanged(uint32_t passId)
{
    PushToInput(&CInstInput::L2R_LinkChanged, passId);
}

int CLink::L2R_StreamInputChanged(uint32_t triggerId)
{
    return PushToInput(&CInstInput::L2R_StreamInputChanged, triggerId);
}

int CLink::L2R_RelinkInLinksChanged(uint32_t passId)
{
    return PushToInput(&CInstInput::L2R_RelinkInLinksChanged, passId);
}

void CLink::L2R_GetWirelessOuts(CObArray* pList, uint32_t passId)
{
    PushToInput(&CInstInput::L2R_GetWirelessOuts, pList, passId);
}

void CLink::L2R_RecordSet(uint32_t triggerId, CRecordset* pRecordSet)
{
    PushToInput(&CInstInput::L2R_RecordSet, triggerId, pRecordSet);
}

bool CLink::L2R_AmIRunning(uint32_t triggerId)
{
    return PushToInput(&CInstInput::L2R_AmIRunning, triggerId);
}

// The voice calls pass runs of plain ints by position, so the compiler will not catch a swapped
// pair. This one also carries a CInst pointer as its last argument.
void CLink::L2R_VoiceNew(int a, int b, int c, int d, int e, CInst* f)
{
    PushToInput(&CInstInput::L2R_VoiceNew, a, b, c, d, e, f);
}

void CLink::L2R_VoiceAttack(int a, int b, int c, int d, int e)
{
    PushToInput(&CInstInput::L2R_VoiceAttack, a, b, c, d, e);
}

void CLink::L2R_VoiceUpdate(int a, int b, int c, int d, int e)
{
    PushToInput(&CInstInput::L2R_VoiceUpdate, a, b, c, d, e);
}

void CLink::L2R_VoiceRelease(int a, int b, int c, int d, int e)
{
    PushToInput(&CInstInput::L2R_VoiceRelease, a, b, c, d, e);
}

// The third and fourth arguments are floats between ints. Declaring them int here would still
// compile, but would cut off the fraction: 0.75 would arrive as 0.
void CLink::L2R_VoiceEvent(int a, int b, float c, float d, int e, int f, CInst* g)
{
    PushToInput(&CInstInput::L2R_VoiceEvent, a, b, c, d, e, f, g);
}

void CLink::L2R_VoiceKill(int a, int b)
{
    PushToInput(&CInstInput::L2R_VoiceKill, a, b);
}

void CLink::L2R_VoiceAttackEx(int a, int b, float c, float d, int e, int f)
{
    PushToInput(&CInstInput::L2R_VoiceAttackEx, a, b, c, d, e, f);
}

void CLink::L2R_VoiceUpdateEx(int a, int b, float c, float d, int e, int f)
{
    PushToInput(&CInstInput::L2R_VoiceUpdateEx, a, b, c, d, e, f);
}

void CLink::T_Event(CTimedEventBase* pEvent)
{
    PushToInput(&CInstInput::T_Event, pEvent);
}

void CLink::L2R_BusTriggerId(CString name, uint32_t triggerId)
{
    PushToInput(&CInstInput::L2R_BusTriggerId, name, triggerId);
}

// Takes the same arguments as R2L_BusAllocateOffsets2 but goes the other way, to the input.
void CLink::L2R_BusGetCompileInsts(CString name, uint32_t passId, CObArray* pList)
{
    PushToInput(&CInstInput::L2R_BusGetCompileInsts, name, passId, pList);
}

void CLink::L2R_BusReLink(CString name, uint32_t passId)
{
    PushToInput(&CInstInput::L2R_BusReLink, name, passId);
}

// The value comes before the name here, the reverse of the other bus calls in this file.
void CLink::L2R_BusOffsetChange(int value, CString name)
{
    PushToInput(&CInstInput::L2R_BusOffsetChange, value, name);
}
