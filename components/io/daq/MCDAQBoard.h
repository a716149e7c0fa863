// One Measurement Computing USB board (1608FS, 1208FS) over the boards'
// library link (platform/devices/mcc: the simulated boards while the
// settings simulate the devices, else the vendor's library, opened on first
// use). The board keeps what it read last, so pulls need no library call.
// There is no open step: every call names the board number. Main thread.
#pragma once
#include <cstdint>
#include <memory>

class CMccLink;

class CMCDAQBoard
{
public:
    CMCDAQBoard();
    virtual ~CMCDAQBoard();
    CMCDAQBoard(const CMCDAQBoard&) = delete;
    CMCDAQBoard& operator=(const CMCDAQBoard&) = delete;

    // One reading: digital, analog, counter, in this order.
    virtual void Poll();
    virtual void ReadDigital() = 0;
    // A channel whose read fails keeps its last value; the status takes the
    // last read's code.
    virtual void ReadAnalog();
    virtual void UpdateCounter();
    // Bits 0..15 of the board's digital port; others nothing.
    virtual void WriteBit(int bit, bool value);

    bool GetDigital(int bit, uint8_t* pOut) const;
    // Channels 0..7 single-ended, 0, 2, 4, 6 differential.
    bool GetAnalog(int channel, float* pOut) const;
    void SetAnalogConfig(const int ranges[8], bool singleEnded);

    bool IsSingleEnded() const { return m_singleEnded != 0; }
    const int* GetRanges() const { return m_ranges; }

    // Written and read by the component directly.
    int32_t m_boardNumber = 0;
    int32_t m_counterValue = 0;
    uint8_t m_counterResetRequest = 0;
    int32_t m_status = 0;

protected:
    // The link, opened on first use; null when the library does not load
    // (the calls then answer "no board").
    CMccLink* Link();
    int DIn(int port, uint16_t* pWord);

    uint8_t m_digital[16] = {};
    float m_analog[8] = {};
    uint8_t m_singleEnded = 1;
    int32_t m_ranges[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };

private:
    std::unique_ptr<CMccLink> m_pLink;
    bool m_linkTried = false;
};

class CMCDAQBoard1608FS : public CMCDAQBoard
{
public:
    void ReadDigital() override;
    void Configure(const uint8_t directions[8], const int ranges[8]);
    const uint8_t* GetDirections() const { return m_directions; }

private:
    uint8_t m_directions[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
};

class CMCDAQBoard1208FS : public CMCDAQBoard
{
public:
    void ReadDigital() override;
    void WriteBit(int bit, bool value) override;
    void Configure(bool portAInput, bool portBInput, bool singleEnded, const int ranges[8]);
    // Channels 0 and 1, 0..4095 counts.
    void WriteAnalog(int channel, int value);
    bool IsPortAInput() const { return m_portAInput != 0; }
    bool IsPortBInput() const { return m_portBInput != 0; }

private:
    void ConfigurePort(uint8_t& stored, bool input, int port, int firstState);

    uint8_t m_portAInput = 1;
    uint8_t m_portBInput = 1;
};
