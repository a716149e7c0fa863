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

namespace
{

// The named compile collection through every link of an input.
void BusAllocateOffsets2Through(CInstInput* pInput, const CString& name, uint32_t passId, CObArray* pList)
{
    for (int i = 0; i < pInput->GetLinkCount(); i++)
        pInput->GetLink(i)->R2L_BusAllocateOffsets2(name, passId, pList);
}

}

// ---- CInstAllIn: pulls

float CInstAllIn::R2L_GetFloat(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetFloat");
    return pInput ? pInput->R2L_GetFloat(triggerId) : 0.0f;
}

int CInstAllIn::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetInt");
    return pInput ? pInput->R2L_GetInt(triggerId) : 0;
}

CString CInstAllIn::R2L_GetString(uint32_t triggerId, int outIndex, void* pContext)
{
    CInstInput* pInput = OuterInput("R2L_GetString");
    return pInput ? pInput->R2L_GetString(triggerId) : CString();
}

Area* CInstAllIn::R2L_GetArea(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetArea");
    return pInput ? pInput->R2L_GetArea(triggerId) : nullptr;
}

ArgbColour* CInstAllIn::R2L_GetColor(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetColor");
    return pInput ? pInput->R2L_GetColor(triggerId) : nullptr;
}

gfx::Pen* CInstAllIn::R2L_GetPen(uint32_t triggerId, float scale, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetPen");
    return pInput ? pInput->R2L_GetPen(triggerId, scale) : nullptr;
}

bool CInstAllIn::R2L_GetBoolean(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetBoolean");
    return pInput ? pInput->R2L_GetBoolean(triggerId) : false;
}

gfx::Font* CInstAllIn::R2L_GetFont(uint32_t triggerId, float scale, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetFont");
    return pInput ? pInput->R2L_GetFont(triggerId, scale) : nullptr;
}

CVQBitmap* CInstAllIn::R2L_GetVQBitmap(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetVQBitmap");
    return pInput ? pInput->R2L_GetVQBitmap(triggerId) : nullptr;
}

gfx::StringFormat* CInstAllIn::R2L_GetStringFormat(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetStringFormat");
    return pInput ? pInput->R2L_GetStringFormat(triggerId) : nullptr;
}

Graph* CInstAllIn::R2L_GetGraph(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetGraph");
    return pInput ? pInput->R2L_GetGraph(triggerId) : nullptr;
}

CInstCustom* CInstAllIn::R2L_GetInstCustom(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetInstCustom");
    return pInput ? pInput->R2L_GetInstCustom(triggerId) : nullptr;
}

CBitmapArray* CInstAllIn::R2L_GetBitmapArray(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetBitmapArray");
    return pInput ? pInput->R2L_GetBitmapArray(triggerId) : nullptr;
}

gfx::Bitmap* CInstAllIn::R2L_GetBitmap(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetBitmap");
    return pInput ? pInput->R2L_GetBitmap(triggerId) : nullptr;
}

StringVector* CInstAllIn::R2L_GetStringArray(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetStringArray");
    return pInput ? pInput->R2L_GetStringArray(triggerId) : nullptr;
}

IntVector* CInstAllIn::R2L_GetIntArray(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetIntArray");
    return pInput ? pInput->R2L_GetIntArray(triggerId) : nullptr;
}

MemBuffer* CInstAllIn::R2L_GetMem(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetMem");
    return pInput ? pInput->R2L_GetMem(triggerId) : nullptr;
}

MemBufferArray* CInstAllIn::R2L_GetMemArray(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetMemArray");
    return pInput ? pInput->R2L_GetMemArray(triggerId) : nullptr;
}

FloatVector* CInstAllIn::R2L_GetFloatArray(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetFloatArray");
    return pInput ? pInput->R2L_GetFloatArray(triggerId) : nullptr;
}

CDatabase* CInstAllIn::R2L_GetDataBase(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetDataBase");
    return pInput ? pInput->R2L_GetDataBase(triggerId) : nullptr;
}

ColourMatrix* CInstAllIn::R2L_GetColourMatrix(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetColourMatrix");
    return pInput ? pInput->R2L_GetColourMatrix(triggerId) : nullptr;
}

void CInstAllIn::R2L_AllocateOffsets(uint32_t passId, int& offset, int outIndex)
{
    if (CInstInput* pInput = OuterInput("R2L_AllocateOffsets"))
        pInput->R2L_AllocateOffsets(passId, offset);
}

void CInstAllIn::R2L_Compile(uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int outIndex)
{
    if (CInstInput* pInput = OuterInput("R2L_Compile"))
        pInput->R2L_Compile(passId, value, section, pCode, writePos);
}

void CInstAllIn::R2L_InitData(uint32_t passId, StreamInitContext* pContext, int outIndex)
{
    if (CInstInput* pInput = OuterInput("R2L_InitData"))
        pInput->R2L_InitData(passId, pContext);
}

void* CInstAllIn::R2L_InitSound(uint32_t passId, CSoundProcess* pProcess, int value, int outIndex)
{
    if (CInstInput* pInput = OuterInput("R2L_InitSound"))
    {
        pInput->R2L_InitSound(passId, pProcess, value);
        return nullptr;
    }
    return nullptr;
}

int CInstAllIn::R2L_GetOffset(int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetOffset");
    return pInput ? pInput->R2L_GetOffset() : 0;
}

void CInstAllIn::R2L_GetCompileInsts(CObArray* pList, uint32_t passId, int outIndex)
{
    if (CInstInput* pInput = OuterInput("R2L_GetCompileInsts"))
        pInput->CollectCompileInsts(passId, pList);
}

void CInstAllIn::R2L_SetCapture(uint32_t triggerId, CLink* pRequester, int outIndex)
{
    if (CInstInput* pInput = OuterInput("R2L_SetCapture"))
        pInput->R2L_SetCapture(triggerId);
}

void CInstAllIn::R2L_ReleaseCapture(uint32_t triggerId, int outIndex)
{
    if (CInstInput* pInput = OuterInput("R2L_ReleaseCapture"))
        pInput->R2L_ReleaseCapture(triggerId);
}

void CInstAllIn::R2L_Invalidate(uint32_t triggerId, int outIndex)
{
    if (CInstInput* pInput = OuterInput("R2L_Invalidate"))
        pInput->R2L_Invalidate(triggerId);
}

void CInstAllIn::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex)
{
    if (CInstInput* pInput = OuterInput("R2L_InvalidateArea"))
        pInput->R2L_InvalidateArea(triggerId, pArea);
}

int CInstAllIn::R2L_PresetChange(float value, int b, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_PresetChange");
    return pInput ? pInput->R2L_PresetChange(value, b) : 0;
}

bool CInstAllIn::R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetWndArea");
    return pInput ? pInput->QueryWndArea(triggerId, pX, pY, pW, pH) : false;
}

Area* CInstAllIn::R2L_GetViewArea(uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetViewArea");
    return pInput ? pInput->R2L_GetViewArea(triggerId) : nullptr;
}

void CInstAllIn::R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset, int outIndex)
{
    if (CInstInput* pInput = OuterInput("R2L_BusAllocateOffsets"))
        pInput->R2L_BusAllocateOffsets(name, passId, offset);
}

void CInstAllIn::R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode, int& writePos, int outIndex)
{
    if (CInstInput* pInput = OuterInput("R2L_BusCompile"))
        pInput->R2L_BusCompile(name, passId, value, section, pCode, writePos);
}

void CInstAllIn::R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext, int outIndex)
{
    if (CInstInput* pInput = OuterInput("R2L_BusInitData"))
        pInput->R2L_BusInitData(name, passId, pContext);
}

void* CInstAllIn::R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value, int outIndex)
{
    if (CInstInput* pInput = OuterInput("R2L_BusInitSound"))
    {
        pInput->R2L_BusInitSound(name, passId, pProcess, value);
        return nullptr;
    }
    return nullptr;
}

int CInstAllIn::R2L_BusGetOffset(CString name, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_BusGetOffset");
    return pInput ? pInput->R2L_BusGetOffset(name) : 0;
}

float CInstAllIn::R2L_BusGetFloat(CString name, uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_BusGetFloat");
    return pInput ? pInput->R2L_BusGetFloat(name, triggerId) : 0.0f;
}

int CInstAllIn::R2L_BusGetInt(CString name, uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_BusGetInt");
    return pInput ? pInput->R2L_BusGetInt(name, triggerId) : 0;
}

CString CInstAllIn::R2L_BusGetString(CString name, uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_BusGetString");
    return pInput ? pInput->R2L_BusGetString(name, triggerId) : CString();
}

Area* CInstAllIn::R2L_BusGetArea(CString name, uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_BusGetArea");
    return pInput ? pInput->R2L_BusGetArea(name, triggerId) : nullptr;
}

ArgbColour* CInstAllIn::R2L_BusGetColor(CString name, uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_BusGetColor");
    return pInput ? pInput->R2L_BusGetColor(name, triggerId) : nullptr;
}

Graph* CInstAllIn::R2L_BusGetGraph(CString name, uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_BusGetGraph");
    return pInput ? pInput->R2L_BusGetGraph(name, triggerId) : nullptr;
}

gfx::Pen* CInstAllIn::R2L_BusGetPen(CString name, uint32_t triggerId, float scale, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_BusGetPen");
    return pInput ? pInput->R2L_BusGetPen(name, triggerId, scale) : nullptr;
}

FloatVector* CInstAllIn::R2L_BusGetFloatArray(CString name, uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_BusGetFloatArray");
    return pInput ? pInput->R2L_BusGetFloatArray(name, triggerId) : nullptr;
}

IntVector* CInstAllIn::R2L_BusGetIntArray(CString name, uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_BusGetIntArray");
    return pInput ? pInput->R2L_BusGetIntArray(name, triggerId) : nullptr;
}

StringVector* CInstAllIn::R2L_BusGetStringArray(CString name, uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_BusGetStringArray");
    return pInput ? pInput->R2L_BusGetStringArray(name, triggerId) : nullptr;
}

void CInstAllIn::R2L_BusSetInOutType(CString name, uint32_t passId, int type, int outIndex)
{
    if (CInstInput* pInput = OuterInput("R2L_BusSetInOutType"))
        pInput->R2L_BusSetInOutType(name, passId, type);
}

ColourMatrix* CInstAllIn::R2L_BusGetColourMatrix(CString name, uint32_t triggerId, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_BusGetColourMatrix");
    return pInput ? pInput->R2L_BusGetColourMatrix(name, triggerId) : nullptr;
}

void CInstAllIn::R2L_BusAllocateOffsets2(CString name, uint32_t passId, CObArray* pList, int outIndex)
{
    if (CInstInput* pInput = OuterInput("R2L_BusAllocateOffsets2"))
        BusAllocateOffsets2Through(pInput, name, passId, pList);
}

void CInstAllIn::R2L_BusGetNames(uint32_t passId, CStringArray* pNames, int outIndex)
{
    if (CInstInput* pInput = OuterInput("R2L_BusGetNames"))
        pInput->R2L_BusGetNames(passId, pNames);
}

bool CInstAllIn::R2L_GetVstCanDo(uint32_t triggerId, CString capability, int outIndex)
{
    CInstInput* pInput = OuterInput("R2L_GetVstCanDo");
    return pInput ? pInput->R2L_GetVstCanDo(triggerId, capability) : false;
}

// ---- CInstAllOut: pushes

void CInstAllOut::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_TriggerId"))
        pOutput->L2R_TriggerId(triggerId);
}

void CInstAllOut::L2R_BusTriggerId(CString name, uint32_t triggerId, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_BusTriggerId"))
        pOutput->L2R_BusTriggerId(name, triggerId);
}

void CInstAllOut::L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_MidiEvent"))
        pOutput->L2R_MidiEvent(triggerId, pMessage);
}

void CInstAllOut::L2R_MidiAllNotesOff(uint32_t triggerId, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_MidiAllNotesOff"))
        pOutput->L2R_MidiAllNotesOff(triggerId);
}

void CInstAllOut::L2R_GetCompileInsts(CObArray* pList, uint32_t passId, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_GetCompileInsts"))
        pOutput->L2R_GetCompileInsts(passId, pList);
}

void CInstAllOut::L2R_BusGetCompileInsts(CString name, CObArray* pList, uint32_t passId, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_BusGetCompileInsts"))
        pOutput->L2R_BusGetCompileInsts(name, passId, pList);
}

void CInstAllOut::L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_GetGuiInsts"))
        pOutput->L2R_GetGuiInsts(pList, passId);
}

void CInstAllOut::L2R_GetPresetInsts(CObArray* pList, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_GetPresetInsts"))
        pOutput->L2R_GetPresetInsts(pList);
}

void CInstAllOut::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_Mouse"))
        pOutput->L2R_Mouse(passId, pEvent);
}

void CInstAllOut::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                  int inIndex, void* pContext, const Area* pClip)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_Draw"))
        pOutput->L2R_Draw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

bool CInstAllOut::L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex)
{
    CInstOutput* pOutput = OuterOutput("L2R_HitTest");
    return pOutput ? pOutput->L2R_HitTest(flag, passId, x, y) : false;
}

void CInstAllOut::L2R_SetVstParameter(uint32_t triggerId, int index, float value, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_SetVstParameter"))
        pOutput->L2R_SetVstParameter(triggerId, index, value);
}

int CInstAllOut::L2R_SetNProgs(int count, int inIndex)
{
    CInstOutput* pOutput = OuterOutput("L2R_SetNProgs");
    return pOutput ? pOutput->L2R_SetNProgs(count) : 0;
}

void CInstAllOut::L2R_SetCurrentProg(int a, int inIndex, int program)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_SetCurrentProg"))
        pOutput->L2R_SetCurrentProg(a, program);
}

void CInstAllOut::L2R_PresetUpdate(int value, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_PresetUpdate"))
        pOutput->L2R_PresetUpdate(value);
}

int CInstAllOut::L2R_SaveCurrentProg(int inIndex)
{
    CInstOutput* pOutput = OuterOutput("L2R_SaveCurrentProg");
    return pOutput ? pOutput->L2R_SaveCurrentProg() : 0;
}

void CInstAllOut::L2R_SetLock(bool lock, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_SetLock"))
        pOutput->L2R_SetLock(lock);
}

CObject* CInstAllOut::L2R_GetRule(uint32_t triggerId, int inIndex)
{
    CInstOutput* pOutput = OuterOutput("L2R_GetRule");
    return pOutput ? pOutput->L2R_GetRule(triggerId) : nullptr;
}

int CInstAllOut::L2R_ReLink(uint32_t passId, int inIndex)
{
    CInstOutput* pOutput = OuterOutput("L2R_ReLink");
    return pOutput ? pOutput->L2R_ReLink(passId) : 0;
}

int CInstAllOut::L2R_StreamInputChanged(uint32_t triggerId, short inIndex)
{
    CInstOutput* pOutput = OuterOutput("L2R_StreamInputChanged");
    return pOutput ? pOutput->L2R_StreamInputChanged(triggerId) : 0;
}

void CInstAllOut::L2R_BusReLink(CString name, uint32_t passId, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_BusReLink"))
        pOutput->L2R_BusReLink(name, passId);
}

void CInstAllOut::L2R_BusOffsetChange(int value, CString name, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_BusOffsetChange"))
        pOutput->L2R_BusOffsetChange(value, name);
}

void CInstAllOut::L2R_GetWirelessOuts(CObArray* pList, uint32_t passId, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_GetWirelessOuts"))
        pOutput->L2R_GetWirelessOuts(pList, passId);
}

int CInstAllOut::L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y)
{
    CInstOutput* pOutput = OuterOutput("L2R_GetMouseCursor");
    return pOutput ? pOutput->L2R_GetMouseCursor(passId, x, y) : -1;
}

void CInstAllOut::L2R_ViewAreaChanged(uint32_t triggerId, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_ViewAreaChanged"))
        pOutput->L2R_ViewAreaChanged(triggerId);
}

void CInstAllOut::L2R_VoiceNew(int a, int b, int c, int d, int e, int f, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_VoiceNew"))
        pOutput->L2R_VoiceNew(a, b, c, d, e, f);
}

void CInstAllOut::L2R_VoiceAttack(int a, int b, int c, int d, int e, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_VoiceAttack"))
        pOutput->L2R_VoiceAttack(a, b, c, d, e);
}

void CInstAllOut::L2R_VoiceUpdate(int a, int b, int c, int d, int e, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_VoiceUpdate"))
        pOutput->L2R_VoiceUpdate(a, b, c, d, e);
}

void CInstAllOut::L2R_VoiceRelease(int a, int b, int c, int d, int e, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("L2R_VoiceRelease"))
        pOutput->L2R_VoiceRelease(a, b, c, d, e);
}

void CInstAllOut::T_Event(CTimedEventBase* pEvent, int inIndex)
{
    if (CInstOutput* pOutput = OuterOutput("T_Event"))
        pOutput->T_Event(pEvent);
}

// Once per pass: an id seen before is not passed on again.
int CInstAllOut::L2R_RelinkInLinksChanged(uint32_t passId, int /*inIndex*/)
{
    if (passId == m_passId)
        return 0;
    m_passId = passId;
    CInstOutput* pOutput = OuterOutput("L2R_RelinkInLinksChanged");
    return pOutput ? pOutput->L2R_RelinkInLinksChanged(passId) : 0;
}

bool CInstAllOut::L2R_AmIRunning(uint32_t triggerId, int /*inIndex*/)
{
    if (triggerId == m_passId)
        return false;
    m_passId = triggerId;
    CInstOutput* pOutput = OuterOutput("L2R_AmIRunning");
    return pOutput ? pOutput->L2R_AmIRunning(triggerId) : false;
}

// The outer output has nothing to do with it; only the guard applies.
void CInstAllOut::L2R_Notify(int /*a*/, int /*b*/, int /*c*/, int /*d*/)
{
    OuterOutput("L2R_Notify");
}
