// CInstEditBase: text, width, change trigger and record of the value-box
// components.
#include "components/data/InstEditBase.h"

#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "catalogue/Symbol.h"
#include "catalogue/SymbElement.h"
#include "components/data/InstTimers.h"
#include "core/InstCustom.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/MouseEvent.h"
#include "drawing/LabelBubble.h"
#include "platform/file/Archive.h"
#include "platform/graphics/Brush.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/GraphicsPath.h"
#include "platform/graphics/Pen.h"
#include "platform/graphics/StringFormat.h"
#include "settings/AppSettings.h"
#include "texteditor/EditChangeNotify.h"

#include <algorithm>

// Keeps one text and sends a trigger from output 0 when it changes. A left press reaches
// BeginEdit, which lays a CVQEdit over the value field; the box reports back through
// OnEditChanged, which stores the text and calls FireChanged. While m_suppressFire is set
// FireChanged sends nothing, which covers filling the box and reporting its end. Drawing, hit
// test, edit box and output positions all derive from m_width, so a new width goes through Resize
// to keep the outputs at the box's edge.
CInstEditBase::CInstEditBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstPropertyBase(pSynth, pParent, pSymbol, x, y)
{
}

CInstEditBase::~CInstEditBase()
{
    if (m_editBox)
    {
        // The member is cleared before Abandon, so a callback arriving from the box finds no open
        // box and returns instead of working on a half-destroyed component.
        CVQEdit* pBox = m_editBox;
        m_editBox = nullptr;
        pBox->Abandon();
    }
}

void CInstEditBase::FireChanged()
{
    if (m_suppressFire != 0)
        return;
    // Stored before the send, so code reached by the trigger already sees this id as the last one.
    m_lastTriggerId = NewTriggerId();
    if (CInstOutput* pOutput = GetOutputAt(0))
        pOutput->L2R_TriggerId(m_lastTriggerId);
}

void CInstEditBase::RequestRedraw()
{
    // The deferred queue takes an empty area as the whole component. (The
    // pending list serves redraws asked for while the engine handles device
    // MIDI or a preset change; nothing raises that flag yet.)
    if (CSynth* pSynth = GetSynth())
        pSynth->QueueRedrawArea(this, Area {});
}

void CInstEditBase::SaveData(CArchive& ar)
{
    // The width comes before the property record; LoadData reads in the same order, so the two
    // must change together.
    ar << m_width;
    CInstPropertyBase::SaveData(ar);
}

void CInstEditBase::LoadData(CArchive& ar, int version)
{
    if (version >= 4)
    {
        float width;
        ar >> width;
        // Resize expects the outer width and takes 4 off again: a stored 10 goes in as 14 and
        // leaves m_width at 10. Records before version 4 hold no width, so the box keeps the one
        // it has.
        Resize(width + 4.0f, 4.0f);
    }
    CInstPropertyBase::LoadData(ar, version);
}

void CInstEditBase::Resize(float w, float /*h*/)
{
    // NaN (a damaged file) counts as the narrowest box.
    m_width = w - 4.0f > 1.0f ? w - 4.0f : 1.0f;
    // Outputs sit 2 units past the field: width 10 gives column 12. The cap applies to the column
    // alone, so a width of 300 stays 300 with its outputs at 255; taking the minimum first also
    // keeps the cast within int range.
    const int column = static_cast<int>(std::min(m_width + 2.0f, 255.0f));
    for (int j = 0; j < GetOutputCount(); j++)
    {
        CInstOutput* pOutput = GetOutputAt(static_cast<short>(j));
        pOutput->SetIndex(j);
        pOutput->SetOffset(column, pOutput->GetYOffset());
    }
}

void CInstEditBase::Disable()
{
    CInstPropertyBase::Disable();
    StopRunning();
}

void CInstEditBase::StopRunning()
{
    CInstPropertyBase::StopRunning();
    CSynth* pSynth = GetSynth();
    if (pSynth && m_redrawPending != 0)
    {
        pSynth->RemovePendingRedraw(this);
        m_redrawPending = 0;
    }
}

void CInstEditBase::SetEditText(CStringArray* pText)
{
    if (!pText || pText->GetSize() == 0)
        return;
    m_text = pText->GetAt(0);
    FireChanged();
}

CStringArray* CInstEditBase::GetEditText()
{
    auto* pText = new CStringArray;
    pText->Add(m_text);
    return pText;
}

void CInstEditBase::SetEditTextRaw(const CString& text)
{
    m_text = text;
    FireChanged();
}

void RestoreEditRedraw(CInst& inst, uint8_t& redrawPending)
{
    CSynth* pSynth = inst.GetSynth();
    if (!pSynth)
        return;
    // The redraw depends on the component being in view, but the removal below does not, so a
    // component out of view leaves the pending list too.
    if (inst.IsInCurrentModule())
        pSynth->RequestRedraw(&inst, false, 0, 0, 0, 0, false);
    pSynth->RemovePendingRedraw(&inst);
    redrawPending = 0;
}

void CInstEditBase::RestoreEditState()
{
    RestoreEditRedraw(*this, m_redrawPending);
}

// ---- The in-place edit box

CNamedArea* CInstEditBase::FindEditArea() const
{
    CSymbol* pSymbol = GetSymbol();
    return pSymbol ? pSymbol->FindNamedArea("editArea") : nullptr;
}

void CInstEditBase::BeginEdit()
{
    CNamedArea* pArea = FindEditArea();
    CWnd* pWindow = GetSchematicWindow(GetSynth());
    if (!pArea || m_editBox || !pWindow || !pWindow->IsCreated())
        return;
    CInstCustom* pParent = GetParent();
    const float z = pParent ? pParent->GetZoom() : 1.0f;
    float ox = 0, oy = 0;
    if (pParent)
        pParent->GetViewOrigin(&ox, &oy);
    // Grid units become window pixels: position times zoom, less the view origin. With x 10, area
    // x 2, zoom 4 and origin 8, l is 40. A width of 10 and an inset of 4 then give a rectangle
    // from 41 to 75, just inside the field.
    const float l = (GetX() + pArea->m_x) * z - ox;
    const float t = (GetY() + pArea->m_y) * z - oy;
    const float w = m_width * z;
    const float h = pArea->m_height * z;
    const float inset = EditInset(z);
    const CRect rect(static_cast<int>(l + 1.5f), static_cast<int>(t + 1.5f), static_cast<int>(l + w - 0.5f - inset),
                     static_cast<int>(t + h - 0.5f));
    auto* pBox = new CVQEdit(this);
    if (!pBox->Create(pWindow, rect, 1))
    {
        // m_editBox is still null here, so a failed creation leaves the component ready for
        // another attempt.
        pBox->Abandon();
        return;
    }
    m_editBox = pBox;
    // SetText may report a change like typing does; with firing suppressed, opening the box sends
    // no trigger for a text that has not changed.
    m_suppressFire = 1;
    pBox->SetText(m_text);
    pBox->SetFocus();
    pBox->SetSel(0, -1);
    m_suppressFire = 0;
}

void CInstEditBase::OnEditChanged()
{
    if (!m_editBox)
        return;
    // Keys reach the box straight from the window layer.
    CTimerFireScope locks(this);
    // The text is taken before FireChanged, so whatever pulls the value in answer to the trigger
    // gets the new text.
    m_text = m_editBox->GetText();
    FireChanged();
    if (CAppSettings::Instance().m_navigatorUpdates == 0)
    {
        if (CSynth* pSynth = GetSynth())
        {
            if (CRedrawTarget* pTarget = pSynth->GetSchematicWnd())
                pTarget->UpdateNavigator(1);
        }
    }
}

void CInstEditBase::SendEditNotify(const CString& before, const CString& after, uint8_t tabbed, uint8_t clickedOutside)
{
    if (!m_editBox)
        return;
    CTimerFireScope locks(this);
    // Typed changes were already sent one by one from OnEditChanged, so a text set again while the
    // notification is handled sends no further trigger.
    m_suppressFire = 1;
    SendEditChangeNotify(GetSchematicWindow(GetSynth()), kEditBoxNotifyId, m_editBox, this, before, after, tabbed,
                         clickedOutside);
    m_suppressFire = 0;
}

void CInstEditBase::OnEditMouse(MouseEvent* pEvent)
{
    if (pEvent && pEvent->m_kind == MouseLDown)
        BeginEdit();
}

bool CInstEditBase::HitTestControl(float x, float y)
{
    const CNamedArea* pArea = FindEditArea();
    // x and y are relative to the component. The right edge comes from m_width, not from the named
    // area, because the box can be resized while the area belongs to the symbol.
    return pArea && x >= pArea->m_x && x < pArea->m_x + m_width && y >= pArea->m_y && y < pArea->m_y + pArea->m_height;
}

// ---- Drawing

void CInstEditBase::GetRect(int* pX, int* pY, int* pW, int* pH, float scale)
{
    CSymbol* pSymbol = GetSymbol();
    if (!pSymbol)
        return;
    // The symbol supplies the origin and height, but the width is the box's own plus 4 units:
    // width 10 at scale 2 gives 28 pixels. Without a symbol the outputs are left untouched.
    const double* b = pSymbol->m_bounds;
    *pX = static_cast<int>(GetX() * scale + scale * b[0]);
    *pY = static_cast<int>(GetY() * scale + scale * b[1]);
    *pW = static_cast<int>(m_width * scale + 4 * scale);
    *pH = static_cast<int>(scale * b[3]);
}

void CInstEditBase::Draw(gfx::Graphics& graphics, float scale, CInst* /*pHost*/, const gfx::RectF* /*pClip*/)
{
    const float x = static_cast<float>(GetX()), y = static_cast<float>(GetY());
    DrawZoomed(graphics, x * scale, (y - 1) * scale, scale);
    DrawLabelBubble(graphics, 0x80FFFFFF, GetCaption(), x * scale, (y - 1.5f) * scale, 1.1f * scale,
                    static_cast<int>(m_width * scale + 4 * scale));
}

void CInstEditBase::DrawZoomed(gfx::Graphics& graphics, float x, float y, float z)
{
    const CNamedArea* pArea = FindEditArea();
    // The zoom is a divisor below, so zero must not get past this point.
    if (!pArea || z <= 0)
        return;
    // Back to grid units, adding the row that Draw took off: for y 5 at scale 2 Draw passes 8, and
    // 8 / 2 + 1 is 5 again.
    const float px = x / z, py = y / z + 1;
    const float ax = static_cast<float>(pArea->m_x), ay = static_cast<float>(pArea->m_y);
    const float ah = static_cast<float>(pArea->m_height);
    const gfx::RectF box((ax + px - 1) * z, (ay + py - 0.4f) * z, (m_width + 2) * z, (ah + 0.8f) * z);
    // The knob is centred on the frame's bottom edge, flush with its right end. The frame is
    // filled after it, so only the lower half shows.
    const gfx::RectF knob(box.X + box.Width - 2.8f * z, box.Y + box.Height - 1.25f * z, 2.8f * z, 2.5f * z);
    const bool property = m_isProperty != 0;

    gfx::SolidBrush shadow(gfx::Color(0x80808080));
    if (property)
        graphics.FillEllipse(&shadow, knob.X + 0.4f * z, knob.Y + 0.4f * z, knob.Width, knob.Height);
    graphics.FillRectangle(&shadow, box.X + 0.4f * z, box.Y + 0.4f * z, box.Width, box.Height);
    gfx::SolidBrush green(gfx::Color(0xFF006000));
    if (property)
        graphics.FillEllipse(&green, knob);
    graphics.FillRectangle(&green, box);
    // The connectors are drawn over the frame but before the field, which therefore covers any
    // part of them that reaches into it.
    if (CInstInput* pIn = GetInputAt(0))
        pIn->Draw(graphics, z, px, py);
    if (CInstOutput* pOut = GetOutputAt(0))
        pOut->Draw(graphics, z, px, py);

    const gfx::RectF field((ax + px) * z, (ay + py) * z, m_width * z, ah * z);
    // The field greys while a reference context is set, for all but item
    // editors; the engine keeps no reference context yet.
    gfx::SolidBrush fieldBrush(gfx::Color(0xFFFFFFFF));
    graphics.FillRectangle(&fieldBrush, field);

    if (property)
    {
        // A small P on the knob below the box.
        const float w = 0.15f * knob.Width, h = 0.3f * knob.Height;
        const float sx = knob.X + 0.45f * knob.Width, sy = knob.Y + 0.55f * knob.Height;
        gfx::GraphicsPath path;
        // The stem runs up, then the top edge leads into a half ellipse and back to the stem at
        // half height, so the bowl fills the upper half of the letter.
        path.AddLine(sx, sy + h, sx, sy);
        path.AddLine(sx, sy, sx + 0.75f * w, sy);
        path.AddArc(sx + 0.5f * w, sy, 0.5f * w, 0.5f * h, -90.0f, 180.0f);
        path.AddLine(sx + 0.75f * w, sy + 0.5f * h, sx, sy + 0.5f * h);
        gfx::Pen pen(gfx::Color(0xFFE6E6E6), 0.18f * z);
        graphics.DrawPath(&pen, &path);
    }

    const gfx::RectF textRect((ax + px) * z, (ay + py + 0.125f) * z, m_width * z, (ah - 0.125f) * z);
    // The text height follows the field: height 2 at zoom 8 gives 12 pixels. The floor of 1 keeps
    // the size positive at small zooms.
    gfx::Font font("Arial", std::max((ah - 0.5f) * z, 1.0f), gfx::FontStyleRegular, gfx::UnitPixel);
    gfx::StringFormat format;
    format.SetAlignment(gfx::StringAlignmentNear);
    format.SetLineAlignment(gfx::StringAlignmentCenter);
    // The hint belongs to the caller's graphics object, so it is remembered here and put back
    // after the text is drawn.
    const gfx::TextRenderingHint hint = graphics.GetTextRenderingHint();
    graphics.SetTextRenderingHint(gfx::TextRenderingHintAntiAliasGridFit);
    gfx::SolidBrush black(gfx::Color(0xFF000000));
    const CString text = DisplayText();
    graphics.DrawString(text.GetString(), text.GetLength(), &font, textRect, &format, &black);
    graphics.SetTextRenderingHint(hint);
}
