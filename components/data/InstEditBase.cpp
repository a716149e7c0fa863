// CInstEditBase: text, width, change trigger and record of the value-box
// components.
#include "components/data/InstEditBase.h"

#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "core/InstOutput.h"
#include "platform/file/Archive.h"

#include <algorithm>

CInstEditBase::CInstEditBase(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstPropertyBase(pSynth, pParent, pSymbol, x, y)
{
}

void CInstEditBase::FireChanged()
{
    if (m_suppressFire != 0)
        return;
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
    ar << m_width;
    CInstPropertyBase::SaveData(ar);
}

void CInstEditBase::LoadData(CArchive& ar, int version)
{
    if (version >= 4)
    {
        float width;
        ar >> width;
        Resize(width + 4.0f, 4.0f);
    }
    CInstPropertyBase::LoadData(ar, version);
}

void CInstEditBase::Resize(float w, float /*h*/)
{
    // NaN (a damaged file) counts as the narrowest box.
    m_width = w - 4.0f > 1.0f ? w - 4.0f : 1.0f;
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

void CInstEditBase::RestoreEditState()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth)
        return;
    if (IsInCurrentModule())
        pSynth->RequestRedraw(this, false, 0, 0, 0, 0, false);
    pSynth->RemovePendingRedraw(this);
    m_redrawPending = 0;
}
