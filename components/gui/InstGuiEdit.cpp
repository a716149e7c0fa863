// CInstGuiEdit: drawing, the edit window's life, Set and Start, and the
// saved text of the Edit Control.
#include "components/gui/InstGuiEdit.h"

#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "components/data/InstTimers.h"
#include "components/gui/DrawSupport.h"
#include "components/gui/InstMouseEvents.h"
#include "core/InstCustom.h"
#include "core/InstFactory.h"
#include "core/MouseEvent.h"
#include "platform/file/Archive.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/StringFormat.h"
#include "texteditor/EditChangeNotify.h"

#include <algorithm>

namespace
{

// 0xAARRGGBB to the system's 0x00BBGGRR.
uint32_t ColourRefOf(ArgbColour argb)
{
    // Red and blue change places, green stays, and the alpha byte is dropped: 0xFF112233 becomes
    // 0x00332211.
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

}

CInstGuiEdit::~CInstGuiEdit()
{
    // m_window is declared before m_text, so on its own it would be destroyed after the text.
    // Closing it here means that a call back into OnTextChanged or OnEditEnded still finds live
    // members.
    m_window.DestroyWindow();
}

void CInstGuiEdit::SendOut(int outIndex)
{
    // An output that is not there is skipped, so callers need no check. A fresh id goes out with
    // each call.
    if (CInstOutput* pOutput = GetOutputAt(static_cast<short>(outIndex)))
        pOutput->L2R_TriggerId(NewTriggerId());
}

// ---- Drawing and the pointer

void CInstGuiEdit::L2R_Draw(uint32_t passId, gfx::Graphics* pGraphics, float originX, float originY, float scale,
                            int inIndex, void* pContext, const Area* pClip)
{
    if (inIndex != 0)
        return;
    // Both tests are needed: StartEditing creates the window before it clears m_notEditing, and
    // OnEditEnded sets m_notEditing again on its own. Until both agree, the text is drawn here.
    const bool editing = m_window.IsCreated() && m_notEditing == 0;
    const Area* pArea = editing || !pGraphics ? nullptr : PullArea(this, 1, passId);
    if (pArea)
    {
        gfx::RectF box = AreaToPixels(*pArea, originX, originY, scale);
        box.Y += 0.125f * scale;
        box.Height -= 0.125f * scale;
        CString family = "Arial";
        int style = 0;
        // The font follows the box height. A 16 pixel box at scale 8 first loses 1 pixel at the
        // top, then 15 - 4 + 1 gives a 12 pixel font. A linked font with a size above 0 replaces
        // this with its own size times the scale.
        float size = box.Height - 0.5f * scale + 0.125f * scale;
        if (gfx::Font* pFont = GetInputConnector(2) ? GetInputConnector(2)->R2L_GetFont(passId, 1.0f) : nullptr)
        {
            family = pFont->Family().GetName().c_str();
            style = pFont->GetStyle();
            if (pFont->GetSize() > 0)
                size = scale * pFont->GetSize();
        }
        const ArgbColour* pColour = PullColour(this, 3, passId);
        // The size is kept at 0.1 or more, because a very low area or a small scale can bring the
        // computed height to zero or below.
        gfx::Font font(family.GetString(), std::max(size, 0.1f), style, gfx::UnitPixel);
        gfx::SolidBrush brush(gfx::Color(pColour ? *pColour : 0xFF000000));
        gfx::StringFormat format;
        format.SetAlignment(gfx::StringAlignmentNear);
        format.SetLineAlignment(gfx::StringAlignmentNear);
        pGraphics->DrawString(m_text.GetString(), m_text.GetLength(), &font, box, &format, &brush);
    }
    PassDraw(passId, pGraphics, originX, originY, scale, pContext, pClip);
}

void CInstGuiEdit::L2R_Mouse(uint32_t passId, MouseEvent* pEvent, int inIndex)
{
    if (inIndex != 0 || !pEvent)
        return;
    CSynth* pSynth = GetSynth();
    // While some component holds the capture, a press belongs to it and goes down the chain.
    // Otherwise a press inside the area is taken here before the chain sees it, the reverse of the
    // order in L2R_HitTest.
    if (pEvent->m_kind == MouseLDown && !(pSynth && pSynth->GetCaptureInst()))
    {
        const Area* pArea = PullArea(this, 1, passId);
        if (pArea && AreaContainsInclusive(*pArea, pEvent->m_x, pEvent->m_y))
        {
            pEvent->m_handled = 1;
            StartEditing();
            GetInputConnector(0)->R2L_SetCapture(NewTriggerId());
            return;
        }
    }
    CInstDrawBase::L2R_Mouse(passId, pEvent, inIndex);
}

bool CInstGuiEdit::L2R_HitTest(int flag, uint32_t passId, float x, float y, int inIndex)
{
    if (CInstDrawBase::L2R_HitTest(flag, passId, x, y, inIndex))
        return true;
    const Area* pArea = inIndex == 0 ? PullArea(this, 1, passId) : nullptr;
    return pArea && AreaContainsInclusive(*pArea, x, y);
}

int CInstGuiEdit::L2R_GetMouseCursor(uint32_t passId, int inIndex, float x, float y)
{
    // -1 means that nothing further down asked for a cursor. Any other answer from below wins over
    // the one for this area.
    const int below = CInstDrawBase::L2R_GetMouseCursor(passId, inIndex, x, y);
    if (below != -1 || inIndex != 0)
        return below;
    const Area* pArea = PullArea(this, 1, passId);
    return pArea && AreaContainsInclusive(*pArea, x, y) ? 1 : -1;
}

// ---- Editing

void CInstGuiEdit::StartEditing()
{
    CSynth* pSynth = GetSynth();
    const uint32_t id = NewTriggerId();
    CWnd* pParent = GetSchematicWindow(pSynth);
    const Area* pArea = PullArea(this, 1, id);
    // The area was pulled with the same id that is used for the rest of this method, so all values
    // read here belong to one pass. An open window is left as it is, which makes a second Start
    // harmless to the text being typed.
    if (!pSynth || !pParent || m_window.IsCreated() || !pArea)
        return;
    float x = pArea->x, y = pArea->y, w = pArea->width, h = pArea->height;
    if (!GetInputConnector(0)->QueryWndArea(id, &x, &y, &w, &h))
        return;
    const bool multi = PullBoolean(this, 8, id);
    // The window sits one pixel inside the area so that the frame around it stays visible. With x
    // = 10 and w = 100 the edges are 11 and 109, from 11.5 and 109.5 cut to whole numbers.
    const CRect rect(static_cast<int>(x + 1.5f), static_cast<int>(y + 1.5f), static_cast<int>(x + w - 0.5f),
                     static_cast<int>(y + h - 0.5f));
    // The style is set before Create because the window is made with it. Multi-line text scrolls
    // down, a single line scrolls sideways.
    m_window.SetStyle(multi ? CEditChild::kMultiLine | CEditChild::kAutoVScroll : CEditChild::kAutoHScroll);
    if (!m_window.Create(pParent, rect, 4))
        return;
    CInstCustom* pShown = pSynth->GetCurrentModule();
    const float zoom = pShown ? pShown->GetZoom() : 1.0f;
    // The linked font is given in grid units here and grows with the zoom of the module on show;
    // without a shown module the zoom is 1.
    if (gfx::Font* pFont = GetInputConnector(2) ? GetInputConnector(2)->R2L_GetFont(id, 1.0f) : nullptr)
        m_window.SetFont(pFont->Family().GetName().c_str(), pFont->GetStyle(), (pFont->GetSize() + 0.25f) * zoom);
    else
        m_window.SetFont("Arial", 0, 0.0f);
    const ArgbColour* pText = PullColour(this, 3, id);
    const ArgbColour* pBack = PullColour(this, 4, id);
    m_window.SetTextColour(pText ? ColourRefOf(*pText) : 0x000000);
    m_window.SetBackgroundColour(pBack ? ColourRefOf(*pBack) : 0xFFFFFF);
    // Filling the window is not typing. With changes held, a change reported during SetText
    // reaches FireChanged but sends no trigger.
    m_holdChanges = 1;
    m_window.SetText(m_text);
    m_window.SetFocus();
    m_window.SetSel(0, -1);
    // Input 6 decides both flags. When true, changes stay held while the user types and
    // OnEditEnded sends the text once; when false, each change goes out at once.
    m_triggerOnFinish = m_holdChanges = PullBoolean(this, 6, id) ? 1 : 0;
    m_notEditing = 0;
    SendOut(2);
}

void CInstGuiEdit::OnTextChanged()
{
    // Keys reach the window straight from the window layer.
    CTimerFireScope locks(this);
    // The text is copied before the trigger goes out, since whoever receives it pulls the text
    // back through R2L_GetString.
    m_text = m_window.GetText();
    FireChanged();
    if (CRedrawTarget* pTarget = GetSynth() ? GetSynth()->GetSchematicWnd() : nullptr)
        pTarget->UpdateNavigator(1);
}

void CInstGuiEdit::FireChanged()
{
    if (m_holdChanges == 0)
        SendOut(1);
}

void CInstGuiEdit::OnEditEnded(const CString& /*before*/, const CString& /*after*/, uint8_t, uint8_t)
{
    // The end of an edit also comes from the window, so it takes the same scope as OnTextChanged
    // before any trigger leaves.
    CTimerFireScope locks(this);
    if (m_triggerOnFinish != 0)
    {
        // The hold must be lifted first or FireChanged would send nothing. It stays lifted
        // afterwards, so a later SetEditTextRaw fires again.
        m_holdChanges = 0;
        FireChanged();
    }
    m_notEditing = 1;
    SendOut(2);
    if (CSynth* pSynth = GetSynth())
        pSynth->RequestRedraw(nullptr, false, 0, 0, 0, 0, true);
}

// ---- Triggers, pulls, records

void CInstGuiEdit::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    if (inIndex == 5)
    {
        // A trigger that comes round a second time with the same id stops here, which ends loops
        // through the schematic. The new text is stored without firing output 1.
        if (!StoreIfChanged(triggerId, m_lastSetTrigger))
            return;
        if (CInstInput* pInput = GetInputConnector(5))
            m_text = pInput->R2L_GetString(triggerId);
    }
    else if (inIndex == 7)
        StartEditing();
}

CString CInstGuiEdit::R2L_GetString(uint32_t /*triggerId*/, int outIndex, void* /*pContext*/)
{
    return outIndex == 1 ? m_text : CString();
}

bool CInstGuiEdit::R2L_GetBoolean(uint32_t /*triggerId*/, int outIndex)
{
    // IsEnding is tested as well, so that a pull made from within OnEditEnded can already read
    // false while the window still exists.
    return outIndex == 2 && m_window.IsCreated() && !m_window.IsEnding();
}

void CInstGuiEdit::SetEditTextRaw(const CString& text)
{
    // Unlike Set, this fires output 1, unless an edit with held changes is running.
    m_text = text;
    FireChanged();
}

void CInstGuiEdit::SaveData(CArchive& ar)
{
    // The text is the whole record of this class. LoadData reads it back without firing a trigger.
    ar << m_text;
}

void CInstGuiEdit::LoadData(CArchive& ar, int /*version*/)
{
    ar >> m_text;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstGuiEdit", &CreateInst<CInstGuiEdit> },      // 193
};
}

void RegisterGuiEditKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
