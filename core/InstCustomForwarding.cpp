// CInstCustom: the traffic across the module boundary. A push at outer
// input i leaves through output 0 of the module input component i; a pull
// at outer output i is pulled through input 0 of the module output
// component i. A bad index, a missing entry or a missing connector gives
// the empty answer. The pass-stamped walks are InstCustomTypes.cpp.
#include "core/InstCustom.h"

#include "core/InstInput.h"
#include "core/InstModuleIO.h"
#include "core/InstOutput.h"
#include "core/Link.h"

#include <utility>

namespace
{

// The named compile collection through every link of an input.
void BusAllocateOffsets2Through(CInstInput* pInput, const CString& name, uint32_t passId, CObArray* pList)
{
    // The link count is read again on each round, and the same pass id goes to each link. An input
    // with no links leaves the list as it was.
    for (int i = 0; i < pInput->GetLinkCount(); i++)
        pInput->GetLink(i)->R2L_BusAllocateOffsets2(name, passId, pList);
}

}

// The method's parameter types and the arguments form two separate packs, so an argument may
// convert to the parameter type at the call. Because the arguments are forwarded, an int& handed
// in stays a reference, and what the inner input writes to it reaches the caller. The method named
// must have a single signature, or the packs cannot be deduced. The body stands in this source
// file, ahead of its uses, and a call from another source file would find nothing to instantiate.
template <class R, class... P, class... A>
R CInstCustom::PullFromInner(int outIndex, R (CInstInput::*pull)(P...), A&&... args)
{
    // InnerInputFor answers null for an index that leads nowhere, so this one test covers every
    // reason for a missing input and the callers below need no range check.
    if (CInstInput* pInput = InnerInputFor(outIndex))
        return (pInput->*pull)(std::forward<A>(args)...);
    // R() is the zero value of the type: 0, 0.0f, false, a null pointer or an empty CString. For a
    // void method it is a plain return, so the same body serves both kinds. A caller cannot tell
    // this answer from a real 0 or false that came from inside.
    return R();
}

// The mirror of PullFromInner for outputs: it finds the inner output and calls the given method on
// it. The outer index is used up here, and the inner method gets just the remaining arguments, in
// the order the caller lists them, which is not in each case the order of the outer method.
template <class R, class... P, class... A>
R CInstCustom::PushToInner(int inIndex, R (CInstOutput::*push)(P...), A&&... args)
{
    // A push with nowhere to go is dropped without a sign to the sender when the method returns
    // void.
    if (CInstOutput* pOutput = InnerOutputFor(inIndex))
        return (pOutput->*push)(std::forward<A>(args)...);
    return R();
}

// ---- Pushes

void CInstCustom::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // The trigger id goes in unchanged, so the components inside see the same id as those outside
    // and the push counts as one trigger across the boundary.
    PushToInner(inIndex, &CInstOutput::L2R_TriggerId, triggerId);
}

void CInstCustom::L2R_BusTriggerId(CString name, uint32_t triggerId, int inIndex)
{
    PushToInner(inIndex, &CInstOutput::L2R_BusTriggerId, name, triggerId);
}

void CInstCustom::L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex)
{
    // The message is handed on by pointer and no copy is made here, so it has to stay valid until
    // the push returns.
    PushToInner(inIndex, &CInstOutput::L2R_MidiEvent, triggerId, pMessage);
}

void CInstCustom::L2R_MidiAllNotesOff(uint32_t triggerId, int inIndex)
{
    PushToInner(inIndex, &CInstOutput::L2R_MidiAllNotesOff, triggerId);
}

void CInstCustom::L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex)
{
    // The order changes at the boundary: this method takes the list first, the inner output takes
    // the pass id first. L2R_GetGuiInsts keeps the list first on both sides, so check the order
    // for each method before copying a line.
    PushToInner(inIndex, &CInstOutput::L2R_GetCompileInsts, passId, pList);
}

void CInstCustom::L2R_BusGetCompileInsts(CString name, CObArray* pList, uint32_t passId, int inIndex)
{
    // As in the unnamed collection, the pass id moves ahead of the list; the bus name leads on
    // both sides.
    PushToInner(inIndex, &CInstOutput::L2R_BusGetCompileInsts, name, passId, pList);
}

void CInstCustom::L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int inIndex)
{
    PushToInner(inIndex, &CInstOutput::L2R_GetGuiInsts, pList, passId);
}

void CInstCustom::L2R_GetPresetInsts(CObArray* pList, int inIndex)
{
    PushToInner(inIndex, &CInstOutput::L2R_GetPresetInsts, pList);
}

void CInstCustom::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex)
{
    PushToInner(inIndex, &CInstOutput::L2R_Mouse, passId, pEvent);
}

void CInstCustom::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip)
{
    // inIndex stands in the middle of this method's parameters and is left out, so the context and
    // clip follow directly on the scale. Origin and scale pass unchanged: the module adds no
    // offset of its own here.
    PushToInner(inIndex, &CInstOutput::L2R_Draw, passId, pGraphics, originX, originY, scale, pContext, pClip);
}

bool CInstCustom::L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex)
{
    // False, meaning no hit, is also the answer when no inner output exists.
    return PushToInner(inIndex, &CInstOutput::L2R_HitTest, flag, passId, x, y);
}

void CInstCustom::L2R_SetVstParameter(uint32_t triggerId, int index, float value, int inIndex)
{
    PushToInner(inIndex, &CInstOutput::L2R_SetVstParameter, triggerId, index, value);
}

int CInstCustom::L2R_SetNProgs(int count, int inIndex)
{
    return PushToInner(inIndex, &CInstOutput::L2R_SetNProgs, count);
}

void CInstCustom::L2R_SetCurrentProg(int program, bool force, int inIndex)
{
    PushToInner(inIndex, &CInstOutput::L2R_SetCurrentProg, program, force);
}

void CInstCustom::L2R_PresetUpdate(int value, int inIndex)
{
    PushToInner(inIndex, &CInstOutput::L2R_PresetUpdate, value);
}

int CInstCustom::L2R_SaveCurrentProg(int inIndex)
{
    // The inner method takes no arguments, so both packs are empty. The answer is 0 when there is
    // no output.
    return PushToInner(inIndex, &CInstOutput::L2R_SaveCurrentProg);
}

void CInstCustom::L2R_SetLock(bool lock, int inIndex)
{
    PushToInner(inIndex, &CInstOutput::L2R_SetLock, lock);
}

CObject* CInstCustom::L2R_GetRule(uint32_t triggerId, int inIndex)
{
    return PushToInner(inIndex, &CInstOutput::L2R_GetRule, triggerId);
}

int CInstCustom::L2R_ReLink(uint32_t passId, int inIndex)
{
    return PushToInner(inIndex, &CInstOutput::L2R_ReLink, passId);
}

int CInstCustom::L2R_StreamInputChanged(uint32_t triggerId, short inIndex)
{
    // The index arrives as a short here, unlike in the other pushes, and widens to int in the
    // call.
    return PushToInner(inIndex, &CInstOutput::L2R_StreamInputChanged, triggerId);
}

void CInstCustom::L2R_BusReLink(CString name, uint32_t passId, int inIndex)
{
    PushToInner(inIndex, &CInstOutput::L2R_BusReLink, name, passId);
}

void CInstCustom::L2R_BusOffsetChange(int value, CString name, int inIndex)
{
    PushToInner(inIndex, &CInstOutput::L2R_BusOffsetChange, value, name);
}

void CInstCustom::L2R_GetWirelessOuts(CObArray* pList, uint32_t passId, int inIndex)
{
    PushToInner(inIndex, &CInstOutput::L2R_GetWirelessOuts, pList, passId);
}

int CInstCustom::L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y)
{
    CInstOutput* pOutput = InnerOutputFor(inIndex);
    // This push does not use PushToInner, because the template would answer 0 for a missing
    // output, while the empty answer for a cursor is -1. Keep the direct test if the forwarding is
    // ever made uniform.
    return pOutput ? pOutput->L2R_GetMouseCursor(passId, x, y) : -1;
}

void CInstCustom::L2R_ViewAreaChanged(uint32_t triggerId, int inIndex)
{
    PushToInner(inIndex, &CInstOutput::L2R_ViewAreaChanged, triggerId);
}

bool CInstCustom::L2R_AmIRunning(uint32_t triggerId, int inIndex)
{
    // A missing output counts as not running.
    return PushToInner(inIndex, &CInstOutput::L2R_AmIRunning, triggerId);
}

void CInstCustom::L2R_VoiceNew(int a, int b, int c, int d, int e, CInst* f, int inIndex)
{
    // The values keep their order; inIndex, the last parameter, is the one that is dropped.
    PushToInner(inIndex, &CInstOutput::L2R_VoiceNew, a, b, c, d, e, f);
}

void CInstCustom::L2R_VoiceAttack(int a, int b, int c, int d, int e, int inIndex)
{
    PushToInner(inIndex, &CInstOutput::L2R_VoiceAttack, a, b, c, d, e);
}

void CInstCustom::L2R_VoiceUpdate(int a, int b, int c, int d, int e, int inIndex)
{
    PushToInner(inIndex, &CInstOutput::L2R_VoiceUpdate, a, b, c, d, e);
}

void CInstCustom::L2R_VoiceRelease(int a, int b, int c, int d, int e, int inIndex)
{
    PushToInner(inIndex, &CInstOutput::L2R_VoiceRelease, a, b, c, d, e);
}

void CInstCustom::T_Event(CTimedEventBase* pEvent, int inIndex)
{
    // The event is neither copied nor deleted here, not even when there is no inner output to take
    // it.
    PushToInner(inIndex, &CInstOutput::T_Event, pEvent);
}

// ---- Pulls

float CInstCustom::R2L_GetFloat(uint32_t triggerId, int outIndex)
{
    // A bad index reads as 0.0f, the same as a real zero from inside.
    return PullFromInner(outIndex, &CInstInput::R2L_GetFloat, triggerId);
}

int CInstCustom::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetInt, triggerId);
}

CString CInstCustom::R2L_GetString(uint32_t triggerId, int outIndex, void* pContext)
{
    // The inner pull takes the trigger id alone, so pContext ends at the module boundary.
    return PullFromInner(outIndex, &CInstInput::R2L_GetString, triggerId);
}

Area* CInstCustom::R2L_GetArea(uint32_t triggerId, int outIndex)
{
    // This pull and the others that return a pointer give null when there is no inner input, so
    // the caller must test the result before using it.
    return PullFromInner(outIndex, &CInstInput::R2L_GetArea, triggerId);
}

ArgbColour* CInstCustom::R2L_GetColor(uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetColor, triggerId);
}

gfx::Pen* CInstCustom::R2L_GetPen(uint32_t triggerId, float scale, int outIndex)
{
    // The scale is passed on as it came; the module does not combine it with a zoom of its own.
    return PullFromInner(outIndex, &CInstInput::R2L_GetPen, triggerId, scale);
}

bool CInstCustom::R2L_GetBoolean(uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetBoolean, triggerId);
}

gfx::Font* CInstCustom::R2L_GetFont(uint32_t triggerId, float scale, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetFont, triggerId, scale);
}

CVQBitmap* CInstCustom::R2L_GetVQBitmap(uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetVQBitmap, triggerId);
}

gfx::StringFormat* CInstCustom::R2L_GetStringFormat(uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetStringFormat, triggerId);
}

Graph* CInstCustom::R2L_GetGraph(uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetGraph, triggerId);
}

CInstCustom* CInstCustom::R2L_GetInstCustom(uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetInstCustom, triggerId);
}

CBitmapArray* CInstCustom::R2L_GetBitmapArray(uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetBitmapArray, triggerId);
}

gfx::Bitmap* CInstCustom::R2L_GetBitmap(uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetBitmap, triggerId);
}

StringVector* CInstCustom::R2L_GetStringArray(uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetStringArray, triggerId);
}

IntVector* CInstCustom::R2L_GetIntArray(uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetIntArray, triggerId);
}

MemBuffer* CInstCustom::R2L_GetMem(uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetMem, triggerId);
}

MemBufferArray* CInstCustom::R2L_GetMemArray(uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetMemArray, triggerId);
}

FloatVector* CInstCustom::R2L_GetFloatArray(uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetFloatArray, triggerId);
}

CDatabase* CInstCustom::R2L_GetDataBase(uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetDataBase, triggerId);
}

ColourMatrix* CInstCustom::R2L_GetColourMatrix(uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetColourMatrix, triggerId);
}

void CInstCustom::R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex)
{
    // The offset is passed by reference through the template, so the inner walk works on the
    // caller's own counter. With no inner input the counter keeps its value.
    PullFromInner(outIndex, &CInstInput::R2L_AllocateOffsets, passId, offset);
}

void CInstCustom::R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int outIndex)
{
    // The inner walk writes to the same code buffer and moves the caller's writePos. With no inner
    // input no byte is written and writePos stays where it was, which agrees with the size of 0
    // from R2L_GetCodeSize for the same index.
    PullFromInner(outIndex, &CInstInput::R2L_Compile, passId, value, section, pCode, writePos);
}

int CInstCustom::R2L_GetCodeSize(uint32_t passId, int section, int outIndex)
{
    // Must agree with R2L_Compile for the same output and section: a missing input counts 0 bytes
    // here and writes none there.
    return PullFromInner(outIndex, &CInstInput::R2L_GetCodeSize, passId, section);
}

void CInstCustom::R2L_MarkStream(uint32_t passId, int value, int outIndex)
{
    PullFromInner(outIndex, &CInstInput::R2L_MarkStream, passId, value);
}

void CInstCustom::R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex)
{
    PullFromInner(outIndex, &CInstInput::R2L_InitData, passId, pContext);
}

void* CInstCustom::R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int outIndex)
{
    // The inner input answers nothing; neither does the module.
    PullFromInner(outIndex, &CInstInput::R2L_InitSound, passId, pProcess, value);
    return nullptr;
}

int CInstCustom::R2L_GetOffset(int outIndex)
{
    // An answer of 0 may be a real offset or a missing inner input; the two look alike to the
    // caller.
    return PullFromInner(outIndex, &CInstInput::R2L_GetOffset);
}

void CInstCustom::R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int outIndex)
{
    // The inner method has another name, CollectCompileInsts, and takes the pass id before the
    // list.
    PullFromInner(outIndex, &CInstInput::CollectCompileInsts, passId, pList);
}

void CInstCustom::R2L_SetCapture(uint32_t triggerId, CLink* pRequester, int outIndex)
{
    // The requesting link is not passed on; the inner input gets the trigger id alone.
    PullFromInner(outIndex, &CInstInput::R2L_SetCapture, triggerId);
}

void CInstCustom::R2L_ReleaseCapture(uint32_t triggerId, int outIndex)
{
    PullFromInner(outIndex, &CInstInput::R2L_ReleaseCapture, triggerId);
}

void CInstCustom::R2L_Invalidate(uint32_t triggerId, int outIndex)
{
    PullFromInner(outIndex, &CInstInput::R2L_Invalidate, triggerId);
}

void CInstCustom::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex)
{
    PullFromInner(outIndex, &CInstInput::R2L_InvalidateArea, triggerId, pArea);
}

int CInstCustom::R2L_PresetChange(float value, CInst* pSource, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_PresetChange, value, pSource);
}

bool CInstCustom::R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex)
{
    // The inner method is QueryWndArea. It fills the four values through the caller's pointers.
    // When there is no inner input the result is false and none of the four is written, so test
    // the result before reading them.
    return PullFromInner(outIndex, &CInstInput::QueryWndArea, triggerId, pX, pY, pW, pH);
}

Area* CInstCustom::R2L_GetViewArea(uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_GetViewArea, triggerId);
}

void CInstCustom::R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset, int outIndex)
{
    // The named form of R2L_AllocateOffsets: here too the caller's offset is the variable that the
    // inner walk sees.
    PullFromInner(outIndex, &CInstInput::R2L_BusAllocateOffsets, name, passId, offset);
}

void CInstCustom::R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int outIndex)
{
    // As in R2L_Compile, buffer and write position belong to the caller and are shared with the
    // inner walk.
    PullFromInner(outIndex, &CInstInput::R2L_BusCompile, name, passId, value, section, pCode, writePos);
}

void CInstCustom::R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext, int outIndex)
{
    PullFromInner(outIndex, &CInstInput::R2L_BusInitData, name, passId, pContext);
}

void* CInstCustom::R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value, int outIndex)
{
    // The inner input answers nothing; neither does the module.
    PullFromInner(outIndex, &CInstInput::R2L_BusInitSound, name, passId, pProcess, value);
    return nullptr;
}

int CInstCustom::R2L_BusGetOffset(CString name, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_BusGetOffset, name);
}

float CInstCustom::R2L_BusGetFloat(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_BusGetFloat, name, triggerId);
}

int CInstCustom::R2L_BusGetInt(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_BusGetInt, name, triggerId);
}

CString CInstCustom::R2L_BusGetString(CString name, uint32_t triggerId, int outIndex)
{
    // Gives an empty string when there is no inner input.
    return PullFromInner(outIndex, &CInstInput::R2L_BusGetString, name, triggerId);
}

Area* CInstCustom::R2L_BusGetArea(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_BusGetArea, name, triggerId);
}

ArgbColour* CInstCustom::R2L_BusGetColor(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_BusGetColor, name, triggerId);
}

Graph* CInstCustom::R2L_BusGetGraph(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_BusGetGraph, name, triggerId);
}

gfx::Pen* CInstCustom::R2L_BusGetPen(CString name, uint32_t triggerId, float scale, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_BusGetPen, name, triggerId, scale);
}

FloatVector* CInstCustom::R2L_BusGetFloatArray(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_BusGetFloatArray, name, triggerId);
}

IntVector* CInstCustom::R2L_BusGetIntArray(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_BusGetIntArray, name, triggerId);
}

StringVector* CInstCustom::R2L_BusGetStringArray(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_BusGetStringArray, name, triggerId);
}

void CInstCustom::R2L_BusSetInOutType(CString name, uint32_t passId, int type, int outIndex)
{
    PullFromInner(outIndex, &CInstInput::R2L_BusSetInOutType, name, passId, type);
}

ColourMatrix* CInstCustom::R2L_BusGetColourMatrix(CString name, uint32_t triggerId, int outIndex)
{
    return PullFromInner(outIndex, &CInstInput::R2L_BusGetColourMatrix, name, triggerId);
}

void CInstCustom::R2L_BusAllocateOffsets2(CString name, uint32_t passId, CObArray* pList, int outIndex)
{
    // This walk is asked of the links and not of the input, so PullFromInner does not fit and the
    // helper visits each link of the input in turn. All of them add to the one list under the one
    // pass id.
    if (CInstInput* pInput = InnerInputFor(outIndex))
        BusAllocateOffsets2Through(pInput, name, passId, pList);
}

void CInstCustom::R2L_BusGetNames(uint32_t passId, CStringArray* pNames, int outIndex)
{
    // The names go to the caller's array; a missing inner input leaves it as it was.
    PullFromInner(outIndex, &CInstInput::R2L_BusGetNames, passId, pNames);
}

bool CInstCustom::R2L_GetVstCanDo(uint32_t triggerId, CString capability, int outIndex)
{
    // A missing inner input answers false, so the capability counts as not supported.
    return PullFromInner(outIndex, &CInstInput::R2L_GetVstCanDo, triggerId, capability);
}
