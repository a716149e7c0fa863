// CInst's connector lists changed by the editor: connectors taken out and
// put back, and the numbering that keeps them two grid units apart.
#include "core/Inst.h"

#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <algorithm>

CInstInput* CInst::RemoveInputAt(int index)
{
    if (index < 0 || index >= GetInputCount())
        return nullptr;
    auto* pInput = static_cast<CInstInput*>(m_inputs[index]);
    m_inputs.RemoveAt(index);
    RenumberInputs();
    return pInput;
}

CInstOutput* CInst::RemoveOutputAt(int index)
{
    if (index < 0 || index >= GetOutputCount())
        return nullptr;
    auto* pOutput = static_cast<CInstOutput*>(m_outputs[index]);
    m_outputs.RemoveAt(index);
    RenumberOutputs();
    return pOutput;
}

bool CInst::InsertInputAt(int index, CInstInput* pInput)
{
    if (!pInput)
        return false;
    if (!CanAddInput())
    {
        ReportConnectorLimit("CInst::InsertInputAt", true);
        return false;
    }
    m_inputs.InsertAt(std::clamp(index, 0, GetInputCount()), pInput);
    RenumberInputs();
    return true;
}

bool CInst::InsertOutputAt(int index, CInstOutput* pOutput)
{
    if (!pOutput)
        return false;
    if (!CanAddOutput())
    {
        ReportConnectorLimit("CInst::InsertOutputAt", false);
        return false;
    }
    m_outputs.InsertAt(std::clamp(index, 0, GetOutputCount()), pOutput);
    RenumberOutputs();
    return true;
}

void CInst::RenumberInputs()
{
    for (int i = 0; i < GetInputCount(); i++)
    {
        auto* pInput = static_cast<CInstInput*>(m_inputs[i]);
        pInput->SetIndex(i);
        pInput->SetOffset(pInput->GetXOffset(), 2 * i + 1);
    }
}

void CInst::RenumberOutputs()
{
    for (int i = 0; i < GetOutputCount(); i++)
    {
        auto* pOutput = static_cast<CInstOutput*>(m_outputs[i]);
        pOutput->SetIndex(i);
        pOutput->SetOffset(pOutput->GetXOffset(), 2 * i + 1);
    }
}
