// The Measurement Computing components, polled on the shared 100 Hz ticker:
// MC-1608FS (1031: eight analog inputs, eight digital lines with a direction
// each, a counter) and MC-1208FS (1025: eight single-ended or four
// differential inputs, two analog outputs, two 8-bit ports, a counter). A
// configuration text on "I/O" sets directions, mode and ranges; the
// digital connectors are retyped so the side a pin does not use is faded.
// Main thread.
#pragma once
#include "components/io/daq/DaqPinLayer.h"
#include "components/io/daq/MCDAQBoard.h"
#include "components/io/devices/IOComponentBases.h"

#include <vector>

class CInstFactory;

// What the two kinds share: the board input, the poll and its outputs,
// "State", the counter and the pin layer.
class CInstMCDAQ : public CInstIOComponentTickerBase
{
public:
    CInstMCDAQ(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y, CMCDAQBoard& board,
               int firstDigitalInput, int digitalCount);

    void Tick() override;
    bool TriggerOnConnect(int inIndex) override { return inIndex != 0; }
    void L2R_TriggerId(uint32_t triggerId, int inIndex) override;
    CString R2L_GetString(uint32_t triggerId, int outIndex, void* pContext) override;
    int R2L_GetInt(uint32_t triggerId, int outIndex) override;
    float R2L_GetFloat(uint32_t triggerId, int outIndex) override;
    bool R2L_GetBoolean(uint32_t triggerId, int outIndex) override;
    void AfterDuplicate() override;
    // Always painted afresh: the pin layer shows the current configuration.
    void Draw(gfx::Graphics& graphics, float scale, CInst* pHost, const gfx::RectF* pClip) override;
    void DrawConnectorsAt(gfx::Graphics& graphics, float scale, float gx, float gy) override;

    // The pin layer's rows as the configuration stands.
    virtual std::vector<CDaqPinRow> PinRows() const = 0;
    // "OK", "NOBOARD" or "ERROR (n)" of a status code.
    static CString StateText(int status);

protected:
    virtual void ApplyConfig(const CString& text) = 0;
    // Digital pin n's output fires when its state changed.
    virtual bool ReportsDigital(int pin) const = 0;
    // Inputs between "Set" and the digital ones (the 1208FS's DA0, DA1).
    virtual void OnValueInput(int inIndex, uint32_t triggerId) {}

    // Retypes pin n's input and output by its direction.
    void RetypeDigital(int pin, bool input);
    // Asks for the whole view when the component is in the shown module.
    void RedrawView();
    int FirstDigitalOutput() const { return 9; }
    int CounterOutput() const { return FirstDigitalOutput() + m_digitalCount; }

    CMCDAQBoard& m_board;
    uint8_t m_lastDigital[16] = {};
    float m_lastAnalog[8] = {};
    int32_t m_lastCounter = 0;
    int32_t m_lastStatus = 0;
    int16_t m_firstAnalogOutput = 1;
    int16_t m_firstDigitalInput;
    int m_digitalCount;
};

class CInstMCDAQ1608FS : public CInstMCDAQ
{
public:
    CInstMCDAQ1608FS(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    CString GetDisplayName() override { return "Measurement Computing 1608FS"; }
    CString GetDescription() override
    {
        return "Allows you to connect to a Measurement Computing USB-1608FS DAQ device";
    }
    void ApplyConfig(const CString& text) override;
    const CMCDAQBoard1608FS& Board() const { return m_board1608; }
    std::vector<CDaqPinRow> PinRows() const override;

protected:
    bool ReportsDigital(int pin) const override { return m_board1608.GetDirections()[pin] != 0; }

private:
    CMCDAQBoard1608FS m_board1608;
};

class CInstMCDAQ1208FS : public CInstMCDAQ
{
public:
    CInstMCDAQ1208FS(CSynth* pSynth, CInstCustom* pParent, CSymbol* pSymbol, int x, int y);

    CString GetDisplayName() override { return "Measurement Computing 1208FS"; }
    CString GetDescription() override
    {
        return "Allows you to connect to a Measurement Computing USB-1208FS DAQ device";
    }
    void ApplyConfig(const CString& text) override;
    const CMCDAQBoard1208FS& Board() const { return m_board1208; }
    std::vector<CDaqPinRow> PinRows() const override;

protected:
    bool ReportsDigital(int) const override { return true; }
    void OnValueInput(int inIndex, uint32_t triggerId) override;

private:
    CMCDAQBoard1208FS m_board1208;
};

void RegisterMCDAQKinds(CInstFactory& factory);
