// CInst's connector lists changed by the editor: connectors taken out and
// put back, and the numbering that keeps them two grid units apart.
#include "core/Inst.h"

#include "core/InstInput.h"
#include "core/InstOutput.h"

#include <algorithm>

namespace
{
// The type of a first connector on an empty side.
constexpr int kFirstConnectorType = 1;
}

// The connector is unhooked, not destroyed: the caller owns the returned pointer and must delete
// it or put it back with InsertInputAt. An index outside the list gives null and changes nothing.
CInstInput* CInst::RemoveInputAt(int index)
{
    if (index < 0 || index >= GetInputCount())
        return nullptr;
    auto* pInput = static_cast<CInstInput*>(m_inputs[index]);
    m_inputs.RemoveAt(index);
    // Removal shifts the later inputs down by one, so their stored indices and rows must be
    // rewritten at once.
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

// On success the list holds the connector. On false, for a null pointer or a full side, it stays
// with the caller.
bool CInst::InsertInputAt(int index, CInstInput* pInput)
{
    if (!pInput)
        return false;
    if (!CanAddInput())
    {
        ReportConnectorLimit("CInst::InsertInputAt", true);
        return false;
    }
    // An index past either end is pulled in: with 3 inputs, 9 appends at 3 and -1 inserts at 0.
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
        // The column is kept and only the row is derived from the position: inputs 0, 1 and 2 land
        // on rows 1, 3 and 5.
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

// ---- Stand-in connector commands (no undo)

bool CInst::DoConnectorCommandWithoutUndo(int n, const CString& command)
{
    // The number n runs through the inputs first, then the outputs; -1 and -2 stand for the input
    // and output side as a whole. With 3 inputs and 2 outputs, n = 4 is output 1.
    const int inputs = GetInputCount();
    const bool onInput = n == -1 || (n >= 0 && n < inputs);
    const bool onOutput = n == -2 || (n >= inputs && n < inputs + GetOutputCount());
    if (command == "*Delete" && n >= 0 && (onInput || onOutput))
    {
        if (onInput)
        {
            // The hook runs while the connector is still in the list, so it can still be looked up
            // by its index.
            OnInputRemoved(n);
            delete RemoveInputAt(n);
        }
        else
        {
            OnOutputRemoved(n - inputs);
            delete RemoveOutputAt(n - inputs);
        }
        return true;
    }
    if (command != "*Add" || !(onInput || onOutput))
        return false;
    if (onInput)
    {
        // Room is tested before the insertion hook, so the hook is not told of an input that the
        // full side would then refuse.
        if (!CanAddInput())
        {
            ReportConnectorLimit("CInst::DoConnectorCommandWithoutUndo", true);
            return false;
        }
        // The new connector copies the type of the one it follows, or of the first one when n is
        // -1.
        const int type = inputs == 0 ? kFirstConnectorType : GetInputAt(short(std::max(n, 0)))->GetType();
        const int k = n + 1;
        OnInputInserted(k);
        auto* pInput = new CInstInput(this, 0, 2 * k + 1, type);
        pInput->SetType(type);
        InsertInputAt(k, pInput);
        SetInputType(k, type);
        return true;
    }
    if (!CanAddOutput())
    {
        ReportConnectorLimit("CInst::DoConnectorCommandWithoutUndo", false);
        return false;
    }
    const int outputs = GetOutputCount();
    const int type = outputs == 0 ? kFirstConnectorType : GetOutputAt(short(n == -2 ? 0 : n - inputs))->GetType();
    // The new output goes right behind the selected one: with 3 inputs, n = 4 gives k = 2 and row
    // 5. For -2 it goes to the front.
    const int k = n == -2 ? 0 : n - inputs + 1;
    int x = 0, y = 0, w = 0, h = 0;
    GetRect(&x, &y, &w, &h, 1.0f);
    // A first output has no neighbour to align with, so its column comes from the box width at
    // scale 1.
    const int column = outputs > 0 ? GetOutputAt(0)->GetXOffset() : w - 2;
    OnOutputInserted(k);
    auto* pOutput = new CInstOutput(this, column, 2 * k + 1, type);
    pOutput->SetType(type);
    InsertOutputAt(k, pOutput);
    SetOutputType(k, type);
    return true;
}
