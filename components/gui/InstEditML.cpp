// CInstEditML: the control window's life and place, triggers and record.
#include "components/gui/InstEditML.h"

#include "components/data/InstTimers.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/file/Archive.h"

// Keeps one string in step between a multi-line edit control and the component graph. Typing
// arrives in OnTextChanged, which stores it and fires output 0; an incoming trigger pulls a string
// from input 0 and puts it into the control. m_text outlives the control: it is what gets saved,
// and CreateControlWindow fills a new control from it.
CInstEditML::~CInstEditML()
{
    DestroyControlWindow();
}

void CInstEditML::OnTextChanged(const CString& text)
{
    // Keys reach the control straight from the window layer.
    CTimerFireScope locks(this);
    // Stored before the trigger goes out, so a component that answers by calling R2L_GetString
    // gets the new text.
    m_text = text;
    if (CInstOutput* pOutput = GetOutputAt(0))
        pOutput->L2R_TriggerId(NewTriggerId());
}

void CInstEditML::CreateControlWindow(CWnd* pParent, float s, int ox, int oy)
{
    // A repeated call while the control exists changes nothing; a window object left over from a
    // failed creation is used again.
    if (!pParent || (m_window && m_window->IsCreated()))
        return;
    if (!m_window)
        m_window = std::make_unique<CWndEditML>(this);
    // The control lies 2 grid units inside the symbol: with GetX() 10, s 8 and ox 20, left is 12 *
    // 8 - 20 = 76 and the width 256.
    const int left = static_cast<int>((GetX() + 2) * s - ox);
    const int top = static_cast<int>((GetY() + 2) * s - oy);
    const CRect rect(left, top, left + static_cast<int>(32 * s), top + static_cast<int>(38 * s));
    if (!m_window->CreateChild(pParent, 1, rect, true))
        return;
    m_window->SetText(m_text);
}

void CInstEditML::DestroyControlWindow()
{
    if (m_window)
        m_window->DestroyWindow();
    m_window.reset();
}

void CInstEditML::MoveTo(short x, short y, float s)
{
    CInst::MoveTo(x, y, s);
    if (m_window && m_window->IsCreated())
    {
        const int left = static_cast<int>((x + 2) * s), top = static_cast<int>((y + 2) * s);
        m_window->MoveWindow(CRect(left, top, left + static_cast<int>(32 * s), top + static_cast<int>(38 * s)));
    }
}

void CInstEditML::MoveBy(short dx, short dy, float s)
{
    CInst::MoveBy(dx, dy, s);
    if (m_window && m_window->IsCreated())
    {
        CRect r = m_window->GetPlacement();
        r.OffsetRect(static_cast<int>(s * dx), static_cast<int>(dy * s));
        m_window->MoveWindow(r);
    }
}

void CInstEditML::L2R_TriggerId(uint32_t /*triggerId*/, int /*inIndex*/)
{
    if (CInstInput* pInput = GetInputConnector(0))
        m_text = pInput->R2L_GetString(NewTriggerId());
    // Setting a multi-line control's text reports no change: nothing goes out.
    if (m_window && m_window->IsCreated())
        m_window->SetText(m_text);
}

void CInstEditML::SaveData(CArchive& ar)
{
    ar << m_text;
}

void CInstEditML::LoadData(CArchive& ar, int /*version*/)
{
    ar >> m_text;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstEditML", &CreateInst<CInstEditML> },      // 25
};
}

void RegisterEditMLKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
