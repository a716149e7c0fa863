// Multiplexer and Selector: the pulls beyond the values (pens, fonts,
// bitmaps, views, capture, invalidation, presets, bus members), the bus
// stream passes, and the pushes (view, mouse, voice, MIDI, timed events,
// bus compile collection) routed by the selection.
#include "components/data/InstRouteSelect.h"

#include "catalogue/ConnType.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"

// ---- CInstMultiplexer: pulls through the selected output only

#define MUX_PULL(Empty, Call)                       \
    if (!IsSelected(triggerId, outIndex))           \
        return Empty;                               \
    return Data()->Call

// Asks for the selection with the caller's own triggerId before touching the data input, so an
// unselected output costs the index lookup but nothing is pulled from upstream. With output 1
// selected, a call for output 0 ends with nullptr and a call for output 1 returns the data input's
// pen. The other pointer pulls below follow the same pattern, so callers must expect null from
// them.
gfx::Pen* CInstMultiplexer::R2L_GetPen(uint32_t triggerId, float scale, int outIndex)
{
    MUX_PULL(nullptr, R2L_GetPen(triggerId, scale));
}
gfx::Font* CInstMultiplexer::R2L_GetFont(uint32_t triggerId, float scale, int outIndex)
{
    MUX_PULL(nullptr, R2L_GetFont(triggerId, scale));
}
PointArray* CInstMultiplexer::R2L_GetPointArray(uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_GetPointArray(triggerId));
}
CVQBitmap* CInstMultiplexer::R2L_GetVQBitmap(uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_GetVQBitmap(triggerId));
}
gfx::StringFormat* CInstMultiplexer::R2L_GetStringFormat(uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_GetStringFormat(triggerId));
}
CBitmapArray* CInstMultiplexer::R2L_GetBitmapArray(uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_GetBitmapArray(triggerId));
}
gfx::Bitmap* CInstMultiplexer::R2L_GetBitmap(uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_GetBitmap(triggerId));
}
// The macro expands to an if with its return followed by a second return, so it has to be the
// whole body of the method. Placed under an unbraced if, only its first statement would be
// guarded.
MemBuffer* CInstMultiplexer::R2L_GetMem(uint32_t triggerId, int outIndex) { MUX_PULL(nullptr, R2L_GetMem(triggerId)); }
MemBufferArray* CInstMultiplexer::R2L_GetMemArray(uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_GetMemArray(triggerId));
}
ColourMatrix* CInstMultiplexer::R2L_GetColourMatrix(uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_GetColourMatrix(triggerId));
}
Area* CInstMultiplexer::R2L_GetViewArea(uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_GetViewArea(triggerId));
}
// For an unselected output the answer is false and the four float targets are left unwritten, so a
// caller may read them only after true. The connector's method has a different name from the
// instance's, QueryWndArea.
bool CInstMultiplexer::R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int outIndex)
{
    MUX_PULL(false, QueryWndArea(triggerId, pX, pY, pW, pH));
}
// Bus member pulls pass the same test as the plain ones: the member name is handed on unchanged
// and plays no part in choosing the output.
Area* CInstMultiplexer::R2L_BusGetArea(CString name, uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_BusGetArea(name, triggerId));
}
ArgbColour* CInstMultiplexer::R2L_BusGetColor(CString name, uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_BusGetColor(name, triggerId));
}
gfx::Pen* CInstMultiplexer::R2L_BusGetPen(CString name, uint32_t triggerId, float scale, int outIndex)
{
    MUX_PULL(nullptr, R2L_BusGetPen(name, triggerId, scale));
}
IntVector* CInstMultiplexer::R2L_BusGetIntArray(CString name, uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_BusGetIntArray(name, triggerId));
}
StringVector* CInstMultiplexer::R2L_BusGetStringArray(CString name, uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_BusGetStringArray(name, triggerId));
}
ColourMatrix* CInstMultiplexer::R2L_BusGetColourMatrix(CString name, uint32_t triggerId, int outIndex)
{
    MUX_PULL(nullptr, R2L_BusGetColourMatrix(name, triggerId));
}

#undef MUX_PULL

// The requesting link is dropped here, since the data input's own call takes just the trigger id.
// A request from an unselected output has no effect.
void CInstMultiplexer::R2L_SetCapture(uint32_t triggerId, CLink*, int outIndex)
{
    if (IsSelected(triggerId, outIndex))
        Data()->R2L_SetCapture(triggerId);
}

// Leaves out the IsSelected test that R2L_SetCapture makes. If output 0 took the capture and the
// index then moved to 1, a release coming from output 0 would fail that test and the capture would
// stay held upstream.
void CInstMultiplexer::R2L_ReleaseCapture(uint32_t triggerId, int)
{
    Data()->R2L_ReleaseCapture(triggerId);
}

// Drawing leaves through the selected output alone, so a redraw request from another output
// concerns nothing drawn through this box and is dropped.
void CInstMultiplexer::R2L_Invalidate(uint32_t triggerId, int outIndex)
{
    if (IsSelected(triggerId, outIndex))
        Data()->R2L_Invalidate(triggerId);
}

void CInstMultiplexer::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int outIndex)
{
    if (IsSelected(triggerId, outIndex))
        Data()->R2L_InvalidateArea(triggerId, pArea);
}

// The signature carries no pass or trigger id, so a fresh one is made for the index lookup. An
// unselected output answers 0 without asking upstream.
int CInstMultiplexer::R2L_PresetChange(float value, CInst* pSource, int outIndex)
{
    return IsSelected(NewTriggerId(), outIndex) ? Data()->R2L_PresetChange(value, pSource) : 0;
}

// Just the selected output may set a member's type upstream; the other outputs are ignored, so
// they cannot compete over one data input.
void CInstMultiplexer::R2L_BusSetInOutType(CString name, uint32_t passId, int type, int outIndex)
{
    if (IsSelected(passId, outIndex))
        Data()->R2L_BusSetInOutType(name, passId, type);
}

// ---- CInstMultiplexer: bus stream passes, whatever the selection

void CInstMultiplexer::R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset, int)
{
    // No selection test and no pass stamp here: with three linked outputs the data input can be
    // asked three times in one pass, each time with the same passId and the caller's running
    // offset.
    Data()->R2L_BusAllocateOffsets(name, passId, offset);
}

// Adds no code of its own. Code for a bus member comes from upstream, and writePos moves just as
// far as the data input moves it.
void CInstMultiplexer::R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode,
                                      int& writePos, int)
{
    Data()->R2L_BusCompile(name, passId, value, section, pCode, writePos);
}

void CInstMultiplexer::R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext, int)
{
    Data()->R2L_BusInitData(name, passId, pContext);
}

void* CInstMultiplexer::R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value, int)
{
    Data()->R2L_BusInitSound(name, passId, pProcess, value);
    // The data input's result is not handed on; the caller gets null whatever upstream answered.
    return nullptr;
}

// Must come from the same connector that R2L_BusAllocateOffsets and R2L_BusCompile use, otherwise
// a reader downstream would address a place that was not the one allocated and filled.
int CInstMultiplexer::R2L_BusGetOffset(CString name, int)
{
    return Data()->R2L_BusGetOffset(name);
}

void CInstMultiplexer::R2L_BusAllocateOffsets2(CString name, uint32_t passId, CObArray* pList, int)
{
    // The walk below goes out on both sides of the box and can lead back here, so the stamp is
    // taken before it starts. A repeated call with the same passId ends at this point.
    if (!StoreIfChanged(passId, m_collectPass))
        return;
    Data()->BusCollectCompileInsts(name, passId, pList);
    // Visits the outputs one by one, the spare included, whatever the index says: with three
    // outputs, j runs 0, 1, 2. The qualified call uses the base class lookup and bypasses this
    // class's own GetOutputAt override.
    for (int j = 0; j < GetOutputCount(); j++)
        CInst::GetOutputAt(short(j))->L2R_BusGetCompileInsts(name, passId, pList);
}

// ---- CInstMultiplexer: pushes leave through the selected output

void CInstMultiplexer::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                                int, void* pContext, const Area* pClip)
{
    // Route is used without a null test here and in the pushes below. That relies on SelectOutput
    // giving the index of an existing output, which holds with just the spare present because the
    // index is then 0.
    Route(passId)->L2R_Draw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

bool CInstMultiplexer::L2R_HitTest(int flag, uint32_t passId, float x, float y, int)
{
    // Takes the route in the same way as L2R_Draw, so as long as the index stays put, a hit is
    // looked for behind the same output that was drawn.
    return Route(passId)->L2R_HitTest(flag, passId, x, y);
}

void CInstMultiplexer::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int)
{
    Route(passId)->L2R_Mouse(passId, pEvent);
}

int CInstMultiplexer::L2R_GetMouseCursor(uint32_t passId, int, float x, float y)
{
    return Route(passId)->L2R_GetMouseCursor(passId, x, y);
}

void CInstMultiplexer::L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int)
{
    // Collects elements behind the selected output only, so the resulting list depends on the
    // index at the time of the call and goes stale when the index changes.
    Route(passId)->L2R_GetGuiInsts(pList, passId);
}

void CInstMultiplexer::L2R_GetWirelessOuts(CObArray* pList, uint32_t passId, int)
{
    Route(passId)->L2R_GetWirelessOuts(pList, passId);
}

void CInstMultiplexer::L2R_ViewAreaChanged(uint32_t triggerId, int)
{
    Route(triggerId)->L2R_ViewAreaChanged(triggerId);
}

void CInstMultiplexer::L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int)
{
    Route(triggerId)->L2R_MidiEvent(triggerId, pMessage);
}

// Voice calls carry no id, so each of the four makes a fresh one and works out the route for
// itself; no route is remembered from one call to the next. The arguments a to f go on unchanged
// and in the same order.
void CInstMultiplexer::L2R_VoiceNew(int a, int b, int c, int d, int e, CInst* f, int)
{
    Route(NewTriggerId())->L2R_VoiceNew(a, b, c, d, e, f);
}

void CInstMultiplexer::L2R_VoiceAttack(int a, int b, int c, int d, int e, int)
{
    Route(NewTriggerId())->L2R_VoiceAttack(a, b, c, d, e);
}

void CInstMultiplexer::L2R_VoiceUpdate(int a, int b, int c, int d, int e, int)
{
    Route(NewTriggerId())->L2R_VoiceUpdate(a, b, c, d, e);
}

void CInstMultiplexer::L2R_VoiceRelease(int a, int b, int c, int d, int e, int)
{
    Route(NewTriggerId())->L2R_VoiceRelease(a, b, c, d, e);
}

void CInstMultiplexer::L2R_BusGetCompileInsts(CString name, CObArray* pList, uint32_t passId, int)
{
    // Narrower than R2L_BusAllocateOffsets2, which visits the outputs in turn: a collection
    // arriving from the left follows the selected route alone. Note the swapped order, since this
    // method takes the list before the pass id and the connector takes it after.
    Route(passId)->L2R_BusGetCompileInsts(name, passId, pList);
}

void CInstMultiplexer::T_Event(CTimedEventBase* pEvent, int inIndex)
{
    // The route is worked out before the input is checked, so an event at the index input still
    // brings the selection up to date although the event itself goes no further. Moving this line
    // inside the if would lose that.
    CInstOutput* pRoute = Route(NewTriggerId());
    if (inIndex == 1)
        pRoute->T_Event(pEvent);
}

// ---- CInstNSelIn: pulls answered by the selected input

#define SEL_PULL(Call) return Selected(triggerId)->Call

// Selected adds 1 to the selection because input 0 is the index: selection 2 pulls from input 3.
// The output index is ignored, as there is a single output to answer for. Unlike the Multiplexer's
// pulls there is no default here; whatever the chosen connector answers is returned, also when it
// is the spare.
gfx::Pen* CInstNSelIn::R2L_GetPen(uint32_t triggerId, float scale, int) { SEL_PULL(R2L_GetPen(triggerId, scale)); }
gfx::Font* CInstNSelIn::R2L_GetFont(uint32_t triggerId, float scale, int) { SEL_PULL(R2L_GetFont(triggerId, scale)); }
PointArray* CInstNSelIn::R2L_GetPointArray(uint32_t triggerId, int) { SEL_PULL(R2L_GetPointArray(triggerId)); }
CVQBitmap* CInstNSelIn::R2L_GetVQBitmap(uint32_t triggerId, int) { SEL_PULL(R2L_GetVQBitmap(triggerId)); }
gfx::StringFormat* CInstNSelIn::R2L_GetStringFormat(uint32_t triggerId, int)
{
    SEL_PULL(R2L_GetStringFormat(triggerId));
}
CBitmapArray* CInstNSelIn::R2L_GetBitmapArray(uint32_t triggerId, int) { SEL_PULL(R2L_GetBitmapArray(triggerId)); }
gfx::Bitmap* CInstNSelIn::R2L_GetBitmap(uint32_t triggerId, int) { SEL_PULL(R2L_GetBitmap(triggerId)); }
MemBuffer* CInstNSelIn::R2L_GetMem(uint32_t triggerId, int) { SEL_PULL(R2L_GetMem(triggerId)); }
MemBufferArray* CInstNSelIn::R2L_GetMemArray(uint32_t triggerId, int) { SEL_PULL(R2L_GetMemArray(triggerId)); }
ColourMatrix* CInstNSelIn::R2L_GetColourMatrix(uint32_t triggerId, int) { SEL_PULL(R2L_GetColourMatrix(triggerId)); }
Area* CInstNSelIn::R2L_GetViewArea(uint32_t triggerId, int) { SEL_PULL(R2L_GetViewArea(triggerId)); }
bool CInstNSelIn::R2L_GetWndArea(uint32_t triggerId, float* pX, float* pY, float* pW, float* pH, int)
{
    // The selected input fills the four floats and its result says whether they count; nothing is
    // preset here.
    SEL_PULL(QueryWndArea(triggerId, pX, pY, pW, pH));
}
Area* CInstNSelIn::R2L_BusGetArea(CString name, uint32_t triggerId, int) { SEL_PULL(R2L_BusGetArea(name, triggerId)); }
ArgbColour* CInstNSelIn::R2L_BusGetColor(CString name, uint32_t triggerId, int)
{
    SEL_PULL(R2L_BusGetColor(name, triggerId));
}
gfx::Pen* CInstNSelIn::R2L_BusGetPen(CString name, uint32_t triggerId, float scale, int)
{
    SEL_PULL(R2L_BusGetPen(name, triggerId, scale));
}
IntVector* CInstNSelIn::R2L_BusGetIntArray(CString name, uint32_t triggerId, int)
{
    SEL_PULL(R2L_BusGetIntArray(name, triggerId));
}
StringVector* CInstNSelIn::R2L_BusGetStringArray(CString name, uint32_t triggerId, int)
{
    SEL_PULL(R2L_BusGetStringArray(name, triggerId));
}
ColourMatrix* CInstNSelIn::R2L_BusGetColourMatrix(CString name, uint32_t triggerId, int)
{
    SEL_PULL(R2L_BusGetColourMatrix(name, triggerId));
}

#undef SEL_PULL

void CInstNSelIn::R2L_SetCapture(uint32_t triggerId, CLink*, int)
{
    Selected(triggerId)->R2L_SetCapture(triggerId);
}

void CInstNSelIn::R2L_ReleaseCapture(uint32_t triggerId, int)
{
    Selected(triggerId)->R2L_ReleaseCapture(triggerId);
}

void CInstNSelIn::R2L_Invalidate(uint32_t triggerId, int)
{
    // Goes to the input whose pushes PassedOn lets through, so the request reaches the source that
    // is currently drawn through this box.
    Selected(triggerId)->R2L_Invalidate(triggerId);
}

void CInstNSelIn::R2L_InvalidateArea(uint32_t triggerId, const Area* pArea, int)
{
    Selected(triggerId)->R2L_InvalidateArea(triggerId, pArea);
}

int CInstNSelIn::R2L_PresetChange(float value, CInst* pSource, int)
{
    // No id arrives with a preset change, so the index is read under a fresh one. The selected
    // input's answer is returned as it is.
    return Selected(NewTriggerId())->R2L_PresetChange(value, pSource);
}

void CInstNSelIn::R2L_BusSetInOutType(CString name, uint32_t passId, int type, int)
{
    Selected(passId)->R2L_BusSetInOutType(name, passId, type);
}

// ---- CInstNSelIn: bus stream passes

void CInstNSelIn::R2L_BusGetNames(uint32_t passId, CStringArray* pNames, int)
{
    // Starts at 1 to skip the index input. With four inputs (the index, two data inputs and the
    // spare), i runs 1, 2, 3. The inputs add to one shared list, so the output side sees names
    // from unselected inputs too, and no duplicates are removed here.
    for (int i = 1; i < GetInputCount(); i++)
        CInst::GetInputConnector(i)->R2L_BusGetNames(passId, pNames);
}

void CInstNSelIn::R2L_BusAllocateOffsets(CString name, uint32_t passId, int& offset, int)
{
    // The same running offset is handed to the inputs in order, so each continues where the one
    // before stopped. If input 1 moves it from 8 to 12, input 2 starts at 12. Unselected inputs
    // get their places as well, which keeps them apart from the selected one.
    for (int i = 1; i < GetInputCount(); i++)
        CInst::GetInputConnector(i)->R2L_BusAllocateOffsets(name, passId, offset);
}

void CInstNSelIn::R2L_BusCompile(CString name, uint32_t passId, int value, int section, uint8_t* pCode, int& writePos,
                                 int)
{
    // Reads the index under a fresh trigger id rather than passId, just as R2L_BusGetOffset does,
    // which has no pass id to use. The two have to settle on the same input: code from one input
    // combined with the offset of another would read the wrong place.
    Selected(NewTriggerId())->R2L_BusCompile(name, passId, value, section, pCode, writePos);
}

void CInstNSelIn::R2L_BusInitData(CString name, uint32_t passId, StreamInitContext* pContext, int)
{
    // Covers the same inputs as R2L_BusAllocateOffsets, so a place given out there also gets its
    // initial data, whether or not its input is selected.
    for (int i = 1; i < GetInputCount(); i++)
        CInst::GetInputConnector(i)->R2L_BusInitData(name, passId, pContext);
}

void* CInstNSelIn::R2L_BusInitSound(CString name, uint32_t passId, CSoundProcess* pProcess, int value, int)
{
    for (int i = 1; i < GetInputCount(); i++)
        CInst::GetInputConnector(i)->R2L_BusInitSound(name, passId, pProcess, value);
    // The inputs are asked for what the call sets up, not for its result; several answers could
    // not be returned as one, and the caller gets null.
    return nullptr;
}

int CInstNSelIn::R2L_BusGetOffset(CString name, int)
{
    return Selected(NewTriggerId())->R2L_BusGetOffset(name);
}

void CInstNSelIn::R2L_BusAllocateOffsets2(CString name, uint32_t passId, CObArray* pList, int)
{
    // Shares the purpose of the Multiplexer's stamp: the walk runs out through the data inputs and
    // the output and may return here, so the pass is recorded first and a repeat ends at once.
    if (!StoreIfChanged(passId, m_collectPass))
        return;
    for (int i = 1; i < GetInputCount(); i++)
        CInst::GetInputConnector(i)->BusCollectCompileInsts(name, passId, pList);
    // Follows the loop and runs once, since the inputs share this one output.
    CInst::GetOutputAt(0)->L2R_BusGetCompileInsts(name, passId, pList);
}

// ---- CInstNSelIn: pushes from the selected data input only

CInstOutput* CInstNSelIn::PassedOn(uint32_t passId, int inIndex)
{
    // With selection 1, a push at input 2 gets output 0, while pushes at inputs 1 and 3 get null.
    // Input 0 never matches, because the selection is at least 0 and the sum at least 1. The index
    // is read even for a push that ends here. Callers must test the result before use.
    return inIndex == SelectInput(passId) + 1 ? CInst::GetOutputAt(0) : nullptr;
}

void CInstNSelIn::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                           int inIndex, void* pContext, const Area* pClip)
{
    if (CInstOutput* pOutput = PassedOn(passId, inIndex))
        pOutput->L2R_Draw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

bool CInstNSelIn::L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex)
{
    CInstOutput* pOutput = PassedOn(passId, inIndex);
    // A push that ends here counts as a miss, so elements behind the output cannot be hit through
    // an unselected input.
    return pOutput ? pOutput->L2R_HitTest(flag, passId, x, y) : false;
}

void CInstNSelIn::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex)
{
    if (CInstOutput* pOutput = PassedOn(passId, inIndex))
        pOutput->L2R_Mouse(passId, pEvent);
}

int CInstNSelIn::L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y)
{
    CInstOutput* pOutput = PassedOn(passId, inIndex);
    // Answers -1, not 0, when the push ends here; otherwise the output's own answer is passed
    // back.
    return pOutput ? pOutput->L2R_GetMouseCursor(passId, x, y) : -1;
}

void CInstNSelIn::L2R_GetGuiInsts(CObArray* pList, uint32_t passId, int inIndex)
{
    // An unselected input adds nothing to the list, so the elements behind the output are gathered
    // only by a walk that came through the selected input.
    if (CInstOutput* pOutput = PassedOn(passId, inIndex))
        pOutput->L2R_GetGuiInsts(pList, passId);
}

void CInstNSelIn::L2R_GetWirelessOuts(CObArray* pList, uint32_t passId, int inIndex)
{
    if (CInstOutput* pOutput = PassedOn(passId, inIndex))
        pOutput->L2R_GetWirelessOuts(pList, passId);
}

void CInstNSelIn::L2R_ViewAreaChanged(uint32_t triggerId, int inIndex)
{
    if (CInstOutput* pOutput = PassedOn(triggerId, inIndex))
        pOutput->L2R_ViewAreaChanged(triggerId);
}

void CInstNSelIn::L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int inIndex)
{
    if (CInstOutput* pOutput = PassedOn(triggerId, inIndex))
        pOutput->L2R_MidiEvent(triggerId, pMessage);
}

void CInstNSelIn::L2R_VoiceNew(int a, int b, int c, int d, int e, CInst* f, int inIndex)
{
    // As in the Multiplexer, the voice calls bring no id and each one reads the index anew under a
    // fresh one. A voice call from an unselected input is dropped.
    if (CInstOutput* pOutput = PassedOn(NewTriggerId(), inIndex))
        pOutput->L2R_VoiceNew(a, b, c, d, e, f);
}

void CInstNSelIn::L2R_VoiceAttack(int a, int b, int c, int d, int e, int inIndex)
{
    if (CInstOutput* pOutput = PassedOn(NewTriggerId(), inIndex))
        pOutput->L2R_VoiceAttack(a, b, c, d, e);
}

void CInstNSelIn::L2R_VoiceUpdate(int a, int b, int c, int d, int e, int inIndex)
{
    if (CInstOutput* pOutput = PassedOn(NewTriggerId(), inIndex))
        pOutput->L2R_VoiceUpdate(a, b, c, d, e);
}

void CInstNSelIn::L2R_VoiceRelease(int a, int b, int c, int d, int e, int inIndex)
{
    if (CInstOutput* pOutput = PassedOn(NewTriggerId(), inIndex))
        pOutput->L2R_VoiceRelease(a, b, c, d, e);
}

void CInstNSelIn::L2R_BusGetCompileInsts(CString name, CObArray* pList, uint32_t passId, int)
{
    // Skips PassedOn on purpose of coverage: R2L_BusAllocateOffsets2 collects from the unselected
    // inputs too, so a collection starting behind any of them must also reach the output side.
    CInst::GetOutputAt(0)->L2R_BusGetCompileInsts(name, passId, pList);
}

void CInstNSelIn::T_Event(CTimedEventBase* pEvent, int inIndex)
{
    // PassedOn does both jobs that the Multiplexer's T_Event keeps apart: it reads the index, also
    // for an event at input 0, and then rejects whatever did not come from the selected data
    // input.
    if (CInstOutput* pOutput = PassedOn(NewTriggerId(), inIndex))
        pOutput->T_Event(pEvent);
}
