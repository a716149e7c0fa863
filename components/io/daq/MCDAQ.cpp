// The Measurement Computing components.
#include "components/io/daq/MCDAQ.h"

#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "components/io/daq/DaqConfigText.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "platform/devices/mcc/MccLink.h"

#include <algorithm>

// The board is a member of the derived class and is not yet constructed when this runs, so the
// constructor may bind the reference but must not call into it. With firstDigitalInput 3 and
// digitalCount 8, inputs 3 to 10 are digital pins and input 11 resets the counter.
CInstMCDAQ::CInstMCDAQ(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, CMCDAQBoard& board,
                       int firstDigitalInput, int digitalCount)
    : CInstIOComponentTickerBase(pSynth, pParent, pSymbol, x, y),
      m_board(board),
      m_firstDigitalInput(static_cast<int16_t>(firstDigitalInput)),
      m_digitalCount(digitalCount)
{
    RegisterAfterLoad();
}

CString CInstMCDAQ::StateText(int status)
{
    if (status == 0)
        return "OK";
    if (status == kMccNoBoard)
        return "NOBOARD";
    CString text;
    text.Format("ERROR (%d)", status);
    return text;
}

// Compares the board's fresh readings with the m_last values and triggers just the outputs that
// differ. The m_last values start at 0, so a first reading of 0 triggers nothing.
void CInstMCDAQ::Tick()
{
    // The status tested is the one the previous poll left.
    if (m_board.m_status != m_lastStatus)
    {
        m_lastStatus = m_board.m_status;
        GetOutputAt(0)->L2R_TriggerId(NewTriggerId());
    }
    m_board.Poll();
    // Every change found in this poll goes out under the same id; the status change above has its
    // own.
    const uint32_t id = NewTriggerId();
    if (m_board.m_counterValue != m_lastCounter)
    {
        m_lastCounter = m_board.m_counterValue;
        GetOutputAt(static_cast<short>(CounterOutput()))->L2R_TriggerId(id);
    }
    for (int n = 0; n < 8; ++n)
    {
        float value = 0.0f;
        // GetAnalog refuses odd channels in differential mode, so those outputs stay silent.
        if (m_board.GetAnalog(n, &value) && value != m_lastAnalog[n])
        {
            m_lastAnalog[n] = value;
            GetOutputAt(static_cast<short>(m_firstAnalogOutput + n))->L2R_TriggerId(id);
        }
    }
    for (int pin = 0; pin < m_digitalCount; ++pin)
    {
        uint8_t state = 0;
        // On the 1608FS just the input lines pass ReportsDigital. On the 1208FS every pin passes,
        // so a port switched to output, whose states are then cleared to 0, still triggers the
        // pins that were 1.
        if (ReportsDigital(pin) && m_board.GetDigital(pin, &state) && state != m_lastDigital[pin])
        {
            m_lastDigital[pin] = state;
            GetOutputAt(static_cast<short>(FirstDigitalOutput() + pin))->L2R_TriggerId(id);
        }
    }
}

void CInstMCDAQ::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    CInstInput* pInput = GetInputConnector(inIndex);
    if (!pInput)
        return;
    // On the 1208FS, where digital inputs start at 5, index 7 is pin 2 and index 21 is pin 16, one
    // past the last, which asks for a counter reset. That branch sets a flag, and UpdateCounter
    // acts on it in the next poll. New text on input 1 alone changes nothing: it is read when
    // input 2 is triggered.
    const int pin = inIndex - m_firstDigitalInput;
    if (inIndex == 0)
        m_board.m_boardNumber = pInput->R2L_GetInt(triggerId);
    else if (inIndex == 2)
        ApplyConfig(GetInputConnector(1)->R2L_GetString(triggerId));
    else if (pin >= 0 && pin < m_digitalCount)
    {
        // Only a pin set as an output is written.
        if (pInput->GetType() == ConnBoolean)
            m_board.WriteBit(pin, pInput->R2L_GetBoolean(triggerId));
    }
    else if (pin == m_digitalCount)
        m_board.m_counterResetRequest = 1;
    else if (inIndex > 2 && inIndex < m_firstDigitalInput)
        OnValueInput(inIndex, triggerId);
}

CString CInstMCDAQ::R2L_GetString(uint32_t /*triggerId*/, int outIndex, void* /*pContext*/)
{
    return outIndex == 0 ? StateText(m_lastStatus) : CString();
}

int CInstMCDAQ::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex == 0)
        return m_lastStatus;
    return outIndex == CounterOutput() ? m_board.m_counterValue : 0;
}

float CInstMCDAQ::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    float value = 0.0f;
    const int channel = outIndex - m_firstAnalogOutput;
    if (channel >= 0 && channel < 8 && m_board.GetAnalog(channel, &value))
        return value;
    return 0.0f;
}

bool CInstMCDAQ::R2L_GetBoolean(uint32_t /*triggerId*/, int outIndex)
{
    uint8_t state = 0;
    const int pin = outIndex - FirstDigitalOutput();
    return pin >= 0 && pin < m_digitalCount && m_board.GetDigital(pin, &state) && state != 0;
}

// Applies the text on input 1 without waiting for input 2, then triggers each output so that
// receivers can pull the values again. The configuration comes first because it can retype the
// connectors.
void CInstMCDAQ::AfterDuplicate()
{
    ApplyConfig(GetInputConnector(1)->R2L_GetString(NewTriggerId()));
    const uint32_t id = NewTriggerId();
    for (int i = 0; i < GetOutputCount(); ++i)
        GetOutputAt(static_cast<short>(i))->L2R_TriggerId(id);
}

// The types do more than fade a connector: L2R_TriggerId writes a pin just when its input is
// ConnBoolean, so retyping opens or closes the way to WriteBit.
void CInstMCDAQ::RetypeDigital(int pin, bool input)
{
    GetInputConnector(m_firstDigitalInput + pin)->SetType(input ? ConnBooleanPlain : ConnBoolean);
    GetOutputAt(static_cast<short>(FirstDigitalOutput() + pin))->SetType(input ? ConnBoolean : ConnBooleanPlain);
}

void CInstMCDAQ::RedrawView()
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || !IsInCurrentModule())
        return;
    RedrawRequest request;
    request.navigator = true;
    pSynth->RedrawNow(request);
}

void CInstMCDAQ::Draw(gfx::Graphics& graphics, float scale, CInst* /*pHost*/, const gfx::RectF* /*pClip*/)
{
    DrawZoomed(graphics, scale * GetX(), scale * GetY(), scale);
}

void CInstMCDAQ::DrawConnectorsAt(gfx::Graphics& graphics, float scale, float gx, float gy)
{
    // The layer starts at the first analog output, so row r of PinRows belongs to output r + 1.
    DrawPinLayerUnderConnectors(*this, graphics, scale, gx, gy, float(GetOutputAt(m_firstAnalogOutput)->GetYOffset()),
                                PinRows());
}

// ---- 1608FS

CInstMCDAQ1608FS::CInstMCDAQ1608FS(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstMCDAQ(pSynth, pParent, pSymbol, x, y, m_board1608, 3, 8)
{
}

void CInstMCDAQ1608FS::ApplyConfig(const CString& text)
{
    // The board's getters return pointers to its live arrays, which Configure overwrites, so the
    // old values are copied first for the comparison.
    CMc1608Setup current;
    std::copy_n(m_board1608.GetDirections(), 8, current.directions);
    std::copy_n(m_board1608.GetRanges(), 8, current.ranges);
    const CMc1608Setup setup = ParseMc1608Setup(text, current);
    // New ranges alone need no retyping or redraw; the next poll uses them.
    const bool changed = !std::equal(setup.directions, setup.directions + 8, current.directions);
    m_board1608.Configure(setup.directions, setup.ranges);
    if (!changed)
        return;
    for (int pin = 0; pin < 8; ++pin)
        RetypeDigital(pin, setup.directions[pin] != 0);
    RedrawView();
}

std::vector<CDaqPinRow> CInstMCDAQ1608FS::PinRows() const
{
    std::vector<CDaqPinRow> rows;
    for (int n = 0; n < 8; ++n)
        rows.push_back({ n, 1 + 2 * n, EPinShade::None, CString() });
    for (int n = 0; n < 8; ++n)
        rows.push_back({ 8 + n, 21 + 2 * n, EPinShade::None, CString() });
    rows.push_back({ 16, 38, EPinShade::None, CString() });
    return rows;
}

// ---- 1208FS

CInstMCDAQ1208FS::CInstMCDAQ1208FS(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstMCDAQ(pSynth, pParent, pSymbol, x, y, m_board1208, 5, 16)
{
}

void CInstMCDAQ1208FS::OnValueInput(int inIndex, uint32_t triggerId)
{
    // Inputs 3 and 4 map to analog output channels 0 and 1.
    m_board1208.WriteAnalog(inIndex - 3, GetInputConnector(inIndex)->R2L_GetInt(triggerId));
}

void CInstMCDAQ1208FS::ApplyConfig(const CString& text)
{
    CMc1208Setup current { m_board1208.IsPortAInput(), m_board1208.IsPortBInput(), m_board1208.IsSingleEnded(), {} };
    std::copy_n(m_board1208.GetRanges(), 8, current.ranges);
    const CMc1208Setup setup = ParseMc1208Setup(text, current);
    const bool changed = setup.portAInput != current.portAInput || setup.portBInput != current.portBInput
        || setup.singleEnded != current.singleEnded;
    m_board1208.Configure(setup.portAInput, setup.portBInput, setup.singleEnded, setup.ranges);
    if (!changed)
        return;
    for (int pin = 0; pin < 16; ++pin)
        RetypeDigital(pin, pin < 8 ? setup.portAInput : setup.portBInput);
    // In differential mode an odd channel has no reading of its own, so its output gets the plain
    // type, in step with GetAnalog.
    for (int n = 0; n < 8; ++n)
        GetOutputAt(static_cast<short>(m_firstAnalogOutput + n))
            ->SetType(!setup.singleEnded && n % 2 != 0 ? ConnFloatPlain : ConnFloat);
    RedrawView();
}

std::vector<CDaqPinRow> CInstMCDAQ1208FS::PinRows() const
{
    static const int s_analogPins[8] = { 1, 2, 4, 5, 7, 8, 10, 11 };
    std::vector<CDaqPinRow> rows;
    const bool differential = !m_board1208.IsSingleEnded();
    for (int n = 0; n < 8; ++n)
        rows.push_back({ n, s_analogPins[n], differential && n % 2 != 0 ? EPinShade::Right : EPinShade::None,
                         CString() });
    for (int pin = 0; pin < 16; ++pin)
    {
        const bool input = pin < 8 ? m_board1208.IsPortAInput() : m_board1208.IsPortBInput();
        // Port B's pin numbers do not follow on from port A's: pin 7 gives 21 + 7 = 28, pin 8
        // gives 24 + 8 = 32.
        rows.push_back({ 8 + pin, pin < 8 ? 21 + pin : 24 + pin, input ? EPinShade::Left : EPinShade::Right,
                         CString() });
    }
    rows.push_back({ 24, 20, EPinShade::None, CString() });
    return rows;
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstMCDAQ1208FS", &CreateInst<CInstMCDAQ1208FS> },     // 1025
    { "CInstMCDAQ1608FS", &CreateInst<CInstMCDAQ1608FS> },     // 1031
};
}

void RegisterMCDAQKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
