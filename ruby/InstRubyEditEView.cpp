// The Ruby code component on front panels and in its editor: drawing on the
// views linked to its View inputs, the mouse there, and the colouring of its
// own code by the script's parse method.
#include "ruby/InstRubyEditE.h"

#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "core/Area.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Matrix.h"
#include "platform/graphics/Region.h"
#include "platform/window/Window.h"
#include "ruby/RubyApi.h"
#include "ruby/RubyLineFormat.h"
#include "ruby/RubySide.h"
#include "ruby/RubyView.h"
#include "ruby/RubyWorkItems.h"

#include <array>

namespace
{
// Bundles a call's arguments because rb_protect passes just one VALUE to its function. The
// argument array is only pointed to and must live until the call is over.
struct CScriptCall
{
    VALUE receiver;
    ID name;
    int argc;
    const VALUE* argv;
};

// Runs a script method so that a raised error ends here and does not jump through the C++ frames
// above. A non-zero state means it failed; the error then stays set in the interpreter, and the
// caller must report or clear it.
VALUE CallProtected(CScriptCall* pCall, int* pState)
{
    return rb_protect([](VALUE p) -> VALUE {
                          auto* c = reinterpret_cast<CScriptCall*>(p);
                          return rb_funcallv(c->receiver, c->name, c->argc, c->argv);
                      },
                      reinterpret_cast<VALUE>(pCall), pState);
}

// The script method of each mouse event kind (none for other kinds).
const char* MouseMethodName(int kind)
{
    // The event kind is the index into this list, so the order must follow the numbers of the
    // mouse kinds.
    static const std::array<const char*, 9> names = { "mouseLDown", "mouseLUp", "mouseLUpCaptured",
                                                      "mouseMove", "mouseMoveCaptured", "mouseRDown",
                                                      "mouseRUp", "mouseLDouble", "mouseRDouble" };
    return kind >= 0 && kind < int(names.size()) ? names[size_t(kind)] : nullptr;
}

struct CursorName
{
    const char* name;
    int cursor;
};

// Names are in lower case because L2R_GetMouseCursor lowers the script's answer before comparing.
// Several names may share a cursor, as the last three do.
const CursorName s_cursorNames[] = {
    { "ibeam", 1 }, { "pointer", 2 }, { "handpointer", 3 }, { "move", 4 }, { "pointeradd", 5 },
    { "pointerdel", 6 }, { "smallpointer", 7 }, { "resizeew", 8 }, { "resizens", 9 }, { "handopen", 10 },
    { "handclosed", 11 }, { "crosshair", 12 }, { "deny", 13 }, { "hidden", 14 }, { "none", 14 }, { "null", 14 },
};

// The surface settings a draw call puts back, whatever the script set.
class CSavedSurface
{
public:
    // The surface must not be null and must outlive this object, which keeps only the pointer.
    explicit CSavedSurface(gfx::Graphics* g)
        : m_g(g), m_smoothing(g->GetSmoothingMode()), m_hint(g->GetTextRenderingHint())
    {
        g->GetClip(&m_clip);
        g->GetTransform(&m_transform);
    }
    ~CSavedSurface()
    {
        // The transform goes back before the clip, so the clip is set under the same transform it
        // was read under.
        m_g->SetTransform(&m_transform);
        m_g->SetClip(&m_clip);
        m_g->SetSmoothingMode(m_smoothing);
        m_g->SetTextRenderingHint(m_hint);
    }
    // A copy would restore the same surface a second time, later than intended.
    CSavedSurface(const CSavedSurface&) = delete;
    CSavedSurface& operator=(const CSavedSurface&) = delete;

private:
    gfx::Graphics* m_g;
    gfx::Region m_clip;
    gfx::Matrix m_transform;
    gfx::SmoothingMode m_smoothing;
    gfx::TextRenderingHint m_hint;
};
}

// ---- Helpers

ScriptValue CInstRubyEditE::InputReference(int inIndex)
{
    // An input that is not there still gives a reference, with its index and an empty name.
    CInstInput* pInput = GetInputAt(short(inIndex));
    return ScriptValue::Connector(inIndex, pInput ? pInput->GetName() : CString());
}

// On false the caller's area is left untouched, so its contents must not be used.
bool CInstRubyEditE::InputViewArea(int inIndex, Area* pArea)
{
    if (inIndex < 0 || inIndex >= GetInputCount())
        return false;
    const Area* pFound = GetInputAt(short(inIndex))->R2L_GetViewArea(NewTriggerId());
    if (!pFound)
        return false;
    *pArea = *pFound;
    return true;
}

// ---- Drawing

void CInstRubyEditE::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                              int inIndex, void* pContext, const Area* pClip)
{
    if (pGraphics && inIndex >= 0 && inIndex < GetInputCount())
    {
        // Declared first in the block and so undone last. The surface is back to its old state
        // before the outputs draw on it below.
        const CSavedSurface saved(pGraphics);
        Area area;
        const bool hasArea = InputViewArea(inIndex, &area);
        {
            // The lock must be free again before the post, since RunDraw takes it on the
            // interpreter's thread and the two would otherwise block each other.
            std::lock_guard<std::mutex> lock(m_drawLock);
            m_drawScale = scale;
            m_drawGraphics = pGraphics;
            m_drawView[0] = originX;
            m_drawView[1] = originY;
            m_drawView[2] = hasArea ? area.width : 0.0f;
            m_drawView[3] = hasArea ? area.height : 0.0f;
        }
        // The script draws at its grid positions times the scale.
        if (originX != 0 || originY != 0)
            pGraphics->TranslateTransform(-originX, -originY, gfx::MatrixOrderPrepend);
        PostRubyEvent(std::make_shared<CTimedEventRunRubyDraw>(this, inIndex));
        // Waits for a RunDraw that is still under way, then takes the surface away. One that
        // starts later finds null and draws nothing.
        std::lock_guard<std::mutex> lock(m_drawLock);
        m_drawGraphics = nullptr;
    }
    for (int i = 0; i < GetOutputCount(); i++)
    {
        CInstOutput* pOutput = GetOutputAt(short(i));
        if (pOutput->GetType() == ConnView)
            pOutput->L2R_Draw(passId, pGraphics, originX, originY, scale, pContext, pClip);
    }
}

// The interpreter's side of L2R_Draw. The lock is held during the whole script call, which keeps
// the surface in place until the script is done with it.
void CInstRubyEditE::RunDraw(int inIndex)
{
    std::lock_guard<std::mutex> lock(m_drawLock);
    // A draw whose poster stopped waiting has no surface left to draw on.
    if (!m_drawGraphics || !m_pRuby || !m_pRuby->arraysMade)
        return;
    SetupInstanceVariables();
    const int arity = MethodArity("draw");
    // With this answer from MethodArity no call is made and no error is reported.
    if (arity == -999)
        return;
    RubyViewData data;
    data.graphics = m_drawGraphics;
    data.gridStep = m_drawScale;
    // The view's area in grid units: the origin is in pixels.
    data.x = m_drawScale != 0 ? m_drawView[0] / m_drawScale : 0.0f;
    // With an origin of 80 pixels and a scale of 8 the script sees 10. A scale of 0 gives 0 and
    // avoids the division. Width and height are passed on as the input gave them.
    data.y = m_drawScale != 0 ? m_drawView[1] / m_drawScale : 0.0f;
    data.width = m_drawView[2];
    data.height = m_drawView[3];
    VALUE view = RubyViewNew(data);
    const VALUE args[2] = { INT2FIX(inIndex), view };
    // A draw that takes one argument gets just the view; any other arity gets the input's index
    // and the view.
    CScriptCall call { m_pRuby->self, rb_intern("draw"), arity == 1 ? 1 : 2, arity == 1 ? &args[1] : args };
    int state = 0;
    CallProtected(&call, &state);
    // The script may have stored the view in a variable. Detaching it, after errors too, keeps
    // later use from reaching a surface that is no longer there.
    RubyViewDetach(view);
    RB_GC_GUARD(view);
    if (!state)
        return;
    // Only the first error is reported, so a draw that fails on each pass does not replace the
    // text already shown. Otherwise the error still has to be cleared, or it would stay set in the
    // interpreter.
    if (!m_off.load() && GetErrorText().IsEmpty())
    {
        ReportRubyError("draw");
        m_hasError = true;
        QueueRedraw();
    }
    else
        rb_set_errinfo(Qnil);
}

// ---- Hit test, cursor, mouse

bool CInstRubyEditE::L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex)
{
    // A hit in any linked view is enough; the script is asked only when there is none. From the
    // script, true or a non-zero integer is a hit, and any other answer, nil included, is a miss.
    for (int i = 0; i < GetOutputCount(); i++)
    {
        CInstOutput* pOutput = GetOutputAt(short(i));
        if (pOutput->GetType() == ConnView && pOutput->L2R_HitTest(flag, passId, x, y))
            return true;
    }
    const ScriptValue args[3] = { InputReference(inIndex), ScriptValue::Float(x), ScriptValue::Float(y) };
    const ScriptValue answer = PostCallMethod("isInMousePoint", 3, args);
    if (answer.type == ConnBoolean)
        return answer.b;
    return answer.type == ConnInt && answer.i != 0;
}

int CInstRubyEditE::L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y)
{
    // Runs opposite to the order in L2R_Draw: the last output is drawn on top, so it is asked
    // first. An answer of -1 passes the question on.
    for (int i = GetOutputCount() - 1; i >= 0; i--)
    {
        CInstOutput* pOutput = GetOutputAt(short(i));
        if (pOutput->GetType() != ConnView)
            continue;
        const int cursor = pOutput->L2R_GetMouseCursor(passId, x, y);
        if (cursor != -1)
            return cursor;
    }
    const ScriptValue args[3] = { InputReference(inIndex), ScriptValue::Float(x), ScriptValue::Float(y) };
    const ScriptValue answer = PostCallMethod("mouseCursor", 3, args);
    // An integer is used as the cursor number unchecked. A name is matched in any case, so
    // "HandPointer" gives 3, and an unknown name gives 0.
    if (answer.type == ConnInt)
        return answer.i;
    if (answer.type != ConnString)
        return 0;
    CString name = answer.text;
    name.MakeLower();
    for (const CursorName& entry : s_cursorNames)
        if (name == entry.name)
            return entry.cursor;
    return 0;
}

void CInstRubyEditE::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex)
{
    if (!pEvent)
        return;
    // Each linked view gets the event, even after one has marked it handled. Only the script's own
    // method is skipped in that case.
    for (int i = 0; i < GetOutputCount(); i++)
    {
        CInstOutput* pOutput = GetOutputAt(short(i));
        if (pOutput->GetType() == ConnView)
            pOutput->L2R_Mouse(passId, pEvent);
    }
    if (pEvent->m_handled)
        return;
    const int kind = pEvent->m_kind;
    // Comes before the hit test, because a move that has left the area would fail that test and
    // mouseLeave would never be called.
    if (kind == MouseMove || kind == MouseMoveCaptured)
        MouseEnterLeave(passId, pEvent->m_x, pEvent->m_y, inIndex);
    const char* pName = MouseMethodName(kind);
    if (!pName)
        return;
    // Captured events skip the hit test: a drag may end or go on outside the area, and the script
    // still has to hear of it.
    const bool captured = kind == MouseLUpCaptured || kind == MouseMoveCaptured;
    if (!captured && !L2R_HitTest(0, passId, pEvent->m_x, pEvent->m_y, inIndex))
        return;
    const ScriptValue args[3] = { InputReference(inIndex), ScriptValue::Float(pEvent->m_x),
                                  ScriptValue::Float(pEvent->m_y) };
    const ScriptValue answer = PostCallMethod(pName, 3, args);
    // Only the integer 1 marks the event as handled; true does not.
    if (answer.type == ConnInt && answer.i == 1)
        pEvent->m_handled = 1;
}

// Calls the script only when the pointer crosses the area's edge: five moves inside in a row give
// one mouseEnter. The flag belongs to the component, not to a single input.
void CInstRubyEditE::MouseEnterLeave(uint32_t /*passId*/, float x, float y, int inIndex)
{
    Area area;
    if (!InputViewArea(inIndex, &area))
        return;
    const bool inside = area.Contains(x, y);
    if (inside == m_mouseInside)
        return;
    m_mouseInside = inside;
    CSynth* pSynth = GetSynth();
    CRedrawTarget* pTarget = pSynth ? pSynth->GetSchematicWnd() : nullptr;
    if (inside && pTarget)
    {
        // Leaving the window leaves the view too: the window tells us.
        if (CWnd* pWindow = pTarget->GetWindow())
            pWindow->TrackMouseLeave();
    }
    const ScriptValue reference = InputReference(inIndex);
    PostCallMethod(inside ? "mouseEnter" : "mouseLeave", 1, &reference);
}

void CInstRubyEditE::L2R_ViewAreaChanged(uint32_t triggerId, int inIndex)
{
    Area area;
    // The script hears of the change only when the area is known, while the linked views below are
    // told in either case.
    if (InputViewArea(inIndex, &area))
    {
        const ScriptValue args[5] = { InputReference(inIndex), ScriptValue::Float(area.x), ScriptValue::Float(area.y),
                                      ScriptValue::Float(area.width), ScriptValue::Float(area.height) };
        PostCallMethod("viewSize", 5, args);
    }
    for (int i = 0; i < GetOutputCount(); i++)
    {
        CInstOutput* pOutput = GetOutputAt(short(i));
        if (pOutput->GetType() == ConnView)
            pOutput->L2R_ViewAreaChanged(triggerId);
    }
}

// ---- Colouring by parse

bool CInstRubyEditE::PostParseText(const CString& text, std::vector<LineColourRecord>* pLines)
{
    if (text.IsEmpty() || !pLines)
        return false;
    // The item collects the lines in a list of its own. If the post does not run to its end the
    // caller's list stays unchanged, and a late run cannot write into it.
    auto item = std::make_shared<CTimedEventRunRubyParseText>(this, text);
    if (PostRubyEvent(item) != RubyPostOutcome::Ran)
        return false;
    *pLines = item->TakeLines();
    return true;
}

// Runs the script's parse on the interpreter's thread. The LineFormat object writes straight into
// pLines, so the list must stay alive until the release below.
void CInstRubyEditE::CallParse(const CString& text, std::vector<LineColourRecord>* pLines)
{
    if (!m_pRuby || !RB_TYPE_P(m_pRuby->self, T_DATA))
        return;
    VALUE args[2] = { RubyStringFromText(text), RubyLineFormatNew(pLines) };
    CScriptCall call { m_pRuby->self, rb_intern("parse"), 2, args };
    int state = 0;
    CallProtected(&call, &state);
    // A LineFormat the script kept must not reach the list after the call.
    RubyLineFormatRelease(args[1]);
    // The guards keep both objects visible to the garbage collector up to here, even if the
    // compiler no longer needs the array.
    RB_GC_GUARD(args[0]);
    RB_GC_GUARD(args[1]);
    if (!state)
        return;
    // An error text that is already there is kept, and the new error is just cleared.
    if (GetErrorText().IsEmpty())
        ReportRubyError("parse");
    else
        rb_set_errinfo(Qnil);
}
