// Mouse components: hot spots, buttons, moves, hover, capture, cursor and
// key state.
#include "components/gui/InstMouseEvents.h"

#include "audio/Synth.h"
#include "components/gui/DrawSupport.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "platform/crt/CrtNumber.h"
#include "platform/window/KeyState.h"
#include "platform/window/Pointer.h"
#include "platform/window/Window.h"

#include <cctype>

// All four edges count as inside: with x 2 and width 3, both 2 and 5 are accepted. Two areas that
// touch therefore both claim the shared edge, and an area of zero size still contains its corner
// point.
bool AreaContainsInclusive(const Area& area, float x, float y)
{
    return area.x <= x && x <= area.x + area.width && area.y <= y && y <= area.y + area.height;
}

// ---- CInstDrawMArea ----

bool CInstDrawMArea::IsInside(uint32_t passId, float x, float y)
{
    const Area* pArea = PullArea(this, 1, passId);
    // Without an Area no point is inside, so events that need the area test are dropped.
    return pArea && AreaContainsInclusive(*pArea, x, y);
}

void CInstDrawMArea::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex)
{
    if (inIndex != 0)
        return;
    const int kind = pEvent->m_kind;
    // These kinds skip the area test, so a drag that leaves the area is still followed and its
    // release still arrives. A plain MouseLUp is not among them and must fall inside.
    if (kind == MouseLUpCaptured || kind == MouseMove || kind == MouseMoveCaptured)
    {
        // This looks at the flag as it was on arrival; the event is still passed on below even
        // when it gets marked to stop.
        if (pEvent->m_handled)
            pEvent->m_stop = 1;
        GetOutputAt(0)->L2R_Mouse(passId, pEvent);
        if (kind == MouseMoveCaptured)
        {
            // Components that follow plain moves see captured ones too.
            MouseEvent plain = *pEvent;
            // Only the copy changes kind, so the caller's event stays a captured move, and flags
            // that receivers set on the copy do not come back to it.
            plain.m_kind = MouseMove;
            GetOutputAt(0)->L2R_Mouse(passId, &plain);
        }
        return;
    }
    if (!IsInside(passId, pEvent->m_x, pEvent->m_y))
        return;
    GetOutputAt(0)->L2R_Mouse(passId, pEvent);
    // Tested after forwarding, so it sees whether a component downstream, such as a mouse button,
    // took the event.
    if (pEvent->m_handled)
        pEvent->m_stop = 1;
}

bool CInstDrawMArea::L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex)
{
    if (inIndex != 0)
        return false;
    // Components downstream are asked first, so one that reaches beyond this Area can still be
    // hit.
    return GetOutputAt(0)->L2R_HitTest(flag, passId, x, y) || IsInside(passId, x, y);
}

int CInstDrawMArea::L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y)
{
    if (inIndex != 0)
        return -1;
    const int cursor = GetOutputAt(0)->L2R_GetMouseCursor(passId, x, y);
    // -1 means that nothing downstream chose a cursor. In that case a point inside the Area still
    // answers 0, and only a point outside passes -1 on.
    if (cursor != -1)
        return cursor;
    return IsInside(passId, x, y) ? 0 : -1;
}

// ---- CInstMouseButton ----

CInstMouseButton::CInstMouseButton(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, int kind)
    : CInst(pSynth, pParent, pSymbol, x, y), m_kind(kind)
{
}

void CInstMouseButton::L2R_Mouse(uint32_t, MouseEvent* pEvent, int)
{
    // One class serves all the button kinds; the kind given to the constructor selects the single
    // event that it answers. Other events pass without being marked handled.
    if (pEvent->m_kind != m_kind)
        return;
    // Stored before the outputs fire, since receivers pull the position while the triggers run.
    m_x = pEvent->m_x;
    m_y = pEvent->m_y;
    for (short i = 0; i < 3; i++)
        GetOutputAt(i)->L2R_TriggerId(NewTriggerId());
    // For an event that passed the area test, this flag makes a Mouse Area upstream set m_stop
    // once the call returns.
    pEvent->m_handled = 1;
}

float CInstMouseButton::R2L_GetFloat(uint32_t, int outIndex)
{
    return outIndex == 0 ? m_x : outIndex == 1 ? m_y : 0.0f;
}

int CInstMouseButton::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    return static_cast<int>(R2L_GetFloat(triggerId, outIndex));
}

// ---- CInstMouseMove ----

void CInstMouseMove::L2R_Mouse(uint32_t, MouseEvent* pEvent, int)
{
    // Moves are never marked handled here, so following them does not make a Mouse Area stop the
    // event.
    if (pEvent->m_kind != MouseMove && pEvent->m_kind != MouseMoveCaptured)
        return;
    m_x = pEvent->m_x;
    m_y = pEvent->m_y;
    GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    GetOutputAt(1)->L2R_TriggerId(NewTriggerId());
}

float CInstMouseMove::R2L_GetFloat(uint32_t, int outIndex)
{
    return outIndex == 0 ? m_x : outIndex == 1 ? m_y : 0.0f;
}

int CInstMouseMove::R2L_GetInt(uint32_t triggerId, int outIndex)
{
    return static_cast<int>(R2L_GetFloat(triggerId, outIndex));
}

// ---- CInstMouseOver ----

void CInstMouseOver::L2R_Mouse(uint32_t, MouseEvent* pEvent, int inIndex)
{
    if (inIndex != 0 || (pEvent->m_kind != MouseMove && pEvent->m_kind != MouseMoveCaptured))
        return;
    // The Area is pulled again on every move, so a changed Area takes effect at the next one.
    // Without an Area the last hover state is kept.
    const Area* pArea = PullArea(this, 1, NewTriggerId());
    if (!pArea)
        return;
    // Leaving the window is reported by the window as a last move outside
    // every area, so the hover always ends.
    if (StoreIfChanged(pArea->Contains(pEvent->m_x, pEvent->m_y), m_over))
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
}

bool CInstMouseOver::R2L_GetBoolean(uint32_t, int)
{
    return m_over;
}

// ---- CInstMouseCapture ----

CInstMouseCapture::~CInstMouseCapture()
{
    if (CSynth* pSynth = GetSynth())
    {
        // m_capturing alone is not enough: another component may have taken the capture since, and
        // its capture must not be released from here.
        if (m_capturing && pSynth->GetCaptureInst() == this)
            pSynth->ReleaseMouse();
        pSynth->RemoveCaptureInst(this);
    }
}

void CInstMouseCapture::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    // A trigger that arrives by several paths acts once. The id is shared by both inputs, so if
    // one trigger reaches capture and release, only the first to arrive has an effect.
    if (!StoreIfChanged(triggerId, m_lastTrigger))
        return;
    CSynth* pSynth = GetSynth();
    if (inIndex == 1)
    {
        m_capturing = true;
        if (pSynth)
        {
            pSynth->CaptureMouse();
            pSynth->SetCaptureInst(this);
        }
        // Besides the engine, the request is also sent back along the mouse link, under a new
        // trigger id.
        GetInputConnector(0)->R2L_SetCapture(NewTriggerId());
    }
    else if (inIndex == 2)
    {
        if (pSynth)
        {
            pSynth->ReleaseMouse();
            pSynth->SetCaptureInst(nullptr);
        }
        GetInputConnector(0)->R2L_ReleaseCapture(NewTriggerId());
        m_capturing = false;
    }
}

void CInstMouseCapture::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex)
{
    if (inIndex != 0)
        return;
    // While this component captures, captured moves and releases become plain ones, so components
    // that know only the plain kinds still react. A Mouse Area downstream then tests the release
    // against its Area. The event is changed in place, so the caller sees the new kind too.
    if (m_capturing)
    {
        if (pEvent->m_kind == MouseMoveCaptured)
            pEvent->m_kind = MouseMove;
        else if (pEvent->m_kind == MouseLUpCaptured)
            pEvent->m_kind = MouseLUp;
    }
    GetOutputAt(0)->L2R_Mouse(passId, pEvent);
}

// ---- CInstMouseMoveBlocker ----

void CInstMouseMoveBlocker::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex)
{
    // Only plain moves are dropped. Captured moves still pass, so a drag works through this
    // component.
    if (pEvent->m_kind != MouseMove)
        CInstDrawBase::L2R_Mouse(passId, pEvent, inIndex);
}

// ---- CInstShowCursor ----

void CInstShowCursor::L2R_TriggerId(uint32_t, int inIndex)
{
    if (inIndex != 0)
        return;
    const bool show = PullBoolean(this, 0, NewTriggerId());
    const bool hidden = IsPointerHidden();
    // An unlinked input counts as a request to show the pointer, so removing the link cannot leave
    // it hidden.
    if (!IsInputLinked(this, 0) || show)
    {
        if (!hidden)
            return;
        // The pointer goes back to its held place before it is shown, so the jump is not visible.
        // This needs a true input; showing because the link is gone leaves the pointer where it
        // is.
        if (show && m_held)
            WarpPointer(m_heldPoint);
        ShowPointer(true);
        m_held = false;
        return;
    }
    // A repeated hide stops here, which keeps the point recorded by the first one.
    if (hidden)
        return;
    // The hold input is read only at the moment of hiding; changing it while the pointer is hidden
    // has no effect.
    m_held = PullBoolean(this, 1, NewTriggerId());
    if (m_held)
        m_heldPoint = CWnd::GetCursorPos();
    ShowPointer(false);
}

// ---- CInstIsKeyPressed ----

unsigned CInstIsKeyPressed::KeyOfText(const CString& text)
{
    // A number names a virtual-key code (C library reading: blanks, sign,
    // digits up to the first other character).
    const int number = CrtAtoi(text.GetString());
    // "65" gives 65 and "12abc" gives 12, while a negative number gives no key. A single digit
    // such as "5" is therefore code 5, not the 5 key. Text that reads as zero goes on to the name
    // checks.
    if (number != 0)
        return number > 0 ? static_cast<unsigned>(number) : 0;
    if (text.IsEmpty())
        return 0;
    CString upper = text;
    upper.MakeUpper();
    // The names are searched for anywhere in the text and the first match wins, so "Ctrl+Shift"
    // means Control alone.
    if (upper.Find("CTRL") >= 0 || upper.Find("CONTROL") >= 0)
        return VK_CONTROL;
    if (upper.Find("SHIFT") >= 0)
        return VK_SHIFT;
    if (upper.Find("ALT") >= 0)
        return VK_MENU;
    // The key scan of the upper-cased character: letters need Shift, so
    // their scan is above 256 and names the letter's key.
    const short scan = KeyScanUs(upper.GetString()[0]);
    // The high byte of the scan holds the modifiers and 1 stands for Shift: "a" becomes "A", whose
    // scan is 256 + 65 = 321, giving 65. Characters typed without Shift, and the -1 for a
    // character with no key, give 0.
    return scan > 256 ? static_cast<unsigned>(scan - 256) : 0;
}

void CInstIsKeyPressed::L2R_TriggerId(uint32_t triggerId, int)
{
    // The trigger only announces that the state may have changed; the key is looked up when a
    // receiver pulls the output.
    GetOutputAt(0)->L2R_TriggerId(triggerId);
}

bool CInstIsKeyPressed::R2L_GetBoolean(uint32_t triggerId, int)
{
    const unsigned vk = KeyOfText(GetInputConnector(0)->R2L_GetString(triggerId));
    // GetKeyState sets the top bit while the key is down, which makes the result negative. The
    // range check rejects codes such as 300 that a number in the text can produce.
    return vk != 0 && vk < 256 && GetKeyState(vk) < 0;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstDrawMArea", &CreateInst<CInstDrawMArea> },                  // 65
    { "CInstMouseLDown", &CreateInst<CInstMouseLDown> },                // 89
    { "CInstMouseLUp", &CreateInst<CInstMouseLUp> },                    // 213
    { "CInstMouseRDown", &CreateInst<CInstMouseRDown> },                // 209
    { "CInstMouseRUp", &CreateInst<CInstMouseRUp> },                    // 333
    { "CInstMouseLDoubleClick", &CreateInst<CInstMouseLDoubleClick> },  // 334
    { "CInstMouseRDoubleClick", &CreateInst<CInstMouseRDoubleClick> },  // 335
    { "CInstMouseMove", &CreateInst<CInstMouseMove> },                  // 222
    { "CInstMouseOver", &CreateInst<CInstMouseOver> },                  // 225, 499
    { "CInstMouseCapture", &CreateInst<CInstMouseCapture> },            // 426
    { "CInstMouseMoveBlocker", &CreateInst<CInstMouseMoveBlocker> },    // 442
    { "CInstShowCursor", &CreateInst<CInstShowCursor> },                // 329
    { "CInstIsKeyPressed", &CreateInst<CInstIsKeyPressed> },            // 253
};
}

void RegisterMouseEventKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
