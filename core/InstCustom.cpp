// CInstCustom: construction and destruction, the error flag, link creation
// and the running list.
#include "core/InstCustom.h"

#include "audio/Synth.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/Link.h"
#include "core/ModuleContents.h"
#include "platform/ui/MessageService.h"

#include <algorithm>

CInstCustom::CInstCustom(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInst(pSynth, pParent, pSymbol, x, y), m_pSynth(pSynth), m_contents(new CModuleContents(this)),
      m_fileVersion(static_cast<int16_t>(CurrentFileVersion()))
{
    AddToRunningList();
}

CInstCustom::~CInstCustom()
{
    if (!IsDocumentClosing())
        RemoveFromRunningList();
    delete m_contents;
    m_contents = nullptr;
}

void CInstCustom::SetErrorFlag(bool on)
{
    if (!on)
    {
        for (int i = 0; i < m_contents->GetLinkCount(); i++)
        {
            if (m_contents->GetLinkAt(i)->HasError())
                return;
        }
        for (int i = 0; i < m_contents->GetInstCount(); i++)
        {
            CInst* pInst = m_contents->GetInstAt(i);
            if (pInst && pInst->IsModule() && static_cast<CInstCustom*>(pInst)->GetErrorFlag())
                return;
        }
    }
    if (on)
        m_flags |= kFlagError;
    else
        m_flags &= ~kFlagError;
    if (m_pParentInstCustom)
        m_pParentInstCustom->SetErrorFlag(on);
}

CLink* CInstCustom::AddLink(CInst* pFrom, CInst* pTo, int outIndex, int inIndex)
{
    CInstOutput* pOutput = pFrom ? pFrom->GetOutputAt(static_cast<short>(outIndex)) : nullptr;
    CInstInput* pInput = pTo ? pTo->GetInputAt(static_cast<short>(inIndex)) : nullptr;
    if (!pOutput || !pInput)
        return nullptr;
    if (!pOutput->CanTakeLink() || !pInput->CanTakeLink())
    {
        CString text;
        text.Format("CInstCustom::AddLink> a connector takes at most %d links; the link was not made",
                    CInstConnector::kMaxLinks);
        ShowMessage(text);
        return nullptr;
    }
    CLink* pLink = new CLink(this);
    pLink->SetOutput(pOutput);
    pLink->SetInput(pInput);
    m_contents->AddLink(pLink);
    return pLink;
}

void CInstCustom::AddRunning(CInst* pInst)
{
    m_runningList.push_back(pInst);
}

void CInstCustom::RemoveRunning(CInst* pInst)
{
    m_runningList.erase(std::remove(m_runningList.begin(), m_runningList.end(), pInst), m_runningList.end());
}

int CInstCustom::GetModeValue(unsigned mode)
{
    static const int kValues[] = { 1, 2, 3, 3, 6 };
    return mode < 5 ? kValues[mode] : 0;
}
