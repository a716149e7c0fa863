// CInstMultiLineEdit: geometry, the text window, triggers, MIDI, pulls,
// drawing and the saved record of the Text component.
#include "components/gui/InstMultiLineEdit.h"

#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "components/data/InstEditBase.h"
#include "components/data/InstTimers.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "core/TimedEvent.h"
#include "drawing/LabelBubble.h"
#include "platform/file/Archive.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Matrix.h"
#include "platform/graphics/Pen.h"
#include "texteditor/EditChangeNotify.h"

#include <algorithm>

namespace
{

// The cast truncates toward zero, so half is added first to land on the nearest pixel: 10.4 gives
// 10 and 10.5 gives 11.
int Round(float v)
{
    return static_cast<int>(v + 0.5f);
}

}

CInstMultiLineEdit::CInstMultiLineEdit(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y)
{
}

CInstMultiLineEdit::~CInstMultiLineEdit()
{
    // m_editWnd was given this object as its owner, and members die in reverse order, m_drawWnd
    // before m_editWnd. Detaching here means no owner call can arrive once the members that those
    // calls use are gone.
    m_editWnd.Detach();
}

CString CInstMultiLineEdit::GetDescription()
{
    return "Allows you to enter or view several lines of text at a time.\nUse this to provide inputs to buses or drop "
           "lists";
}

// Keeps the held text, the parsed forms and the drawing window in step. It neither fires the
// output nor touches m_editWnd: callers do both where needed, because in OnTextChanged the new
// text has just come from that window.
bool CInstMultiLineEdit::SetText(const CString& text)
{
    if (text == m_text)
        return false;
    m_text = text;
    m_forms.MarkTextChanged();
    m_drawWnd.SetText(m_text);
    return true;
}

// Callers passing on an incoming trigger hand over its id, while changes that start here (typing,
// SetEditText) come with a new one.
void CInstMultiLineEdit::SendOut(uint32_t triggerId)
{
    if (CInstOutput* pOutput = GetOutputAt(0))
        pOutput->L2R_TriggerId(triggerId);
}

// ---- Geometry

void CInstMultiLineEdit::GetRect(int* pX, int* pY, int* pW, int* pH, float z)
{
    *pX = static_cast<int>((GetX() - 1) * z);
    *pY = static_cast<int>((GetY() - 1) * z);
    *pW = static_cast<int>((m_textWidth + 4) * z);
    *pH = static_cast<int>((m_textHeight + 2) * z);
}

// w and h are the whole box, 4 wider and 2 higher than the text area, so 14 by 16 gives a text
// area of 10 by 14. LoadData relies on these same margins.
void CInstMultiLineEdit::Resize(float w, float h)
{
    // NaN (a damaged file) counts as the smallest box.
    m_textWidth = w - 4.0f > 1.0f ? w - 4.0f : 1.0f;
    m_textHeight = h - 2.0f > 2.0f ? h - 2.0f : 2.0f;
    // The outputs follow the right edge, but no further than 255: a text width of 10 puts them at
    // 12, a width of 300 at 255. Taking the minimum before the cast also keeps a huge width within
    // int range.
    const int column = static_cast<int>(std::min(m_textWidth + 2.0f, 255.0f));
    for (int j = 0; j < GetOutputCount(); j++)
    {
        CInstOutput* pOutput = GetOutputAt(static_cast<short>(j));
        pOutput->SetIndex(j);
        // Only the column moves; each output keeps its own height.
        pOutput->SetOffset(column, pOutput->GetYOffset());
    }
}

bool CInstMultiLineEdit::HitTestControl(float x, float y)
{
    // The text area starts one unit in from the left, as in GetTextRect. The far edges are
    // outside: with a width of 10, x counts from 1 up to but not including 11.
    return x >= 1 && x < 1 + m_textWidth && y >= 0 && y < m_textHeight;
}

// Shared by OpenTextWindow and DrawZoomed, so that the text window lies exactly over the drawn
// text. The result is one pixel smaller on each side. With the component at (9, 5), zoom 2, no
// offset and a 10 by 14 text area, the edges start as 20, 10, 40, 38 and the result is 21, 11, 39,
// 37.
CRect CInstMultiLineEdit::GetTextRect(float z, float ox, float oy)
{
    const float l = (GetX() + 1) * z - ox;
    const float t = GetY() * z - oy;
    return CRect(Round(l) + 1, Round(t) + 1, Round(l + z * m_textWidth) - 1, Round(t + z * m_textHeight) - 1);
}

// ---- The text window

void CInstMultiLineEdit::OnEditMouse(MouseEvent* pEvent)
{
    if (pEvent && pEvent->m_kind == MouseLDown)
        OpenTextWindow(pEvent->m_x, pEvent->m_y);
}

void CInstMultiLineEdit::OpenTextWindow(float x, float y)
{
    CWnd* pWindow = GetSchematicWindow(GetSynth());
    // A press while the window is already open changes nothing, and without a live schematic
    // window there is nothing to create it in.
    if (m_editWnd.IsCreated() || !pWindow || !pWindow->IsCreated())
        return;
    CInstCustom* pParent = GetParent();
    const float z = pParent ? pParent->GetZoom() : 1.0f;
    float ox = 0, oy = 0;
    if (pParent)
        pParent->GetViewOrigin(&ox, &oy);
    const CRect rect = GetTextRect(z, ox, oy);
    m_editWnd.SetText(m_text);
    if (!m_editWnd.Create(pWindow, rect, 1, z))
        return;
    // Opens at the line the drawing is scrolled to, so the text does not jump; NotifyEditChange
    // copies the position back.
    m_editWnd.SetTopLine(m_drawWnd.GetTopLine());
    m_editWnd.ShowWindow(true);
    m_editWnd.SetFocus();
    if (x > 0 && y > 0)
    {
        // Turns the press from grid units into pixels from the text's left and top edges. The view
        // origin would shift both alike, so it drops out. With the component at x 9 and zoom 2, a
        // press at 12 gives 24.5 - 20, cut to 4.
        const CPoint at(static_cast<int>(x * z + 0.5f - (GetX() + 1) * z), static_cast<int>(y * z + 0.5f - GetY() * z));
        // Press and release are sent as a pair, so the window places its caret and is not left
        // with the button down.
        m_editWnd.OnLButtonDown(0, at);
        m_editWnd.OnLButtonUp(0, at);
    }
}

void CInstMultiLineEdit::OnTextChanged()
{
    // Keys reach the window straight from the window layer.
    CTimerFireScope locks(this);
    // Here the text flows from the window to the component, so m_editWnd is not set again.
    SetText(m_editWnd.GetText());
    if (GetSynth())
        SendOut(NewTriggerId());
}

void CInstMultiLineEdit::NotifyEditChange(const CString& before, const CString& after, uint8_t tabbed,
                                          uint8_t clickedOutside)
{
    CTimerFireScope locks(this);
    // The drawing takes over the scroll position, so it goes on showing the lines that were in
    // view while editing.
    m_drawWnd.SetTopLine(m_editWnd.GetTopLine());
    SendEditChangeNotify(GetSchematicWindow(GetSynth()), kTextNotifyId, &m_editWnd, this, before, after, tabbed,
                         clickedOutside);
}

void CInstMultiLineEdit::RequestRedraw()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    // The pending list serves redraws asked for while the engine handles
    // device MIDI or a preset change; nothing raises that flag yet, so the
    // redraw is immediate.
    pSynth->RequestRedraw(this, false, 0, 0, 0, 0, false);
}

void CInstMultiLineEdit::RestoreEditState()
{
    RestoreEditRedraw(*this, m_redrawPending);
}

void CInstMultiLineEdit::StopRunning()
{
    CInst::StopRunning();
    CSynth* pSynth = GetSynth();
    if (pSynth && m_redrawPending != 0)
    {
        // Takes this component off the engine's pending list. Clearing the flag afterwards makes a
        // repeated call, such as one through Disable, do nothing more here.
        pSynth->RemovePendingRedraw(this);
        m_redrawPending = 0;
    }
}

void CInstMultiLineEdit::Disable()
{
    CInst::Disable();
    StopRunning();
}

// ---- Triggers and MIDI

void CInstMultiLineEdit::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex != 0)
        return;
    if (CInstInput* pInput = GetInputConnector(0))
        SetText(pInput->R2L_GetString(triggerId));
    // The window shows the text from its top; setting it reports nothing.
    m_editWnd.SetText(m_text);
    m_editWnd.SetTopLine(0);
    m_drawWnd.SetTopLine(0);
    // Sent only after the text is stored, since components behind the output may pull it back
    // during this call. It goes out even when the pulled text equals the old one.
    SendOut(triggerId);
    if (IsInCurrentModule())
        RequestRedraw();
}

void CInstMultiLineEdit::L2R_MidiEvent(uint32_t triggerId, MidiMessage* pMessage, int /*inIndex*/)
{
    CString text;
    // A null message, or one that FormatMidiText turns down, leaves the held text as it was.
    if (pMessage && FormatMidiText(*pMessage, text))
        SetText(text);
    // With the text window open the text is only shown there; the trigger goes out only when it is
    // closed.
    if (m_editWnd.IsCreated())
        m_editWnd.SetText(m_text);
    else
        SendOut(triggerId);
    if (GetSynth() && IsInCurrentModule())
        GetSynth()->RequestRedraw(this, false, 0, 0, 0, 0, false);
}

void CInstMultiLineEdit::T_Event(CTimedEventBase* pEvent, int inIndex)
{
    DeliverTimedMidi(this, pEvent, inIndex);
}

void CInstMultiLineEdit::SetEditText(CStringArray* pText)
{
    // Only the first string is used. A null or empty list leaves the text alone and sends nothing.
    if (!pText || pText->GetSize() == 0)
        return;
    SetText(pText->GetAt(0));
    m_editWnd.SetText(m_text);
    SendOut(NewTriggerId());
}

CStringArray* CInstMultiLineEdit::GetEditText()
{
    // The array is not kept here, so the caller has to delete it.
    auto* pText = new CStringArray;
    pText->Add(m_text);
    return pText;
}

// ---- Pulls

CString CInstMultiLineEdit::R2L_GetString(uint32_t, int, void*)
{
    return m_text;
}

bool CInstMultiLineEdit::R2L_GetBoolean(uint32_t, int)
{
    return ParseBooleanText(m_text);
}

// This pull and those below read the current text through m_forms, which learns of a new text from
// MarkTextChanged. Any code that writes m_text directly must call that too, as LoadData does.
ArgbColour* CInstMultiLineEdit::R2L_GetColor(uint32_t, int)
{
    return m_forms.ParseColourText(m_text);
}

gfx::Pen* CInstMultiLineEdit::R2L_GetPen(uint32_t, float scale, int)
{
    return m_forms.ParsePenText(m_text, scale);
}

gfx::Font* CInstMultiLineEdit::R2L_GetFont(uint32_t, float scale, int)
{
    return m_forms.ParseFontText(m_text, scale);
}

gfx::StringFormat* CInstMultiLineEdit::R2L_GetStringFormat(uint32_t, int)
{
    return m_forms.ParseStringFormatText(m_text);
}

Area* CInstMultiLineEdit::R2L_GetArea(uint32_t, int)
{
    return m_forms.ParseAreaText(m_text);
}

Graph* CInstMultiLineEdit::R2L_GetGraph(uint32_t, int)
{
    return m_forms.ParseGraphText(m_text);
}

FloatVector* CInstMultiLineEdit::R2L_GetFloatArray(uint32_t, int)
{
    return m_forms.ParseFloatArrayText(m_text);
}

IntVector* CInstMultiLineEdit::R2L_GetIntArray(uint32_t, int)
{
    return m_forms.ParseIntArrayText(m_text);
}

StringVector* CInstMultiLineEdit::R2L_GetStringArray(uint32_t, int)
{
    return m_forms.ParseStringArrayText(m_text);
}

// ---- Drawing

void CInstMultiLineEdit::Draw(gfx::Graphics& graphics, float scale, CInst*, const gfx::RectF*)
{
    const float x = static_cast<float>(GetX()), y = static_cast<float>(GetY());
    // Starts one unit above GetY(), because DrawZoomed places the text area one unit below the Y
    // it is given.
    DrawZoomed(graphics, x * scale, (y - 1) * scale, scale);
    DrawLabelBubble(graphics, 0x80FFFFFF, GetCaption(), x * scale, (y - 1.5f) * scale, 1.1f * scale,
                    static_cast<int>(m_textWidth * scale));
}

void CInstMultiLineEdit::DrawZoomed(gfx::Graphics& graphics, float X, float Y, float z)
{
    // Also guards the divisions by z below.
    if (z <= 0)
        return;
    // The white area drawn later leaves a green border of one unit at the sides and 0.4 above and
    // below.
    const gfx::RectF frame(X, Y + 0.6f * z, z * (m_textWidth + 2), z * (m_textHeight + 0.8f));
    gfx::SolidBrush shadow(gfx::Color(0x80808080));
    graphics.FillRectangle(&shadow, frame.X + 0.4f * z, frame.Y + 0.4f * z, frame.Width, frame.Height);
    gfx::SolidBrush green(gfx::Color(0xFF006000));
    graphics.FillRectangle(&green, frame);
    // Back from pixels to grid units, undoing the one unit that Draw took off: X 18 and Y 8 at
    // zoom 2 give 9 and 5.
    const float gx = X / z, gy = Y / z + 1;
    if (CInstInput* pIn = GetInputConnector(0))
        pIn->Draw(graphics, z, gx, gy);
    if (CInstOutput* pOut = GetOutputAt(0))
        pOut->Draw(graphics, z, gx, gy);
    const gfx::RectF area(X + z, Y + z, z * m_textWidth, z * m_textHeight);
    gfx::SolidBrush white(gfx::Color(0xFFFFFFFF));
    graphics.FillRectangle(&white, area);

    // The text rectangle in the graphics' device pixels.
    gfx::Matrix transform;
    graphics.GetTransform(&transform);
    float m[6] = {};
    transform.GetElements(m);
    // Elements 4 and 5 are the translation. GetTextRect subtracts its offset, so they go in
    // negated: a shift of 30 moves the rectangle 30 pixels right.
    const CRect r = GetTextRect(z, -m[4], -m[5]);
    const gfx::GraphicsState state = graphics.Save();
    graphics.ResetTransform();
    m_drawWnd.SetText(m_text);
    m_drawWnd.DrawToGraphics(graphics, r.left, r.top, r.right, r.bottom, z);
    // The arrows below use the caller's coordinates again, so the transform must be back before
    // them.
    graphics.Restore(state);

    if (!GetSynth())
        return;
    gfx::Pen pen(gfx::Color(0xFF808080), 0.2f * z);
    pen.SetStartCap(gfx::LineCapRound);
    pen.SetEndCap(gfx::LineCapRound);
    gfx::SolidBrush grey(gfx::Color(0xFF808080));
    const float u = 0.625f * z;
    const float x0 = area.X + area.Width - 1.125f * z;
    // A down arrow marks text below the visible part and an up arrow text above it. Each is 0.625
    // units wide and stays half a unit clear of the edges: 1.125 - 0.625 = 0.5.
    if (m_drawWnd.OverflowsRect())
    {
        const float b = area.Y + area.Height - 1.125f * z;
        const gfx::PointF down[3] = { { x0, b }, { x0 + u, b }, { x0 + u / 2, b + u } };
        graphics.FillPolygon(&grey, down, 3);
        graphics.DrawPolygon(&pen, down, 3);
    }
    if (m_drawWnd.GetTopLine() > 0)
    {
        const float t = area.Y + 0.5f * z;
        const gfx::PointF up[3] = { { x0, t + u }, { x0 + u, t + u }, { x0 + u / 2, t } };
        graphics.FillPolygon(&grey, up, 3);
        graphics.DrawPolygon(&pen, up, 3);
    }
}

// ---- Record

void CInstMultiLineEdit::SaveData(CArchive& ar)
{
    // LoadData reads these three in the same order, so a change here breaks saved files unless
    // both change.
    ar << m_textWidth << m_textHeight << m_text;
}

void CInstMultiLineEdit::LoadData(CArchive& ar, int /*version*/)
{
    CString text;
    ar >> m_textWidth >> m_textHeight >> text;
    m_text = text;
    m_drawWnd.SetText(m_text);
    m_editWnd.SetText(m_text);
    // Adds the margins that Resize takes off, so 10 by 14 comes back unchanged, while sizes that
    // are too small are raised and the outputs move to the loaded width.
    Resize(m_textWidth + 4, m_textHeight + 2);
    m_forms.MarkTextChanged();
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstMultiLineEdit", &CreateInst<CInstMultiLineEdit> },      // 236
};
}

void RegisterMultiLineEditKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
