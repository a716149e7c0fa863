// The LabJack U3 components.
#include "components/io/daq/LabJack.h"

#include "audio/RedrawQueue.h"
#include "audio/Synth.h"
#include "catalogue/ConnType.h"
#include "components/io/daq/DaqConfigText.h"
#include "core/InstFactory.h"
#include "core/InstInput.h"
#include "core/InstOutput.h"
#include "core/LibraryChecks.h"

#include <algorithm>

namespace
{
// Inputs.
constexpr int kStart = 0;
constexpr int kAddress = 1;
constexpr int kPinText = 2;
constexpr int kSetPins = 3;
constexpr int kStartPin = 4;
constexpr int kTimerText = 5;
constexpr int kCounters = 6;
constexpr int kSetTimers = 7;
constexpr int kReset = 8;
// The two DACs must stay adjacent and directly below the pin inputs, which start at 11. The
// channel is computed as inIndex - kDac0, and Open triggers every input from kDac0 upwards.
constexpr int kDac0 = 9;
constexpr int kDac1 = 10;
// Outputs.
constexpr int kOn = 0;
// The pin outputs follow directly, from index 2 (m_firstPinOutput).
constexpr int kTemperature = 1;
}

CInstLabJackLV::CInstLabJackLV(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstLabJackLV(pSynth, pParent, pSymbol, x, y, false)
{
}

// The flag goes to the device object, which then starts with pins 0..3 analog. It also makes
// FirstPin return 4, which shifts the mapping of pin inputs for the whole class.
CInstLabJackLV::CInstLabJackLV(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y,
                               bool highVoltage)
    : CInstIOComponentTickerBase(pSynth, pParent, pSymbol, x, y), m_device(highVoltage)
{
    RegisterAfterLoad();
}

CInstLabJackLV::~CInstLabJackLV()
{
    m_device.Close();
}

CInstLabJack::CInstLabJack(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y)
    : CInstLabJackLV(pSynth, pParent, pSymbol, x, y, true)
{
}

// Does nothing when the device is already open or the library check fails, so repeated "Start"
// triggers are harmless. When opening fails, m_on stays as it was and no output is triggered.
void CInstLabJackLV::Open()
{
    if (m_device.IsOpen() || !CheckLabJackDlls(true, true))
        return;
    const uint32_t id = NewTriggerId();
    m_device.Close();
    const CString address = GetInputConnector(kAddress)->R2L_GetString(id);
    if (!m_device.Open(address.GetString()))
        return;
    // Set before the triggers below, because L2R_TriggerId ignores every input but "Start" while
    // m_on is zero.
    m_on = 1;
    // The DACs and the output pins take their current values.
    for (int i = kDac0; i < GetInputCount(); ++i)
        GetInputConnector(i)->L2R_TriggerId(id);
    GetOutputAt(kOn)->L2R_TriggerId(id);
}

void CInstLabJackLV::Tick()
{
    // Compares the "On" output with the device state and triggers only on a difference, so each
    // change is reported once.
    auto followDevice = [this] {
        if (m_device.IsOpen() == (m_on != 0))
            return;
        m_on = m_device.IsOpen() ? 1 : 0;
        GetOutputAt(kOn)->L2R_TriggerId(NewTriggerId());
    };
    followDevice();
    if (!m_device.IsOpen())
        return;
    UpdateOutputs();
    // A device gone during the poll drops "On" at once.
    followDevice();
}

// Polls the device, then triggers just the outputs whose kept value differs from the one last
// reported. All triggers of one poll share an id. The m_last arrays hold the reported values,
// while the R2L getters read the device object directly.
void CInstLabJackLV::UpdateOutputs()
{
    m_device.Poll();
    const uint32_t id = NewTriggerId();
    if (m_device.GetTemperature() != m_lastTemperature)
    {
        m_lastTemperature = m_device.GetTemperature();
        GetOutputAt(kTemperature)->L2R_TriggerId(id);
    }
    for (int p = 0; p < 20; ++p)
    {
        uint8_t state = 0;
        float value = 0.0f;
        int count = 0;
        const int slot = m_device.SlotOfPin(p);
        bool changed = false;
        // The digital and analog getters exclude each other by the masks. A timer or counter pin
        // may still pass GetDigital, but Poll doesn't refresh its digital value, so the comparison
        // finds no change and falls through to the slot. GetTimerCounter checks the slot's range
        // before m_lastTimerCounter is indexed.
        if (m_device.GetDigital(p, &state) && state != m_lastDigital[p])
            changed = true, m_lastDigital[p] = state;
        else if (m_device.GetAnalog(p, &value) && value != m_lastAnalog[p])
            changed = true, m_lastAnalog[p] = value;
        else if (slot >= 0 && m_device.GetTimerCounter(slot, &count) && count != m_lastTimerCounter[slot])
            changed = true, m_lastTimerCounter[slot] = count;
        // Outputs are numbered from pin 0 on both models: pin 4 is output 6 even on the
        // high-voltage one, whereas its input is 11.
        if (changed)
            GetOutputAt(static_cast<short>(m_firstPinOutput + p))->L2R_TriggerId(id);
    }
}

void CInstLabJackLV::L2R_TriggerId(uint32_t triggerId, int inIndex)
{
    CInstInput* pInput = GetInputConnector(inIndex);
    if (!pInput)
        return;
    // "Start" is handled ahead of the m_on test, since it is the input that turns the component
    // on.
    if (inIndex == kStart)
    {
        Open();
        return;
    }
    if (!m_on)
        return;
    // Pin inputs begin at the first flexible pin. Input 13 is pin 2 on the low-voltage model and
    // pin 6 on the high-voltage one. For inputs below 11 the result is meaningless, and only the
    // default case uses it, after a range test.
    const int pin = inIndex - m_firstPinInput + FirstPin();
    switch (inIndex)
    {
    // The text inputs only take effect here: a trigger on the text itself reaches the default case
    // and does nothing. The same holds for the timer text, counter count and start pin, which are
    // read on kSetTimers.
    case kSetPins:
        ApplyConfig(GetInputConnector(kPinText)->R2L_GetString(triggerId));
        break;
    case kSetTimers:
        ConfigureTimers(GetInputConnector(kTimerText)->R2L_GetString(triggerId),
                        GetInputConnector(kCounters)->R2L_GetInt(triggerId),
                        GetInputConnector(kStartPin)->R2L_GetInt(triggerId));
        break;
    case kReset:
    {
        // The values 1 to 4 select timer 0, timer 1, counter 0 and counter 1; any other number
        // requests nothing. The reset is carried out with a later poll, not here.
        const int n = pInput->R2L_GetInt(triggerId);
        m_device.RequestReset(n == 1, n == 2, n == 3, n == 4);
        break;
    }
    case kDac0:
    case kDac1:
        m_device.WriteDAC(inIndex - kDac0, pInput->R2L_GetFloat(triggerId));
        break;
    // ConnBoolean is the type RetypePins gives to the input of a plain digital output pin. Inputs,
    // analog pins and timer pins get a Plain type and so are not written.
    default:
        // Only a pin set as an output is written.
        if (inIndex >= m_firstPinInput && pInput->GetType() == ConnBoolean)
            m_device.WriteDigital(pin, pInput->R2L_GetBoolean(triggerId));
        break;
    }
}

// The getters answer from the values of the last poll and make no library call. A pin not
// configured for the type asked for gives false or zero.
bool CInstLabJackLV::R2L_GetBoolean(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex == kOn)
        return m_on != 0;
    uint8_t state = 0;
    const int pin = outIndex - m_firstPinOutput;
    return pin >= FirstPin() && m_device.GetDigital(pin, &state) && state != 0;
}

float CInstLabJackLV::R2L_GetFloat(uint32_t /*triggerId*/, int outIndex)
{
    if (outIndex == kTemperature)
        return m_device.GetTemperature();
    float value = 0.0f;
    return m_device.GetAnalog(outIndex - m_firstPinOutput, &value) ? value : 0.0f;
}

int CInstLabJackLV::R2L_GetInt(uint32_t /*triggerId*/, int outIndex)
{
    int value = 0;
    const int pin = outIndex - m_firstPinOutput;
    // The temperature and "On" outputs give a negative pin here and therefore read as 0.
    const int slot = pin >= 0 ? m_device.SlotOfPin(pin) : -1;
    return slot >= 0 && m_device.GetTimerCounter(slot, &value) ? value : 0;
}

void CInstLabJackLV::AfterDuplicate()
{
    const uint32_t id = NewTriggerId();
    for (int i = 0; i < GetOutputCount(); ++i)
        GetOutputAt(static_cast<short>(i))->L2R_TriggerId(id);
}

// m_on is cleared together with the device, so a later Tick sees no difference and sends no
// trigger for the stop.
void CInstLabJackLV::StopRunning()
{
    CInstIOComponentTickerBase::StopRunning();
    m_device.Close();
    m_on = 0;
}

// The parser starts from the device's present setup, so pins the text doesn't mention keep theirs.
// An unchanged result returns early, which spares the library call, the retyping and a redraw of
// the whole view.
void CInstLabJackLV::ApplyConfig(const CString& text)
{
    CLabJackPinSetup current { m_device.GetInputMask(), m_device.GetAnalogMask(), {} };
    std::copy_n(m_device.GetNegativeChannels(), 16, current.negative);
    const CLabJackPinSetup setup = ParseLabJackPinSetup(text, current, m_device.IsHighVoltage());
    if (setup.inputMask == current.inputMask && setup.analogMask == current.analogMask
        && std::equal(setup.negative, setup.negative + 16, current.negative))
        return;
    m_device.SetPinConfig(setup.analogMask, setup.inputMask, setup.negative);
    // The types are taken from the masks the device object now holds, not from the parsed setup,
    // so connectors match what it accepted. Timer and counter pins keep the types ConfigureTimers
    // gave them.
    RetypePins(FirstPin(), 19, true);
    Redraw(true);
}

void CInstLabJackLV::ConfigureTimers(const CString& text, int counters, int startPin)
{
    const CLabJackTimerSetup setup = ParseLabJackTimerSetup(text, counters, startPin);
    m_device.ConfigureTimersCounters(setup.timers, setup.counters, setup.startPin, setup.clockBase, setup.divisor,
                                     setup.modes, setup.values, setup.divisorGiven);
    // On the high-voltage model only pins 4..11 are retyped here; on the other model all twenty
    // are.
    RetypePins(FirstPin(), m_device.IsHighVoltage() ? 11 : 19, false);
    Redraw(false);
}

// Derives both connector types of a pin from the masks. A digital input gets a Boolean output, an
// analog input a Float output, and a digital output a Boolean input; the opposite side becomes the
// Plain type. A timer or counter pin has an Int output whatever its direction.
void CInstLabJackLV::RetypePins(int first, int last, bool skipTimerCounters)
{
    const int inputMask = m_device.GetInputMask();
    const int analogMask = m_device.GetAnalogMask();
    for (int p = first; p <= last; ++p)
    {
        const bool timerCounter = m_device.IsTimerCounterPin(p);
        if (timerCounter && skipTimerCounters)
            continue;
        const bool input = inputMask >> p & 1;
        // Pins 16..19 have no analog function, so bits above 15 of the analog mask are not
        // consulted.
        const bool analog = input && p < 16 && (analogMask >> p & 1);
        // These starting values are the final ones for a timer or counter pin whose direction is
        // output, as no branch below handles it.
        int inType = ConnBooleanPlain;
        int outType = ConnInt;
        if (analog)
        {
            inType = ConnFloatPlain;
            outType = timerCounter ? ConnInt : ConnFloat;
        }
        else if (input)
            outType = timerCounter ? ConnInt : ConnBoolean;
        else if (!timerCounter)
        {
            inType = ConnBoolean;
            outType = ConnBooleanPlain;
        }
        GetInputConnector(m_firstPinInput + p - FirstPin())->SetType(inType);
        GetOutputAt(static_cast<short>(m_firstPinOutput + p))->SetType(outType);
    }
}

void CInstLabJackLV::Redraw(bool wholeView)
{
    CSynth* pSynth = GetSynth();
    if (!pSynth || !IsInCurrentModule())
        return;
    RedrawRequest request;
    // A null item requests the whole view; otherwise only this component is redrawn.
    request.item = wholeView ? nullptr : this;
    request.navigator = true;
    pSynth->RedrawNow(request);
}

// Builds a row for each of the 20 pins. Rows count from the first flexible pin, so on the
// high-voltage model pins 0..3 get rows -4..-1 and pin 4 gets row 0.
std::vector<CDaqPinRow> CInstLabJackLV::PinRows() const
{
    std::vector<CDaqPinRow> rows;
    const int first = FirstPin();
    const int timers = m_device.GetTimers();
    for (int p = 0; p < 20; ++p)
    {
        CDaqPinRow row { p - first, p, EPinShade::None, CString() };
        const int slot = m_device.SlotOfPin(p);
        if (p < first)
            ;   // the high-voltage model's analog-only pins: numbers only
        else if (slot >= 0)
        {
            row.shade = EPinShade::Left;
            // The timers take the first pins from the offset and the counters follow. With offset
            // 4, one timer and one counter, pin 4 is TIM0 and pin 5 is CTR0, or CTR1 when only
            // counter 1 is in use.
            const int t = p - m_device.GetPinOffset();
            if (t < timers)
                row.tab.Format("TIM%d", t);
            else
                row.tab.Format("CTR%d", t - timers + (m_device.IsCounter1Only() ? 1 : 0));
        }
        else
            row.shade = (m_device.GetInputMask() >> p & 1) ? EPinShade::Left : EPinShade::Right;
        rows.push_back(row);
    }
    return rows;
}

void CInstLabJackLV::Draw(gfx::Graphics& graphics, float scale, CInst* /*pHost*/, const gfx::RectF* /*pClip*/)
{
    DrawZoomed(graphics, scale * GetX(), scale * GetY(), scale);
}

void CInstLabJackLV::DrawConnectorsAt(gfx::Graphics& graphics, float scale, float gx, float gy)
{
    // The first pin input's offset anchors row 0, which is why PinRows numbers its rows from
    // FirstPin.
    DrawPinLayerUnderConnectors(*this, graphics, scale, gx, gy,
                                float(GetInputConnector(m_firstPinInput)->GetYOffset()), PinRows());
}

namespace
{
const CInstClassRow s_classes[] =
{
    { "CInstLabJack", &CreateInst<CInstLabJack> },         // 1013
    { "CInstLabJackLV", &CreateInst<CInstLabJackLV> },     // 1014
};
}

void RegisterLabJackKinds(CInstFactory& factory)
{
    factory.AddClasses(s_classes);
}
